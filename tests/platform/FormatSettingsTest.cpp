/*
 * Pins how numbers, dates and trimmed text are converted, with tables of format, value and
 * expected text. The Regional fixture runs its tests under two locales; their tables are written
 * with neutral separators that are swapped for the ones in force before comparing. The plain tests
 * below cover month and day names, Trim and the date patterns without setting a locale. The format
 * locale is global state, so the fixture resets it after each test.
 */
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Pins the separators: a decimal point (C) or a decimal comma with a no-break space for groups.
class Regional : public ::testing::TestWithParam<const char*> {
protected:
    // The parameter is a locale name, "C" or "ru_RU", from the INSTANTIATE line below.
    void SetUp() override { SetFormatLocale(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { ResetFormatLocale(); }
    // "12.5" written with the decimal separator in force
    static QString Loc(const char* s) { return QString::fromUtf8(s).replace(u'.', DecimalSeparator()); }
};

struct FloatText {
    long double value;
    const char* text;   // with "." standing for the decimal separator
};
}

TEST_P(Regional, SeparatorsFollowTheLocale)
{
    const bool ru = QString::fromLatin1(GetParam()).startsWith(u"ru");
    EXPECT_EQ(DecimalSeparator(), ru ? QChar(u',') : QChar(u'.'));
    EXPECT_EQ(ThousandSeparator(), ru ? QChar(0x00A0) : QChar(u','));
}

TEST_P(Regional, StrToFloatTakesOnlyTheLocaleSeparator)
{
    EXPECT_EQ(StrToFloat(Loc("12.5")), 12.5L);
    EXPECT_EQ(StrToFloat(Loc("  -3.25 ")), -3.25L);
    EXPECT_EQ(StrToFloat(Loc("+.5")), 0.5L);
    EXPECT_EQ(StrToFloat(Loc("1.5E3")), 1500.0L);
    EXPECT_EQ(StrToFloat(Loc("2e-2")), 0.02L);
    // Picks the separator that is not in force: "12,5" under C and "12.5" under ru_RU. Either must
    // be refused, not read as a group separator.
    const QString other = DecimalSeparator() == u'.' ? QStringLiteral("12,5") : QStringLiteral("12.5");
    for (const QString& bad : {QString(), QStringLiteral("-"), QStringLiteral(" "), other, Loc("1.2.3"),
                               QStringLiteral("1 000"), QStringLiteral("e5"), QStringLiteral("1e"),
                               QStringLiteral("abc"), QStringLiteral("inf"), QStringLiteral("12x")}) {
        // The bad inputs include an empty string, a lone sign, an exponent without digits or
        // without a mantissa, and group blanks. The Try form reports them by returning false and
        // does not throw.
        long double v = 0;
        EXPECT_FALSE(TryStrToFloat(bad, v)) << bad.toStdString();
    }
    try {
        StrToFloat(QStringLiteral("abc"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' is not a valid floating point value"));
    }
}

TEST_P(Regional, FloatToStrGeneralForm)
{
    // Up to 15 significant digits are kept. 999999999999999.9 rounds to a 16-digit number and so
    // turns into 1E15, while 123456789012345 still fits as plain digits. On the small side 0.00001
    // is the last plain value shown, and 0.0000099 becomes 9.9E-6.
    const FloatText cases[] = {
        {12.5L, "12.5"}, {-3.25L, "-3.25"}, {0.0L, "0"}, {2.0L, "2"},
        {0.1 + 0.2, "0.3"},                               // 15 significant digits
        {1.0L / 3.0L, "0.333333333333333"},
        {0.00001L, "0.00001"}, {0.000015L, "0.000015"}, {0.0000099L, "9.9E-6"}, {1.5e-7L, "1.5E-7"},
        {123456789012345.0L, "123456789012345"}, {1e15L, "1E15"}, {1e20L, "1E20"},
        {-2.5e21L, "-2.5E21"}, {999999999999999.9L, "1E15"},
    };
    for (const FloatText& c : cases)
        EXPECT_EQ(FloatToStr(c.value), Loc(c.text)) << c.text;
    EXPECT_EQ(FloatToStr(NAN), QStringLiteral("NAN"));
    EXPECT_EQ(FloatToStr(-INFINITY), QStringLiteral("-INF"));
}

TEST_P(Regional, FormatFloatPictures)
{
    // Sections are split by ";": positive, negative, zero. 0.2 under "0;(0);'zero'" rounds to 0
    // and therefore takes the zero section. A negative value that rounds to nothing loses its
    // sign: -0.001 gives "0". With no digit place before the point the mantissa is below one, so
    // 123 under ".00E+00" is 0.123E3 and shows as ".12E+03".
    struct Case {
        const char* format;
        long double value;
        const char* text;   // "." = decimal separator, "," = thousand separator
    } cases[] = {
        {"0.##", 3.14159L, "3.14"}, {"0.##", 2.0L, "2"}, {"0.##", 2.5L, "2.5"},
        {"0.##", 0.125L, "0.13"}, {"0.##", -0.125L, "-0.13"},  // halves away from zero
        {"0.##", -0.001L, "0"}, {"0.##", 1e-20L, "0"}, {"0.0", 0.05L, "0.1"}, {"0.##", 9.999L, "10"},
        {"#,##0.00", -1234.5L, "-1,234.50"}, {"0.##", 1e18L, "1E18"}, {"0.00", 1.0L, "1.00"}, {"000", 7.0L, "007"}, {"#", 0.0L, ""},
        {"#.##", 0.5L, ".5"}, {"0.0#", 12.0L, "12.0"}, {".00", 12.5L, "12.50"},
        {"#,##0.00", 1234567.891L, "1,234,567.89"}, {"#,##0", 999.0L, "999"}, {"#,##0", -1000.0L, "-1,000"},
        {"0.00E+00", 1234.5L, "1.23E+03"}, {"0.00E+00", 0.000123L, "1.23E-04"}, {"0E-0", 5000.0L, "5E3"},
        {".00E+00", 123.0L, ".12E+03"}, {".0E+0", 0.000456L, ".5E-3"},   // no digit before the point
        {"0E+00 #", 1234.0L, "1E+03 "},   // a placeholder after the exponent shows nothing
        {"0;(0);'zero'", -5.0L, "(5)"}, {"0;(0);'zero'", 0.0L, "zero"}, {"0;(0);'zero'", 0.2L, "zero"},
        {"'No.' 0 \"pcs\"", 12.0L, "No. 12 pcs"},
    };
    for (const Case& c : cases) {
        QString expected = QString::fromUtf8(c.text);
        // Both marks are swapped in one pass over the characters. Two replace calls in a row could
        // change a comma that had just been put in for the point.
        for (QChar& ch : expected)
            ch = ch == u'.' ? DecimalSeparator() : ch == u',' ? ThousandSeparator() : ch;
        // "No. 12 pcs" has a dot from quoted text, which the formatter must copy as it is under
        // both locales.
        if (QString::fromUtf8(c.format).contains(u'\''))
            expected = QString::fromUtf8(c.text);   // literal text keeps its dots
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), expected) << c.format << " " << c.text;
    }
}

// Each TEST_P above runs twice, once per locale.
INSTANTIATE_TEST_SUITE_P(Locales, Regional, ::testing::Values("C", "ru_RU"));

TEST(Regional, RussianMonthNamesAsWindowsWritesThem)
{
    const char* longNames[] = {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь",
                               "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    const char* shortNames[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                "июл", "авг", "сен", "окт", "ноя", "дек"};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(LongMonthName(m), QString::fromUtf8(longNames[m - 1]));
        EXPECT_EQ(ShortMonthName(m), QString::fromUtf8(shortNames[m - 1]));
    }
    // Months outside 1 to 12 give an empty name and do not fail.
    EXPECT_TRUE(LongMonthName(0).isEmpty());
    EXPECT_TRUE(ShortMonthName(13).isEmpty());
}

TEST(TextUtils, TrimCutsEverythingUpToBlankButNoOtherWhiteSpace)
{
    const QString nbsp(QChar(0x00A0));
    // The cut takes every character up to U+0020, control codes such as \x01 and \x1F included;
    // the blank between a and b is inside and stays.
    EXPECT_EQ(Trim(QStringLiteral("\t\r\n a b \x01\x1F")), QStringLiteral("a b"));
    // U+00A0 lies above U+0020 and is kept, although Unicode counts it as a space; the same goes
    // for U+2003 below.
    EXPECT_EQ(Trim(nbsp + QStringLiteral("x") + nbsp), nbsp + QStringLiteral("x") + nbsp);
    EXPECT_EQ(Trim(QStringLiteral("  ")), QString());
    EXPECT_EQ(TrimLeft(QStringLiteral(" \tx ")), QStringLiteral("x "));
    EXPECT_EQ(TrimRight(QStringLiteral(" x\n")), QStringLiteral(" x"));
    EXPECT_EQ(Trim(QString(QChar(0x2003)) + QStringLiteral("y")), QString(QChar(0x2003)) + QStringLiteral("y"));
}

TEST(Regional, FormatDateTimePatterns)
{
    const TDateTime t = EncodeDateTime(2026, 12, 21, 9, 5, 3, 7);   // a Monday
    const TDateTime evening = EncodeDateTime(2024, 5, 1, 21, 30, 0);
    // "m" depends on what precedes it: in "dd mmm yyyy hh:mm" the last group follows an hour and
    // gives 05, not the month 12. "/" comes out as the date separator, so "d/m/yy" gives 1.5.24.
    // "c" leaves out the time at midnight, and an empty format acts like "c". Letters that are no
    // pattern, such as Cyrillic ones, pass through unquoted.
    struct Case {
        const char* format;
        TDateTime value;
        const char* text;
    } cases[] = {
        {"hh:nn:ss", t, "09:05:03"}, {"h:n:s", t, "9:5:3"}, {"dd mmm yy", t, "21 дек 26"},
        {"dd mmm yyyy hh:mm", t, "21 дек 2026 09:05"},   // "mm" after an hour is minutes
        {"dd mmm yyyy hh:nn:ss", evening, "01 май 2024 21:30:00"},
        {"mmmm yyyy", t, "Декабрь 2026"}, {"MMMM YYYY", evening, "Май 2024"},
        {"dd.mm.yyyy", t, "21.12.2026"}, {"d/m/yy", evening, "1.5.24"},
        {"dd-mmm hh:nn", t, "21-дек 09:05"},
        {"y", t, "26"}, {"yyy", t, "2026"}, {"yyyyy", evening, "2024"},   // up to two "y": two digits
        {"dd mmm hh::nn", t, "21 дек 09::05"},
        {"Остановка с dd.mm.yyyy hh:nn", evening, "Остановка с 01.05.2024 21:30"},
        {"' по 'hh:nn", evening, " по 21:30"}, {"\"dd\" d", t, "dd 21"},
        {"ddd, dddd", t, "Пн, понедельник"}, {"zzz z", t, "007 7"},
        {"h:nn am/pm", evening, "9:30 pm"}, {"hh AM/PM", t, "09 AM"}, {"h a/p", evening, "9 p"},
        {"ddddd", t, "21.12.2026"}, {"t", t, "9:05"}, {"tt", t, "9:05:03"},
        {"c", t, "21.12.2026 9:05:03"}, {"c", EncodeDate(2026, 1, 2), "02.01.2026"},
        {"", EncodeDate(2026, 1, 2), "02.01.2026"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.text)) << c.format;
    // Days count from Sunday as 1, so 7 is Saturday.
    EXPECT_EQ(LongDayName(1), QStringLiteral("воскресенье"));
    EXPECT_EQ(ShortDayName(7), QStringLiteral("Сб"));
}
