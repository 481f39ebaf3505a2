#pragma once
// Byte forms of stored OBD values, and a decoder fed from an exactly-sized heap copy so that a
// read past the given bytes shows under a sanitizer.
#include "obd/Obdparam.h"

#include <QString>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

using TBytes = std::vector<uint8_t>;

inline TBytes Le32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

inline TBytes LeDoubles(std::initializer_list<double> values)
{
    TBytes out;
    for (double d : values) {
        const uint64_t bits = std::bit_cast<uint64_t>(d);
        for (int i = 0; i < 8; ++i)
            out.push_back(uint8_t(bits >> (8 * i)));
    }
    return out;
}

// UTF-16LE characters; a closing zero character when `terminated`.
inline TBytes Utf16(const QString& text, bool terminated = true)
{
    TBytes out;
    for (QChar c : text) {
        out.push_back(uint8_t(c.unicode()));
        out.push_back(uint8_t(c.unicode() >> 8));
    }
    if (terminated)
        out.insert(out.end(), {0, 0});
    return out;
}

inline void SetBytes(TOBDParam& param, const TBytes& bytes)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    param.SetBinary(copy.get(), static_cast<int>(bytes.size()));
}

inline std::unique_ptr<TOBDParam> Decode(unsigned code, const TBytes& bytes)
{
    std::unique_ptr<TOBDParam> param(CreateOBDParam(code));
    if (param)
        SetBytes(*param, bytes);
    return param;
}

inline TBytes BinaryOf(const TOBDParam& param)
{
    TBytes out(static_cast<size_t>(param.GetValueSize()));
    param.GetBinary(out.data());
    return out;
}

inline QString Unit(const TOBDParam& param, int index = 0)
{
    return QString::fromUtf16(param.GetUnit(index));
}
