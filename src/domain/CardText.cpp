/*
 * Turns record text and a named style into tagged text for cards; the style is looked up on each
 * call, so no style is kept here.
 */
#include "domain/CardText.h"

#include "common/StyleTable.h"
#include "common/Utilslib.h"
#include "platform/TagText.h"

UnicodeString CardStyled(const UnicodeString& styleName, const UnicodeString& recordText)
{
    const TTextStyle style = TStyleTable::Get(styleName);
    return FormatTagTextColor(style.TextColor, QuoteTagText(recordText), &style.Font);
}

UnicodeString CardPlain(const UnicodeString& recordText)
{
    return QuoteTagText(recordText);
}

UnicodeString CardBlack()
{
    return FormatTagText(QStringLiteral("Black"), UnicodeString(), nullptr);
}
