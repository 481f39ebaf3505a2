/*
 * Translates colour names to TColor values and back through one constant table, and reads the
 * colour written in a tag. Both lookups scan the table from its start and stop at the first match.
 * The tag reader tries a number when the text starts with a digit and hands other text to the name
 * lookup with the prefix put back.
 */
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
// A name added to or dropped from the table stops the build here, so the count has to be changed
// along with it.
static_assert(std::size(ColorNames) == 52);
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

// Compares the whole value, so a system colour has a name only in the 0xFF0000nn form: 0x80000005
// does not find clWindow. On a miss ident keeps its old text.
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
        // "0xFF000005" is 4278190085 and wraps to the negative value of clWindow; the same number
        // in decimal exceeds 2147483647 and gives black with ok false.
        return good ? TColor(std::uint32_t(v)) : clBlack;
    }
    TColor c = clBlack;
    // "Red" is looked up as "clRed". An unknown name leaves ok true, since ok reports on numbers
    // only.
    if (IdentToColor(QStringLiteral("cl") + value, c))
        return c;
    return clBlack;
}
