/*
 * Checks the small helpers behind the map's display: route type names, zoom radii, icon files,
 * HTML colours, the vehicle's info text, track titles, nearest-marker search and deletion by file
 * mask. Most tests run a table of inputs against literal results, and MessageOf captures the text
 * of an expected exception. The info-text tests fill the shared style table, and one of them also
 * registers dictionaries that live on its own stack. Such shared state has to be put back at the
 * end of the test, or it would reach the tests that follow.
 */
#include "common/StyleTable.h"
#include "data/Clientgadget.h"
#include "domain/Dictionary.h"
#include "domain/Vehicle.h"
#include "platform/Cp1251.h"
#include "map/GMDots.h"
#include "map/GMMarker.h"
#include "map/Gmlibhelper.h"
#include "map/Maphelper.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "support/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Maphelper, RouteTypes)
{
    EXPECT_EQ(RouteTypeToStr(0), "Полилиния");
    EXPECT_EQ(RouteTypeToStr(1), "Маршрут от Google");
    // -1 and 2 lie just outside the two known types on either side.
    for (int bad : {-1, 2})
        EXPECT_EQ(MessageOf([&] { RouteTypeToStr(bad); }),
                  QStringLiteral("Неверный тип прокладываемого маршрута: %1").arg(bad));
    // The list sees one update: a control shows its items once, when the bracket closes.
    struct TCountingList : TStrings {
        int ends = 0;
        int countAtEnd = -1;
        // The count is taken after the base class has closed the bracket, so it is what a control
        // would show at that moment.
        void EndUpdate() override
        {
            TStrings::EndUpdate();
            ++ends;
            countAtEnd = Count();
        }
    } list;
    // An item from before shows that FillRouteTypes replaces the contents: appending would give
    // three items.
    list.Add(QStringLiteral("old"));
    FillRouteTypes(list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Strings(0), "Полилиния");
    EXPECT_EQ(list.Strings(1), "Маршрут от Google");
    EXPECT_EQ(list.ends, 1);
    EXPECT_EQ(list.countAtEnd, 2);
    EXPECT_EQ(list.UpdateCount(), 0);
}

TEST(Maphelper, ZoomToRadius)
{
    // Zooms 4 and 22 are the first ones outside the range with a radius and give 0. 0xFFFFFFFF is
    // what -1 becomes as an unsigned value; it must give 0 too and not index a table.
    const struct {
        unsigned zoom;
        double radius;
    } cases[] = {{0, 0},   {4, 0},    {5, 64000}, {9, 4000}, {10, 2000}, {11, 960}, {12, 540},
                 {15, 80}, {16, 60},  {20, 8},    {21, 4},   {22, 0},    {0xFFFFFFFFu, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ZoomToRadius(c.zoom), c.radius) << c.zoom;
}

TEST(Maphelper, VehicleIconFiles)
{
    EXPECT_EQ(IconFolder, QStringLiteral("\\..\\Resources\\Images\\"));
    // The category is matched with its case: "B" is a car by its own right, while "b", an empty
    // text and an unknown letter fall back to the car icon. The alarm changes the file name within
    // the same kind of vehicle.
    const struct {
        const char* category;
        bool alarm;
        const char* file;
    } cases[] = {{"A", false, "IconBike"},  {"M", false, "IconBike"},      {"B", false, "IconCar"},
                 {"BE", false, "IconCar"},  {"C", false, "IconTruck"},     {"CE", true, "IconAlarmTruck"},
                 {"D", false, "IconBus"},   {"Tb", false, "IconBus"},      {"Tm", true, "IconAlarmBus"},
                 {"", false, "IconCar"},    {"b", false, "IconCar"},       {"Ж", true, "IconAlarmCar"}};
    for (const auto& c : cases) {
        const QString file = GetVehicleIconFile(QString::fromUtf8(c.category), c.alarm);
        EXPECT_EQ(file, IconFolder + QLatin1String(c.file) + ".PNG") << c.category;
        // Every icon that can be named is one the page can show.
        EXPECT_FALSE(MarkerIconUrl(file).isEmpty()) << qPrintable(file);
    }
    // These names come without the folder, so MarkerIconUrl has to accept a bare file name as well
    // as a full one.
    for (const char* track : {"IconPoint", "IconPointStop", "StartMini", "FinishMini"})
        EXPECT_FALSE(MarkerIconUrl(QLatin1String(track) + QStringLiteral(".PNG")).isEmpty()) << track;
}

// TColor keeps red in its lowest byte while HTML writes red first, so the bytes swap: 0x123456
// becomes 563412, and 255 is pure red, FF0000.
TEST(Maphelper, ColorToHtml)
{
    const struct {
        TColor colour;
        const char* html;
    } cases[] = {{255, "FF0000"},       {16711680, "0000FF"}, {0x00FF00, "00FF00"}, {2105552, "D02020"},
                 {0x8B0000, "00008B"},  {0, "000000"},        {0x123456, "563412"}};
    for (const auto& c : cases)
        EXPECT_EQ(ColorToHtml(c.colour), c.html) << c.colour;
}

TEST(Maphelper, VehicleInfoHtmlKeepsItsSkeletonAndEscapesTheTexts)
{
    // The two styles supply the colours in the expected texts: 0x8B0000 prints as 00008B and 255
    // as FF0000. An empty type or colour text leaves out its whole div.
    TStyleTable::Set(QStringLiteral("csColRegNum"), {0x8B0000, {}});
    TStyleTable::Set(QStringLiteral("csColType"), {255, {}});
    EXPECT_EQ(GetVehicleInfoHtml(QStringLiteral("А123ВС77"), QString(), QString()),
              "<div align=center><FONT SIZE=\"2\" color=00008B><strong><B>А123ВС77</B></strong></FONT></div>");
    EXPECT_EQ(GetVehicleInfoHtml(QStringLiteral("X1"), QStringLiteral("ВАЗ 2107"), QStringLiteral("белый")),
              "<div align=center><FONT SIZE=\"2\" color=00008B><strong><B>X1</B></strong></FONT></div>"
              "<div align=center><FONT SIZE=\"2\" color=FF0000>ВАЗ 2107</FONT></div>"
              "<div align=center><FONT SIZE=\"2\">белый</FONT></div>");
    EXPECT_EQ(GetVehicleInfoHtml(QStringLiteral("<img src=x onerror=alert(1)>"), QStringLiteral("a&b"),
                                 QStringLiteral("\"red\"")),
              "<div align=center><FONT SIZE=\"2\" color=00008B><strong><B>&lt;img src=x onerror=alert(1)&gt;"
              "</B></strong></FONT></div>"
              "<div align=center><FONT SIZE=\"2\" color=FF0000>a&amp;b</FONT></div>"
              "<div align=center><FONT SIZE=\"2\">&quot;red&quot;</FONT></div>");
    TStyleTable::Clear();
}

TEST(Maphelper, VehicleInfoHtmlOfARecordTakesItsModelFromTheDictionaries)
{
    TStyleTable::Set(QStringLiteral("csColRegNum"), {0x8B0000, {}});
    TStyleTable::Set(QStringLiteral("csColType"), {255, {}});
    // The model's name is put together from two tables: model 10 points to mark 1, which gives
    // "ВАЗ 2107". The records hold their texts in code page 1251, hence ToCp1251.
    TTblDAutoMark marks;
    TTblDAutoModel models;
    static_cast<TDictRec*>(marks.AddNewRec(1))->VALUE = ToCp1251(QStringLiteral("ВАЗ"));
    static_cast<TDictRec*>(models.AddNewRec(10))->VALUE = ToCp1251(QStringLiteral("2107"));
    static_cast<TDAutoModel*>(models.GetRec(10))->CODE_AUTO_MARK = 1;
    SetClientGadgetSources({&marks, &models, nullptr});
    TTblVehicle vehicles;
    TVehicle* v = static_cast<TVehicle*>(vehicles.AddNewRec(5));
    v->AUTO_REG_NUMBER = ToCp1251(QStringLiteral("А1<b>"));
    EXPECT_EQ(GetVehicleInfoHtml(*v), // no model, no colour: the number alone
              "<div align=center><FONT SIZE=\"2\" color=00008B><strong><B>А1&lt;b&gt;</B></strong></FONT></div>");
    v->CODE_AUTO_MODEL = 10;
    v->AUTO_COLOR = ToCp1251(QStringLiteral("синий"));
    EXPECT_EQ(GetVehicleInfoHtml(*v),
              "<div align=center><FONT SIZE=\"2\" color=00008B><strong><B>А1&lt;b&gt;</B></strong></FONT></div>"
              "<div align=center><FONT SIZE=\"2\" color=FF0000>ВАЗ 2107</FONT></div>"
              "<div align=center><FONT SIZE=\"2\">синий</FONT></div>");
    // A model code without a dictionary record raises an exception, unlike a record without a
    // model, which just has no such line.
    v->CODE_AUTO_MODEL = 99;
    EXPECT_EQ(MessageOf([&] { GetVehicleInfoHtml(*v); }), "Несуществующая модель автомобиля 99");
    // The registered pointers lead to local tables, so they are dropped before those go out of
    // scope.
    SetClientGadgetSources({});
    TStyleTable::Clear();
}

// The time is printed as passed, with no shift between zones, so a caller that wants local time
// converts it first.
TEST(Maphelper, TrackEndTitles)
{
    const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0);
    EXPECT_EQ(GetTrackEndTitle(false, t), "Начало пути: 05 мар 2024 07:08:09");
    EXPECT_EQ(GetTrackEndTitle(true, t), "Конец пути: 05 мар 2024 07:08:09");
}

TEST(Maphelper, NearestMarkerInPlainDegreesWithTheLowerIndexOnATie)
{
    // The same points as markers and as dots: both searches keep to the same rules.
    TGMMarker markers;
    TGMDots dots;
    const int look = dots.AddLook(TMarker());
    // The markers and dots are added in the same order, so one expected index serves both
    // searches.
    for (const TLatLng& p : {TLatLng{10, 10}, TLatLng{0, 1}, TLatLng{1, 0}, TLatLng{0, -3}}) {
        markers.Add(p.Lat, p.Lng);
        dots.Add(p.Lat, p.Lng, 0, look, QString());
    }
    struct {
        // skip names an index to leave out, -1 none. From {0, -2.5} index 3 is 0.5 degree away and
        // index 1 is 3.5.
        TLatLng point;
        int skip;
        int nearest;
    } cases[] = {
        {{0, 0}, -1, 1},  // 1 and 2 are both at distance 1: the lower index wins
        {{0, 0}, 1, 2},
        {{9, 9}, -1, 0},
        {{0, -2.5}, -1, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindNearestMarker(&markers, &c.point, c.skip), markers[c.nearest]) << c.nearest;
        EXPECT_EQ(FindNearestDot(&dots, &c.point, c.skip), c.nearest);
    }

    TGMMarker empty;
    TGMMarker single;
    single.Add(1, 1);
    TGMDots noDots;
    TGMDots oneDot;
    oneDot.Add(1, 1, 0, oneDot.AddLook(TMarker()), QString());
    const TLatLng origin{0, 0};
    const QString error = QStringLiteral("Не указаны маркеры либо координаты!");
    EXPECT_EQ(MessageOf([&] { FindNearestMarker(nullptr, &origin, -1); }), error);
    EXPECT_EQ(MessageOf([&] { FindNearestMarker(&empty, &origin, -1); }), error);
    EXPECT_EQ(MessageOf([&] { FindNearestMarker(&markers, nullptr, -1); }), error);
    // Skipping the single marker leaves no candidate, which is the same error as an empty list and
    // not a null result.
    EXPECT_EQ(MessageOf([&] { FindNearestMarker(&single, &origin, 0); }), error);
    EXPECT_EQ(MessageOf([&] { FindNearestDot(nullptr, &origin, -1); }), error);
    EXPECT_EQ(MessageOf([&] { FindNearestDot(&noDots, &origin, -1); }), error);
    EXPECT_EQ(MessageOf([&] { FindNearestDot(&dots, nullptr, -1); }), error);
    EXPECT_EQ(MessageOf([&] { FindNearestDot(&oneDot, &origin, 0); }), error);
}

TEST(Gmlibhelper, DeleteFilesByMaskDeletesPlainFilesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    // Each QFile closes at the end of its pass, so the files exist and are closed before the
    // deletion.
    for (const char* name : {"a.tmp", "b.tmp", ".hidden.tmp", "keep.txt"}) {
        QFile f(d + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(d).mkdir("sub.tmp"));
    QTemporaryDir outside;
    QFile target(outside.path() + "/target.tmp");
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    // The link matches the mask but leads out of the folder: neither the link nor its target may
    // disappear.
    ASSERT_TRUE(QFile::link(target.fileName(), d + "/link.tmp"));

    DeleteFilesByMask(d + "/*.tmp");
    EXPECT_EQ(QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"keep.txt", "link.tmp", "sub.tmp"}));
    EXPECT_TRUE(QFile::exists(target.fileName()));
    // An empty mask and a folder that does not exist must pass without an exception.
    DeleteFilesByMask(QString());
    DeleteFilesByMask(d + "/missing/*.tmp");
}

} // namespace
