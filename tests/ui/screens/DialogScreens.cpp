// Renders every start-up and settings dialog offscreen to PNG, with demo values and no server:
//   mirvale-dialog-screens <output folder>
#include "common/FormatREditClass.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "link/Clientsettings.h"
#include "platform/Cp1251.h"
#include "link/Iniparam.h"
#include "platform/Components.h"
#include "platform/ConfigFolder.h"
#include "platform/DateTime.h"
#include "ui/AboutForm.h"
#include "ui/AuthorisationForm.h"
#include "ui/ClientParamForm.h"
#include "ui/CritErrForm.h"
#include "ui/DateIntervalFrame.h"
#include "ui/DialogLook.h"
#include "ui/ParametersEditForm.h"
#include "ui/TimeIntervalFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// Set once in main before the first Save; Save puts it in front of every file name.
QString outDir;

// Shows the widget and lets pending events run before the grab, so that layout and queued painting
// are done. A picture that cannot be written is reported on stderr and the run goes on.
void Save(QWidget* w, const QString& name)
{
    w->show();
    QApplication::processEvents();
    const QString file = outDir + u'/' + name + QStringLiteral(".png");
    if (!w->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens");
    QDir().mkpath(outDir);
    QTemporaryDir config;
    // Settings live in a temporary folder that goes away with config, so a run leaves the user's
    // own configuration alone. Set before any settings object is built.
    qputenv(ConfigFolderVariable, config.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // A fixed moment keeps the dates in the pictures the same from run to run.
    SetTestClock(EncodeDateTime(2026, 12, 26, 14, 35, 0));

    TCSettings settings{UnicodeString()};
    TIniParam ini;
    ini.Server = QStringLiteral("monitor.orvant.local");
    ini.CompName = QStringLiteral("Диспетчерская-1");
    ini.Port = 9008;
    // The globals point at locals of main. Each form below lives in an inner scope, so it is gone
    // before the objects it may read.
    TCData::Settings = &settings;
    TCData::IniParam = &ini;
    TTblEmployee employees;
    TTblComputer computers;
    auto* employee = static_cast<TEmployee*>(employees.AddNewRec(12));
    employee->LAST_NAME = ToCp1251("Иванова");
    employee->FIRST_NAME = ToCp1251("Мария");
    employee->THIRD_NAME = ToCp1251("Петровна");
    static_cast<TComputer*>(computers.AddNewRec(3))->NAME = ToCp1251("Диспетчерская-1");
    TGenericData::TblEmployee = &employees;
    TGenericData::TblComputer = &computers;
    // The same codes as the records added above: employee 12 and computer 3.
    TCData::OperatorCode = 12;
    TCData::ComputerCode = 3;
    TCData::WorkMode = wmServer;

    {
        TFmAuthorisation f;
        f.CBLogin->addItems({QStringLiteral("admin"), QStringLiteral("ivanova")});
        f.CBLogin->setCurrentText(QStringLiteral("ivanova"));
        f.EdPassword->setText(QStringLiteral("secret"));
        Save(&f, QStringLiteral("login"));
    }
    {
        TFmClientParam f;
        Save(&f, QStringLiteral("client-param"));
    }
    {
        TFmAbout f;
        f.FormActivate();
        Save(&f, QStringLiteral("about"));
    }
    {
        TFmCritErr f(nullptr);
        f.FREText->SetText(QStringLiteral("Не удалось подключиться к серверу<BR><b>monitor.orvant.local</b>"));
        CenterAllText(f.FREText);
        Save(&f, QStringLiteral("connection-failure"));
    }
    // Pages 0 to 3 give settings-page0.png to settings-page3.png.
    for (int page = 0; page < 4; ++page) {
        TFmParametersEdit f(page);
        Save(&f, QStringLiteral("settings-page%1").arg(page));
    }
    {
        TForm host(nullptr, QStringLiteral("FmFrames"));
        host.resize(640, 120);
        auto* interval = new TFrDateInterval(&host, &host);
        interval->setGeometry(12, 12, 607, 30);
        interval->Activate();
        // A second frame of the same class under one host, so it gets a name of its own.
        auto* toDate = new TFrDateInterval(&host, &host, QStringLiteral("FrDateInterval2"));
        toDate->setGeometry(12, 48, 607, 30);
        toDate->Activate();
        toDate->CBInterval->setCurrentIndex(ditToDate);
        auto* time = new TFrTimeInterval(&host, &host);
        time->setGeometry(12, 84, 210, 36);
        // As fractions of a day, 0.375 is 09:00 (9/24) and 0.75 is 18:00 (18/24).
        time->SetFrom(0.375);
        time->SetTo(0.75);
        // The last row ends at 84 + 36 = 120, so 130 leaves a margin of 10 below it.
        host.resize(640, 130);
        Save(&host, QStringLiteral("date-time-frames"));
    }
    return 0;
}
