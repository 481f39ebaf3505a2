#include "store/Dspool.h"
#include "store/Dsusual.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

// Blocks of every pooled size and beyond: each is distinct, aligned for any record member and keeps
// what is written into it while other blocks come and go.
TEST(RecPoolTest, BlocksAreDistinctAlignedAndKeepTheirBytes)
{
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (size_t size = 1; size <= 700; size += 7)
        for (int k = 0; k < 3; ++k) {
            auto* p = static_cast<unsigned char*>(RecPool::Allocate(size));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
            std::memset(p, int(size & 0xFF), size);
            blocks.emplace_back(p, size);
        }
    std::set<unsigned char*> distinct;
    for (const auto& [p, size] : blocks)
        distinct.insert(p);
    EXPECT_EQ(distinct.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); i += 2)
        RecPool::Release(blocks[i].first, blocks[i].second);
    for (size_t i = 1; i < blocks.size(); i += 2)
        for (size_t b = 0; b < blocks[i].second; ++b)
            ASSERT_EQ(blocks[i].first[b], (blocks[i].second & 0xFF)) << "size " << blocks[i].second;
    for (size_t i = 1; i < blocks.size(); i += 2)
        RecPool::Release(blocks[i].first, blocks[i].second);
}

// Records made and freed on several threads at once (a table loads on one thread while another frees
// its own records) never share a block.
TEST(RecPoolTest, ThreadsMakingAndFreeingRecordsNeverShareABlock)
{
    auto work = [](int32_t seed, bool* ok) {
        std::vector<TRec*> recs;
        for (int round = 0; round < 20; ++round) {
            for (int32_t i = 0; i < 500; ++i)
                recs.push_back(new TRec(seed * 100000 + i));
            for (int32_t i = 0; i < 500; ++i)
                if (recs[size_t(i)]->Code != seed * 100000 + i)
                    *ok = false;
            for (TRec* r : recs)
                delete r;
            recs.clear();
        }
    };
    bool ok[4] = {true, true, true, true};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 4; ++t)
        threads.emplace_back(work, t + 1, &ok[t]);
    for (auto& t : threads)
        t.join();
    for (bool b : ok)
        EXPECT_TRUE(b);
}

// A table made on one thread and freed on another, load after load: the freed blocks serve the next
// loads, so the memory in use stays that of a few tables.
TEST(RecPoolTest, BlocksFreedOnAnotherThreadServeTheNextLoads)
{
    if (!RecPool::Pooled())
        GTEST_SKIP() << "blocks come from the global heap";
    constexpr int Records = 5000;
    std::set<void*> seen;
    std::vector<TRec*> recs;
    for (int load = 0; load < 20; ++load) {
        std::thread maker([&] {
            for (int32_t i = 0; i < Records; ++i)
                recs.push_back(new TRec(i + 1));
        });
        maker.join();
        for (TRec* r : recs)
            seen.insert(r);
        // Freed on this long-lived thread, or on one that ends when it is done.
        auto freeAll = [&] {
            for (TRec* r : recs)
                delete r;
        };
        if (load % 2 == 0)
            freeAll();
        else
            std::thread(freeAll).join();
        recs.clear();
    }
    EXPECT_LT(seen.size(), size_t(4 * Records));
}

} // namespace
