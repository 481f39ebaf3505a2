/*
 * Checks a style table reached through static calls, so what one test stores would still be there
 * for the next; both tests therefore clear it at their start and end. The first covers replacing,
 * exact names and the default style returned for a missing name. The second lets three threads
 * read one name while the main thread overwrites and clears it.
 */
#include "common/StyleTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TTextStyle Style(TColor color, int height, TFontStyles bits)
{
    TTextStyle s;
    s.TextColor = color;
    s.Font.Height = height;
    s.Font.Style = bits;
    s.Font.Color = color;
    return s;
}

TEST(StyleTable, SetGetReplaceAndClear)
{
    TStyleTable::Clear();
    EXPECT_EQ(TStyleTable::Get("csColMain").TextColor, clWindowText);
    EXPECT_EQ(TStyleTable::Get("csColMain").Font, TFont());

    TStyleTable::Set("csColMain", Style(clNavy, -14, fsBold));
    TStyleTable::Set("csColTitle", Style(clGreen, -12, 0));
    TStyleTable::Set("csColMain", Style(clMaroon, -18, fsItalic));
    EXPECT_EQ(TStyleTable::Get("csColMain").TextColor, clMaroon);
    EXPECT_EQ(TStyleTable::Get("csColMain").Font.Height, -18);
    EXPECT_TRUE(TStyleTable::Get("csColMain").Font.Has(fsItalic));
    EXPECT_EQ(TStyleTable::Get("csColTitle").TextColor, clGreen);
    EXPECT_EQ(TStyleTable::Get("cscolmain").TextColor, clWindowText); // names are exact

    TStyleTable::Clear();
    EXPECT_EQ(TStyleTable::Get("csColTitle").TextColor, clWindowText);
}

TEST(StyleTable, ReadersOfOtherThreadsSeeWholeStyles)
{
    TStyleTable::Clear();
    const TTextStyle a = Style(clNavy, -14, fsBold);
    const TTextStyle b = Style(clTeal, -20, fsUnderline);
    TStyleTable::Set("csColMain", a);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                const TTextStyle s = TStyleTable::Get("csColMain");
                // A mix of the two styles, such as clNavy with the font of b, counts as torn;
                // clWindowText is let through, since a read just after Clear gets the default.
                if (!(s.TextColor == a.TextColor && s.Font == a.Font) &&
                    !(s.TextColor == b.TextColor && s.Font == b.Font) && s.TextColor != clWindowText)
                    ++torn;
            }
        });
    for (int i = 0; i < 2000; ++i) {
        TStyleTable::Set("csColMain", i % 2 ? a : b);
        // At i = 0 style b is stored and dropped at once, so readers can meet the default until i
        // = 1 stores a.
        if (i % 100 == 0)
            TStyleTable::Clear();
    }
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(torn, 0);
    TStyleTable::Clear();
}

} // namespace
