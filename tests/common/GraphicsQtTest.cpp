#include "common/GraphicsQt.h"

#include <gtest/gtest.h>

TEST(GraphicsQt, ColoursAndFontsConvert)
{
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0xAFD7AA), QColor(0xAA, 0xD7, 0xAF));
    EXPECT_EQ(ToQColor(clWindow), QColor(255, 255, 255));
    EXPECT_EQ(FromQColor(QColor(0x12, 0x34, 0x56)), 0x563412);

    TFont f;
    f.Name = QStringLiteral("DejaVu Sans");
    f.Height = -14;
    f.Style = fsBold | fsItalic;
    const QFont q = ToQFont(f);
    EXPECT_EQ(q.pixelSize(), 14);
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.italic());
    EXPECT_FALSE(q.underline());
    EXPECT_EQ(FromQFont(q), f);
}
