#pragma once
// Tracks of vehicles on a map: TMapTrack keeps one TFrTrack per vehicle that ever had a track on the
// map; a TFrTrack holds that track's map objects (dots, polylines, the begin and end markers, routes).
#include "domain/Move.h"
#include "map/GMDirection.h"
#include "map/GMDots.h"
#include "map/GMMarker.h"
#include "map/GMPolyline.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// An interval in local time, as the begin and end markers of a track give it.
using TTemplDateInterval = std::function<void(TDateTime from, TDateTime to)>;

// The map objects of one vehicle's track. A plain container: it is never shown as a control.
class TFrTrack : public QObject {
    Q_OBJECT
public:
    explicit TFrTrack(QObject* owner = nullptr);
    ~TFrTrack() override;

    TCustomGMMap* Map() const { return map_; }
    // Gives the map to the three collections.
    void SetMap(TCustomGMMap* map);

    // Empties the three collections and frees every route request.
    void Clear();

    TGMDots TrackDots;       // the time of a dot is the local time of its point (of a stop's begin)
    TGMPolyline Polyline;
    TGMMarker BeginEndDots;  // item 0 the begin marker, item 1 the end marker
    bool Show = false;       // set by the first ShowTrack, never cleared
    // The direction requests of a route track (null until the first one); those still waiting for
    // their answer are here too.
    std::unique_ptr<std::vector<TGMDirection*>> Routes;
    TTemplDateInterval OnIntervalChange;

    // A begin or end marker was dropped: it snaps to the nearest dot and the interval is reported.
    void TrackDotsDragEnd(TGMMarker* sender, const TLatLng& where, int index, TMarker* marker, bool control);

    // Removes one route request from the list and frees it later (it may be answering now).
    void DropRoute(TGMDirection* route);

private:
    TCustomGMMap* map_ = nullptr;
};

class TMapTrack {
public:
    explicit TMapTrack(TCustomGMMap* map);
    ~TMapTrack();
    TMapTrack(const TMapTrack&) = delete;
    TMapTrack& operator=(const TMapTrack&) = delete;

    // False without a map or list, or when creating or drawing the track failed (what was drawn
    // before the error stays).
    bool ShowTrack(int32_t code, const TMoveList* moves);
    // A live point of a vehicle whose polyline track is shown.
    void AppendPoint(int32_t code, const TMoveItem& point);
    bool IsTrackShown(int32_t code) const;
    // Clears the vehicle's track; its entry stays.
    void HideTrack(int32_t code);
    void HideAll();
    // The vehicles that have an entry (ever had a track on this map).
    bool Empty() const { return tracks_.empty(); }
    TFrTrack* Track(int32_t code) const;

    // Copied into every track frame created afterwards.
    TTemplDateInterval IntervalCallback;
    // The route service of route tracks; the user's configured one unless set.
    std::shared_ptr<IDirectionsRouter> Router;

    static TPolyline* AddPolyline(TGMPolyline* polylines);
    static void AddEndMarker(TGMMarker* dots, bool isEnd, const TMoveItem& point);

private:
    void DrawPolylineTrack(TFrTrack* track, const TMoveList& moves);
    void DrawRouteTrack(TFrTrack* track, const TMoveList& moves);
    static void DrawRoute(TFrTrack* track, TGMDirection* route);

    TCustomGMMap* map_;
    std::map<int32_t, std::unique_ptr<TFrTrack>> tracks_;
};

// The workstation's track settings (their defaults without a container).
int TrackLineType();
int TrackMinInterval();
// The title of a track dot: a stop with its begin and end, or a moving point with its speed.
UnicodeString TrackDotTitle(const TMoveItem& point);
// The full path of one of the map's icons, from the program's folder.
UnicodeString MapIconPath(const UnicodeString& name);
