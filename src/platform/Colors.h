#pragma once
#include <QColor>
#include <cstdint>

// Colour values of the class library: 0x00BBGGRR for a fixed colour; a value with the top bit set
// names the system colour of its low byte; clNone and clDefault are markers, not colours.
namespace PlatformColor {
constexpr int32_t None = 0x1FFFFFFF;
constexpr int32_t Default = 0x20000000;
}

// A system colour index (low byte of a top-bit value) as the desktop palette draws it.
QColor SystemColor(int index);
// The colour to draw; `fallback` for clNone and clDefault.
QColor ColorToQColor(int32_t color, const QColor& fallback = QColor());
// RGB of a drawn colour back to 0x00BBGGRR.
int32_t QColorToColor(const QColor& color);
