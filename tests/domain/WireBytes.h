#pragma once
// Records of the binary record format spelled out field by field: table id, entry count, then
// (id, type, value) entries, little-endian. Tests write expected bytes with it by hand.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class TWireRec {
public:
    explicit TWireRec(uint8_t table) { bytes_ = {table, 0, 0}; }

    TWireRec& Int(int16_t id, int32_t v, uint8_t type = 1) { Head(id, type); Raw(&v, 4); return *this; }
    TWireRec& Link(int16_t id, int32_t v) { return Int(id, v, 7); }
    TWireRec& Dbl(int16_t id, double v, uint8_t type = 2) { Head(id, type); Raw(&v, 8); return *this; }
    TWireRec& Time(int16_t id, double v) { return Dbl(id, v, 3); }
    TWireRec& Int64(int16_t id, int64_t v) { Head(id, 8); Raw(&v, 8); return *this; }
    // cp1251 bytes as they stand.
    TWireRec& Str(int16_t id, const std::string& s)
    {
        Head(id, 4);
        const int32_t n = int32_t(s.size());
        Raw(&n, 4);
        Raw(s.data(), s.size());
        return *this;
    }
    // Digit count, the given leading bytes, the rest of the 64 data bytes '0'.
    TWireRec& Bin(int16_t id, uint8_t digits, const Bytes& data)
    {
        Head(id, 10);
        bytes_.push_back(digits);
        Bytes block(64, '0');
        std::memcpy(block.data(), data.data(), data.size());
        Raw(block.data(), 64);
        return *this;
    }
    TWireRec& Slave(int16_t id, const Bytes& block) { Head(id, 9); Raw(block.data(), block.size()); return *this; }

    Bytes Done() const { return bytes_; }

private:
    void Head(int16_t id, uint8_t type)
    {
        Raw(&id, 2);
        bytes_.push_back(type);
        const int16_t n = int16_t(bytes_[1] | bytes_[2] << 8) + 1;
        std::memcpy(&bytes_[1], &n, 2);
    }
    void Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    Bytes bytes_;
};

// int32 count, then the records back to back.
inline Bytes WireBlock(const std::vector<Bytes>& records)
{
    const int32_t n = int32_t(records.size());
    Bytes out(4);
    std::memcpy(out.data(), &n, 4);
    for (const Bytes& r : records)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

// Rows of the vehicle's slave tables with every field, in definition order.
inline Bytes WireEvent(int32_t code, double time, int32_t type, const std::string& text = "E")
{
    return TWireRec(40).Int(4000, code).Int(4001, 3).Int(4006, 0).Str(4002, text).Time(4003, time)
        .Link(4005, type).Done();
}

inline Bytes WireMove(int32_t code, double time, double x, double y, double speed, int32_t flags = 1)
{
    return TWireRec(41).Int(4100, code).Time(4102, time).Dbl(4103, x).Dbl(4104, y).Dbl(4105, speed)
        .Dbl(4106, 90).Dbl(4107, 100).Dbl(4108, 5).Int(4110, flags).Done();
}

inline Bytes WireObd(int32_t code, double time, int32_t parameter, uint8_t value)
{
    return TWireRec(42).Int(4200, code).Time(4202, time).Link(4203, parameter).Bin(4204, 2, {value}).Done();
}
