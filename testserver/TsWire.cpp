/*
 * Turns frame bytes into numbers and strings and back. A reader moves one position forward over
 * memory it does not own, and its reads and skips pass a bounds check before they touch the data;
 * a writer appends to a vector of its own. TsBuildFrame puts the eight header bytes before a body,
 * and TsParseHeader takes the same layout apart. The hex helpers convert bytes to readable text
 * and back.
 */
#include "TsWire.h"

#include <cctype>

// The host is little-endian (x86-64, arm64 Linux); values are copied as they lie.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian host expected");

void TTsReader::Need(size_t count) const
{
    // Compared with what is left rather than as pos_ + count, which could wrap around for a huge
    // count.
    if (count > Left())
        throw TTsFormatError("body ends at " + std::to_string(size_) + " bytes, " + std::to_string(count)
                             + " more needed at offset " + std::to_string(pos_));
}

void TTsReader::Raw(void* target, size_t count)
{
    Need(count);
    std::memcpy(target, data_ + pos_, count);
    pos_ += count;
}

void TTsReader::Skip(size_t count)
{
    Need(count);
    pos_ += count;
}

uint8_t TTsReader::U8() { uint8_t v; Raw(&v, 1); return v; }
int16_t TTsReader::I16() { int16_t v; Raw(&v, 2); return v; }
uint16_t TTsReader::U16() { uint16_t v; Raw(&v, 2); return v; }
int32_t TTsReader::I32() { int32_t v; Raw(&v, 4); return v; }
uint32_t TTsReader::U32() { uint32_t v; Raw(&v, 4); return v; }
int64_t TTsReader::I64() { int64_t v; Raw(&v, 8); return v; }
double TTsReader::F64() { double v; Raw(&v, 8); return v; }

std::string TTsReader::Str()
{
    int32_t n = I32();
    if (n < 0)
        throw TTsFormatError("negative string length " + std::to_string(n));
    // Checked before the string is built, so a short body that announces 2000000000 bytes is
    // refused without that much memory being allocated.
    Need(size_t(n));
    std::string s(reinterpret_cast<const char*>(data_ + pos_), size_t(n));
    pos_ += size_t(n);
    return s;
}

void TTsReader::ExpectEnd(const char* what) const
{
    if (!AtEnd())
        throw TTsFormatError(std::string(what) + ": " + std::to_string(Left()) + " unexpected trailing bytes");
}

void TTsWriter::Put(const void* data, size_t count)
{
    auto p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + count);
}

void TTsWriter::Str(const std::string& cp1251)
{
    I32(int32_t(cp1251.size()));
    Put(cp1251.data(), cp1251.size());
}

// The caller must supply eight readable bytes. 5F 10 05 00 01 00 00 00 gives marker 0x5F, code 16,
// seq 5 and length 1; neither marker nor length is judged here.
TTsFrameHeader TsParseHeader(const uint8_t* b)
{
    TTsFrameHeader h;
    h.marker = b[0];
    h.code = b[1];
    std::memcpy(&h.seq, b + 2, 2);
    std::memcpy(&h.length, b + 4, 4);
    return h;
}

TTsBytes TsBuildFrame(uint8_t marker, uint8_t code, uint16_t seq, const TTsBytes& body)
{
    TTsWriter w;
    w.U8(marker);
    w.U8(code);
    w.U16(seq);
    w.U32(uint32_t(body.size()));
    w.Append(body);
    // Bytes() returns a reference, so without the move the whole frame would be copied.
    return std::move(w.Bytes());
}

TTsBytes TsErrorBody(int32_t code, const std::string& cp1251Text)
{
    TTsWriter w;
    w.I32(code);
    w.Str(cp1251Text);
    return std::move(w.Bytes());
}

std::string TsHex(const uint8_t* data, size_t size, const char* separator)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(size * 3);
    for (size_t i = 0; i < size; ++i) {
        if (i)
            s += separator;
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

// high holds the first digit of a pair, or -1 between pairs: "5C" stores 5, then pushes 5 * 16 +
// 12 = 92. White space is skipped even inside a pair.
TTsBytes TsFromHex(const std::string& text)
{
    TTsBytes out;
    int high = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            throw std::invalid_argument(std::string("not a hex digit: ") + c);
        if (high < 0) {
            high = v;
        } else {
            out.push_back(uint8_t(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits");
    return out;
}
