/*
 * Checks the conversion between QString and the DOS code page 866, and that Russian letters
 * survive the way from Windows-1251 into it and back.
 */
#include "platform/Cp1251.h"
#include "platform/Cp866.h"

#include <gtest/gtest.h>

TEST(Cp866, LettersAndSymbolsBothWays)
{
    struct Case { const char* utf8; std::string bytes; };
    const Case cases[] = {
        {"CODE 12", "CODE 12"},
        {"Привет", "\x8F\xE0\xA8\xA2\xA5\xE2"},
        {"АЯаяпр", "\x80\x9F\xA0\xEF\xAF\xE0"},
        {"Ёё№", "\xF0\xF1\xFC"},
        {"─░█\u00A0", "\xC4\xB0\xDB\xFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToCp866(QString::fromUtf8(c.utf8)), c.bytes) << c.utf8;
        EXPECT_EQ(FromCp866(c.bytes), QString::fromUtf8(c.utf8)) << c.utf8;
    }
}

TEST(Cp866, EveryByteRoundTripsAndEveryRussianLetterOfCp1251IsThere)
{
    std::string all;
    // An int counter, because an 8-bit one could not reach the end value 256.
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    EXPECT_EQ(ToCp866(FromCp866(all)), all);

    // 0xC0..0xFF are А..я in cp1251; with Ё and ё every Russian letter must reach 866 and come back.
    std::string letters = "\xA8\xB8";
    for (int b = 0xC0; b <= 0xFF; ++b)
        letters.push_back(char(b));
    const QString text = FromCp1251(letters);
    const std::string oem = ToCp866(text);
    // The input has no question mark of its own, so finding one would mean that a letter had no
    // place in code page 866.
    EXPECT_EQ(oem.find('?'), std::string::npos);
    EXPECT_EQ(FromCp866(oem), text);
}

TEST(Cp866, UnmappableBecomesOneQuestionMark)
{
    EXPECT_EQ(ToCp866(QString::fromUtf8("€x😀")), "?x?");
}
