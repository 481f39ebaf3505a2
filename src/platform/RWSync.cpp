/*
 * Lets threads share reads and gives writes to one thread at a time, using a read depth per thread
 * and a write depth with its owner. Outermost writes come through here and sleep on changed_ until
 * the releasing calls wake them; nested writes are counted in the header without the mutex.
 */
#include "platform/RWSync.h"

void TMultiReadExclusiveWriteSynchronizer::BeginRead()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    // A thread that already reads passes even when writers wait: queueing it would deadlock, as
    // the writer waits for this very read to end.
    auto it = readers_.find(self);
    if (it != readers_.end()) {
        ++it->second;
        return;
    }
    // The writer may read too; waiting for writeDepth_ to reach 0 would be waiting for itself.
    if (writeDepth_ > 0 && writer_ == self) {
        readers_.emplace(self, 1);
        return;
    }
    // New readers give way to waiting writers so that a writer is not starved.
    changed_.wait(lock, [&] { return writeDepth_ == 0 && waitingWriters_ == 0; });
    readers_.emplace(self, 1);
}

void TMultiReadExclusiveWriteSynchronizer::EndRead()
{
    const auto self = std::this_thread::get_id();
    std::lock_guard lock(mutex_);
    auto it = readers_.find(self);
    if (it == readers_.end())
        return;
    if (--it->second == 0) {
        readers_.erase(it);
        changed_.notify_all();
    }
}

bool TMultiReadExclusiveWriteSynchronizer::BeginFirstWrite()
{
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    auto othersRead = [&] {
        for (const auto& [id, depth] : readers_)
            if (id != self)
                return true;
        return false;
    };
    ++waitingWriters_;
    // The thread's own reads do not count, which lets a sole reader move up to writing.
    changed_.wait(lock, [&] { return writeDepth_ == 0 && !othersRead(); });
    --waitingWriters_;
    writeDepth_ = 1;
    writer_ = self;
    return true;
}

void TMultiReadExclusiveWriteSynchronizer::EndLastWrite()
{
    std::lock_guard lock(mutex_);
    writeDepth_ = 0;
    writer_ = std::thread::id{};
    changed_.notify_all();
}
