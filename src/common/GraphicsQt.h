#pragma once
// Conversions between the class library's colours and fonts and Qt's; needs QtGui.
#include "common/Graphics.h"
#include "platform/Colors.h"

#include <QColor>
#include <QFont>

inline TColor FromQColor(const QColor& color);

// RGB of a colour: a system colour as the desktop draws it (SystemColor), any other unchanged.
inline TColor ColorToRGB(TColor color)
{
    return IsSysColor(color) ? FromQColor(SystemColor(color & 0xFF)) : color;
}

inline QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

inline TColor FromQColor(const QColor& color)
{
    return RGBColor(color.red(), color.green(), color.blue());
}

// Height < 0 is a pixel height; a positive height (cell height) is taken as pixels too.
inline QFont ToQFont(const TFont& font)
{
    QFont f(font.Name);
    f.setPixelSize(font.Height < 0 ? -font.Height : (font.Height > 0 ? font.Height : 11));
    f.setBold(font.Has(fsBold));
    f.setItalic(font.Has(fsItalic));
    f.setUnderline(font.Has(fsUnderline));
    f.setStrikeOut(font.Has(fsStrikeOut));
    return f;
}

inline TFont FromQFont(const QFont& qf, TColor color = clWindowText)
{
    TFont f;
    f.Name = qf.family();
    f.Height = qf.pixelSize() > 0 ? -qf.pixelSize() : -qRound(qf.pointSizeF() * 96.0 / 72.0);
    f.Color = color;
    f.Set(fsBold, qf.bold());
    f.Set(fsItalic, qf.italic());
    f.Set(fsUnderline, qf.underline());
    f.Set(fsStrikeOut, qf.strikeOut());
    return f;
}
