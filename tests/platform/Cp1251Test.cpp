/*
 * Checks the conversion between QString and Windows-1251 bytes in both directions, and that an
 * Exception keeps its Russian message as QString and as UTF-8.
 */
#include "platform/Cp1251.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

TEST(Cp1251, CyrillicAndSymbolsBothWays)
{
    struct Case { const char* utf8; std::string bytes; };
    const Case cases[] = {
        {"ABC", "ABC"},
        {"Мирвале", "\xCC\xE8\xF0\xE2\xE0\xEB\xE5"},
        {"Ёё", "\xA8\xB8"},
        {"№€«»—", "\xB9\x88\xAB\xBB\x97"},
        {"ЯяАа", "\xDF\xFF\xC0\xE0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToCp1251(QString::fromUtf8(c.utf8)), c.bytes) << c.utf8;
        EXPECT_EQ(FromCp1251(c.bytes), QString::fromUtf8(c.utf8)) << c.utf8;
    }
}

TEST(Cp1251, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    // Holds only if the 256 bytes map to 256 different characters, including 0x98, to which the
    // code page assigns no character.
    EXPECT_EQ(ToCp1251(FromCp1251(all)), all);
}

TEST(Cp1251, UnmappableBecomesQuestionMark)
{
    // CJK, a character outside the BMP (one '?', not two) and Latin with diacritics
    EXPECT_EQ(ToCp1251(QString::fromUtf8("a中b😀cé")), "a?b?c?");
}

TEST(ExceptionType, CarriesUtf16AndGivesUtf8)
{
    try {
        throw Exception("Ошибка в формате");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Ошибка в формате"));
        // what() gives a narrow string, so the text has to come out as UTF-8.
        EXPECT_STREQ(e.what(), "Ошибка в формате");
    }
}
