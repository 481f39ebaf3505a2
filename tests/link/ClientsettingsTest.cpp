/*
 * Checks how settings are turned into "Name=value" lines and back, at two levels: TSettings, which
 * reads and writes single named values, sets and lists, and TCSettings, which maps its fields onto
 * such a text. The main path is a round trip: set fields, take GetCompParams(), build a second
 * object from that text and compare. SettingsText repeats its tests under two locales, because the
 * text must be the same whatever decimal separator is in force. The remaining tests cover bad
 * values, line order and delimited text.
 */
#include "link/Clientsettings.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "support/Text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The separator of the operators' machines is the comma; the text must not depend on it.
class SettingsText : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { SetFormatLocale(QLocale(QString::fromLatin1(GetParam()))); }
    // The format locale outlives the test object, so it is put back here for the tests that
    // follow.
    void TearDown() override { ResetFormatLocale(); }
};

// Times are fractions of a day: 0.375 is 9/24 and 0.75 is 18/24, which WorkingTimeStr() shows as 9
// and 18 hours. The text ends with an empty line after the last value.
const char* const DefaultText =
    "ShowSysCode=0\r\nLangChange=0\r\nMainProtDays=0\r\nMapLineType=0\r\nMinInterval=1\r\n"
    "FontHeight=-14\r\nStopping=1\r\nStoppingTime=0\r\nNotWorkingTime=1\r\nWorkTimeFrom=0.375\r\n"
    "WorkTimeTo=0.75\r\nWeekend=1\r\nHoliday=1\r\nCaseSense=1\r\nCircled=1\r\nSearchAllWords=1\r\n"
    "SearchFullWord=1\r\nSearchStartType=1\r\nSearchResult=1\r\n\r\n";

}  // namespace

TEST_P(SettingsText, EmptyTextGivesDefaultsInFixedOrder)
{
    const TCSettings s{QString()};
    EXPECT_EQ(s.GetCompParams(), QString::fromLatin1(DefaultText));
    EXPECT_EQ(s.WorkingTimeStr(), U("с 9 часов 00 минут до 18 часов 00 минут"));
}

// All the values differ from their defaults, so a field that is not written, or is skipped on
// reading, shows up in the comparison. 8:05 is 485 of 1440 minutes, 0.3368..., and 17:30 is 1050
// of 1440, 0.7291....
TEST_P(SettingsText, EveryFieldRoundTrips)
{
    TCSettings s{QString()};
    s.ShowSysCode = true;
    s.LangChange = true;
    s.MainProtDays = 7;
    s.MapLineType = 2;
    s.MinInterval = 60;
    s.FontHeight = -11;
    s.Weekend = 3;
    s.Holiday = 4;
    s.Stopping = 5;
    s.StoppingTime = 6;
    s.NotWorkingTime = 0;
    s.WorkTimeFrom = EncodeTime(8, 5, 0);
    s.WorkTimeTo = EncodeTime(17, 30, 0);
    s.CaseSense = false;
    s.Circled = false;
    s.SearchAllWords = 0;
    s.SearchFullWord = 2;
    s.SearchStartType = 0;
    s.SearchResult = -3;
    const QString text = s.GetCompParams();
    EXPECT_EQ(text, U("ShowSysCode=1\r\nLangChange=1\r\nMainProtDays=7\r\nMapLineType=2\r\nMinInterval=60\r\n"
                      "FontHeight=-11\r\nStopping=5\r\nStoppingTime=6\r\nNotWorkingTime=0\r\n"
                      "WorkTimeFrom=0.3368055555555556\r\nWorkTimeTo=0.7291666666666666\r\nWeekend=3\r\n"
                      "Holiday=4\r\nCaseSense=0\r\nCircled=0\r\nSearchAllWords=0\r\nSearchFullWord=2\r\n"
                      "SearchStartType=0\r\nSearchResult=-3\r\n\r\n"));
    const TCSettings r(text);
    EXPECT_EQ(r.GetCompParams(), text);
    EXPECT_EQ(r.ShowSysCode, true);
    EXPECT_EQ(r.SearchResult, -3);
    // Exact equality is intended: the written digits must be enough to restore the same double.
    EXPECT_EQ(r.WorkTimeFrom, s.WorkTimeFrom);
    EXPECT_EQ(r.WorkTimeTo, s.WorkTimeTo);
    EXPECT_EQ(r.WorkingTimeStr(), U("с 8 часов 05 минут до 17 часов 30 минут"));
}

TEST_P(SettingsText, EveryWrittenFloatReadsBackExactly)
{
    // Covers the largest and smallest magnitudes, including a subnormal, and sums such as 0.1 +
    // 0.2 that need 17 digits. Since -0.0 == 0.0, a sign lost on reading could be noticed only by
    // comparing the two texts.
    const double values[] = {1.5e-7, 1e-6, 1e20, -2.5e-9, 123456789012345678.0, 0.1 + 0.2, 1.0 / 3,
                             1.7976931348623157E308, -1.7976931348623157E308, 2.2250738585072014E-308,
                             4.9406564584124654E-324, 45291.999999999993, -0.0};
    for (const double v : values) {
        TCSettings s{QString()};
        s.WorkTimeFrom = v;
        const QString text = s.GetCompParams();
        const TCSettings r(text);
        EXPECT_EQ(r.WorkTimeFrom, v) << text.toStdString();
        EXPECT_EQ(r.GetCompParams(), text);
    }
    // Fixes the written form itself: a point in both locales, a capital E, and no plus sign or
    // padding zeros in the exponent. Infinities and NaN raise instead of being written.
    TSettings t{QString()};
    t.WriteFloat("F", 1.7976931348623157E308);
    EXPECT_EQ(t.ReadString("F", ""), "1.7976931348623157E308");
    t.WriteFloat("F", 1e-7);
    EXPECT_EQ(t.ReadString("F", ""), "1E-7");
    t.WriteFloat("F", 0.375);
    EXPECT_EQ(t.ReadString("F", ""), "0.375");
    for (const double bad : {HUGE_VAL, -HUGE_VAL, std::nan("")})
        EXPECT_THROW(t.WriteFloat("F", bad), Exception);
}

TEST_P(SettingsText, ReaderAcceptsCommaAnyOrderAndExtras)
{
    // Lines may end in LF, CR or both, and a line without "=" does no harm. Names match in any
    // letter case, and the decimal comma is accepted under either locale, though the value is
    // written back with a point.
    const TCSettings s(U("junk line\nworktimefrom=0,5\r\nShowSysCode=2\rMinInterval=\r\nExtra=1\r\n"
                         "ShowSysCode=0\r\n"));
    EXPECT_DOUBLE_EQ(s.WorkTimeFrom, 0.5);
    EXPECT_TRUE(s.ShowSysCode);          // first line with the name counts; not 0 is true
    EXPECT_EQ(s.MinInterval, 1);         // empty value: default
    const QString text = s.GetCompParams();
    EXPECT_TRUE(text.contains("WorkTimeFrom=0.5\r\n"));
    EXPECT_TRUE(text.startsWith("ShowSysCode=1\r\n"));
}

// "C" uses the decimal point and "ru_RU" the comma.
INSTANTIATE_TEST_SUITE_P(Locales, SettingsText, ::testing::Values("C", "ru_RU"));

// TCSettings handles a bad value field by field: that field gets its default and reading goes on.
// TSettings is stricter for single numbers and raises, so the tolerance belongs to the upper
// level.
TEST(CSettings, BadValueTakesItsDefaultAndTheRestStillApplies)
{
    TCSettings s{QString()};
    s.SetCompParams(U("FontHeight=-20\r\nMapLineType=3\r\nMinInterval=abc\r\nCircled=yes\r\n"
                      "WorkTimeTo=late\r\nWorkTimeFrom=0.25\r\nSearchResult=7\r\n"));
    EXPECT_EQ(s.MapLineType, 3);
    EXPECT_EQ(s.FontHeight, -20);   // read after the bad value
    EXPECT_EQ(s.MinInterval, TCSettings::DefMinInterval);
    EXPECT_EQ(s.Circled, TCSettings::DefCircled);
    EXPECT_EQ(s.WorkTimeTo, TCSettings::DefWorkTimeTo);
    EXPECT_EQ(s.WorkTimeFrom, 0.25);
    EXPECT_EQ(s.SearchResult, 7);
    // past the range of a double: refused, not kept as an infinity that is written back as "INF"
    for (const char* text : {"WorkTimeFrom=1e999", "WorkTimeFrom=-1.5E400", "WorkTimeFrom=INF"}) {
        const TCSettings r{U(text)};
        EXPECT_EQ(r.WorkTimeFrom, TCSettings::DefWorkTimeFrom) << text;
    }
    // The settings text itself still raises for a value of the wrong kind.
    EXPECT_THROW(TSettings(U("N=abc")).ReadInteger("N", 0), Exception);
    // A list neither raises nor skips here: reading stops at the first item that does not fit a
    // double, so the 3 after 2e999 is dropped as well.
    TSettings list(U("L=1;2e999;3"));
    std::vector<double> values;
    list.ReadListDbl("L", values);
    EXPECT_EQ(values, std::vector<double>{1});
}

// Writing removes the line whose name matches in any letter case and appends a new one with the
// name as now given: A=1, B=2 becomes B=2, a=3 and then B=2, a=4. The second write replaces the
// first instead of adding a duplicate.
TEST(Settings, WriteStringMovesTheLineToTheEnd)
{
    TSettings s(U("A=1\r\nB=2"));
    s.WriteString("a", "3");
    s.WriteString("a", "4");
    EXPECT_EQ(s.GetText(), U("B=2\r\na=4\r\n\r\n"));
    EXPECT_EQ(s.ReadString("A", "d"), QString("4"));
    EXPECT_EQ(s.ReadString("C", "d"), QString("d"));
}

TEST(Settings, EmptyValueReadsAsTheDefault)
{
    TSettings s(U("A=\r\nB=2\r\nC= "));
    EXPECT_EQ(s.ReadString("A", "d"), QString("d"));
    EXPECT_EQ(s.ReadString("B", "d"), QString("2"));
    EXPECT_EQ(s.ReadString("C", "d"), QString(" "));  // a blank is a value
}

TEST(Settings, SetsAndLists)
{
    TSettings s{QString()};
    s.WriteSetInt("Set", {5, -1, 3});
    EXPECT_EQ(s.ReadString("Set", ""), QString("-1,3,5"));
    std::set<int> set;
    // In the set, blanks around numbers are ignored and text that is no number does not raise. The
    // single 0 may come from "x" or from the empty item; a set cannot tell which. In the list,
    // both separators are read, but the empty item ends it, so 3 is not reached.
    TSettings t(U("Set= 4, x,,2 \r\nList=1.5;2,25;;x;3\r\n"));
    t.ReadSetInt("Set", set);
    // The 9 must be gone afterwards: reading replaces the caller's list instead of adding to it.
    EXPECT_EQ(set, (std::set<int>{0, 2, 4}));
    std::vector<double> list{9};
    t.ReadListDbl("List", list);
    EXPECT_EQ(list, (std::vector<double>{1.5, 2.25}));
    // Unlike single floats, lists are written with two decimals and the locale's separator, so
    // 2.004 becomes "2,00" and reads back as 2.0. This test has no fixture to restore the locale,
    // hence the reset at the end.
    SetFormatLocale(QLocale("ru_RU"));
    s.WriteListDbl("List", {1.5, 2.004});
    EXPECT_EQ(s.ReadString("List", ""), QString("1,50;2,00"));
    s.ReadListDbl("List", list);
    EXPECT_EQ(list, (std::vector<double>{1.5, 2.0}));
    ResetFormatLocale();
}

TEST(Settings, DelimitedText)
{
    // One line for each quoting case: plain, with a blank, with a quote (doubled inside quotes),
    // empty, and holding the delimiter. The empty line becomes nothing between two commas.
    TSettings s(U("a\r\nb c\r\nq\"t\r\n\r\nx,y"));
    EXPECT_EQ(s.GetDelimitedText(u','), U("a,\"b c\",\"q\"\"t\",,\"x,y\""));
    TSettings r{QString()};
    r.SetDelimitedText(s.GetDelimitedText(u','), u',');
    EXPECT_EQ(r.Lines(), s.Lines());
    // Outside quotes a blank separates items just as the delimiter does, and leading blanks are
    // skipped. A delimiter at the very end adds an empty last item.
    r.SetDelimitedText(U("  one two,\"three, four\",last,"), u',');
    EXPECT_EQ(r.Lines(), (QStringList{"one", "two", "three, four", "last", ""}));
    // a NUL ends the text, wherever it stands
    const QString nul(QChar(0));
    // The NUL also ends an open quoted item, giving "x". After "a, " it yields no empty item,
    // unlike the trailing comma above.
    const std::pair<QString, QStringList> withNul[] = {
        {nul, {}}, {"a,b" + nul + "c", {"a", "b"}}, {"\"x" + nul + "y\"", {"x"}}, {"a, " + nul, {"a"}}};
    for (const auto& [text, lines] : withNul) {
        r.SetDelimitedText(text, u',');
        EXPECT_EQ(r.Lines(), lines) << text.size();
    }
    // A single empty line is written as a pair of quotes, since an empty text could not be told
    // from having no lines.
    TSettings single(U("\r\n"));
    EXPECT_EQ(single.GetDelimitedText(u';'), QString("\"\""));
}
