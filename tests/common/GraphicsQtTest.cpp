/*
 * Checks the conversions between the TColor and TFont values and their Qt counterparts. System
 * colours are looked up in the application's palette, so one test changes that palette, reads the
 * colours and puts a default one back.
 */
#include "common/GraphicsQt.h"
#include "support/TestApp.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

TEST(GraphicsQt, SystemColoursResolveOneWayOnly)
{
    TestApp();
    QPalette pal = QGuiApplication::palette();
    pal.setColor(QPalette::Base, QColor(0x10, 0x20, 0x30));  // clWindow
    pal.setColor(QPalette::ToolTipBase, QColor(0x40, 0x50, 0x60));  // clInfoBk
    QGuiApplication::setPalette(pal);
    // The lookup gives a plain colour, while clRed and clNone below pass through unchanged.
    EXPECT_EQ(ColorToRGB(clWindow), RGBColor(0x10, 0x20, 0x30));
    EXPECT_EQ(ColorToRGB(clInfoBk), RGBColor(0x40, 0x50, 0x60));
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    // The value conversion and the drawing conversion agree on every system colour.
    for (int i = 0; i <= 30; ++i)
        EXPECT_EQ(ToQColor(SysColor(i)).rgb(), ColorToQColor(SysColor(i)).rgb()) << i;
    QGuiApplication::setPalette(QPalette());
}

TEST(GraphicsQt, ColoursAndFontsConvert)
{
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0xAFD7AA), QColor(0xAA, 0xD7, 0xAF));
    EXPECT_EQ(FromQColor(QColor(0x12, 0x34, 0x56)), 0x563412);

    TFont f;
    f.Name = QStringLiteral("DejaVu Sans");
    // A negative height is a size in pixels, so -14 becomes a pixelSize of 14 and comes back as
    // -14.
    f.Height = -14;
    f.Style = fsBold | fsItalic;
    const QFont q = ToQFont(f);
    EXPECT_EQ(q.pixelSize(), 14);
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.italic());
    EXPECT_FALSE(q.underline());
    EXPECT_EQ(FromQFont(q), f);
}
