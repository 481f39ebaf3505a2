// Registration numbers and VINs as the operator types them, with both keyboard settings.
#include "common/Clientgadget.h"
#include "platform/Cp1251.h"

#include <gtest/gtest.h>

namespace {

bool g_langChange = false;
bool LangChange() { return g_langChange; }

class ClientgadgetTest : public ::testing::Test {
protected:
    void SetUp() override { SetLangChangeSource(&LangChange); }
    void TearDown() override
    {
        SetLangChangeSource(nullptr);
        g_langChange = false;
    }
};

AnsiString Cp(const char* utf8) { return ToCp1251(QString::fromUtf8(utf8)); }

TEST_F(ClientgadgetTest, LetterMaps)
{
    struct Case { char16_t in, byKey, lookAlike; };
    const Case cases[] = {
        {u'ф', u'A', u'Ф'}, {u'И', u'B', u'И'}, {u'ю', u'.', u'Ю'}, {u'я', u'Z', u'Я'},
        {u'а', u'F', u'A'}, {u'в', u'D', u'B'}, {u'х', u'Х', u'X'},
        {u'ё', u'Ё', u'Ё'}, {u'a', u'A', u'A'}, {u'7', u'7', u'7'}, {u'-', u'-', u'-'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CyrToLatByKey(QChar(c.in)), QChar(c.byKey)) << char(c.in);
        EXPECT_EQ(CyrToLatLookAlike(QChar(c.in)), QChar(c.lookAlike)) << char(c.in);
    }
    EXPECT_EQ(FixRegNumChar(QChar(u'с')), QChar(u'C'));
    g_langChange = true;
    EXPECT_EQ(FixRegNumChar(QChar(u'с')), QChar(u'C'));  // the key of С is C too
    EXPECT_EQ(FixRegNumChar(QChar(u'м')), QChar(u'V'));
    SetLangChangeSource(nullptr);
    EXPECT_EQ(FixRegNumChar(QChar(u'м')), QChar(u'M'));  // no source: the setting's default, off

    EXPECT_TRUE(IsCyrillicLetter(QString::fromUtf8("ё")));
    EXPECT_TRUE(IsCyrillicLetter(QString::fromUtf8("Я")));
    EXPECT_FALSE(IsCyrillicLetter(QStringLiteral("A")));
    EXPECT_FALSE(IsCyrillicLetter(QString()));
}

TEST_F(ClientgadgetTest, RegistrationNumbers)
{
    struct Case { const char* text; bool langChange; bool partial; const char* result; };
    const Case cases[] = {
        {"а123вс77", false, false, "A123BC77"},     // template 1
        {"ф123ис77", true, false, "A123BC77"},      // the same keys in the Russian layout
        {"а123вс77", true, false, ""},              // F123DC77: F and D are no plate letters
        {"A123BC777", false, false, "A123BC777"},   // template 2
        {"1234AB77", false, false, "1234AB77"},     // template 14
        {"ВХ1234", false, false, ""},               // BX1234 fits no template
        {"ВХ1234", false, true, "BX1234"},
        {"a123bc77", false, false, ""},             // Latin lower case is not upper-cased
        {"A123 BC77", false, true, ""},
        {"A123-BC77", false, false, ""},
        {"Б123BC77", false, true, ""},              // a Russian letter without a Latin twin
        {"A12?BC77", false, true, ""},
        {"", false, true, ""},
        {"", false, false, ""},
        {"АО12377", false, false, "AO12377"},       // template 5
        {"7777ВВ777", false, false, "7777BB777"},   // template 15, the last one
        {"777ВВ777", false, false, ""},
    };
    for (const auto& c : cases) {
        g_langChange = c.langChange;
        EXPECT_EQ(NormalizeRegNumber(Cp(c.text), c.partial), c.result)
            << c.text << " langChange " << c.langChange << " partial " << c.partial;
    }
}

TEST_F(ClientgadgetTest, Vins)
{
    struct Case { const char* text; bool langChange; const char* result; };
    const Case cases[] = {
        {"xta21099043456789", false, "XTA21099043456789"},
        {"ХТА21099043456789", false, "XTA21099043456789"},  // Russian look-alikes
        {"чеф21099043456789", true, "XTA21099043456789"},  // typed in the Russian layout
        {"XTA2109904345678I", false, ""},
        {"XTA2109904345678O", false, ""},
        {"XTA2109904345678Q", false, ""},
        {"XTA2109904345678О", false, ""},  // Russian О becomes O
        {"XTA2109904345678", false, ""},
        {"XTA210990434567890", false, ""},
        {"XTA21099043 56789", false, ""},
    };
    for (const auto& c : cases) {
        g_langChange = c.langChange;
        EXPECT_EQ(NormalizeVIN(Cp(c.text)), c.result) << c.text;
    }
}

} // namespace
