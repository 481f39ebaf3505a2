// The map frame with its own browser on the real page, over the container loaded from the test
// server: the page shows what the frame holds while moves and workstation changes arrive.
#include "map/MapFrame.h"

#include "domain/Vehicle.h"
#include "link/Regutils.h"

#include "BrowserApp.h"
#include "support/ContainerFixture.h"

#include <QWidget>

namespace {

// The value counts days, so fractions of a day are added to it: T0 + 6.0 / 24 is 06:00 on the same
// date.
constexpr TDateTime T0 = 45292.0;  // 2024-01-01 00:00 UTC

// Runs the frame on a live page. A test changes the server or the frame, waits with Apply until
// the frame's own objects show the change, calls Sync so that the page has caught up, and only
// then compares the page's description with those objects. Reading the page without these two
// waits would race with the change.
class MapFramePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString problem = EngineProblem();
        // The skip returns from SetUp here, so neither the rest of it nor the test body runs.
        if (!problem.isEmpty())
            GTEST_SKIP() << "Qt WebEngine cannot start: " << problem.toStdString();
        container_.Init();
        // No tiles from the network.
        WriteRegStr(QStringLiteral("Map"), QStringLiteral("TileUrlRoadmap"), QString());
        container_.Serve();
        owner_ = std::make_unique<QWidget>();
        owner_->setObjectName(QStringLiteral("FmMain"));
        owner_->resize(800, 600);
        frame_ = new TFrMap(owner_.get());
        frame_->resize(800, 600);
        owner_->show();
        frame_->SetActive(true);
        ASSERT_TRUE(frame_->Active());
        ASSERT_TRUE(WaitFor([&] { return frame_->PageReadyMark(); })) << "the map page did not become ready";
        // Runs the timer's work directly instead of waiting for the timer to fire.
        frame_->TmCheckTimer();
        Sync();
    }
    void TearDown() override
    {
        // Destroying the owner deletes the frame as its child, so the frame is gone before the
        // container under it is shut down.
        owner_.reset();
        container_.DeInit();
    }
    TMapView* View() const { return static_cast<TMapView*>(frame_->Browser); }
    void Sync()
    {
        // Each call uses a new token, so a late answer to an earlier ping cannot end this wait.
        // The first call sends 1 while pong_ still holds 0.
        const int token = ++lastToken_;
        frame_->Map.OnPong = [this](TCustomGMMap*, int t, double) { pong_ = t; };
        ASSERT_TRUE(frame_->Map.Ping(token));
        ASSERT_TRUE(WaitFor([&] { return pong_ == token; }));
    }
    QVariantMap Describe()
    {
        QVariant result;
        bool done = false;
        // The answer arrives in a callback, so done marks its arrival and the wait below keeps the
        // function from returning an empty result too early.
        View()->Evaluate(QStringLiteral("MirvaleMap.describe()"), [&](const QVariant& v) {
            result = v;
            done = true;
        });
        // EXPECT is used because ASSERT can only return from a void function.
        EXPECT_TRUE(WaitFor([&] { return done; }));
        return result.toMap();
    }
    // Matches key and list together, since a key is looked up within its own collection. If
    // nothing matches, the result is an empty map, whose fields then read as false, 0 or an empty
    // string.
    QVariantMap Object(const char* kind, const TLinkedComponent* item)
    {
        for (const QVariant& v : Describe().value(kind).toList())
            if (v.toMap().value("key").toULongLong() == item->Key() &&
                v.toMap().value("list").toInt() == item->Collection()->ListId())
                return v.toMap();
        return {};
    }
    // Takes plain numbers instead of an item, so it can also ask about an object that the frame
    // has already removed.
    bool OnPage(const char* kind, quint64 key, int list)
    {
        for (const QVariant& v : Describe().value(kind).toList())
            if (v.toMap().value("key").toULongLong() == key && v.toMap().value("list").toInt() == list)
                return true;
        return false;
    }
    // The step handed to the container runs Qt events for up to 10 ms and then sleeps 10 ms, which
    // keeps the page working while the condition is awaited.
    bool Apply(const std::function<bool()>& done)
    {
        return container_.ApplyUntil(done, [] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    }

    TContainerFixture container_;
    std::unique_ptr<QWidget> owner_;
    TFrMap* frame_ = nullptr;  // owned by owner_
    int pong_ = 0;
    int lastToken_ = 0;
};

TEST_F(MapFramePageTest, TheFleetOnThePageFollowsMovesAndLosesAVehicle)
{
    const TMarker* m42 = frame_->FindVehicleMarker(42);
    ASSERT_NE(m42, nullptr);
    EXPECT_EQ(Object("markers", m42).value("title").toString(), m42->Title());
    EXPECT_TRUE(Object("markers", m42).value("visible").toBool());
    frame_->ActivateVehicle(42, false, true);
    Sync();
    EXPECT_TRUE(Object("windows", frame_->FindVehicleInfo(42)).value("open").toBool());
    EXPECT_TRUE(Object("circles", frame_->FindSelCircle(42)).value("visible").toBool());
    EXPECT_FALSE(Object("windows", frame_->FindVehicleInfo(41)).value("open").toBool());

    // Only the first two characters are compared, so the reply may carry more text after OK.
    ASSERT_EQ(container_.Server()->Command("move 42 57.6543 39.8765 40").substr(0, 2), "OK");
    ASSERT_TRUE(Apply([&] { return m42->Position() == TLatLng{57.6543, 39.8765}; }));
    Sync();
    const QVariantMap marker = Object("markers", m42);
    EXPECT_DOUBLE_EQ(marker.value("lat").toDouble(), 57.6543);
    EXPECT_DOUBLE_EQ(marker.value("lng").toDouble(), 39.8765);
    const QVariantMap circle = Object("circles", frame_->FindSelCircle(42));
    EXPECT_DOUBLE_EQ(circle.value("lat").toDouble(), 57.6543);
    EXPECT_TRUE(Object("windows", frame_->FindVehicleInfo(42)).value("open").toBool());

    // The keys are read while the objects still exist. Once the vehicle is lost, the frame no
    // longer has a marker, circle or window to ask.
    const quint64 markerKey = m42->Key(), circleKey = frame_->FindSelCircle(42)->Key();
    const quint64 windowKey = frame_->FindVehicleInfo(42)->Key();
    ASSERT_EQ(container_.Server()->Command("computers 42 7"), "OK");
    ASSERT_TRUE(Apply([&] { return frame_->FindVehicleMarker(42) == nullptr; }));
    Sync();
    EXPECT_FALSE(OnPage("markers", markerKey, frame_->GmVehicles.ListId()));
    EXPECT_FALSE(OnPage("circles", circleKey, frame_->GmSelCircles.ListId()));
    EXPECT_FALSE(OnPage("windows", windowKey, frame_->GmVehicleInfo.ListId()));
    // Vehicle 41 must still be found, which shows that the three checks above did not pass merely
    // because the description was empty.
    EXPECT_TRUE(OnPage("markers", frame_->FindVehicleMarker(41)->Key(), frame_->GmVehicles.ListId()));
}

TEST_F(MapFramePageTest, ATrackOfAFilteredIntervalIsDrawnWithItsBeginAndEndMarkers)
{
    TMoveList moves;
    TDateTime from = T0 + 6.0 / 24, to = T0 + 12.0 / 24;
    TMoveCount counters;
    TGenericData::TblVehicle->GetMovesFilter(41, &moves, from, to, &counters);
    // More than two points are needed so that the track has something between its begin and end.
    ASSERT_GT(moves.size(), 2u);
    ASSERT_TRUE(frame_->ShowTrack(41, &moves));
    Sync();
    const TFrTrack* t = frame_->Tracks()->Track(41);
    const QVariantMap begin = Object("markers", t->BeginEndDots[0]);
    const QVariantMap end = Object("markers", t->BeginEndDots[1]);
    EXPECT_EQ(begin.value("icon").toString(), QStringLiteral("qrc:/map/icons/StartMini.PNG"));
    EXPECT_EQ(end.value("icon").toString(), QStringLiteral("qrc:/map/icons/FinishMini.PNG"));
    // X is the latitude and Y the longitude. The page is compared with the coordinate as rounded
    // by the map, not with the raw one from the move.
    EXPECT_DOUBLE_EQ(begin.value("lat").toDouble(), frame_->Map.RoundCoord(moves.front().X));
    EXPECT_DOUBLE_EQ(end.value("lng").toDouble(), frame_->Map.RoundCoord(moves.back().Y));
    int lines = 0;
    for (const QVariant& v : Describe().value("polylines").toList())
        if (v.toMap().value("list").toInt() == t->Polyline.ListId() && v.toMap().value("visible").toBool())
            ++lines;
    EXPECT_EQ(lines, t->Polyline.Count());
    // Without this check, a track with no lines at all would pass the comparison above as 0 equal
    // to 0.
    EXPECT_GT(lines, 0);
    int dots = 0;
    for (const QVariant& v : Describe().value("markers").toList())
        if (v.toMap().value("list").toInt() == t->TrackDots.ListId())
            ++dots;
    EXPECT_EQ(dots, t->TrackDots.Count());
}

} // namespace
