#pragma once
// Gives back the memory of a large buffer's part that has been read, while the buffer lives on.
#include <cstddef>

// Releases the whole pages of [from, to) to the system; reading them afterwards gives zeros. Only
// for bytes that nobody reads again (a received answer behind its decoder).
void ReleaseReadPages(const void* from, const void* to);

// Follows a reader through one buffer and releases what lies behind it in steps of a few MB.
class TPageReleaser {
public:
    TPageReleaser(const void* begin, size_t size);
    // The reader has got as far as pos.
    void Reached(const void* pos);

private:
    const char* released_;
    const char* end_;
};

// Memory that grows in place up to a size fixed when it is reserved: the address range is taken at once,
// the memory behind it only as the buffer grows. One thread may so read the bytes already there while
// another extends the buffer behind them; nothing ever moves.
class TReservedBuffer {
public:
    TReservedBuffer() = default;
    ~TReservedBuffer();
    TReservedBuffer(const TReservedBuffer&) = delete;
    TReservedBuffer& operator=(const TReservedBuffer&) = delete;

    // Takes the address range for `capacity` bytes, committing none; false when there is no room.
    bool Reserve(size_t capacity);
    // Commits the first `size` bytes (at most the capacity); false, with nothing changed, without memory.
    bool Grow(size_t size);
    unsigned char* Data() const { return data_; }
    size_t Size() const { return size_; }
    size_t Capacity() const { return capacity_; }

private:
    unsigned char* data_ = nullptr;
    size_t size_ = 0;       // committed bytes, whole pages
    size_t capacity_ = 0;   // reserved bytes, whole pages
};
