/*
 * Tests the general helpers on fixed inputs and expected results: distances, tag text, number and
 * error text, string similarity and wildcards, hex and Base64, addresses, check lists and device
 * names. Most tests call a function directly and keep no state; the error text test sets errno
 * itself. Two go further: the wildcard matcher is compared with a short recursive version of its
 * rule, and the check list functions work on an in-memory list behind the ICheckList interface.
 */
#include "common/Utilslib.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <vector>

TEST(Utilslib, EarthDistance)
{
    // The distances are those of a sphere with radius 6371 km: half a turn is 6371 * pi =
    // 20015.09, and one degree is 1/180 of that, 111.19.
    struct Case {
        double lat1, lon1, lat2, lon2, km;
    } cases[] = {
        {55.75, 37.62, 55.75, 37.62, 0.0},
        {0, 0, 0, 1, 111.19492664455873},
        {55.75, 37.62, 59.94, 30.31, 635.0697596860018},   // Moscow - St Petersburg
        {0, 0, 0, 180, 20015.086796020572},
        {90, 0, -90, 0, 20015.086796020572},
        {-33.86, 151.21, 51.51, -0.13, 16993.22650542681},
        {95, 10, 85, 190, 0.0},   // a latitude past the pole from a faulty device: one point, not NaN
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GetEarthDistance(c.lat1, c.lon1, c.lat2, c.lon2), c.km, 1e-6);
        // The way back must be as long as the way there.
        EXPECT_NEAR(GetEarthDistance(c.lat2, c.lon2, c.lat1, c.lon1), c.km, 1e-6);
    }
}

TEST(Utilslib, TagTextBuilders)
{
    TFont boldUnderline;
    boldUnderline.Style = fsBold | fsUnderline;
    TFont all;
    all.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
    TFont plain;

    // Style tags open as b, i, u and close in reverse; the colour tag stands innermost and gets no
    // closing tag.
    EXPECT_EQ(FormatTagText(QStringLiteral("Black"), QStringLiteral("x"), &boldUnderline),
              QStringLiteral("<b><u><COLOR=Black>x</u></b>"));
    EXPECT_EQ(FormatTagText(QStringLiteral("Black"), QString(), nullptr), QStringLiteral("<COLOR=Black>"));
    // The "<" of the text goes in as it is; the builder does not quote it.
    EXPECT_EQ(FormatTagText(QStringLiteral("Red"), QStringLiteral("a<b"), &plain), QStringLiteral("<COLOR=Red>a<b"));
    EXPECT_EQ(FormatTagText(QStringLiteral("Maroon"), QStringLiteral("y"), &all),
              QStringLiteral("<b><i><u><COLOR=Maroon>y</u></i></b>"));   // no strike-out tag

    EXPECT_EQ(FormatTagTextColor(clRed, QStringLiteral("z"), nullptr), QStringLiteral("<COLOR=255>z"));
    // The number is the whole colour value in decimal: 0xAF * 65536 + 0xD7 * 256 + 0xAA =
    // 11524010.
    EXPECT_EQ(FormatTagTextColor(0xAFD7AA, QStringLiteral("z"), &boldUnderline),
              QStringLiteral("<b><u><COLOR=11524010>z</u></b>"));
    EXPECT_EQ(FormatTagTextColor(clBtnFace, QString(), nullptr), QStringLiteral("<COLOR=-16777201>"));
}

TEST(Utilslib, DecimalColourInATagReadsBackAsTheSameColour)
{
    for (TColor c : {clBlack, clRed, clNavy, clWhite, TColor(0xAFD7AA), TColor(0x123456)}) {
        const QString tag = FormatTagTextColor(c, QString(), nullptr);
        // "<COLOR=255>" has 11 characters, so 11 - 8 = 3 are taken from position 7.
        const QString value = tag.mid(7, tag.size() - 8);   // between "<COLOR=" and ">"
        bool ok = false;
        EXPECT_EQ(TagColorValue(value, &ok), c) << tag.toStdString();
        EXPECT_TRUE(ok);
    }
    // a system colour is written negative and so reads as an unknown name
    EXPECT_EQ(TagColorValue(QString::number(clBtnFace)), clBlack);
}

TEST(Utilslib, TwinsOfGadget)
{
    // Spaces around the number and a decimal comma are both accepted.
    EXPECT_EQ(StringToFloat(QStringLiteral(" 12,5 ")), 12.5L);
    EXPECT_THROW(StringToFloat(QStringLiteral("x")), Exception);
    EXPECT_EQ(FloatToString(3.14159L, QStringLiteral("0.##")), QStringLiteral("3.14"));
    EXPECT_TRUE(ErrorToText(EACCES, true).endsWith(QStringLiteral("\r\n")));
    errno = ETIMEDOUT;
    const QString text = WSALastTextError();
    EXPECT_EQ(text, ErrorToText(ETIMEDOUT, true));
    // Set again because the calls since the first assignment may have changed errno.
    errno = ETIMEDOUT;
    // Without the line end the text is shorter by the two characters "\r\n".
    EXPECT_EQ(LastTextError(false), text.left(text.size() - 2));
}

TEST(Utilslib, Similarity)
{
    EXPECT_EQ(Similarity(1, "abc", "abc"), 1.0L);
    // A limit above the string length changes nothing: lengths 4 to 10 are not counted, or the
    // result would fall below 1.
    EXPECT_EQ(Similarity(10, "abc", "abc"), 1.0L);
    // Lengths 1 to 3 give 3 + 2 + 1 = 6 pieces each way, and 0 of the 12 are found.
    EXPECT_EQ(Similarity(3, "abc", "xyz"), 0.0L);
    EXPECT_EQ(Similarity(0, "abc", "abc"), 0.0L);
    EXPECT_EQ(Similarity(2, nullptr, "abc"), 0.0L);
    EXPECT_EQ(Similarity(2, "", ""), 0.0L);
    // L=1: "ab" in "ac": a found, b not (1 of 2) and back (1 of 2); L=2: "ab"/"ac" 0 of 2
    EXPECT_EQ(Similarity(2, "ab", "ac"), 2.0L / 6.0L);
    // the lengths stop at the shorter string: "a" vs "aa" -> L=1 only, all found
    EXPECT_EQ(Similarity(5, "a", "aa"), 1.0L);
}

TEST(Utilslib, LikeText)
{
    // Case matters, and "?" and "_" each need exactly one character. A "*" may stand for nothing,
    // as in "abc*", yet the empty text matches "*" and not "**". A star in the text is an ordinary
    // character.
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"abc", "a*", true}, {"abc", "a?c", true}, {"abc", "a_c", true}, {"abc", "*", true},
        {"abc", "*c", true}, {"abc", "*b*", true}, {"abc", "abc*", true}, {"abc", "A*", false},
        {"abc", "ab", false}, {"abc", "abcd", false}, {"abc", "??", false}, {"", "", true},
        {"a", "", false}, {"", "**", false}, {"", "*", true}, {"", "?", false}, {"a*c", "a*c", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LikeText(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
    // A null text fails even against "*", while a null pattern accepts the text.
    EXPECT_FALSE(LikeText(nullptr, "*"));
    EXPECT_TRUE(LikeText("abc", nullptr));
}

namespace {

// The matching rule word for word, recursive: the reference for short texts.
bool LikeByRule(const char* t, const char* p)
{
    if (*p == 0)
        return *t == 0;
    // This has to come before the test for an empty text: "" matches "*" here, while "**" goes on
    // to the next test and fails.
    if (std::strcmp(p, "*") == 0)
        return true;
    // Also keeps t + 1 below from stepping past the terminating zero.
    if (*t == 0)
        return false;
    // The star either ends here or takes one more character and stays. The two branches make the
    // cost grow exponentially with many stars, hence short texts only.
    if (*p == '*')
        return LikeByRule(t, p + 1) || LikeByRule(t + 1, p);
    if (*p == '?' || *p == '_')
        return LikeByRule(t + 1, p + 1);
    return *t == *p && LikeByRule(t + 1, p + 1);
}

} // namespace

TEST(Utilslib, LikeTextAgreesWithTheRuleAndStaysFastOnRunsOfStars)
{
    // Every text of up to 4 letters from {a, b} against every pattern of up to 4 from {a, *, ?}.
    std::vector<std::string> texts{""}, patterns{""};
    // The vector grows while it is read, so the loop goes by index; push_back may move the
    // elements. Strings are added in order of length, so the first one of 4 letters ends the loop.
    // This gives 1 + 2 + 4 + 8 + 16 = 31 texts, and 121 patterns below.
    for (size_t k = 0; k < texts.size() && texts[k].size() < 4; ++k)
        for (char c : {'a', 'b'})
            texts.push_back(texts[k] + c);
    for (size_t k = 0; k < patterns.size() && patterns[k].size() < 4; ++k)
        for (char c : {'a', '*', '?'})
            patterns.push_back(patterns[k] + c);
    for (const std::string& t : texts)
        for (const std::string& p : patterns)
            ASSERT_EQ(LikeText(t.c_str(), p.c_str()), LikeByRule(t.c_str(), p.c_str())) << t << " / " << p;

    // Exponential by the recursive rule; these finish at once.
    const std::string stars(200, '*');
    const std::string text(5000, 'a');
    EXPECT_FALSE(LikeText(text.c_str(), ("~" + stars).c_str()));
    EXPECT_TRUE(LikeText((text + "~").c_str(), (stars + "~").c_str()));
    // No "b" exists in the text, so a matcher that backtracks would try every way of sharing 5000
    // letters among the stars.
    EXPECT_FALSE(LikeText(text.c_str(), (stars + "b" + stars).c_str()));
    EXPECT_TRUE(LikeText(text.c_str(), ("a" + stars + "a").c_str()));
    EXPECT_FALSE(LikeText("", stars.c_str()));
}

TEST(Utilslib, TextFunctions)
{
    EXPECT_EQ(DelAllNoDigits(QStringLiteral("+7 (495) 12-3")), QStringLiteral("7495123"));
    EXPECT_EQ(DelAllNoDigits(QStringLiteral("٣x")), QString());   // only 0-9 count
    EXPECT_EQ(DelLastSlash(QStringLiteral("C:\\Data\\")), QStringLiteral("C:\\Data"));
    EXPECT_EQ(DelLastSlash(QStringLiteral("C:\\Data")), QStringLiteral("C:\\Data"));
    EXPECT_EQ(DelLastSlash(QStringLiteral("\\")), QString());
    EXPECT_EQ(DelLastSlash(QString()), QString());

    // Labels are found whatever their case; an unknown one, as on the next line, gives an empty
    // string.
    EXPECT_EQ(ShortGeoLabelToFull(QStringLiteral("УЛ")), QStringLiteral("улица"));
    EXPECT_EQ(ShortGeoLabelToFull(QStringLiteral("м")), QString());
    EXPECT_EQ(ShortGeoLabelToFull(QStringLiteral("Пр-кт")), QStringLiteral("проспект"));
    EXPECT_EQ(ShortGeoLabelToFull(QStringLiteral("х")), QStringLiteral("хлзяйство"));
    EXPECT_EQ(ShortGeoLabelToFull(QStringLiteral("Аллея")), QStringLiteral("аллея"));
}

TEST(Utilslib, HexStringToBin)
{
    // The filler 0x55 shows which bytes were left unwritten.
    std::uint8_t buf[4] = {0x55, 0x55, 0x55, 0x55};
    // Reading stops at the first pair that is not hex: "0a" and "FF" are stored, and the "11"
    // after "zz" is not reached.
    EXPECT_EQ(HexStringToBin(QStringLiteral("0aFFzz11"), buf, 4), 2);
    EXPECT_EQ(buf[0], 0x0A);
    EXPECT_EQ(buf[1], 0xFF);
    EXPECT_EQ(buf[2], 0x55);
    // Five pairs are given, but the size of 3 ends the conversion.
    EXPECT_EQ(HexStringToBin(QStringLiteral("0102030405"), buf, 3), 3);
    EXPECT_EQ(buf[2], 0x03);
    EXPECT_EQ(HexStringToBin(QStringLiteral("abc"), buf, 4), 1);   // a lone digit is left
    // A sign or a space is no hex digit, though common number parsers would accept both.
    EXPECT_EQ(HexStringToBin(QStringLiteral("+1"), buf, 4), 0);
    EXPECT_EQ(HexStringToBin(QStringLiteral(" 1"), buf, 4), 0);
    EXPECT_EQ(HexStringToBin(QString(), buf, 4), 0);
}

TEST(Utilslib, Base64Encode)
{
    // 0xFB splits into 111110 = 62 and 110000 = 48, that is "+" and "w". The URL alphabet writes
    // 62 as "-" and 63 as "_", and the padding stays.
    const std::uint8_t fb[] = {0xFB};
    EXPECT_EQ(Base64Encode(fb, 1, false), "+w==");
    EXPECT_EQ(Base64Encode(fb, 1, true), "-w==");
    const std::uint8_t ff[] = {0xFF, 0xFF};
    EXPECT_EQ(Base64Encode(ff, 2, false), "//8=");
    EXPECT_EQ(Base64Encode(ff, 2, true), "__8=");
    // RFC 4648 test vectors
    const std::uint8_t foobar[] = {'f', 'o', 'o', 'b', 'a', 'r'};
    const char* expected[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
    // Lengths 0 to 6 cover the empty input and each remainder of division by 3, so no, one and two
    // padding signs.
    for (unsigned n = 0; n <= 6; ++n)
        EXPECT_EQ(Base64Encode(foobar, n, false), expected[n]);
}

TEST(Utilslib, IPAddressText)
{
    // The number is expected in network byte order, which both inet_addr and htonl deliver.
    EXPECT_EQ(IntToIPAddressString(inet_addr("192.168.1.20")), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(IntToIPAddressString(htonl(0x7F000001)), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(IntToIPAddressString(0), QStringLiteral("0.0.0.0"));
}

namespace {
struct FakeCheckList : ICheckList {
    // Must stay declared before checked: members are initialised in this order, and checked takes
    // its length from values. All items start checked, so a test can see them being unchecked.
    std::vector<int> values;
    std::vector<bool> checked;
    explicit FakeCheckList(std::vector<int> v) : values(std::move(v)), checked(values.size(), true) {}
    int Count() const override { return int(values.size()); }
    int ItemValue(int i) const override { return values[size_t(i)]; }
    bool Checked(int i) const override { return checked[size_t(i)]; }
    void SetChecked(int i, bool c) override { checked[size_t(i)] = c; }
};
}

TEST(Utilslib, CheckListText)
{
    FakeCheckList list({5, 0, 12, 7});
    // Commas and spaces both separate. 12 and 5 are checked, 0 and 7 lose their check, and 99 is
    // ignored because no item has it.
    CheckListBoxFromString(list, QStringLiteral("12, 5 99"));
    EXPECT_EQ(list.checked, (std::vector<bool>{true, false, true, false}));
    // The text follows the order of the list, not that of the string read before.
    EXPECT_EQ(CheckListBoxToString(list), QStringLiteral("5,12"));

    CheckListBoxFromString(list, QStringLiteral("x"));   // no integer counts as 0
    EXPECT_EQ(list.checked, (std::vector<bool>{false, true, false, false}));
    CheckListBoxFromString(list, QStringLiteral("99"));
    EXPECT_EQ(CheckListBoxToString(list), QString());
}

TEST(Utilslib, DeviceTypeNames)
{
    for (std::uint32_t code : {1u, 2u, 11u, 12u, 21u, 22u, 23u, 24u, 31u, 41u, 42u, 43u, 51u, 61u, 71u})
        EXPECT_NE(TTypeUOO(code).GetName(), QStringLiteral("? ? ?")) << code;
    // Apart from the largest value, these lie directly beside known codes, such as 25 after 24.
    for (std::uint32_t code : {0u, 3u, 25u, 44u, 72u, 0xFFFFFFFFu})
        EXPECT_EQ(TTypeUOO(code).GetName(), QStringLiteral("? ? ?")) << code;
}
