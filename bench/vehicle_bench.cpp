// The vehicle table: its load from the test server and the track filter, each against a bare baseline
// measured in the same run; every figure is the median of repeated rounds.
//   vehicle_bench [vehicles] [moves per vehicle] [rounds]
//  - load: the table of N vehicles x M moves received over loopback through the link and decoded into
//    the vehicle table, against the bare loopback transfer of the same bytes into a fresh buffer;
//  - memory: the client's resident memory at its peak during one load and once loaded, against the
//    answer's size (the server runs as a process of its own);
//  - track filter: GetMovesFilter (the GPS filter and the stop pass) over a day at one point a second
//    against one bare great-circle distance pass over the same points.
#include "BenchArgs.h"

#include "common/Utilslib.h"
#include "domain/Vehicle.h"
#include "link/Clientrequest.h"
#include "platform/DateTime.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// kB of a line of /proc/self/status ("VmRSS", "VmHWM").
long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return -1;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The test server as a child process, so that its own copy of the data is not counted here.
struct TServerProcess {
    pid_t pid = -1;
    uint16_t port = 0;

    bool Start(const std::string& program, int vehicles, int moves)
    {
        int out[2];
        if (pipe(out) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            const std::string synthetic = std::to_string(vehicles) + ":" + std::to_string(moves);
            execl(program.c_str(), program.c_str(), "--port", "0", "--user", "admin:123456", "--no-demo-slaves",
                  "--synthetic", synthetic.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        unsigned p = 0;
        const bool ok = f && std::fscanf(f, "PORT %u", &p) == 1;
        port = uint16_t(p);
        return ok;
    }
    ~TServerProcess()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

int g_owner;

// The bare baseline: the bytes sent over a loopback TCP connection and received into a fresh buffer.
double BareTransfer(const uint8_t* data, size_t size)
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::thread sender([&] {
        int s = accept(listener, nullptr, nullptr);
        for (size_t sent = 0; sent < size;) {
            ssize_t n = send(s, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        close(s);
    });
    int c = socket(AF_INET, SOCK_STREAM, 0);
    connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const auto t0 = Clock::now();
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
    size_t got = 0;
    while (got < size) {
        ssize_t n = recv(c, buffer.get() + got, size - got, 0);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    const double s = Seconds(t0);
    asm volatile("" : : "r"(buffer.get()) : "memory");
    close(c);
    sender.join();
    close(listener);
    return s;
}

// One load through the link: the answer received, then decoded into a fresh vehicle table.
struct TLoad {
    double seconds = 0;
    double receive = 0; // of seconds: until the answer was in
    size_t bytes = 0;
    size_t moves = 0;
    long peakKb = 0, loadedKb = 0;
};

TLoad LoadOnce(TTblVehicle& table, std::vector<uint8_t>* keep)
{
    TLoad load;
    const long before = StatusKb("VmRSS");
    ResetPeak();
    const auto t0 = Clock::now();
    if (!keep) {
        // The client's own table request: received, decoded, the answer freed as it is read.
        if (!TCRequest::RequestTable(&table).IsOK())
            return load;
    } else {
        TSmartPtr<TRqItem> item(new TRqItem(char(rqTable), rioCaller));
        item->Stream.WriteValue(uint8_t(20));
        if (!TCSocket::DoRequest(item.get(), anData).IsOK())
            return load;
        load.bytes = item->AnsLength;
        load.receive = Seconds(t0);
        if (keep)
            keep->assign(item->AnsData, item->AnsData + item->AnsLength);
        table.BufToTable(TBufCursor(item->AnsData, item->AnsLength), nullptr);
    }
    load.seconds = Seconds(t0);
    if (!keep)
        for (const auto& [code, rec] : table.Records)
            load.bytes += size_t(table.GetRecSize(rec));
    load.peakKb = StatusKb("VmHWM") - before;
    load.loadedKb = StatusKb("VmRSS") - before;
    for (const auto& [code, rec] : table.Records)
        load.moves += static_cast<const TVehicle*>(rec)->MOVE->GetCount();
    return load;
}

// A day at one point a second on vehicle `code`: half-hour spells of standing and driving, with the
// stop events around them. Also gives the points as a plain array for the baseline.
std::vector<std::pair<double, double>> FillDay(TTblVehicle& table, int32_t code)
{
    auto* v = static_cast<TVehicle*>(table.AddNewRec(code));
    v->DATE_REGISTRATION = 0;
    const TDateTime day = EncodeDate(2024, 1, 1);
    const int32_t points = 86400, spell = 1800;
    TTblMove moveWriter(TTblVehicle::MoveTblInfo);
    TTblEvent eventWriter(TTblVehicle::EventTblInfo);
    TStream moves, events;
    moves.WriteValue(points);
    const int32_t eventCount = points / spell;
    events.WriteValue(eventCount);
    std::vector<std::pair<double, double>> plain;
    plain.reserve(points);
    double lat = 57.6261, lon = 39.8845;
    for (int i = 0; i < points; ++i) {
        const bool driving = (i / spell) % 2 == 1;
        if (i % spell == 0) {
            TEventRec e(i / spell + 1);
            e.Time = day + (i - 0.5) / 86400.0;
            e.CODE_EVENT_TYPE = driving ? 12 : 13;
            eventWriter.RecToStream(&e, &events, foMain, nullptr, rtAll);
        }
        TMove m(i + 1);
        m.Time = day + i / 86400.0;
        if (driving) {
            lat += 0.00008 * std::sin(i * 0.001);
            lon += 0.00012 * std::cos(i * 0.001);
            m.SPEED = 40;
        } else {
            m.SPEED = 0;
        }
        m.X = lat + (driving ? 0 : 0.000005 * std::sin(i));
        m.Y = lon;
        m.MISTAKE = 5;
        m.FLAGS = 1;
        moveWriter.RecToStream(&m, &moves, foMain, nullptr, rtAll);
        plain.emplace_back(m.X, m.Y);
    }
    table.BufToSlaveTable(TBufCursor(moves.Memory(), size_t(moves.Size())), v, 2055, nullptr);
    table.BufToSlaveTable(TBufCursor(events.Memory(), size_t(events.Size())), v, 2051, nullptr);
    return plain;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<TBenchArg> args{{"vehicles", "vehicles in the table", 1, 100000, 1000},
                                {"moves", "GPS moves of each vehicle", 0, 100000, 1440},
                                {"rounds", "timed rounds (the median is shown)", 1, 1000, 5},
                                {"decodes", "rounds of the decode alone", 1, 1000, 5}};
    ParseBenchArgs(argc, argv, "Vehicle table load and track filter against bare baselines.", args);
    const int vehicles = int(args[0].value);
    const int moves = int(args[1].value);
    const int rounds = int(args[2].value);
    const int decodeRounds = argc > 4 ? int(args[3].value) : rounds;
    setenv("TZ", "UTC", 1);

    // Track filter first, while the process is small.
    {
        TTblVehicle table;
        const auto plain = FillDay(table, 1);
        std::vector<double> filters, bares;
        size_t items = 0;
        for (int r = 0; r < rounds * 3; ++r) {
            TMoveList list;
            TMoveCount count;
            TDateTime from = EncodeDate(2024, 1, 1), to = from + 1;
            auto t0 = Clock::now();
            table.GetMovesFilter(1, &list, from, to, &count);
            filters.push_back(Seconds(t0));
            items = list.size();
            t0 = Clock::now();
            double sum = 0;
            for (size_t i = 1; i < plain.size(); ++i)
                sum += GetEarthDistance(plain[i - 1].first, plain[i - 1].second, plain[i].first,
                                        plain[i].second);
            bares.push_back(Seconds(t0));
            asm volatile("" : : "r"(sum) : "memory");
        }
        const double f = Median(filters), b = Median(bares);
        std::printf("track filter: 86400 points -> %zu items; GetMovesFilter %.2f ms, bare distance pass %.2f ms, "
                    "ratio %.2f (goal <= 3), median of %d\n",
                    items, f * 1e3, b * 1e3, f / b, rounds * 3);
    }

    TServerProcess server;
    const std::string program = MIRVALE_TESTSERVER_PROGRAM;
    if (!server.Start(program, vehicles, moves)) {
        std::fprintf(stderr, "test server did not start\n");
        return 1;
    }
    TCSocket::Init();
    TCSocket::SetPoster([](TOwnerHandle, unsigned, intptr_t, intptr_t) {});
    const uint16_t port = server.port;
    TCSocket::SetEndpointSource([port] { return TLinkEndpoint{QStringLiteral("127.0.0.1"), port}; });
    if (!TCSocket::SetMode(smOn, reinterpret_cast<TOwnerHandle>(&g_owner)).IsOK()) {
        std::fprintf(stderr, "link failed\n");
        return 1;
    }
    int op = 0, comp = 0;
    bool admin = false;
    if (!TCRequest::RequestAuthorisation(QStringLiteral("admin"), QStringLiteral("123456"), op, admin).IsOK()
        || !TCRequest::RequestIdentification(op, QStringLiteral("ARM1"), comp).IsOK()) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }

    // Memory: the first load, into a process that holds nothing else of the table.
    TLoad first;
    {
        TTblVehicle table;
        first = LoadOnce(table, nullptr);
    }
    std::vector<uint8_t> answer;
    TLoad kept;
    {
        TTblVehicle table;
        kept = LoadOnce(table, &answer);
    }
    const double wire = double(answer.size());
    std::printf("load: %zu bytes, %zu moves in %.3f s\n", answer.size(), first.moves, first.seconds);
    std::printf("memory: peak %.1f MB during the load = %.2f x the answer (goal <= 1.5); "
                "%.1f MB once loaded = %.2f x (goal <= 1.2)\n",
                first.peakKb / 1024.0, first.peakKb * 1024.0 / wire, first.loadedKb / 1024.0,
                first.loadedKb * 1024.0 / wire);
    // Decode alone: the kept answer into fresh tables, against memcpy of the same bytes.
    {
        std::vector<double> decodes, copies;
        std::vector<uint8_t> copy(answer.size(), 1);
        const int n = decodeRounds;
        for (int r = 0; r < n; ++r) {
            auto table = std::make_unique<TTblVehicle>();
            auto t0 = Clock::now();
            table->BufToTable(TBufCursor(answer.data(), answer.size()), nullptr);
            decodes.push_back(Seconds(t0));
            double fastest = 1e30;
            for (int k = 0; k < 3; ++k) {
                t0 = Clock::now();
                std::memcpy(copy.data(), answer.data(), answer.size());
                asm volatile("" : : "r"(copy.data()) : "memory");
                fastest = std::min(fastest, Seconds(t0));
            }
            copies.push_back(fastest);
        }
        const double d = Median(decodes), c = Median(copies);
        std::printf("decode: vehicle table %.1f MB/s, memcpy %.1f MB/s, ratio 1/%.1f, median of %d\n",
                    answer.size() / d / 1e6, answer.size() / c / 1e6, d / c, n);
    }
    std::vector<double> loads, bares;
    for (int r = 0; r < rounds; ++r) {
        {
            TTblVehicle table;
            loads.push_back(LoadOnce(table, nullptr).seconds);
        }
        bares.push_back(BareTransfer(answer.data(), answer.size()));
    }
    const double l = Median(loads), b = Median(bares);
    std::printf("load: received and decoded %.3f s (received alone once: %.3f s), bare loopback transfer %.3f s, "
                "ratio %.2f (goal <= 1.5), median of %d\n",
                l, kept.receive, b, l / b, rounds);
    TCSocket::SetMode(smOff, nullptr);
    TCSocket::DeInit();
    return 0;
}
