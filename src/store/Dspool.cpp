#include "store/Dspool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MIRVALE_REC_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MIRVALE_REC_POOL 0
#endif
#endif
#ifndef MIRVALE_REC_POOL
#define MIRVALE_REC_POOL 1
#endif

namespace {

constexpr size_t Granule = 16;
constexpr size_t LargestPooled = 512;
constexpr size_t ClassCount = LargestPooled / Granule;
constexpr size_t ChunkBytes = 256 * 1024;

struct TFreeBlock {
    TFreeBlock* Next;
};

struct TSizeClass {
    TFreeBlock* Free = nullptr;
    char* Bump = nullptr;     // unused rest of the class's newest chunk
    char* BumpEnd = nullptr;
};

// Held briefly and mostly by one thread at a time: a spin lock costs less than a mutex here.
class TSpinLock {
public:
    void lock() noexcept
    {
        while (flag_.exchange(true, std::memory_order_acquire))
            while (flag_.load(std::memory_order_relaxed))
                std::this_thread::yield();
    }
    void unlock() noexcept { flag_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> flag_{false};
};

TSpinLock g_lock;
TSizeClass g_classes[ClassCount];

inline size_t ClassOf(size_t size) { return (size + Granule - 1) / Granule - 1; }

} // namespace

namespace RecPool {

void* Allocate(size_t size)
{
    if (!MIRVALE_REC_POOL || size == 0 || size > LargestPooled)
        return ::operator new(size);
    const size_t index = ClassOf(size);
    const size_t blockBytes = (index + 1) * Granule;
    TSizeClass& c = g_classes[index];
    g_lock.lock();
    if (TFreeBlock* block = c.Free) {
        c.Free = block->Next;
        // The list runs through freed blocks that have mostly left the cache: the next one is
        // fetched now, so that the next allocation does not wait for it.
        if (c.Free)
            __builtin_prefetch(c.Free, 1);
        g_lock.unlock();
        return block;
    }
    if (size_t(c.BumpEnd - c.Bump) < blockBytes) {
        // The chunk is never given back: it serves this size class for the life of the process.
        char* chunk = static_cast<char*>(std::malloc(ChunkBytes));
        if (!chunk) {
            g_lock.unlock();
            throw std::bad_alloc();
        }
        c.Bump = chunk;
        c.BumpEnd = chunk + ChunkBytes;
    }
    void* block = c.Bump;
    c.Bump += blockBytes;
    g_lock.unlock();
    return block;
}

void Release(void* block, size_t size) noexcept
{
    if (!block)
        return;
    if (!MIRVALE_REC_POOL || size == 0 || size > LargestPooled) {
        ::operator delete(block);
        return;
    }
    TSizeClass& c = g_classes[ClassOf(size)];
    auto* free = static_cast<TFreeBlock*>(block);
    g_lock.lock();
    free->Next = c.Free;
    c.Free = free;
    g_lock.unlock();
}

} // namespace RecPool
