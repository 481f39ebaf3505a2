// Tracks on a map without a browser: the polylines, dots and titles of a drawn track, the begin and
// end markers that snap when dragged, live points, and route tracks through a router that answers
// when the test says so.
#include "map/MapTrack.h"

#include "data/Clientdata.h"
#include "link/Clientsettings.h"
#include "link/MsgHandle.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include "FakeMapPage.h"
#include "support/TestApp.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

constexpr TDateTime T0 = 45292.0;  // 2024-01-01 00:00 UTC
// TDateTime counts days, so hours and seconds are added as fractions of a day: T0 + 9.5 / 24 is
// 09:30 UTC.
constexpr TDateTime Second = 1.0 / 86400;

// X holds the latitude and Y the longitude, which the comparisons with TLatLng{X, Y} below rely
// on. FLAGS and EndTime keep the defaults of TMoveItem, so the item is a plain point.
TMoveItem Point(double x, double y, TDateTime time, double speed = 30)
{
    TMoveItem p;
    p.X = x;
    p.Y = y;
    p.SPEED = speed;
    p.Time = time;
    return p;
}

// A stop is one item with a length: Time is its begin, EndTime its end, and 0x20 in FLAGS marks
// it.
TMoveItem Stop(double x, double y, TDateTime from, TDateTime to)
{
    TMoveItem p = Point(x, y, from, 0);
    p.FLAGS = 0x20;
    p.EndTime = to;
    return p;
}

// With the default step, three intervals make one minute. Both coordinates grow by 0.001 degree
// per point, so no two points coincide and the nearest one can be worked out by hand. A count of 0
// gives an empty list.
TMoveList Line(int count, TDateTime step = 20 * Second)
{
    TMoveList moves;
    for (int i = 0; i < count; ++i)
        moves.push_back(Point(57.6 + i * 0.001, 39.8 + i * 0.001, T0 + i * step));
    return moves;
}

// Answers each request only when the test asks, with the status it chooses.
class TManualRouter : public IDirectionsRouter {
public:
    // The callback is kept next to its request, so a test can look at what was asked before it
    // chooses the answer.
    struct TCall {
        TDirectionsRequest Request;
        std::function<void(const TDirectionsResult&)> Done;
    };
    std::vector<TCall> Calls;
    // The QObject argument is ignored: Answer runs the callback whatever has become of that
    // object. A test that clears a track therefore has to pick the calls it still answers.
    void Route(const TDirectionsRequest& request, QObject*,
               std::function<void(const TDirectionsResult&)> done) override
    {
        Calls.push_back({request, std::move(done)});
    }
    // Answered entries stay in Calls, so indexes do not shift during a test; at() throws for a
    // request that was not made.
    void Answer(size_t i, TDirectionsStatus status, std::vector<TLatLng> path = {})
    {
        TDirectionsResult r;
        r.Status = status;
        r.OverviewPath = std::move(path);
        Calls.at(i).Done(r);
    }
};

class MapTrackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestCoreApp();
        // tzset makes the C library read the changed TZ; without it local times could still follow
        // the previous zone.
        setenv("TZ", "Europe/Moscow", 1);
        tzset();
        settings_ = std::make_unique<TCSettings>(QString());
        TCData::Settings = settings_.get();
        // The page reports ready last, when the map already has it and is active.
        map.SetWebBrowser(&page);
        map.SetActive(true);
        page.BecomeReady();
        // The list is static and outlives a test, so it is emptied before the recording handler is
        // installed.
        Errors().clear();
        SetExceptionHandlers([](const Exception* e) { Errors().push_back(e ? e->Message() : QString()); },
                             [](const Exception*) {});
    }
    void TearDown() override
    {
        SetExceptionHandlers(nullptr, nullptr);
        // The global pointer is cleared here because settings_ is destroyed together with the
        // fixture.
        TCData::Settings = nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // A joint is counted in both polylines that share it, so the sizes can add up to more than the
    // number of points.
    static std::vector<int> PolylineSizes(const TFrTrack* t)
    {
        std::vector<int> sizes;
        for (int i = 0; i < t->Polyline.Count(); ++i)
            sizes.push_back(t->Polyline[i]->CountLinePoints());
        return sizes;
    }

    // Members are destroyed in reverse order. The map is given a pointer to page and tracks one to
    // map, so each is declared after the object it points to.
    TFakeMapPage page;
    TGMMap map;
    TMapTrack tracks{&map};
    std::unique_ptr<TCSettings> settings_;
    // A static, because the handlers are lambdas without captures and could not reach an ordinary
    // member of the fixture.
    static std::vector<QString>& Errors()
    {
        static std::vector<QString> errors;
        return errors;
    }
};

// A polyline that reaches 20 points is closed and the next one opens with the same point. For 39
// points the polylines hold indexes 0 to 18 plus the joint 19, then 19 to 38, then 38 alone; for
// 20 points the second polyline holds just the joint.
TEST_F(MapTrackTest, PolylinesHoldTwentyPointsAndShareTheirJoints)
{
    struct {
        int points;
        std::vector<int> sizes;
    } cases[] = {{1, {1}}, {19, {19}}, {20, {20, 1}}, {39, {20, 20, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        const TMoveList moves = Line(c.points);
        ASSERT_TRUE(tracks.ShowTrack(7, &moves));
        const TFrTrack* t = tracks.Track(7);
        EXPECT_EQ(PolylineSizes(t), c.sizes);
        for (int i = 1; i < t->Polyline.Count(); ++i)
            EXPECT_EQ(t->Polyline[i]->LinePoints().front(), t->Polyline[i - 1]->LinePoints().back());
        const TPolyline* first = t->Polyline[0];
        EXPECT_EQ(first->StrokeColor(), clBlue);
        EXPECT_EQ(first->StrokeWeight(), 4);
        EXPECT_FALSE(first->Clickable());
        // The begin and end markers stand on the first and last point of the whole list.
        ASSERT_EQ(t->BeginEndDots.Count(), 2);
        // With a single point both markers stand on it, and there are still two of them.
        EXPECT_EQ(t->BeginEndDots[0]->Position(), (TLatLng{moves.front().X, moves.front().Y}));
        EXPECT_EQ(t->BeginEndDots[1]->Position(), (TLatLng{moves.back().X, moves.back().Y}));
        EXPECT_TRUE(t->BeginEndDots[0]->Draggable());
        EXPECT_FALSE(t->BeginEndDots[0]->Clickable());
    }
    EXPECT_TRUE(tracks.IsTrackShown(7));
    EXPECT_FALSE(tracks.IsTrackShown(8));
}

TEST_F(MapTrackTest, DotsFollowTheMinuteIntervalAndEveryStopResetsIt)
{
    // Points every 21 s; a stop at index 4 (84 s) that ends at 114 s.
    TMoveList moves = Line(12, 21 * Second);
    // The stop's end at 114 s is the new start of the minute. Index 8 at 168 s is 54 s later and
    // gets no dot. Measured from the stop's begin at 84 s, index 7 at 147 s would already have
    // one.
    moves[4] = Stop(moves[4].X, moves[4].Y, moves[4].Time, moves[4].Time + 30 * Second);
    ASSERT_TRUE(tracks.ShowTrack(7, &moves));
    const TFrTrack* t = tracks.Track(7);
    std::vector<TDateTime> dotTimes;
    for (int i = 0; i < t->TrackDots.Count(); ++i)
        dotTimes.push_back(t->TrackDots.Time(i));
    // 0 (first), 3 (63 s), 4 (the stop), 9 (189 s: 75 s after the stop's end), 11 (the last).
    std::vector<TDateTime> expected;
    // The dots carry local time, so the UTC times of the points are moved by Moscow's three hours.
    for (int i : {0, 3, 4, 9, 11})
        expected.push_back(moves[size_t(i)].Time + 3.0 / 24);
    ASSERT_EQ(dotTimes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(dotTimes[i], expected[i], 1e-9) << i;
    // Look takes the index of the dot, not of the point: dot 2 is the stop moves[4], dot 1 is
    // moves[3].
    EXPECT_TRUE(t->TrackDots.Look(2).Icon().endsWith(QStringLiteral("IconPointStop.PNG")));
    EXPECT_TRUE(t->TrackDots.Look(1).Icon().endsWith(QStringLiteral("IconPoint.PNG")));
    EXPECT_EQ(t->TrackDots.Look(1).OffsetX(), 18);
    EXPECT_EQ(t->TrackDots.Look(1).OffsetY(), 18);
    EXPECT_TRUE(t->TrackDots.Look(1).Clickable());
    EXPECT_FALSE(t->TrackDots.Look(1).Draggable());

    // An interval of 0 gives every point its dot. The pointer t is used again below, so a redraw
    // has to keep the same TFrTrack object.
    settings_->MinInterval = 0;
    ASSERT_TRUE(tracks.ShowTrack(7, &moves));
    EXPECT_EQ(t->TrackDots.Count(), 12) << "a second ShowTrack redraws instead of adding";
}

// A stop within one local day names the date once. The third case begins at 20:50 UTC and ends at
// 21:10 UTC, which is 23:50 and 00:10 in Moscow, so both dates are printed.
TEST_F(MapTrackTest, DotTitlesInLocalTime)
{
    // Moscow is UTC+3: 20:50 UTC is 23:50 local.
    struct {
        TMoveItem point;
        const char* title;
    } cases[] = {
        {Point(1, 1, T0 + 9.5 / 24, 42.5), "01.01.2024 12:30 - 42.5 км/ч"},
        {Stop(1, 1, T0 + 9.0 / 24, T0 + 10.25 / 24), "Остановка 01.01.2024 с 12:00 по 13:15"},
        {Stop(1, 1, T0 + (20 + 50.0 / 60) / 24, T0 + (21 + 10.0 / 60) / 24),
         "Остановка с 01.01.2024 23:50 по 02.01.2024 00:10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrackDotTitle(c.point), QString::fromUtf8(c.title));
    const TMoveList moves{cases[0].point};
    ASSERT_TRUE(tracks.ShowTrack(7, &moves));
    EXPECT_EQ(tracks.Track(7)->BeginEndDots[0]->Title(), QStringLiteral("Начало пути: 01 янв 2024 12:30:00"));
}

// The drawn dots share the parts of their titles across dots and tracks, and take the local time of a
// whole hour at once; each must still read as its own point's title and time, whatever the day, hour,
// minute, speed, stop or change of the zone's offset.
TEST_F(MapTrackTest, DrawnDotsCarryTheirOwnPointsTitlesAndLocalTimes)
{
    // With a dot for every point, dot i belongs to moves[i], which the loop below depends on.
    settings_->MinInterval = 0;
    struct {
        const char* zone;
        TDateTime start;  // UTC
    } cases[] = {
        {"Europe/Moscow", T0 + 20.5 / 24},            // across local midnight
        {"Europe/Berlin", T0 + 90 + 0.25 / 24},        // 2024-03-31, summer time from 01:00 UTC
        {"Australia/Lord_Howe", T0 + 278 + 14.0 / 24}, // 2024-10-05, half an hour on at 15:30 UTC
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        setenv("TZ", c.zone, 1);
        tzset();
        TMoveList moves;
        // 200 points 67 s apart cover about 3 h 42 min, enough to pass each zone's change. Two of
        // three points share the speed 40 and the others have their own, so both repeated and new
        // title parts occur.
        for (int i = 0; i < 200; ++i)
            moves.push_back(Point(57.6 + i * 1e-4, 39.8, c.start + i * 67 * Second, i % 3 ? 40 : 12.345 + i));
        moves[20] = Stop(57.7, 39.9, moves[20].Time, moves[20].Time + 7 * 60 * Second);
        // 0.3 of a day is 7 h 12 min. In the Moscow case this stop begins at 23:59:02 and ends the
        // next morning, so its title needs two dates.
        moves[26] = Stop(57.7, 39.9, moves[26].Time, moves[26].Time + 0.3);
        // The second code draws the same points again, when title parts from the first track may
        // already be there to share.
        for (int code : {7, 8}) {
            ASSERT_TRUE(tracks.ShowTrack(code, &moves));
            const TGMDots& dots = tracks.Track(code)->TrackDots;
            ASSERT_EQ(dots.Count(), int(moves.size()));
            for (int i = 0; i < dots.Count(); ++i) {
                // TrackDotTitle builds the title of one point by itself and is compared with
                // handwritten texts in DotTitlesInLocalTime, so it can serve as the reference
                // here.
                ASSERT_EQ(dots.Title(i), TrackDotTitle(moves[size_t(i)])) << code << " " << i;
                ASSERT_EQ(dots.Time(i), UTCToLocal(moves[size_t(i)].Time)) << i;
            }
        }
    }
}

TEST_F(MapTrackTest, DraggedEndMarkerSnapsToTheNearerDotAndReportsTheInterval)
{
    settings_->MinInterval = 0;
    std::vector<std::pair<TDateTime, TDateTime>> reported;
    tracks.IntervalCallback = [&](TDateTime from, TDateTime to) { reported.push_back({from, to}); };
    const TMoveList moves = Line(5);
    ASSERT_TRUE(tracks.ShowTrack(7, &moves));
    TFrTrack* t = tracks.Track(7);
    // Dropped between dots 1 and 2, nearer to 2.
    const TLatLng drop{57.6017, 39.8017};
    // Index 1 is the end marker. The drop is 0.0003 degree from dot 2 on each axis and 0.0007 from
    // dot 1.
    t->BeginEndDots.HandleObjectEvent(1, QStringLiteral("dragend"), drop, false);
    const TMarker* end = t->BeginEndDots[1];
    EXPECT_EQ(end->Position(), t->TrackDots.Position(2));
    ASSERT_EQ(reported.size(), 1u);
    // The undragged begin marker supplies the start of the reported interval.
    EXPECT_DOUBLE_EQ(reported[0].first, t->BeginEndDots[0]->DateTimeMarker);
    EXPECT_DOUBLE_EQ(reported[0].second, t->TrackDots.Time(2));
    // Dot 2 lies 40 s after midnight UTC, which is 03:00:40 in Moscow.
    EXPECT_EQ(end->Title(), QStringLiteral("Конец пути: 01 янв 2024 03:00:40"));
    EXPECT_TRUE(t->BeginEndDots.AutoUpdate());
}

TEST_F(MapTrackTest, LivePointsExtendTheLineAndADragWithoutDotsLeavesTheMarkersWorking)
{
    const TMoveList none;
    // An empty list draws nothing but creates the entry that AppendPoint needs, and that the next
    // lines set a callback on.
    ASSERT_TRUE(tracks.ShowTrack(7, &none));
    int calls = 0;
    tracks.Track(7)->OnIntervalChange = [&](TDateTime, TDateTime) { ++calls; };
    tracks.AppendPoint(7, Point(57.6, 39.8, T0));
    tracks.AppendPoint(7, Point(57.7, 39.9, T0 + 0.01));
    TFrTrack* t = tracks.Track(7);
    EXPECT_EQ(PolylineSizes(t), (std::vector<int>{2}));
    EXPECT_EQ(t->TrackDots.Count(), 0);
    ASSERT_EQ(t->BeginEndDots.Count(), 2);
    EXPECT_EQ(t->BeginEndDots[1]->Position(), (TLatLng{57.6, 39.8})) << "the end marker stays";

    const TLatLng drop{57.65, 39.85};
    // Live points leave no dots, so there is nothing to snap to: the marker stays where it was
    // dropped, no interval is reported, and the error reaches the handler once.
    t->BeginEndDots.HandleObjectEvent(0, QStringLiteral("dragend"), drop, false);
    EXPECT_EQ(t->BeginEndDots[0]->Position(), drop);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(t->BeginEndDots.AutoUpdate());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], QStringLiteral("Не указаны маркеры либо координаты!"));

    // Route tracks take no live points; a vehicle without a track neither.
    settings_->MapLineType = 1;
    // The line type is read when the point arrives, so track 7 stops growing although it was drawn
    // as polylines.
    tracks.AppendPoint(7, Point(57.8, 39.9, T0 + 0.02));
    tracks.AppendPoint(8, Point(57.8, 39.9, T0 + 0.02));
    EXPECT_EQ(PolylineSizes(t), (std::vector<int>{2}));
    EXPECT_EQ(tracks.Track(8), nullptr);
}

TEST_F(MapTrackTest, RouteTrackAsksInGroupsOfTenPointsAndDrawsAsAnswersCome)
{
    settings_->MapLineType = 1;
    auto router = std::make_shared<TManualRouter>();
    tracks.Router = router;
    // Groups overlap by one point: 0 to 9 and 9 to 18, each with an origin, eight waypoints and a
    // destination. So 19 points need two requests.
    const TMoveList moves = Line(19);
    ASSERT_TRUE(tracks.ShowTrack(7, &moves));
    TFrTrack* t = tracks.Track(7);
    ASSERT_EQ(router->Calls.size(), 2u);
    const TDirectionsRequest& first = router->Calls[0].Request;
    EXPECT_EQ(first.Origin, (TLatLng{moves[0].X, moves[0].Y}));
    ASSERT_EQ(first.Waypoints.size(), 8u);
    EXPECT_EQ(first.Waypoints[0].Location, (TLatLng{moves[1].X, moves[1].Y}));
    EXPECT_FALSE(first.Waypoints[0].StopOver);
    // The waypoint's title is in UTC: moves[1] is at 00:00:20 UTC, which would be 03:00 in Moscow.
    EXPECT_EQ(first.Waypoints[0].Title, QStringLiteral("01 янв 00:00"));
    EXPECT_EQ(first.Destination, (TLatLng{moves[9].X, moves[9].Y}));
    // The second request starts where the first ends and ends at the last point.
    EXPECT_EQ(router->Calls[1].Request.Origin, first.Destination);
    EXPECT_EQ(router->Calls[1].Request.Waypoints.size(), 8u);
    EXPECT_EQ(router->Calls[1].Request.Destination, (TLatLng{moves[18].X, moves[18].Y}));
    // Nothing is waited for: the begin and end markers are there, the lines come with the answers.
    EXPECT_EQ(t->Polyline.Count(), 0);
    EXPECT_EQ(t->BeginEndDots.Count(), 2);
    ASSERT_TRUE(t->Routes);
    EXPECT_EQ(t->Routes->size(), 2u);

    // The three points of the path become the polyline, whatever the ten points asked for were.
    router->Answer(0, dsOK, {{1, 1}, {2, 2}, {3, 3}});
    router->Answer(1, dsZERO_RESULTS);
    ASSERT_EQ(t->Polyline.Count(), 2);
    EXPECT_EQ(t->Polyline[0]->CountLinePoints(), 3);
    EXPECT_EQ(t->Polyline[0]->StrokeWeight(), 5);
    // Without a route the group's points are joined by straight lines.
    EXPECT_EQ(t->Polyline[1]->CountLinePoints(), 10);
    EXPECT_EQ(t->Routes->size(), 1u) << "a failed request is dropped";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(MapTrackTest, RouteTrackOfFewPointsAndARedrawWhileAnswersAreOnTheirWay)
{
    settings_->MapLineType = 1;
    auto router = std::make_shared<TManualRouter>();
    tracks.Router = router;
    const TMoveList ten = Line(10);
    ASSERT_TRUE(tracks.ShowTrack(7, &ten));
    // Ten points fill one group exactly; the last point must not open a second group of its own.
    ASSERT_EQ(router->Calls.size(), 1u);
    EXPECT_EQ(router->Calls[0].Request.Waypoints.size(), 8u);
    EXPECT_EQ(router->Calls[0].Request.Destination, (TLatLng{ten[9].X, ten[9].Y}));

    const TMoveList two = Line(2);
    ASSERT_TRUE(tracks.ShowTrack(7, &two));
    ASSERT_EQ(router->Calls.size(), 2u);
    EXPECT_TRUE(router->Calls[1].Request.Waypoints.empty());
    // The cleared track's request is gone; only the new one draws.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The event call above carries out pending deleteLater requests, which no running event loop
    // does here.
    router->Answer(1, dsOK, {{1, 1}, {2, 2}});
    EXPECT_EQ(tracks.Track(7)->Polyline.Count(), 1);

    const TMoveList one = Line(1);
    ASSERT_TRUE(tracks.ShowTrack(7, &one));
    EXPECT_EQ(router->Calls.size(), 2u) << "one point needs no route";
    EXPECT_EQ(tracks.Track(7)->BeginEndDots.Count(), 2);
}

TEST_F(MapTrackTest, HideAndMissingInput)
{
    const TMoveList moves = Line(3);
    EXPECT_FALSE(tracks.ShowTrack(7, nullptr));
    TMapTrack mapless(nullptr);
    EXPECT_FALSE(mapless.ShowTrack(7, &moves));
    ASSERT_TRUE(tracks.ShowTrack(7, &moves));
    ASSERT_TRUE(tracks.ShowTrack(9, &moves));
    tracks.HideAll();
    // Track still returns the entries after HideAll; only their drawings are gone.
    for (int code : {7, 9}) {
        EXPECT_EQ(tracks.Track(code)->Polyline.Count(), 0);
        EXPECT_EQ(tracks.Track(code)->TrackDots.Count(), 0);
        EXPECT_TRUE(tracks.IsTrackShown(code)) << "the entry and its flag stay";
    }
    // Any other line type draws nothing but still shows the track.
    settings_->MapLineType = 5;
    EXPECT_TRUE(tracks.ShowTrack(7, &moves));
    EXPECT_EQ(tracks.Track(7)->Polyline.Count(), 0);
}

} // namespace
