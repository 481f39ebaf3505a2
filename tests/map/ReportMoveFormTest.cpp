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
#include "support/ContainerFixture.h"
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

class ReportFormTest : public MoveStatTest {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(tmp.isValid());
        MoveStatTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(container.Init());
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
        container.DeInit();
        MoveStatTest::TearDown();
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

    TContainerFixture container;
    QTemporaryDir tmp;  // the documents written
    TFakeMapPage page;
    std::unique_ptr<TFmReportMove> form;
    std::vector<QString>& errors = HandledErrors();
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
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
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
    ASSERT_EQ(errors.size(), 1u);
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
        RegisterDataParts();
        ASSERT_NO_FATAL_FAILURE(container.Init(TCDataParts::Instance()));
        container.QuietLink();
        ASSERT_NO_FATAL_FAILURE(container.StartServer());
        ASSERT_NO_FATAL_FAILURE(container.Load());
        // The container's street preload may miss the classifier files here; the report needs none.
        HandledErrors().clear();
    }
    void TearDown() override { container.DeInit(); }
    TContainerFixture container;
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
    EXPECT_TRUE(HandledErrors().empty()) << ::testing::PrintToString(HandledErrors());

    TFmOBD obd(nullptr, 43);
    ASSERT_TRUE(obd.Ready);
    obd.show();
    EXPECT_GT(obd.FrOBDActual->TlActual->Count(), 20);
    obd.hide();
}

}  // namespace
