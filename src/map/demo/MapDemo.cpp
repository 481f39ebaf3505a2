// Shows the map page with a few hundred vehicle markers, their info windows, selection circles and a
// track line, for a person to look at.
//   mirvale-mapdemo [--markers N] [--screenshot FILE.png]
// With --screenshot the window is drawn once everything has reached the page, saved, and the
// program ends (exit code 1 when the page did not become ready).
#include "common/StyleTable.h"
#include "map/GMCircle.h"
#include "map/GMInfoWindow.h"
#include "map/GMMarker.h"
#include "map/GMPolyline.h"
#include "map/Maphelper.h"
#include "platform/MapView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRandomGenerator>
#include <QTimer>
#include <cmath>
#include <cstdio>

// Fills the map and its collections first, then attaches the view, and only then enters the event
// loop. Clicks and the screenshot steps therefore run from callbacks inside app.exec().
int main(int argc, char** argv)
{
    PrepareMapEngine();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("0.83"));
    QCommandLineParser args;
    args.addHelpOption();
    QCommandLineOption shot(QStringLiteral("screenshot"), QStringLiteral("Write a screenshot and exit."),
                            QStringLiteral("file"));
    QCommandLineOption count(QStringLiteral("markers"), QStringLiteral("Number of vehicles."),
                             QStringLiteral("n"), QStringLiteral("300"));
    QCommandLineOption tiles(QStringLiteral("tiles"), QStringLiteral("Use the configured tile servers."));
    args.addOptions({shot, count, tiles});
    args.process(app);

    TStyleTable::Set(QStringLiteral("csColRegNum"), {0x8B0000, {}});
    TStyleTable::Set(QStringLiteral("csColType"), {0xFF3DC5, {}});

    // Locals are destroyed in reverse order, so the collections go before the map they are set on,
    // and the map before the view it is given. Keep the declarations in this order.
    TMapView view;
    view.resize(1000, 720);
    view.setWindowTitle(QStringLiteral("MirvaleAuto map"));
    TGMMap map;
    // Without --tiles the configured tile layers are dropped, and the markers and the track are
    // shown without them.
    if (!args.isSet(tiles))
        map.TileLayers.clear();
    map.SetZoom(11);
    TGMMarker vehicles;
    TGMInfoWindow infos;
    TGMCircle circles;
    TGMPolyline lines;
    // The list of base pointers lets one loop attach four different collection types. The track's
    // dots are created later and attached separately.
    for (auto* c : std::initializer_list<TGMCollectionBase*>{&vehicles, &infos, &circles, &lines})
        c->SetMap(&map);

    static const char* categories[] = {"B", "C", "D", "A", "BE"};
    static const char* models[] = {"ВАЗ 2107", "ГАЗ 3302", "ПАЗ 3205", "Урал М-67", "Лада Веста"};
    // toInt gives 0 for text that is not a number, so "abc", 0 and negative counts all end up as
    // one vehicle.
    const int n = std::max(1, args.value(count).toInt());
    // The fixed seed puts the vehicles at the same places on each run, which keeps screenshots
    // comparable.
    QRandomGenerator rnd(17);
    // Automatic updating stays off while the loop adds and changes items, and is switched on again
    // once the track is built.
    vehicles.SetAutoUpdate(false);
    infos.SetAutoUpdate(false);
    for (int i = 0; i < n; ++i) {
        // Latitudes spread 0.15 degrees either side of 55.76, and longitudes 0.275 either side of
        // 37.64.
        const double lat = 55.76 + (rnd.generateDouble() - 0.5) * 0.30;
        const double lng = 37.64 + (rnd.generateDouble() - 0.5) * 0.55;
        const QString reg = QStringLiteral("А%1ВС77").arg(100 + i);
        TMarker* m = vehicles.Add(lat, lng, reg + QStringLiteral(", ") + QString::fromUtf8(models[i % 5]));
        m->Tag = i + 1;
        m->SetIcon(GetVehicleIconFile(QString::fromLatin1(categories[i % 5]), i % 37 == 0));
        // The offset 18, 18 is the centre of a 36 x 36 icon, which puts that centre on the
        // coordinate.
        m->SetOffsetX(18);
        m->SetOffsetY(18);
        // With 300 vehicles this picks i = 0, 60, 120, 180 and 240. As 60 is a multiple of 5, each
        // of them has the first model and category.
        if (i % 60 == 0) {
            TInfoWindow* w = infos.Add(lat, lng);
            w->AutoOpen = false;
            w->SetPixelOffset({0, -18});
            w->SetDisableAutoPan(true);
            const QString html =
                GetVehicleInfoHtml(reg, QString::fromUtf8(models[i % 5]), QStringLiteral("белый"));
            w->SetHTMLContent(html);
            // The length counts the markup as well as the visible text, so this is a generous
            // upper limit and not a measured width.
            w->SetMaxWidth(9 * int(html.size()));
            w->SetVisible(true);
            // The radius is worked out for zoom 11, the zoom set on the map above; change both
            // together.
            TCircle* c = circles.Add(lat, lng, ZoomToRadius(11));
            c->SetFillColor(2105552);
            c->SetStrokeColor(2105552);
            c->SetFillOpacity(0.1);
            c->SetStrokeOpacity(0.7);
        }
    }
    // A track: the line, a dot on every fourth point (a stop on one), begin and end markers.
    TGMMarker dots;
    dots.SetMap(&map);
    dots.SetAutoUpdate(false);
    TPolyline* track = lines.Add();
    track->SetStrokeColor(clBlue);
    track->SetStrokeWeight(4);
    for (int i = 0; i <= 40; ++i) {
        // The sine bends an otherwise straight line running from 55.70, 37.45 to about 55.82,
        // 37.74.
        const double lat = 55.70 + i * 0.003, lng = 37.45 + 0.05 * std::sin(i / 5.0) + i * 0.006;
        track->AddLinePoint(lat, lng);
        // The 41 points give 11 dots, at 0, 4, 8 and so on up to 40. The separate test for 40
        // matters only if the last index stops being a multiple of 4.
        if (i % 4 == 0 || i == 40) {
            const char* icon = i == 0 ? "StartMini" : i == 40 ? "FinishMini" : i == 20 ? "IconPointStop" : "IconPoint";
            TMarker* d = dots.Add(lat, lng, QStringLiteral("точка %1").arg(i));
            d->SetIcon(IconFolder + QLatin1String(icon) + QStringLiteral(".PNG"));
            d->SetOffsetX(18);
            d->SetOffsetY(18);
        }
    }
    dots.SetAutoUpdate(true);
    vehicles.SetAutoUpdate(true);
    infos.SetAutoUpdate(true);

    vehicles.OnClick = [](TGMMarker*, const TLatLng& at, int index, TMarker* m, bool ctrl) {
        std::printf("click %d %s%s\n", index, qPrintable(m->Title()), ctrl ? " (Ctrl)" : "");
        // Flushing shows each click at once even when the output goes to a pipe or file, where it
        // would otherwise be buffered.
        std::fflush(stdout);
    };

    map.SetWebBrowser(&view);
    map.SetActive(true);
    view.show();

    if (args.isSet(shot)) {
        const QString file = args.value(shot);
        map.OnPong = [&](TCustomGMMap*, int, double) {
            // Give the compositor a moment to draw what the page now holds.
            QTimer::singleShot(800, &app, [&] {
                const bool ok = view.grab().save(file);
                std::printf("%s %s\n", ok ? "wrote" : "cannot write", qPrintable(file));
                app.exit(ok ? 0 : 1);
            });
        };
        // The ping goes out only after the page has loaded, and its answer triggers the OnPong
        // handler above.
        map.AfterPageLoaded = [](TCustomGMMap* m) { m->Ping(1); };
        // Gives up after 60 seconds, so that an unattended run ends even if the page never
        // answers.
        QTimer::singleShot(60000, &app, [&] {
            std::fprintf(stderr, "the map page did not become ready\n");
            app.exit(1);
        });
    }
    return app.exec();
}
