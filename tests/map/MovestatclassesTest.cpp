// The statistic parts: day counts, the bucket figures under the report settings, per-day values and
// the line texts.
#include "MovestatFixture.h"

#include "map/Movestatclasses.h"

using namespace movestattest;

namespace {

// Adds nothing to its base. It only gives these tests a suite name of their own, and googletest
// builds a new object of it for each TEST_F.
class PartsTest : public MoveStatTest {};

TEST_F(PartsTest, DaysAreCountedInStepsOfOneDayFromTheStart)
{
    // A step counts while it lies before the end. From 4 March 10:00 to 5 March 10:01 the steps at
    // 10:00 on both days count, giving 2. A step that falls exactly on the end does not count, so
    // Friday 00:00 to Monday 00:00 gives three days, not four.
    struct Case {
        TDateTime from, to;
        int working, weekend, holiday;
    } cases[] = {
        {L(2025, 3, 4, 10), L(2025, 3, 5, 9), 1, 0, 0},      // a partial day is a day
        {L(2025, 3, 4, 10), L(2025, 3, 5, 10, 1), 2, 0, 0},
        {L(2025, 3, 5, 10), L(2025, 3, 5, 10), 0, 0, 0},     // from = to
        {L(2025, 3, 6, 10), L(2025, 3, 5, 10), 0, 0, 0},     // reversed
        {L(2025, 3, 7, 0), L(2025, 3, 10, 0), 1, 1, 1},      // Fri, Sat 8 March, Sun
        // Each step keeps the start's time of day: Fri 23:00, Sat 23:00 (holiday), Sun 23:00.
        {L(2025, 3, 7, 23), L(2025, 3, 9, 23, 30), 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.to);
        TMSDays days(QStringLiteral("|"), &settings, c.from, c.to);
        // The Working field is the bare calendar count. GetWorking(), tested below, adds the days
        // off that the settings count as working, so the two are not interchangeable.
        EXPECT_EQ(days.Working, c.working);
        EXPECT_EQ(days.GetWeekend(), c.weekend);
        EXPECT_EQ(days.GetHoliday(), c.holiday);
        EXPECT_EQ(days.GetAll(), c.working + c.weekend + c.holiday);
    }
}

TEST_F(PartsTest, WorkingDaysTakeTheDaysOffCountedAsWorking)
{
    // 1 working day, 1 weekly day off, 1 holiday.
    struct Case {
        // For both settings 0 turns the day off into a working day, while 1 and 2 leave it
        // separate. With {0, 1} the Saturday or Sunday that is not a holiday joins the Friday,
        // giving 2.
        int we, hol, working;
    } cases[] = {{1, 1, 1}, {0, 1, 2}, {1, 0, 2}, {0, 0, 3}, {2, 2, 1}, {2, 0, 2}};
    for (const Case& c : cases) {
        SetReport(1, c.we, c.hol, 1, 0);
        TMSDays days(QStringLiteral("|"), &settings, L(2025, 3, 7, 0), L(2025, 3, 10, 0));
        EXPECT_EQ(days.GetWorking(), c.working) << c.we << c.hol;
        EXPECT_EQ(days.WorkingText(), U("рабочих:|") + QString::number(c.working));
    }
}

TEST_F(PartsTest, BucketFiguresFollowTheSettings)
{
    // Buckets come in pairs, in hours then out of hours: 0 and 1 for working days, 2 and 3 for
    // weekly days off, 4 and 5 for holidays. Powers of two make every sum name its buckets: 17 can
    // only be 1 + 16. With nwt 0 the out-of-hours part also enters the working time while still
    // being reported as non-working, so 10 and 5 give 15 and 5, and the two figures overlap.
    struct Case {
        int nwt, we, hol;
        double b[6];
        double workTime, nonWork, workDays, weekend, holiday;
    } cases[] = {
        {0, 1, 1, {10, 5, 0, 0, 0, 0}, 15, 5, 15, 0, 0},
        {1, 1, 1, {10, 5, 0, 0, 0, 0}, 10, 5, 15, 0, 0},
        {2, 1, 1, {10, 5, 0, 0, 0, 0}, 10, 5, 15, 0, 0},
        // A weekly day off counted as working: its in-hours figure is working time, the rest is not.
        {1, 0, 1, {1, 2, 4, 8, 16, 32}, 5, 10, 15, 12, 48},
        {1, 1, 1, {1, 2, 4, 8, 16, 32}, 1, 2, 3, 12, 48},
        {1, 2, 2, {1, 2, 4, 8, 16, 32}, 1, 2, 3, 12, 48},
        {1, 1, 0, {1, 2, 4, 8, 16, 32}, 17, 34, 51, 12, 48},
        // Every bucket once in WorkDays, whatever NotWorkingTime is.
        {0, 0, 0, {1, 2, 4, 8, 16, 32}, 63, 42, 63, 12, 48},
    };
    // One object serves all cases because the calendar split, one day of each kind, does not
    // depend on the settings changed in the loop.
    TMSDays days(QStringLiteral("|"), &settings, L(2025, 3, 7, 0), L(2025, 3, 10, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nwt << c.we << c.hol);
        SetReport(c.nwt, c.we, c.hol, 1, 0);
        TMSDistance d(&days, QStringLiteral("|"), &settings);
        std::copy(std::begin(c.b), std::end(c.b), d.B);
        const double total = c.b[0] + c.b[1] + c.b[2] + c.b[3] + c.b[4] + c.b[5];
        EXPECT_DOUBLE_EQ(d.GetTotal(), total);
        EXPECT_DOUBLE_EQ(d.GetWorkTime(), c.workTime);
        EXPECT_DOUBLE_EQ(d.GetNonWorkTime(), c.nonWork);
        EXPECT_DOUBLE_EQ(d.GetWorkDays(), c.workDays);
        // The weekend and holiday figures keep their full value even when those days are counted
        // as working, so they may overlap with GetWorkDays() and must not be added to it.
        EXPECT_DOUBLE_EQ(d.GetWeekend(), c.weekend);
        EXPECT_DOUBLE_EQ(d.GetHoliday(), c.holiday);
        // Per day: all days 3, working days by the settings, one weekly day off, one holiday.
        EXPECT_DOUBLE_EQ(d.GetTotalPerDay(), total / 3);
        // The divisor follows the same settings as the figure: with the weekly day off counted as
        // working, 15 is spread over 2 days, giving 7.5.
        EXPECT_DOUBLE_EQ(d.GetWorkDaysPerDay(), c.workDays / days.GetWorking());
        EXPECT_DOUBLE_EQ(d.GetWeekendPerDay(), c.weekend);
        EXPECT_DOUBLE_EQ(d.GetHolidayPerDay(), c.holiday);
    }
}

TEST_F(PartsTest, LinesShowPerDayValuesOnlyForMoreThanOneDay)
{
    SetReport(1, 1, 1, 1, 0);
    // 23 hours make one day, so the texts below carry no per-day part in brackets.
    TMSDays one(QStringLiteral("<TAB>"), &settings, L(2025, 3, 4, 10), L(2025, 3, 5, 9));
    TMSDistance d1(&one, QStringLiteral("<TAB>"), &settings);
    TMSDuration t1(&one, QStringLiteral("<TAB>"), &settings);
    d1.B[0] = 10;
    // Durations are held as fractions of a day: 0.0625 * 24 is 1.5 hours.
    t1.B[0] = 0.0625;
    EXPECT_EQ(d1.TotalText(), U("Пройденное расстояние: 10 км"));
    EXPECT_EQ(d1.WorkTimeText(), U("в рабочее время:<TAB>10 км"));
    EXPECT_EQ(t1.TotalText(), U("Продолжительность движения: 1 ч. 30 мин."));
    EXPECT_EQ(one.AllText(), U("Количество дней: 1"));

    // Four working days, no weekly day off: the per-day divisor of the weekend figure is 0.
    TMSDays four(QStringLiteral(" "), &settings, L(2025, 3, 3, 0), L(2025, 3, 7, 0));
    TMSDistance d4(&four, QStringLiteral(" "), &settings);
    d4.B[0] = 10;
    d4.B[3] = 3;
    // The total covers all buckets and is divided by all days: (10 + 3) / 4 = 3.25.
    EXPECT_EQ(d4.TotalText(), U("Пройденное расстояние: 13 км (3.25 км в день)"));
    EXPECT_EQ(d4.NonWorkTimeText(), U("в нерабочее время: 0 км (0 км в день)"));
    // A zero divisor must give 0 per day, while the 3 km itself is still shown.
    EXPECT_EQ(d4.WeekendText(), U("в выходные дни: 3 км (0 км в день)"));
}

TEST_F(PartsTest, SpeedsAreZeroWithoutMovingTime)
{
    TMSDays days(QStringLiteral("|"), &settings, L(2025, 3, 4, 0), L(2025, 3, 5, 0));
    TMSDistance d(&days, QStringLiteral("|"), &settings);
    TMSDuration t(&days, QStringLiteral("|"), &settings);
    // The speed object gets pointers to the distance and the duration and reads them when asked,
    // so buckets filled after this line still count. Both must outlive it.
    TMSSpeed s(&d, &t, QStringLiteral("|"), &settings);
    d.B[0] = 12;
    d.B[1] = 5;
    t.B[0] = 0.25;   // 6 hours
    // The total speed uses all the distance, 12 + 5 km, although the 5 km have no moving time of
    // their own.
    EXPECT_DOUBLE_EQ(s.GetTotal(), 17 / 6.0);
    EXPECT_EQ(s.TotalText(), U("Средняя скорость: 2.83 км/ч"));
    EXPECT_EQ(s.WorkTimeText(), U("в рабочее время:|2 км/ч"));
    // Here 5 km meet zero hours, and the result must be 0 rather than a division by zero.
    EXPECT_EQ(s.NonWorkTimeText(), U("в нерабочее время:|0 км/ч"));
}

TEST_F(PartsTest, StopLinesAndTheirPerDayCountWithAPointWhateverTheLocale)
{
    SetFormatLocale(QLocale(QStringLiteral("ru_RU")));
    TMSDays three(QStringLiteral("|"), &settings, L(2025, 3, 3, 0), L(2025, 3, 6, 0));
    // Left unfilled on purpose: the zeros expected below rest on the count and duration starting
    // at zero, and the average must cope with no stops.
    TMSStop none(&three, QStringLiteral("|"), &settings);
    EXPECT_DOUBLE_EQ(none.GetAverage(), 0);
    EXPECT_EQ(none.AverageText(),
              U("Средняя продолжительность остановок: 0 ч. 00 мин. (0 ч. 00 мин. в день)"));

    TMSStop seven(&three, QStringLiteral("|"), &settings);
    seven.Count = 7;
    seven.Duration = 0.4375;   // 10 h 30 min
    // 7 / 3 is printed with a point although the locale set above uses a comma.
    EXPECT_EQ(seven.CountText(), U("Количество остановок: 7 (2.33 в день)"));
    EXPECT_EQ(seven.DurationText(),
              U("Общая продолжительность остановок: 10 ч. 30 мин. (3 ч. 30 мин. в день)"));
    // The average is 10.5 h / 7 = 1.5 h. Its per-day part divides that average again by the 3
    // days, giving 30 minutes.
    EXPECT_EQ(seven.AverageText(),
              U("Средняя продолжительность остановок: 1 ч. 30 мин. (0 ч. 30 мин. в день)"));

    // The value texts themselves keep the system's separator.
    TMSDistance d(&three, QStringLiteral("|"), &settings);
    d.B[0] = 1.5;
    EXPECT_EQ(d.TotalText(), U("Пройденное расстояние: 1,5 км (0,5 км в день)"));
}

TEST_F(PartsTest, FuelTextWithAndWithoutData)
{
    TMSDays days(QStringLiteral("|"), &settings, L(2025, 3, 4, 0), L(2025, 3, 5, 0));
    TMSDistance d(&days, QStringLiteral("|"), &settings);
    TMSFuel f(&days, &d, QStringLiteral("|"), &settings);
    // A negative amount marks missing data and replaces the whole value, including the per-100-km
    // part.
    f.Fuel = -1;
    EXPECT_EQ(f.FuelText(), U("Расход топлива: Нет данных"));
    f.Fuel = 12;
    // The distance is still zero here, so the consumption per 100 km falls back to 0.
    EXPECT_EQ(f.FuelText(), U("Расход топлива: 12 л (0 л на 100 км)"));
    // A bucket of a weekly day off is used, which shows that the consumption rests on the total
    // distance: 12 * 100 / 150 = 8.
    d.B[2] = 150;
    EXPECT_DOUBLE_EQ(f.GetPer100Km(), 8);
    EXPECT_EQ(f.FuelText(), U("Расход топлива: 12 л (8 л на 100 км)"));
}

TEST_F(PartsTest, FuelCounterReadingsAndTheValueBetweenThem)
{
    TVehicle* v = Add(41, "A1", 0);
    Readings(v, {{L(2025, 3, 1, 0), 100.25}, {L(2025, 3, 1, 4), 120.25}});
    const auto& rows = v->OBD->GetRecords();
    // The casts are unchecked and rely on the records being TOBD. The rows are expected in time
    // order, the earlier reading first.
    const auto* older = static_cast<const TOBD*>(rows.at(0));
    const auto* newer = static_cast<const TOBD*>(rows.at(1));
    EXPECT_DOUBLE_EQ(TMSFuel::ReadFuelCounter(older), 100.25);
    // One hour of the four between the readings: 100.25 + 20 / 4 = 105.25. The tolerance allows
    // for rounding in the time fraction.
    EXPECT_NEAR(TMSFuel::FuelAt(older, newer, L(2025, 3, 1, 1)), 105.25, 1e-6);   // a quarter of the way
    // With only one reading there is nothing to interpolate, so its value is returned unchanged
    // whatever the time asked for. With neither, the result is 0.
    EXPECT_DOUBLE_EQ(TMSFuel::FuelAt(older, nullptr, L(2025, 3, 1, 9)), 100.25);
    EXPECT_DOUBLE_EQ(TMSFuel::FuelAt(nullptr, newer, L(2025, 3, 1, 1)), 120.25);
    EXPECT_DOUBLE_EQ(TMSFuel::FuelAt(static_cast<const TOBD*>(nullptr), nullptr, L(2025, 3, 1, 1)), 0);
}

}  // namespace
