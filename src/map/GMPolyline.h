#pragma once
// Polylines through a list of points.
#include "common/Graphics.h"
#include "map/GMMap.h"

class TGMPolyline;

class TPolyline : public TLinkedComponent {
public:
    const std::vector<TLatLng>& LinePoints() const { return points_; }
    int CountLinePoints() const { return int(points_.size()); }
    void AddLinePoint(double lat, double lng);
    void ClearLinePoints();
    bool Clickable() const { return clickable_; }
    void SetClickable(bool v);
    // The page draws straight segments; the flag is kept for the callers that set it.
    bool Geodesic() const { return geodesic_; }
    void SetGeodesic(bool v);
    TColor StrokeColor() const { return strokeColor_; }
    void SetStrokeColor(TColor v);
    double StrokeOpacity() const { return strokeOpacity_; }
    void SetStrokeOpacity(double v);
    int StrokeWeight() const { return strokeWeight_; }
    void SetStrokeWeight(int v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);

private:
    template <class V>
    void Change(V& field, const V& value);
    std::vector<TLatLng> points_;
    bool clickable_ = true;
    bool geodesic_ = false;
    TColor strokeColor_ = clBlack;
    double strokeOpacity_ = 1;
    int strokeWeight_ = 2;
    bool visible_ = true;
};

class TGMPolyline : public TGMCollection<TPolyline> {
public:
    TGMPolyline();
    TPolyline* Add();
    // On: whole sends carry the lines in one compact form, "Lines": "Looks" (the other settings of
    // each look), in base64 little-endian arrays "Look" (each line's look, 32-bit) and "Counts" (its
    // number of points, 32-bit), the points of every line one after the other as TPackedCoords puts
    // them, and "KeyRuns" the keys as runs of consecutive keys; in place of one object per line. For
    // the many lines of a drawn track.
    bool Compact = false;

protected:
    QJsonObject Payload(const TLinkedComponent& item, bool whole) const override;
    void PutItems(QJsonObject& args, const std::vector<const TLinkedComponent*>& items) const override;

private:
    // Every setting but the points.
    static QJsonObject Look(const TPolyline& line);
};
