/*
 * Turns numbers into hex and decimal text, the multi-byte hex form being built by running the
 * single-byte one once per byte.
 */
#include "obd/Xstring.h"

UnicodeString ByteToHex(int value)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    const unsigned byte = static_cast<unsigned>(value) & 0xFFu;
    const QChar text[2] = {QChar(digits[byte >> 4]), QChar(digits[byte & 0xF])};
    return UnicodeString(text, 2);
}

UnicodeString BytesToHex(int value, int count)
{
    UnicodeString text;
    unsigned rest = static_cast<unsigned>(value);
    for (int i = 0; i < count; ++i) {
        // Works from the lowest byte up, so each later byte goes in front: 0x1A2B with count 2
        // gives "2B", then "1A2B".
        text.prepend(ByteToHex(static_cast<int>(rest)));
        rest /= 256;
    }
    return text;
}

UnicodeString NumToStr(int value)
{
    return UnicodeString::number(value);
}

bool StartsWith(const UnicodeString& text, const UnicodeString& prefix)
{
    return text.startsWith(prefix);
}
