// The first connect up to the operator's main window against the bare load of the container, in
// one run: 1,000 vehicles with a day of moves each (1,440) by default. Each round times
//   bare:   container made, link on, version ping, login, identification, the nine tables;
//   window: the first-connect chain with its progress window and the typed-in login dialog, then
//           the main window made, its views switched on and shown.
// The figure is (window - bare) / bare, median of the rounds. The map frame runs on a recording
// page, so the browser's own start is not counted.
//   program_bench [vehicles] [moves] [rounds]
#include "app/Clientlife.h"
#include "app/DemoLogin.h"
#include "data/Clientdata.h"
#include "link/ClientSocket.h"
#include "link/Clientrequest.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "platform/Components.h"
#include "ui/DataParts.h"
#include "ui/MainForm.h"
#include "FakeMapPage.h"
#include "TestServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double BareLoad(uint16_t port)
{
    QElapsedTimer t;
    t.start();
    RegisterDataParts();
    TCData::Init();
    TCData::IniParam->Server = QStringLiteral("127.0.0.1");
    TCData::IniParam->Port = port;
    TCData::IniParam->CompName = QStringLiteral("ARM1");
    const bool ok = TCSocket::SetMode(smOn, nullptr).IsOK() && TCRequest::RequestFirstPing().IsOK()
                    && TCData::TryAuthorisation(QStringLiteral("admin"), QStringLiteral("123456")).isEmpty()
                    && TCData::TryIdentification().IsOK() && TCData::LoadAllTables().IsOK();
    const double ms = t.nsecsElapsed() / 1e6;
    TCSocket::SetMode(smOff, nullptr);
    TCData::DeInit();
    UnregisterDataParts();
    return ok ? ms : -1;
}

double WindowLoad()
{
    QElapsedTimer t;
    t.start();
    qputenv("MIRVALE_DEMO_LOGIN", "admin");
    qputenv("MIRVALE_DEMO_PASSWORD", "123456");
    InstallDemoLogin();
    TCLifeI::Terminated = false;
    if (!TCLifeI::FirstConnect())
        return -1;
    double ms = 0;
    {
        TFmMain form;
        form.FormCreate();
        form.show();
        QCoreApplication::processEvents();
        ms = t.nsecsElapsed() / 1e6;
        form.SetViewsActive(false);
    }
    TCLifeI::OnTerminate = [] {};
    TCLifeI::Exit();
    TCLifeI::Finish();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    const int vehicles = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int moves = argc > 2 ? std::max(0, atoi(argv[2])) : 1440;
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 5;

    QTemporaryDir home;
    qputenv("MIRVALE_CONFIG_DIR", (home.path() + "/config").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/xdg").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());

    TTsOptions options;
    options.port = 0;
    options.passwords = {{"admin", "123456"}};
    options.demoOptions.syntheticVehicles = vehicles;
    options.demoOptions.syntheticMoves = moves;
    TTestServer server(options);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "server: %s\n", error.c_str());
        return 1;
    }
    QDir().mkpath(home.path() + "/config");
    QFile ini(home.path() + "/config/MirvaleAuto.ini");
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write(QStringLiteral("[COMMON]\nPort=%1\n[CLIENT]\nServer=127.0.0.1\nCompName=ARM1\n")
                  .arg(server.Port()).toUtf8());
    ini.close();

    std::vector<std::unique_ptr<TFakeMapPage>> pages;
    TFmMain::MapPageFactory = [&pages] {
        pages.push_back(std::make_unique<TFakeMapPage>());
        return pages.back().get();
    };

    std::vector<double> bare, window;
    for (int i = 0; i < rounds; ++i) {
        const double b = BareLoad(server.Port());
        const double w = WindowLoad();
        if (b < 0 || w < 0) {
            std::fprintf(stderr, "round %d failed\n", i + 1);
            return 1;
        }
        bare.push_back(b);
        window.push_back(w);
        std::printf("round %d: bare %.0f ms, to the main window %.0f ms\n", i + 1, b, w);
    }
    const double mb = Median(bare), mw = Median(window);
    std::printf("%d vehicles x %d moves, %d rounds: median bare %.0f ms, to the main window %.0f ms; "
                "the windows add %.2f of the load (aim: at most 0.5)\n",
                vehicles, moves, rounds, mb, mw, (mw - mb) / mb);
    return 0;
}
