/*
 * Swaps "<" and TagQuoteChar one for one, so length and character positions stay the same.
 */
#include "platform/TagText.h"

UnicodeString QuoteTagText(const UnicodeString& text)
{
    UnicodeString r = text;
    r.replace(QChar('<'), QChar(TagQuoteChar));
    return r;
}

UnicodeString UnquoteTagText(const UnicodeString& text)
{
    UnicodeString r = text;
    r.replace(QChar(TagQuoteChar), QChar('<'));
    return r;
}
