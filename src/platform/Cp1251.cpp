/*
 * Converts text between UTF-16 and single-byte Windows-1251 through one table for the upper 128
 * bytes, with ASCII passing through unchanged. Decoding indexes that table directly, while
 * encoding searches a reverse map derived from it, so an edit to the table changes both directions
 * together.
 */
#include "platform/Cp1251.h"

#include <array>
#include <unordered_map>

namespace {

// Bytes 0x80..0xFF. 0x98 is unassigned; it maps to U+0098 as Windows does, so every byte round-trips.
constexpr char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

struct ReverseTable {
    std::unordered_map<char16_t, unsigned char> map;
    ReverseTable()
    {
        // The index plus 0x80 is the byte: U+0410 stands at index 64 and so maps to 0xC0.
        for (int i = 0; i < 128; ++i)
            map.emplace(kHigh[i], static_cast<unsigned char>(0x80 + i));
    }
};

const ReverseTable& Reverse()
{
    // Built on the first call, with initialization guaranteed to run once even under concurrent
    // callers; afterwards it is only read.
    static const ReverseTable table;
    return table;
}

} // namespace

char16_t Cp1251ToUnicode(unsigned char byte)
{
    return byte < 0x80 ? char16_t(byte) : kHigh[byte - 0x80];
}

AnsiString ToCp1251(const UnicodeString& text)
{
    AnsiString out;
    // One byte per UTF-16 unit is the upper bound, so the loop can write by index without growing
    // the buffer.
    out.resize(size_t(text.size()));
    const auto& rev = Reverse().map;
    const QChar* p = text.constData();
    size_t n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = p[i].unicode();
        if (c < 0x80) {
            out[n++] = char(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(p[i + 1].unicode())) {
            out[n++] = '?'; // one character outside the BMP: one '?'
            ++i;
        } else {
            // An unpaired surrogate also lands here, is not found and gives one '?'.
            auto it = rev.find(c);
            out[n++] = it == rev.end() ? '?' : char(it->second);
        }
    }
    // Surrogate pairs take two units but write one byte, so "A" plus one pair shrinks from 3 to 2.
    out.resize(n);
    return out;
}

UnicodeString FromCp1251(std::string_view bytes)
{
    // The uninitialized buffer is filled completely below, since each byte yields exactly one
    // UTF-16 unit.
    UnicodeString out(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* p = out.data();
    for (size_t i = 0; i < bytes.size(); ++i)
        p[i] = QChar(Cp1251ToUnicode(static_cast<unsigned char>(bytes[i])));
    return out;
}
