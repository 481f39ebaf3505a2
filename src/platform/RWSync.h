#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

// Multi-reader, single-writer lock, re-entrant for the holding thread:
// read in read, write in write, read in write, and write in read when this
// thread is the only reader. Between threads, a writer excludes everybody.
class TMultiReadExclusiveWriteSynchronizer {
public:
    TMultiReadExclusiveWriteSynchronizer() = default;
    TMultiReadExclusiveWriteSynchronizer(const TMultiReadExclusiveWriteSynchronizer&) = delete;
    TMultiReadExclusiveWriteSynchronizer& operator=(const TMultiReadExclusiveWriteSynchronizer&) = delete;

    void BeginRead();
    void EndRead();
    // Always true: the write lock is obtained without giving up the read locks held.
    bool BeginWrite()
    {
        // Re-entry by the writing thread is the common case (a writer's own helpers lock again): no
        // mutex and no locked instruction. Only that thread changes the depth while it holds the lock.
        if (writer_.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
            writeDepth_.store(writeDepth_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return true;
        }
        return BeginFirstWrite();
    }
    void EndWrite()
    {
        if (writer_.load(std::memory_order_relaxed) != std::this_thread::get_id())
            return;
        if (const int depth = writeDepth_.load(std::memory_order_relaxed); depth > 1) {
            writeDepth_.store(depth - 1, std::memory_order_relaxed);
            return;
        }
        EndLastWrite();
    }

private:
    bool BeginFirstWrite();
    void EndLastWrite();

    std::mutex mutex_;
    std::condition_variable changed_;
    // The writing thread re-enters its write lock without the mutex: only that thread ever
    // stores its own id in writer_, so seeing it there means it holds the lock.
    std::atomic<std::thread::id> writer_{};
    std::atomic<int> writeDepth_{0};
    int waitingWriters_ = 0;
    std::unordered_map<std::thread::id, int> readers_; // thread -> read depth (outside its own write)
};
