/*
 * Compares GetMD5Hash with known digests. The function works on bytes, so the encoding chosen for
 * a text decides its digest, and Cyrillic text goes through ToCp1251 first.
 */
#include "common/Md5wrapper.h"
#include "platform/Cp1251.h"

#include <gtest/gtest.h>

TEST(Md5wrapper, DigestsAsUpperCaseHex)
{
    struct Case {
        // An AnsiString and not a plain pointer, because one case begins with a zero byte. It
        // passes its length of 2, as a C string would end before the first byte.
        AnsiString data;
        const char* digest;
    } cases[] = {
        // RFC 1321 test suite
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        // Cyrillic passwords are digested in Windows-1251: "пароль" is EF E0 F0 EE EB FC
        {"\xEF\xE0\xF0\xEE\xEB\xFC", "749789E4982B0C563F6729AAC100A614"},
        {"\xB8\xA8", "6996657A4841BB6C97667B2E899A3D49"},   // "ёЁ"
        {AnsiString("\0\x01", 2), "441077CC9E57554DD476BDFB8B8B8102"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMD5Hash(c.data), c.digest) << c.digest;
    EXPECT_EQ(GetMD5Hash(ToCp1251(QStringLiteral("пароль"))), "749789E4982B0C563F6729AAC100A614");
}
