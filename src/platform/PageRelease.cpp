#include "platform/PageRelease.h"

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
    if (p < released_ + Step || p > end_)
        return;
    ReleaseReadPages(released_, p);
    // The partial page before p stays: its rest has not been read yet.
    released_ = p - (reinterpret_cast<uintptr_t>(p) % PageSize());
}
