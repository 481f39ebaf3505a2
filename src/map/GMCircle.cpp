/*
 * Keeps the circles of the map and sends them to the page as JSON. Every setter goes through
 * Change, which stores a new value and has the circle send itself, while an equal value causes no
 * traffic. Add fills in a new circle first and sends it once.
 */
#include "map/GMCircle.h"

#include "map/Maphelper.h"

template <class V>
void TCircle::Change(V& field, const V& value)
{
    if (field == value)
        return;
    field = value;
    // The field must already hold the new value here, since Payload reads the circle's current
    // state.
    SendSelf();
}

void TCircle::SetCenter(const TLatLng& v) { Change(center_, v); }
void TCircle::SetRadius(double v) { Change(radius_, v); }
void TCircle::SetClickable(bool v) { Change(clickable_, v); }
void TCircle::SetFillColor(TColor v) { Change(fillColor_, v); }
void TCircle::SetFillOpacity(double v) { Change(fillOpacity_, v); }
void TCircle::SetStrokeColor(TColor v) { Change(strokeColor_, v); }
void TCircle::SetStrokeOpacity(double v) { Change(strokeOpacity_, v); }
void TCircle::SetStrokeWeight(int v) { Change(strokeWeight_, v); }
void TCircle::SetVisible(bool v) { Change(visible_, v); }
void TCircle::SetAutoResize(const TAutoResize& v) { Change(autoResize_, v); }

TGMCircle::TGMCircle() : TGMCollection(QStringLiteral("MakeCircle"), QStringLiteral("circle")) {}

TCircle* TGMCircle::Add(double lat, double lng, double radius)
{
    auto* c = static_cast<TCircle*>(AddItem(std::make_unique<TCircle>()));
    // Written directly rather than through the setters, which would send the half-built circle
    // twice before SendItem.
    c->center_ = {lat, lng};
    c->radius_ = radius;
    SendItem(c);
    return c;
}

QJsonObject TGMCircle::Payload(const TLinkedComponent& item, bool) const
{
    // Add puts nothing but TCircle objects into the collection, which is what makes this cast
    // valid. The auto-resize settings are left out of the payload.
    const auto& c = static_cast<const TCircle&>(item);
    return QJsonObject{
        {"Lat", Map()->RoundCoord(c.Center().Lat)},
        {"Lng", Map()->RoundCoord(c.Center().Lng)},
        {"Radius", c.Radius()},
        {"Click", c.Clickable()},
        {"FillColor", QStringLiteral("#") + ColorToHtml(c.FillColor())},
        {"FillOpacity", c.FillOpacity()},
        {"StrokeColor", QStringLiteral("#") + ColorToHtml(c.StrokeColor())},
        {"StrokeOpacity", c.StrokeOpacity()},
        {"StrokeWeight", c.StrokeWeight()},
        {"Visible", c.Visible()},
    };
}
