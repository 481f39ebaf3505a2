#include "common/Graphics.h"

#include <iterator>

namespace {
struct NamedColor {
    const char16_t* name;
    TColor value;
};

const NamedColor ColorNames[] = {
    {u"clBlack", clBlack}, {u"clMaroon", clMaroon}, {u"clGreen", clGreen}, {u"clOlive", clOlive},
    {u"clNavy", clNavy}, {u"clPurple", clPurple}, {u"clTeal", clTeal}, {u"clGray", clGray},
    {u"clSilver", clSilver}, {u"clRed", clRed}, {u"clLime", clLime}, {u"clYellow", clYellow},
    {u"clBlue", clBlue}, {u"clFuchsia", clFuchsia}, {u"clAqua", clAqua}, {u"clWhite", clWhite},
    {u"clMoneyGreen", clMoneyGreen}, {u"clSkyBlue", clSkyBlue}, {u"clCream", clCream},
    {u"clMedGray", clMedGray}, {u"clDefault", clDefault}, {u"clNone", clNone},
    {u"clScrollBar", clScrollBar}, {u"clBackground", clBackground},
    {u"clActiveCaption", clActiveCaption}, {u"clInactiveCaption", clInactiveCaption},
    {u"clMenu", clMenu}, {u"clWindow", clWindow}, {u"clWindowFrame", clWindowFrame},
    {u"clMenuText", clMenuText}, {u"clWindowText", clWindowText}, {u"clCaptionText", clCaptionText},
    {u"clActiveBorder", clActiveBorder}, {u"clInactiveBorder", clInactiveBorder},
    {u"clAppWorkSpace", clAppWorkSpace}, {u"clHighlight", clHighlight},
    {u"clHighlightText", clHighlightText}, {u"clBtnFace", clBtnFace}, {u"clBtnShadow", clBtnShadow},
    {u"clGrayText", clGrayText}, {u"clBtnText", clBtnText},
    {u"clInactiveCaptionText", clInactiveCaptionText}, {u"clBtnHighlight", clBtnHighlight},
    {u"cl3DDkShadow", cl3DDkShadow}, {u"cl3DLight", cl3DLight}, {u"clInfoText", clInfoText},
    {u"clInfoBk", clInfoBk}, {u"clHotLight", clHotLight},
    {u"clGradientActiveCaption", clGradientActiveCaption},
    {u"clGradientInactiveCaption", clGradientInactiveCaption},
    {u"clMenuHighlight", clMenuHighlight}, {u"clMenuBar", clMenuBar},
};
static_assert(std::size(ColorNames) == 52);

// Default colours of the Windows system palette (as RGB), indexed by system colour number;
// index 25 has no colour.
constexpr TColor SystemPalette[31] = {
    RGBColor(200, 200, 200), RGBColor(0, 0, 0),       RGBColor(153, 180, 209), RGBColor(191, 205, 219),
    RGBColor(240, 240, 240), RGBColor(255, 255, 255), RGBColor(100, 100, 100), RGBColor(0, 0, 0),
    RGBColor(0, 0, 0),       RGBColor(0, 0, 0),       RGBColor(180, 180, 180), RGBColor(244, 247, 252),
    RGBColor(171, 171, 171), RGBColor(51, 153, 255),  RGBColor(255, 255, 255), RGBColor(240, 240, 240),
    RGBColor(160, 160, 160), RGBColor(109, 109, 109), RGBColor(0, 0, 0),       RGBColor(67, 78, 84),
    RGBColor(255, 255, 255), RGBColor(105, 105, 105), RGBColor(227, 227, 227), RGBColor(0, 0, 0),
    RGBColor(255, 255, 225), RGBColor(0, 0, 0),       RGBColor(0, 102, 204),   RGBColor(185, 209, 234),
    RGBColor(215, 228, 242), RGBColor(51, 153, 255),  RGBColor(240, 240, 240),
};
}

bool IdentToColor(const UnicodeString& ident, TColor& color)
{
    for (const NamedColor& c : ColorNames) {
        if (ident.compare(QString::fromUtf16(c.name), Qt::CaseInsensitive) == 0) {
            color = c.value;
            return true;
        }
    }
    return false;
}

bool ColorToIdent(TColor color, UnicodeString& ident)
{
    for (const NamedColor& c : ColorNames) {
        if (c.value == color) {
            ident = QString::fromUtf16(c.name);
            return true;
        }
    }
    return false;
}

TColor TagColorValue(const UnicodeString& value, bool* ok)
{
    if (ok)
        *ok = true;
    if (value.isEmpty())
        return TColor(0x80000000u);
    if (value[0] >= u'0' && value[0] <= u'9') {
        bool good = false;
        qint64 v = 0;
        // decimal up to 2^31 - 1; hexadecimal takes all 32 bits, so it may spell a system colour
        if (value.size() > 2 && value[1].toUpper() == u'X' && value[0] == u'0')
            good = (v = value.mid(2).toLongLong(&good, 16), good) && v >= 0 && v <= 0xFFFFFFFFLL;
        else
            good = (v = value.toLongLong(&good, 10), good) && v >= 0 && v <= 0x7FFFFFFFLL;
        if (ok)
            *ok = good;
        return good ? TColor(std::uint32_t(v)) : clBlack;
    }
    TColor c = clBlack;
    if (IdentToColor(QStringLiteral("cl") + value, c))
        return c;
    return clBlack;
}

TColor ColorToRGB(TColor color)
{
    if (!IsSysColor(color))
        return color;
    const int index = color & 0xFF;
    return index < int(std::size(SystemPalette)) ? SystemPalette[index] : clBlack;
}
