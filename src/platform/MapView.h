#pragma once
// The browser control that shows the map page: a QWebEngineView restricted to our own page.
// Commands go to the page through a web channel signal in posting order; events come back through
// the same channel. The page may not navigate anywhere, open windows or read local files, and
// the only requests that leave the process are images from the http(s) tile servers.
#include "platform/MapChannel.h"

#include <QWebEngineView>
#include <functional>

class QWebChannel;
class QWebEngineProfile;
class TMapBridge;

// Call before the application object exists: the browser needs shared GL contexts, and as root
// its sandbox cannot start.
void PrepareMapEngine();

// The URL of the map page in the resources.
QUrl MapPageUrl();

class TMapView : public QWebEngineView, public IMapPage {
    Q_OBJECT
public:
    explicit TMapView(QWidget* parent = nullptr);
    ~TMapView() override;

    void SetEvents(IMapPageEvents* events) override { events_ = events; }
    void LoadPage() override;
    void UnloadPage() override;
    bool IsPageReady() const override { return ready_; }
    void Post(const QString& function, const QJsonValue& args) override;

    // Batched (default): the commands posted in one pass of the event loop travel as one message.
    // Unbatched: every command is its own message (used to measure what batching saves).
    void SetBatched(bool on) { batched_ = on; }
    // Sends what is queued now instead of at the next pass of the event loop.
    void Flush();
    // Runs a script in the page and hands its result back (tests and the demo's checks).
    void Evaluate(const QString& script, std::function<void(const QVariant&)> done);

    // The browser profile of every map view, with its disk cache of tiles.
    static QWebEngineProfile* Profile();

signals:
    void pageReadyChanged(bool ready);

private:
    friend class TMapBridge;
    void OnBridgeReady();
    void OnBridgeEvent(const QString& json);
    void OnLoadStarted();

    IMapPageEvents* events_ = nullptr;
    TMapBridge* bridge_ = nullptr;
    QWebChannel* channel_ = nullptr;
    QJsonArray queue_;
    bool flushScheduled_ = false;
    bool batched_ = true;
    bool ready_ = false;
    int crashReloads_ = 0;
};

// The object the page reaches as "mapBridge".
class TMapBridge : public QObject {
    Q_OBJECT
public:
    explicit TMapBridge(TMapView* view) : QObject(view), view_(view) {}
public slots:
    void pageReady() { view_->OnBridgeReady(); }
    void pageEvent(const QString& json) { view_->OnBridgeEvent(json); }
signals:
    void commands(const QString& json);
private:
    TMapView* view_;
};
