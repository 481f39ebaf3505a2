/*
 * Runs the map and its marker, info-window, circle and polyline collections against a fake page,
 * and compares the commands they post with the state they should show. A test changes items, reads
 * page.posted, clears it and goes on; page events travel the other way through page.Event. Changes
 * are posted at once while the map is active, the page ready and the collection's auto-update on.
 * Otherwise they stay in the items and go later as one command per collection: UpdateObjects for
 * the differences, SyncObjects for the whole.
 */
#include "CompactForms.h"
#include "FakeMapPage.h"
#include "link/Regutils.h"
#include "map/GMCircle.h"
#include "map/GMInfoWindow.h"
#include "map/GMMarker.h"
#include "map/GMPolyline.h"
#include "platform/Exception.h"
#include "support/TempConfig.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <iterator>

namespace {

// Builds the message a page sends about one object. The key is a double, as JSON numbers are,
// which also lets a test pass fractions and negative keys.
QJsonObject MarkerEvent(int list, double key, const char* event, double lat = 55, double lng = 37,
                        bool ctrl = false)
{
    return QJsonObject{{"type", "object"}, {"list", list}, {"key", key}, {"event", event},
                       {"lat", lat}, {"lng", lng}, {"ctrl", ctrl}};
}

// The bounds are fixed at latitude 55 to 56 and longitude 37 to 38; only the zoom varies, so two
// calls with one zoom make identical events.
QJsonObject ViewEvent(int zoom)
{
    return QJsonObject{{"type", "view"}, {"zoom", zoom}, {"south", 55}, {"west", 37}, {"north", 56},
                       {"east", 38}, {"lat", 55.5}, {"lng", 37.5}};
}

// A map whose page is ready, with a marker collection and an info-window collection on it.
class MapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        map.TileLayers.clear();
        // The page is attached before the map is activated, since activating loads it, and
        // BecomeReady can report only to a listener that is already set.
        map.SetWebBrowser(&page);
        markers.SetMap(&map);
        windows.SetMap(&map);
        map.SetActive(true);
        page.BecomeReady();
        // Drops the map's creation and the first sends of the collections, so each test sees its
        // own commands only.
        page.posted.clear();
    }
    // Members are destroyed in reverse order: the collections go before the map, and the map
    // before the page it posts to.
    TFakeMapPage page;
    TGMMap map;
    TGMMarker markers;
    TGMInfoWindow windows;
};

TEST_F(MapTest, SettersSendChangedValuesOnlyAndFireTheirEvents)
{
    TMarker* m = markers.Add(55.7, 37.6, QStringLiteral("A"));
    int iconEvents = 0;
    markers.OnIconChange = [&](TGMMarker*, int index, TMarker* changed) {
        EXPECT_EQ(index, 0);
        EXPECT_EQ(changed, m);
        ++iconEvents;
    };
    // Clears the command that Add itself posted.
    page.posted.clear();
    m->SetOffsetX(18);
    m->SetOffsetX(18); // unchanged: nothing sent, no event
    m->SetOffsetY(18);
    m->Active = true; // plain fields never reach the page
    m->DateTimeMarker = 45000;
    // One command for each offset that changed. Both changes also fire the icon event, although
    // the icon's name stayed the same.
    ASSERT_EQ(page.Functions(), QStringList({"MakeMarker", "MakeMarker"}));
    EXPECT_EQ(iconEvents, 2);
    // A MakeMarker carries the whole marker, so the last one holds both offsets and the untouched
    // title.
    const QJsonObject p = page.posted.back().Args.toObject();
    EXPECT_EQ(p["OffsetX"].toInt(), 18);
    EXPECT_EQ(p["OffsetY"].toInt(), 18);
    EXPECT_EQ(p["Title"].toString(), "A");
    EXPECT_EQ(p["Key"].toDouble(), double(m->Key()));
    EXPECT_FALSE(p.contains("Active"));
}

TEST_F(MapTest, AutoUpdateOffHoldsChangesAndOnSendsThemAsOneCommand)
{
    TMarker* moved = markers.Add(1, 1);
    TMarker* retitled = markers.Add(2, 2);
    TMarker* gone = markers.Add(3, 3);
    markers.Add(4, 4); // unchanged: not sent again
    page.posted.clear();

    markers.SetAutoUpdate(false);
    moved->SetLat(1.5);
    moved->SetLng(1.25);
    // This marker both moves and gets a title, so it must travel as a whole item and not among the
    // moves.
    retitled->SetLat(2.5);
    retitled->SetTitle(QStringLiteral("t"));
    // Copied now, because the marker is gone after the deletion.
    const quint64 goneKey = gone->Key();
    markers.Delete(2);
    for (int i = 0; i < 30; ++i)
        markers.Add(10 + i, 10)->SetTitle(QString::number(i));
    // Three old markers remain in front, so index 5 is the third new one, with title "2".
    markers.Delete(5); // an item added while off, gone again
    EXPECT_TRUE(page.posted.empty());

    markers.SetAutoUpdate(true);
    ASSERT_EQ(page.Functions(), QStringList({"UpdateObjects"}));
    const QJsonObject a = page.posted[0].Args.toObject();
    EXPECT_EQ(a["List"].toInt(), markers.ListId());
    EXPECT_EQ(a["Kind"].toString(), "marker");
    // A marker that only moved travels as key, latitude, longitude.
    EXPECT_EQ(a["Moves"].toArray(), (QJsonArray{double(moved->Key()), 1.5, 1.25}));
    const QJsonArray items = a["Items"].toArray();
    // The retitled marker and 29 of the 30 new ones; the moved marker is listed apart and the
    // unchanged one not at all.
    ASSERT_EQ(items.size(), 30);
    EXPECT_EQ(items[0].toObject()["Key"].toDouble(), double(retitled->Key()));
    EXPECT_EQ(items[0].toObject()["Title"].toString(), "t");
    EXPECT_EQ(items[0].toObject()["Lat"].toDouble(), 2.5);
    EXPECT_EQ(items[1].toObject()["Title"].toString(), "0");
    EXPECT_EQ(items[2].toObject()["Title"].toString(), "1");
    EXPECT_EQ(items[3].toObject()["Title"].toString(), "3"); // "2" was deleted before it was ever sent
    // The key of the marker added and deleted while off is listed too, after the key of the one
    // the page knew.
    ASSERT_EQ(a["Deleted"].toArray().size(), 2);
    EXPECT_EQ(a["Deleted"].toArray()[0].toDouble(), double(goneKey));

    // Nothing changed: nothing sent.
    page.posted.clear();
    markers.SetAutoUpdate(false);
    markers.SetAutoUpdate(true);
    EXPECT_TRUE(page.posted.empty());
}

// Whole and partial sends of a compact collection carry, item by item, what the plain form carries.
TEST_F(MapTest, CompactSendsCarryEverySettingOfEveryItem)
{
    TGMMarker compact;
    compact.Compact = true;
    compact.SetMap(&map);
    // Each entry changes one more setting of a marker, so a setting lost by the compact form shows
    // up as a difference in at least one item.
    const std::function<void(TMarker*)> looks[] = {
        [](TMarker*) {},
        [](TMarker* m) { m->SetIcon(QStringLiteral("IconPointStop.PNG")); },
        [](TMarker* m) { m->SetClickable(false); },
        [](TMarker* m) { m->SetDraggable(true); },
        [](TMarker* m) { m->SetZIndex(-3); },
        [](TMarker* m) { m->SetVisible(false); },
        [](TMarker* m) { m->SetOffsetY(7); },
        [](TMarker* m) { m->SetMarkerType(mtColored); },
        [](TMarker* m) { m->SetInfoWindow({QStringLiteral("<i>x</i>"), true, 90, {1, 2}, false}); },
        [](TMarker* m) { m->SetAnimation({true, false}); },
    };
    for (TGMMarker* c : {&markers, &compact}) {
        c->SetAutoUpdate(false);
        // Clearing while updates are off makes the next send a whole one, which is why SyncObjects
        // is expected below.
        c->Clear();
        for (int i = 0; i < 25; ++i) {
            TMarker* m = c->Add(55 + i / 1000.0, 37.123456789 + i, QStringLiteral("dot \"%1\"").arg(i));
            m->SetIcon(QStringLiteral("IconPoint.PNG"));
            // 7 and 10 have no common factor, so the looks come in the order 0, 7, 4, 1, 8 and so
            // on, and 25 items use each at least twice. The change follows SetIcon, so the second
            // look can replace the icon.
            looks[(i * 7) % std::size(looks)](m);
        }
    }
    page.posted.clear();
    markers.SetAutoUpdate(true);
    compact.SetAutoUpdate(true);
    ASSERT_EQ(page.Functions(), QStringList({"SyncObjects", "SyncObjects"}));
    // A failed ASSERT inside the lambda leaves only the lambda; the test itself goes on.
    const auto sameItems = [&](const QJsonObject& plainArgs, const QJsonObject& compactArgs) {
        // A name before :: is looked up among namespaces and types only, so compact here is the
        // namespace and not the local collection.
        const QJsonArray plain = plainArgs["Items"].toArray(), dots = compact::Dots(compactArgs);
        EXPECT_TRUE(compactArgs["Items"].toArray().isEmpty());
        ASSERT_EQ(dots.size(), plain.size());
        for (qsizetype i = 0; i < plain.size(); ++i) {
            QJsonObject a = plain[i].toObject(), b = dots[i].toObject();
            // The keys are removed before the comparison, so they are checked here: each must lead
            // back to an item of the compact collection with the same title.
            const TMarker* own = static_cast<TMarker*>(compact.ItemByKey(quint64(b["Key"].toDouble())));
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(own->Title(), b["Title"].toString());
            // Keys are the one expected difference, as the same point has another key in each
            // collection.
            a.remove(QStringLiteral("Key"));
            b.remove(QStringLiteral("Key"));
            EXPECT_EQ(a, b) << i;
        }
    };
    sameItems(page.posted[0].Args.toObject(), page.posted[1].Args.toObject());
    // 25 markers share at most ten looks; more would mean that equal settings are not being
    // merged.
    EXPECT_LE(page.posted[1].Args.toObject()["Dots"].toObject()["Looks"].toArray().size(),
              qsizetype(std::size(looks)));

    // Changes while off: only the changed items, in the same compact form; moves stay moves.
    page.posted.clear();
    // One renamed, one moved and one new marker: the first and last go as items, while the moved
    // one goes as key, latitude and longitude.
    for (TGMMarker* c : {&markers, &compact}) {
        c->SetAutoUpdate(false);
        c->Items(3)->SetTitle(QStringLiteral("renamed"));
        c->Items(4)->SetPosition({1, 2});
        c->Add(60, 30, QStringLiteral("new"))->SetDraggable(true);
        c->SetAutoUpdate(true);
    }
    ASSERT_EQ(page.Functions(), QStringList({"UpdateObjects", "UpdateObjects"}));
    const QJsonObject plain = page.posted[0].Args.toObject(), small = page.posted[1].Args.toObject();
    EXPECT_EQ(plain["Items"].toArray().size(), 2);
    sameItems(plain, small);
    // Here compact is the collection; its marker at index 4 is the one that moved.
    EXPECT_EQ(small["Moves"].toArray(), (QJsonArray{double(compact[4]->Key()), 1, 2}));
}

TEST_F(MapTest, AfterAPageReloadOrAClearTheWholeCollectionIsSent)
{
    markers.Add(1, 1);
    markers.SetAutoUpdate(false);
    markers.Items(0)->SetLat(2);
    // The page was loaded again while the collection held its changes back.
    map.PageLoadStarted();
    // The new page holds none of the objects, so from here on a list of differences would not be
    // enough for the markers.
    page.BecomeReady();
    EXPECT_EQ(page.Functions().count("SyncObjects"), 1); // the info windows, still sending
    page.posted.clear();
    markers.SetAutoUpdate(true);
    // A whole send although only one latitude changed, with that change already in it.
    ASSERT_EQ(page.Functions(), QStringList({"SyncObjects"}));
    EXPECT_EQ(page.posted[0].Args.toObject()["Items"].toArray()[0].toObject()["Lat"].toDouble(), 2);

    page.posted.clear();
    markers.SetAutoUpdate(false);
    markers.Clear();
    markers.Add(5, 5);
    markers.SetAutoUpdate(true);
    // A clear also calls for a whole send; the marker added after it is the only item.
    ASSERT_EQ(page.Functions(), QStringList({"SyncObjects"}));
    EXPECT_EQ(page.posted[0].Args.toObject()["Items"].toArray().size(), 1);
}

TEST_F(MapTest, DeletingInTheMiddleRemovesThatObjectByItsKeyAndLeavesTheOthersKeys)
{
    TMarker* a = markers.Add(1, 1);
    TMarker* b = markers.Add(2, 2);
    TMarker* c = markers.Add(3, 3);
    // Copied before the deletion, since b must not be read afterwards.
    const quint64 keyA = a->Key(), keyB = b->Key(), keyC = c->Key();
    EXPECT_NE(keyA, keyB);
    page.posted.clear();
    markers.Delete(1);
    ASSERT_EQ(page.Functions(), QStringList({"DeleteObject"}));
    EXPECT_EQ(page.posted[0].Args.toObject()["Key"].toDouble(), double(keyB));
    // Indexes close up after a deletion while keys stay with their markers, which is how the page
    // and the collection keep naming the same object.
    EXPECT_EQ(markers[0]->Key(), keyA);
    EXPECT_EQ(markers[1]->Key(), keyC);

    // An event about the third marker still reaches it, now at index 1.
    int clickedIndex = -1;
    TMarker* clicked = nullptr;
    markers.OnClick = [&](TGMMarker*, const TLatLng&, int index, TMarker* m, bool) {
        clickedIndex = index;
        clicked = m;
    };
    page.Event(MarkerEvent(markers.ListId(), double(keyC), "click"));
    EXPECT_EQ(clickedIndex, 1);
    EXPECT_EQ(clicked, c);
    // The deleted marker's key names nothing any more.
    clicked = nullptr;
    // clicked was reset first, so a null here means that no handler ran for the deleted key.
    page.Event(MarkerEvent(markers.ListId(), double(keyB), "click"));
    EXPECT_EQ(clicked, nullptr);
}

TEST_F(MapTest, PageEventsThatDoNotNameAnObjectOrCarryBadValuesAreDropped)
{
    TMarker* m = markers.Add(1, 1);
    const double key = double(m->Key());
    int calls = 0;
    // One counting handler serves all three events, so a bad event that gets through as any of
    // them is noticed.
    markers.OnClick = markers.OnRightClick = markers.OnDragEnd =
        [&](TGMMarker*, const TLatLng&, int, TMarker*, bool) { ++calls; };
    const QJsonObject bad[] = {
        MarkerEvent(windows.ListId(), key, "click"),             // the key of another collection
        MarkerEvent(99, key, "click"),                           // no such list
        MarkerEvent(markers.ListId(), key + 1000, "click"),      // no such item
        MarkerEvent(markers.ListId(), key + 0.5, "click"),       // not an integer
        MarkerEvent(markers.ListId(), -key, "click"),
        MarkerEvent(markers.ListId(), key, "click", 91, 37),     // latitude out of range
        MarkerEvent(markers.ListId(), key, "dragend", NAN, 37),
        MarkerEvent(markers.ListId(), key, "hover"),             // an event markers do not have
        QJsonObject{{"type", "object"}, {"list", markers.ListId()}, {"key", QString::number(key)},
                    {"event", "click"}, {"lat", 1}, {"lng", 1}},
        QJsonObject{{"type", "view"}, {"zoom", "12"}},
        QJsonObject{{"type", "view"}, {"zoom", 12}, {"south", 56}, {"west", 37}, {"north", 55}, {"east", 38},
                    {"lat", 55.5}, {"lng", 37.5}},                // south above north
    };
    for (const QJsonObject& e : bad)
        page.Event(e);
    EXPECT_EQ(calls, 0);
    // Neither malformed view event set the bounds: one has its zoom as text, the other its south
    // above its north.
    EXPECT_FALSE(map.GetBounds().Valid);
    // The drag to a latitude that is not a number left the marker in place.
    EXPECT_EQ(m->Position(), (TLatLng{1, 1}));
    // The same key with good values does reach the handler, so the zero above was not caused by a
    // handler that never runs.
    page.Event(MarkerEvent(markers.ListId(), key, "click"));
    EXPECT_EQ(calls, 1);
}

TEST_F(MapTest, ClickCarriesTheControlKeyAndDragEndTakesThePositionWithoutSendingIt)
{
    TMarker* m = markers.Add(1, 1);
    m->SetDraggable(true);
    bool control = false;
    markers.OnClick = [&](TGMMarker*, const TLatLng&, int, TMarker*, bool ctrl) { control = ctrl; };
    TLatLng dropped;
    int positionEvents = 0;
    // Counts position events in order to show that a drag by the user does not fire them, unlike a
    // change made through a setter.
    markers.OnPositionChange = [&](TGMMarker*, int, TMarker*) { ++positionEvents; };
    markers.OnDragEnd = [&](TGMMarker*, const TLatLng& at, int, TMarker* marker, bool) {
        dropped = at;
        // The new position is stored before the handler runs, so a handler can read it from the
        // marker.
        EXPECT_EQ(marker->Position(), at);
    };
    page.Event(MarkerEvent(markers.ListId(), double(m->Key()), "click", 1, 1, true));
    EXPECT_TRUE(control);
    page.posted.clear();
    page.Event(MarkerEvent(markers.ListId(), double(m->Key()), "dragend", 2.5, 3.5));
    EXPECT_EQ(dropped, (TLatLng{2.5, 3.5}));
    EXPECT_EQ(m->Position(), (TLatLng{2.5, 3.5}));
    // The page already shows the marker where it was dropped, so nothing has to go back to it.
    EXPECT_TRUE(page.posted.empty());
    EXPECT_EQ(positionEvents, 0);
}

TEST_F(MapTest, ZoomToPointsTakesVisibleOrActiveMarkersAndTheCapIsLiftedAtTheNextMapEvent)
{
    markers.Add(1, 1)->Active = true;
    markers.Add(2, 2)->SetVisible(false);
    markers.Add(3, 3);
    // Covers the fourth combination: active but hidden. With the others there is a marker for
    // every pairing of Active and visible.
    TMarker* hiddenActive = markers.Add(4, 4);
    hiddenActive->Active = true;
    hiddenActive->SetVisible(false);
    page.posted.clear();

    markers.ZoomToPoints(false, -1);
    markers.ZoomToPoints(true, 12);
    ASSERT_EQ(page.Functions(), QStringList({"MapZoomToPoints", "MapZoomToPoints"}));
    // With false the visible markers are taken, active or not: the first and third.
    EXPECT_EQ(page.posted[0].Args, QJsonValue(QJsonArray{QJsonArray{QJsonArray{1, 1}, QJsonArray{3, 3}}, -1}));
    // With true a marker must be active and also visible, so the hidden active one at (4, 4) is
    // left out.
    EXPECT_EQ(page.posted[1].Args, QJsonValue(QJsonArray{QJsonArray{QJsonArray{1, 1}}, 12}));
    EXPECT_TRUE(map.NeedChangeMaxZoom());

    page.posted.clear();
    int zoomEvents = 0;
    map.OnZoomChanged = [&](TCustomGMMap*, int zoom) {
        EXPECT_EQ(zoom, 12);
        ++zoomEvents;
    };
    page.Event(ViewEvent(12));
    page.Event(ViewEvent(12));
    // The second event repeats zoom 12, so the change is announced once, whereas SetRealMaxZoom is
    // posted twice.
    EXPECT_EQ(zoomEvents, 1);
    EXPECT_EQ(map.GetZoom(), 12);
    // The bounds come from the view events: latitude 55.5 lies within 55 to 56, and 54 does not.
    EXPECT_TRUE(map.MapLatLngBoundsContains({55.5, 37.5}));
    EXPECT_FALSE(map.MapLatLngBoundsContains({54, 37.5}));
    ASSERT_EQ(page.Functions(), QStringList({"SetRealMaxZoom", "SetRealMaxZoom"}));
    EXPECT_EQ(page.posted[0].Args, QJsonValue(QJsonArray{0}));
}

TEST_F(MapTest, ZoomToPointsWithNoActiveMarkerSendsAnEmptyList)
{
    markers.Add(1, 1);
    page.posted.clear();
    markers.ZoomToPoints(true, 10);
    // The command goes out even without points, so the page is still told the cap.
    ASSERT_EQ(page.Functions(), QStringList({"MapZoomToPoints"}));
    EXPECT_EQ(page.posted[0].Args, QJsonValue(QJsonArray{QJsonArray{}, 10}));
}

TEST_F(MapTest, InfoWindowVisibilityIsKeptWhetherOrNotThePageIsReached)
{
    TInfoWindow* w = windows.Add(1, 1, QString()); // AutoOpen: the first send flips it
    EXPECT_TRUE(w->IsVisible());
    // With AutoOpen off, later sends leave the window's visibility alone; it is then closed to
    // give a known start.
    w->AutoOpen = false;
    w->SetVisible(false);
    page.posted.clear();

    w->SetHTMLContent(QStringLiteral("<b>x</b>")); // a send shows it closed, FVisible unchanged
    EXPECT_FALSE(w->IsVisible());
    w->SetVisible(true);
    // New content sends the whole window again, while a change of visibility has a small command
    // of its own.
    ASSERT_EQ(page.Functions(), QStringList({"MakeInfoWindow", "InfoWindowSetVisible"}));
    EXPECT_FALSE(page.posted[0].Args.toObject()["Open"].toBool());
    EXPECT_EQ(page.posted[1].Args.toObject()["Visible"].toInt(), 1);

    page.posted.clear();
    // With updates held back the visibility still follows every call: closed, open, closed, and at
    // last open.
    windows.SetAutoUpdate(false);
    w->SetVisible(false);
    w->OpenClose();
    EXPECT_TRUE(w->IsVisible());
    w->OpenClose();
    EXPECT_FALSE(w->IsVisible());
    w->SetVisible(true);
    EXPECT_TRUE(page.posted.empty());
    // The window goes back with the believed state, so it opens again.
    windows.SetAutoUpdate(true);
    ASSERT_EQ(page.Functions(), QStringList({"UpdateObjects"}));
    EXPECT_TRUE(page.posted[0].Args.toObject()["Items"].toArray()[0].toObject()["Open"].toBool());

    w->AutoOpen = true;
    page.posted.clear();
    // The window was open, so this first send closes it and the next, with another width, opens it
    // again.
    w->SetMaxWidth(90); // every send with AutoOpen set flips the belief
    EXPECT_FALSE(w->IsVisible());
    w->SetMaxWidth(91);
    EXPECT_TRUE(w->IsVisible());
    // The flip is a command of its own that follows the window it belongs to.
    EXPECT_EQ(page.Functions(), QStringList({"MakeInfoWindow", "InfoWindowOpenClose", "MakeInfoWindow",
                                             "InfoWindowOpenClose"}));
}

TEST_F(MapTest, CopyingAMarkerKeepsTheTargetsSelectionAndTime)
{
    TMarker* source = markers.Add(1, 2, QStringLiteral("S"));
    source->SetOffsetX(18);
    source->SetIcon(QStringLiteral("IconCar.PNG"));
    source->Active = true;
    source->DateTimeMarker = 1;
    TMarker* target = markers.Add();
    target->DateTimeMarker = 2;
    // Drops the commands of the setup, so what remains comes from Assign alone.
    page.posted.clear();
    target->Assign(*source);
    EXPECT_EQ(target->Position(), source->Position());
    EXPECT_EQ(target->Title(), "S");
    EXPECT_EQ(target->OffsetX(), 18);
    EXPECT_EQ(target->Icon(), "IconCar.PNG");
    // Active and DateTimeMarker belong to the target: the source's true and 1 are not taken over.
    EXPECT_FALSE(target->Active);
    EXPECT_EQ(target->DateTimeMarker, 2);
    // The whole copy costs one command and not one for each setting that differs.
    EXPECT_EQ(page.Functions(), QStringList({"MakeMarker"}));
}

TEST(MarkerIcon, TheIconIsTakenFromTheResourcesByItsFileNameOnly)
{
    // Both kinds of slash end a folder name, so only the last part, IconCar.PNG, is looked up.
    EXPECT_EQ(MarkerIconUrl(QStringLiteral("/opt/x/bin\\..\\Resources\\Images\\IconCar.PNG")),
              "qrc:/map/icons/IconCar.PNG");
    EXPECT_EQ(MarkerIconUrl(QStringLiteral("StartMini.PNG")), "qrc:/map/icons/StartMini.PNG");
    // A name that is no icon of the resources gives an empty address and not a path to the file.
    EXPECT_EQ(MarkerIconUrl(QStringLiteral("/etc/passwd")), "");
    // A web address is cut down to its file name as well, so the icon comes from the resources and
    // not from that host.
    EXPECT_EQ(MarkerIconUrl(QStringLiteral("https://example.com/IconCar.PNG")), "qrc:/map/icons/IconCar.PNG");
    EXPECT_EQ(MarkerIconUrl(QStringLiteral("IconCar.png")), ""); // names are exact
    EXPECT_EQ(MarkerIconUrl(QString()), "");
}

TEST(MapPageReady, WhatWasDrawnBeforeThePageWasReadyIsReplayedInOrder)
{
    TFakeMapPage page;
    TGMMap map;
    // Two layers that differ in their scheme: the first is a web address, the second names local
    // files.
    map.TileLayers = {{mtROADMAP, QStringLiteral("https://tiles.example/{z}/{x}/{y}.png"), "A", 19},
                      {mtSATELLITE, QStringLiteral("file:///tmp/{z}/{x}/{y}.png"), "B", 19}};
    map.SetWebBrowser(&page);
    TGMMarker markers;
    TGMPolyline lines;
    TGMInfoWindow windows;
    markers.SetMap(&map);
    lines.SetMap(&map);
    windows.SetMap(&map);
    map.SetActive(true);
    EXPECT_EQ(page.loads, 1);

    markers.Add(1, 1, QStringLiteral("a"));
    markers.Add(2, 2, QStringLiteral("b"));
    // Deleted before the page ever knew of it, so the replay must carry "b" alone.
    markers.Delete(0);
    lines.Add()->AddLinePoint(1, 2);
    windows.Add(3, 3, QStringLiteral("w"))->AutoOpen = false;
    // Two requests to fit the points while nothing can be sent; the later one, with cap 7, has to
    // win.
    markers.ZoomToPoints(false, 5);
    markers.ZoomToPoints(false, 7);
    EXPECT_TRUE(page.posted.empty());
    // A direct command is refused while the page is not ready, and it does not turn up in the
    // replay below.
    EXPECT_FALSE(map.Exec(QStringLiteral("SetZoom"), QJsonObject{}));

    int loaded = 0;
    map.AfterPageLoaded = [&](TCustomGMMap*) { ++loaded; };
    page.BecomeReady();
    EXPECT_EQ(loaded, 1);
    // The map is created first, then the collections follow in the order they were attached, and
    // the fit to the points comes last, when the objects are there.
    ASSERT_EQ(page.Functions(),
              QStringList({"CreateMap", "SyncObjects", "SyncObjects", "SyncObjects", "MapZoomToPoints"}));
    const QJsonObject init = page.posted[0].Args.toObject();
    ASSERT_EQ(init["Tiles"].toArray().size(), 1); // a tile address that is not http(s) is not used
    // No zoom was set in this test, so 10 is the map's starting value.
    EXPECT_EQ(init["Zoom"].toInt(), 10);
    const QJsonArray items = page.posted[1].Args.toObject()["Items"].toArray();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].toObject()["Title"].toString(), "b");
    EXPECT_EQ(page.posted[2].Args.toObject()["Kind"].toString(), "polyline");
    // The info window was opened by its first send (AutoOpen), so it comes back open.
    EXPECT_TRUE(page.posted[3].Args.toObject()["Items"].toArray()[0].toObject()["Open"].toBool());
    EXPECT_EQ(page.posted[4].Args.toArray()[1].toInt(), 7);

    // A reload of the page replays again; a closed map sends nothing.
    page.posted.clear();
    map.PageLoadStarted();
    page.BecomeReady();
    EXPECT_EQ(page.Functions().count("SyncObjects"), 3);
    // The request to fit the points was used up by the first replay; a reload repeats the objects
    // but not that request.
    EXPECT_EQ(page.Functions().count("MapZoomToPoints"), 0);
    // The page itself stays ready, so what stops the next marker's command is the inactive map.
    map.SetActive(false);
    page.posted.clear();
    markers.Add(5, 5);
    EXPECT_TRUE(page.posted.empty());
}

TEST(MapTiles, TheRoadMapDefaultsToThePublicServerAndOnlyWebTemplatesAreUsed)
{
    TTempConfig config;
    ASSERT_TRUE(config.IsValid());
    // With nothing configured there is exactly one layer, the road map.
    std::vector<TTileLayer> layers = ReadTileLayers();
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].MapType, mtROADMAP);
    EXPECT_EQ(layers[0].Url, DefaultTileUrl);

    const QString section = QStringLiteral("Map");
    // An empty value differs from a missing one: it turns the road map off instead of bringing
    // back the default.
    WriteRegStr(section, QStringLiteral("TileUrlRoadmap"), QString()); // no network at all
    EXPECT_TRUE(ReadTileLayers().empty());
    WriteRegStr(section, QStringLiteral("TileUrlSatellite"),
                QStringLiteral("https://sat.example/{z}/{x}/{y}.jpg"));
    // Has all three placeholders but is no web address, while the next value is a web address
    // without placeholders; each must be refused for its own reason.
    WriteRegStr(section, QStringLiteral("TileUrlTerrain"), QStringLiteral("javascript:alert(1)//{z}{x}{y}"));
    WriteRegStr(section, QStringLiteral("TileUrlHybrid"), QStringLiteral("https://no-placeholders.example/"));
    WriteRegStr(section, QStringLiteral("TileAttribution"), QStringLiteral("<b>Sat</b>"));
    layers = ReadTileLayers();
    // The road map is still switched off and two templates are refused, which leaves the satellite
    // layer.
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].MapType, mtSATELLITE);
    EXPECT_EQ(layers[0].Attribution, "<b>Sat</b>"); // the page shows it as text
}

TEST(MapCollections, ACollectionWithoutAMapKeepsItsItemsAndSendsNothing)
{
    TGMMarker markers;
    TMarker* m = markers.Add(1, 2);
    m->SetTitle(QStringLiteral("x"));
    // Reports that nothing was sent, while the marker keeps its title.
    EXPECT_FALSE(m->SendMarkerScript());
    TGMInfoWindow windows;
    TInfoWindow* w = windows.Add();
    w->SetVisible(true);
    EXPECT_TRUE(w->IsVisible());
    // With one marker the valid index is 0; an index past the end or below zero throws, and the
    // failed deletion removes nothing.
    EXPECT_THROW(markers.Items(1), Exception);
    EXPECT_THROW(markers.Delete(-1), Exception);
    EXPECT_EQ(markers.Count(), 1);
}

TEST(MapCollections, CirclesAndPolylinesSendTheirLookAndPoints)
{
    TFakeMapPage page;
    TGMMap map;
    map.TileLayers.clear();
    map.SetWebBrowser(&page);
    map.SetActive(true);
    // The page is ready before the collections join the map, so commands can go out as soon as
    // each is attached; they are cleared below.
    page.BecomeReady();
    TGMCircle circles;
    TGMPolyline lines;
    circles.SetMap(&map);
    lines.SetMap(&map);
    page.posted.clear();
    TCircle* c = circles.Add(55.123456789, 37.5, 960);
    // 2105552 is 0x2020D0 with red in the lowest byte, so red D0, green 20 and blue 20 must come
    // out as #D02020, the order a web page uses.
    c->SetFillColor(2105552);
    const QJsonObject cp = page.posted.back().Args.toObject();
    EXPECT_EQ(cp["FillColor"].toString(), "#D02020");
    EXPECT_EQ(cp["Radius"].toDouble(), 960);
    EXPECT_EQ(cp["Lat"].toDouble(), 55.12345679); // the map's precision, 8 decimals
    TPolyline* p = lines.Add();
    p->SetStrokeColor(clBlue);
    p->AddLinePoint(1, 2);
    p->AddLinePoint(3, 4);
    const QJsonObject pp = page.posted.back().Args.toObject();
    // Every added point sends the line again as a whole, so the last command holds both points.
    EXPECT_EQ(pp["Points"].toArray(), (QJsonArray{QJsonArray{1, 2}, QJsonArray{3, 4}}));
    EXPECT_EQ(pp["StrokeColor"].toString(), "#0000FF");
}

// The compact form of polylines carries every line's settings and every point as the plain form
// does, the coordinates rounded alike; counts of degrees past what the page's numbers hold exactly go
// as doubles.
TEST_F(MapTest, CompactLinesCarryEveryPointAndSettingOfEveryLine)
{
    struct {
        int precision;
        std::vector<TLatLng> points;
        bool asInts;
    } cases[] = {
        {8, {{55.123456789, 37.987654321}, {-33.9, -70.6}, {55.1, 180}, {55.1, 180}}, true},
        {0, {{55.5, 37.4}, {-0.5, 0.5}, {-1.5, 2.5}}, true},  // halves away from zero
        {15, {{1.25, 2.5}, {57.6, 39.8}}, false},             // 5.76e16 fifteenths of a degree
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.precision);
        // Set before any line is built, so both collections round by the same number of decimals.
        map.Precision = c.precision;
        // New collections in each round, so no lines of an earlier precision are carried along.
        TGMPolyline plain, packed;
        packed.Compact = true;
        for (TGMPolyline* l : {&plain, &packed}) {
            l->SetMap(&map);
            l->SetAutoUpdate(false);
            // The three lines differ in settings: default, blue and thicker, not clickable. That
            // makes the three looks expected at the end.
            for (int i = 0; i < 3; ++i) {
                TPolyline* p = l->Add();
                if (i == 1) {
                    p->SetStrokeColor(clBlue);
                    p->SetStrokeWeight(4);
                }
                p->SetClickable(i != 2);
                // Line i leaves out the last i points. Four points give lines of 4, 3 and 2, and
                // two points give 2, 1 and 0, so an empty line is covered too.
                for (size_t k = 0; k + size_t(i) < c.points.size(); ++k)
                    p->AddLinePoint(c.points[k].Lat, c.points[k].Lng);
            }
        }
        page.posted.clear();
        plain.SetAutoUpdate(true);
        packed.SetAutoUpdate(true);
        // No clear or reload happened while updates were off, so the new lines go as differences
        // and not as a whole send.
        ASSERT_EQ(page.Functions(), QStringList({"UpdateObjects", "UpdateObjects"}));
        const QJsonObject packedArgs = page.posted[1].Args.toObject();
        // At precision 8 even 180 degrees is only 1.8e10 and goes as a whole number; at 15, 57.6
        // degrees is 5.76e16, beyond the 2^53 (about 9e15) up to which doubles hold every whole
        // number.
        EXPECT_EQ(packedArgs["Lines"].toObject().contains("CoordInts"), c.asInts);
        const QJsonArray a = page.posted[0].Args.toObject()["Items"].toArray();
        const QJsonArray b = compact::Lines(packedArgs);
        ASSERT_EQ(b.size(), a.size());
        for (qsizetype i = 0; i < a.size(); ++i) {
            QJsonObject x = a[i].toObject(), y = b[i].toObject();
            // Checked against the collection itself, because the keys are removed before the two
            // forms are compared.
            EXPECT_EQ(y["Key"].toDouble(), double(packed[int(i)]->Key()));
            x.remove(QStringLiteral("Key"));
            y.remove(QStringLiteral("Key"));
            EXPECT_EQ(x, y) << i;
        }
        EXPECT_EQ(packedArgs["Lines"].toObject()["Looks"].toArray().size(), 3);
    }
}

} // namespace
