// The movement report window over the data container, on a recording map page: the report built on
// opening and on each rebuild, the same texts as the engine's for both move types, the tracks it
// draws and does not redraw, the reversed interval, the marker interval and the PDF command.
#include "map/ReportMoveForm.h"

#include "ReportFixture.h"

#include "common/FormatREditClass.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "link/Clientsettings.h"
#include "link/MsgHandle.h"
#include "map/MapFrame.h"
#include "map/Reportmoveengine.h"
#include "ui/DateIntervalFrame.h"
#include "domain/Employee.h"
#include "platform/Cp1251.h"
#include "ui/SysTextForm.h"

#include "FakeMapPage.h"
#include "TestServer.h"
#include "link/ClientSocket.h"
#include "link/Iniparam.h"
#include "obd/OBDActualFrame.h"
#include "obd/OBDForm.h"
#include "ui/DataParts.h"
#include "support/TestApp.h"

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace reporttest;

namespace {

QStringList& Errors()
{
    static QStringList errors;
    return errors;
}

class TNoParts : public TCDataParts {
public:
    TDMResources* CreateStyles() override { return nullptr; }
    void FreeStyles(TDMResources*) override {}
    void CreatePopup() override {}
    void FreePopup() override {}
    void InitObd() override {}
    void DeInitObd() override {}
};

class ReportFormTest : public MoveStatTest {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(tmp.isValid());
        qputenv("MIRVALE_CONFIG_DIR", (tmp.path() + "/config").toUtf8());
        qputenv("XDG_CONFIG_HOME", (tmp.path() + "/xdg").toUtf8());
        MoveStatTest::SetUp();
        Errors().clear();
        SetExceptionHandlers([](const Exception* e) { Errors() << (e ? e->Message() : QString()); },
                             [](const Exception* e) { Errors() << (e ? e->Message() : QString()); });
        TCDataParts::Register(&parts);
        TCData::Init();
        TCData::Settings->NotWorkingTime = 0;
        TCData::Settings->Weekend = 0;
        TCData::Settings->Holiday = 0;
        TCData::Settings->Stopping = 0;
        TCData::Settings->StoppingTime = 0;
        AddFleet(*TGenericData::TblVehicle);
        // The operator who signs the report: an employee known by the login only.
        auto* e = static_cast<TEmployee*>(TGenericData::TblEmployee->AddNewRec(12));
        e->LOGIN = ToCp1251(U("Иванов <Иван>"));
        TCData::OperatorCode = 12;
        FmSysText = new TFmSysText();
    }
    void TearDown() override
    {
        form.reset();
        delete FmSysText;
        FmSysText = nullptr;
        TCData::OperatorCode = 0;
        TCData::DeInit();
        TCDataParts::Register(nullptr);
        SetExceptionHandlers(nullptr, nullptr);
        MoveStatTest::TearDown();
        qunsetenv("MIRVALE_CONFIG_DIR");
        qunsetenv("XDG_CONFIG_HOME");
    }
    void Open(const TCodes& codes)
    {
        form = std::make_unique<TFmReportMove>(nullptr, codes, &page);
        form->ShowReportSettings = [this](QWidget*) { return settingsResult; };
        form->OpenDocument = [this](const QString& name) { opened << name; };
    }
    void SetInterval(TDateTime from, TDateTime to)
    {
        form->FrInterval->SetDateFrom(from);
        form->FrInterval->SetDateTo(to);
    }
    QString Text() const { return form->FREReport->TextWithTags(); }
    // The track is on the map now: its begin and end markers stand (HideAll empties them).
    bool TrackShown(int code) const
    {
        const TFrTrack* t = form->FrMap->Tracks()->Track(code);
        return t && t->BeginEndDots.Count() == 2;
    }

    QTemporaryDir tmp;
    TNoParts parts;
    TFakeMapPage page;
    std::unique_ptr<TFmReportMove> form;
    QStringList& errors = Errors();
    QStringList opened;
    int settingsResult = mrOk;
};

TEST_F(ReportFormTest, OpensWithOneReportOfTodayAndItsTracks)
{
    Open({42, 41});
    ASSERT_TRUE(form->Ready);
    EXPECT_EQ(form->windowTitle(), U("Пройденный путь для ТС A123BC77, K777KK"));
    EXPECT_EQ(form->CBMoveType->currentIndex(), 1);
    EXPECT_TRUE(form->CBMoveType->isVisibleTo(form.get()));
    EXPECT_FALSE(form->FrMap->ShowVehicles);
    // Today 00:00 to now, filtered, as the engine makes it; drawn on the map before its page loaded.
    EXPECT_EQ(Text(), MakeMoveReport(form->ReportContext(), {41, 42}, rmtFiltered, L(2025, 3, 12, 0),
                                     EncodeDateTime(2025, 3, 12, 12, 30, 15)));
    EXPECT_TRUE(Text().startsWith(U("<BIG><COLOR=Black><B>Отчёт по движению </B>За время с 12 мар 2025 00:00")));
    // Today has no points: the tracks were handed over, empty.
    EXPECT_TRUE(form->FrMap->Tracks()->IsTrackShown(41));
    EXPECT_TRUE(form->FrMap->Tracks()->IsTrackShown(42));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ReportFormTest, ShowAndMoveTypeRebuildWithTheEnginesTexts)
{
    Open({41, 42});
    SetInterval(ReportFrom, ReportTo);
    form->FrMap->Tracks()->HideAll();
    QTest::mouseClick(form->BtMake, Qt::LeftButton);
    EXPECT_EQ(Text(), FilteredReport());
    EXPECT_TRUE(TrackShown(41));
    form->FrMap->Tracks()->HideAll();
    form->CBMoveType->setCurrentIndex(0);
    EXPECT_EQ(Text(), AllPointsReport());
    EXPECT_TRUE(TrackShown(42));
}

TEST_F(ReportFormTest, SettingsRebuildOnOkOnlyAndKeepTheTracks)
{
    Open({41, 42});
    SetInterval(ReportFrom, ReportTo);
    form->BtMakeClick();
    form->FrMap->Tracks()->HideAll();
    // Cancelled: nothing is rebuilt even though a setting changed.
    TCData::Settings->Stopping = 1;
    settingsResult = mrCancel;
    QTest::mouseClick(form->BtParams, Qt::LeftButton);
    EXPECT_EQ(Text(), FilteredReport());
    settingsResult = mrOk;
    form->BtParamsClick();
    EXPECT_NE(Text(), FilteredReport());
    EXPECT_TRUE(Text().contains(U("Остановки выделены отдельно.")));
    EXPECT_FALSE(TrackShown(41));
    EXPECT_FALSE(TrackShown(42));
    EXPECT_EQ(form->BtParams->toolTip(), U("Параметры отчёта"));
}

TEST_F(ReportFormTest, ReversedIntervalIsRefusedAndKeepsTheReport)
{
    Open({41, 42});
    SetInterval(ReportFrom, ReportTo);
    form->BtMakeClick();
    SetInterval(ReportTo, ReportFrom);
    form->BtMakeClick();
    EXPECT_EQ(Text(), FilteredReport());
    EXPECT_TRUE(FmSysText->FREText->TextWithTags().contains(U("Неверно указан временной диапазон")));
    // An empty interval is a report.
    SetInterval(ReportFrom, ReportFrom);
    form->BtMakeClick();
    EXPECT_TRUE(Text().contains(U("(0 д.)"))) << Text().toStdString();
}

TEST_F(ReportFormTest, MarkersSetTheIntervalOfAOneVehicleReportOnly)
{
    Open({41, 42});
    EXPECT_FALSE(form->FrMap->Tracks()->Track(41)->OnIntervalChange);
    form.reset();
    Open({42});
    ASSERT_NE(form->FrMap->Tracks()->Track(42), nullptr);
    ASSERT_TRUE(form->FrMap->Tracks()->Track(42)->OnIntervalChange);
    form->FrMap->Tracks()->HideAll();
    form->FrMap->Tracks()->Track(42)->OnIntervalChange(L(2025, 3, 8, 0), L(2025, 3, 9, 0));
    EXPECT_EQ(form->FrInterval->DateFrom(), L(2025, 3, 8, 0));
    EXPECT_EQ(form->FrInterval->DateTo(), L(2025, 3, 9, 0));
    EXPECT_TRUE(Text().contains(U("За время с 08 мар 2025 00:00 по 09 мар 2025 00:00")));
    EXPECT_FALSE(TrackShown(42));
}

TEST_F(ReportFormTest, PdfIsWrittenWithTheShownMoveTypeAndOpened)
{
    Open({41, 42});
    SetInterval(ReportFrom, ReportTo);
    form->CBMoveType->setCurrentIndex(0);
    const QString base = tmp.filePath(QStringLiteral("report"));
    form->AskPdfFileName = [&](QWidget*) { return base; };
    QTest::mouseClick(form->BtPDF, Qt::LeftButton);
    ASSERT_EQ(opened, QStringList{base + ".pdf"});
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {base + ".pdf", QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    // All points: 42 is counted over the window's three days.
    EXPECT_TRUE(text.contains(U("Пройденное расстояние: 50 км (16.67 км в день)"))) << text.toStdString();
    // A cancelled file choice writes and opens nothing.
    opened.clear();
    form->AskPdfFileName = [](QWidget*) { return QString(); };
    form->BtPDFClick();
    EXPECT_TRUE(opened.isEmpty());
    // A file that cannot be written is an error, and nothing is opened.
    form->AskPdfFileName = [&](QWidget*) { return tmp.filePath(QStringLiteral("no/such/dir/r.pdf")); };
    form->BtPDFClick();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(U("Не удалось создать файл"))) << errors[0].toStdString();
}

TEST_F(ReportFormTest, ReportPanelWidthIsKept)
{
    Open({41});
    form->resize(1000, 600);
    form->show();
    form->SplMain->setSizes({600, 400});
    ASSERT_EQ(form->SplMain->sizes().value(1), 400);
    form.reset();
    Open({41});
    form->show();
    EXPECT_EQ(form->SplMain->sizes().value(1), 400);
}

}  // namespace

// --- over loopback: the container loaded from the test server's demo data ---
namespace {

class ReportLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(tmp.isValid());
        qputenv("MIRVALE_CONFIG_DIR", (tmp.path() + "/config").toUtf8());
        qputenv("XDG_CONFIG_HOME", (tmp.path() + "/xdg").toUtf8());
        Errors().clear();
        SetExceptionHandlers([](const Exception* e) { Errors() << (e ? e->Message() : QString()); },
                             [](const Exception* e) { Errors() << (e ? e->Message() : QString()); });
        RegisterDataParts();
        TCData::Init();
        TCSocket::Settings() = TLinkSettings{};
        TCSocket::SetPoster([](TOwnerHandle, unsigned, intptr_t, intptr_t) {});
        TTsOptions options;
        options.port = 0;
        options.passwords = {{"admin", "123456"}};
        server = std::make_unique<TTestServer>(options);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        TCData::IniParam->Server = QStringLiteral("127.0.0.1");
        TCData::IniParam->Port = server->Port();
        TCData::IniParam->CompName = QStringLiteral("ARM1");
        ASSERT_TRUE(TCSocket::SetMode(smOn, reinterpret_cast<TOwnerHandle>(this)).IsOK());
        ASSERT_EQ(TCData::TryAuthorisation(QStringLiteral("admin"), QStringLiteral("123456")), QString());
        ASSERT_TRUE(TCData::TryIdentification().IsOK());
        ASSERT_TRUE(TCData::LoadAllTables().IsOK());
        // The container's street preload may miss the classifier files here; the report needs none.
        Errors().clear();
    }
    void TearDown() override
    {
        TCSocket::SetMode(smOff, nullptr);
        TCData::DeInit();
        UnregisterDataParts();
        TCSocket::SetPoster(nullptr);
        if (server)
            server->Stop();
        SetExceptionHandlers(nullptr, nullptr);
        qunsetenv("MIRVALE_CONFIG_DIR");
        qunsetenv("XDG_CONFIG_HOME");
    }
    QTemporaryDir tmp;
    std::unique_ptr<TTestServer> server;
};

TEST_F(ReportLoopbackTest, DemoDayReportWithTracksAndOBDValues)
{
    // The signature carries the current time: both texts are built on one pinned instant.
    SetTestClock(EncodeDateTime(2024, 6, 1, 12, 0, 0));
    struct TClockBack {
        ~TClockBack() { ResetTestClock(); }
    } clockBack;
    TFakeMapPage page;
    TFmReportMove form(nullptr, {41, 42, 43}, &page);
    ASSERT_TRUE(form.Ready);
    const TDateTime day = EncodeDate(2024, 1, 1);  // the demo day; local time is UTC here
    form.FrInterval->SetDateFrom(day);
    form.FrInterval->SetDateTo(day + 1);
    form.BtMakeClick();
    const QString text = form.FREReport->TextWithTags();
    EXPECT_EQ(text, MakeMoveReport(form.ReportContext(), {41, 42, 43}, rmtFiltered, day, day + 1));
    EXPECT_EQ(text.count(QStringLiteral("<B>Транспортное средство </B>")), 3);
    EXPECT_FALSE(text.contains(QStringLiteral("Пройденное расстояние: 0 км"))) << text.toStdString();
    // The demo's fuel counter grows 7.5 l an hour on 42 and 43: the fleet has fuel data.
    EXPECT_FALSE(text.contains(QStringLiteral("Общий расход топлива: 0 л"))) << text.toStdString();
    for (int code : {41, 42, 43}) {
        const TFrTrack* t = form.FrMap->Tracks()->Track(code);
        ASSERT_NE(t, nullptr) << code;
        EXPECT_EQ(t->BeginEndDots.Count(), 2) << code;
    }
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();

    TFmOBD obd(nullptr, 43);
    ASSERT_TRUE(obd.Ready);
    obd.show();
    EXPECT_GT(obd.FrOBDActual->TlActual->Count(), 20);
    obd.hide();
}

}  // namespace
