// Renders the movement report window (with its map, so it needs an X display for the browser) and the
// OBD window to PNG, over a small demo fleet and no server:
//   mirvale-report-screens <output folder>
#include "common/FormatREditClass.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "domain/Vehicle.h"
#include "link/Clientsettings.h"
#include "map/ReportMoveForm.h"
#include "obd/OBDForm.h"
#include "obd/OBDProtFrame.h"
#include "platform/ConfigFolder.h"
#include "platform/DateTime.h"
#include "platform/MapView.h"
#include "ui/DataParts.h"
#include "ui/DateIntervalFrame.h"
#include "domain/Employee.h"
#include "platform/Cp1251.h"

#include "WireBytes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Set once in main, before the first Save.
QString outDir;

// Keeps the event loop running while it waits, so that windows paint and the map page loads. A
// plain sleep would block both.
void Wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The window is shown and given time to settle before it is grabbed. A picture that cannot be
// written is reported on stderr, and the others are still made.
void Save(QWidget* w, const QString& name, int settleMs)
{
    w->show();
    Wait(settleMs);
    const QString file = outDir + u'/' + name + QStringLiteral(".png");
    if (!w->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

Bytes Double(double v)
{
    Bytes b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}

void AddDemoFleet(TDateTime day)
{
    TTblVehicle* t = TGenericData::TblVehicle;
    const char* regs[] = {"A123BC77", "K777KK50"};
    for (int k = 0; k < 2; ++k) {
        auto* v = static_cast<TVehicle*>(t->AddNewRec(41 + k));
        v->AUTO_REG_NUMBER = regs[k];
        v->DATE_REGISTRATION = day - 30;
        std::vector<Bytes> moves;
        for (int i = 0; i < 120; ++i) {
            // The angle runs from 0 to almost pi, so the latitude rises and falls back in one arc
            // while the longitude moves evenly east. Points are 3 minutes apart, and the second
            // vehicle starts an hour later on a shifted track.
            const double a = i / 120.0 * 3.1;
            moves.push_back(WireMove(1000 * k + i + 1, LocalToUTC(day + (8 + k) / 24.0 + i * 3 / 1440.0),
                                     55.75 + 0.05 * std::sin(a) + 0.02 * k, 37.55 + 0.12 * a / 3.1 + 0.03 * k,
                                     40));
        }
        const Bytes m = WireBlock(moves);
        t->BufToSlaveTable(TBufCursor(m.data(), m.size()), v, 2055, nullptr);
        // As in the test fleet, an event from before the report day tells the track filter that
        // the vehicle is moving.
        const Bytes e = WireBlock({WireEvent(1 + k, LocalToUTC(day - 1), 12)});
        t->BufToSlaveTable(TBufCursor(e.data(), e.size()), v, 2051, nullptr);
    }
    auto* v = static_cast<TVehicle*>(t->GetRecSafe(41));
    std::vector<Bytes> obd;
    // The counter runs on through all three groups, so the 14 records have different codes.
    int code = 1;
    // Twelve readings 18 minutes apart, from 08:00 to 11:18, climbing from 30 to 74.
    for (int i = 0; i < 12; ++i)
        obd.push_back(TWireRec(42).Int(4200, code++).Time(4202, LocalToUTC(day + (8 + i * 0.3) / 24.0))
                          .Link(4203, 0x1000D).Bin(4204, 16, Double(30 + 4 * i)).Done());
    // This record and the next are timed 09:30 and 10:00, so the block is not in time order.
    obd.push_back(TWireRec(42).Int(4200, code++).Time(4202, LocalToUTC(day + 9.5 / 24.0)).Link(4203, 0x10001)
                      .Bin(4204, 8, {0x83, 0x07, 0x65, 0x00}).Done());
    obd.push_back(TWireRec(42).Int(4200, code++).Time(4202, LocalToUTC(day + 10 / 24.0)).Link(4203, 0x10005)
                      .Bin(4204, 16, Double(88)).Done());
    const Bytes b = WireBlock(obd);
    t->BufToSlaveTable(TBufCursor(b.data(), b.size()), v, 2053, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    PrepareMapEngine();
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens");
    QDir().mkpath(outDir);
    // The settings folder is temporary and is set before the data container starts, which keeps
    // the user's own settings out of the pictures.
    QTemporaryDir config;
    qputenv(ConfigFolderVariable, config.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    SetTestClock(EncodeDateTime(2026, 12, 26, 14, 35, 0));
    RegisterDataParts();
    TCData::Init();
    auto* e = static_cast<TEmployee*>(TGenericData::TblEmployee->AddNewRec(12));
    e->LOGIN = ToCp1251(QStringLiteral("Иванова М. П."));
    TCData::OperatorCode = 12;
    // The window opens with a report on today, so the moves must fall on the pinned clock's date.
    AddDemoFleet(Date());
    {
        // The inner blocks destroy each window before the data container it reads is shut down.
        TFmReportMove report(nullptr, TCodes{41, 42});
        report.resize(1100, 700);
        // The map page loads in a browser and needs seconds, while the OBD window settles in 300
        // ms.
        Save(&report, QStringLiteral("report-move"), 6000);
    }
    {
        TFmOBD obd(nullptr, 41);
        Save(&obd, QStringLiteral("obd-actual"), 300);
        obd.PCParams->setCurrentWidget(obd.TSProt);
        obd.FrOBDProt->ActSelectAll->trigger();
        Save(&obd, QStringLiteral("obd-history"), 300);
    }
    TCData::DeInit();
    UnregisterDataParts();
    return 0;
}
