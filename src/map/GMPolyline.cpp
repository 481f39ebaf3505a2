#include "map/GMPolyline.h"

#include "map/Maphelper.h"

template <class V>
void TPolyline::Change(V& field, const V& value)
{
    if (field == value)
        return;
    field = value;
    SendSelf();
}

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

TPolyline* TGMPolyline::Add()
{
    auto* p = static_cast<TPolyline*>(AddItem(std::make_unique<TPolyline>()));
    SendItem(p);
    return p;
}

QJsonObject TGMPolyline::Payload(const TLinkedComponent& item, bool) const
{
    const auto& p = static_cast<const TPolyline&>(item);
    QJsonArray points;
    for (const TLatLng& pt : p.LinePoints())
        points.append(QJsonArray{Map()->RoundCoord(pt.Lat), Map()->RoundCoord(pt.Lng)});
    return QJsonObject{
        {"Points", points},
        {"Click", p.Clickable()},
        {"StrokeColor", QStringLiteral("#") + ColorToHtml(p.StrokeColor())},
        {"StrokeOpacity", p.StrokeOpacity()},
        {"StrokeWeight", p.StrokeWeight()},
        {"Visible", p.Visible()},
    };
}
