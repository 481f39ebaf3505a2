/*
 * Checks that TCodes behaves as an ordered set of int32 codes without repeats. One test drives it
 * and a std::set with the same random operations and compares the contents after each step. The
 * others check building, comparison, swapping and loading from raw bytes against fixed results.
 * Items turns either container into a vector, so both are compared by content and order.
 */
#include "store/Dscodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

std::vector<int32_t> Items(const TCodes& c) { return {c.begin(), c.end()}; }
std::vector<int32_t> Items(const std::set<int32_t>& s) { return {s.begin(), s.end()}; }

// Random inserts, erases and lookups against std::set, across the change from codes held in the
// object itself to codes held in a block of their own, and back through copies and moves.
TEST(TCodesTest, BehavesAsAnOrderedSetUnderRandomOperations)
{
    // The seed is fixed and the generator's sequence is set by the standard, so a failing step can
    // be repeated.
    std::mt19937 random(7);
    for (int range : {3, 6, 40}) {
        TCodes codes;
        std::set<int32_t> model;
        for (int step = 0; step < 4000; ++step) {
            // The range limits how large the set can grow: 3 gives values from -1 to 1, 6 gives -2
            // to 3 and 40 gives -13 to 26. Negative codes are included on purpose, since order
            // must be by signed value.
            const int32_t v = int32_t(random() % unsigned(range)) - range / 3;
            switch (random() % 7) {
            case 0:
            case 1: {
                const auto [it, added] = codes.insert(v);
                EXPECT_EQ(added, model.insert(v).second);
                EXPECT_EQ(*it, v);
                break;
            }
            case 2: {
                // Hints right and wrong: a wrong hint must never misplace the code.
                const auto hint = random() % 2 ? codes.end() : codes.begin();
                EXPECT_EQ(*codes.insert(hint, v), v);
                model.insert(v);
                break;
            }
            case 3:
                EXPECT_EQ(codes.erase(v), model.erase(v));
                break;
            case 4: {
                const auto it = codes.lower_bound(v);
                const auto m = model.lower_bound(v);
                ASSERT_EQ(it == codes.end(), m == model.end());
                if (m != model.end()) {
                    EXPECT_EQ(*it, *m);
                }
                EXPECT_EQ(codes.count(v), model.count(v));
                break;
            }
            case 5: {
                TCodes copy(codes);
                TCodes moved(std::move(copy));
                // TCodes promises more than the standard asks of a moved-from object: it must be
                // empty.
                EXPECT_TRUE(copy.empty());
                codes = moved;
                codes = std::move(moved);
                break;
            }
            default:
                if (!codes.empty()) {
                    const auto it = codes.erase(codes.begin());
                    model.erase(model.begin());
                    // After the lowest code is erased, the returned iterator must point at the new
                    // first code, or at the end if none is left.
                    EXPECT_EQ(it, codes.begin());
                }
            }
            ASSERT_EQ(Items(codes), Items(model)) << "range " << range << " step " << step;
        }
    }
}

TEST(TCodesTest, BuildsComparesAndSwapsAsASet)
{
    const TCodes built{5, 1, 3, 1, 5};
    EXPECT_EQ(Items(built), (std::vector<int32_t>{1, 3, 5}));
    // Ten values in falling order with 9 twice, so nine codes remain.
    const std::vector<int32_t> many{9, 8, 7, 6, 5, 4, 3, 2, 1, 9};
    const TCodes large(many.begin(), many.end());
    EXPECT_EQ(large.size(), 9u);
    EXPECT_EQ(*large.rbegin(), 9);
    EXPECT_TRUE(TCodes{} < built);
    // Comparison is lexicographic, so a prefix comes before the longer set.
    EXPECT_TRUE((TCodes{1, 3}) < built);
    EXPECT_FALSE(built == large);
    TCodes a = built, b = large;
    swap(a, b);
    EXPECT_EQ(a, large);
    EXPECT_EQ(b, built);
    a = {4};
    EXPECT_EQ(Items(a), std::vector<int32_t>{4});
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.find(4), a.end());
}

// Codes as they come off the wire: any order, repeats, unaligned bytes; the result is the set of them.
TEST(TCodesTest, AssignRawGivesTheSetOfTheCodes)
{
    struct TCase {
        std::vector<int32_t> wire;
        std::vector<int32_t> held;
    };
    const TCase cases[] = {
        {{}, {}},
        {{1, 2, 3}, {1, 2, 3}},
        {{3, 1, 2}, {1, 2, 3}},
        {{5, 5, 5}, {5}},
        {{-7, 100, 9, 9, 1, 2, 3, 4, 5}, {-7, 1, 2, 3, 4, 5, 9, 100}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const TCase& c : cases) {
        // One extra byte in front puts the codes at an odd offset within the buffer, so AssignRaw
        // can't count on int32 alignment.
        std::vector<char> bytes(1 + 4 * c.wire.size());
        if (!c.wire.empty())
            std::memcpy(bytes.data() + 1, c.wire.data(), 4 * c.wire.size());
        // Starts with six other codes, so each case, the empty one included, also shows that old
        // contents are replaced and not merged.
        TCodes codes{42, 43, 44, 45, 46, 47};
        codes.AssignRaw(bytes.data() + 1, c.wire.size());
        EXPECT_EQ(Items(codes), c.held);
    }
}

} // namespace
