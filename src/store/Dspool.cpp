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
    TFreeBlock* NextBatch; // in the first block of a batch on a shared list (every block has room)
};
static_assert(sizeof(TFreeBlock) <= 16, "the smallest block holds a free block");

struct TSizeClass {
    TFreeBlock* Batches = nullptr; // chains of blocks handed back by threads, taken whole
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
TSizeClass g_classes[ClassCount]; // shared by all threads, under g_lock

inline size_t ClassOf(size_t size) { return (size + Granule - 1) / Granule - 1; }

// Each thread keeps a short free list per size class and takes or gives back blocks in batches, so
// that the shared lock (whose atomic exchange waits for every pending store of the record just built)
// is taken once per batch rather than once per block. A thread that frees far more than it makes
// hands the surplus back, so a table freed on one thread feeds the next load on another.
constexpr size_t Batch = 64;

struct TLocalClass {
    TFreeBlock* Free = nullptr;
    size_t Count = 0;
};

struct TLocalCache {
    TLocalClass Classes[ClassCount];
    bool Registered = false;
    bool Ended = false; // the thread is ending: every block goes straight to the shared lists
};

thread_local TLocalCache t_cache; // trivially made and destroyed: no guard on each access

// Moves up to `count` blocks from the head of a local list to the class's shared batches, as one
// batch: taking it again costs no walk through blocks that may have left the cache.
void GiveBack(size_t index, TLocalClass& local, size_t count)
{
    TFreeBlock* first = local.Free;
    if (!first)
        return;
    TFreeBlock* last = first;
    size_t moved = 1;
    for (; moved < count && last->Next; ++moved)
        last = last->Next;
    local.Free = last->Next;
    local.Count = local.Free && local.Count > moved ? local.Count - moved : 0;
    last->Next = nullptr;
    TSizeClass& c = g_classes[index];
    g_lock.lock();
    first->NextBatch = c.Batches;
    c.Batches = first;
    g_lock.unlock();
}

// Returns a thread's blocks to the shared lists when the thread ends.
struct TLocalCacheReturn {
    ~TLocalCacheReturn()
    {
        for (size_t index = 0; index < ClassCount; ++index) {
            TLocalClass& local = t_cache.Classes[index];
            if (local.Free)
                GiveBack(index, local, SIZE_MAX);
        }
        t_cache.Registered = false;
        t_cache.Ended = true;
    }
};

void RegisterCache()
{
    thread_local TLocalCacheReturn giveBackAtExit;
    (void)giveBackAtExit;
    t_cache.Registered = true;
}

// Fills an empty local list with up to a batch of blocks: freed ones first, else new ones cut from the
// class's chunk. Gives the first block, which is not put on the list.
void* Refill(size_t index, TLocalClass& local)
{
    const size_t blockBytes = (index + 1) * Granule;
    TSizeClass& c = g_classes[index];
    g_lock.lock();
    if (TFreeBlock* batch = c.Batches) {
        c.Batches = batch->NextBatch;
        g_lock.unlock();
        local.Free = batch->Next;
        local.Count = Batch - 1; // a batch may be shorter: the count only paces the giving back
        return batch;
    }
    if (TFreeBlock* block = c.Free) {
        TFreeBlock* last = block;
        size_t taken = 1;
        while (taken < Batch && last->Next) {
            last = last->Next;
            ++taken;
        }
        c.Free = last->Next;
        g_lock.unlock();
        last->Next = nullptr;
        local.Free = block->Next;
        local.Count = taken - 1;
        return block;
    }
    if (size_t(c.BumpEnd - c.Bump) < Batch * blockBytes) {
        // The chunk is never given back: it serves this size class for the life of the process. What
        // is left of the previous one goes to the free list.
        char* chunk = static_cast<char*>(std::malloc(ChunkBytes));
        if (!chunk) {
            g_lock.unlock();
            throw std::bad_alloc();
        }
        for (; size_t(c.BumpEnd - c.Bump) >= blockBytes; c.Bump += blockBytes) {
            auto* rest = reinterpret_cast<TFreeBlock*>(c.Bump);
            rest->Next = c.Free;
            c.Free = rest;
        }
        c.Bump = chunk;
        c.BumpEnd = chunk + ChunkBytes;
    }
    char* slice = c.Bump;
    c.Bump += Batch * blockBytes;
    g_lock.unlock();
    // The slice's blocks go on the local list in address order.
    TFreeBlock* head = nullptr;
    for (size_t i = Batch - 1; i >= 1; --i) {
        auto* block = reinterpret_cast<TFreeBlock*>(slice + i * blockBytes);
        block->Next = head;
        head = block;
    }
    local.Free = head;
    local.Count = Batch - 1;
    return slice;
}

// One block straight from the shared lists, for a thread that is ending.
void* SharedAllocate(size_t index)
{
    const size_t blockBytes = (index + 1) * Granule;
    TSizeClass& c = g_classes[index];
    g_lock.lock();
    if (TFreeBlock* block = c.Free) {
        c.Free = block->Next;
        g_lock.unlock();
        return block;
    }
    if (TFreeBlock* batch = c.Batches) {
        TFreeBlock* rest = batch->Next;
        if (rest) {
            rest->NextBatch = batch->NextBatch;
            c.Batches = rest;
        } else {
            c.Batches = batch->NextBatch;
        }
        g_lock.unlock();
        return batch;
    }
    if (size_t(c.BumpEnd - c.Bump) < blockBytes) {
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

void SharedRelease(size_t index, TFreeBlock* block) noexcept
{
    TSizeClass& c = g_classes[index];
    g_lock.lock();
    block->Next = c.Free;
    c.Free = block;
    g_lock.unlock();
}

// The paths of Allocate past the thread's own list, kept out of line so that taking a block from
// the list saves and restores no registers.
[[gnu::noinline]] void* AllocateSlow(size_t index)
{
    if (t_cache.Ended)
        return SharedAllocate(index);
    if (!t_cache.Registered)
        RegisterCache();
    return Refill(index, t_cache.Classes[index]);
}

} // namespace

namespace RecPool {

bool Pooled() noexcept
{
    return MIRVALE_REC_POOL != 0;
}

void* Allocate(size_t size)
{
    if (!MIRVALE_REC_POOL || size == 0 || size > LargestPooled)
        return ::operator new(size);
    const size_t index = ClassOf(size);
    TLocalClass& local = t_cache.Classes[index];
    if (TFreeBlock* block = local.Free) {
        local.Free = block->Next;
        --local.Count;
        // The list may run through freed blocks that have left the cache: the next one is fetched
        // now, so that the next allocation does not wait for it.
        if (local.Free)
            __builtin_prefetch(local.Free, 1);
        return block;
    }
    return AllocateSlow(index);
}

void Release(void* block, size_t size) noexcept
{
    if (!block)
        return;
    if (!MIRVALE_REC_POOL || size == 0 || size > LargestPooled) {
        ::operator delete(block);
        return;
    }
    const size_t index = ClassOf(size);
    auto* free = static_cast<TFreeBlock*>(block);
    if (!t_cache.Registered) {
        if (t_cache.Ended) {
            SharedRelease(index, free);
            return;
        }
        RegisterCache();
    }
    TLocalClass& local = t_cache.Classes[index];
    free->Next = local.Free;
    local.Free = free;
    if (++local.Count >= 2 * Batch)
        GiveBack(index, local, Batch);
}

} // namespace RecPool
