/*
 * Checks how the report classifies days and turns numbers and setting codes into Russian text.
 * Numeric texts run under two format locales, which are process-wide state, so that fixture sets
 * the locale before each test and resets it afterwards. The list fillers are tried on a small
 * recording list instead of a real control. Setting codes are checked both inside their tables and
 * just outside them, where an exception with an exact message is expected.
 */
#include "map/Reportconst.h"
#include "map/Reportvalues.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <QLocale>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A holiday wins over a weekend: 8 March 2025 is a Saturday and 23 February 2031 a Sunday, yet
// both are holidays.
TEST(DayType, HolidaysWeekendsAndWorkingDays)
{
    struct Case {
        int y, m, d;
        int type;
    } cases[] = {
        {2025, 1, 7, dtHoliday},   {2031, 2, 23, dtHoliday}, {2026, 11, 4, dtHoliday},
        {2025, 3, 8, dtHoliday},   {2025, 6, 12, dtHoliday}, {2025, 5, 9, dtHoliday},
        {2025, 1, 3, dtWorking},   // Friday, not a holiday
        {2025, 5, 2, dtWorking},   // Friday
        {2025, 5, 3, dtWeekend},   // Saturday
        {2025, 5, 4, dtWeekend},   // Sunday
        {2025, 5, 5, dtWorking},   // Monday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(GetDayType(EncodeDate(c.y, c.m, c.d)), c.type);
        // The last moment of a day must keep that day's type. Rounding up would turn Sunday 4 May
        // into a working Monday.
        EXPECT_EQ(GetDayType(EncodeDateTime(c.y, c.m, c.d, 23, 59, 59, 900)), c.type);
    }
}

class ValueTextTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { SetFormatLocale(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { ResetFormatLocale(); }
    // Read from the current format settings, so the expected texts follow the locale under test.
    QString sep() const { return QString(DecimalSeparator()); }
};

TEST_P(ValueTextTest, NumbersWithTheSystemSeparator)
{
    EXPECT_EQ(SpeedToText(60), "60 км/ч");
    // Speed is rounded to two decimals and trailing zeros are dropped, so 12.345 gives 12.35 but
    // 60 gives plain 60.
    EXPECT_EQ(SpeedToText(12.345), "12" + sep() + "35 км/ч");
    EXPECT_EQ(SpeedToText(0), "0 км/ч");
    EXPECT_EQ(SpeedToText(0.5), "0" + sep() + "5 км/ч");
    EXPECT_EQ(DistanceToText(0.004), "0 км");
    EXPECT_EQ(DistanceToText(1234.5), "1234" + sep() + "5 км");
    EXPECT_EQ(FuelToText(0), "0 л");
    // Fuel keeps one decimal: 12.04 rounds to 12.0 and prints as 12, while 12.06 prints as 12.1.
    EXPECT_EQ(FuelToText(12.04), "12 л");
    EXPECT_EQ(FuelToText(12.06), "12" + sep() + "1 л");
    EXPECT_EQ(FuelToText(-2), "-2 л");
    // Minus one is the mark for no data, while -2 is printed as a number. The mark is matched with
    // a tolerance, so -0.999995 counts as well.
    EXPECT_EQ(FuelToText(-1), "Нет данных");
    EXPECT_EQ(FuelToText(-0.999995), "Нет данных");
}

INSTANTIATE_TEST_SUITE_P(Locales, ValueTextTest, testing::Values("C", "ru_RU"));

TEST(ValueTexts, Durations)
{
    // Spans are in days, and 0.0625 of a day is 1.5 hours. Minutes are cut, not rounded: 0.999 of
    // a day is 1438.56 minutes and gives 23:58. The day part appears only from one full day on.
    struct Case {
        double span;
        const char* text;
    } cases[] = {
        {0.0625, "1 ч. 30 мин."},
        {1.5, "1 дн. 12 ч. 00 мин."},
        {0, "0 ч. 00 мин."},
        {1.0, "1 дн. 0 ч. 00 мин."},
        {0.999, "23 ч. 58 мин."},
        {0.99999999, "23 ч. 59 мин."},
        {12 + 5.0 / 1440 + 59.0 / 86400, "12 дн. 0 ч. 05 мин."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DurationToText(c.span), QString::fromUtf8(c.text)) << c.span;
}

TEST(ValueTexts, WeightedMeanInterpolates)
{
    // Each value is weighted by the other one's distance: (10 * 3 + 4 * 1) / 4 = 8.5. Swapping the
    // last two arguments would give 5.5.
    EXPECT_DOUBLE_EQ(WeightedMean(10, 4, 1, 3), 8.5);
    EXPECT_DOUBLE_EQ(WeightedMean(10, 4, 1, 1), 7);
}

// The fillers take any list of the class library's shape.
struct TRecordingList {
    int updates = 0;
    int cleared = 0;
    std::vector<std::pair<QString, intptr_t>> items;
    void BeginUpdate() { ++updates; }
    void EndUpdate() { --updates; }
    void Clear()
    {
        ++cleared;
        items.clear();
    }
    int AddObject(const QString& t, intptr_t o)
    {
        // Items may be added only between one BeginUpdate and its EndUpdate.
        EXPECT_EQ(updates, 1);
        items.emplace_back(t, o);
        return int(items.size()) - 1;
    }
};

TEST(ReportSettingValues, TextsPhrasesAndFillers)
{
    TRecordingList list;
    // A leftover entry shows that a filler empties the list before adding to it.
    list.items.emplace_back("old", 9);
    FillNotWorkDayTypes(&list, true);
    EXPECT_EQ(list.updates, 0);
    EXPECT_EQ(list.cleared, 1);
    ASSERT_EQ(list.items.size(), 3u);
    // The object stored with each text is the setting's code, here equal to its position.
    EXPECT_EQ(list.items[0], std::make_pair(QString("Как рабочее"), intptr_t(0)));
    EXPECT_EQ(list.items[1], std::make_pair(QString("Выделять отдельно"), intptr_t(1)));
    EXPECT_EQ(list.items[2], std::make_pair(QString("Не включать в отчет"), intptr_t(2)));
    // The flag picks the grammatical form: true for working time in the singular, false for days
    // in the plural.
    FillNotWorkDayTypes(&list, false);
    EXPECT_EQ(list.items[0].first, "Как рабочие");
    FillStoppingTypes(&list);
    EXPECT_EQ(list.items[0].first, "Не учитывать");
    FillStoppingTimes(&list);
    ASSERT_EQ(list.items.size(), 5u);
    EXPECT_EQ(list.items[4], std::make_pair(QString("Учитываются остановки от 1 часа"), intptr_t(4)));

    EXPECT_EQ(NotWorkDayTypeReportPhrase(0, true), "считается рабочим");
    EXPECT_EQ(NotWorkDayTypeReportPhrase(0, false), "считаются рабочими");
    EXPECT_EQ(NotWorkDayTypeReportPhrase(1, true), "выделено отдельно");
    EXPECT_EQ(NotWorkDayTypeReportPhrase(2, false), "не включены в отчет");
    EXPECT_EQ(StoppingTypeReportPhrase(1), "выделены отдельно");
    EXPECT_EQ(StoppingTimeToStr(2), "Учитываются остановки от 10 мин");
    // Code 4 is one hour, as its text says, in fractions of a day.
    EXPECT_DOUBLE_EQ(StoppingTimeToDuration(4), 1.0 / 24);
    EXPECT_DOUBLE_EQ(StoppingTimeToDuration(1), 5.0 / 1440);
}

TEST(ReportSettingValues, ValuesOutsideTheTablesRaise)
{
    // The codes 5 and 3 are the first ones past the end of their tables.
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[] { StoppingTimeToDuration(5); }, "Неверная длительность остановки: 5"},
        {[] { StoppingTimeToStr(-1); }, "Неверная длительность остановки: -1"},
        {[] { StoppingTypeToStr(3); }, "Неверный тип работы с остановками: 3"},
        {[] { StoppingTypeReportPhrase(7); }, "Неверный тип работы с остановками: 7"},
        {[] { NotWorkDayTypeToStr(3, true); }, "Неверный тип работы с нерабочими днями: 3"},
        {[] { NotWorkDayTypeReportPhrase(-2, false); }, "Неверный тип работы с нерабочими днями: -2"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

} // namespace
