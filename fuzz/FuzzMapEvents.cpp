// Arbitrary page events for the map components: JSON text as the page would send it, and events
// built from raw bytes (any list id, key, coordinates including NaN and infinities). Nothing may
// crash, and no handler may see an item that is not in its collection or a position out of range.
#include "../tests/map/FakeMapPage.h"
#include "map/GMCircle.h"
#include "map/GMInfoWindow.h"
#include "map/GMMarker.h"
#include "map/GMPolyline.h"

#include <QJsonDocument>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct TFixture {
    TFakeMapPage page;
    TGMMap map;
    TGMMarker markers;
    TGMInfoWindow windows;
    TGMCircle circles;
    TGMPolyline lines;

    TFixture()
    {
        map.TileLayers.clear();
        map.SetWebBrowser(&page);
        markers.SetMap(&map);
        windows.SetMap(&map);
        circles.SetMap(&map);
        lines.SetMap(&map);
        map.SetActive(true);
        page.BecomeReady();
        const auto check = [this](TGMMarker* sender, const TLatLng& at, int index, TMarker* m, bool) {
            if (sender != &markers || index < 0 || index >= markers.Count() || markers.Items(index) != m ||
                !std::isfinite(at.Lat) || !std::isfinite(at.Lng) || std::fabs(at.Lat) > 90)
                std::abort();
        };
        markers.OnClick = [this, check](TGMMarker* s, const TLatLng& at, int index, TMarker* m, bool c) {
            check(s, at, index, m, c);
            // A handler may change the collection it is told about.
            markers.Delete(index);
            markers.Add(at.Lat, at.Lng);
        };
        markers.OnRightClick = check;
        markers.OnDragEnd = check;
        map.OnZoomChanged = [](TCustomGMMap*, int zoom) {
            if (zoom < 0 || zoom > 30)
                std::abort();
        };
        Refill();
    }
    void Refill()
    {
        while (markers.Count() < 4)
            markers.Add(markers.Count(), markers.Count());
        page.posted.clear();
    }
};

double ReadDouble(const uint8_t*& data, size_t& size)
{
    double v = 0;
    if (size >= sizeof v) {
        std::memcpy(&v, data, sizeof v);
        data += sizeof v;
        size -= sizeof v;
    }
    return v;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("MIRVALE_CONFIG_DIR", "/nonexistent/mirvale-fuzz", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFixture f;
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data + 1),
                                                                     int(size - 1)));
        if (doc.isObject())
            f.map.PageEvent(doc.object());
    } else {
        static const char* types[] = {"object", "view", "maptype", "click", "pong", "other"};
        static const char* events[] = {"click", "rightclick", "dragend", "hover"};
        const uint8_t selector = data[0] >> 1;
        ++data;
        --size;
        QJsonObject e{{"type", types[selector % 6]}, {"event", events[(selector / 6) % 4]}};
        const char* numbers[] = {"list", "key", "lat", "lng", "zoom", "south", "west", "north", "east",
                                 "mapType", "token", "time"};
        for (const char* name : numbers) {
            const double v = ReadDouble(data, size);
            // A JSON number cannot be NaN or infinite; the page's answers are parsed JSON.
            e.insert(QLatin1String(name), std::isfinite(v) ? QJsonValue(v) : QJsonValue());
        }
        e.insert(QStringLiteral("ctrl"), size > 0 && (data[0] & 1));
        f.map.PageEvent(e);
    }
    f.Refill();
    return 0;
}
