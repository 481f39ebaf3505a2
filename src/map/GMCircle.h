/*
 * Describes a circle's look and position and the collection that creates and sends circles. The
 * getters read private fields, and the setters share one private helper that compares, stores and
 * sends. Changing several properties in a row therefore sends the circle once for each real
 * change.
 */
#pragma once
// Circles with a radius in metres (the selection circles of the map).
#include "common/Graphics.h"
#include "map/GMMap.h"

// The size animation of a circle. Kept as set; the page draws the circle at its Radius.
struct TAutoResize {
    bool Active = false;
    bool Circular = false;
    int Min = 0;
    int Max = 0;
    int Step = 10;
    int Speed = 50;
    // Needed by Change, which compares the old and new settings as a whole.
    bool operator==(const TAutoResize&) const = default;
};

class TGMCircle;

class TCircle : public TLinkedComponent {
public:
    const TLatLng& Center() const { return center_; }
    void SetCenter(const TLatLng& v);
    double Radius() const { return radius_; }
    void SetRadius(double v);
    bool Clickable() const { return clickable_; }
    void SetClickable(bool v);
    TColor FillColor() const { return fillColor_; }
    void SetFillColor(TColor v);
    double FillOpacity() const { return fillOpacity_; }
    void SetFillOpacity(double v);
    TColor StrokeColor() const { return strokeColor_; }
    void SetStrokeColor(TColor v);
    double StrokeOpacity() const { return strokeOpacity_; }
    void SetStrokeOpacity(double v);
    int StrokeWeight() const { return strokeWeight_; }
    void SetStrokeWeight(int v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    const TAutoResize& AutoResize() const { return autoResize_; }
    void SetAutoResize(const TAutoResize& v);

private:
    // Defined in the .cpp file, so it can be instantiated there and nowhere else; new setters
    // belong in that file too.
    template <class V>
    void Change(V& field, const V& value);
    // Lets Add set the centre and radius of a new circle without triggering a send.
    friend class TGMCircle;
    TLatLng center_;
    double radius_ = 0;
    bool clickable_ = true;
    TColor fillColor_ = clRed;
    double fillOpacity_ = 0.5;
    TColor strokeColor_ = clBlack;
    double strokeOpacity_ = 1;
    int strokeWeight_ = 2;
    bool visible_ = true;
    TAutoResize autoResize_;
};

class TGMCircle : public TGMCollection<TCircle> {
public:
    TGMCircle();
    // The collection owns the returned circle; the caller must not delete it.
    TCircle* Add(double lat = 0, double lng = 0, double radius = 0);

protected:
    // The whole flag is ignored: the same full set of fields is returned either way.
    QJsonObject Payload(const TLinkedComponent& item, bool whole) const override;
};
