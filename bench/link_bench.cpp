// Link speed against the test server over loopback:
//  - round trips per second of a minimal request (ping, 8 bytes each way), beside a bare blocking TCP
//    ping-pong of the same frames to the same server in the same run; the ratio of the two is the
//    median of repeated rounds, each round timing both;
//  - the load of a vehicle table of N vehicles with M GPS moves each (default 1000 x 1440).
//   link_bench [round trips per round] [vehicles] [moves per vehicle]
#include "BenchArgs.h"

#include "link/Clientrequest.h"

#include "TestServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int g_owner;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A plain blocking client: send a ping frame, read its 8-byte answer, trips times. Returns trips per second,
// or 0 when the exchange fails.
class TBarePing {
public:
    explicit TBarePing(uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~TBarePing()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    double Run(int trips)
    {
        if (fd_ < 0)
            return 0;
        const auto begin = Clock::now();
        for (int i = 0; i < trips; ++i) {
            ++seq_;
            const uint8_t frame[8] = {0x5F, 0x02, uint8_t(seq_), uint8_t(seq_ >> 8), 0, 0, 0, 0};
            if (::send(fd_, frame, sizeof frame, MSG_NOSIGNAL) != ssize_t(sizeof frame))
                return 0;
            uint8_t answer[8];
            size_t got = 0;
            while (got < sizeof answer) {
                const ssize_t n = ::recv(fd_, answer + got, sizeof answer - got, 0);
                if (n <= 0)
                    return 0;
                got += size_t(n);
            }
            if (answer[0] != 0x5C || answer[1] != 0xF0)
                return 0;
        }
        return trips / Seconds(begin);
    }

private:
    int fd_ = -1;
    uint16_t seq_ = 0;
};

double LinkPings(int trips, int* ok)
{
    const auto begin = Clock::now();
    for (int i = 0; i < trips; ++i)
        *ok += TCRequest::RequestPing().IsOK();
    return trips / Seconds(begin);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<TBenchArg> args{{"trips", "round trips of a minimal request per round", 1, 10000000, 2000},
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

    // Rounds alternate the two, so that both see the same load of a shared machine.
    constexpr int Rounds = 21;
    TBarePing bare(port);
    std::vector<double> linkRates, bareRates, ratios;
    int ok = 0;
    for (int round = 0; round < Rounds; ++round) {
        const double bareRate = bare.Run(trips);
        const double linkRate = LinkPings(trips, &ok);
        if (bareRate <= 0) {
            std::fprintf(stderr, "bare ping-pong failed\n");
            return 1;
        }
        bareRates.push_back(bareRate);
        linkRates.push_back(linkRate);
        ratios.push_back(linkRate / bareRate);
    }
    std::printf("round trips (ping, 16 bytes a trip), median of %d rounds of %d: link %.0f per second "
                "(%d of %d ok), bare TCP %.0f per second; link/bare ratio %.2f (rounds %.2f to %.2f)\n",
                Rounds, trips, Median(linkRates), ok, Rounds * trips, Median(bareRates), Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));

    int op = 0, comp = 0;
    bool admin = false;
    if (!TCRequest::RequestAuthorisation(QStringLiteral("admin"), QStringLiteral("123456"), op, admin).IsOK()
        || !TCRequest::RequestIdentification(op, QStringLiteral("ARM1"), comp).IsOK()) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }
    TSmartPtr<TRqItem> item(new TRqItem(char(rqTable), rioCaller));
    item->Stream.WriteValue(uint8_t(20));
    const auto begin = Clock::now();
    r = TCSocket::DoRequest(item.get(), anData);
    const double s = Seconds(begin);
    std::printf("vehicle table: %d vehicles x %d moves = %lld moves, %s; answer %u bytes (+8 header, request 9) "
                "in %.3f s = %.0f MB/s\n",
                vehicles, moves, (long long)vehicles * moves, r.IsOK() ? "ok" : "FAILED", item->AnsLength, s,
                item->AnsLength / s / 1e6);
    TCSocket::SetMode(smOff, nullptr);
    TCSocket::DeInit();
    server.Stop();
    return r.IsOK() ? 0 : 1;
}
