// Renders the main window after a real start against the in-process test server, with the map
// view, two vehicles selected: mirvale-program-screens OUT.png [seconds for the map]. Run it with
// a display (tests/map/with-display.sh) for the browser.
#include "app/Clientlife.h"
#include "app/DemoLogin.h"
#include "app/Program.h"
#include "platform/Components.h"
#include "ui/MainForm.h"
#include "TestServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

// Builds a throwaway configuration that points the client at the test server, connects, lets the
// form run for a while and saves its picture. The environment and the ini file are set up before
// FirstConnect, and the form lives in an inner block so that it is destroyed before Exit and
// Finish. The result is 2 without an output path, 1 when a step fails and 0 once the picture is
// saved.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int seconds = argc > 2 ? atoi(argv[2]) : 8;
    QTemporaryDir tmp;
    qputenv("MIRVALE_CONFIG_DIR", (tmp.path() + "/config").toUtf8());
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/xdg").toUtf8());
    qputenv("MIRVALE_DEMO_LOGIN", "admin");
    qputenv("MIRVALE_DEMO_PASSWORD", "123456");
    TTsOptions o;
    // No fixed port is asked for; the one in use is read back with Port() for the ini file.
    o.port = 0;
    o.passwords = {{"admin", "123456"}};
    TTestServer server(o);
    if (!server.Start())
        return 1;
    QDir().mkpath(tmp.path() + "/config");
    QFile ini(tmp.path() + "/config/MirvaleAuto.ini");
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write(QStringLiteral("[COMMON]\nPort=%1\n[CLIENT]\nServer=127.0.0.1\nCompName=ARM1\n")
                  .arg(server.Port()).toUtf8());
    // Closing flushes the buffered text, so the file is complete on disk before the client starts.
    ini.close();
    InstallDemoLogin();
    if (!TCLifeI::FirstConnect())
        return 1;
    int rc = 1;
    {
        TFmMain form;
        form.FormCreate();
        form.resize(1200, 760);
        form.show();
        form.ActivateVehicle(nullptr, 41);
        form.ActivateVehicle(nullptr, 43);
        QElapsedTimer t;
        t.start();
        // Handles events instead of sleeping, so painting and timers go on; the default 8 gives
        // 8000 ms, and 0 skips the loop.
        while (t.elapsed() < seconds * 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QPixmap shot = form.windowHandle() && form.screen()
                           ? form.screen()->grabWindow(form.winId())
                           : form.grab();
        // The offscreen platform has no real screen to copy, so the widgets are rendered directly
        // there.
        if (shot.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen"))
            shot = form.grab();
        rc = shot.save(out) ? 0 : 1;
        form.SetViewsActive(false);
    }
    TCLifeI::OnTerminate = [] {};
    TCLifeI::Exit();
    TCLifeI::Finish();
    return rc;
}
