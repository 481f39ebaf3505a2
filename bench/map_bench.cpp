// 5,000 markers on the map page, all moved once: the time from the first C++ call to the page
// having applied the move (measured on the page's clock), for a batched update (AutoUpdate off,
// move, on: one command) against one page message per marker. Also the time until the browser has
// drawn the result, for markers on the page's canvas and for markers as elements of their own.
// Median of repeated runs, alternating the two ways in one process.
//   xvfb-run -a bench/map_bench [markers] [runs]
#include "map/GMMarker.h"
#include "platform/MapView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

bool WaitFor(const std::function<bool()>& done, int limitMs = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    PrepareMapEngine();
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;

    TMapView view;
    view.resize(1200, 900);
    view.show();
    TGMMap map;
    map.TileLayers.clear();
    map.SetZoom(10);
    TGMMarker markers;
    markers.SetMap(&map);
    int pong = 0;
    double pongTime = 0;
    map.OnPong = [&](TCustomGMMap*, int token, double t) {
        pong = token;
        pongTime = t;
    };
    map.SetWebBrowser(&view);
    map.SetActive(true);
    if (!WaitFor([&] { return map.PageLoaded(); })) {
        std::fprintf(stderr, "the map page did not become ready\n");
        return 1;
    }
    markers.SetAutoUpdate(false);
    for (int i = 0; i < count; ++i) {
        TMarker* m = markers.Add(55.5 + (i % 100) * 0.005, 37.3 + (i / 100) * 0.01);
        m->SetIcon(QStringLiteral("IconCar.PNG"));
        m->SetOffsetX(18);
        m->SetOffsetY(18);
    }
    markers.SetAutoUpdate(true);
    int token = 0;
    const auto sync = [&](bool drawn) {
        const int t = ++token;
        map.Ping(t, drawn);
        WaitFor([&] { return pong == t; });
        return pongTime;
    };
    sync(true);

    double step = 0.0001;
    const auto moveAll = [&] {
        step = -step;
        for (int i = 0; i < markers.Count(); ++i) {
            TMarker* m = markers.Items(i);
            m->SetPosition({m->Position().Lat + step, m->Position().Lng + step});
        }
    };
    // Returns {applied, drawn} in ms from the first call.
    const auto measure = [&](bool batched) {
        view.SetBatched(batched);
        const double t0 = NowMs();
        if (batched) {
            markers.SetAutoUpdate(false);
            moveAll();
            markers.SetAutoUpdate(true);
        } else {
            moveAll();
        }
        const double applied = sync(false) - t0;
        const double drawn = sync(true) - t0;
        view.SetBatched(true);
        return std::pair{applied, drawn};
    };

    // Optimized markers are drawn together on the page's canvas; the others are elements of their own.
    for (bool optimized : {true, false}) {
        markers.SetAutoUpdate(false);
        for (int i = 0; i < markers.Count(); ++i)
            markers.Items(i)->SetOptimized(optimized);
        markers.SetAutoUpdate(true);
        sync(true);
        std::vector<double> batchedApplied, batchedDrawn, singleApplied, singleDrawn;
        measure(true); // warm up both paths
        measure(false);
        for (int r = 0; r < runs; ++r) {
            auto b = measure(true);
            auto s = measure(false);
            batchedApplied.push_back(b.first);
            batchedDrawn.push_back(b.second);
            singleApplied.push_back(s.first);
            singleDrawn.push_back(s.second);
        }
        const double ba = Median(batchedApplied), bd = Median(batchedDrawn);
        const double sa = Median(singleApplied), sd = Median(singleDrawn);
        std::printf("%d markers, %s, median of %d runs\n", count, optimized ? "canvas" : "DOM icons", runs);
        std::printf("  batched (one command):      applied %8.1f ms, drawn %8.1f ms\n", ba, bd);
        std::printf("  one page call per marker:   applied %8.1f ms, drawn %8.1f ms\n", sa, sd);
        std::printf("  ratio per-marker / batched: applied %.1fx, drawn %.1fx\n", sa / ba, sd / bd);
        std::fflush(stdout);
    }
    return 0;
}
