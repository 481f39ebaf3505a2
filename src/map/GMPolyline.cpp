/*
 * Keeps polylines and turns them into the JSON the page draws from. Each effective change to a
 * line is stored and then sent through its collection. A line normally goes out as one object with
 * its look and points; with Compact on, whole sends use parallel arrays instead, in which entry i
 * of each belongs to line i and the points of all lines follow one another.
 */
#include "map/GMPolyline.h"

#include "map/Maphelper.h"

#include <algorithm>

template <class V>
void TPolyline::Change(V& field, const V& value)
{
    if (field == value)
        return;
    field = value;
    SendSelf();
}

// The payload holds every point, so building a sent line of 100 points this way sends 1 + 2 + ...
// + 100 = 5050 points. Switching the collection's AutoUpdate off meanwhile leaves one update at
// the end.
void TPolyline::AddLinePoint(double lat, double lng)
{
    points_.push_back({lat, lng});
    SendSelf();
}

void TPolyline::ClearLinePoints()
{
    if (points_.empty())
        return;
    points_.clear();
    SendSelf();
}

void TPolyline::SetClickable(bool v) { Change(clickable_, v); }
void TPolyline::SetGeodesic(bool v) { Change(geodesic_, v); }
void TPolyline::SetStrokeColor(TColor v) { Change(strokeColor_, v); }
void TPolyline::SetStrokeOpacity(double v) { Change(strokeOpacity_, v); }
void TPolyline::SetStrokeWeight(int v) { Change(strokeWeight_, v); }
void TPolyline::SetVisible(bool v) { Change(visible_, v); }

TGMPolyline::TGMPolyline() : TGMCollection(QStringLiteral("MakePolyline"), QStringLiteral("polyline")) {}

// The new line is sent at once, still without points.
TPolyline* TGMPolyline::Add()
{
    auto* p = static_cast<TPolyline*>(AddItem(std::make_unique<TPolyline>()));
    SendItem(p);
    return p;
}

QJsonObject TGMPolyline::Look(const TPolyline& p)
{
    return QJsonObject{
        {"Click", p.Clickable()},
        {"StrokeColor", QStringLiteral("#") + ColorToHtml(p.StrokeColor())},
        {"StrokeOpacity", p.StrokeOpacity()},
        {"StrokeWeight", p.StrokeWeight()},
        {"Visible", p.Visible()},
    };
}

QJsonObject TGMPolyline::Payload(const TLinkedComponent& item, bool) const
{
    const auto& p = static_cast<const TPolyline&>(item);
    QJsonArray points;
    for (const TLatLng& pt : p.LinePoints())
        points.append(QJsonArray{Map()->RoundCoord(pt.Lat), Map()->RoundCoord(pt.Lng)});
    QJsonObject payload = Look(p);
    payload.insert(QStringLiteral("Points"), points);
    return payload;
}

void TGMPolyline::PutItems(QJsonObject& args, const std::vector<const TLinkedComponent*>& items) const
{
    if (!Compact) {
        TGMCollectionBase::PutItems(args, items);
        return;
    }
    std::vector<const TPolyline*> looks;
    QJsonArray lookList;
    size_t points = 0;
    // Counted beforehand so that the coordinate buffer can be sized for all lines.
    for (const TLinkedComponent* item : items)
        points += static_cast<const TPolyline&>(*item).LinePoints().size();
    TPackedNumbers look(qsizetype(items.size()) * 4), counts(qsizetype(items.size()) * 4);
    TPackedCoords coords(*Map(), qsizetype(points));
    TKeyRuns keys;
    size_t last = 0;
    for (const TLinkedComponent* item : items) {
        const auto& p = static_cast<const TPolyline&>(*item);
        // Must compare every setting that Look writes, or lines that differ would be sent with one
        // look.
        const auto same = [&p](const TPolyline* o) {
            return o->Clickable() == p.Clickable() && o->StrokeColor() == p.StrokeColor() &&
                   o->StrokeOpacity() == p.StrokeOpacity() && o->StrokeWeight() == p.StrokeWeight() &&
                   o->Visible() == p.Visible();
        };
        if (looks.empty() || !same(looks[last])) {
            // When nothing matches, the search ends at looks.size(), which is the index the new
            // look gets when it is appended.
            last = size_t(std::find_if(looks.begin(), looks.end(), same) - looks.begin());
            if (last == looks.size()) {
                looks.push_back(&p);
                lookList.append(Look(p));
            }
        }
        look.PutUInt(quint32(last), 4);
        // The counts are what divides the shared point sequence: lines of 3 and 2 points give
        // counts 3, 2 and five points in a row. A line without points still gets its 0.
        counts.PutUInt(quint32(p.LinePoints().size()), 4);
        for (const TLatLng& pt : p.LinePoints())
            coords.Add(pt.Lat, pt.Lng);
        keys.Add(p.Key());
    }
    QJsonObject lines{{"Looks", lookList}, {"Look", look.Base64()}, {"KeyRuns", keys.Result()},
                      {"Counts", counts.Base64()}};
    coords.PutInto(lines);
    args.insert(QStringLiteral("Items"), QJsonArray{});
    args.insert(QStringLiteral("Lines"), lines);
}
