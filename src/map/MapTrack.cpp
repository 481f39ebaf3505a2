#include "map/MapTrack.h"

#include "data/Clientdata.h"
#include "link/Clientsettings.h"
#include "link/MsgHandle.h"
#include "map/Maphelper.h"
#include "map/Reportvalues.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/Splash.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <unordered_map>

namespace {

const UnicodeString TrackText = QStringLiteral("Построение пройденного пути...");
constexpr int StopFlag = 0x20;
constexpr int PolylinePoints = 20;  // a drawn track's line is cut into polylines of this many points
constexpr int RouteWaypoints = 8;
constexpr int RouteWeight = 5;

// iconPath: a full path, as MapIconPath gives it.
void SetTrackLook(TCustomMarker* m, const UnicodeString& iconPath, bool clickable, bool draggable)
{
    m->SetMarkerType(mtStandard);
    m->SetOptimized(true);
    m->SetOffsetX(18);
    m->SetOffsetY(18);
    m->SetIcon(iconPath);
    m->SetClickable(clickable);
    m->SetDraggable(draggable);
}

// Progress of a walk over the points: one step of the bar per (count / 100 + 1) points.
class TTrackProgress {
public:
    TTrackProgress(TSplash& splash, size_t count) : splash_(splash), step_(count / 100 + 1) {}
    void Count()
    {
        ++counted_;
        bool advanced = false;
        while (counted_ / step_ > shown_) {
            ++shown_;
            advanced = true;
        }
        if (advanced)
            splash_.SetProgress(int(std::min<size_t>(shown_, 100)));
    }

private:
    TSplash& splash_;
    size_t step_;
    size_t counted_ = 0;
    size_t shown_ = 0;
};

// Turns a collection's AutoUpdate back on however the scope is left.
class TAutoUpdateOn {
public:
    explicit TAutoUpdateOn(TGMCollectionBase& c) : c_(c) { c_.SetAutoUpdate(false); }
    ~TAutoUpdateOn() { c_.SetAutoUpdate(true); }
    TAutoUpdateOn(const TAutoUpdateOn&) = delete;
    TAutoUpdateOn& operator=(const TAutoUpdateOn&) = delete;

private:
    TGMCollectionBase& c_;
};

// The titles of track dots as TrackDotTitle builds them, from parts that many dots share: the dates
// of a day, the hours, the minutes, the texts of a speed. A part of these formats depends only on the
// fields of the time it was made from (no format setting), so a time with the same fields takes the
// same part, in every track; the dots hold each part once.
class TDotTitles {
public:
    // The parts of the title of a point whose local begin (and, for a stop, end) is given; valid
    // until the next call.
    std::span<const QString* const> Build(const TMoveItem& point, TDateTime begin, TDateTime end)
    {
        const qint64 b = DateTimeToUnixMs(begin);
        if (point.FLAGS & StopFlag) {
            const qint64 e = DateTimeToUnixMs(end);
            if (Day(b) == Day(e)) {
                parts_[0] = &Part(stopDays_, Day(b), QStringLiteral("Остановка dd.mm.yyyy"), begin);
                parts_[1] = &Part(fromHours_, Minute(b) / 60, QStringLiteral(" с hh:"), begin);
                parts_[2] = &Part(minutes_, Minute(b) % 60, QStringLiteral("nn"), begin);
                parts_[3] = &Part(toHours_, Minute(e) / 60, QStringLiteral(" по hh:"), end);
                parts_[4] = &Part(minutes_, Minute(e) % 60, QStringLiteral("nn"), end);
                return {parts_, 5};
            }
            // Stops over midnight are few.
            longFrom_ = FormatDateTime(QStringLiteral("Остановка с dd.mm.yyyy hh:nn"), begin);
            longTo_ = FormatDateTime(QStringLiteral(" по dd.mm.yyyy hh:nn"), end);
            parts_[0] = &longFrom_;
            parts_[1] = &longTo_;
            return {parts_, 2};
        }
        parts_[0] = &Part(days_, Day(b), QStringLiteral("dd.mm.yyyy "), begin);
        parts_[1] = &Part(hours_, Minute(b) / 60, QStringLiteral("hh:"), begin);
        parts_[2] = &Part(minutes_, Minute(b) % 60, QStringLiteral("nn"), begin);
        qint64 bits;
        static_assert(sizeof bits == sizeof point.SPEED);
        std::memcpy(&bits, &point.SPEED, sizeof bits);
        auto it = speeds_.find(bits);
        if (it == speeds_.end()) {
            // Speeds of a device are few; a track of ever new ones is not cached without end.
            if (speeds_.size() >= MaxCached)
                speeds_.clear();
            it = speeds_.emplace(bits, QStringLiteral(" - ") + SpeedToText(point.SPEED)).first;
        }
        parts_[3] = &it->second;
        return {parts_, 4};
    }

private:
    static constexpr size_t MaxCached = 4096;
    static qint64 Day(qint64 ms) { return ms >= 0 ? ms / 86400000 : -((-ms + 86400000 - 1) / 86400000); }
    // The minute of the day, as the time's hour and minute are decoded.
    static qint64 Minute(qint64 ms) { return (ms - Day(ms) * 86400000) / 60000; }
    // A map whose values stay where they are while others are added: a title may hold two parts of
    // one cache. Only a cache of days or speeds is ever emptied, and a title holds one part of each.
    using TCache = std::unordered_map<qint64, QString>;
    static const QString& Part(TCache& cache, qint64 key, const QString& format, TDateTime value)
    {
        auto it = cache.find(key);
        if (it == cache.end()) {
            if (cache.size() >= MaxCached)
                cache.clear();
            it = cache.emplace(key, FormatDateTime(format, value)).first;
        }
        return it->second;
    }

    TCache days_, stopDays_, hours_, fromHours_, toHours_, minutes_, speeds_;
    QString longFrom_, longTo_;
    const QString* parts_[5] = {};
};

// UTCToLocal of many times close to each other: the offset of a whole UTC hour is taken once when it
// is the same at both ends of the hour (an hour holds at most one change of offset), else each time
// is converted by itself.
class TLocalTimes {
public:
    TDateTime ToLocal(TDateTime utc)
    {
        const qint64 ms = DateTimeToUnixMs(utc);
        const qint64 hour = ms >= 0 ? ms / HourMs : -((-ms + HourMs - 1) / HourMs);
        if (hour != hour_) {
            hour_ = hour;
            const qint64 start = hour * HourMs, last = start + HourMs - 1000;
            const qint64 atStart = OffsetAt(start), atLast = OffsetAt(last);
            whole_ = atStart == atLast;
            offset_ = atStart;
        }
        return whole_ ? UnixMsToDateTime(ms + offset_) : UTCToLocal(utc);
    }

private:
    static constexpr qint64 HourMs = 3600000;
    static qint64 OffsetAt(qint64 ms) { return DateTimeToUnixMs(UTCToLocal(UnixMsToDateTime(ms))) - ms; }
    qint64 hour_ = std::numeric_limits<qint64>::min();
    qint64 offset_ = 0;
    bool whole_ = false;
};

} // namespace

int TrackLineType()
{
    return TCData::Settings ? TCData::Settings->MapLineType : TCSettings::DefMapLineType;
}

int TrackMinInterval()
{
    return TCData::Settings ? TCData::Settings->MinInterval : TCSettings::DefMinInterval;
}

UnicodeString MapIconPath(const UnicodeString& name)
{
    return QCoreApplication::applicationDirPath() + IconFolder + name + QStringLiteral(".PNG");
}

UnicodeString TrackDotTitle(const TMoveItem& point)
{
    const TDateTime begin = UTCToLocal(point.Time);
    if (point.FLAGS & StopFlag) {
        const TDateTime end = UTCToLocal(point.EndTime);
        if (std::floor(begin) == std::floor(end))
            return FormatDateTime(QStringLiteral("Остановка dd.mm.yyyy"), begin) +
                   FormatDateTime(QStringLiteral(" с hh:nn"), begin) +
                   FormatDateTime(QStringLiteral(" по hh:nn"), end);
        return FormatDateTime(QStringLiteral("Остановка с dd.mm.yyyy hh:nn"), begin) +
               FormatDateTime(QStringLiteral(" по dd.mm.yyyy hh:nn"), end);
    }
    return FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), begin) + QStringLiteral(" - ") +
           SpeedToText(point.SPEED);
}

// --- TFrTrack ---

TFrTrack::TFrTrack(QObject* owner) : QObject(owner)
{
    // A day's track at one point a minute is some seventy lines of twenty points.
    Polyline.Compact = true;
    BeginEndDots.OnDragEnd = [this](TGMMarker* s, const TLatLng& w, int i, TMarker* m, bool c) {
        TrackDotsDragEnd(s, w, i, m, c);
    };
}

TFrTrack::~TFrTrack()
{
    Clear();
}

void TFrTrack::SetMap(TCustomGMMap* map)
{
    map_ = map;
    TrackDots.SetMap(map);
    Polyline.SetMap(map);
    BeginEndDots.SetMap(map);
}

void TFrTrack::Clear()
{
    BeginEndDots.Clear();
    TrackDots.Clear();
    Polyline.Clear();
    if (Routes) {
        for (TGMDirection* r : *Routes) {
            r->ClearWaypoints();
            r->DeleteResults();
            r->OnDirectionsChange = nullptr;
            // Freeing it drops an answer still on its way.
            r->deleteLater();
        }
        Routes.reset();
    }
}

void TFrTrack::DropRoute(TGMDirection* route)
{
    if (!Routes)
        return;
    auto it = std::find(Routes->begin(), Routes->end(), route);
    if (it == Routes->end())
        return;
    Routes->erase(it);
    route->ClearWaypoints();
    route->DeleteResults();
    route->deleteLater();
}

void TFrTrack::TrackDotsDragEnd(TGMMarker*, const TLatLng& where, int index, TMarker* marker, bool)
{
    try {
        if (!marker)
            return;
        {
            TAutoUpdateOn batch(BeginEndDots);
            const int nearest = FindNearestDot(&TrackDots, &where, -1);
            marker->SetPosition(TrackDots.Position(nearest));
            marker->DateTimeMarker = TrackDots.Time(nearest);
            marker->SetTitle(GetTrackEndTitle(index != 0, marker->DateTimeMarker));
        }
        if (OnIntervalChange && BeginEndDots.Count() >= 2)
            OnIntervalChange(BeginEndDots[0]->DateTimeMarker, BeginEndDots[1]->DateTimeMarker);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

// --- TMapTrack ---

TMapTrack::TMapTrack(TCustomGMMap* map) : map_(map) {}

TMapTrack::~TMapTrack()
{
    for (auto& [code, track] : tracks_) {
        try {
            track->Clear();
        } catch (...) {
        }
    }
}

TFrTrack* TMapTrack::Track(int32_t code) const
{
    auto it = tracks_.find(code);
    return it == tracks_.end() ? nullptr : it->second.get();
}

bool TMapTrack::IsTrackShown(int32_t code) const
{
    const TFrTrack* t = Track(code);
    return t && t->Show;
}

void TMapTrack::HideTrack(int32_t code)
{
    if (TFrTrack* t = Track(code))
        t->Clear();
}

void TMapTrack::HideAll()
{
    for (auto& [code, track] : tracks_)
        track->Clear();
}

bool TMapTrack::ShowTrack(int32_t code, const TMoveList* moves)
{
    if (!map_ || !moves)
        return false;
    TSplash splash(TrackText, 0);
    try {
        std::unique_ptr<TFrTrack>& entry = tracks_[code];
        if (entry) {
            HideTrack(code);
        } else {
            entry = std::make_unique<TFrTrack>();
            entry->SetMap(map_);
            entry->OnIntervalChange = IntervalCallback;
        }
        entry->Show = true;
        switch (TrackLineType()) {
        case 0:
            DrawPolylineTrack(entry.get(), *moves);
            break;
        case 1:
            DrawRouteTrack(entry.get(), *moves);
            break;
        default:
            break;
        }
        return true;
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
        return false;
    }
}

TPolyline* TMapTrack::AddPolyline(TGMPolyline* polylines)
{
    TPolyline* p = polylines->Add();
    p->SetGeodesic(false);
    p->SetStrokeColor(clBlue);
    p->SetStrokeWeight(4);
    p->SetClickable(false);
    p->SetVisible(true);
    return p;
}

void TMapTrack::AddEndMarker(TGMMarker* dots, bool isEnd, const TMoveItem& point)
{
    if (!dots)
        return;
    const TDateTime local = UTCToLocal(point.Time);
    TMarker* m = dots->Add(point.X, point.Y, GetTrackEndTitle(isEnd, local));
    m->DateTimeMarker = local;
    SetTrackLook(m, MapIconPath(isEnd ? QStringLiteral("FinishMini") : QStringLiteral("StartMini")), false,
                 true);
}

void TMapTrack::DrawPolylineTrack(TFrTrack* track, const TMoveList& moves)
{
    if (moves.empty())
        return;
    TSplash splash(TrackText, sfAbortButton | sfProgressBar);
    splash.SetProgress(0);
    TTrackProgress progress(splash, moves.size());
    const double minInterval = TrackMinInterval() / 1440.0;
    // Looked up once: the program's folder is read from the system on every call.
    TMarker look;
    SetTrackLook(&look, MapIconPath(QStringLiteral("IconPointStop")), true, false);
    const int stopLook = track->TrackDots.AddLook(look);
    SetTrackLook(&look, MapIconPath(QStringLiteral("IconPoint")), true, false);
    const int pointLook = track->TrackDots.AddLook(look);
    static TDotTitles titles;  // the main thread's
    TLocalTimes localTimes;
    {
        TAutoUpdateOn dotsBatch(track->TrackDots);
        TAutoUpdateOn lineBatch(track->Polyline);
        TPolyline* line = AddPolyline(&track->Polyline);
        TDateTime lastDot = 0;
        for (size_t i = 0; i < moves.size(); ++i) {
            if (splash.CheckAbort(caoSplashOnly)) {
                splash.Hide();
                break;
            }
            progress.Count();
            const TMoveItem& p = moves[i];
            line->AddLinePoint(p.X, p.Y);
            if (line->CountLinePoints() >= PolylinePoints) {
                line = AddPolyline(&track->Polyline);
                line->AddLinePoint(p.X, p.Y);
            }
            const bool stop = (p.FLAGS & StopFlag) != 0;
            const bool dot = stop || i + 1 == moves.size() || std::fabs(lastDot) < 0.00001 ||
                             std::fabs(p.Time - lastDot) >= minInterval;
            if (!dot)
                continue;
            const TDateTime local = localTimes.ToLocal(p.Time);
            track->TrackDots.Add(p.X, p.Y, local, stop ? stopLook : pointLook,
                                 titles.Build(p, local, stop ? localTimes.ToLocal(p.EndTime) : local));
            lastDot = stop ? p.EndTime : p.Time;
        }
    }
    track->TrackDots.ZoomToPoints(-1);
    TAutoUpdateOn endsBatch(track->BeginEndDots);
    AddEndMarker(&track->BeginEndDots, false, moves.front());
    AddEndMarker(&track->BeginEndDots, true, moves.back());
}

void TMapTrack::DrawRoute(TFrTrack* track, TGMDirection* route)
{
    const TDirectionsRequest& rq = route->DirectionsRequest;
    std::vector<TLatLng> path;
    if (route->DirectionsResultCount() > 0 && route->DirectionsResult(0).Status == dsOK)
        path = route->DirectionsResult(0).OverviewPath;
    if (path.empty()) {
        // No route from the service: the points are joined by straight lines.
        path.push_back(rq.Origin);
        for (const TWaypoint& w : rq.Waypoints)
            path.push_back(w.Location);
        path.push_back(rq.Destination);
    }
    TAutoUpdateOn batch(track->Polyline);
    TPolyline* line = AddPolyline(&track->Polyline);
    line->SetStrokeWeight(RouteWeight);
    for (const TLatLng& p : path)
        line->AddLinePoint(p.Lat, p.Lng);
}

void TMapTrack::DrawRouteTrack(TFrTrack* track, const TMoveList& moves)
{
    if (moves.empty())
        return;
    TSplash splash(TrackText, sfAbortButton | sfProgressBar);
    splash.SetProgress(0);
    TTrackProgress progress(splash, moves.size());
    if (!track->Routes)
        track->Routes = std::make_unique<std::vector<TGMDirection*>>();
    if (!Router)
        Router = DefaultDirectionsRouter();
    size_t origin = 0;
    progress.Count();
    while (origin + 1 < moves.size()) {
        if (splash.CheckAbort(caoSplashOnly)) {
            splash.Hide();
            break;
        }
        auto* route = new TGMDirection(map_, track, Router);
        route->AutoShow = false;
        route->HiddeOthers = false;
        route->StrokeWeight = RouteWeight;
        TDirectionsRequest& rq = route->DirectionsRequest;
        rq.Origin = {moves[origin].X, moves[origin].Y};
        // Up to eight waypoints, and the point after them as destination; the last request ends at
        // the track's last point.
        const size_t destination = std::min(origin + RouteWaypoints + 1, moves.size() - 1);
        for (size_t i = origin + 1; i < destination; ++i) {
            progress.Count();
            rq.Waypoints.push_back({{moves[i].X, moves[i].Y}, false,
                                    FormatDateTime(QStringLiteral("dd mmm hh:nn"), moves[i].Time)});
        }
        rq.Destination = {moves[destination].X, moves[destination].Y};
        progress.Count();
        track->Routes->push_back(route);
        // The answers come later; the walk does not wait for them.
        route->OnDirectionsChange = [track](TGMDirection* r) {
            try {
                DrawRoute(track, r);
                if (r->DirectionsResultCount() == 0 || r->DirectionsResult(0).Status != dsOK)
                    track->DropRoute(r);
            } catch (...) {
                SaveExceptionPtr(std::current_exception());
            }
        };
        if (!route->Execute()) {
            DrawRoute(track, route);
            track->DropRoute(route);
        }
        origin = destination;
    }
    TAutoUpdateOn endsBatch(track->BeginEndDots);
    AddEndMarker(&track->BeginEndDots, false, moves.front());
    AddEndMarker(&track->BeginEndDots, true, moves.back());
}

void TMapTrack::AppendPoint(int32_t code, const TMoveItem& point)
{
    if (!map_ || TrackLineType() != 0)
        return;
    TFrTrack* t = Track(code);
    if (!t)
        return;
    if (t->Polyline.Count() > 0) {
        t->Polyline[t->Polyline.Count() - 1]->AddLinePoint(point.X, point.Y);
        return;
    }
    TPolyline* line = t->Polyline.Add();
    line->AddLinePoint(point.X, point.Y);
    AddEndMarker(&t->BeginEndDots, false, point);
    AddEndMarker(&t->BeginEndDots, true, point);
}
