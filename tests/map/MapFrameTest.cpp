// The map frame over the vehicle table, on a page that records what it is sent: the vehicles it
// shows, selection by the list and by clicks, the changes it follows, its settings in the store; and
// over loopback, the container loaded from the test server with moves and workstation changes
// pushed through it.
#include "map/MapFrame.h"

#include "data/Clientdata.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "domain/Dictionary.h"
#include "domain/Vehicle.h"
#include "link/ClientSocket.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"
#include "platform/Exception.h"

#include "FakeMapPage.h"
#include "support/ContainerFixture.h"
#include "WireBytes.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr TDateTime T0 = 45292.0;  // 2024-01-01 00:00 UTC

// A container in a private configuration folder, with a frame over it on a recording page.
class MapFrameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        container_.Init();
        owner_ = std::make_unique<QWidget>();
        // The zoom and map type tests read the kept settings back under this same name.
        owner_->setObjectName(QStringLiteral("FmMain"));
    }
    void TearDown() override
    {
        // The frame is also a child of owner_, so it must go first; otherwise the owner would
        // delete it and the pointer would delete it again. The container goes last because the
        // frame works over its tables.
        frame_.reset();
        owner_.reset();
        container_.DeInit();
    }

    // A vehicle reaches its make in two steps: model code 5 gives 2107, whose make code 1 gives
    // Lada. A vehicle of this model is therefore titled with "Lada 2107" after its number.
    void AddModel()
    {
        auto* make = static_cast<TDictRec*>(TGenericData::TblDAutoMark->AddNewRec(1));
        make->VALUE = "Lada";
        auto* model = static_cast<TDAutoModel*>(TGenericData::TblDAutoModel->AddNewRec(5));
        model->VALUE = "2107";
        model->CODE_AUTO_MARK = 1;
        model->CATEGORY = "C";
    }
    // Coordinates 0, 0 stand for no position, and then no move is added at all. Otherwise the
    // vehicle gets move 1 at T0, so a later move of the same vehicle needs another key and a later
    // time. Model 0 leaves the vehicle without a model.
    TVehicle* AddVehicle(int32_t code, const char* reg, double lat, double lng, int32_t model = 0)
    {
        auto* v = static_cast<TVehicle*>(TGenericData::TblVehicle->AddNewRec(code));
        v->AUTO_REG_NUMBER = reg;
        v->CODE_AUTO_MODEL = model;
        if (lat != 0 || lng != 0)
            AddMove(v, 1, T0, lat, lng);
        return v;
    }
    // Packs one move into a wire block and lets the vehicle table parse it, so the position
    // arrives as received data would. The tests follow it with Change to tell the frame about it.
    static void AddMove(TVehicle* v, int32_t key, TDateTime time, double lat, double lng)
    {
        const Bytes block = WireBlock({WireMove(key, time, lat, lng, 30)});
        TGenericData::TblVehicle->BufToSlaveTable(TBufCursor(block.data(), block.size()), v, 2055, nullptr);
    }
    // The callbacks are set before the frame is activated, so calls made during opening are
    // recorded too. Each becomes a short string, such as +41, -41 or all, which lets a test
    // compare both the calls and their order.
    void Open()
    {
        frame_ = std::make_unique<TFrMap>(owner_.get(), &page_);
        frame_->OnActivate = [this](TFrMap*, int code) { calls_.push_back("+" + std::to_string(code)); };
        frame_->OnDeactivate = [this](TFrMap*, int code) { calls_.push_back("-" + std::to_string(code)); };
        frame_->OnDeactivateAll = [this](TFrMap*) { calls_.push_back("all"); };
        frame_->SetActive(true);
    }
    // Makes the page ready and then runs the check timer's handler by hand, so that waiting
    // selections are applied without an event loop.
    void Ready()
    {
        page_.BecomeReady();
        frame_->TmCheckTimer();
    }
    TMarker* Marker(int code) const { return frame_->FindVehicleMarker(code); }
    // The collection takes the marker's index, not the vehicle code, so the marker is looked up
    // first. The event then enters where one from the page would be handled.
    void Click(int code, bool control)
    {
        TMarker* m = Marker(code);
        ASSERT_NE(m, nullptr);
        frame_->GmVehicles.HandleObjectEvent(m->Index(), QStringLiteral("click"), m->Position(), control);
    }
    // A vehicle counts as selected only if its marker is active and both its circle and its info
    // window exist and are visible. The vehicle must have a marker, since that is used without a
    // check.
    bool Selected(int code) const
    {
        const TCircle* c = frame_->FindSelCircle(code);
        const TInfoWindow* w = frame_->FindVehicleInfo(code);
        return Marker(code)->Active && c && c->Visible() && w && w->IsVisible();
    }
    // Notifies the viewers of the vehicle table directly, so the frame has reacted by the time
    // this returns. The tests use bit 1 for a new or edited record, 4 for a move and 32 for a
    // workstation change, alone or combined.
    void Change(int32_t code, int32_t bits)
    {
        TChangeItem item;
        item.Code = code;
        item.Changes = bits;
        TChangeList items{item};
        TCViewer::NotifyViewers(tiVehicle, &items);
    }

    TContainerFixture container_;
    std::unique_ptr<QWidget> owner_;
    TFakeMapPage page_;
    // Declared after owner_ and page_, so it is destroyed before both, as it refers to them.
    std::unique_ptr<TFrMap> frame_;
    std::vector<std::string> calls_;
};

class MapFrameTest : public MapFrameFixture {
protected:
    // Fills the tables by hand, one vehicle for each case that opening has to tell apart. This
    // must happen before Open, which builds the markers from what the table then holds.
    void SetUp() override
    {
        MapFrameFixture::SetUp();
        TCData::SetMode(wmServer);
        // Workstation 3 is the one that decides whether a vehicle is still admitted when its
        // CODE_COMPUTER list changes.
        TCData::ComputerCode = 3;
        AddModel();
        AddVehicle(41, "A001AA76", 57.62, 39.88, 5);
        AddVehicle(42, "B002BB76", 57.63, 39.89);
        AddVehicle(43, "C003CC76", 0, 0);  // no position yet
        AddVehicle(44, "D004DD76", 57.64, 39.90)->Deleted = 1;
        AddVehicle(46, "E005EE76", 57.65, 39.91, 99);  // a model the dictionaries lack
    }
};

TEST_F(MapFrameTest, OpeningShowsEveryLiveVehicleAndSkipsOneItCannotShow)
{
    Open();
    ASSERT_TRUE(frame_->Active());
    EXPECT_FALSE(frame_->PnNoMap->isVisibleTo(frame_.get()));
    // These are 41, 42 and 43. The deleted 44 and the faulty 46 get no marker, while 43 has one
    // that stays hidden until a position comes.
    EXPECT_EQ(frame_->GmVehicles.Count(), 3);
    const TMarker* m = Marker(41);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Title(), QStringLiteral("A001AA76, Lada 2107"));
    EXPECT_TRUE(m->Icon().endsWith(QStringLiteral("IconTruck.PNG")));
    EXPECT_EQ(m->Position(), (TLatLng{57.62, 39.88}));
    EXPECT_EQ(m->OffsetX(), 18);
    EXPECT_TRUE(m->Visible());
    EXPECT_EQ(Marker(42)->Title(), QStringLiteral("B002BB76"));
    EXPECT_FALSE(Marker(43)->Visible()) << "a vehicle without a position is not shown";
    EXPECT_EQ(Marker(44), nullptr);
    EXPECT_EQ(Marker(46), nullptr);
    // The unknown model 99 is reported as a handled error and costs only vehicle 46 its marker;
    // the frame still opens with the others.
    ASSERT_FALSE(HandledErrors().empty());
    EXPECT_TRUE(HandledErrors()[0].contains(QStringLiteral("99")));

    const TInfoWindow* w = frame_->FindVehicleInfo(41);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->IsVisible());
    // The width allows 9 for each character of the HTML, so a content of 100 characters would give
    // 900.
    EXPECT_EQ(w->MaxWidth(), 9 * int(w->HTMLContent().length()));
    EXPECT_TRUE(w->HTMLContent().contains(QStringLiteral("A001AA76")));
    EXPECT_EQ(w->PixelOffset(), (TGMSize{0, -18}));

    frame_->SetActive(false);
    EXPECT_EQ(frame_->GmVehicles.Count(), 0);
    EXPECT_TRUE(frame_->PnNoMap->isVisibleTo(frame_.get()));
}

TEST_F(MapFrameTest, SelectionsBeforeThePageIsReadyWaitForItWithoutCallbacks)
{
    Open();
    frame_->ActivateVehicle(41, false, true);
    frame_->ActivateVehicle(42, false, true);
    frame_->ActivateVehicle(0, false, true);
    frame_->DeactivateVehicle(42, false);
    // Vehicles 41 and 42 were queued, code 0 was not kept, and deactivating 42 took it out again,
    // which leaves only 41.
    EXPECT_EQ(frame_->PendingActivations(), (std::set<int32_t>{41}));
    EXPECT_EQ(frame_->GmSelCircles.Count(), 0);
    page_.BecomeReady();
    ASSERT_TRUE(frame_->PageReadyMark());
    EXPECT_TRUE(frame_->TmCheck->isActive());
    frame_->TmCheckTimer();
    EXPECT_TRUE(frame_->PendingActivations().empty());
    EXPECT_TRUE(Selected(41));
    EXPECT_FALSE(Marker(42)->Active);
    // The second argument was false when 41 was queued, and applying the selection later must
    // respect that.
    EXPECT_TRUE(calls_.empty());
    const TCircle* c = frame_->FindSelCircle(41);
    EXPECT_EQ(c->FillColor(), TColor(2105552));
    EXPECT_DOUBLE_EQ(c->Radius(), 2000);  // zoom 10

    // A vehicle without a position is ignored entirely.
    frame_->ActivateVehicle(43, true, true);
    EXPECT_FALSE(Marker(43)->Active);
    EXPECT_EQ(frame_->FindSelCircle(43), nullptr);
    // True was passed here, unlike in the calls above, and still nothing is reported.
    EXPECT_TRUE(calls_.empty());

    frame_->MapZoomChanged(11);
    // The circle is resized in place: the pointer taken at zoom 10 now gives 960 instead of 2000.
    EXPECT_DOUBLE_EQ(c->Radius(), 960);
    EXPECT_EQ(c->AutoResize().Max, 960);
}

TEST_F(MapFrameTest, ClicksWithAndWithoutControl)
{
    Open();
    Ready();
    // The steps build on each other, each starting from the selection the previous one left. A
    // plain click first clears everything and then selects its vehicle, while a click with control
    // toggles that vehicle alone. The third step, for example, starts with 41 and 42 selected and
    // leaves 42.
    struct {
        int code;
        bool control;
        std::vector<std::string> calls;
        std::vector<int> selected;
    } steps[] = {
        {41, false, {"all", "+41"}, {41}},
        {42, true, {"+42"}, {41, 42}},
        {41, true, {"-41"}, {42}},
        {42, false, {"all"}, {}},  // a plain click on the only selected vehicle leaves none
        {42, false, {"all", "+42"}, {42}},
        {41, false, {"all", "+41"}, {41}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.code);
        // Cleared before each click, so that the list holds the calls of this step alone.
        calls_.clear();
        Click(s.code, s.control);
        EXPECT_EQ(calls_, s.calls);
        std::vector<int> selected;
        for (int code : {41, 42})
            if (Selected(code))
                selected.push_back(code);
        EXPECT_EQ(selected, s.selected);
    }
    // A right click selects an unselected vehicle as a plain click does, then shows the menu for it.
    TMarker* m42 = Marker(42);
    calls_.clear();
    frame_->GmVehicles.HandleObjectEvent(m42->Index(), QStringLiteral("rightclick"), m42->Position(), false);
    EXPECT_TRUE(calls_.empty()) << "nothing without a menu";
    frame_->PopupMenu = new QMenu(frame_.get());
    frame_->PopupMenu->addAction(QStringLiteral("x"));
    frame_->GmVehicles.HandleObjectEvent(m42->Index(), QStringLiteral("rightclick"), m42->Position(), false);
    EXPECT_EQ(calls_, (std::vector<std::string>{"all", "+42"}));
    // The menu carries the vehicle's code in this property, which tells its actions which vehicle
    // was clicked.
    EXPECT_EQ(frame_->PopupMenu->property("Tag").toInt(), 42);
    // The menu is still open after the event has been handled, so showing it must not block until
    // it is closed.
    EXPECT_TRUE(frame_->PopupMenu->isVisible());
    frame_->PopupMenu->hide();
    calls_.clear();
    frame_->GmVehicles.HandleObjectEvent(m42->Index(), QStringLiteral("rightclick"), m42->Position(), false);
    EXPECT_TRUE(calls_.empty()) << "a selected vehicle keeps the selection";
    EXPECT_TRUE(Selected(42));
    frame_->PopupMenu->hide();

    // Deselecting all removes the circles.
    frame_->DeactivateAll(false);
    EXPECT_EQ(frame_->GmSelCircles.Count(), 0);
    // The info window still exists and is only hidden, whereas the circles are gone from their
    // collection.
    EXPECT_FALSE(frame_->FindVehicleInfo(41)->IsVisible());
}

TEST_F(MapFrameTest, ChangesMoveRetitleAndRemoveVehicles)
{
    Open();
    Ready();
    frame_->ActivateVehicle(41, false, true);
    auto* v41 = TGenericData::TblVehicle->GetRecSafe(41);
    auto* v42 = TGenericData::TblVehicle->GetRecSafe(42);
    auto* v43 = TGenericData::TblVehicle->GetRecSafe(43);
    // The new moves are 0.01 day, or 14.4 minutes, later than the first ones. Vehicle 43 had no
    // move yet, so its first one takes key 1.
    AddMove(v41, 2, T0 + 0.01, 57.70, 39.95);
    AddMove(v42, 2, T0 + 0.01, 57.71, 39.96);
    AddMove(v43, 1, T0 + 0.01, 57.72, 39.97);
    // Bit 4 alone must be enough to carry the new position to the marker and, where the vehicle is
    // selected, to its circle and info window.
    Change(41, 4);
    Change(42, 4);
    Change(43, 4);
    const TLatLng p41{57.70, 39.95};
    EXPECT_EQ(Marker(41)->Position(), p41);
    EXPECT_EQ(frame_->FindSelCircle(41)->Center(), p41);
    EXPECT_EQ(frame_->FindVehicleInfo(41)->Position(), p41);
    EXPECT_TRUE(frame_->FindVehicleInfo(41)->IsVisible());
    EXPECT_EQ(Marker(42)->Position(), (TLatLng{57.71, 39.96}));
    EXPECT_EQ(frame_->FindSelCircle(42), nullptr) << "a move never selects";
    EXPECT_TRUE(Marker(43)->Visible()) << "the first move shows the vehicle";
    // A closed info window opens where its vehicle now is.
    frame_->ActivateVehicle(42, false, false);
    EXPECT_EQ(frame_->FindVehicleInfo(42)->Position(), (TLatLng{57.71, 39.96}));
    frame_->DeactivateVehicle(42, false);

    v42->AUTO_REG_NUMBER = "X999XX76";
    Change(42, 1);
    EXPECT_EQ(Marker(42)->Title(), QStringLiteral("X999XX76"));
    EXPECT_TRUE(frame_->FindVehicleInfo(42)->HTMLContent().contains(QStringLiteral("X999XX76")));

    // The system object and a vehicle the table lacks change nothing; the map stays open.
    Change(-100, 1 | 4 | 32);
    // Opening has already recorded an error for model 99. Clearing the list makes the single error
    // counted below the one for vehicle 77.
    HandledErrors().clear();
    Change(77, 1);
    EXPECT_TRUE(frame_->Active());
    EXPECT_EQ(HandledErrors().size(), 1u);

    // A vehicle this workstation lost goes with its circle and info window, and stays gone.
    v41->CODE_COMPUTER = {7};
    // All three bits come at once, so the edit and move bits must not bring back the marker that
    // the workstation bit removes.
    Change(41, 1 | 4 | 32);
    EXPECT_EQ(Marker(41), nullptr);
    EXPECT_EQ(frame_->FindSelCircle(41), nullptr);
    EXPECT_EQ(frame_->FindVehicleInfo(41), nullptr);
    // A workstation change that still admits this one keeps the vehicle.
    v42->CODE_COMPUTER = {3, 7};
    Change(42, 32);
    EXPECT_NE(Marker(42), nullptr);
    EXPECT_TRUE(frame_->Active());
}

TEST_F(MapFrameTest, NewVehicleAppearsAndZoomAndMapTypeAreKept)
{
    Open();
    Ready();
    // The record and its move are in the table before the change is announced, so the marker is
    // created already in place.
    AddVehicle(50, "N050NN76", 57.5, 39.5);
    Change(50, 1);
    ASSERT_NE(Marker(50), nullptr);
    EXPECT_EQ(Marker(50)->Position(), (TLatLng{57.5, 39.5}));

    // Stands in for the user zooming on the page; the frame learns the new view from this event.
    page_.Event(QJsonObject{{"type", "view"}, {"zoom", 13}, {"south", 57.0}, {"west", 39.0},
                            {"north", 58.0}, {"east", 40.0}, {"lat", 57.5}, {"lng", 39.5}});
    page_.Event(QJsonObject{{"type", "maptype"}, {"mapType", 2}});
    ASSERT_EQ(frame_->Map.GetZoom(), 13);
    // Destroying the frame is what writes the settings. The default of 0 in the reads below
    // differs from both expected values, so they pass only if something was stored.
    frame_.reset();
    EXPECT_EQ(ReadRegInt(QStringLiteral("FmMain"), QStringLiteral("FrMapZoom"), 0), 13);
    EXPECT_EQ(ReadRegInt(QStringLiteral("FmMain"), QStringLiteral("FrMapMapType"), 0), 2);
    page_.posted.clear();
    frame_ = std::make_unique<TFrMap>(owner_.get(), &page_);
    // The settings are read during construction, so they are there before the frame is activated.
    // The stored 2 comes back as mtSATELLITE.
    EXPECT_EQ(frame_->Map.GetZoom(), 13);
    EXPECT_EQ(frame_->Map.GetMapType(), mtSATELLITE);
    EXPECT_FALSE(frame_->Active());
}

TEST_F(MapFrameTest, TracksOnTheFrame)
{
    TMoveList moves;
    // Five points one minute apart, since 1/1440 of a day is a minute, with latitudes from 57.60
    // to 57.64.
    for (int i = 0; i < 5; ++i) {
        TMoveItem p;
        p.X = 57.6 + 0.01 * i;
        p.Y = 39.8;
        p.Time = T0 + i / 1440.0;
        moves.push_back(p);
    }
    // Built without Open because the first check needs a frame that is not yet active.
    frame_ = std::make_unique<TFrMap>(owner_.get(), &page_);
    EXPECT_FALSE(frame_->ShowTrack(41, &moves)) << "not while the map is closed";
    frame_->SetActive(true);
    EXPECT_FALSE(frame_->ShowTrack(41, nullptr));
    ASSERT_TRUE(frame_->ShowTrack(41, &moves));
    ASSERT_TRUE(frame_->Tracks()->IsTrackShown(41));
    // A new point of a vehicle with a shown track extends it.
    AddMove(TGenericData::TblVehicle->GetRecSafe(41), 2, T0 + 0.01, 57.9, 39.9);
    Ready();
    Change(41, 4);
    const TFrTrack* t = frame_->Tracks()->Track(41);
    // The new point must be the last point of the last line, since a track may consist of several
    // lines.
    EXPECT_EQ(t->Polyline[t->Polyline.Count() - 1]->LinePoints().back(), (TLatLng{57.9, 39.9}));
    frame_->SetActive(false);
    // The track object itself outlives the closing; only its lines are removed.
    EXPECT_EQ(t->Polyline.Count(), 0) << "closing hides the tracks";
}

// --- over loopback: the container loaded from the test server ---

class MapFrameLoopbackTest : public MapFrameFixture {
protected:
    void SetUp() override
    {
        MapFrameFixture::SetUp();
        // The tables are filled from the server here, so the frame must be opened after this call
        // to find the vehicles.
        container_.Serve();
    }
    // No step for running page events is passed, because the recording page is an ordinary object
    // that answers directly.
    bool ApplyUntil(const std::function<bool()>& done) { return container_.ApplyUntil(done); }
};

TEST_F(MapFrameLoopbackTest, MarkersFollowMovesAndALostVehicleDisappears)
{
    Open();
    Ready();
    // ARM1 sees 41, 42 and 43; 44 belongs to ARM2 and 45 is marked deleted.
    ASSERT_NE(Marker(41), nullptr);
    ASSERT_NE(Marker(42), nullptr);
    ASSERT_NE(Marker(43), nullptr);
    EXPECT_EQ(Marker(44), nullptr);
    EXPECT_EQ(Marker(45), nullptr);
    frame_->ActivateVehicle(42, false, true);
    ASSERT_TRUE(Selected(42));

    ASSERT_EQ(container_.Server()->Command("move 42 57.6543 39.8765 40").substr(0, 2), "OK");
    const TLatLng moved{57.6543, 39.8765};
    ASSERT_TRUE(ApplyUntil([&] { return Marker(42)->Position() == moved; }));
    // The circle and window are checked without a further wait, so they must move together with
    // the marker.
    EXPECT_EQ(frame_->FindSelCircle(42)->Center(), moved);
    EXPECT_EQ(frame_->FindVehicleInfo(42)->Position(), moved);

    ASSERT_EQ(container_.Server()->Command("computers 42 7"), "OK");
    ASSERT_TRUE(ApplyUntil([&] { return Marker(42) == nullptr; }));
    EXPECT_EQ(frame_->FindSelCircle(42), nullptr);
    EXPECT_EQ(frame_->FindVehicleInfo(42), nullptr);
    // Here the record leaves the table as well, unlike in the test above where only its
    // workstation list was edited.
    EXPECT_EQ(TGenericData::TblVehicle->GetRec(42), nullptr);
    EXPECT_TRUE(frame_->Active());
}

TEST_F(MapFrameLoopbackTest, TrackOfAFilteredIntervalWithItsBeginAndEndMarkers)
{
    Open();
    Ready();
    TMoveList moves;
    TDateTime from = T0 + 6.0 / 24, to = T0 + 12.0 / 24;  // local time is UTC in the tests
    TMoveCount counters;
    TGenericData::TblVehicle->GetMovesFilter(41, &moves, from, to, &counters);
    ASSERT_GT(moves.size(), 2u);
    ASSERT_TRUE(frame_->ShowTrack(41, &moves));
    const TFrTrack* t = frame_->Tracks()->Track(41);
    ASSERT_EQ(t->BeginEndDots.Count(), 2);
    // The dots hold the exact coordinates of the first and last moves, begin first, without
    // rounding.
    EXPECT_EQ(t->BeginEndDots[0]->Position(), (TLatLng{moves.front().X, moves.front().Y}));
    EXPECT_EQ(t->BeginEndDots[1]->Position(), (TLatLng{moves.back().X, moves.back().Y}));
    EXPECT_GE(t->TrackDots.Count(), 2);
    int points = 0;
    for (int i = 0; i < t->Polyline.Count(); ++i)
        points += t->Polyline[i]->CountLinePoints();
    // Every line after the first adds one point to the total, as neighbouring lines share the
    // point where they meet. Ten moves drawn as three lines would give 10 + 3 - 1 = 12 points.
    EXPECT_EQ(points, int(moves.size()) + t->Polyline.Count() - 1);
    // Once a track is on the map, selecting no longer moves the view.
    page_.posted.clear();
    frame_->ActivateVehicle(43, false, true);
    for (const auto& c : page_.posted)
        EXPECT_NE(c.Function, QStringLiteral("MapZoomToPoints"));
}

} // namespace
