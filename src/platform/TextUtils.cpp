/*
 * Trims by moving the ends inward and copying what lies between; blank text comes back empty.
 */
#include "platform/TextUtils.h"

namespace {
bool IsTrimmed(QChar c) { return c.unicode() <= 0x20; }
}

UnicodeString Trim(const UnicodeString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && IsTrimmed(text[b]))
        ++b;
    // Stopping at b leaves a length of zero, not a negative one, for blank text.
    while (e > b && IsTrimmed(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

UnicodeString TrimLeft(const UnicodeString& text)
{
    qsizetype b = 0;
    while (b < text.size() && IsTrimmed(text[b]))
        ++b;
    return text.mid(b);
}

UnicodeString TrimRight(const UnicodeString& text)
{
    qsizetype e = text.size();
    while (e > 0 && IsTrimmed(text[e - 1]))
        --e;
    return text.left(e);
}

AnsiString Trim(const AnsiString& bytes)
{
    size_t b = 0, e = bytes.size();
    // Where char is signed, bytes from 0x80 up would otherwise count as negative and be trimmed.
    while (b < e && static_cast<unsigned char>(bytes[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(bytes[e - 1]) <= 0x20)
        --e;
    return bytes.substr(b, e - b);
}
