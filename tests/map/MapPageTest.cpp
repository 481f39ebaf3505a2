// The map page itself, in Qt WebEngine: what the components send must show as intended, and what the
// operator does on the page must come back to them.
#include "common/StyleTable.h"
#include "map/GMCircle.h"
#include "map/GMDots.h"
#include "map/GMInfoWindow.h"
#include "map/GMMarker.h"
#include "map/GMPolyline.h"
#include "map/Maphelper.h"
#include "platform/MapView.h"

#include "BrowserApp.h"

#include <QApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <gtest/gtest.h>

namespace {

// Runs the real map page in a TMapView and compares two sides: the component objects in C++ and
// what the page's MirvaleMap.describe() reports. A test changes components, lets Sync() wait until
// the page has caught up, then reads the page through Eval() or Describe() and matches objects by
// their Key(). Page calls are answered later through callbacks, so a check made without that wait
// could read an older state. Layers and map type are set before Open(), and two tests skip Open()
// to send while the page is still loading. Input tests post mouse events at points the page itself
// reports.
class MapPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves SetUp() here and the test body does not run, so view stays null for
        // TearDown().
        const QString problem = EngineProblem();
        if (!problem.isEmpty())
            GTEST_SKIP() << "Qt WebEngine cannot start: " << problem.toStdString();
        view = std::make_unique<TMapView>();
        // Marker positions are pixels inside this widget, so the view needs a fixed size and has
        // to be shown before a test can aim the mouse or read the canvas.
        view->resize(800, 600);
        view->show();
        // With no layers a test asks for no tiles; the tests about tiles assign their own list
        // before Open().
        map.TileLayers.clear();
        map.SetZoom(12);
        // Keeps just the token of the latest answer, which Sync() compares with the one it sent.
        map.OnPong = [this](TCustomGMMap*, int token, double) { pong = token; };
        TGMCollectionBase* all[] = {&markers, &windows, &circles, &lines};
        for (TGMCollectionBase* c : all)
            c->SetMap(&map);
        // The browser is attached last and the map is not yet active, so each test decides when
        // loading starts.
        map.SetWebBrowser(view.get());
    }
    // Ends the page while the map and the collections still exist; after a skip, or a test that
    // has reset the view itself, this does nothing.
    void TearDown() override { view.reset(); }
    // A failed ASSERT in here or in Sync() returns from the helper alone: the test is marked as
    // failed, but its body goes on.
    void Open()
    {
        map.SetActive(true);
        ASSERT_TRUE(WaitFor([&] { return map.PageLoaded(); })) << "the map page did not become ready";
        Sync();
    }
    // Returns once the page has applied every command sent so far and its answers have been handled.
    void Sync(bool drawn = false)
    {
        // Each call takes a new number, so a late answer to an earlier ping cannot end this wait.
        // The first token is 1 while pong starts at 0.
        const int token = ++lastToken;
        // The tests pass drawn as true before they read canvas pixels or click on icons, and leave
        // it false when the described state is enough.
        ASSERT_TRUE(map.Ping(token, drawn));
        ASSERT_TRUE(WaitFor([&] { return pong == token; }));
    }
    // Turns the callback of Evaluate() into a plain return value by waiting for it. A timeout is
    // recorded with EXPECT, since ASSERT cannot be used in a function that returns a value, and
    // the caller gets an invalid QVariant that reads as 0, false or empty.
    QVariant Eval(const QString& script)
    {
        QVariant result;
        bool done = false;
        view->Evaluate(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(WaitFor([&] { return done; }));
        return result;
    }
    // The result is a snapshot: after a change it has to be fetched again.
    QVariantMap Describe() { return Eval(QStringLiteral("MirvaleMap.describe()")).toMap(); }
    // Looks through the list for the key, so callers need not know the page's order. A key that is
    // not listed gives an empty map, whose values read as false, 0 and an empty string.
    static QVariantMap ByKey(const QVariantList& list, quint64 key)
    {
        for (const QVariant& v : list)
            if (v.toMap().value("key").toULongLong() == key)
                return v.toMap();
        return {};
    }
    // Gives the pixel of the marker's geographic position, not of its icon's corner. With a 36 x
    // 36 icon and offsets of 18 this is the middle of the icon, which is why the click tests set
    // those offsets.
    QPoint MarkerPoint(const TMarker* m)
    {
        const QVariantMap d = ByKey(Describe().value("markers").toList(), m->Key());
        return QPoint(int(d.value("x").toDouble()), int(d.value("y").toDouble()));
    }

    // Declared first and so destroyed last, after the collections attached to it and the view it
    // uses.
    TGMMap map;
    TGMMarker markers;
    TGMInfoWindow windows;
    TGMCircle circles;
    TGMPolyline lines;
    std::unique_ptr<TMapView> view;
    int pong = 0;
    int lastToken = 0;
};

TEST_F(MapPageTest, IconsSitOnThePositionByTheirAnchor)
{
    Open();
    // Optimized markers are drawn on the page's canvas: look at its pixels. The dot of IconPoint
    // fills the middle of its 36 x 36 image; the corners are transparent.
    TMarker* centred = markers.Add(55.76, 37.64, QStringLiteral("centred"));
    // The directory part with its backslashes and ".." must not matter: the page is expected to
    // show the bundled icon of the same file name.
    centred->SetIcon(QStringLiteral("C:\\Program\\Bin\\..\\Resources\\Images\\IconPoint.PNG"));
    centred->SetOffsetX(18);
    centred->SetOffsetY(18);
    // No offsets are set here, so the image's top left corner belongs on the position.
    TMarker* corner = markers.Add(55.74, 37.58, QStringLiteral("corner"));
    corner->SetIcon(QStringLiteral("IconPoint.PNG"));
    // An element marker (not optimized) follows the same anchor.
    TMarker* element = markers.Add(55.75, 37.70, QStringLiteral("element"));
    element->SetOptimized(false);
    element->SetIcon(QStringLiteral("IconCar.PNG"));
    element->SetOffsetX(18);
    element->SetOffsetY(18);
    Sync();
    // Sync() covers commands, not the loading of images; a width of 36 tells that an icon has
    // arrived. The second marker needs no check, as it uses the same image as the first.
    ASSERT_TRUE(WaitFor([&] {
        const QVariantList ms = Describe().value("markers").toList();
        return ms.size() == 3 && ms[0].toMap().value("width").toDouble() == 36 &&
               ms[2].toMap().value("width").toDouble() == 36;
    }));
    Sync(true);
    const QVariantList ms = Describe().value("markers").toList();
    // Reads the canvas opacity at a distance in pixels from a marker's position: 0 is transparent
    // and 255 opaque.
    const auto alpha = [&](const QVariantMap& d, double dx, double dy) {
        return Eval(QStringLiteral("MirvaleMap.alphaAt(%1, %2)")
                        .arg(d.value("x").toDouble() + dx).arg(d.value("y").toDouble() + dy)).toInt();
    };
    const QVariantMap c = ByKey(ms, centred->Key());
    EXPECT_TRUE(c.value("canvas").toBool());
    EXPECT_EQ(c.value("icon").toString(), "qrc:/map/icons/IconPoint.PNG");
    EXPECT_GT(alpha(c, 0, 0), 200);   // the dot is on the position
    // The anchor is at pixel 18, 18 of the image, so 16 less in both directions is its pixel 2, 2,
    // near the corner.
    EXPECT_EQ(alpha(c, -16, -16), 0); // the image's corner is up and left of it
    const QVariantMap k = ByKey(ms, corner->Key());
    EXPECT_EQ(alpha(k, 1, 1), 0);     // anchor 0, 0: the transparent corner is on the position
    EXPECT_GT(alpha(k, 18, 18), 200); // and the dot 18 pixels right and down of it
    const QVariantMap e = ByKey(ms, element->Key());
    EXPECT_FALSE(e.value("canvas").toBool());
    // An element has no pixels on the canvas, so its box is checked instead: its left edge should
    // be 18 pixels left of the position, give or take one for rounding.
    EXPECT_NEAR(e.value("left").toDouble(), e.value("x").toDouble() - 18, 1);
    EXPECT_NEAR(e.value("top").toDouble(), e.value("y").toDouble() - 18, 1);
    EXPECT_EQ(e.value("title").toString(), "element");

    // Moving and hiding change the same object.
    centred->SetLat(55.7);
    corner->SetVisible(false);
    Sync(true);
    const QVariantList after = Describe().value("markers").toList();
    const QVariantMap moved = ByKey(after, centred->Key());
    EXPECT_DOUBLE_EQ(moved.value("lat").toDouble(), 55.7);
    // The point comes from the new description, so this looks for the dot at the place the marker
    // moved to.
    EXPECT_GT(alpha(moved, 0, 0), 200);
    EXPECT_FALSE(ByKey(after, corner->Key()).value("visible").toBool());
    // Uses the old description on purpose: the same pixel was opaque before, so 0 now proves that
    // the canvas was repainted without the hidden marker.
    EXPECT_EQ(alpha(k, 18, 18), 0);
}

TEST_F(MapPageTest, InfoWindowsShowOutsideTextAsTextAndSeveralStayOpen)
{
    Open();
    const QString hostile = QStringLiteral("<img src=x onerror=\"window.pwned=1\">");
    TInfoWindow* a = windows.Add(55.76, 37.64);
    // With AutoOpen off and the window hidden, its content can be set first and SetVisible(true)
    // below does the opening.
    a->AutoOpen = false;
    a->SetVisible(false);
    a->SetHTMLContent(GetVehicleInfoHtml(hostile, QStringLiteral("<b>model</b>"), QString()));
    TInfoWindow* b = windows.Add(55.74, 37.60);
    b->AutoOpen = false;
    b->SetVisible(false);
    // Content is HTML by design; even so the page runs no inline script from it.
    b->SetHTMLContent(QStringLiteral("<i>raw</i><img id=probe src=x onerror=\"window.pwned2=1\">"));
    TInfoWindow* empty = windows.Add(55.75, 37.62, QString());
    empty->AutoOpen = false;
    a->SetVisible(true);
    b->SetVisible(true);
    empty->SetVisible(true);
    Sync();
    // The image cannot load, and complete turns true once the attempt has ended. Waiting for that
    // gives the onerror handler its chance to run before the test checks that it did not.
    ASSERT_TRUE(WaitFor([&] { return Eval("document.getElementById('probe') && "
                                          "document.getElementById('probe').complete").toBool(); }));
    Sync();
    const QVariantList ws = Describe().value("windows").toList();
    const QVariantMap da = ByKey(ws, a->Key()), db = ByKey(ws, b->Key()), de = ByKey(ws, empty->Key());
    EXPECT_TRUE(da.value("open").toBool());
    EXPECT_TRUE(db.value("open").toBool());
    EXPECT_FALSE(de.value("open").toBool()); // empty content never opens...
    EXPECT_TRUE(empty->IsVisible());        // ...but the belief is kept
    // The markup comes back letter for letter as visible text, which together with the image count
    // of 0 shows that none of it became elements.
    EXPECT_EQ(da.value("text").toString(), hostile + QStringLiteral("<b>model</b>"));
    EXPECT_EQ(da.value("images").toInt(), 0);
    EXPECT_EQ(db.value("text").toString(), "raw");
    // A property that was never set has the type "undefined", so the two joined words mean that
    // neither handler ran.
    EXPECT_EQ(Eval("typeof window.pwned + typeof window.pwned2").toString(), "undefinedundefined");

    // A new content closes the window on the page; SetVisible opens it again.
    a->SetHTMLContent(QStringLiteral("new"));
    Sync();
    EXPECT_FALSE(ByKey(Describe().value("windows").toList(), a->Key()).value("open").toBool());
    a->SetVisible(true);
    Sync();
    EXPECT_TRUE(ByKey(Describe().value("windows").toList(), a->Key()).value("open").toBool());

    // A window that closes the others before it opens; a second OpenClose closes it.
    TInfoWindow* only = windows.Add(55.77, 37.66, QStringLiteral("only"));
    only->AutoOpen = false;
    only->SetCloseOtherBeforeOpen(true);
    // OpenClose() toggles, so the starting state is fixed first: the first call then opens the
    // window and the second closes it.
    only->SetVisible(false);
    only->OpenClose();
    Sync();
    // Both a and b were open just before, so finding them closed is the work of this one opening.
    QVariantList now = Describe().value("windows").toList();
    EXPECT_TRUE(ByKey(now, only->Key()).value("open").toBool());
    EXPECT_FALSE(ByKey(now, a->Key()).value("open").toBool());
    EXPECT_FALSE(ByKey(now, b->Key()).value("open").toBool());
    only->OpenClose();
    Sync();
    EXPECT_FALSE(ByKey(Describe().value("windows").toList(), only->Key()).value("open").toBool());
    EXPECT_FALSE(only->IsVisible());
}

TEST_F(MapPageTest, ZoomToPointsNeverZoomsInPastTheCapAndTheCapIsLiftedAfterwards)
{
    Open();
    // The two points are about 45 metres apart, around 2 pixels at zoom 12. A plain fit would go
    // much closer, so the cap is what decides the zoom here.
    TMarker* m1 = markers.Add(55.7500, 37.6000);
    TMarker* m2 = markers.Add(55.7504, 37.6004);
    m1->Active = m2->Active = true;
    markers.ZoomToPoints(true, 12);
    Sync();
    Sync(); // the view event of the fit made the map lift its cap
    QVariantMap d = Describe();
    EXPECT_LE(d.value("zoom").toInt(), 12);
    // The component has to learn the zoom the page chose, not keep the one it had before.
    EXPECT_EQ(map.GetZoom(), d.value("zoom").toInt());
    // If the cap were still in force this would be 12, and the operator could not zoom in any
    // further.
    EXPECT_EQ(d.value("maxZoom").toInt(), 21);

    // These points are 1.5 degrees of latitude apart, about 167 km. At zoom 8 that takes some 485
    // of the view's 600 pixels and at zoom 9 twice as many, hence the limit below 10.
    TMarker* far1 = markers.Add(55.0, 36.0);
    TMarker* far2 = markers.Add(56.5, 39.5);
    markers.ZoomToPoints(false, -1);
    Sync();
    d = Describe();
    EXPECT_LT(d.value("zoom").toInt(), 10);
    for (const TMarker* m : {m1, m2, far1, far2})
        EXPECT_TRUE(map.MapLatLngBoundsContains(m->Position()));
}

TEST_F(MapPageTest, ClicksWithTheControlKeyRightClicksAndDragsComeBack)
{
    Open();
    TMarker* a = markers.Add(55.76, 37.64, QStringLiteral("a"));
    TMarker* b = markers.Add(55.74, 37.58, QStringLiteral("b"));
    for (TMarker* m : {a, b}) {
        m->SetIcon(QStringLiteral("IconCar.PNG"));
        m->SetOffsetX(18);
        m->SetOffsetY(18);
    }
    b->SetDraggable(true); // a dragged marker is an element of its own, a the canvas's
    circles.Add(55.76, 37.64, 2000); // a clickable selection circle under a
    // It lies on the same spot as a, so a click there has to go by drawing order and not by which
    // marker was added last.
    TMarker* under = markers.Add(55.76, 37.64, QStringLiteral("under")); // added later, drawn below a
    under->SetIcon(QStringLiteral("IconCar.PNG"));
    under->SetOffsetX(18);
    under->SetOffsetY(18);
    under->SetZIndex(-1);
    Sync();
    // Both icons must have their size before a click can be expected to hit them.
    ASSERT_TRUE(WaitFor([&] {
        const QVariantList ms = Describe().value("markers").toList();
        return ByKey(ms, a->Key()).value("width") == 36 && ByKey(ms, b->Key()).value("width") == 36;
    }));
    Sync(true);

    struct Hit {
        int index;
        TMarker* marker;
        bool control;
    };
    std::vector<Hit> clicks, rights, drags;
    // Makes a handler that writes to the given list, so the list that grows tells which kind of
    // event came back.
    const auto into = [](std::vector<Hit>& hits) {
        return [&hits](TGMMarker*, const TLatLng&, int i, TMarker* m, bool c) { hits.push_back({i, m, c}); };
    };
    markers.OnClick = into(clicks);
    markers.OnRightClick = into(rights);
    markers.OnDragEnd = into(drags);
    // Qt WebEngine takes input through a child widget, its focus proxy; mouse events sent to the
    // view itself would not reach the page.
    QWidget* input = view->focusProxy();
    ASSERT_NE(input, nullptr);

    // b was added second, hence index 1. It is also the draggable one, so this click goes through
    // an element, and the next one through the canvas.
    QTest::mouseClick(input, Qt::LeftButton, Qt::ControlModifier, MarkerPoint(b));
    ASSERT_TRUE(WaitFor([&] { return clicks.size() == 1; }));
    EXPECT_EQ(clicks[0].index, 1);
    EXPECT_EQ(clicks[0].marker, b);
    EXPECT_TRUE(clicks[0].control);
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, MarkerPoint(a));
    ASSERT_TRUE(WaitFor([&] { return clicks.size() == 2; }));
    EXPECT_EQ(clicks[1].marker, a);
    EXPECT_FALSE(clicks[1].control);
    // The transparent corner of a's icon is the map's, not a's.
    std::vector<TLatLng> mapClicks;
    map.OnClick = [&](TCustomGMMap*, const TLatLng& at) { mapClicks.push_back(at); };
    // From the middle at 18, 18 this is pixel 35, 35, the last one inside the image's box, so a
    // hit test by the box alone would wrongly give it to a.
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, MarkerPoint(a) + QPoint(17, 17));
    ASSERT_TRUE(WaitFor([&] { return mapClicks.size() == 1; }));
    QTest::mouseClick(input, Qt::RightButton, Qt::NoModifier, MarkerPoint(a));
    ASSERT_TRUE(WaitFor([&] { return rights.size() == 1; }));
    EXPECT_EQ(rights[0].marker, a);
    Sync();
    // Still the two left clicks from above: neither the click on the corner nor the right click
    // added one.
    EXPECT_EQ(clicks.size(), 2u); // one event per click, also through the circle

    const QPoint from = MarkerPoint(b);
    const QPoint to = from + QPoint(60, 40);
    QTest::mousePress(input, Qt::LeftButton, Qt::NoModifier, from);
    // Drags in ten steps of 6 by 4 pixels with short pauses, so that the page sees a movement and
    // not one jump.
    for (int i = 1; i <= 10; ++i) {
        const QPoint at = from + (to - from) * i / 10;
        // Built by hand to say that the left button is held during the move: button is NoButton,
        // as for any move, while buttons carries LeftButton.
        QMouseEvent move(QEvent::MouseMove, at, input->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(input, &move);
        QTest::qWait(20);
    }
    QTest::mouseRelease(input, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_TRUE(WaitFor([&] { return drags.size() == 1; }));
    EXPECT_EQ(drags[0].marker, b);
    // The drag went right and down on the screen, so longitude grows and latitude falls.
    EXPECT_LT(b->Position().Lat, 55.74);
    EXPECT_GT(b->Position().Lng, 37.58);
    // The page already shows it there: the component took the place without sending it back.
    Sync();
    const QVariantMap shown = ByKey(Describe().value("markers").toList(), b->Key());
    EXPECT_DOUBLE_EQ(shown.value("lat").toDouble(), b->Position().Lat);
}

TEST_F(MapPageTest, WhatWasDrawnBeforeThePageWasReadyAppearsWhenItIs)
{
    // Open() would wait for the page, and this test needs to send before it is ready.
    map.SetActive(true); // the page is loading now
    markers.SetAutoUpdate(false);
    for (int i = 0; i < 300; ++i)
        markers.Add(55.6 + i * 0.001, 37.5 + i * 0.001, QString::number(i))
            ->SetIcon(QStringLiteral("IconBus.PNG"));
    markers.SetAutoUpdate(true);
    // Takes out the marker titled "150", so index 150 now holds "151" and 299 markers are left. A
    // deletion made before loading has to show in what the page gets.
    markers.Delete(150);
    TInfoWindow* w = windows.Add(55.7, 37.6, QStringLiteral("open"));
    w->AutoOpen = false;
    w->SetVisible(true);
    TCircle* c = circles.Add(55.7, 37.6, 960);
    // The number is 0x2020D0 with red in the lowest byte: red D0, green 20, blue 20, which the
    // page must show as #D02020.
    c->SetStrokeColor(2105552);
    lines.Add()->AddLinePoint(55.6, 37.5);
    markers.ZoomToPoints(false, 11);
    // Confirms that everything above really was sent too early; otherwise the test would prove
    // nothing about loading.
    ASSERT_FALSE(map.PageLoaded());
    ASSERT_TRUE(WaitFor([&] { return map.PageLoaded(); }));
    Sync();
    const QVariantMap d = Describe();
    const QVariantList ms = d.value("markers").toList();
    ASSERT_EQ(ms.size(), 299);
    EXPECT_TRUE(ByKey(ms, markers[150]->Key()).value("title") == "151");
    EXPECT_TRUE(ByKey(d.value("windows").toList(), w->Key()).value("open").toBool());
    ASSERT_EQ(d.value("circles").toList().size(), 1);
    EXPECT_EQ(d.value("circles").toList()[0].toMap().value("color").toString(), "#D02020");
    EXPECT_EQ(d.value("polylines").toList().size(), 1);
    EXPECT_LE(d.value("zoom").toInt(), 11);
}

// The compact form of a whole send, before the page is ready and as one update after it: every marker
// shows where and as it should, hover shows its title and a click comes back to it.
TEST_F(MapPageTest, CompactSendsShowEveryMarkerAsItsOwnAndKeepHoverAndClicks)
{
    markers.Compact = true;
    // The offsets are half of a 36 x 36 icon, so MarkerPoint() later hits the middle.
    const auto add = [&](double lat, double lng, const QString& title, const QString& icon) {
        TMarker* m = markers.Add(lat, lng, title);
        m->SetIcon(icon);
        m->SetOffsetX(18);
        m->SetOffsetY(18);
        return m;
    };
    map.SetActive(true);
    markers.SetAutoUpdate(false);
    // Every third marker, starting with 0, gets another icon, so one send has to carry more than
    // one look.
    for (int i = 0; i < 40; ++i)
        add(55.70 + i * 0.002, 37.50, QStringLiteral("early %1").arg(i),
            i % 3 ? QStringLiteral("IconPoint.PNG") : QStringLiteral("IconPointStop.PNG"));
    markers.SetAutoUpdate(true);
    ASSERT_TRUE(WaitFor([&] { return map.PageLoaded(); }));
    Sync();
    // The second batch goes to a page that is ready, and mixes new markers with changes to two it
    // already shows.
    markers.SetAutoUpdate(false);
    TMarker* later = add(55.76, 37.64, QStringLiteral("later <b>"), QStringLiteral("IconPoint.PNG"));
    TMarker* quiet = add(55.74, 37.60, QStringLiteral("quiet"), QStringLiteral("IconPoint.PNG"));
    // A click on this one has to fall through to the map.
    quiet->SetClickable(false);
    TMarker* dragged = add(55.72, 37.66, QStringLiteral("dragged"), QStringLiteral("StartMini.PNG"));
    dragged->SetDraggable(true);
    markers[5]->SetTitle(QStringLiteral("renamed"));
    markers[6]->SetPosition({55.80, 37.70});
    markers.SetAutoUpdate(true);
    Sync();
    ASSERT_TRUE(WaitFor([&] {
        return ByKey(Describe().value("markers").toList(), later->Key()).value("width") == 36;
    }));
    Sync(true);

    const QVariantList shown = Describe().value("markers").toList();
    ASSERT_EQ(shown.size(), markers.Count());
    // Compares with the components themselves, so the renamed marker 5 and the moved marker 6 are
    // covered without a case of their own.
    for (int i = 0; i < markers.Count(); ++i) {
        const TMarker* m = markers[i];
        const QVariantMap d = ByKey(shown, m->Key());
        SCOPED_TRACE(m->Title().toStdString());
        EXPECT_EQ(d.value("title").toString(), m->Title());
        EXPECT_DOUBLE_EQ(d.value("lat").toDouble(), m->Position().Lat);
        EXPECT_DOUBLE_EQ(d.value("lng").toDouble(), m->Position().Lng);
        EXPECT_EQ(d.value("icon").toString(), MarkerIconUrl(m->Icon()));
        // A draggable marker is an element of its own; the others are on the canvas.
        EXPECT_EQ(d.value("canvas").toBool(), m != dragged);
        EXPECT_TRUE(d.value("visible").toBool());
    }

    QWidget* input = view->focusProxy();
    ASSERT_NE(input, nullptr);
    QTest::mouseMove(input, MarkerPoint(later));
    // The hover text is read from the map element. It must equal the title exactly, with "<b>" as
    // plain characters.
    EXPECT_TRUE(WaitFor([&] {
        return Eval(QStringLiteral("document.getElementById('map').title")).toString() == later->Title();
    }));
    std::vector<TMarker*> clicks;
    markers.OnClick = [&](TGMMarker*, const TLatLng&, int, TMarker* m, bool) { clicks.push_back(m); };
    std::vector<TLatLng> mapClicks;
    map.OnClick = [&](TCustomGMMap*, const TLatLng& at) { mapClicks.push_back(at); };
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, MarkerPoint(quiet));
    ASSERT_TRUE(WaitFor([&] { return mapClicks.size() == 1; }));
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, MarkerPoint(later));
    // A count of 1 also shows that the click on quiet did not come back as a marker click.
    ASSERT_TRUE(WaitFor([&] { return clicks.size() == 1; }));
    EXPECT_EQ(clicks[0], later);
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, MarkerPoint(dragged));
    ASSERT_TRUE(WaitFor([&] { return clicks.size() == 2; }));
    EXPECT_EQ(clicks[1], dragged);
}

// Dots and packed lines, as a drawn track sends them: every dot shows where and as it should with its
// own title (text, never markup), hover shows it and a click comes back to its index; the lines keep
// their points, whether they go as whole counts of degrees or as doubles.
TEST_F(MapPageTest, DotsAndPackedLinesShowAsTheirMarkersAndLines)
{
    TGMDots dots;
    // The fixture attaches its own collections only, so this one has to be attached here.
    dots.SetMap(&map);
    lines.Compact = true;
    TMarker look;
    look.SetIcon(QStringLiteral("IconPoint.PNG"));
    look.SetOffsetX(18);
    look.SetOffsetY(18);
    // AddLook() returns the number that Add() takes. The same marker is then changed and added
    // again to get a second look, which takes no clicks.
    const int point = dots.AddLook(look);
    look.SetIcon(QStringLiteral("IconPointStop.PNG"));
    look.SetClickable(false);
    const int quietStop = dots.AddLook(look);
    const QString day = QStringLiteral("01.01.2024 "), markup = QStringLiteral(" <b>x</b>");
    const QString minutes[] = {QStringLiteral("10:00"), QStringLiteral("10:01")};
    map.SetActive(true);
    dots.SetAutoUpdate(false);
    lines.SetAutoUpdate(false);
    TPolyline* line = lines.Add();
    for (int i = 0; i < 30; ++i) {
        // A title is made of three parts, many of them shared between dots: for i = 7 it reads
        // "01.01.2024 10:01 <b>x</b>". The parts are declared outside the loop, so the pointers
        // stay valid after it.
        const QString* title[] = {&day, &minutes[i % 2], &markup};
        // Longitude runs through five steps while latitude keeps growing, so no two dots share a
        // position and the mouse can hit one dot by its index.
        const double lat = 55.70 + i * 0.003, lng = 37.50 + (i % 5) * 0.02;
        dots.Add(lat, lng, 0, i == 7 ? quietStop : point, title);
        line->AddLinePoint(lat, lng);
    }
    dots.SetAutoUpdate(true);
    lines.SetAutoUpdate(true);
    ASSERT_TRUE(WaitFor([&] { return map.PageLoaded(); }));
    Sync();
    ASSERT_TRUE(WaitFor([&] {
        return ByKey(Describe().value("markers").toList(), dots.Key(0)).value("width") == 36;
    }));
    Sync(true);

    const QVariantMap d = Describe();
    const QVariantList shown = d.value("markers").toList();
    ASSERT_EQ(shown.size(), dots.Count());
    for (int i = 0; i < dots.Count(); ++i) {
        const QVariantMap m = ByKey(shown, dots.Key(i));
        SCOPED_TRACE(i);
        EXPECT_EQ(m.value("title").toString(), dots.Title(i));
        // Coordinates are sent rounded, so the expected value goes through the same rounding.
        EXPECT_DOUBLE_EQ(m.value("lat").toDouble(), map.RoundCoord(dots.Position(i).Lat));
        EXPECT_DOUBLE_EQ(m.value("lng").toDouble(), map.RoundCoord(dots.Position(i).Lng));
        EXPECT_EQ(m.value("icon").toString(), MarkerIconUrl(dots.Look(i).Icon()));
        EXPECT_TRUE(m.value("canvas").toBool());
    }
    ASSERT_EQ(d.value("polylines").toList().size(), 1);
    const QVariantMap drawn = d.value("polylines").toList()[0].toMap();
    EXPECT_EQ(drawn.value("points").toInt(), 30);
    EXPECT_DOUBLE_EQ(drawn.value("lastLat").toDouble(), map.RoundCoord(line->LinePoints().back().Lat));

    QWidget* input = view->focusProxy();
    ASSERT_NE(input, nullptr);
    // Like MarkerPoint(), but for a dot, which is known by its index and has no TMarker to pass.
    const auto at = [&](int i) {
        const QVariantMap m = ByKey(Describe().value("markers").toList(), dots.Key(i));
        return QPoint(int(m.value("x").toDouble()), int(m.value("y").toDouble()));
    };
    QTest::mouseMove(input, at(12));
    EXPECT_TRUE(WaitFor([&] {
        return Eval(QStringLiteral("document.getElementById('map').title")).toString() == dots.Title(12);
    }));
    // If a title had been inserted as HTML, its b tag would be an element inside the map by now.
    EXPECT_EQ(Eval(QStringLiteral("document.querySelectorAll('#map b').length")).toInt(), 0);
    std::vector<int> clicks;
    dots.OnClick = [&](TGMDots*, const TLatLng&, int index, bool) { clicks.push_back(index); };
    std::vector<TLatLng> mapClicks;
    map.OnClick = [&](TCustomGMMap*, const TLatLng& where) { mapClicks.push_back(where); };
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, at(7));
    ASSERT_TRUE(WaitFor([&] { return mapClicks.size() == 1; })) << "the stop dot takes no click";
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, at(12));
    ASSERT_TRUE(WaitFor([&] { return clicks.size() == 1; }));
    EXPECT_EQ(clicks[0], 12);

    // Fifteen decimals of 55 degrees are past the whole numbers the page holds exactly: doubles.
    map.Precision = 15;
    lines.SetAutoUpdate(false);
    lines.Clear();
    TPolyline* fine = lines.Add();
    fine->AddLinePoint(55.123456789012345, 37.5);
    fine->AddLinePoint(55.2, 37.6);
    lines.SetAutoUpdate(true);
    Sync();
    const QVariantList again = Describe().value("polylines").toList();
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].toMap().value("points").toInt(), 2);
    EXPECT_DOUBLE_EQ(again[0].toMap().value("firstLat").toDouble(), map.RoundCoord(55.123456789012345));
}

TEST_F(MapPageTest, DeletingInTheMiddleRemovesExactlyThatMarker)
{
    Open();
    TMarker* a = markers.Add(55.71, 37.61, QStringLiteral("a"));
    markers.Add(55.72, 37.62, QStringLiteral("b"));
    TMarker* c = markers.Add(55.73, 37.63, QStringLiteral("c"));
    Sync();
    // c moves from index 2 to 1 while its key stays the same. The title set next has to reach c by
    // that key and leave a as it was.
    markers.Delete(1);
    c->SetTitle(QStringLiteral("c2")); // index 1 now
    Sync();
    const QVariantList ms = Describe().value("markers").toList();
    ASSERT_EQ(ms.size(), 2);
    EXPECT_DOUBLE_EQ(ByKey(ms, a->Key()).value("lat").toDouble(), 55.71);
    EXPECT_EQ(ByKey(ms, a->Key()).value("title").toString(), "a");
    EXPECT_DOUBLE_EQ(ByKey(ms, c->Key()).value("lat").toDouble(), 55.73);
    EXPECT_EQ(ByKey(ms, c->Key()).value("title").toString(), "c2");
    markers.Clear();
    Sync();
    EXPECT_TRUE(Describe().value("markers").toList().isEmpty());
}

TEST_F(MapPageTest, MapTypesAreBaseLayersAndAChoiceOnThePageComesBack)
{
    // Tile servers on the loopback port 9 answer nothing: the map draws on its plain background.
    map.TileLayers = {{mtROADMAP, QStringLiteral("http://127.0.0.1:9/road/{z}/{x}/{y}.png"), "<b>Road</b>", 19},
                      {mtSATELLITE, QStringLiteral("http://127.0.0.1:9/sat/{z}/{x}/{y}.png"), "Sat", 19}};
    // Chosen before the page exists, so it has to be the checked layer as soon as the page
    // appears.
    map.SetMapType(mtSATELLITE);
    Open();
    // Lists the labels of the layer choice in order, with a star after the checked one.
    const QString layers = QStringLiteral(
        "Array.from(document.querySelectorAll('.leaflet-control-layers-base label')).map(function(l){"
        "return l.textContent.trim() + (l.querySelector('input').checked ? '*' : ''); }).join(',')");
    EXPECT_EQ(Eval(layers).toString(), "Карта,Спутник*");
    const QString attribution = QStringLiteral("document.querySelector('.leaflet-control-attribution').textContent");
    EXPECT_EQ(Eval(attribution).toString(), "Sat");
    std::vector<TMapTypeId> changes;
    map.OnMapTypeChanged = [&](TCustomGMMap*, TMapTypeId t) { changes.push_back(t); };
    // Clicks the first radio button as the operator would; the closing 1 just gives the script a
    // simple result.
    Eval(QStringLiteral("document.querySelectorAll('.leaflet-control-layers-selector')[0].click(); 1"));
    ASSERT_TRUE(WaitFor([&] { return !changes.empty(); }));
    EXPECT_EQ(changes[0], mtROADMAP);
    EXPECT_EQ(map.GetMapType(), mtROADMAP);
    EXPECT_EQ(Eval(attribution).toString(), "<b>Road</b>");
    // The other direction: a type set in the program must move the check mark on the page.
    map.SetMapType(mtSATELLITE);
    Sync();
    EXPECT_EQ(Eval(layers).toString(), "Карта,Спутник*");
}

// A tile server on the loopback interface that answers every request with one PNG image.
class TTileServer {
public:
    TTileServer()
    {
        QFile icon(QStringLiteral(":/map/icons/IconPoint.PNG"));
        if (icon.open(QIODevice::ReadOnly))
            png_ = icon.readAll();
        // No port is given, so the system picks a free one and Template() asks for it afterwards.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server_.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                // The blank line ends the headers of an HTTP request; a piece of data without it
                // gets no answer.
                if (!s->readAll().contains("\r\n\r\n"))
                    return;
                ++requests;
                s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                         QByteArray::number(png_.size()) + "\r\n\r\n" + png_);
                // Qt still sends what is waiting to be written before it closes the connection.
                s->disconnectFromHost();
            });
        });
    }
    QString Template() const
    {
        return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(server_.serverPort());
    }
    int requests = 0;

private:
    QTcpServer server_;
    QByteArray png_;
};

TEST_F(MapPageTest, TilesComeFromTheConfiguredServer)
{
    TTileServer tiles;
    map.TileLayers = {{mtROADMAP, tiles.Template(), "Test tiles", 19}};
    Open();
    // Leaflet gives a tile this class once its image has loaded. The server lives in this thread,
    // so it answers while WaitFor() is waiting.
    ASSERT_TRUE(WaitFor([&] {
        return Eval("document.querySelectorAll('.leaflet-tile-loaded').length").toInt() > 0;
    }));
    EXPECT_GT(tiles.requests, 0);
    // One base layer needs no choice.
    EXPECT_EQ(Eval("document.querySelectorAll('.leaflet-control-layers').length").toInt(), 0);
}

TEST_F(MapPageTest, AMapOutlivesItsBrowserControl)
{
    Open();
    markers.Add(55.7, 37.6);
    view.reset(); // the map is told and no longer reaches it
    EXPECT_FALSE(map.PageLoaded());
    EXPECT_EQ(map.WebBrowser(), nullptr);
    // Adding a marker with no browser attached must be harmless.
    markers.Add(55.8, 37.7);
    // With no page to answer, the ping has to report failure at once instead of leaving a caller
    // waiting.
    EXPECT_FALSE(map.Ping(1));
}

TEST_F(MapPageTest, ThePageCannotNavigateOpenWindowsOrReadFiles)
{
    Open();
    Eval(QStringLiteral("window.open('https://example.com/'); location.href = 'https://example.com/'; 1"));
    Eval(QStringLiteral("location.href = 'file:///etc/hostname'; 1"));
    Eval(QStringLiteral("var s = document.createElement('script'); s.src = 'https://example.com/x.js';"
                        "document.head.appendChild(s); 1"));
    // An answer to the ping shows that the map page and its script are still there after these
    // attempts.
    Sync();
    EXPECT_TRUE(map.PageLoaded());
    EXPECT_EQ(view->url().scheme(), "qrc");
    const QString r = Eval(QStringLiteral(
        "new Promise(function(ok){ fetch('file:///etc/hostname').then(function(){ok('read')},"
        "function(){ok('refused')}); })")).toString();
    EXPECT_NE(r, "read");
    // L is Leaflet's global object; finding it confirms that the original page is still the one
    // loaded.
    EXPECT_EQ(Eval(QStringLiteral("typeof L")).toString(), "object");
}

} // namespace
