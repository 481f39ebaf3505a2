// Link speed: round trips of a minimal request, and the load of a large vehicle table, over loopback.
//   link_bench [round trips] [vehicles] [moves per vehicle]
// With MIRVALE_TESTSERVER set to the test server's program, round trips go to that server; the table
// load is always served by an in-process peer that sends a prepared table block.
#include "link/Clientrequest.h"

#include "../tests/link/ScriptPeer.h"

#include <QProcess>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void Put(TBytes& b, const void* p, size_t n)
{
    const auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
}
template <typename T> void Put(TBytes& b, T v) { Put(b, &v, sizeof v); }
void Entry(TBytes& b, int16_t id, uint8_t type) { Put(b, id); Put(b, type); }

// One vehicle record with its key, name and a move block of the given size, as the server writes it.
void Vehicle(TBytes& b, int32_t code, int moves, int32_t& moveKey)
{
    Put<uint8_t>(b, 20);
    Put<int16_t>(b, 3);
    Entry(b, 2000, 1);
    Put(b, code);
    Entry(b, 2002, 4);
    const std::string name = "Vehicle " + std::to_string(code);
    Put<int32_t>(b, int32_t(name.size()));
    Put(b, name.data(), name.size());
    Entry(b, 2055, 9);
    Put<int32_t>(b, moves);
    const double day = 45292.0;
    for (int i = 0; i < moves; ++i) {
        Put<uint8_t>(b, 41);
        Put<int16_t>(b, 9);
        Entry(b, 4100, 1);
        Put(b, ++moveKey);
        Entry(b, 4102, 3);
        Put(b, day + i / 1440.0);
        const double values[] = {55.75 + i * 1e-5, 37.61 + i * 1e-5, 40.0, 90.0, 150.0, 5.0};
        for (int k = 0; k < 6; ++k) {
            Entry(b, int16_t(4103 + k), 2);
            Put(b, values[k]);
        }
        Entry(b, 4110, 1);
        Put<int32_t>(b, 1);
    }
}

bool StartLink(uint16_t port)
{
    TCSocket::SetEndpointSource([port] { return TLinkEndpoint{QStringLiteral("127.0.0.1"), port}; });
    static int owner;
    const TSockResult r = TCSocket::SetMode(smOn, reinterpret_cast<TOwnerHandle>(&owner));
    if (!r.IsOK())
        std::fprintf(stderr, "link start failed: %s\n", r.GetText().toUtf8().constData());
    return r.IsOK();
}

void RoundTrips(int count, uint16_t port)
{
    if (!StartLink(port))
        return;
    const auto begin = Clock::now();
    int ok = 0;
    for (int i = 0; i < count; ++i)
        ok += TCRequest::RequestPing().IsOK();
    const double s = Seconds(begin);
    TCSocket::SetMode(smOff, nullptr);
    std::printf("round trips: %d of %d ok in %.3f s = %.1f per second, %d bytes each way per trip (16 total)\n",
                ok, count, s, count / s, 8);
}

}  // namespace

int main(int argc, char** argv)
{
    const int trips = argc > 1 ? std::atoi(argv[1]) : 200;
    const int vehicles = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int moves = argc > 3 ? std::atoi(argv[3]) : 1440;
    TCSocket::Init();
    TCSocket::SetPoster([](TOwnerHandle, unsigned, intptr_t, intptr_t) {});

    if (const char* server = std::getenv("MIRVALE_TESTSERVER")) {
        QProcess process;
        process.start(QString::fromLocal8Bit(server), {QStringLiteral("--port"), QStringLiteral("0")});
        process.waitForReadyRead(5000);
        const uint16_t port = uint16_t(QString::fromLatin1(process.readLine()).trimmed().toUInt());
        std::printf("test server on port %u\n", port);
        RoundTrips(trips, port);
        process.terminate();
        process.waitForFinished(3000);
    } else {
        TScriptPeer peer;
        std::printf("in-process peer\n");
        RoundTrips(trips, peer.Port());
    }

    TBytes block;
    Put<int32_t>(block, vehicles);
    int32_t moveKey = 0;
    for (int v = 1; v <= vehicles; ++v)
        Vehicle(block, v, moves, moveKey);
    const TBytes answer = TScriptPeer::Answer(0x90, 0, block);
    TScriptPeer peer([&answer](const TFrame& f) {
        if (f.code != 16)
            return TScriptPeer::Default(f);
        TReply r{answer};
        r.bytes[2] = uint8_t(f.seq);
        r.bytes[3] = uint8_t(f.seq >> 8);
        return r;
    });
    if (!StartLink(peer.Port()))
        return 1;
    TRqItem* item = new TRqItem(16, rioCaller);
    item->Stream.WriteValue(uint8_t(20));
    const auto begin = Clock::now();
    const TSockResult r = TCSocket::DoRequest(item, 0x90);
    const double s = Seconds(begin);
    std::printf("table load: %d vehicles x %d moves = %lld moves, %s, answer %u bytes in %.3f s = %.1f MB/s\n",
                vehicles, moves, (long long)vehicles * moves, r.IsOK() ? "ok" : "FAILED", item->AnsLength, s,
                item->AnsLength / s / 1e6);
    delete item;
    TCSocket::SetMode(smOff, nullptr);
    TCSocket::DeInit();
    return r.IsOK() ? 0 : 1;
}
