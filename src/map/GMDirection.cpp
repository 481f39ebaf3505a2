/*
 * Turns a route request into a list of points, has a router answer it, and stores the answer.
 * DefaultDirectionsRouter picks an OSRM-style web service when a usable address is configured, and
 * straight lines otherwise. Execute hands the request to the router and marks itself pending; the
 * callback clears that mark, appends the result and then notifies the listener. Failed answers are
 * stored as well, so listeners have to look at Status.
 */
#include "map/GMDirection.h"

#include "common/Utilslib.h"
#include "link/Regutils.h"
#include "platform/Exception.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <cmath>

namespace {

// Start, waypoints in their given order, then destination: two waypoints make four points and so
// three legs.
std::vector<TLatLng> RoutePoints(const TDirectionsRequest& r)
{
    std::vector<TLatLng> points{r.Origin};
    for (const TWaypoint& w : r.Waypoints)
        points.push_back(w.Location);
    points.push_back(r.Destination);
    return points;
}

// An OSRM-compatible route service; the answer is bounded and checked before it is used.
class TOsrmRouter : public IDirectionsRouter {
public:
    explicit TOsrmRouter(const QString& base) : base_(base) {}

    void Route(const TDirectionsRequest& request, QObject* context,
               std::function<void(const TDirectionsResult&)> done) override
    {
        QStringList coords;
        // The service expects longitude first: latitude 55.75 and longitude 37.6 become
        // "37.6000000,55.7500000".
        for (const TLatLng& p : RoutePoints(request))
            coords << QStringLiteral("%1,%2").arg(p.Lng, 0, 'f', 7).arg(p.Lat, 0, 'f', 7);
        QUrl url(base_ + QStringLiteral("/route/v1/driving/") + coords.join(QLatin1Char(';')));
        url.setQuery(QStringLiteral("overview=full&geometries=geojson&steps=false"));
        // Created on the first request and owned by that request's context. The QPointer turns
        // null when the context dies, so a later call makes a new manager.
        if (!manager_)
            manager_ = new QNetworkAccessManager(context);
        QNetworkRequest rq(url);
        rq.setTransferTimeout(30000);
        QNetworkReply* reply = manager_->get(rq);
        // Stops a download that grows past 16 MiB. abort() still leads to finished, so done is
        // called with dsUNKNOWN_ERROR.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 got, qint64) {
            if (got > MaxAnswer)
                reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, context, [reply, done] {
            // Deletion is deferred because the reply is still emitting the signal that runs this
            // code.
            reply->deleteLater();
            TDirectionsResult result;
            // HTTP error replies are parsed too, as the service explains a refusal in a JSON body.
            // Error values below ContentAccessDenied are connection trouble, timeouts and aborts,
            // which leave the default dsUNKNOWN_ERROR.
            if (reply->error() == QNetworkReply::NoError || reply->error() >= QNetworkReply::ContentAccessDenied)
                result = Parse(reply->read(MaxAnswer));
            done(result);
        });
    }

    static TDirectionsResult Parse(const QByteArray& body)
    {
        TDirectionsResult r;
        const QJsonObject o = QJsonDocument::fromJson(body).object();
        const QString code = o.value(QLatin1String("code")).toString();
        if (code == QLatin1String("NoRoute"))
            r.Status = dsZERO_RESULTS;
        else if (code == QLatin1String("InvalidQuery") || code == QLatin1String("InvalidValue"))
            r.Status = dsINVALID_REQUEST;
        else if (code == QLatin1String("TooBig"))
            r.Status = dsMAX_WAYPOINTS_EXCEEDED;
        else if (code == QLatin1String("NoSegment"))
            r.Status = dsNOT_FOUND;
        // A code not matched above, or a body that is not JSON, returns dsUNKNOWN_ERROR.
        if (code != QLatin1String("Ok"))
            return r;
        // Missing or empty parts turn into empty objects here, so such an answer ends with no
        // points and does not become dsOK.
        const QJsonObject route = o.value(QLatin1String("routes")).toArray().first().toObject();
        const QJsonObject geometry = route.value(QLatin1String("geometry")).toObject();
        for (const QJsonValue& c : geometry.value(QLatin1String("coordinates")).toArray()) {
            const QJsonArray pair = c.toArray();
            // NAN as the default makes a missing or non-numeric coordinate fail the check below
            // instead of passing as 0.
            const double lng = pair.at(0).toDouble(NAN), lat = pair.at(1).toDouble(NAN);
            // One bad point rejects the whole answer: the status is still dsUNKNOWN_ERROR, though
            // points read so far stay in the path.
            if (!std::isfinite(lat) || !std::isfinite(lng) || std::fabs(lat) > 90 || std::fabs(lng) > 180)
                return r;
            r.OverviewPath.push_back({lat, lng});
        }
        for (const QJsonValue& l : route.value(QLatin1String("legs")).toArray()) {
            TRouteLeg leg;
            // Just the distance is taken from the service; the leg's start and end keep their
            // default values.
            leg.DistanceMetres = l.toObject().value(QLatin1String("distance")).toDouble();
            r.Legs.push_back(leg);
        }
        if (!r.OverviewPath.empty())
            r.Status = dsOK;
        return r;
    }

private:
    static constexpr qint64 MaxAnswer = 16 * 1024 * 1024;
    QString base_;
    QPointer<QNetworkAccessManager> manager_;
};

} // namespace

TDirectionsResult TStraightLineRouter::Compute(const TDirectionsRequest& request)
{
    TDirectionsResult r;
    r.Status = dsOK;
    r.OverviewPath = RoutePoints(request);
    for (size_t i = 1; i < r.OverviewPath.size(); ++i) {
        const TLatLng& a = r.OverviewPath[i - 1];
        const TLatLng& b = r.OverviewPath[i];
        // GetEarthDistance yields kilometres, hence the factor: 1.5 becomes 1500 metres.
        r.Legs.push_back({a, b, 1000 * GetEarthDistance(a.Lat, a.Lng, b.Lat, b.Lng)});
    }
    return r;
}

void TStraightLineRouter::Route(const TDirectionsRequest& request, QObject* context,
                                std::function<void(const TDirectionsResult&)> done)
{
    // The result is computed at once but delivered from the event loop, which keeps the promise
    // that done is not called inside Route. Destroying context cancels the delivery.
    QTimer::singleShot(0, context, [result = Compute(request), done] { done(result); });
}

std::shared_ptr<IDirectionsRouter> DefaultDirectionsRouter()
{
    const QString url = ReadRegStr(QStringLiteral("Map"), QStringLiteral("RouterUrl"), QString()).trimmed();
    const QUrl parsed(url);
    const bool web = parsed.scheme() == QLatin1String("https") || parsed.scheme() == QLatin1String("http");
    // An empty or malformed setting has no web scheme or host and falls through to straight lines.
    if (parsed.isValid() && web && !parsed.host().isEmpty())
        return std::make_shared<TOsrmRouter>(url.endsWith(QLatin1Char('/')) ? url.chopped(1) : url);
    return std::make_shared<TStraightLineRouter>();
}

TGMDirection::TGMDirection(TCustomGMMap* map, QObject* owner, std::shared_ptr<IDirectionsRouter> router)
    : QObject(owner), map_(map), router_(std::move(router))
{
}

bool TGMDirection::Execute()
{
    if (pending_ || !router_)
        return false;
    pending_ = true;
    // Both routers here read the request before Route returns, so DirectionsRequest may be changed
    // while the answer is pending. Passing this as context drops the answer if the object is
    // destroyed first.
    router_->Route(DirectionsRequest, this, [this](const TDirectionsResult& result) {
        // Cleared before the listener runs, so the listener can call Execute again.
        pending_ = false;
        results_.push_back(result);
        if (OnDirectionsChange)
            OnDirectionsChange(this);
    });
    return true;
}

const TDirectionsResult& TGMDirection::DirectionsResult(int index) const
{
    if (index < 0 || index >= int(results_.size()))
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    // The reference lasts until another answer is appended or the results are deleted, as either
    // may free the vector's storage.
    return results_[size_t(index)];
}
