#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Growable byte stream with a position; writes past the end extend it.
class TMemoryStream {
public:
    TMemoryStream() = default;

    const uint8_t* Memory() const { return data_.data(); }
    uint8_t* Memory() { return data_.data(); }
    int64_t Size() const { return int64_t(data_.size()); }
    int64_t Position() const { return pos_; }
    void SetPosition(int64_t pos) { pos_ = pos < 0 ? 0 : pos; }
    // Grows with zero bytes or truncates; the position is kept inside the new size.
    void SetSize(int64_t size);
    void Clear() { data_.clear(); pos_ = 0; }
    void Reserve(int64_t size) { data_.reserve(size_t(size)); }

    void Write(const void* buffer, size_t count);
    // Reads up to count bytes from the position; returns how many were read.
    size_t Read(void* buffer, size_t count);

    template <typename T> void WriteValue(const T& value) { Write(&value, sizeof(T)); }

    std::vector<uint8_t>& Bytes() { return data_; }
    const std::vector<uint8_t>& Bytes() const { return data_; }

private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};
