/*
 * Manages memory in whole pages, both handing back what a reader has finished with and committing
 * parts of a range reserved earlier. TPageReleaser collects the reader's progress and passes it on
 * to ReleaseReadPages in steps, while TReservedBuffer needs one successful Reserve before Grow can
 * add memory.
 */
#include "platform/PageRelease.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t Step = 4u << 20;

size_t PageSize()
{
    static const size_t size = size_t(sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

void ReleaseReadPages(const void* from, const void* to)
{
    const size_t page = PageSize();
    // The start rounds up and the end rounds down, so pages shared with bytes outside the range
    // stay: with 4096-byte pages, offsets 100 to 9000 release only 4096 to 8192.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + page - 1) / page * page;
    const uintptr_t last = reinterpret_cast<uintptr_t>(to) / page * page;
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

TPageReleaser::TPageReleaser(const void* begin, size_t size)
    : released_(static_cast<const char*>(begin)), end_(static_cast<const char*>(begin) + size)
{
}

void TPageReleaser::Reached(const void* pos)
{
    const char* p = static_cast<const char*>(pos);
    // Progress under 4 MB is left to add up, which keeps the number of system calls low.
    if (p < released_ + Step || p > end_)
        return;
    ReleaseReadPages(released_, p);
    // The partial page before p stays: its rest has not been read yet.
    released_ = p - (reinterpret_cast<uintptr_t>(p) % PageSize());
}

TReservedBuffer::~TReservedBuffer()
{
    if (data_)
        munmap(data_, capacity_);
}

bool TReservedBuffer::Reserve(size_t capacity)
{
    if (data_ || capacity == 0)
        return false;
    const size_t page = PageSize();
    const size_t bytes = (capacity + page - 1) / page * page;
    // No access and no commitment: the range costs address space only.
    void* range = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED)
        return false;
    data_ = static_cast<unsigned char*>(range);
    capacity_ = bytes;
    return true;
}

bool TReservedBuffer::Grow(size_t size)
{
    if (size <= size_)
        return true;
    if (size > capacity_)
        return false;
    const size_t page = PageSize();
    const size_t bytes = std::min(capacity_, (size + page - 1) / page * page);
    // size_ is zero or whole pages, so this start address is page-aligned, as mprotect requires.
    if (mprotect(data_ + size_, bytes - size_, PROT_READ | PROT_WRITE) != 0)
        return false;
    size_ = bytes;
    return true;
}
