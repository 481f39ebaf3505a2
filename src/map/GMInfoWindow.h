#pragma once
// Free-standing info windows. FVisible is the program's belief whether a window is open:
// SetVisible sets it, OpenClose inverts it, and both keep it even when the page was not reached.
// Several windows may be open at once.
#include "map/GMMap.h"

class TGMInfoWindow;

class TInfoWindow : public TLinkedComponent {
public:
    const TLatLng& Position() const { return position_; }
    void SetPosition(const TLatLng& v);
    const UnicodeString& HTMLContent() const { return htmlContent_; }
    void SetHTMLContent(const UnicodeString& v);
    int MaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int v);
    bool DisableAutoPan() const { return disableAutoPan_; }
    void SetDisableAutoPan(bool v);
    bool CloseOtherBeforeOpen() const { return closeOtherBeforeOpen_; }
    void SetCloseOtherBeforeOpen(bool v);
    const TGMSize& PixelOffset() const { return pixelOffset_; }
    void SetPixelOffset(const TGMSize& v);

    // A plain field: when set, every send of the window also runs OpenClose.
    bool AutoOpen = true;

    // Sends the window (the page shows it closed), then OpenClose when AutoOpen is set. Reports false.
    bool SendInfoWindowScript();
    void OpenClose();
    void SetVisible(bool value);
    bool IsVisible() const { return FVisible; }

private:
    friend class TGMInfoWindow;
    TGMInfoWindow* Owner() const;
    template <class V>
    void Change(V& field, const V& value);

    TLatLng position_;
    UnicodeString htmlContent_;
    int maxWidth_ = 0;
    bool disableAutoPan_ = false;
    bool closeOtherBeforeOpen_ = false;
    TGMSize pixelOffset_;
    bool FVisible = false;
};

class TGMInfoWindow : public TGMCollection<TInfoWindow> {
public:
    TGMInfoWindow();
    TInfoWindow* Add(double lat = 0, double lng = 0, const UnicodeString& html = {});

    std::function<void(TGMInfoWindow* sender, int index, TInfoWindow* window)> OnPositionChange;

protected:
    QJsonObject Payload(const TLinkedComponent& item, bool whole) const override;
};
