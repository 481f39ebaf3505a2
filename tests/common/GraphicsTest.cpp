/*
 * Checks the colour and font values that need no Qt GUI class. A TColor keeps red in its lowest
 * byte and marks system colours in its top byte, and the name and tag parsers build on that
 * layout.
 */
#include "common/Graphics.h"

#include <gtest/gtest.h>

TEST(Graphics, ColourLayoutIsBlueGreenRed)
{
    EXPECT_EQ(RGBColor(255, 0, 0), clRed);
    EXPECT_EQ(RGBColor(0, 0, 255), clBlue);
    EXPECT_EQ(RGBColor(0xAA, 0xD7, 0xAF), 11524010);   // the grid-line colour 0xAFD7AA
    EXPECT_EQ(GetRValue(0xAFD7AA), 0xAA);
    EXPECT_EQ(GetBValue(0xAFD7AA), 0xAF);
    EXPECT_EQ(clBtnFace, TColor(0xFF00000Fu));
    // The same bits read as a signed number: 0xFF00000F is 15 - 16777216.
    EXPECT_EQ(clBtnFace, -16777201);
    EXPECT_TRUE(IsSysColor(clWindowText));
    EXPECT_FALSE(IsSysColor(clNone));
}

TEST(Graphics, ColourNames)
{
    TColor c = 1;
    EXPECT_TRUE(IdentToColor(QStringLiteral("clRed"), c));
    EXPECT_EQ(c, 0x0000FF);
    EXPECT_TRUE(IdentToColor(QStringLiteral("CLMONEYGREEN"), c));
    EXPECT_EQ(c, 0xC0DCC0);
    EXPECT_TRUE(IdentToColor(QStringLiteral("clMenuBar"), c));
    EXPECT_EQ(c, TColor(0xFF00001Eu));
    EXPECT_TRUE(IdentToColor(QStringLiteral("cl3DDkShadow"), c));
    EXPECT_EQ(c, TColor(0xFF000015u));
    EXPECT_FALSE(IdentToColor(QStringLiteral("clCyan"), c));
    // The "cl" prefix is required here, though its case doesn't matter. Tag values below are
    // written without it.
    EXPECT_FALSE(IdentToColor(QStringLiteral("Red"), c));

    QString name;
    EXPECT_TRUE(ColorToIdent(clSkyBlue, name));
    EXPECT_EQ(name, QStringLiteral("clSkyBlue"));
    EXPECT_FALSE(ColorToIdent(0x123456, name));
}

// Black is returned both for an unknown name, with ok true, and for a malformed number, with ok
// false, so the flag alone tells them apart. A leading digit makes the value a number: "12AB"
// fails as one, and 2147483648 fails because it is one above the largest signed 32-bit value.
TEST(Graphics, TagColourValues)
{
    struct Case {
        const char* value;
        TColor colour;
        bool ok;
    } cases[] = {
        {"", TColor(0x80000000u), true},
        {"RED", clRed, true}, {"red", clRed, true}, {"Black", clBlack, true}, {"MAROON", clMaroon, true},
        {"255", 255, true}, {"11524010", 0xAFD7AA, true}, {"0", 0, true},
        {"0X0000FF", clRed, true}, {"0xff00000f", clBtnFace, true},
        {"2147483647", 0x7FFFFFFF, true},
        {"CYAN", clBlack, true},                 // no such name
        {"-16777201", clBlack, true},            // a negative number reads as a name
        {"BTNFACE", clBtnFace, true}, {"NONE", clNone, true},
        {"12AB", clBlack, false}, {"2147483648", clBlack, false}, {"0X", clBlack, false},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(TagColorValue(QString::fromUtf8(c.value), &ok), c.colour) << c.value;
        EXPECT_EQ(ok, c.ok) << c.value;
    }
}

TEST(Graphics, FontStyles)
{
    TFont f;
    EXPECT_FALSE(f.Has(fsBold));
    f.Set(fsBold, true);
    f.Set(fsUnderline, true);
    EXPECT_TRUE(f.Has(fsBold));
    EXPECT_TRUE(f.Has(fsUnderline));
    EXPECT_FALSE(f.Has(fsItalic));
    // Clearing one style must leave the other bit alone.
    f.Set(fsBold, false);
    EXPECT_EQ(f.Style, fsUnderline);
}
