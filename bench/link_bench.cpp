// Link speed against the test server over loopback:
//  - round trips per second of a minimal request (ping, 8 bytes each way);
//  - the load of a vehicle table of N vehicles with M GPS moves each (default 1000 x 1440).
//   link_bench [round trips] [vehicles] [moves per vehicle]
#include "BenchArgs.h"

#include "link/Clientrequest.h"

#include "TestServer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int g_owner;

}  // namespace

int main(int argc, char** argv)
{
    std::vector<TBenchArg> args{{"trips", "round trips of a minimal request", 1, 10000000, 5000},
                                {"vehicles", "vehicles in the table load", 0, 100000, 1000},
                                {"moves", "GPS moves of each vehicle", 0, 100000, 1440}};
    ParseBenchArgs(argc, argv, "Link speed against the test server over loopback.", args);
    const int trips = int(args[0].value);
    const int vehicles = int(args[1].value);
    const int moves = int(args[2].value);

    TTsOptions options;
    options.port = 0;
    options.passwords = {{"admin", "123456"}};
    options.demoOptions.syntheticVehicles = vehicles;
    options.demoOptions.syntheticMoves = moves;
    const auto seedBegin = Clock::now();
    TTestServer server(options);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "test server: %s\n", error.c_str());
        return 1;
    }
    std::printf("test server on port %u, seeded in %.2f s\n", server.Port(), Seconds(seedBegin));

    TCSocket::Init();
    TCSocket::SetPoster([](TOwnerHandle, unsigned, intptr_t, intptr_t) {});
    const uint16_t port = server.Port();
    TCSocket::SetEndpointSource([port] { return TLinkEndpoint{QStringLiteral("127.0.0.1"), port}; });
    TSockResult r = TCSocket::SetMode(smOn, reinterpret_cast<TOwnerHandle>(&g_owner));
    if (!r.IsOK()) {
        std::fprintf(stderr, "link: %s\n", r.GetText().toUtf8().constData());
        return 1;
    }

    auto begin = Clock::now();
    int ok = 0;
    for (int i = 0; i < trips; ++i)
        ok += TCRequest::RequestPing().IsOK();
    double s = Seconds(begin);
    std::printf("round trips: %d of %d ok in %.3f s = %.0f per second; 16 bytes per trip, %.1f kB each way\n", ok,
                trips, s, trips / s, trips * 8 / 1000.0);

    int op = 0, comp = 0;
    bool admin = false;
    if (!TCRequest::RequestAuthorisation(QStringLiteral("admin"), QStringLiteral("123456"), op, admin).IsOK()
        || !TCRequest::RequestIdentification(op, QStringLiteral("ARM1"), comp).IsOK()) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }
    TSmartPtr<TRqItem> item(new TRqItem(char(rqTable), rioCaller));
    item->Stream.WriteValue(uint8_t(20));
    begin = Clock::now();
    r = TCSocket::DoRequest(item.get(), anData);
    s = Seconds(begin);
    std::printf("vehicle table: %d vehicles x %d moves = %lld moves, %s; answer %u bytes (+8 header, request 9) "
                "in %.3f s = %.0f MB/s\n",
                vehicles, moves, (long long)vehicles * moves, r.IsOK() ? "ok" : "FAILED", item->AnsLength, s,
                item->AnsLength / s / 1e6);
    TCSocket::SetMode(smOff, nullptr);
    TCSocket::DeInit();
    server.Stop();
    return r.IsOK() ? 0 : 1;
}
