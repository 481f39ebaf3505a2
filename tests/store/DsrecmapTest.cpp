#include "store/Dsrecmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <vector>

namespace {

// Distinct fake record pointers: the map never looks at what they point to.
TRec* R(int32_t code) { return reinterpret_cast<TRec*>(uintptr_t(code) * 16 + 16); }

using TModel = std::map<int32_t, TRec*>;

void ExpectSame(const TRecMap& map, const TModel& model)
{
    ASSERT_EQ(map.size(), model.size());
    ASSERT_EQ(map.empty(), model.empty());
    std::vector<TRecEntry> forward(map.begin(), map.end());
    ASSERT_EQ(forward.size(), model.size());
    size_t i = 0;
    for (const auto& [code, rec] : model) {
        ASSERT_EQ(forward[i].first, code);
        ASSERT_EQ(forward[i].second, rec);
        ++i;
    }
    auto m = model.rbegin();
    for (auto it = map.rbegin(); it != map.rend(); ++it, ++m)
        ASSERT_EQ(it->first, m->first);
    if (!model.empty()) {
        ASSERT_EQ(map.LastCode(), model.rbegin()->first);
    }
}

// What lower_bound gave, as the code there (or a mark for the end).
template <class Map, class It> int64_t CodeAt(const Map& map, It it)
{
    return it == map.end() ? INT64_MAX : int64_t(it->first);
}

} // namespace

// Filled in several orders, then worked on by a long run of random operations, the map answers as
// std::map does: inserts with right and wrong hints, erases by code and by iterator, lookups, and
// both directions of iteration over chunks made, split and emptied.
TEST(RecMap, AnswersAsAnOrderedMapDoes)
{
    std::vector<int32_t> ascending, descending, shuffled, bothEnds;
    for (int32_t i = 0; i < 3000; ++i) {
        ascending.push_back(i * 3);
        descending.push_back((3000 - i) * 3);
    }
    shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (int32_t i = 0; i < 1500; ++i) {
        bothEnds.push_back(5000 + i);
        bothEnds.push_back(4999 - i);
    }
    const struct {
        const char* name;
        std::vector<int32_t> fill;
    } orders[] = {
        {"ascending", ascending},
        {"descending", descending},
        {"shuffled", shuffled},
        {"both ends", bothEnds},
        {"extremes", {INT32_MAX, INT32_MIN, 0, -1, 1, INT32_MAX - 1, INT32_MIN + 1}},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        TRecMap map;
        TModel model;
        for (int32_t code : order.fill) {
            const auto [it, inserted] = map.emplace(code, R(code));
            ASSERT_TRUE(inserted);
            ASSERT_EQ(it->first, code);
            model.emplace(code, R(code));
        }
        ExpectSame(map, model);

        std::mt19937 random(11);
        std::uniform_int_distribution<int32_t> key(-50, 9100);
        for (int step = 0; step < 20000; ++step) {
            const int32_t code = key(random);
            switch (random() % 6) {
            case 0: {
                const auto [it, inserted] = map.emplace(code, R(code));
                ASSERT_EQ(inserted, model.emplace(code, R(code)).second);
                ASSERT_EQ(it->first, code);
                break;
            }
            case 1: {
                // A hint from another code's lower bound: right only now and then.
                const auto it = map.emplace_hint(map.lower_bound(key(random)), code, R(code));
                model.emplace(code, R(code));
                ASSERT_EQ(it->first, code);
                ASSERT_EQ(it->second, model.at(code));
                break;
            }
            case 2:
                ASSERT_EQ(map.erase(code), model.erase(code));
                break;
            case 3: {
                const auto it = map.lower_bound(code);
                const auto m = model.lower_bound(code);
                ASSERT_EQ(CodeAt(map, it), CodeAt(model, m));
                if (it != map.end()) {
                    const auto next = map.erase(it);
                    ASSERT_EQ(CodeAt(map, next), CodeAt(model, model.erase(m)));
                }
                break;
            }
            case 4:
                ASSERT_EQ(CodeAt(map, map.find(code)), CodeAt(model, model.find(code)));
                ASSERT_EQ(CodeAt(map, map.upper_bound(code)), CodeAt(model, model.upper_bound(code)));
                ASSERT_EQ(map.count(code), model.count(code));
                break;
            default: {
                // A stored record's place, kept as a hint.
                const auto it = map.find(code);
                ASSERT_EQ(map.Hinted(it, code) == map.end(), !model.count(code));
                ASSERT_EQ(map.Hinted(it, code + 1), map.end());
                break;
            }
            }
            if (step % 2500 == 0)
                ExpectSame(map, model);
        }
        ExpectSame(map, model);
        EXPECT_EQ(map.upper_bound(INT32_MAX), map.end());
        EXPECT_EQ(CodeAt(map, map.lower_bound(INT32_MIN)), CodeAt(model, model.begin()));
    }
}

// Erasing through the iterators erase gives walks the whole map, across chunk ends; Append keeps
// to codes above the last, and a hint left from before the changes is refused, not followed.
TEST(RecMap, EraseWalksOnAndAppendKeepsTheOrder)
{
    TRecMap map;
    for (int32_t code = 1; code <= 2000; ++code)
        map.Append(code, R(code));
    EXPECT_THROW(map.Append(2000, R(1)), std::logic_error);
    EXPECT_THROW(map.Append(5, R(1)), std::logic_error);
    const auto stale = map.find(1999);

    // Every other entry.
    for (auto it = map.begin(); it != map.end();) {
        it = map.erase(it);
        if (it != map.end())
            ++it;
    }
    ASSERT_EQ(map.size(), 1000u);
    int32_t expected = 2;
    for (const auto& [code, rec] : map) {
        EXPECT_EQ(code, expected);
        expected += 2;
    }
    EXPECT_EQ(map.Hinted(stale, 1999), map.end());

    for (auto it = map.begin(); it != map.end();)
        it = map.erase(it);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_EQ(map.find(2), map.end());
    map.Append(-7, R(7));
    EXPECT_EQ(map.at(-7), R(7));
    EXPECT_THROW(map.at(8), std::out_of_range);
}

// A full chunk split by an insert at each of its places keeps every entry in order.
TEST(RecMap, InsertIntoAFullChunkAtEveryPlace)
{
    for (size_t place = 0; place <= TRecMap::MaxChunk; ++place) {
        TRecMap map;
        TModel model;
        for (int32_t i = 0; i < int32_t(TRecMap::MaxChunk); ++i) {
            map.Append(2 * i, R(2 * i));
            model.emplace(2 * i, R(2 * i));
        }
        const int32_t code = 2 * int32_t(place) - 1;
        const auto [it, inserted] = map.emplace(code, R(code));
        ASSERT_TRUE(inserted) << place;
        ASSERT_EQ(it->first, code) << place;
        model.emplace(code, R(code));
        ASSERT_NO_FATAL_FAILURE(ExpectSame(map, model)) << place;
        ASSERT_EQ(std::next(map.find(code)) == map.end(), place == TRecMap::MaxChunk) << place;
    }
}
