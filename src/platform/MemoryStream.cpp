/*
 * Keeps the bytes in a vector and moves one position through it for both reading and writing.
 */
#include "platform/MemoryStream.h"

#include <algorithm>
#include <cstring>

void TMemoryStream::SetSize(int64_t size)
{
    if (size < 0)
        size = 0;
    // At least doubling the capacity keeps many small extensions from copying the data each time.
    if (size_t(size) > data_.capacity())
        data_.reserve(std::max(size_t(size), data_.capacity() * 2));
    data_.resize(size_t(size));
    if (pos_ > size)
        pos_ = size;
}

void TMemoryStream::Write(const void* buffer, size_t count)
{
    if (count == 0)
        return;
    // The position may lie past the end: writing 2 bytes at 10 into 4 bytes gives size 12, with
    // zeros in 4 to 9.
    const size_t end = size_t(pos_) + count;
    if (end > data_.size()) {
        if (end > data_.capacity())
            data_.reserve(std::max(end, data_.capacity() * 2));
        data_.resize(end);
    }
    std::memcpy(data_.data() + pos_, buffer, count);
    pos_ = int64_t(end);
}

size_t TMemoryStream::Read(void* buffer, size_t count)
{
    if (pos_ >= int64_t(data_.size()))
        return 0;
    const size_t n = std::min(count, data_.size() - size_t(pos_));
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += int64_t(n);
    return n;
}
