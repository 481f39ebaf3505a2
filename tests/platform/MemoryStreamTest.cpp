/*
 * Walks a memory stream through writing, back-patching an earlier value, truncating, growing and
 * reading past the end.
 */
#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(MemoryStream, WritePatchTruncate)
{
    TMemoryStream s;
    s.WriteValue<int32_t>(0);           // placeholder
    s.Write("abc", 3);
    EXPECT_EQ(s.Size(), 7);
    s.SetPosition(0);
    s.WriteValue<int32_t>(3);           // back-patch
    s.SetPosition(s.Size());
    s.SetSize(5);                       // take back the tail
    EXPECT_EQ(s.Size(), 5);
    EXPECT_EQ(s.Position(), 5);
    // The patched 3 in little-endian order, then the one letter left of "abc".
    const uint8_t expect[] = {3, 0, 0, 0, 'a'};
    EXPECT_EQ(std::memcmp(s.Memory(), expect, 5), 0);

    s.SetSize(8);                       // growth zero-fills
    EXPECT_EQ(s.Memory()[7], 0);
    char buf[16];
    s.SetPosition(6);
    // Only bytes 6 and 7 remain of 8, so the read is short; at the end it returns 0.
    EXPECT_EQ(s.Read(buf, sizeof buf), 2u);
    EXPECT_EQ(s.Read(buf, sizeof buf), 0u);
}
