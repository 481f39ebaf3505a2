// Movement statistics of a track, the fuel walk over the counter readings, and the report texts
// checked string for string against texts written out by hand.
#include "MovestatFixture.h"

#include "../domain/WireBytes.h"
#include "platform/Exception.h"

#include <limits>

using namespace movestattest;

namespace {

// The indent handed to TMoveStat; it appears literally at the start of the detail lines in the
// expected reports.
const QString Tab = QStringLiteral("<TAB>");

// Vehicle 41 from Friday 7 March 2025 to Sunday 9 March (8 March is a holiday), local times, working
// hours 09:00-18:00. Distances along one meridian in km from the first point.
TMoveList Track41()
{
    // A leg runs from the previous counted item to the current one and belongs as a whole to the
    // day and hours of its end. The leg from Friday 20:30 to Saturday 02:00 is therefore 5:30 of
    // holiday time, with nothing left for Friday. A passed-over stop does not break a leg: the
    // point at 11:00 on Friday measures from 10:00, so the 4 minutes stay movement time.
    return {
        Point(L(2025, 3, 7, 8), 0),
        Point(L(2025, 3, 7, 8, 30), 10),                            // working day, outside: 10 km 0:30
        Point(L(2025, 3, 7, 10), 40),                               // inside: 30 km 1:30
        StopItem(L(2025, 3, 7, 10, 10), L(2025, 3, 7, 10, 14), 40), // 4 min: passed over
        Point(L(2025, 3, 7, 11), 70),                               // inside: 30 km 1:00 from 10:00
        StopItem(L(2025, 3, 7, 11), L(2025, 3, 7, 20), 70),         // clipped to 11:00-18:00
        Point(L(2025, 3, 7, 20, 30), 100),                          // outside: 30 km 2:30 from 18:00
        StopItem(L(2025, 3, 7, 21), L(2025, 3, 7, 23), 100),        // after hours: passed over
        Point(L(2025, 3, 8, 2), 110),                               // holiday, outside: 10 km 5:30
        Point(L(2025, 3, 8, 10), 130),                              // holiday, inside: 20 km 8:00
        Point(L(2025, 3, 8, 19), 150),                              // holiday, outside: 20 km 9:00
        Point(L(2025, 3, 9, 9), 170),                               // Sunday, inside: 20 km 14:00
        Point(L(2025, 3, 9, 12), 200),                              // 30 km 3:00
        StopItem(L(2025, 3, 9, 12), L(2025, 3, 9, 12, 5), 200),     // exactly 5 min: counted
        Point(L(2025, 3, 9, 17), 210),                              // 10 km 4:55 from 12:05
        Point(L(2025, 3, 9, 23), 230),                              // Sunday, outside: 20 km 6:00
    };
}

// One hour and 50 km on the holiday, inside the working hours and without a stop.
TMoveList Track42()
{
    return {Point(L(2025, 3, 8, 16), 0), Point(L(2025, 3, 8, 17), 50)};
}

class FleetTest : public MoveStatTest {
protected:
    void SetUp() override
    {
        MoveStatTest::SetUp();
        // TMoveStat takes its interval in UTC, so local midnight on 7 March is 21:00 UTC on the
        // 6th.
        from = LocalToUTC(L(2025, 3, 7, 0));
        to = LocalToUTC(L(2025, 3, 10, 0));
        // Non-working time, weekends, holidays and stops each get their own figures, and stops
        // count from 5 minutes.
        SetReport(1, 1, 1, 1, 1);
        v41 = Add(41, "A123BC77", LocalToUTC(L(2025, 1, 1, 0)));
        // Registered inside the interval, so the header has a date to show for it. The tag in its
        // number shows whether the report texts escape it.
        v42 = Add(42, "X<b>1", LocalToUTC(L(2025, 3, 8, 15)));
        // The interval's ends fall between readings. At its start the counter is 1000 + 10 * 9/12
        // = 1007.5, at its end 1045 + 24 * 21/24 = 1066, so the consumption is 58.5 litres.
        Readings(v41, {{LocalToUTC(L(2025, 3, 6, 15)), 1000},
                       {LocalToUTC(L(2025, 3, 7, 3)), 1010},
                       {LocalToUTC(L(2025, 3, 8, 3)), 1030},
                       {LocalToUTC(L(2025, 3, 9, 3)), 1045},
                       {LocalToUTC(L(2025, 3, 10, 3)), 1069}});
    }
    // The report's interval, converted to UTC once.
    TDateTime from = 0;
    TDateTime to = 0;
    TVehicle* v41 = nullptr;
    TVehicle* v42 = nullptr;
};

TEST_F(FleetTest, TrackFiguresClassifiedByLocalDaysAndHours)
{
    TMoveList track = Track41();
    TMoveStat stat(context, 41, QStringLiteral("<TAB>"), from, to);
    stat.Calculate(&track);
    // Local calendar: Friday, holiday, Sunday. In UTC the interval would begin on Thursday 21:00.
    EXPECT_EQ(stat.Days->Working, 1);
    // 8 March 2025 is a Saturday, but it counts as a holiday and not as a weekend day as well.
    EXPECT_EQ(stat.Days->Weekends, 1);
    EXPECT_EQ(stat.Days->Holidays, 1);
    // B is ordered by kind of day, then by hours: 0 and 1 are working days inside and outside the
    // hours, 2 and 3 weekends, 4 and 5 holidays. B[0] is 30 + 30 = 60 km in 1:30 + 1:00, and B[2]
    // is 20 + 30 + 10 = 60 km in 14:00 + 3:00 + 4:55 = 21:55.
    const double km[6] = {60, 40, 60, 20, 20, 30};
    const double hours[6] = {2.5, 3, 21 + 55 / 60.0, 6, 8, 14.5};
    for (int b = 0; b < 6; ++b) {
        EXPECT_NEAR(stat.Distance->B[b], km[b], 1e-6) << b;
        EXPECT_NEAR(stat.Duration->B[b] * 24, hours[b], 1e-6) << b;
    }
    // The stop clipped to 11:00-18:00 gives 7 hours and the one on Sunday 5 minutes. The 4-minute
    // stop and the one after hours are not counted.
    EXPECT_EQ(stat.Stop->Count, 2);
    EXPECT_NEAR(stat.Stop->Duration * 24, 7 + 5 / 60.0, 1e-6);
    EXPECT_NEAR(stat.Fuel->GetFuel(), 58.5, 1e-9);
    // The clipped stop is written back into the list (UTC); the passed-over ones are untouched.
    EXPECT_NEAR(track[5].Time, LocalToUTC(L(2025, 3, 7, 11)), 1e-9);
    EXPECT_NEAR(track[5].EndTime, LocalToUTC(L(2025, 3, 7, 18)), 1e-9);
    EXPECT_NEAR(track[7].EndTime, LocalToUTC(L(2025, 3, 7, 23)), 1e-9);
    // Calculating again starts from zero.
    TMoveList again = Track42();
    // Without a reset the 230 km and two stops of the first track would still be in the figures.
    stat.Calculate(&again);
    EXPECT_NEAR(stat.Distance->GetTotal(), 50, 1e-6);
    EXPECT_EQ(stat.Stop->Count, 0);
}

TEST_F(FleetTest, TwoVehicleReportStringForString)
{
    const TCodes codes{41, 42};
    // The header takes local times, while the TMoveStat objects below take the same interval in
    // UTC.
    const QString header = MakeMoveReportHeader(context, codes, true, L(2025, 3, 7, 0), L(2025, 3, 10, 0));
    EXPECT_EQ(header,
              U("<BIG><COLOR=Black><B>Отчёт по движению </B>"
                "За время с 07 мар 2025 00:00 по 10 мар 2025 00:00 (3 д.)</BIG><br>"
                "<br>Для следующих транспортных средств: <COLOR=255>"
                "<br><TAB><B>A123BC77</B>"
                "<br><TAB><B>X\uE03Cb>1</B><COLOR=Black><I> (с 08 мар 2025 15:00)</I><COLOR=255>"
                "<COLOR=Black>"));

    // The total is a TMoveStat without a vehicle of its own, hence the code -1; AddToTotal fills
    // it.
    TMoveStat total(context, -1, QStringLiteral(" "), from, to);
    TMoveList t41 = Track41();
    TMoveStat s41(context, 41, QStringLiteral("<TAB>"), from, to);
    // Averages divide by the three days of the interval, and minutes are cut, not rounded: 55:55 /
    // 3 is 18:38:20 and prints as 18 h 38 min, while 7:05 / 3 is 2:21:40 and prints as 2 h 21 min.
    // Fuel per 100 km is 58.5 / 230 * 100 = 25.4, and the mean speed is 230 km / 55.92 h = 4.11.
    EXPECT_EQ(s41.GetVehicleReport(true, &t41),
              U("<br><br><B>Транспортное средство </B><b><COLOR=255>A123BC77</b><COLOR=Black>"
                "<br><br>  <B>Расход топлива: 58.5 л (25.4 л на 100 км)</B>"
                "<br><br>  <B>Пройденное расстояние: 230 км (76.67 км в день)</B>"
                "<br><TAB>в рабочие дни:<TAB>100 км (100 км в день)"
                "<br><TAB><TAB>в рабочее время:<TAB>60 км (60 км в день)"
                "<br><TAB><TAB>в нерабочее время:<TAB>40 км (40 км в день)"
                "<br><TAB>в выходные дни:<TAB>80 км (80 км в день)"
                "<br><TAB>в праздничные дни:<TAB>50 км (50 км в день)"
                "<br><br>  <B>Продолжительность движения: 2 дн. 7 ч. 55 мин. (18 ч. 38 мин. в день)</B>"
                "<br><TAB>в рабочие дни:<TAB>5 ч. 30 мин. (5 ч. 30 мин. в день)"
                "<br><TAB><TAB>в рабочее время:<TAB>2 ч. 30 мин. (2 ч. 30 мин. в день)"
                "<br><TAB><TAB>в нерабочее время:<TAB>3 ч. 00 мин. (3 ч. 00 мин. в день)"
                "<br><TAB>в выходные дни:<TAB>1 дн. 3 ч. 55 мин. (1 дн. 3 ч. 55 мин. в день)"
                "<br><TAB>в праздничные дни:<TAB>22 ч. 30 мин. (22 ч. 30 мин. в день)"
                "<br><br>  <B>Средняя скорость: 4.11 км/ч</B>"
                "<br><TAB>в рабочие дни:<TAB>18.18 км/ч"
                "<br><TAB><TAB>в рабочее время:<TAB>24 км/ч"
                "<br><TAB><TAB>в нерабочее время:<TAB>13.33 км/ч"
                "<br><TAB>в выходные дни:<TAB>2.87 км/ч"
                "<br><TAB>в праздничные дни:<TAB>2.22 км/ч"
                "<br><br>  <B>Количество остановок: 2 (0.67 в день)</B>"
                "<br><TAB>Общая продолжительность остановок: 7 ч. 05 мин. (2 ч. 21 мин. в день)"
                "<br><TAB>Средняя продолжительность остановок: 3 ч. 32 мин. (1 ч. 10 мин. в день)"
                "<br><br>  <B>Количество дней: 3</B>"
                "<br><TAB>рабочих:<TAB>1"
                "<br><TAB>выходных:<TAB>1"
                "<br><TAB>праздничных:<TAB>1"));
    // Adding comes after GetVehicleReport, because that call does the calculation.
    s41.AddToTotal(total);

    // Vehicle 42 as the track filter hands it back: from raised to its registration date.
    TMoveList t42 = Track42();
    // From 8 March 15:00 the interval touches two days, the holiday and the Sunday, so the daily
    // averages divide by 2: 50 km become 25 km a day.
    TMoveStat s42(context, 42, QStringLiteral("<TAB>"), v42->DATE_REGISTRATION, to);
    // There is no working day in this interval. The averages and speeds of such empty classes
    // print as 0, so a division by zero days or zero hours must not reach the text.
    EXPECT_EQ(s42.GetVehicleReport(true, &t42),
              U("<br><br><B>Транспортное средство </B><b><COLOR=255>X\uE03Cb>1</b><COLOR=Black>"
                "<br><br>  <B>Расход топлива: Нет данных</B>"
                "<br><br>  <B>Пройденное расстояние: 50 км (25 км в день)</B>"
                "<br><TAB>в рабочие дни:<TAB>0 км (0 км в день)"
                "<br><TAB><TAB>в рабочее время:<TAB>0 км (0 км в день)"
                "<br><TAB><TAB>в нерабочее время:<TAB>0 км (0 км в день)"
                "<br><TAB>в выходные дни:<TAB>0 км (0 км в день)"
                "<br><TAB>в праздничные дни:<TAB>50 км (50 км в день)"
                "<br><br>  <B>Продолжительность движения: 1 ч. 00 мин. (0 ч. 30 мин. в день)</B>"
                "<br><TAB>в рабочие дни:<TAB>0 ч. 00 мин. (0 ч. 00 мин. в день)"
                "<br><TAB><TAB>в рабочее время:<TAB>0 ч. 00 мин. (0 ч. 00 мин. в день)"
                "<br><TAB><TAB>в нерабочее время:<TAB>0 ч. 00 мин. (0 ч. 00 мин. в день)"
                "<br><TAB>в выходные дни:<TAB>0 ч. 00 мин. (0 ч. 00 мин. в день)"
                "<br><TAB>в праздничные дни:<TAB>1 ч. 00 мин. (1 ч. 00 мин. в день)"
                "<br><br>  <B>Средняя скорость: 50 км/ч</B>"
                "<br><TAB>в рабочие дни:<TAB>0 км/ч"
                "<br><TAB><TAB>в рабочее время:<TAB>0 км/ч"
                "<br><TAB><TAB>в нерабочее время:<TAB>0 км/ч"
                "<br><TAB>в выходные дни:<TAB>0 км/ч"
                "<br><TAB>в праздничные дни:<TAB>50 км/ч"
                "<br><br>  <B>Количество остановок: 0 (0 в день)</B>"
                "<br><TAB>Общая продолжительность остановок: 0 ч. 00 мин. (0 ч. 00 мин. в день)"
                "<br><TAB>Средняя продолжительность остановок: 0 ч. 00 мин. (0 ч. 00 мин. в день)"
                "<br><br>  <B>Количество дней: 2</B>"
                "<br><TAB>рабочих:<TAB>0"
                "<br><TAB>выходных:<TAB>1"
                "<br><TAB>праздничных:<TAB>1"));
    // The total distance below is 230 + 50 = 280 km.
    s42.AddToTotal(total);

    // No data of one vehicle leaves the other's fuel as the total.
    EXPECT_EQ(total.GetTotalReport(true),
              U("<br><br>  <B>Общее пройденное расстояние: 280 км</B>"
                "<br><br>  <B>Общий расход топлива: 58.5 л</B>"
                "<small><br>"
                "<br><I>Рабочее время с 9 часов 00 минут до 18 часов 00 минут.</I>"
                "<br><I>Остановки выделены отдельно.</I><I> Учитываются остановки от 5 мин.</I>"
                "</small>"
                "<br><br><I>Выполнил: <B>Иванов \uE03CИван></B>  12 мар 2025 12:30:15</I><br>"));
}

// Stops not treated apart are points like any other: the track's 63 hours are all movement time.
TEST_F(FleetTest, OneVehicleReportNamesItInTheHeaderOnly)
{
    // With every setting at 0 there is one class of time left, so the blocks have their title line
    // and no detail lines.
    SetReport(0, 0, 0, 0, 0);
    TMoveList track = Track41();
    TMoveStat stat(context, 41, QStringLiteral("<TAB>"), from, to);
    const TCodes codes{41};
    // The header already names the single vehicle, so GetVehicleReport gets false and leaves out
    // its own title.
    EXPECT_EQ(MakeMoveReportHeader(context, codes, true, L(2025, 3, 7, 0), L(2025, 3, 10, 0))
                  + stat.GetVehicleReport(false, &track),
              U("<BIG><COLOR=Black><B>Отчёт по движению </B>"
                "За время с 07 мар 2025 00:00 по 10 мар 2025 00:00 (3 д.)</BIG><br>"
                "<br>Для транспортного средства <b><COLOR=255>A123BC77</b><COLOR=Black>"
                "<br><br>  <B>Расход топлива: 58.5 л (25.4 л на 100 км)</B>"
                "<br><br>  <B>Пройденное расстояние: 230 км (76.67 км в день)</B>"
                "<br><br>  <B>Продолжительность движения: 2 дн. 15 ч. 00 мин. (21 ч. 00 мин. в день)</B>"
                "<br><br>  <B>Средняя скорость: 3.65 км/ч</B>"
                "<br><br>  <B>Количество дней: 3</B>"));
}

TEST_F(FleetTest, FootnotesUnderEachCombinationOfSettings)
{
    // For the first four settings 0 merges the item with working time or ignores it, 1 shows it
    // apart and 2 leaves it out of the report. The stop length 0 to 4 stands for all stops, 5, 10,
    // 30 minutes and 1 hour. Weekends and holidays share one sentence when both are 0 or both are
    // 2, and get separate ones otherwise; the value 1 needs no note for them.
    struct Case {
        int nwt, we, hol, stopping, stoppingTime;
        const char* notes;
    } cases[] = {
        {1, 1, 1, 1, 1, "<br><I>Остановки выделены отдельно.</I><I> Учитываются остановки от 5 мин.</I>"},
        {0, 0, 0, 0, 0,
         "<br><I>Нерабочее время считается рабочим.</I>"
         "<br><I>Выходные (1) и праздничные (1) дни считаются рабочими.</I>"
         "<br><I>Остановки не учитываются.</I>"},
        {2, 2, 2, 2, 4,
         "<br><I>Нерабочее время не включено в отчет.</I>"
         "<br><I>Выходные (1) и праздничные (1) дни не включены в отчет.</I>"
         "<br><I>Остановки не включены в отчет.</I><I> Учитываются остановки от 1 часа.</I>"},
        {1, 0, 2, 1, 0,
         "<br><I>Выходные дни (1) считаются рабочими.</I>"
         "<br><I>Праздничные дни (1) не включены в отчет.</I>"
         "<br><I>Остановки выделены отдельно.</I><I> Учитываются все остановки.</I>"},
        {1, 1, 2, 1, 3,
         "<br><I>Праздничные дни (1) не включены в отчет.</I>"
         "<br><I>Остановки выделены отдельно.</I><I> Учитываются остановки от 30 мин.</I>"},
        {1, 2, 1, 1, 2,
         "<br><I>Выходные дни (1) не включены в отчет.</I>"
         "<br><I>Остановки выделены отдельно.</I><I> Учитываются остановки от 10 мин.</I>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nwt << c.we << c.hol << c.stopping << c.stoppingTime);
        SetReport(c.nwt, c.we, c.hol, c.stopping, c.stoppingTime);
        TMoveStat total(context, -1, QStringLiteral(" "), from, to);
        // No track is calculated here: the day counts in brackets come from the interval alone.
        // The argument false leaves out the lines with the total distance and fuel.
        EXPECT_EQ(total.GetTotalReport(false),
                  U("<small><br><br><I>Рабочее время с 9 часов 00 минут до 18 часов 00 минут.</I>")
                      + U(c.notes)
                      + U("</small><br><br><I>Выполнил: <B>Иванов \uE03CИван></B>  12 мар 2025 12:30:15</I>"
                          "<br>"));
    }
}

// The labels of a section's lines with their level ("1 " or "2 "), title lines left out.
QStringList Layout(const QString& section, const QString& from, const QString& until)
{
    QStringList lines;
    const int begin = section.indexOf(from);
    // When until is not found, end is -1 and the length becomes negative, which mid treats as up
    // to the end of the string.
    const int end = section.indexOf(until, begin);
    const QString block = section.mid(begin, end - begin);
    for (const QString& line : block.split(QStringLiteral("<br>"), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QStringLiteral("<TAB>")))
            continue;
        const int level = line.startsWith(QStringLiteral("<TAB><TAB>")) ? 2 : 1;
        // "<TAB>" has five characters, so 5 * level skips the indent, and the text is cut at the
        // first colon. "<TAB><TAB>в рабочее время:<TAB>60 км" becomes "2 в рабочее время".
        lines << QString::number(level) + u' ' + line.mid(5 * level).section(u':', 0, 0);
    }
    return lines;
}

TEST_F(FleetTest, SectionLinesUnderEachCombinationOfSettings)
{
    // The lines for hours stand on level 2 under the working days only if the days are split at
    // all. With weekends and holidays both at 0 there is no line for working days, and the hours
    // move up to level 1. A weekend value of 2 still splits the days, so the line for working days
    // stays although the one for weekends is hidden.
    struct Case {
        int nwt, we, hol, stopping;
        const char* distance;   // the lines of the distance block
        const char* days;       // the lines of the day block
        bool stops;
    } cases[] = {
        {0, 0, 0, 0, "", "", false},
        {1, 1, 1, 1,
         "1 в рабочие дни|2 в рабочее время|2 в нерабочее время|1 в выходные дни|1 в праздничные дни",
         "1 рабочих|1 выходных|1 праздничных", true},
        {2, 0, 0, 2, "1 в рабочее время", "", false},
        {1, 0, 0, 1, "1 в рабочее время|1 в нерабочее время", "", true},
        {2, 2, 0, 1, "1 в рабочие дни|2 в рабочее время", "1 рабочих", true},
        {0, 0, 1, 0, "1 в рабочие дни|1 в праздничные дни", "1 рабочих|1 праздничных", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nwt << c.we << c.hol << c.stopping);
        SetReport(c.nwt, c.we, c.hol, c.stopping, 0);
        TMoveList track = Track41();
        TMoveStat stat(context, 41, QStringLiteral("<TAB>"), from, to);
        const QString section = stat.GetVehicleReport(false, &track);
        const QString distance = Layout(section, U("Пройденное"), U("Продолжительность движения")).join(u'|');
        EXPECT_EQ(distance, U(c.distance));
        // The duration and speed blocks have the same lines.
        EXPECT_EQ(Layout(section, U("Продолжительность движения"), U("Средняя скорость")).join(u'|'),
                  distance);
        EXPECT_EQ(Layout(section, U("Средняя скорость"), U("<B>Количество")).join(u'|'), distance);
        // The character \x01 does not occur in the report, so Layout reads to the end of the
        // section.
        EXPECT_EQ(Layout(section, U("Количество дней"), U("\x01")).join(u'|'), U(c.days));
        EXPECT_EQ(section.contains(U("Количество остановок")), c.stops);
        // A value of 2 hides lines only: the totals still hold everything.
        EXPECT_TRUE(section.contains(U("Пройденное расстояние: 230 км"))) << section.toStdString();
    }
}

TEST_F(FleetTest, NullTrackGivesNoSectionAndEmptyTrackStillComputesFuel)
{
    TMoveStat stat(context, 41, QStringLiteral("<TAB>"), from, to);
    // A null track returns before anything is calculated: the fuel below is still the initial 0,
    // although the vehicle has readings.
    EXPECT_EQ(stat.GetVehicleReport(true, nullptr), QString());
    EXPECT_EQ(stat.Fuel->GetFuel(), 0);
    TMoveList empty;
    stat.Calculate(&empty);
    EXPECT_EQ(stat.Distance->GetTotal(), 0);
    EXPECT_EQ(stat.Duration->GetTotal(), 0);
    EXPECT_EQ(stat.Stop->Count, 0);
    // The counter readings do not depend on the track, so an empty list gives the same consumption
    // as a full one.
    EXPECT_NEAR(stat.Fuel->GetFuel(), 58.5, 1e-9);
}

TEST_F(FleetTest, ABadMinimumStopLengthLeavesCalculate)
{
    // The setting is an index of a stop length, and 7 has none. The exception has to pass out of
    // Calculate unchanged, with the value in its message.
    settings.StoppingTime = 7;
    TMoveList track = Track41();
    TMoveStat stat(context, 41, QStringLiteral("<TAB>"), from, to);
    try {
        stat.Calculate(&track);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), U("Неверная длительность остановки: 7"));
    }
}

struct TStopCase {
    const char* name;
    int stopping, nwt;
    double workTo;                  // hours; 0 = no working hours
    int beginH, endH;               // the stop, local hours of 7 March
    int count;
    double stopHours;
    int clippedBeginH, clippedEndH; // the list item afterwards
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const TStopCase& c, std::ostream* os) { *os << c.name; }

class StopCases : public MoveStatTest, public ::testing::WithParamInterface<TStopCase> {};

TEST_P(StopCases, StopsAreCountedAndClippedToTheWorkingHours)
{
    const TStopCase& c = GetParam();
    SetReport(c.nwt, 1, 1, c.stopping, 1);
    // The fixture's hours start at 09:00 and only their end varies. TCSettings keeps them as
    // fractions of a day, hence the division by 24.
    settings.WorkTimeTo = c.workTo / 24;
    Add(41, "A1", 0);
    TMoveList track = {StopItem(L(2025, 3, 7, c.beginH), L(2025, 3, 7, c.endH), 0)};
    TMoveStat stat(context, 41, Tab, LocalToUTC(L(2025, 3, 7, 0)), LocalToUTC(L(2025, 3, 8, 0)));
    stat.Calculate(&track);
    EXPECT_EQ(stat.Stop->Count, c.count);
    EXPECT_NEAR(stat.Stop->Duration * 24, c.stopHours, 1e-6);
    // Calculate writes a clipped stop back into the caller's list, so the item is checked in every
    // case, including those where it must stay as it was.
    EXPECT_NEAR(track[0].Time, LocalToUTC(L(2025, 3, 7, c.clippedBeginH)), 1e-9);
    EXPECT_NEAR(track[0].EndTime, LocalToUTC(L(2025, 3, 7, c.clippedEndH)), 1e-9);
    // -1 means no data, which differs from a consumption of 0.
    EXPECT_EQ(stat.Fuel->GetFuel(), -1);   // no readings at all
}

// A stop from 07:00 to 20:00 lasts 13 hours and is clipped to 09:00-18:00, 9 hours, when
// non-working time is kept apart and there are working hours. If either condition is missing, the
// full 13 hours count. A stop wholly outside the hours is neither counted nor changed, and the
// same goes for stops that are not treated apart.
INSTANTIATE_TEST_SUITE_P(Cases, StopCases, ::testing::Values(
    TStopCase{"SpanningTheDayIsClippedToItsHours", 1, 1, 18, 7, 20, 1, 9, 9, 18},
    TStopCase{"AfterHoursIsPassedOver", 1, 1, 18, 19, 21, 0, 0, 19, 21},
    TStopCase{"BeforeHoursIsPassedOver", 1, 2, 18, 6, 8, 0, 0, 6, 8},
    TStopCase{"NonWorkingTimeAsWorkingClipsNothing", 1, 0, 18, 7, 20, 1, 13, 7, 20},
    TStopCase{"NoWorkingHoursClipNothing", 1, 1, 0, 7, 20, 1, 13, 7, 20},
    TStopCase{"StopsNotTreatedApartAreNotCounted", 0, 1, 18, 7, 20, 0, 0, 7, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoveStatTest, WithoutWorkingHoursEveryPointIsInHoursAndStopsCanBeMovementTime)
{
    // An end of 0 switches the working hours off, so 05:00 and 22:00 are classified as inside
    // them, although non-working time is set to be kept apart.
    settings.WorkTimeTo = 0;
    SetReport(1, 1, 1, 0, 0);
    Add(41, "A1", 0);
    TMoveList track = {Point(L(2025, 3, 7, 5), 0), StopItem(L(2025, 3, 7, 6), L(2025, 3, 7, 8), 10),
                       Point(L(2025, 3, 7, 22), 30)};
    TMoveStat stat(context, 41, Tab, LocalToUTC(L(2025, 3, 7, 0)), LocalToUTC(L(2025, 3, 8, 0)));
    stat.Calculate(&track);
    // 7 March is a working Friday, so both legs, 10 and 20 km, go to B[0].
    EXPECT_NEAR(stat.Distance->B[0], 30, 1e-6);
    EXPECT_EQ(stat.Distance->B[1], 0);
    // With Stopping 0 the next point measures from the stop's begin: 1 h + 16 h.
    EXPECT_NEAR(stat.Duration->B[0] * 24, 17, 1e-6);
    EXPECT_EQ(stat.Stop->Count, 0);
}

TEST_F(MoveStatTest, PointsWithoutAPositionAreLeftOut)
{
    SetReport(1, 1, 1, 1, 0);
    Add(41, "A1", 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TMoveList track = {Point(L(2025, 3, 7, 10), 0), Point(L(2025, 3, 7, 10, 30), 10),
                       Point(L(2025, 3, 7, 11), 20), Point(L(2025, 3, 7, 12), 30)};
    // With the first and third points unusable, one leg remains, from 10:30 at 10 km to 12:00 at
    // 30 km: 20 km in 1.5 hours. Had the NaN entered a sum, the whole total would be NaN.
    track[0].X = nan;
    track[2].Y = std::numeric_limits<double>::infinity();
    TMoveStat stat(context, 41, Tab, LocalToUTC(L(2025, 3, 7, 0)), LocalToUTC(L(2025, 3, 8, 0)));
    stat.Calculate(&track);
    EXPECT_NEAR(stat.Distance->GetTotal(), 20, 1e-6);
    EXPECT_NEAR(stat.Duration->GetTotal() * 24, 1.5, 1e-6);
}

TEST_F(MoveStatTest, OnePointGivesNoDistanceButCanBeAStop)
{
    Add(41, "A1", 0);
    // A distance needs two items, but a stop carries its own begin and end and can be counted
    // alone.
    TMoveList track = {StopItem(L(2025, 3, 7, 10), L(2025, 3, 7, 11), 0)};
    TMoveStat stat(context, 41, Tab, LocalToUTC(L(2025, 3, 7, 0)), LocalToUTC(L(2025, 3, 8, 0)));
    stat.Calculate(&track);
    EXPECT_EQ(stat.Distance->GetTotal(), 0);
    EXPECT_EQ(stat.Stop->Count, 1);
}

TEST_F(MoveStatTest, StopsFromTheStopEventsOfTheTrackFilter)
{
    // Points every 10 minutes from 10:00 to 11:00 local, standing from 10:20 to 10:40 with the
    // device's stop events 13 (begins) and 12 (ends) around it.
    TVehicle* v = Add(41, "A1", 0);
    std::vector<Bytes> moves;
    // The same distance at indexes 2 to 4 together with speed 0 makes the vehicle stand from 10:20
    // to 10:40.
    const double km[] = {0, 5, 10, 10, 10, 15, 20};
    for (int i = 0; i < 7; ++i)
        moves.push_back(WireMove(100 + i, LocalToUTC(L(2025, 3, 7, 10, 10 * i)), Lat0 + km[i] / KmPerDegree,
                                 Lon0, i >= 2 && i <= 4 ? 0 : 30));
    Bytes block = WireBlock(moves);
    // The number selects the vehicle's table to fill: 2055 takes the track points here, 2051 the
    // events below and 2053 the fuel readings in the fixture.
    vehicles.BufToSlaveTable(TBufCursor(block.data(), block.size()), v, 2055, nullptr);
    block = WireBlock({WireEvent(1, LocalToUTC(L(2025, 3, 7, 10, 19)), 13),
                       WireEvent(2, LocalToUTC(L(2025, 3, 7, 10, 41)), 12)});
    vehicles.BufToSlaveTable(TBufCursor(block.data(), block.size()), v, 2051, nullptr);

    SetReport(1, 1, 1, 1, 2);   // stops from 10 minutes
    TMoveList track;
    TMoveCount counters;
    TDateTime from = L(2025, 3, 7, 9), to = L(2025, 3, 7, 12);
    vehicles.GetMovesFilter(41, &track, from, to, &counters);
    TMoveStat stat(context, 41, QStringLiteral("<TAB>"), from, to);
    stat.Calculate(&track);
    EXPECT_EQ(stat.Stop->Count, 1);
    EXPECT_NEAR(stat.Distance->GetTotal(), 20, 1e-6);
    // Only the sum is checked: stop and movement must share the 60 minutes of the track without a
    // gap or an overlap, wherever the filter sets the edges of the stop.
    EXPECT_NEAR(stat.Stop->Duration * 24 * 60 + stat.Duration->GetTotal() * 24 * 60, 60, 1e-6);
}

TEST_F(MoveStatTest, HoursFollowTheLocalClockAcrossAnOffsetChange)
{
    // Summer time from 30 March 2025 02:30 local (01:30 UTC), in the middle of a UTC hour.
    setenv("TZ", "AAA-1BBB,M3.5.0/2:30,M10.5.0/3", 1);
    tzset();
    // The hours begin at 03:00 local, between the two readings of the clock that the last two
    // points give.
    settings.WorkTimeFrom = 3.0 / 24;
    Add(41, "A1", 0);
    // The times are given in UTC directly, since local times from 02:30 to 03:30 do not exist on
    // this day and cannot go through Point.
    auto at = [](int h, int m, double km) {
        TMoveItem p;
        p.X = Lat0 + km / KmPerDegree;
        p.Y = Lon0;
        p.FLAGS = 1;
        p.Time = EncodeDateTime(2025, 3, 30, h, m, 0);   // UTC
        return p;
    };
    // 02:20 local before the change, then 03:40 local after it: a Sunday outside, then inside the hours.
    TMoveList track = {at(0, 0, 0), at(1, 20, 10), at(1, 40, 30)};
    TMoveStat stat(context, 41, QStringLiteral("<TAB>"), EncodeDate(2025, 3, 29), EncodeDate(2025, 3, 31));
    stat.Calculate(&track);
    EXPECT_NEAR(stat.Distance->B[3], 10, 1e-6);
    EXPECT_NEAR(stat.Distance->B[2], 20, 1e-6);
}

// ---- fuel ----

struct TFuelCase {
    const char* name;
    std::vector<std::pair<double, double>> readings;   // (hours from the interval's start, litres)
    // -1 is expected where the readings say nothing, 0 where they exist but show no consumption.
    double fuel;
};

void PrintTo(const TFuelCase& c, std::ostream* os) { *os << c.name; }

class FuelCases : public MoveStatTest, public ::testing::WithParamInterface<TFuelCase> {};

// Interval: 7 March 00:00 to 10:00 local.
TEST_P(FuelCases, ConsumptionFromTheCounterReadings)
{
    TVehicle* v = Add(41, "A1", 0);
    // The interval is ten hours long, so the readings at 0 and 10 in the cases fall exactly on its
    // ends.
    const TDateTime from = LocalToUTC(L(2025, 3, 7, 0)), to = from + 10 * H;
    std::vector<std::pair<TDateTime, double>> readings;
    for (auto [hours, litres] : GetParam().readings)
        readings.push_back({from + hours * H, litres});
    if (!readings.empty())
        Readings(v, readings);
    // The track stays empty: the figure under test comes from the counter readings alone.
    TMoveList track;
    TMoveStat stat(context, 41, QStringLiteral("<TAB>"), from, to);
    stat.Calculate(&track);
    EXPECT_NEAR(stat.Fuel->GetFuel(), GetParam().fuel, 1e-9);
}

const double NaN = std::numeric_limits<double>::quiet_NaN();

// The consumption is the sum of the counter's rises. In AResetIsNotCounted 100 to 120 gives 20,
// the drop to 5 gives nothing, and 5 to 30 gives 25, together 45. A bound between two readings is
// interpolated: in InterpolatedAtBothEnds the counter is 100 at hour 0 and 145 at hour 10. In
// AResetJustBeforeTheEnd the value at hour 10 lies halfway between 5 and 25, so 10 is added to the
// 30 from before the reset.
INSTANTIATE_TEST_SUITE_P(Walks, FuelCases, ::testing::Values(
    TFuelCase{"NoReadingsIsNoData", {}, -1},
    TFuelCase{"AResetIsNotCounted", {{0, 100}, {3, 120}, {6, 5}, {10, 30}}, 45},
    TFuelCase{"InterpolatedAtBothEnds", {{-2, 90}, {2, 110}, {8, 140}, {12, 150}}, 45},
    // A reset between the last reading inside and the end still counts what followed it.
    TFuelCase{"AResetJustBeforeTheEnd", {{0, 100}, {4, 130}, {8, 5}, {12, 25}}, 40},
    // The whole counter is never taken for the interval's consumption.
    TFuelCase{"OnlyAReadingBeforeIsZero", {{-5, 12345}}, 0},
    TFuelCase{"ReadingsAroundButNoneInsideIsZero", {{-5, 12345}, {15, 12400}}, 0},
    TFuelCase{"OnlyReadingsAfterIsNoData", {{11, 12345}, {12, 12350}}, -1},
    TFuelCase{"NoneBeforeMeasuresFromTheFirstInside", {{2, 12345}, {9, 12360}}, 15},
    TFuelCase{"OneReadingInsideAloneIsZero", {{2, 12345}}, 0},
    // The start is interpolated towards the one reading inside, not taken from the reading before.
    TFuelCase{"OneReadingInsideWithOneBefore", {{-5, 100}, {5, 110}}, 5},
    TFuelCase{"ACounterAtZeroAtTheEndIsNoData", {{0, 0}, {10, 0}}, -1},
    TFuelCase{"AReadingThatIsNoNumberIsLeftOut", {{0, 100}, {5, NaN}, {10, 130}}, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoveStatTest, FuelUsesTheUtcBoundsWhateverTheLocalClockSays)
{
    // Local 7 March 00:00 to 8 March 00:00 is 6 March 21:00 to 7 March 21:00 UTC. A reading at
    // 7 March 22:00 UTC lies after the interval, though its UTC clock time is before local midnight.
    TVehicle* v = Add(41, "A1", 0);
    Readings(v, {{EncodeDateTime(2025, 3, 6, 21, 0, 0), 100},
                 {EncodeDateTime(2025, 3, 7, 21, 0, 0), 124},
                 {EncodeDateTime(2025, 3, 7, 22, 0, 0), 500}});
    TMoveList track;
    TMoveStat stat(context, 41, Tab, LocalToUTC(L(2025, 3, 7, 0)), LocalToUTC(L(2025, 3, 8, 0)));
    stat.Calculate(&track);
    // 124 - 100 = 24. Taking the third reading as part of the interval would give 400.
    EXPECT_NEAR(stat.Fuel->GetFuel(), 24, 1e-9);
}

TEST_F(MoveStatTest, TotalsAddDistancesAndFuelWithData)
{
    Add(41, "A1", 0);
    const TDateTime from = LocalToUTC(L(2025, 3, 7, 0)), to = LocalToUTC(L(2025, 3, 10, 0));
    TMoveStat total(context, -1, QStringLiteral(" "), from, to);
    TMoveStat a(context, 41, Tab, from, to), b(context, 41, Tab, from, to);
    // The figures are set by hand without Calculate, so the test shows the adding alone.
    a.Fuel->Fuel = -1;
    b.Fuel->Fuel = 10;
    a.Distance->B[1] = 3;
    b.Distance->B[1] = 4;
    b.Distance->B[5] = 1;
    b.Duration->B[0] = 1;
    a.AddToTotal(total);
    b.AddToTotal(total);
    // A fuel value of -1 is skipped; added as a number it would make the total 9.
    EXPECT_EQ(total.Fuel->GetFuel(), 10);
    EXPECT_EQ(total.Distance->B[1], 7);
    EXPECT_EQ(total.Distance->GetTotal(), 8);
    // AddToTotal does not carry over durations, so the full day in b leaves the total at 0.
    EXPECT_EQ(total.Duration->GetTotal(), 0);
    // The total has its days from its own interval, so two added vehicles do not double them.
    EXPECT_EQ(total.Days->GetWeekend(), 1);
    EXPECT_EQ(total.Days->GetHoliday(), 1);
}

// ---- header ----

TEST_F(MoveStatTest, HeaderPeriodAndDayCount)
{
    Add(41, "A1", LocalToUTC(L(2025, 2, 20, 12, 30)));
    Add(42, "B2", LocalToUTC(L(2025, 3, 1, 6)));
    // A started day counts as a whole one: one minute past midnight makes 2 days, and an interval
    // of no length makes 0. A start of 0 means all the time; the days then run from TDateTime
    // zero, and 1 March 2025 is day 45717. For a single vehicle its registration date follows,
    // even though the dates were not asked for.
    struct Case {
        TDateTime from, to;
        const char* period;
    } cases[] = {
        {L(2025, 3, 1, 0), L(2025, 3, 2, 0), "За время с 01 мар 2025 00:00 по 02 мар 2025 00:00 (1 д.)"},
        {L(2025, 3, 1, 0), L(2025, 3, 2, 0, 1), "За время с 01 мар 2025 00:00 по 02 мар 2025 00:01 (2 д.)"},
        {L(2025, 3, 1, 9), L(2025, 3, 1, 9), "За время с 01 мар 2025 09:00 по 01 мар 2025 09:00 (0 д.)"},
        {0, L(2025, 3, 1, 0), "За всё время наблюдений - с 20 фев 2025 12:30 (45717 д.)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeMoveReportHeader(context, TCodes{41}, false, c.from, c.to),
                  U("<BIG><COLOR=Black><B>Отчёт по движению </B>") + U(c.period)
                      + U("</BIG><br><br>Для транспортного средства <b><COLOR=255>A1</b><COLOR=Black>"));
    }
    // Several vehicles: no registration date after "all the time"; dates only when asked for.
    EXPECT_EQ(MakeMoveReportHeader(context, TCodes{41, 42}, true, 0, L(2025, 3, 1, 0)),
              U("<BIG><COLOR=Black><B>Отчёт по движению </B>За всё время наблюдений (45717 д.)</BIG><br>"
                "<br>Для следующих транспортных средств: <COLOR=255>"
                "<br><TAB><B>A1</B><COLOR=Black><I> (с 20 фев 2025 12:30)</I><COLOR=255>"
                "<br><TAB><B>B2</B><COLOR=Black><I> (с 01 мар 2025 06:00)</I><COLOR=255>"
                "<COLOR=Black>"));
    // With false no registration date is printed, although B2 was registered after the interval's
    // start.
    EXPECT_EQ(MakeMoveReportHeader(context, TCodes{41, 42}, false, L(2025, 2, 25, 0), L(2025, 3, 1, 0)),
              U("<BIG><COLOR=Black><B>Отчёт по движению </B>"
                "За время с 25 фев 2025 00:00 по 01 мар 2025 00:00 (4 д.)</BIG><br>"
                "<br>Для следующих транспортных средств: <COLOR=255>"
                "<br><TAB><B>A1</B><br><TAB><B>B2</B><COLOR=Black>"));
    // A missing vehicle prints what the table gives for it.
    EXPECT_EQ(MakeMoveReportHeader(context, TCodes{99}, true, 0, L(2025, 3, 1, 0)),
              U("<BIG><COLOR=Black><B>Отчёт по движению </B>За всё время наблюдений (45717 д.)</BIG><br>"
                "<br>Для транспортного средства <b><COLOR=255>ТС не найдено</b><COLOR=Black>"));
}

}  // namespace
