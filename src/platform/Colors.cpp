/*
 * Converts between 32-bit colour values and QColor. A value is tested for the two markers first,
 * then for the top bit, which sends its low byte through the desktop palette, and is otherwise
 * unpacked as fixed blue-green-red bytes. The way back produces only fixed colours, so a system
 * colour that makes the round trip loses its link to the palette.
 */
#include "platform/Colors.h"

#include <QGuiApplication>
#include <QPalette>

QColor SystemColor(int index)
{
    // Fetched on each call, so a changed desktop palette shows at the next lookup.
    const QPalette pal = QGuiApplication::palette();
    // Several indices share a palette role because the palette has fewer roles; 25 and anything
    // outside 0 to 30 get the plain text colour.
    switch (index) {
    case 0:  return pal.color(QPalette::Button);            // scroll bar
    case 1:  return pal.color(QPalette::Dark);              // desktop
    case 2:  case 27: return pal.color(QPalette::Highlight);       // active caption
    case 3:  case 28: return pal.color(QPalette::Mid);             // inactive caption
    case 4:  case 30: return pal.color(QPalette::Window);          // menu, menu bar
    case 5:  return pal.color(QPalette::Base);              // window
    case 6:  return pal.color(QPalette::Shadow);            // window frame
    case 7:  return pal.color(QPalette::WindowText);        // menu text
    case 8:  return pal.color(QPalette::Text);              // window text
    case 9:  return pal.color(QPalette::HighlightedText);   // caption text
    case 10: case 11: return pal.color(QPalette::Button);   // borders
    case 12: return pal.color(QPalette::Dark);              // app workspace
    case 13: case 29: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);            // button face
    case 16: return pal.color(QPalette::Dark);              // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);
    case 18: return pal.color(QPalette::ButtonText);
    case 19: return pal.color(QPalette::Disabled, QPalette::WindowText);
    case 20: return pal.color(QPalette::Light);             // button highlight
    case 21: return pal.color(QPalette::Shadow);
    case 22: return pal.color(QPalette::Midlight);
    case 23: return pal.color(QPalette::ToolTipText);
    case 24: return pal.color(QPalette::ToolTipBase);
    case 26: return pal.color(QPalette::Link);              // hot light
    default: return pal.color(QPalette::Text);
    }
}

QColor ColorToQColor(int32_t color, const QColor& fallback)
{
    // Must come before the unpacking: both markers have the top bit clear, and None would
    // otherwise come out as white, Default as black.
    if (color == PlatformColor::None || color == PlatformColor::Default)
        return fallback;
    const uint32_t v = static_cast<uint32_t>(color);
    if (v & 0x80000000u)
        return SystemColor(static_cast<int>(v & 0xFFu));
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int32_t QColorToColor(const QColor& color)
{
    // Alpha is dropped, and the top byte stays zero, so the result never reads as a system colour
    // or marker.
    return int32_t(color.red() | (color.green() << 8) | (color.blue() << 16));
}
