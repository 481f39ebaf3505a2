/*
 * Checks a read/write lock that one thread may enter again in any mix of reading and writing. The
 * tests run threads against one lock and record what they see in atomics, which the main thread
 * checks. Every Begin is paired with an End in reverse order. A broken lock may show as a hang in
 * join and not as a failed check.
 */
#include "platform/RWSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST(RWSync, ReentryMatrixOnOneThread)
{
    TMultiReadExclusiveWriteSynchronizer s;
    // read in read, write in read (sole reader), read in write, write in write
    s.BeginRead();
    s.BeginRead();
    // Allowed because this thread is the only reader; its own two read entries must not block it.
    s.BeginWrite();
    s.BeginRead();
    s.BeginWrite();
    s.EndWrite();
    s.EndRead();
    s.EndWrite();
    s.EndRead();
    s.EndRead();

    // After everything is released another thread gets the write lock at once.
    std::atomic<bool> got{false};
    std::thread t([&] { s.BeginWrite(); got = true; s.EndWrite(); });
    t.join();
    EXPECT_TRUE(got);
}

TEST(RWSync, WriterExcludesReadersAndWritersOfOtherThreads)
{
    TMultiReadExclusiveWriteSynchronizer s;
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    std::atomic<bool> writerActive{false};
    std::atomic<bool> overlap{false};

    auto writer = [&] {
        for (int i = 0; i < 200; ++i) {
            s.BeginWrite();
            // exchange returns the old flag, so true means that another writer is inside; a
            // nonzero inside means a reader is.
            if (writerActive.exchange(true) || inside.load() != 0)
                overlap = true;
            // Yielding while the lock is held gives other threads a chance to run into it.
            std::this_thread::yield();
            writerActive = false;
            s.EndWrite();
        }
    };
    auto reader = [&] {
        for (int i = 0; i < 200; ++i) {
            s.BeginRead();
            if (writerActive.load())
                overlap = true;
            int now = ++inside;
            int m = maxInside.load();
            while (now > m && !maxInside.compare_exchange_weak(m, now)) {}
            std::this_thread::yield();
            --inside;
            s.EndRead();
        }
    };
    std::thread w1(writer), w2(writer), r1(reader), r2(reader), r3(reader);
    w1.join(); w2.join(); r1.join(); r2.join(); r3.join();
    EXPECT_FALSE(overlap);
}

TEST(RWSync, ReadersShareTheLock)
{
    TMultiReadExclusiveWriteSynchronizer s;
    // The main thread keeps its read lock until the other thread has come and gone.
    s.BeginRead();
    std::atomic<bool> otherRead{false};
    std::thread t([&] { s.BeginRead(); otherRead = true; s.EndRead(); });
    t.join(); // would hang if readers excluded each other
    EXPECT_TRUE(otherRead);
    s.EndRead();
}

TEST(RWSync, WriteInReadWaitsForOtherReaders)
{
    TMultiReadExclusiveWriteSynchronizer s;
    std::atomic<bool> otherHolds{false}, release{false}, gotWrite{false};
    std::thread other([&] {
        s.BeginRead();
        otherHolds = true;
        while (!release) std::this_thread::sleep_for(1ms);
        s.EndRead();
    });
    while (!otherHolds) std::this_thread::sleep_for(1ms);
    std::thread upgrader([&] { s.BeginRead(); s.BeginWrite(); gotWrite = true; s.EndWrite(); s.EndRead(); });
    // Gives the upgrader time to reach BeginWrite, where it has to wait for the other reader.
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(gotWrite);
    // Must come before the joins: the other thread holds its read lock until it sees this, and the
    // upgrader waits for that thread.
    release = true;
    other.join();
    upgrader.join();
    EXPECT_TRUE(gotWrite);
}
