// UTC to local time: UTCToLocal against the same conversion reading the zone first each time
// (tzset, then localtime_r), the way it went before the zone was kept.
// Usage: datetime_bench [conversions] [rounds]; defaults 1000000, 7.
// Runs with TZ as the environment gives it (unset: the system's zone file, the program's case) and
// then with TZ=Europe/Moscow; prints the median of the rounds of each and their ratio.
#include "BenchArgs.h"

#include "platform/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double Ms(const std::function<void()>& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The conversion as it was: the zone read on every call.
TDateTime ReadZoneEachTime(TDateTime utc)
{
    const qint64 ms = DateTimeToUnixMs(utc);
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    tzset();
    time_t t = time_t(secs);
    struct tm tmv {};
    if (!localtime_r(&t, &tmv))
        return utc;
    return UnixMsToDateTime(ms + qint64(tmv.tm_gmtoff) * 1000);
}

void Run(const char* label, int count, int rounds)
{
    // A protocol's worth of instants: one a minute from the start of 2026.
    std::vector<TDateTime> times(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        times[size_t(i)] = EncodeDate(2026, 1, 1) + i / 1440.0;
    std::vector<double> before, now;
    double sink = 0;
    // Round 0 warms up and is not counted; the two ways alternate so that drift hits both.
    for (int r = 0; r <= rounds; ++r) {
        const double b = Ms([&] {
            for (TDateTime t : times)
                sink += ReadZoneEachTime(t);
        });
        const double n = Ms([&] {
            for (TDateTime t : times)
                sink += UTCToLocal(t);
        });
        if (r > 0) {
            before.push_back(b);
            now.push_back(n);
        }
    }
    std::printf("%s: %d conversions, zone read each time %.1f ms, UTCToLocal %.1f ms, %.1fx faster "
                "(median of %d)\n",
                label, count, Median(before), Median(now), Median(before) / Median(now), rounds);
    if (sink == 0.5)
        std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<TBenchArg> args = {{"conversions", "UTC instants converted per round", 1000, 100000000, 1000000},
                                   {"rounds", "timed rounds, median printed", 1, 101, 7}};
    ParseBenchArgs(argc, argv, "UTCToLocal against reading the zone before each conversion.", args);
    const int count = int(args[0].value), rounds = int(args[1].value);
    const char* tz = std::getenv("TZ");
    Run(tz ? tz : "TZ unset", count, rounds);
    setenv("TZ", "Europe/Moscow", 1);
    Run("TZ=Europe/Moscow", count, rounds);
    return 0;
}
