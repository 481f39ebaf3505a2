#pragma once
// Map markers: the marker items and their collection. Besides the usual settings every marker
// carries an icon anchor (OffsetX, OffsetY: the pixel of the icon that sits on the position), a
// selection flag (Active) and a time stamp (DateTimeMarker); the last two never go to the page.
#include "map/GMMap.h"

enum TMarkerType { mtStandard, mtColored, mtStyledMarker };

struct TAnimation {
    bool Bounce = false;
    bool OnDrop = false;
    bool operator==(const TAnimation&) const = default;
};

// The marker's own info window, shown when the marker is clicked and its content is not empty.
struct TMarkerInfoWindow {
    UnicodeString HTMLContent;
    bool DisableAutoPan = false;
    int MaxWidth = 0;
    TGMSize PixelOffset;
    bool CloseOtherBeforeOpen = true;
    bool operator==(const TMarkerInfoWindow&) const = default;
};

class TGMMarker;
class TMarker;

// Sender, position, item index, item, and whether a Control key was down during the page event.
using TLatLngIdxEvent =
    std::function<void(TGMMarker* sender, const TLatLng& latLng, int index, TMarker* marker, bool control)>;
using TLinkedComponentChange = std::function<void(TGMMarker* sender, int index, TMarker* marker)>;

class TCustomMarker : public TLinkedComponent {
public:
    TAnimation Animation() const { return animation_; }
    void SetAnimation(const TAnimation& v);
    bool Clickable() const { return clickable_; }
    void SetClickable(bool v);
    bool Draggable() const { return draggable_; }
    void SetDraggable(bool v);
    bool Flat() const { return flat_; }
    void SetFlat(bool v);
    bool Optimized() const { return optimized_; }
    void SetOptimized(bool v);
    const TLatLng& Position() const { return position_; }
    void SetPosition(const TLatLng& v);
    void SetLat(double lat) { SetPosition({lat, position_.Lng}); }
    void SetLng(double lng) { SetPosition({position_.Lat, lng}); }
    bool RaiseOnDrag() const { return raiseOnDrag_; }
    void SetRaiseOnDrag(bool v);
    const UnicodeString& Title() const { return title_; }
    void SetTitle(const UnicodeString& v);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    // A file name or path of a PNG; the page shows the icon of that file name from the resources.
    const UnicodeString& Icon() const { return icon_; }
    void SetIcon(const UnicodeString& v);
    TMarkerType MarkerType() const { return markerType_; }
    void SetMarkerType(TMarkerType v);
    bool CrossOnDrag() const { return crossOnDrag_; }
    void SetCrossOnDrag(bool v);
    int OffsetX() const { return offsetX_; }
    void SetOffsetX(int v);
    int OffsetY() const { return offsetY_; }
    void SetOffsetY(int v);
    int ZIndex() const { return zIndex_; }
    void SetZIndex(int v);
    const TMarkerInfoWindow& InfoWindow() const { return infoWindow_; }
    void SetInfoWindow(const TMarkerInfoWindow& v);
    bool ShowInfoWinMouseOver() const { return showInfoWinMouseOver_; }
    void SetShowInfoWinMouseOver(bool v);

    // Plain fields: setting them sends nothing.
    bool Active = false;
    TDateTime DateTimeMarker = 0;

    // Copies the settings of another marker, not its Active and DateTimeMarker, and sends once.
    void Assign(const TCustomMarker& source);
    // Copies every setting but the position and the title, and sends nothing.
    void CopyLook(const TCustomMarker& source);
    // Sends the marker to the page; false when it was not sent.
    bool SendMarkerScript() { return SendSelf(); }

private:
    friend class TGMMarker;
    TGMMarker* Owner() const;
    template <class V>
    bool Change(V& field, const V& value);
    void Changed(TLinkedComponentChange TGMMarker::*event);

    TAnimation animation_;
    bool clickable_ = true;
    bool draggable_ = false;
    bool flat_ = false;
    bool optimized_ = true;
    TLatLng position_;
    bool raiseOnDrag_ = true;
    UnicodeString title_;
    bool visible_ = true;
    UnicodeString icon_;
    TMarkerType markerType_ = mtStandard;
    bool crossOnDrag_ = true;
    int offsetX_ = 0;
    int offsetY_ = 0;
    int zIndex_ = 0;
    TMarkerInfoWindow infoWindow_;
    bool showInfoWinMouseOver_ = false;
};

class TMarker : public TCustomMarker {};

// The page's address of an icon: the resource icon of the file name, or empty (the page's default
// marker) for a name the resources lack. Never a file or network address.
UnicodeString MarkerIconUrl(const UnicodeString& icon);

// Every setting of a marker as the page gets it, but its position and title.
QJsonObject MarkerLookPayload(const TCustomMarker& marker);
// Every setting but the position and the title is the same.
bool SameMarkerLook(const TCustomMarker& a, const TCustomMarker& b);

class TGMMarker : public TGMCollection<TMarker> {
public:
    TGMMarker();
    TMarker* Add(double lat = 0, double lng = 0, const UnicodeString& title = {});

    // Fits the map to the visible markers (only the Active ones when onlyActive) without zooming in
    // past maxZoom (-1: no cap).
    void ZoomToPoints(bool onlyActive, int maxZoom);

    // On: whole sends carry the items as flat arrays (keys, coordinates, titles, and an index into a
    // short table of their other settings) in place of one object per item. For collections of
    // thousands of markers that differ only in place and title, such as the dots of a track.
    bool Compact = false;

    TLatLngIdxEvent OnClick;
    TLatLngIdxEvent OnRightClick;
    TLatLngIdxEvent OnDragEnd;
    TLinkedComponentChange OnPositionChange;
    TLinkedComponentChange OnIconChange;
    TLinkedComponentChange OnTitleChange;
    TLinkedComponentChange OnVisibleChange;
    TLinkedComponentChange OnClickableChange;
    TLinkedComponentChange OnDraggableChange;
    TLinkedComponentChange OnFlatChange;
    TLinkedComponentChange OnCrossOnDragChange;

    void HandleObjectEvent(int index, const QString& event, const TLatLng& where, bool control) override;

protected:
    QJsonObject Payload(const TLinkedComponent& item, bool whole) const override;
    bool PositionOf(const TLinkedComponent& item, TLatLng& position) const override;
    void PutItems(QJsonObject& args, const std::vector<const TLinkedComponent*>& items) const override;
};
