#pragma once
// Route requests between an origin and a destination through waypoints. The answer comes
// asynchronously from a router: by default an offline one that joins the points by straight lines,
// so that no request leaves the machine unless a router address is configured.
#include "map/GMMap.h"

#include <QObject>
#include <QPointer>

// Statuses of a route answer, in this order.
enum TDirectionsStatus {
    dsINVALID_REQUEST = 0,
    dsMAX_WAYPOINTS_EXCEEDED = 1,
    dsNOT_FOUND = 2,
    dsOK = 3,
    dsOVER_QUERY_LIMIT = 4,
    dsREQUEST_DENIED = 5,
    dsUNKNOWN_ERROR = 6,
    dsZERO_RESULTS = 7,
};

struct TWaypoint {
    TLatLng Location;
    bool StopOver = true;
    UnicodeString Title;
};

struct TDirectionsRequest {
    TLatLng Origin;
    TLatLng Destination;
    std::vector<TWaypoint> Waypoints;
};

struct TRouteLeg {
    TLatLng StartLocation;
    TLatLng EndLocation;
    double DistanceMetres = 0;
};

struct TDirectionsResult {
    TDirectionsStatus Status = dsUNKNOWN_ERROR;
    std::vector<TLatLng> OverviewPath;
    std::vector<TRouteLeg> Legs;
};

// Answers a request later, through done, never from inside Route. done may not be called once
// context is gone.
class IDirectionsRouter {
public:
    virtual ~IDirectionsRouter() = default;
    virtual void Route(const TDirectionsRequest& request, QObject* context,
                       std::function<void(const TDirectionsResult&)> done) = 0;
};

// Status OK with the route through the given points in their order, joined by straight lines.
class TStraightLineRouter : public IDirectionsRouter {
public:
    void Route(const TDirectionsRequest& request, QObject* context,
               std::function<void(const TDirectionsResult&)> done) override;
    static TDirectionsResult Compute(const TDirectionsRequest& request);
};

// The router of this user: an OSRM-compatible service at the address in the value "RouterUrl" of
// the section "Map" when it is set, else the straight-line router.
std::shared_ptr<IDirectionsRouter> DefaultDirectionsRouter();

class TGMDirection : public QObject {
    Q_OBJECT
public:
    explicit TGMDirection(TCustomGMMap* map, QObject* owner = nullptr,
                          std::shared_ptr<IDirectionsRouter> router = DefaultDirectionsRouter());

    TCustomGMMap* Map() const { return map_; }
    TDirectionsRequest DirectionsRequest;
    bool AutoShow = true;
    bool HiddeOthers = true;
    int StrokeWeight = 5;

    void ClearWaypoints() { DirectionsRequest.Waypoints.clear(); }
    // Sends the request; the answer is appended to the results and reported by OnDirectionsChange.
    // False when a request is already under way.
    bool Execute();
    bool Pending() const { return pending_; }
    int DirectionsResultCount() const { return int(results_.size()); }
    const TDirectionsResult& DirectionsResult(int index) const;
    void DeleteResults() { results_.clear(); }

    std::function<void(TGMDirection* sender)> OnDirectionsChange;

private:
    TCustomGMMap* map_;
    std::shared_ptr<IDirectionsRouter> router_;
    std::vector<TDirectionsResult> results_;
    bool pending_ = false;
};
