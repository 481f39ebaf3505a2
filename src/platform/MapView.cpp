/*
 * Shows the map page in a browser view and carries JSON between it and the C++ side. Posted
 * commands gather in a queue that Flush sends as one bridge signal, and the page's reports come
 * back through the bridge slots to the events receiver. Both directions are gated by ready_, which
 * the page's own report sets and which a new load, an unload or a crash clears together with the
 * queue. Navigation is held to the one URL in the page's allowed field, so that field has to be
 * set before each load.
 */
#include "platform/MapView.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestInfo>
#include <unistd.h>
#include <utility>

void PrepareMapEngine()
{
    // Flags already present in the environment are kept and the switch is appended once.
    if (geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QUrl MapPageUrl() { return QUrl(QStringLiteral("qrc:/map/map.html")); }

namespace {

// The second comparison leaves out the fragment, so the map URL with "#x" at its end still counts
// as the same page.
bool SameUrl(const QUrl& a, const QUrl& b)
{
    return a.adjusted(QUrl::NormalizePathSegments) == b.adjusted(QUrl::NormalizePathSegments) ||
           (a.scheme() == b.scheme() && a.path() == b.path() && a.host() == b.host() && a.query() == b.query());
}

// Our page and its resources come from qrc; from the network only tile images may be fetched.
class TMapRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme == QLatin1String("qrc") || scheme == QLatin1String("data") ||
            scheme == QLatin1String("about"))
            return;
        const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        if (web && info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage)
            return;
        // What is left is refused, for example a script or a style sheet over https: the web
        // schemes pass for images alone.
        info.block(true);
    }
};

class TMapWebPage : public QWebEnginePage {
public:
    TMapWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}
    QUrl allowed;

protected:
    // Loads started by C++ are checked here as well, and frames inside the page are refused
    // whatever their URL.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return isMainFrame && SameUrl(url, allowed);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        if (level == ErrorMessageLevel)
            qWarning("map page: %s (%s:%d)", qPrintable(message), qPrintable(source), line);
    }
};

} // namespace

// The profile is built on the first call and shared afterwards. Its parent is the application
// object, which must therefore exist by then.
QWebEngineProfile* TMapView::Profile()
{
    static QWebEngineProfile* profile = [] {
        auto* p = new QWebEngineProfile(QStringLiteral("MirvaleMap"), QCoreApplication::instance());
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (!cache.isEmpty()) {
            const QString dir = cache + QStringLiteral("/Orvant/MirvaleAuto/map");
            p->setPersistentStoragePath(dir + QStringLiteral("/storage"));
            p->setCachePath(dir + QStringLiteral("/cache"));
        }
        p->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        p->setHttpUserAgent(QStringLiteral("MirvaleAuto/%1").arg(QCoreApplication::applicationVersion()));
        p->setUrlRequestInterceptor(new TMapRequestFilter(p));
        return p;
    }();
    return profile;
}

TMapView::TMapView(QWidget* parent) : QWebEngineView(parent)
{
    auto* page = new TMapWebPage(Profile(), this);
    QWebEngineSettings* s = page->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    bridge_ = new TMapBridge(this);
    channel_ = new QWebChannel(this);
    // Registered before the channel is attached to the page, so that the page finds the bridge
    // when it connects.
    channel_->registerObject(QStringLiteral("mapBridge"), bridge_);
    page->setWebChannel(channel_);
    setPage(page);
    setContextMenuPolicy(Qt::NoContextMenu);
    // A refused navigation also reports a start: only a load of the allowed page replaces the page.
    connect(page, &QWebEnginePage::loadingChanged, this, [this, page](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus && SameUrl(info.url(), page->allowed))
            OnLoadStarted();
    });
    // A crashed page is loaded again, a few times in a row at most.
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this, page] {
        OnLoadStarted();
        // Crashes 1, 2 and 3 load the page again and the fourth leaves it down; OnBridgeReady sets
        // the count back to 0. A crash while the blank page is allowed is not counted.
        if (SameUrl(page->allowed, MapPageUrl()) && ++crashReloads_ <= 3)
            QTimer::singleShot(0, this, [this] { LoadPage(); });
    });
}

TMapView::~TMapView()
{
    // events_ is cleared before the call, so nothing that happens during the rest of the
    // destruction can reach the receiver.
    if (IMapPageEvents* events = std::exchange(events_, nullptr))
        events->PageDestroyed();
}

void TMapView::LoadPage()
{
    static_cast<TMapWebPage*>(page())->allowed = MapPageUrl();
    page()->load(MapPageUrl());
}

void TMapView::UnloadPage()
{
    const QUrl blank(QStringLiteral("about:blank"));
    static_cast<TMapWebPage*>(page())->allowed = blank;
    // Called directly, without waiting for the browser's start signal, so that posting stops at
    // once. The later signal finds ready_ already false and notifies nobody twice.
    OnLoadStarted();
    page()->load(blank);
}

void TMapView::OnLoadStarted()
{
    queue_ = QJsonArray();
    if (!ready_)
        return;
    // Cleared before the receiver is told, so a command it posts from PageLoadStarted is dropped
    // and does not land in the queue for the next page.
    ready_ = false;
    if (events_)
        events_->PageLoadStarted();
    emit pageReadyChanged(false);
}

void TMapView::OnBridgeReady()
{
    if (!SameUrl(page()->url(), MapPageUrl()))
        return;
    // Set before PageReady, because the receiver may post its first commands from inside that
    // call.
    ready_ = true;
    crashReloads_ = 0;
    if (events_)
        events_->PageReady();
    emit pageReadyChanged(true);
}

// Text that does not parse, or whose top level is not an object, is dropped without a report.
void TMapView::OnBridgeEvent(const QString& json)
{
    if (!ready_ || !events_)
        return;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return;
    events_->PageEvent(doc.object());
}

void TMapView::Post(const QString& function, const QJsonValue& args)
{
    // Commands posted before the page is ready are dropped, not saved up; the receiver has to send
    // its state from PageReady.
    if (!ready_)
        return;
    // Each command is a pair, so two posts in one pass travel as [["f",1],["g",2]].
    queue_.append(QJsonArray{function, args});
    if (!batched_) {
        Flush();
        return;
    }
    if (!flushScheduled_) {
        flushScheduled_ = true;
        QTimer::singleShot(0, this, [this] { Flush(); });
    }
}

void TMapView::Flush()
{
    // Cleared even when nothing is sent, otherwise no later post would schedule a flush. After a
    // direct call the pending timer still fires and finds either an empty queue or newer commands,
    // which it sends early.
    flushScheduled_ = false;
    if (queue_.isEmpty() || !ready_)
        return;
    const QString json = QString::fromUtf8(QJsonDocument(queue_).toJson(QJsonDocument::Compact));
    // Emptied before the signal, so a post made while it is being delivered starts a new batch.
    queue_ = QJsonArray();
    emit bridge_->commands(json);
}

void TMapView::Evaluate(const QString& script, std::function<void(const QVariant&)> done)
{
    page()->runJavaScript(script, [done = std::move(done)](const QVariant& v) {
        if (done)
            done(v);
    });
}
