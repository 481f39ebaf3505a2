/*
 * Checks small text helpers that write numbers as fixed-width uppercase hex or as decimal and test
 * a text for a prefix.
 */
#include "obd/Xstring.h"

#include <gtest/gtest.h>

TEST(Xstring, HexTexts)
{
    EXPECT_EQ(ByteToHex(0x0C), "0C");
    EXPECT_EQ(ByteToHex(0xFF), "FF");
    EXPECT_EQ(ByteToHex(0x1FF), "FF");
    EXPECT_EQ(ByteToHex(-1), "FF");

    // The count is in bytes, two digits each, taken from the low end: 0x12345 with 2 bytes loses
    // its top digit and gives 2345.
    struct {
        int value, count;
        const char* text;
    } const cases[] = {
        {0x1234, 2, "1234"}, {0x0133, 2, "0133"}, {0x0C, 1, "0C"},          {0, 2, "0000"},
        {0x12345, 2, "2345"}, {-1, 4, "FFFFFFFF"}, {int(0x80000001), 4, "80000001"}, {7, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BytesToHex(c.value, c.count), c.text) << c.value << " " << c.count;
}

TEST(Xstring, NumbersAndPrefixes)
{
    EXPECT_EQ(NumToStr(0), "0");
    EXPECT_EQ(NumToStr(-127), "-127");
    EXPECT_TRUE(StartsWith("ELM327 v1.5", "ELM327"));
    EXPECT_TRUE(StartsWith("AUTO", ""));
    EXPECT_FALSE(StartsWith(" ELM327", "ELM327"));
    EXPECT_FALSE(StartsWith("ELM", "ELM327"));
}
