// The view registry: the match rule, the order of calls, the end phase, re-entry from callbacks.
#include "data/Clientviewer.h"

#include "RecordingViewer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Two or three recording views share one log, so a test can compare the order of calls across
// views with a single list. NotifyViewers works in two phases: it hands matching changes to the
// registrations of the given table, then calls the end of every registration still in place,
// whatever its table. Log entries read view, table id, item code and change bits, as in "A
// 20:42/33". The registry is static, so each test starts with Init and ends with DeInit, and
// DeInit must also cope with a registry already gone.
class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override { TCViewer::Init(); }
    void TearDown() override { TCViewer::DeInit(); }

    TCallLog log_;
    TRecordingViewer a_{"A", &log_};
    TRecordingViewer b_{"B", &log_};
    TRecordingViewer c_{"C", &log_};
};

struct MatchCase {
    int32_t filter, mask, code, changes;
    bool matches;
};

// An item matches when both tests pass. The filter passes if it is zero or negative, or equals the
// item's code. The mask passes if it is foAll or shares a bit with the changes: 33 against
// foComputer, which is 32, leaves 32 and matches, while mask 0 never shares a bit.
TEST(ViewerMatch, FilterCodeAndMask)
{
    const MatchCase cases[] = {
        {0, foAll, 7, foNew, true},             // 4095 matches even an item of bit 4096 alone
        {0, foAll, 7, 0, true},
        {-3, foMain, 7, foMain, true},          // a negative code filters nothing
        {15, foAll, 15, foMain, true},
        {15, foAll, 16, foMain, false},
        {0, foComputer, 7, foMain | foEvent, false},
        {0, foComputer, 7, foMain | foComputer, true},
        {0, foMain | foNew, 7, foNew, true},    // a list form's 4097
        {0, foMain, 7, foNew, false},
        {0, 0, 7, foMain, false},
    };
    for (const MatchCase& c : cases) {
        TViewerInfo info{nullptr, c.filter, c.mask};
        EXPECT_EQ(TCViewer::Matches(info, TChangeItem{c.code, c.changes}), c.matches)
            << "filter " << c.filter << " mask " << c.mask << " item " << c.code << "/" << c.changes;
    }
}

TEST_F(ViewerTest, ListGoesViewByViewThenEveryRegistrationEnds)
{
    TCViewer::RegisterViewer(tiVehicle, &a_, foAll, 0);
    TCViewer::RegisterViewer(tiContract, &c_, foAll, 0);   // another table: end phase only
    TCViewer::RegisterViewer(tiVehicle, &b_, foComputer, 0);
    // The end phase runs by table id and not by order of registration, so this last registration
    // is ended first.
    TCViewer::RegisterViewer(tiDeviceType, &a_, foAll, 0); // lower table id: its end comes first
    const TChangeList items{{41, foMain}, {42, foMain | foComputer}, {43, foMain}};
    TCViewer::NotifyViewers(tiVehicle, &items);
    // A gets its three items before B gets anything, and B sees just item 42 because 33 contains
    // bit 32. A is ended twice, once for each of its registrations.
    const TCallLog expected{"A 20:41/1", "A 20:42/33", "A 20:43/1", "B 20:42/33",
                            "A end", "A end", "B end", "C end"};
    EXPECT_EQ(log_, expected);
}

TEST_F(ViewerTest, SingleItemAndFilterCode)
{
    TCViewer::RegisterViewer(tiVehicle, &a_, foAll, 15);
    TCViewer::RegisterViewer(tiVehicle, &b_, foAll, 0);
    const TChangeItem other{16, foMain}, mine{15, foMain};
    TCViewer::NotifyViewers(tiVehicle, &other);
    TCViewer::NotifyViewers(tiVehicle, &mine);
    // The first notification carries code 16, which A's filter 15 rejects, yet A is still ended.
    const TCallLog expected{"B 20:16/1", "A end", "B end", "A 20:15/1", "B 20:15/1", "A end", "B end"};
    EXPECT_EQ(log_, expected);
}

// The start phase finds no view for the vehicle table; the end phase does not depend on that and
// still reaches the contract view.
TEST_F(ViewerTest, TableWithoutRegistrationStillEndsEveryView)
{
    TCViewer::RegisterViewer(tiContract, &a_, foAll, 0);
    const TChangeItem item{1, foMain};
    TCViewer::NotifyViewers(tiVehicle, &item);
    EXPECT_EQ(log_, (TCallLog{"A end"}));
}

TEST_F(ViewerTest, DeregisterRemovesTheEarlierRegistrationOnly)
{
    TCViewer::DeregisterViewer(tiVehicle, &a_); // not registered: nothing
    TCViewer::RegisterViewer(tiVehicle, &a_, foMain, 0);
    TCViewer::RegisterViewer(tiVehicle, &b_, foAll, 0);
    TCViewer::RegisterViewer(tiVehicle, &a_, foComputer, 0);
    TCViewer::DeregisterViewer(tiContract, &a_); // another table: nothing
    // A is registered twice for this table. One call takes away the earlier entry with mask foMain
    // and leaves B followed by A with foComputer, which is also the order of the end calls below.
    TCViewer::DeregisterViewer(tiVehicle, &a_);
    const TChangeItem item{5, foMain};
    TCViewer::NotifyViewers(tiVehicle, &item);
    // The remaining registration of A has mask 32, so A is only ended.
    EXPECT_EQ(log_, (TCallLog{"B 20:5/1", "B end", "A end"}));
}

TEST_F(ViewerTest, ExceptionEndsStartPhaseButNotEndPhase)
{
    TCViewer::RegisterViewer(tiVehicle, &a_, foAll, 0);
    TCViewer::RegisterViewer(tiVehicle, &b_, foAll, 0);
    // The recording view logs before it calls this hook, so the failing call for item 2 still
    // appears in the log.
    a_.OnChange = [](TTblId, TChangeItem item) {
        if (item.Code == 2)
            throw std::runtime_error("view failed");
    };
    const TChangeList items{{1, foMain}, {2, foMain}, {3, foMain}};
    // The throw stops the remaining changes, item 3 for A and all of them for B. Both views are
    // still ended before the exception reaches the caller, so a view is not left in the middle of
    // an update.
    EXPECT_THROW(TCViewer::NotifyViewers(tiVehicle, &items), std::runtime_error);
    EXPECT_EQ(log_, (TCallLog{"A 20:1/1", "A 20:2/1", "A end", "B end"}));
}

TEST_F(ViewerTest, OutsideInitNothingHappens)
{
    // This undoes the Init of SetUp, so the calls below meet a missing registry and must do
    // nothing.
    TCViewer::DeInit();
    TCViewer::RegisterViewer(tiVehicle, &a_, foAll, 0);
    TCViewer::DeregisterViewer(tiVehicle, &a_);
    const TChangeItem item{1, foMain};
    TCViewer::NotifyViewers(tiVehicle, &item);
    TCViewer::NotifyViewersEnd();
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(TCViewer::Viewers, nullptr);
    TCViewer::Init();
    TCViewer::RegisterViewer(tiVehicle, &a_, foAll, 0);
    TCViewer::DeInit(); // forgets A without calling it
    TCViewer::Init();
    TCViewer::NotifyViewers(tiVehicle, &item);
    EXPECT_TRUE(log_.empty());
}

TEST_F(ViewerTest, ViewsComingAndGoingDuringANotification)
{
    // A closes B and C's dialog on its first change, and opens D; B is skipped for the rest of the
    // walk and in the end phase, C goes after its own change, D is first called by the next
    // notification.
    TRecordingViewer d{"D", &log_};
    // d is destroyed before TearDown while still registered. That works because DeInit drops
    // registrations without calling the views.
    TCViewer::RegisterViewer(tiVehicle, &a_, foAll, 0);
    TCViewer::RegisterViewer(tiVehicle, &b_, foAll, 0);
    TCViewer::RegisterViewer(tiVehicle, &c_, foAll, 0);
    a_.OnChange = [&](TTblId, TChangeItem item) {
        if (item.Code == 1) {
            TCViewer::DeregisterViewer(tiVehicle, &b_);
            TCViewer::RegisterViewer(tiVehicle, &d, foAll, 0);
        }
    };
    // C removes itself during its first change, so item 2 is not delivered to it although the walk
    // is still on C.
    c_.OnChange = [&](TTblId, TChangeItem) { TCViewer::DeregisterViewer(tiVehicle, &c_); };
    const TChangeList items{{1, foMain}, {2, foMain}};
    TCViewer::NotifyViewers(tiVehicle, &items);
    EXPECT_EQ(log_, (TCallLog{"A 20:1/1", "A 20:2/1", "C 20:1/1", "A end"}));
    log_.clear();
    // Without this, A would register D a second time and D's calls would double.
    a_.OnChange = nullptr;
    TCViewer::NotifyViewers(tiVehicle, &items);
    EXPECT_EQ(log_, (TCallLog{"A 20:1/1", "A 20:2/1", "D 20:1/1", "D 20:2/1", "A end", "D end"}));
}

TEST_F(ViewerTest, DeInitFromInsideACallback)
{
    TCViewer::RegisterViewer(tiVehicle, &a_, foAll, 0);
    TCViewer::RegisterViewer(tiVehicle, &b_, foAll, 0);
    a_.OnChange = [](TTblId, TChangeItem) { TCViewer::DeInit(); };
    const TChangeItem item{1, foMain};
    TCViewer::NotifyViewers(tiVehicle, &item);
    // Once the registry is gone the walk stops at once: B gets no change, and not even A is ended.
    EXPECT_EQ(log_, (TCallLog{"A 20:1/1"}));
}

} // namespace
