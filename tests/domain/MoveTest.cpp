// The GPS filter, the plain window and the merging of track items.
#include "domain/Move.h"
#include "domain/Vehicle.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One hour, one minute, one second in days.
constexpr double H = 1.0 / 24, M = 1.0 / 1440, S = 1.0 / 86400;
constexpr double T0 = 45292.0; // 2024-01-01 00:00 UTC
// One degree of longitude on the equator is 6371 * pi / 180 = 111.19 km.
constexpr double KmPerDegree = 111.19492664455873;

// The tests vary y and keep x at 0, where one degree is KmPerDegree kilometres. Flags default to
// 1, which the filters accept as a track point; cases that need a point to be ignored pass 0.
struct TPoint {
    double time, x, y, speed;
    int flags = 1;
    double mistake = 5, direction = 0, height = 0;
};

// A move table filled directly, oldest first.
class TMoves : public TTblMove {
public:
    // The table is built on the definition shared through TTblVehicle, so a TTblVehicle has to
    // exist before a TMoves is created.
    TMoves() : TTblMove(TTblVehicle::MoveTblInfo) {}
    void Add(const TPoint& p)
    {
        TMove* m = CreateRecInstance(int32_t(Records.size()) + 1);
        m->Time = p.time;
        m->X = p.x;
        m->Y = p.y;
        m->SPEED = p.speed;
        m->FLAGS = p.flags;
        m->MISTAKE = p.mistake;
        m->DIRECTION = p.direction;
        m->HEIGHT = p.height;
        // Records are appended as given and not sorted by time. The caller sets the order, and one
        // case below puts zero and early times in the middle on purpose.
        Records.push_back(m);
    }
};

class MoveFilterTest : public ::testing::Test {
protected:
    // This member must stay above moves, because members are constructed in the order of their
    // declaration.
    TTblVehicle vehicles; // owns the shared MOVE definition
    TMoves moves;
};

TEST_F(MoveFilterTest, StandingPointsFoldIntoOneClusterNewestFirst)
{
    // The three points lie about 1.1 m apart and none has a positive speed. The -1 of the second
    // one also counts as standing.
    moves.Add({T0 + 1 * M, 0.0, 0.00001, 0.0, 1, 10, 90, 100});
    moves.Add({T0 + 2 * M, 0.0, 0.00002, -1.0, 1, 20, 180, 110});
    moves.Add({T0 + 3 * M, 0.0, 0.00003, 0.0, 1 | 4, 30, 270, 120});
    TMoveList items;
    TMoveCount count;
    moves.GetFilterNew(&items, T0, T0 + H, &count);
    ASSERT_EQ(items.size(), 1u);
    const TMoveItem& c = items[0];
    // Running pair averages taken newest first; speeds, headings and heights plain means.
    EXPECT_DOUBLE_EQ(c.Y, ((0.00003 + 0.00002) * 0.5 + 0.00001) * 0.5);
    EXPECT_DOUBLE_EQ(c.MISTAKE, ((30 + 20) * 0.5 + 10) * 0.5);
    EXPECT_DOUBLE_EQ(c.SPEED, -1.0 / 3);
    EXPECT_DOUBLE_EQ(c.DIRECTION, 180.0);
    EXPECT_DOUBLE_EQ(c.HEIGHT, 110.0);
    // Flags are joined bit by bit: 1, 1 and 5 give 5.
    EXPECT_EQ(c.FLAGS, 5);
    EXPECT_DOUBLE_EQ(c.Time, T0 + 1 * M);
    EXPECT_DOUBLE_EQ(c.EndTime, T0 + 3 * M);
    // Three points ended in one item, so two were merged. The newest one opened the cluster and is
    // not counted.
    EXPECT_EQ(count.Merged, 2);
    EXPECT_EQ(count.Jumps, 0);
    EXPECT_EQ(count.Total, 3);
}

TEST_F(MoveFilterTest, AJumpLeavesNoPositionButStretchesTheClusterBack)
{
    moves.Add({T0 + 1 * M, 0.0, 0.0, 40.0});
    // Coming from the newer point this is 0.999 degrees in one minute, far above the limit. The
    // oldest point is then only 111 m from the newest, two minutes apart, and is accepted.
    moves.Add({T0 + 2 * M, 0.0, 1.0, 40.0});      // 111 km in a minute
    moves.Add({T0 + 3 * M, 0.0, 0.001, 40.0});
    TMoveList items;
    TMoveCount count;
    moves.GetFilterNew(&items, T0, T0 + H, &count);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_DOUBLE_EQ(items[0].Y, 0.0);
    // An item of a single point has no end time. The other item gets one only because the dropped
    // jump moved its start back from minute 3 to minute 2.
    EXPECT_DOUBLE_EQ(items[0].EndTime, 0.0);
    EXPECT_DOUBLE_EQ(items[1].Y, 0.001);
    EXPECT_DOUBLE_EQ(items[1].Time, T0 + 2 * M);
    EXPECT_DOUBLE_EQ(items[1].EndTime, T0 + 3 * M);
    EXPECT_EQ(count.Jumps, 1);
    EXPECT_EQ(count.Total, 3);
}

struct TFilterCase {
    const char* name;
    std::vector<TPoint> points; // oldest first
    size_t items;
    int jumps, merged;
};

// GoogleTest calls this to print a parameter, so a failing case shows its name and not the raw
// bytes of the struct.
void PrintTo(const TFilterCase& c, std::ostream* os) { *os << c.name; }

class MoveFilterCases : public MoveFilterTest, public ::testing::WithParamInterface<TFilterCase> {};

TEST_P(MoveFilterCases, CountItemsJumpsAndMerges)
{
    for (const TPoint& p : GetParam().points)
        moves.Add(p);
    TMoveList items;
    TMoveCount count;
    moves.GetFilterNew(&items, T0, T0 + 2 * H, &count);
    EXPECT_EQ(items.size(), GetParam().items);
    EXPECT_EQ(count.Jumps, GetParam().jumps);
    EXPECT_EQ(count.Merged, GetParam().merged);
    // Each accepted point of the window ends up in exactly one of the three counts, so they must
    // add up to Total.
    EXPECT_EQ(count.Total, int(GetParam().items) + GetParam().jumps + GetParam().merged);
    for (size_t i = 1; i < items.size(); ++i)
        EXPECT_LE(items[i - 1].Time, items[i].Time) << "oldest first";
}

// The two points of these cases are one hour apart, so kilometres equal km/h and the pair lies
// just below and just above the limit of 300.
const double Km299 = 299.0 / KmPerDegree, Km301 = 301.0 / KmPerDegree;

// The walk goes from the newest point back, and the speed of the older point decides whether it is
// folded. A moving newest point therefore takes two standing ones, while a standing one does not
// take an older moving one. The zero-time and flagless points are skipped, although an ordinary
// point before the window would end the walk. Names become parts of test names, so they must be
// unique and hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, MoveFilterCases, ::testing::Values(
    TFilterCase{"Empty", {}, 0, 0, 0},
    TFilterCase{"FromIncludedToExcluded", {{T0 - S, 0, 0, 9}, {T0, 0, 0.001, 9}, {T0 + 2 * H, 0, 0.002, 9}}, 1, 0, 0},
    TFilterCase{"ZeroTimeAndFlaglessPointsNeitherCountNorEndTheWalk",
                {{T0 + M, 0, 0.001, 9}, {0.0, 0, 0.2, 9}, {T0 - H, 0, 0.3, 9, 0}, {T0 + 2 * M, 0, 0.002, 9}}, 2, 0, 0},
    TFilterCase{"BelowThreeHundredIsNoJump", {{T0 + M, 0, 0, 9}, {T0 + M + H, 0, Km299, 9}}, 2, 0, 0},
    TFilterCase{"AboveThreeHundredIsAJump", {{T0 + M, 0, 0, 9}, {T0 + M + H, 0, Km301, 9}}, 1, 1, 0},
    TFilterCase{"EqualTimesAreNeverAJump", {{T0 + M, 0, 0, 9}, {T0 + M, 0, 50, 9}}, 2, 0, 0},
    TFilterCase{"StandingWithinFiveMetresJoins", {{T0, 0, 0, 0}, {T0 + M, 0, 0.0049 / KmPerDegree, 0}}, 1, 0, 1},
    TFilterCase{"StandingBeyondFiveMetresOpensAnother", {{T0, 0, 0, 0}, {T0 + M, 0, 0.0051 / KmPerDegree, 0}},
                2, 0, 0},
    TFilterCase{"AnOlderMovingPointIsNotFolded", {{T0, 0, 0, 5}, {T0 + M, 0, 0, 0}}, 2, 0, 0},
    TFilterCase{"AClusterOpenedByAMovingPointTakesStandingOnes",
                {{T0, 0, 0, 0}, {T0 + M, 0, 0, 0}, {T0 + 2 * M, 0, 0, 5}}, 1, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoveFilterTest, PlainWindowKeepsEveryTrackPointOfTheWindow)
{
    moves.Add({T0 - M, 0, 0.1, 9});
    moves.Add({T0, 0, 0.2, 0});
    moves.Add({T0 + M, 0, 0.2, 0, 0});
    moves.Add({T0 + 2 * M, 0, 0.2, 0});
    moves.Add({T0 + H, 0, 0.3, 9});
    TMoveList items;
    // The window includes its start and excludes its end. The two points left stand on the same
    // spot and are still kept apart, since this filter does no merging.
    moves.GetFilter(&items, T0, T0 + H);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_DOUBLE_EQ(items[0].Time, T0);
    EXPECT_DOUBLE_EQ(items[1].Time, T0 + 2 * M);
    EXPECT_DOUBLE_EQ(items[1].EndTime, 0.0);
}

TEST_F(MoveFilterTest, NullArgumentsAndTheNewestPoint)
{
    TMoveCount count;
    TMoveList items;
    EXPECT_THROW(moves.GetFilterNew(nullptr, 0, 1, &count), Exception);
    EXPECT_THROW(moves.GetFilterNew(&items, 0, 1, nullptr), Exception);
    EXPECT_THROW(moves.GetFilter(nullptr, 0, 1), Exception);

    TMoveItem item;
    // The 7 is a mark: the call fills in the newest point but must leave EndTime alone.
    item.EndTime = 7;
    // An empty table is no error, and the position keeps its zero.
    moves.GetLastGPSData(item);
    EXPECT_DOUBLE_EQ(item.X, 0.0);
    // The flags are 0 here, so the newest point is taken even when the filters would skip it.
    moves.Add({T0, 1.5, 2.5, 3.5, 0, 4.5, 5.5, 6.5});
    moves.GetLastGPSData(item);
    EXPECT_DOUBLE_EQ(item.X, 1.5);
    EXPECT_DOUBLE_EQ(item.HEIGHT, 6.5);
    EXPECT_DOUBLE_EQ(item.Time, T0);
    EXPECT_DOUBLE_EQ(item.EndTime, 7.0);
}

// One number goes into all five measured fields, so a single expected value can stand for any of
// them after a merge.
TMoveItem Item(double x, double mistake, int flags, double time, double endTime)
{
    TMoveItem i;
    i.X = x;
    i.Y = x;
    i.SPEED = x;
    i.DIRECTION = x;
    i.HEIGHT = x;
    i.MISTAKE = mistake;
    i.FLAGS = flags;
    i.Time = time;
    i.EndTime = endTime;
    return i;
}

struct TMergeCase {
    const char* name;
    TMoveItem target, source;
    double x, mistake;
    int flags;
    double endTime;
};

void PrintTo(const TMergeCase& c, std::ostream* os) { *os << c.name; }

class MergeCases : public ::testing::TestWithParam<TMergeCase> {};

TEST_P(MergeCases, FoldsTheSourceIntoTheTarget)
{
    // The parameter is constant and the merge changes its first argument, so the test works on a
    // copy.
    TMoveItem t = GetParam().target;
    MergeMoveItems(t, GetParam().source);
    EXPECT_DOUBLE_EQ(t.X, GetParam().x);
    EXPECT_DOUBLE_EQ(t.HEIGHT, GetParam().x);
    EXPECT_DOUBLE_EQ(t.MISTAKE, GetParam().mistake);
    EXPECT_EQ(t.FLAGS, GetParam().flags);
    EXPECT_DOUBLE_EQ(t.EndTime, GetParam().endTime);
    EXPECT_DOUBLE_EQ(t.Time, GetParam().target.Time);
}

// A MISTAKE above 250 is bad. Two good or two bad items are averaged and their flags joined, 1 and
// 2 giving 3; otherwise the good one supplies values and flags. A target of exactly 250 is neither
// averaged nor replaced, even by a source of 20. The end time moves to the source's end, or to its
// time if it has no end: source time 6 with end 8 gives 8, with end 0 gives 6.
INSTANTIATE_TEST_SUITE_P(Cases, MergeCases, ::testing::Values(
    TMergeCase{"BothGoodAverage", Item(2, 10, 1, 5, 0), Item(4, 20, 2, 6, 0), 3, 15, 3, 6},
    TMergeCase{"BothBadAverage", Item(2, 300, 1, 5, 0), Item(4, 400, 2, 6, 8), 3, 350, 3, 8},
    TMergeCase{"BadTargetTakesTheGoodSource", Item(2, 300, 1, 5, 0), Item(4, 20, 2, 6, 0), 4, 20, 2, 6},
    TMergeCase{"GoodTargetKeepsItsValues", Item(2, 10, 1, 5, 0), Item(4, 300, 2, 6, 0), 2, 10, 1, 6},
    TMergeCase{"TargetOfExactly250KeepsItsValues", Item(2, 250, 1, 5, 0), Item(4, 20, 2, 6, 7), 2, 250, 1, 7},
    TMergeCase{"SourceWithoutTimesLeavesTheEnd", Item(2, 10, 1, 5, 9), Item(4, 20, 2, 0, 0), 3, 15, 3, 9}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
