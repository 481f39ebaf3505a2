/*
 * Checks the small helpers for numbers, dates, system error texts, lists and phone numbers, mostly
 * through tables of input and expected output. Number reading and writing depend on a format
 * locale that is shared by the process, so whoever sets it has to reset it. The phone functions
 * form a chain: CheckPhones turns typed text into the stored form, with a backslash before the
 * extension and commas between numbers, and FormatPhones turns that form into text for display.
 */
#include "common/Common.h"
#include "common/Gadget.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

TEST(Gadget, ToleranceTests)
{
    // The bound itself is outside: a value counts as zero when its size is strictly below the
    // tolerance. NAN fails since every such comparison with it is false.
    EXPECT_FALSE(IsZero(0.00001, 0.00001));
    EXPECT_TRUE(IsZero(0.00001, -0.000009));
    EXPECT_TRUE(IsZero(0.00001, 0.0));
    EXPECT_FALSE(IsZero(0.00001, NAN));
    EXPECT_FALSE(IsZero(0.00001, 1.0));   // tolerance comes first
    EXPECT_TRUE(IsZero(1.0, 0.00001));    // ... so the value 0.00001 is zero within 1.0

    EXPECT_TRUE(IsNullDate(0.00001, EmptyDate));
    EXPECT_TRUE(IsNullDate(0.00001, -700000.000001));
    EXPECT_FALSE(IsNullDate(0.00001, EncodeDate(2024, 5, 1)));
    // Day 0.0 is an ordinary date here; the empty date lies near -700000, far from it.
    EXPECT_FALSE(IsNullDate(0.00001, 0.0));

    EXPECT_EQ(SafeDiv(0.0, 5.0), 0.0);
    // A divisor within the tolerance gives 0 instead of a huge quotient. The test is on its size,
    // so -0.5 still divides.
    EXPECT_EQ(SafeDiv(0.000009, 5.0), 0.0);
    EXPECT_EQ(SafeDiv(2.0, 5.0), 2.5);   // divisor first
    EXPECT_EQ(SafeDiv(-0.5, 1.0), -2.0);
}

TEST(Gadget, SysErrorTextEndsWithCrLfUnlessCut)
{
    const QString kept = GetSysErrorText(ENOENT, true);
    const QString cut = GetSysErrorText(ENOENT, false);
    ASSERT_TRUE(kept.endsWith(QStringLiteral("\r\n")));
    // Cutting removes the two characters CR and LF and nothing else.
    EXPECT_EQ(cut, kept.left(kept.size() - 2));
    EXPECT_GT(cut.size(), 2);
    EXPECT_FALSE(cut.contains(u'\n'));
    EXPECT_EQ(GetSysErrorText(ECONNREFUSED, false), QStringLiteral("Connection refused")); // C locale
    // The number in this text is EINVAL, the error of the failed lookup, and not the code asked
    // for. It gets no line end even when that is asked to be kept.
    EXPECT_EQ(GetSysErrorText(999999, true), QStringLiteral("FormatMessage() error: ") + QString::number(EINVAL));
    EXPECT_EQ(GetSysErrorText(-3, false), QStringLiteral("FormatMessage() error: ") + QString::number(EINVAL));
}

TEST(Gadget, ProgramTexts)
{
    EXPECT_EQ(ProductName, QStringLiteral("'Мирвале-Авто'"));
    EXPECT_EQ(SystemUserName, QStringLiteral("Системный пользователь"));
    EXPECT_EQ(RestrictedModeName, QStringLiteral("Ограниченный режим"));
    EXPECT_EQ(CmdShowDeletedCaption, QStringLiteral("Показать удалённые..."));
}

namespace {
class AnySep : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { SetFormatLocale(QLocale(QString::fromLatin1(GetParam()))); }
    // Without the reset the locale of the last parameter would reach the tests that run later.
    void TearDown() override { ResetFormatLocale(); }
};
}

// The first character that is neither a digit nor the leading minus serves as the separator, which
// is why "1e5" gives 1.5. A second one makes the text invalid: in "1 000,5" the space has already
// taken that place when the comma comes. Outer white space is dropped first, and a text without
// digits throws.
TEST_P(AnySep, ReadsPointOrCommaWhateverTheLocale)
{
    struct Case {
        const char* text;
        long double value;
    } cases[] = {
        {"12.5", 12.5L}, {"12,5", 12.5L}, {"  12,5 ", 12.5L}, {"\t12.5\r\n", 12.5L}, {"-3.25", -3.25L},
        {"1e5", 1.5L},   // the letter is taken for the separator
        {"+5", 0.5L}, {"-+5", -0.5L},   // so is a plus sign: it is neither a digit nor "-"
        {"7", 7.0L}, {"-0", 0.0L}, {"12;5", 12.5L}, {"0.000001", 0.000001L},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToFloatAnySep(QString::fromUtf8(c.text)), c.value) << c.text;
    for (const char* bad : {"", "-", "   ", "1 000,5", "1.2.3", "abc", "--1"})
        EXPECT_THROW(StrToFloatAnySep(QString::fromUtf8(bad)), Exception) << bad;
}

TEST_P(AnySep, FloatToStrDotWritesAPoint)
{
    EXPECT_EQ(FloatToStrDot(QString(), 12.5L), QStringLiteral("12.5"));
    EXPECT_EQ(FloatToStrDot(QString(), -0.0000015L), QStringLiteral("-1.5E-6"));
    EXPECT_EQ(FloatToStrDot(QStringLiteral("0.##"), 3.14159L), QStringLiteral("3.14"));
    EXPECT_EQ(FloatToStrDot(QStringLiteral("0.##"), 2.0L), QStringLiteral("2"));
    // what the settings text writes, it reads back
    for (long double v : {12.5L, -3.25L, 0.1L, 1.5e-7L, 123456.789L})
        EXPECT_NEAR(double(StrToFloatAnySep(FloatToStrDot(QString(), v))), double(v), std::fabs(double(v)) * 1e-14);
}

// The locales differ in their decimal sign: "C" has a point, the other two a comma.
INSTANTIATE_TEST_SUITE_P(Locales, AnySep, ::testing::Values("C", "ru_RU", "de_DE"));

// Every comma becomes a point, the grouping ones too. "1,234.5" turns into "1.234.5", which has
// two separators and can't be read back. The Russian "1 234,5" keeps its no-break space and
// changes just the decimal comma.
TEST(Gadget, FloatToStrDotTurnsGroupCommasIntoPoints)
{
    SetFormatLocale(QLocale(QStringLiteral("C")));
    EXPECT_EQ(FloatToStrDot(QStringLiteral("#,##0.0"), 1234.5L), QStringLiteral("1.234.5"));
    SetFormatLocale(QLocale(QStringLiteral("ru_RU")));
    EXPECT_EQ(FloatToStrDot(QStringLiteral("#,##0.0"), 1234.5L), QStringLiteral("1\u00A0234.5"));
    ResetFormatLocale();
}

// CutFirstItem shortens the list it is given and accepts a comma or a semicolon as the end of an
// item. An empty item doesn't mean the end, as ",5,6" shows; a caller has to look at the rest of
// the list. AppendIntToList changes its list as well and puts no comma before the first number.
TEST(Gadget, CommaLists)
{
    struct Case {
        const char* list;
        const char* item;
        const char* rest;
    } cases[] = {
        {"111;222,333", "111", "222,333"}, {"444", "444", ""}, {",5,6", "", "5,6"},
        {"", "", ""}, {"7;", "7", ""}, {";;", "", ";"},
    };
    for (const Case& c : cases) {
        QString list = QString::fromUtf8(c.list);
        EXPECT_EQ(CutFirstItem(list), QString::fromUtf8(c.item)) << c.list;
        EXPECT_EQ(list, QString::fromUtf8(c.rest)) << c.list;
    }

    QString list;
    EXPECT_EQ(AppendIntToList(list, 7), QStringLiteral("7"));
    EXPECT_EQ(AppendIntToList(list, 12), QStringLiteral("7,12"));
    EXPECT_EQ(AppendIntToList(list, -3), QStringLiteral("7,12,-3"));
}

// A longer marker comes before the shorter ones it starts with. Were "Д" tried before "ДОБ.", the
// letters "ОБ." would be left over as part of the extension.
TEST(Gadget, ExtensionMarkersInSearchOrder)
{
    const char* expected[] = {"ДОБ.", "ДОБ", "DOB.", "DOB", "ДБ.", "ДБ", "DB.", "DB", "Д.", "Д", "D.", "D"};
    ASSERT_EQ(PhoneExtMarkers.size(), 12u);
    for (size_t i = 0; i < PhoneExtMarkers.size(); ++i)
        EXPECT_EQ(PhoneExtMarkers[i], QString::fromUtf8(expected[i]));
}

// In the first case the leading 8 of an 11-digit number is dropped, giving 4951234567, and the
// extension follows as "\12". The second number keeps its 7 because it was typed with a plus.
// Letters are compared in upper case, so the messages name "X" for a typed "x". One bad number
// fails the whole list, and the result then holds the message instead of numbers.
TEST(Gadget, CheckPhones)
{
    struct Case {
        const char* typed;
        bool ok;
        const char* result;
    } cases[] = {
        {"8 (495) 123-45-67 доб. 12; +7 495 765 43 21", true, "4951234567\\12,74957654321"},
        {"00 495 123 4567", true, "4951234567"},
        {"08 495 123 4567", true, "4951234567"},
        {"380441234567", true, "380441234567"},
        {"+380441234567", true, "380441234567"},
        {"4951234567", true, "4951234567"},
        {"0 495 123 45 67", true, "4951234567"},
        {"4951234567 DOB 5", true, "4951234567\\5"},
        {"4951234567д3", true, "4951234567\\3"},
        {"4951234567ДБ.", true, "4951234567"},
        {"1234567890123", true, "1234567890123"},
        {"4951234567,", true, "4951234567"},             // a separator at the end is ignored
        {"8123456789012", false, "Коды страны 80-89 и 800-899 недопустимы"},
        {"812345678901", false, "Коды страны 80-89 и 800-899 недопустимы"},
        {"008123456789", false, "Коды страны 80-89 и 800-899 недопустимы"},
        {"495-123-45-67x", false, "Введён недопустимый символ X"},
        {"495+1234567", false, "Символ \"+\" может находиться только в начале номера"},
        {"+495123", false, "Неверно указан код страны: должен быть от 1 до 999"},
        {"+49512345678901", false, "Неверно указан код страны: должен быть от 1 до 999"},
        {"12345", false, "В номере должно быть от 10 до 13 цифр"},
        {"12345678901234", false, "В номере должно быть от 10 до 13 цифр"},
        {"4951234567 доб 1a", false, "Введён недопустимый символ A"},
        {"", false, "Не введено ни одного номера"},
        {"   ", false, "В номере должно быть от 10 до 13 цифр"},
        {",4951234567", false, "В номере должно быть от 10 до 13 цифр"},
        {"4951234567;;4957654321", false, "В номере должно быть от 10 до 13 цифр"},
        {"доб 12", false, "В номере должно быть от 10 до 13 цифр"},
        {"4951234567, 12", false, "В номере должно быть от 10 до 13 цифр"},  // nothing of the list is kept
        // a character outside the BMP is named whole, not by half of its surrogate pair
        {"4951234567\xF0\x9F\x93\x9E", false, "Введён недопустимый символ \xF0\x9F\x93\x9E"},
        {"4951234567 доб 1\xF0\x9F\x93\x9E", false, "Введён недопустимый символ \xF0\x9F\x93\x9E"},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so a function that never sets it fails the
        // case.
        bool ok = !c.ok;
        EXPECT_EQ(CheckPhones(QString::fromUtf8(c.typed), ok), QString::fromUtf8(c.result)) << c.typed;
        EXPECT_EQ(ok, c.ok) << c.typed;
    }
}

// Digits are grouped from the right: 4, 3, then 3 in brackets, and what is left goes in front.
// 380441234567 becomes 38(044)123-4567. A number that is too short is left out and clears the
// flag, but the others are still shown, so a false flag can come with text.
TEST(Gadget, FormatPhones)
{
    struct Case {
        const char* stored;
        bool ok;
        const char* shown;
    } cases[] = {
        {"4951234567\\12,74957654321", true, "(495)123-4567 доб 12, 7(495)765-4321"},
        {"380441234567", true, "38(044)123-4567"},
        {"4951234567;4957654321", true, "(495)123-4567, (495)765-4321"},
        {"1234567", false, ""},
        {"1234567,4951234567", false, "(495)123-4567"},
        {"", false, ""},
        {"\\12", false, ""},
        {"4951234567\\", true, "(495)123-4567"},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(FormatPhones(QString::fromUtf8(c.stored), ok), QString::fromUtf8(c.shown)) << c.stored;
        EXPECT_EQ(ok, c.ok) << c.stored;
    }
}
