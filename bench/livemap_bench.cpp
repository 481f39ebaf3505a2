// The map frame with N vehicles (default 5,000) on the real page, every vehicle moving once a second
// through change packets from the test server over loopback. Prints the distribution of the GUI
// thread's event-loop stalls and of the lag from a packet's arrival at the client to the page having
// applied and drawn it. The baseline, in the same process and against the same server, is the
// container applying the same packets with no frame registered.
//   xvfb-run -a bench/livemap_bench [vehicles] [seconds per phase]
#include "data/Clientdata.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "link/ClientSocket.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"
#include "map/MapFrame.h"
#include "platform/Exception.h"
#include "platform/MapView.h"

#include "TestServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double Pct(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p / 100 * double(v.size())))];
}

void Print(const char* what, const std::vector<double>& v)
{
    std::printf("  %-34s n=%-6zu median %8.1f  p90 %8.1f  p99 %8.1f  max %8.1f ms\n", what, v.size(),
                Pct(v, 50), Pct(v, 90), Pct(v, 99), v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()));
}

bool WaitFor(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

struct TPhase {
    std::vector<double> stalls;  // gaps between ticks of a 5 ms timer, beyond its interval
    std::vector<double> lags;    // arrival of a packet -> page applied and drew it
    std::vector<double> applies; // time spent applying one batch of packets
};

} // namespace

int main(int argc, char** argv)
{
    PrepareMapEngine();
    QApplication app(argc, argv);
    const int vehicles = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const int seconds = argc > 2 ? std::max(2, atoi(argv[2])) : 20;

    QTemporaryDir home;
    qputenv("MIRVALE_CONFIG_DIR", (home.path() + "/config").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/xdg").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    SetExceptionHandlers(
        [](const Exception* e) { std::fprintf(stderr, "error: %s\n", e ? e->what() : "?"); },
        [](const Exception* e) { std::fprintf(stderr, "logged: %s\n", e ? e->what() : "?"); });
    WriteRegStr(QStringLiteral("Map"), QStringLiteral("TileUrlRoadmap"), QString());

    TTsOptions options;
    options.port = 0;
    options.passwords = {{"admin", "123456"}};
    options.demoOptions.syntheticVehicles = vehicles;
    options.demoOptions.syntheticMoves = 1;
    TTestServer server(options);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "server: %s\n", error.c_str());
        return 1;
    }

    // Packets arrive on the link thread; the container applies them on the GUI thread.
    std::atomic<int64_t> arrivalNs{0};
    TCSocket::SetPoster([&](TOwnerHandle, unsigned msg, intptr_t, intptr_t) {
        if (msg != WM_CHANGES_QUEUED)
            return;
        int64_t none = 0;
        arrivalNs.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
        QMetaObject::invokeMethod(&app, [] { TCData::TakeChanges(); }, Qt::QueuedConnection);
    });
    TCData::Init();
    TCData::IniParam->Server = QStringLiteral("127.0.0.1");
    TCData::IniParam->Port = server.Port();
    TCData::IniParam->CompName = QStringLiteral("ARM1");
    const auto owner = reinterpret_cast<TOwnerHandle>(&server);
    if (!TCSocket::SetMode(smOn, owner).IsOK() ||
        !TCData::TryAuthorisation(QStringLiteral("admin"), QStringLiteral("123456")).isEmpty() ||
        !TCData::TryIdentification().IsOK() || !TCData::LoadAllTables().IsOK()) {
        std::fprintf(stderr, "could not connect and load\n");
        return 1;
    }
    std::printf("%d vehicles loaded; every one moves once a second; %d s per phase\n",
                int(TGenericData::TblVehicle->Records.size()), seconds);

    // The fleet on the move, on the server's side.
    std::atomic<bool> stop{false};
    std::thread mover([&] {
        TTsLiveState state;
        auto next = Clock::now();
        while (!stop) {
            server.WithStore([&](TTsStore& st) { TsDemoLiveStep(st, state, TsDemoNow(), 1.0); });
            next += std::chrono::seconds(1);
            while (!stop && Clock::now() < next)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    TCSocket::SetMode(smPolling, owner);

    QWidget window;
    window.setObjectName(QStringLiteral("FmBench"));
    window.resize(1200, 900);
    TFrMap* frame = nullptr;
    TPhase phases[2];
    TPhase* phase = nullptr;
    int token = 0;
    std::map<int, int64_t> pingArrival;

    // Every batch of packets the container applies ends with OnEndUpdate; the frame's page is pinged
    // then, and answers once it has applied and drawn everything sent before.
    struct TEndViewer : IViewer {
        std::function<void()> end;
        void OnDataChange(TTblId, TChangeItem) override {}
        void OnEndUpdate() override { end(); }
        QObject* GetControl() override { return nullptr; }
    } endViewer;
    Clock::time_point applyStart = Clock::now();
    endViewer.end = [&] {
        const int64_t arrived = arrivalNs.exchange(0);
        if (!phase || !arrived)
            return;
        const Clock::time_point a{Clock::duration(arrived)};
        phase->applies.push_back(Ms(std::max(a, applyStart), Clock::now()));
        if (frame && frame->Map.Ping(++token, true))
            pingArrival[token] = arrived;
        else if (!frame)
            phase->lags.push_back(Ms(a, Clock::now()));
    };
    TCViewer::RegisterViewer(tiVehicle, &endViewer, 1, 0);

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    Clock::time_point lastTick = Clock::now();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        if (phase)
            phase->stalls.push_back(std::max(0.0, Ms(lastTick, now) - 5));
        lastTick = now;
        applyStart = now;
    });
    ticker.start();

    auto run = [&](TPhase& p) {
        WaitFor([] { return false; }, 2000);  // settle
        lastTick = Clock::now();
        phase = &p;
        WaitFor([] { return false; }, seconds * 1000);
        phase = nullptr;
    };

    run(phases[0]);

    window.show();
    frame = new TFrMap(&window);
    frame->resize(1200, 900);
    frame->show();
    frame->Map.OnPong = [&](TCustomGMMap*, int t, double) {
        auto it = pingArrival.find(t);
        if (it == pingArrival.end())
            return;
        if (phase)
            phase->lags.push_back(Ms(Clock::time_point{Clock::duration(it->second)}, Clock::now()));
        pingArrival.erase(it);
    };
    frame->SetActive(true);
    if (!WaitFor([&] { return frame->PageReadyMark(); }, 60000)) {
        std::fprintf(stderr, "the map page did not become ready\n");
        return 1;
    }
    std::printf("frame open with %d markers\n", frame->GmVehicles.Count());
    run(phases[1]);

    std::printf("baseline: the container alone\n");
    Print("event-loop stall", phases[0].stalls);
    Print("packet arrival -> applied", phases[0].lags);
    std::printf("with the map frame on the page\n");
    Print("event-loop stall", phases[1].stalls);
    Print("applying one batch", phases[1].applies);
    Print("packet arrival -> page drew it", phases[1].lags);
    auto longest = [](const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
    };
    // The goals are fractions of the update period (1 s): stalls under a tenth, lag under one period.
    std::printf("longest stall / period: %.3f (baseline %.3f, goal under 0.1); longest lag / period: %.3f"
                " (goal under 1); median lag / period: %.3f\n",
                longest(phases[1].stalls) / 1000, longest(phases[0].stalls) / 1000,
                longest(phases[1].lags) / 1000,
                Pct(phases[1].lags, 50) / 1000);

    stop = true;
    mover.join();
    TCViewer::DeregisterViewer(tiVehicle, &endViewer);
    delete frame;
    TCSocket::SetMode(smOff, nullptr);
    TCData::DeInit();
    TCSocket::SetPoster(nullptr);
    server.Stop();
    return 0;
}
