// Dots held as flat arrays: they must reach the page as the markers they stand for, field by field,
// through every way a collection is sent, and the page's events must come back to the right dot.
#include "map/GMDots.h"

#include "CompactForms.h"
#include "FakeMapPage.h"
#include "platform/Exception.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class DotsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        map.TileLayers.clear();
        map.SetWebBrowser(&page);
        dots.SetMap(&map);
        markers.SetMap(&map);
        map.SetActive(true);
        page.BecomeReady();
        page.posted.clear();
    }
    // A look as a track's dots have it.
    static TMarker Look(const QString& icon, bool clickable = true)
    {
        TMarker m;
        m.SetIcon(icon);
        m.SetOffsetX(18);
        m.SetOffsetY(18);
        m.SetClickable(clickable);
        return m;
    }
    static QJsonObject Event(int list, double key, const char* name, bool ctrl = false)
    {
        return QJsonObject{{"type", "object"}, {"list", list}, {"key", key}, {"event", name},
                           {"lat", 55.5}, {"lng", 37.5}, {"ctrl", ctrl}};
    }

    TFakeMapPage page;
    TGMMap map;
    TGMDots dots;
    TGMMarker markers;  // the same points as plain markers
};

// A batch of dots goes as one whole send that carries, item by item, what plain markers of the same
// place, title and look carry; the titles are made of parts that the dots share.
TEST_F(DotsTest, AWholeSendCarriesWhatPlainMarkersCarry)
{
    const QString day = QStringLiteral("01.01.2024 "), dash = QStringLiteral(" - 40 км/ч");
    const QString minutes[] = {QStringLiteral("12:00"), QStringLiteral("12:01"), QStringLiteral("<b>&")};
    const TMarker looks[] = {Look(QStringLiteral("IconPoint.PNG")),
                             Look(QStringLiteral("IconPointStop.PNG")),
                             Look(QStringLiteral("IconPoint.PNG"), false)};
    int lookOf[3];
    for (int i = 0; i < 3; ++i)
        lookOf[i] = dots.AddLook(looks[i]);
    EXPECT_EQ(dots.AddLook(Look(QStringLiteral("IconPoint.PNG"))), lookOf[0]) << "a look is kept once";
    dots.SetAutoUpdate(false);
    markers.SetAutoUpdate(false);
    for (int i = 0; i < 30; ++i) {
        const double lat = 55.75 + i * 0.0012345678, lng = 37.61 - i * 0.01;
        const QString& minute = minutes[i % 3];
        const QString* title[] = {&day, &minute, &dash};
        dots.Add(lat, lng, 45000 + i, lookOf[i % 3], title);
        TMarker* m = markers.Add(lat, lng, day + minute + dash);
        m->Assign(looks[i % 3]);
        m->SetPosition({lat, lng});
        m->SetTitle(day + minute + dash);
        m->SetZIndex(looks[i % 3].ZIndex());
    }
    dots.SetAutoUpdate(true);
    markers.SetAutoUpdate(true);
    ASSERT_EQ(page.Functions(), QStringList({"SyncObjects", "UpdateObjects"}));
    const QJsonObject args = page.posted[0].Args.toObject();
    EXPECT_EQ(args["List"].toInt(), dots.ListId());
    EXPECT_TRUE(args["Items"].toArray().isEmpty());
    const QJsonArray shown = compact::Dots(args), plain = page.posted[1].Args.toObject()["Items"].toArray();
    ASSERT_EQ(shown.size(), 30);
    ASSERT_EQ(plain.size(), 30);
    for (int i = 0; i < 30; ++i) {
        QJsonObject a = shown[i].toObject(), b = plain[i].toObject();
        EXPECT_EQ(a["Key"].toDouble(), double(dots.Key(i)));
        EXPECT_EQ(dots.IndexOfKey(dots.Key(i)), i);
        EXPECT_EQ(a["Title"].toString(), dots.Title(i));
        a.remove(QStringLiteral("Key"));
        b.remove(QStringLiteral("Key"));
        EXPECT_EQ(a, b) << i;
        EXPECT_EQ(dots.Time(i), 45000 + i);
        EXPECT_EQ(dots.Position(i), markers[i]->Position());
    }
    // Shared parts go once each: the day, the dash and three minutes.
    const QJsonObject d = args["Dots"].toObject();
    EXPECT_EQ(compact::UInts(d["PartLengths"], 4).size(), 5u);
    EXPECT_EQ(d["Looks"].toArray().size(), 3);
    EXPECT_EQ(MessageOf([&] { dots.Position(30); }), QStringLiteral("List index out of bounds (30)"));
    EXPECT_EQ(MessageOf([&] { dots.Add(1, 1, 0, 3, QString()); }),
              QStringLiteral("List index out of bounds (3)"));
}

// Dots added while the collection sends go one at a time, keys stay unique when another collection
// takes keys in between, a cleared collection is deleted on the page, and a reloaded page gets the
// dots again.
TEST_F(DotsTest, LiveAddsClearAndReplay)
{
    const int look = dots.AddLook(Look(QStringLiteral("IconPoint.PNG")));
    dots.Add(1, 1, 0, look, QStringLiteral("a"));
    markers.Add(2, 2, QStringLiteral("m"));
    dots.Add(3, 3, 0, look, QStringLiteral("b"));
    ASSERT_EQ(page.Functions(), QStringList({"UpdateObjects", "MakeMarker", "UpdateObjects"}));
    const QJsonArray second = compact::Dots(page.posted[2].Args.toObject());
    ASSERT_EQ(second.size(), 1) << "only the new dot";
    EXPECT_EQ(second[0].toObject()["Title"].toString(), "b");
    EXPECT_EQ(second[0].toObject()["Key"].toDouble(), double(dots.Key(1)));
    EXPECT_NE(dots.Key(1), dots.Key(0) + 1) << "the marker took the key between them";
    EXPECT_NE(dots.Key(1), markers[0]->Key());
    EXPECT_EQ(dots.IndexOfKey(markers[0]->Key()), -1);

    page.posted.clear();
    map.PageLoadStarted();
    page.BecomeReady();
    ASSERT_EQ(page.Functions(), QStringList({"CreateMap", "SyncObjects", "SyncObjects"}));
    const QJsonArray replayed = compact::Dots(page.posted[1].Args.toObject());
    ASSERT_EQ(replayed.size(), 2);
    EXPECT_EQ(replayed[0].toObject()["Key"].toDouble(), double(dots.Key(0)));
    EXPECT_EQ(replayed[1].toObject()["Key"].toDouble(), double(dots.Key(1)));

    page.posted.clear();
    const quint64 gone = dots.Key(0);
    dots.Clear();
    ASSERT_EQ(page.Functions(), QStringList({"DeleteObjects"}));
    EXPECT_EQ(dots.Count(), 0);
    EXPECT_EQ(dots.IndexOfKey(gone), -1);
    EXPECT_EQ(MessageOf([&] { dots.Add(1, 1, 0, 0, QString()); }),
              QStringLiteral("List index out of bounds (0)")) << "the looks went with the dots";
}

TEST_F(DotsTest, PageEventsReachTheirDot)
{
    const int look = dots.AddLook(Look(QStringLiteral("IconPoint.PNG")));
    for (int i = 0; i < 3; ++i)
        dots.Add(i, i, 0, look, QString::number(i));
    std::vector<std::tuple<QString, int, bool>> seen;
    dots.OnClick = [&](TGMDots* sender, const TLatLng& at, int index, bool ctrl) {
        EXPECT_EQ(sender, &dots);
        EXPECT_EQ(at, (TLatLng{55.5, 37.5}));
        seen.emplace_back("click", index, ctrl);
    };
    dots.OnRightClick = [&](TGMDots*, const TLatLng&, int index, bool ctrl) {
        seen.emplace_back("rightclick", index, ctrl);
    };
    page.Event(Event(dots.ListId(), double(dots.Key(2)), "click", true));
    page.Event(Event(dots.ListId(), double(dots.Key(0)), "rightclick"));
    page.Event(Event(dots.ListId(), double(dots.Key(2) + 1000), "click"));  // no such dot
    page.Event(Event(markers.ListId(), double(dots.Key(1)), "click"));     // another list
    page.Event(Event(dots.ListId(), double(dots.Key(1)), "dragend"));      // dots are not dragged
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_tuple(QString("click"), 2, true));
    EXPECT_EQ(seen[1], std::make_tuple(QString("rightclick"), 0, false));
}

TEST_F(DotsTest, ZoomToPointsFitsTheVisibleDots)
{
    TMarker hidden = Look(QStringLiteral("IconPoint.PNG"));
    hidden.SetVisible(false);
    const int shown = dots.AddLook(Look(QStringLiteral("IconPoint.PNG"))), unseen = dots.AddLook(hidden);
    const auto zoom = [&](int maxZoom) {
        page.posted.clear();
        dots.ZoomToPoints(maxZoom);
        EXPECT_EQ(page.Functions(), QStringList({"MapZoomToPoints"}));
        return page.posted.empty() ? QJsonValue() : page.posted[0].Args;
    };
    EXPECT_EQ(zoom(-1), QJsonValue(QJsonArray{QJsonArray{}, -1}));
    dots.Add(55.7, 37.9, 0, shown, QString());
    dots.Add(10, 10, 0, unseen, QString());
    EXPECT_EQ(zoom(12), QJsonValue(QJsonArray{QJsonArray{QJsonArray{55.7, 37.9}}, 12}));
    dots.Add(55.9, 37.5, 0, shown, QString());
    dots.Add(55.8, 37.7, 0, shown, QString());
    // The page fits the bounds of the points: the corners stand for them all.
    const QJsonArray corners{QJsonArray{55.7, 37.5}, QJsonArray{55.9, 37.9}};
    EXPECT_EQ(zoom(-1), QJsonValue(QJsonArray{corners, -1}));
}

} // namespace
