/*
 * Classifies dates for the report and formats its numbers as Russian text with units. The
 * functions are independent and keep no state; times and spans are in days, so the fraction
 * carries the time of day.
 */
#include "map/Reportvalues.h"

#include "common/Gadget.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double Tolerance = 0.00001;

struct THoliday {
    int Month;
    int Day;
};
constexpr THoliday Holidays[] = {{1, 1}, {1, 2}, {1, 7}, {2, 23}, {3, 8}, {5, 1}, {5, 9}, {6, 12}, {11, 4}};

} // namespace

int GetDayType(TDateTime date)
{
    const TDateTime day = std::floor(date);
    int year, month, dom;
    DecodeDate(day, year, month, dom);
    // Holidays are tested before the weekday, so 12 June falling on a Sunday is a holiday and not
    // a weekend.
    for (const THoliday& h : Holidays)
        if (h.Month == month && h.Day == dom)
            return dtHoliday;
    const int dow = DayOfWeek(day);   // 1 Sunday .. 7 Saturday
    return dow == 1 || dow == 7 ? dtWeekend : dtWorking;
}

UnicodeString SpeedToText(double kmh)
{
    return FormatFloat(QStringLiteral("0.##"), kmh) + QStringLiteral(" км/ч");
}

UnicodeString DistanceToText(double km)
{
    return FormatFloat(QStringLiteral("0.##"), km) + QStringLiteral(" км");
}

UnicodeString FuelToText(double litres)
{
    // The marker -1 is shifted to zero and compared within the tolerance, so a slightly inexact -1
    // still counts.
    if (IsZero(Tolerance, litres + 1))
        return QStringLiteral("Нет данных");
    return FormatFloat(QStringLiteral("0.#"), litres) + QStringLiteral(" л");
}

UnicodeString DurationToText(TDateTime span)
{
    UnicodeString text;
    if (span >= 1) {
        const double days = std::trunc(span);
        text = QString::number(qint64(days)) + QStringLiteral(" дн. ");
        span -= days;
    }
    // Whole minutes of the fraction; rounding to the millisecond first keeps 1.5 at 12:00.
    std::int64_t ms = std::llround(std::fabs(span - std::trunc(span)) * MSecsPerDay);
    // A fraction just under a full day can round up to 24 hours; the cap shows it as 23:59.
    if (ms >= std::int64_t(MSecsPerDay))
        ms = std::int64_t(MSecsPerDay) - 1;
    const std::int64_t minutes = ms / 60000;
    return text + QString::number(minutes / 60) + QStringLiteral(" ч. ")
        + QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0')) + QStringLiteral(" мин.");
}

double WeightedMean(double a, double b, double c, double d)
{
    // The weights are crossed, so the nearer value counts more: a = 10, b = 20, c = 1, d = 3 gives
    // 12.5. c + d must not be zero.
    return (b * c + a * d) / (c + d);
}
