#include "platform/DateTime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
qint64 DaysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

void CivilFromDays(qint64 z, int& year, int& month, int& day)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(y + (month <= 2));
}

std::atomic<bool> g_testClockSet{false};
std::atomic<double> g_testClock{0.0};

} // namespace

TDateTime EncodeDate(int year, int month, int day)
{
    return double(DaysFromCivil(year, unsigned(month), unsigned(day))) + UnixEpochDays;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / MSecsPerDay;
}

namespace {

// Days and milliseconds are held to a little beyond what DateTimeToUnixMs gives (3,000,000 days
// either side of the epoch of TDateTime), so that absurd years and INT64_MIN stay defined.
constexpr qint64 MaxUnixDays = 3100000;
constexpr qint64 MaxUnixMs = MaxUnixDays * 86400000LL;

} // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const qint64 days = std::clamp(DaysFromCivil(year, unsigned(month), unsigned(day)), -MaxUnixDays,
                                   MaxUnixDays);
    return UnixMsToDateTime(days * 86400000LL + ((hour * 60LL + minute) * 60LL + second) * 1000LL + msec);
}

qint64 DateTimeToUnixMs(TDateTime value)
{
    // Dates from outside may be anything; keep them inside the class library's range
    // (years 1..9999 and a little beyond) so that the integer arithmetic below stays defined.
    if (!std::isfinite(value))
        value = 0.0;
    value = std::clamp(value, -3000000.0, 3000000.0);
    // The class library's convention: the fraction is the time of day even for negative values.
    const double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    qint64 days = qint64(whole) - qint64(UnixEpochDays);
    qint64 ms = qint64(std::llround(frac * MSecsPerDay));
    if (ms >= 86400000LL) { // rounding pushed into the next day
        ms -= 86400000LL;
        days += 1;
    }
    return days * 86400000LL + ms;
}

TDateTime UnixMsToDateTime(qint64 ms)
{
    ms = std::clamp(ms, -MaxUnixMs, MaxUnixMs);
    qint64 days = ms >= 0 ? ms / 86400000LL : -((-ms + 86400000LL - 1) / 86400000LL);
    const qint64 rest = ms - days * 86400000LL;
    const double d = double(days) + UnixEpochDays;
    // Before 1899-12-30 the fraction counts forward from the day as well: -1.25 is 29.12.1899 06:00.
    return d >= 0 ? d + double(rest) / MSecsPerDay : d - double(rest) / MSecsPerDay;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const qint64 ms = DateTimeToUnixMs(value);
    qint64 days = ms >= 0 ? ms / 86400000LL : -((-ms + 86400000LL - 1) / 86400000LL);
    CivilFromDays(days, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    qint64 ms = DateTimeToUnixMs(value) % 86400000LL;
    if (ms < 0)
        ms += 86400000LL;
    msec = int(ms % 1000);
    ms /= 1000;
    second = int(ms % 60);
    ms /= 60;
    minute = int(ms % 60);
    hour = int(ms / 60);
}

int DayOfWeek(TDateTime value)
{
    const qint64 ms = DateTimeToUnixMs(value);
    qint64 days = ms >= 0 ? ms / 86400000LL : -((-ms + 86400000LL - 1) / 86400000LL);
    // 1970-01-01 was a Thursday (5 in 1 = Sunday numbering).
    int dow = int(((days % 7) + 7 + 4) % 7); // 0 = Sunday
    return dow + 1;
}

TDateTime NowUTC()
{
    if (g_testClockSet.load())
        return g_testClock.load();
    const auto now = std::chrono::system_clock::now();
    return UnixMsToDateTime(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

TDateTime Now() { return UTCToLocal(NowUTC()); }

TDateTime Date() { return std::floor(Now()); }

void SetTestClock(TDateTime utc)
{
    g_testClock.store(utc);
    g_testClockSet.store(true);
}

void ResetTestClock() { g_testClockSet.store(false); }

// tzset() with TZ unset looks at the zone file again (a stat) on every call; a conversion costs
// only a few hundred nanoseconds besides. The zone is read again only when TZ differs from what this
// thread saw at its last conversion, so a TZ set at run time (as tests do) still takes effect.
static void RefreshTimeZone()
{
    thread_local bool seen = false;
    thread_local bool wasSet = false;
    thread_local std::string was;
    const char* tz = std::getenv("TZ");
    if (seen && wasSet == (tz != nullptr) && (!tz || was == tz))
        return;
    tzset();
    seen = true;
    wasSet = tz != nullptr;
    was = tz ? tz : "";
}

TDateTime UTCToLocal(TDateTime utc)
{
    const qint64 ms = DateTimeToUnixMs(utc);
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    RefreshTimeZone();
    time_t t = time_t(secs);
    struct tm tmv {};
    if (!localtime_r(&t, &tmv))
        return utc;
    return UnixMsToDateTime(ms + qint64(tmv.tm_gmtoff) * 1000);
}

TDateTime LocalToUTC(TDateTime local)
{
    const qint64 ms = DateTimeToUnixMs(local);
    qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const qint64 rest = ms - secs * 1000;
    RefreshTimeZone();
    time_t asUtc = time_t(secs);
    struct tm fields {};
    gmtime_r(&asUtc, &fields);
    fields.tm_isdst = -1;
    const time_t t = mktime(&fields);
    if (t == time_t(-1))
        return local;
    return UnixMsToDateTime(qint64(t) * 1000 + rest);
}

QDateTime DateTimeToQDateTimeLocal(TDateTime local)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDate(local, y, mo, d);
    DecodeTime(local, h, mi, s, ms);
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

TDateTime QDateTimeToDateTimeLocal(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}
