/*
 * Checks dates kept as a double: whole days since 30 December 1899, with the time of day as the
 * fraction. Encoding and decoding are compared with known values, then the conversions between UTC
 * and local time under various TZ settings, the replaceable clock, and extreme input. Zone and
 * clock are state of the whole process, so tests that change them hold a TzGuard.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <climits>

#include <cmath>
#include <utility>
#include <cstdlib>
#include <ctime>

namespace {
// Sets the zone for one test. At the end it goes to UTC, not back to the earlier zone, and
// releases the test clock even if an assertion left the test early.
struct TzGuard {
    explicit TzGuard(const char* tz) { setenv("TZ", tz, 1); tzset(); }
    ~TzGuard() { setenv("TZ", "UTC", 1); tzset(); ResetTestClock(); }
};
}

TEST(DateTime, EncodeKnownDates)
{
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1970, 1, 1), 25569.0);
    EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1), 36526.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2026, 12, 21, 18, 0, 0), 46377.75);
    // Before day 0 the fraction still counts forward from midnight: 29 December is day -1 and 6:00
    // adds a quarter to the magnitude, giving -1.25.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
}

TEST(DateTime, DecodeRoundTrip)
{
    const TDateTime v = EncodeDateTime(2024, 2, 29, 23, 59, 58, 999);
    int y, mo, d, h, mi, s, ms;
    DecodeDate(v, y, mo, d);
    DecodeTime(v, h, mi, s, ms);
    EXPECT_EQ(y, 2024); EXPECT_EQ(mo, 2); EXPECT_EQ(d, 29);
    EXPECT_EQ(h, 23); EXPECT_EQ(mi, 59); EXPECT_EQ(s, 58); EXPECT_EQ(ms, 999);
    // Days are numbered from Sunday as 1.
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 21)), 2); // a Monday
}

TEST(DateTime, TimeZoneConversionFollowsTZ)
{
    TzGuard tz("Europe/Moscow"); // UTC+3 all year
    const TDateTime utc = EncodeDateTime(2026, 6, 1, 21, 30, 0);
    // 21:30 plus three hours crosses midnight, so the date must move too. The tolerance of 1e-9
    // days is under a tenth of a millisecond.
    EXPECT_NEAR(UTCToLocal(utc), EncodeDateTime(2026, 6, 2, 0, 30, 0), 1e-9);
    EXPECT_NEAR(LocalToUTC(UTCToLocal(utc)), utc, 1e-9);
}

TEST(DateTime, ConversionFollowsATZSetWithoutTzset)
{
    TzGuard guard("UTC");
    const TDateTime utc = EncodeDateTime(2026, 6, 1, 12, 0, 0);
    // Only the variable changes, back and forth: each conversion reads the zone it names.
    const std::pair<const char*, int> zones[] = {
        {"Europe/Moscow", 3}, {"Asia/Yekaterinburg", 5}, {"Europe/Moscow", 3}, {"UTC", 0}, {"MSK-3", 3}};
    // Moscow returns after another zone to expose a cached one. In the POSIX form MSK-3 the sign
    // is reversed, so it means UTC+3.
    for (const auto& [tz, hours] : zones) {
        setenv("TZ", tz, 1);
        EXPECT_NEAR(UTCToLocal(utc), utc + hours / 24.0, 1e-9) << tz;
        EXPECT_NEAR(LocalToUTC(utc + hours / 24.0), utc, 1e-9) << tz;
    }
    // Unset: the system's zone, the same as a fresh read of it gives.
    unsetenv("TZ");
    // Taken before the tzset below, so the conversion has to notice the removed variable by
    // itself.
    const TDateTime local = UTCToLocal(utc);
    tzset();
    // 25569 is the day number of 1 January 1970, and a day has 86400 seconds.
    const time_t t = time_t(std::llround((utc - 25569.0) * 86400.0));
    struct tm fields {};
    ASSERT_NE(localtime_r(&t, &fields), nullptr);
    EXPECT_NEAR(local, utc + fields.tm_gmtoff / 86400.0, 1e-9);
}

TEST(DateTime, DaylightSavingUsesTheRuleOfTheDate)
{
    TzGuard tz("Europe/Berlin");
    // Berlin is one hour ahead in January and two in July; the offset must come from the converted
    // date, not from today.
    EXPECT_NEAR(UTCToLocal(EncodeDateTime(2026, 1, 15, 12, 0, 0)), EncodeDateTime(2026, 1, 15, 13, 0, 0), 1e-9);
    EXPECT_NEAR(UTCToLocal(EncodeDateTime(2026, 7, 15, 12, 0, 0)), EncodeDateTime(2026, 7, 15, 14, 0, 0), 1e-9);
}

TEST(DateTime, TestClockPinsNow)
{
    TzGuard tz("Asia/Yekaterinburg"); // UTC+5
    // The clock is set in UTC. At UTC+5, 20:00 becomes 01:00 on the 22nd, so Date() must give the
    // local day.
    SetTestClock(EncodeDateTime(2026, 12, 21, 20, 0, 0));
    EXPECT_DOUBLE_EQ(NowUTC(), EncodeDateTime(2026, 12, 21, 20, 0, 0));
    EXPECT_NEAR(Now(), EncodeDateTime(2026, 12, 22, 1, 0, 0), 1e-9);
    EXPECT_DOUBLE_EQ(Date(), EncodeDate(2026, 12, 22));
    ResetTestClock();
    EXPECT_GT(NowUTC(), EncodeDate(2020, 1, 1));
}

TEST(DateTime, OutOfRangeValuesStayDefined)
{
    // NaN, infinities and absurd values from outside decode to something, without undefined behaviour.
    const double odd[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300};
    for (double v : odd) {
        int y, mo, d, h, mi, s, ms;
        DecodeDate(v, y, mo, d);
        DecodeTime(v, h, mi, s, ms);
        EXPECT_GE(mo, 1);
        EXPECT_LE(mo, 12);
        EXPECT_GE(h, 0);
        EXPECT_LT(h, 24);
    }
}

TEST(DateTime, ExtremeInputsAreHeldInRange)
{
    // Beyond the dates a TDateTime can carry: clamped to about 8,500 years either side, never
    // overflowing on the way (the sanitizer build checks the arithmetic).
    const TDateTime low = UnixMsToDateTime(INT64_MIN);
    const TDateTime high = UnixMsToDateTime(INT64_MAX);
    EXPECT_TRUE(std::isfinite(low));
    EXPECT_LT(low, EncodeDate(-6000, 1, 1));
    EXPECT_GT(high, EncodeDate(9999, 12, 31));
    // Both inputs lie beyond the lower limit and so meet at the same value.
    EXPECT_EQ(UnixMsToDateTime(INT64_MIN + 1), low);
    // Equal results show that the year is limited before the arithmetic; the later month and time
    // make no difference there.
    EXPECT_EQ(EncodeDateTime(INT_MAX, 12, 31, 23, 59, 59, 999), EncodeDateTime(3000000, 1, 1, 0, 0, 0));
    EXPECT_LT(EncodeDateTime(INT_MIN, 1, 1, 0, 0, 0), EncodeDate(-6000, 1, 1));
    EXPECT_EQ(EncodeDateTime(INT_MIN, 1, 1, 0, 0, 0), EncodeDateTime(-3000000, 1, 1, 0, 0, 0));
    // Ordinary dates are untouched.
    EXPECT_DOUBLE_EQ(EncodeDateTime(9999, 12, 31, 12, 0, 0), EncodeDate(9999, 12, 31) + 0.5);
    EXPECT_DOUBLE_EQ(UnixMsToDateTime(0), 25569.0);
}
