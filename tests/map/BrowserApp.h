#pragma once
// The application object of the tests that run the map page in Qt WebEngine, and the probe that
// tells whether the browser can run here at all.
#include "platform/MapView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Not the shared test application: the browser needs its settings made before the application
// object exists, and must shut down with it before the process ends.
QApplication* application = nullptr;

QApplication* App()
{
    if (!application) {
        // The browser's cache and the user's settings of this run stay in a folder of its own.
        static QTemporaryDir home;
        qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit());
        qputenv("MIRVALE_CONFIG_DIR", (home.path() + "/config").toLocal8Bit());
        PrepareMapEngine();
        static int argc = 1;
        static char arg0[] = "mirvale-map-test";
        static char* argv[] = {arg0, nullptr};
        application = new QApplication(argc, argv);
    }
    return application;
}

// The browser shuts down with the application object: it must end before the process does.
class AppEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        delete application;
        application = nullptr;
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

bool WaitFor(const std::function<bool()>& done, int limitMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Empty when the browser can show a page at all; else why not (the tests then skip).
QString EngineProblem()
{
    static const QString problem = []() -> QString {
        if (!qEnvironmentVariableIsEmpty("MIRVALE_MAP_NO_DISPLAY"))
            return qEnvironmentVariable("MIRVALE_MAP_NO_DISPLAY");
        App();
        QWebEngineView probe;
        bool finished = false;
        QObject::connect(&probe, &QWebEngineView::loadFinished, [&](bool) { finished = true; });
        probe.setHtml(QStringLiteral("<p>probe</p>"));
        QVariant two;
        if (WaitFor([&] { return finished; }))
            probe.page()->runJavaScript(QStringLiteral("1+1"), [&](const QVariant& v) { two = v; });
        if (!WaitFor([&] { return two.isValid(); }))
            return QStringLiteral("Qt WebEngine does not run scripts in this environment");
        return QString();
    }();
    return problem;
}

} // namespace
