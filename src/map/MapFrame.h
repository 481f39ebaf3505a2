#pragma once
// The web map of the system: one marker per vehicle at its last GPS position, an info window and a
// selection circle at every selected vehicle, and the tracks drawn on it. It follows the vehicle
// table as a registered view.
#include "data/Clientviewer.h"
#include "map/GMCircle.h"
#include "map/GMInfoWindow.h"
#include "map/GMMarker.h"
#include "map/MapTrack.h"
#include "platform/Components.h"

#include <functional>
#include <memory>
#include <set>

class QLabel;
class QMenu;
class QTimer;
class TVehicle;

class TFrMap : public TFrame, public IViewer {
    Q_OBJECT
public:
    // page: the page to draw on instead of a browser control of the frame's own (tests).
    explicit TFrMap(QObject* owner, IMapPage* page = nullptr, const QString& name = QStringLiteral("FrMap"));
    ~TFrMap() override;

    bool Active() const { return active_; }
    void SetActive(bool value);
    bool ShowVehicles = true;

    void ActivateVehicle(int code, bool notify, bool keepInView);
    void DeactivateVehicle(int code, bool notify);
    void DeactivateAll(bool notify);

    // The report's draw-track callback; false when the track could not be drawn.
    bool ShowTrack(int code, const TMoveList* moves);
    void HideTracks();
    void SetOnIntervalChangeByMarker(const TTemplDateInterval& callback);
    TMapTrack* Tracks() const { return tracks_.get(); }

    std::function<void(TFrMap* sender, int code)> OnActivate;
    std::function<void(TFrMap* sender, int code)> OnDeactivate;
    std::function<void(TFrMap* sender)> OnDeactivateAll;

    // The vehicle menu of a right click; its "Tag" property is set to the clicked vehicle's code.
    QMenu* PopupMenu = nullptr;

    // IViewer
    void OnDataChange(TTblId tableId, TChangeItem item) override;
    void OnEndUpdate() override { EndChangeBatch(); }
    QObject* GetControl() override { return this; }

    // Handlers of the frame's components.
    void FrameResize();
    void MapAfterPageLoaded();
    void MapZoomChanged(int newZoom);
    void GmVehiclesClick(TMarker* marker, bool control);
    void GmVehiclesRightClick(TMarker* marker, bool control);
    void TmCheckTimer();

    TMarker* FindVehicleMarker(int code) const;
    TCircle* FindSelCircle(int code) const;
    TInfoWindow* FindVehicleInfo(int code) const;
    const std::set<int32_t>& PendingActivations() const { return pending_; }
    bool PageReadyMark() const { return pageReady_ != 0; }

    QWidget* Browser = nullptr;
    QLabel* PnNoMap = nullptr;
    TGMMap Map;
    TGMMarker GmVehicles;
    TGMInfoWindow GmVehicleInfo;
    TGMCircle GmSelCircles;
    QTimer* TmCheck = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Open();
    void Close();
    void ShowMapState();
    void LoadVehicles();
    bool AddVehicle(int code);
    void SetVehicleLook(TMarker* marker, const TVehicle& vehicle);
    void SetVehicleInfoHtml(int code, const UnicodeString& html);
    void ClearVehicles();
    void RefreshVisibleInfo();
    void ShowSelection(int code);
    void HideSelection(int code);
    void KeepActiveInView();
    void RemoveVehicle(int code);
    void ApplyChange(int code, int32_t changes);
    // Changes of one notification go to the page together, when the notification ends.
    void BeginChangeBatch();
    void EndChangeBatch();
    // Each vehicle's item in a collection, found by the vehicle code in its Tag: a remembered key,
    // checked against the collection, else a walk in collection order.
    TLinkedComponent* FindByTag(const TGMCollectionBase& list, QHash<int, quint64>& keys, int code) const;
    // An error of the frame's own work: the map closes and the operator is told.
    void MapError();
    UnicodeString RegSection() const;

    bool active_ = false;
    int pageReady_ = 0;
    std::set<int32_t> pending_;
    std::unique_ptr<TMapTrack> tracks_;
    IMapPage* page_ = nullptr;
    bool registered_ = false;
    bool batch_ = false;
    mutable QHash<int, quint64> markerKeys_, circleKeys_, infoKeys_;
};
