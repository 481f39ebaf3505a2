/*
 * Checks the integer layout rules for one- and two-line cells: font scaling, horizontal placement,
 * text splitting and row height. Each test feeds fixed inputs and compares exact results, so
 * rounding, clamping and a missing separator are all pinned down. The tests share no state and
 * create no widget or application object.
 */
#include "common/Visualgadget.h"

#include <gtest/gtest.h>

#include <climits>

TEST(Visualgadget, ScaleFontHeight)
{
    // The result is 5/6 of the height, cut toward zero: -14 * 5 / 6 = -11.67 gives -11.
    const int cases[][2] = {{-14, -11}, {-16, -13}, {-11, -9}, {12, 10}, {0, 0}, {-5, -4},
                            {INT_MAX, 1789569705}, {INT_MIN, -1789569706}};   // no overflow
    for (const auto& c : cases)
        EXPECT_EQ(ScaleFontHeight(c[0]), c[1]) << c[0];
}

TEST(Visualgadget, GetTextLeft)
{
    const TRect cell{10, 0, 110, 20};   // 100 wide
    struct Case {
        int width;
        std::uint8_t alignment;
        // For width 40, left alignment gives 10 + 1, right 110 - 40 - 1 = 69, centre 10 + 60 / 2 =
        // 40. Right-aligned or centred text that is too wide stays at the cell's left edge, 10,
        // and alignment 7 falls back to left.
        int left;
    } cases[] = {
        {40, 0, 11}, {40, 1, 69}, {40, 2, 40}, {41, 2, 39}, {40, 7, 11},
        {99, 1, 10}, {100, 1, 10}, {150, 1, 10}, {101, 2, 10}, {150, 2, 10}, {150, 0, 11},
    };
    for (const Case& c : cases) {
        int width = c.width;
        EXPECT_EQ(GetTextLeft(width, cell, c.alignment), c.left) << c.width << "/" << int(c.alignment);
    }
}

TEST(Visualgadget, SplitCellText)
{
    const QString twoLines = QStringLiteral("a\vb");
    EXPECT_EQ(SplitCellText(twoLines, true), QStringLiteral("a"));
    EXPECT_EQ(SplitCellText(twoLines, false), QStringLiteral("b"));
    // Only the first '\v' splits; a later one stays in the second part.
    EXPECT_EQ(SplitCellText(QStringLiteral("12:00:00\v21 дек 26\vx"), false), QStringLiteral("21 дек 26\vx"));
    EXPECT_EQ(SplitCellText(QStringLiteral("whole"), true), QStringLiteral("whole"));
    EXPECT_EQ(SplitCellText(QStringLiteral("whole"), false), QStringLiteral("whole"));
    EXPECT_EQ(SplitCellText(QStringLiteral("\v"), true), QString());
}

TEST(Visualgadget, GetRowHeight)
{
    EXPECT_EQ(GetRowHeight(true, -14), 21);
    // The values with false fit the height plus its scaled height plus 6: 14 + 11 + 6 = 31.
    EXPECT_EQ(GetRowHeight(false, -14), 31);
    EXPECT_EQ(GetRowHeight(true, -16), 23);
    EXPECT_EQ(GetRowHeight(false, -16), 35);
}
