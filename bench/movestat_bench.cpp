// Movement statistics and the report text of a fleet against the track filter pass over the same moves,
// measured in the same run; every figure is the median of repeated rounds.
//   movestat_bench [vehicles] [rounds]
// Each vehicle has a day of moves at one point a minute (driving, with a 30-minute stop every two hours
// framed by the device's stop events) and a fuel-counter reading every 10 minutes, from the day before
// to the day after. One round reads every vehicle's filtered track (the baseline), then computes each
// vehicle's statistics and section text, adds it to the totals and builds the header and the totals text.
#include "domain/Vehicle.h"
#include "link/Clientsettings.h"
#include "map/Movestat.h"
#include "platform/DateTime.h"

#include "MoveFleet.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

} // namespace

using namespace benchfleet;

int main(int argc, char** argv)
{
    const int vehicles = std::max(1, argc > 1 ? std::atoi(argv[1]) : 1000);
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 7);
    // Local time three hours ahead of UTC, so that every figure pays for the local-time classification.
    setenv("TZ", "MSK-3", 1);
    SetTestClock(Day + 3);

    TTblVehicle table;
    TCodes codes;
    for (int32_t c = 1; c <= vehicles; ++c) {
        FillVehicle(table, c);
        codes.insert(c);
    }
    TCSettings settings{UnicodeString()};
    settings.StoppingTime = 1;
    const TMoveStatContext context{&settings, &table, QStringLiteral("Оператор")};
    const TDateTime localFrom = UTCToLocal(Day), localTo = UTCToLocal(Day + 1);

    std::vector<double> filters, stats;
    size_t items = 0, textSize = 0;
    double fuel = 0;
    for (int r = 0; r < rounds; ++r) {
        std::vector<TMoveList> lists(size_t(vehicles) + 1);
        std::vector<std::pair<TDateTime, TDateTime>> bounds(size_t(vehicles) + 1);
        auto t0 = Clock::now();
        for (int32_t c : codes) {
            TMoveCount count;
            TDateTime from = localFrom, to = localTo;
            table.GetMovesFilter(c, &lists[size_t(c)], from, to, &count);
            bounds[size_t(c)] = {from, to};
        }
        filters.push_back(Seconds(t0));

        t0 = Clock::now();
        TMoveStat total(context, -1, QStringLiteral(" "), LocalToUTC(localFrom), LocalToUTC(localTo));
        UnicodeString body;
        for (int32_t c : codes) {
            const auto [from, to] = bounds[size_t(c)];
            TMoveStat stat(context, c, QStringLiteral("<TAB>"), from, to);
            body += stat.GetVehicleReport(true, &lists[size_t(c)]);
            stat.AddToTotal(total);
        }
        const UnicodeString text = MakeMoveReportHeader(context, codes, true, localFrom, localTo) + body
                                   + total.GetTotalReport(true);
        stats.push_back(Seconds(t0));
        items = lists[1].size();
        textSize = size_t(text.size());
        fuel = total.Fuel->GetFuel();
    }
    const double f = Median(filters), s = Median(stats);
    std::printf("movement statistics: %d vehicles x 1440 moves (%zu items each after the filter), "
                "report text %zu characters, total fuel %.1f l\n",
                vehicles, items, textSize, fuel);
    std::printf("track filter %.1f ms, statistics and report text %.1f ms, ratio %.2f (goal <= 2), "
                "median of %d\n", f * 1e3, s * 1e3, s / f, rounds);
    return 0;
}
