/*
 * Runs the window that reports the movement of a fixed set of vehicles over a chosen interval,
 * with their tracks on a map, the text beside it and a way to save it as PDF. The constructor
 * builds the controls and stores the vehicle codes, then FormCreate restores the saved layout and
 * activates the map and the interval. User actions lead to MakeReport, whose flag decides whether
 * the tracks are drawn again or only the text is renewed. The PDF takes its own path through
 * BtPDFClick. Exceptions raised while a report is made go to HandleExceptionPtr instead of
 * escaping into Qt's event loop.
 */
#include "map/ReportMoveForm.h"

#include "common/FormatREditClass.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "domain/Employee.h"
#include "domain/Vehicle.h"
#include "link/Clientsettings.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"
#include "map/MapFrame.h"
#include "map/Reportmoveengine.h"
#include "platform/Exception.h"
#include "platform/Notice.h"
#include "ui/DateIntervalFrame.h"
#include "ui/DmResource.h"
#include "ui/ParametersEditForm.h"
#include "ui/SysTextForm.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Serves both as the splitter's object name and as the name its width is stored under, so changing
// it loses the width users have saved.
const QString SplitterName = QStringLiteral("SplMain");

// Gives an empty string when the user cancels, which BtPDFClick takes as the end of the operation.
UnicodeString AskPdfName(QWidget* parent)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить отчёт в PDF"),
                                        QDir::home().filePath(QStringLiteral("Отчёт по движению.pdf")),
                                        QStringLiteral("Документ PDF (*.pdf)"));
}

// A dialog that did not become Ready is not shown and gives 0, which BtParamsClick treats like any
// result other than mrOk: no new report.
int ShowSettingsDialog(QWidget* parent)
{
    TFmParametersEdit dialog(2, parent);
    if (!dialog.Ready)
        return 0;
    return dialog.ShowModal();
}

}  // namespace

TFmReportMove::TFmReportMove(QObject* owner, const TCodes& codes, IMapPage* page)
    : TFmBase(owner, QStringLiteral("FmReportMove"))
{
    setWindowTitle(QStringLiteral("Пройденный путь"));
    setMinimumSize(840, 400);
    resize(824, 545);
    // The file dialog, the document opener and the settings dialog are called through members, so
    // another function can take their place. The click handlers check each for being empty before
    // the call.
    AskPdfFileName = AskPdfName;
    OpenDocument = [](const UnicodeString& name) { QDesktopServices::openUrl(QUrl::fromLocalFile(name)); };
    ShowReportSettings = ShowSettingsDialog;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    PnInterval = new QWidget(this);
    PnInterval->setObjectName(QStringLiteral("PnInterval"));
    PnInterval->setFixedHeight(46);
    auto* top = new QHBoxLayout(PnInterval);
    top->setContentsMargins(4, 4, 8, 4);
    FrInterval = new TFrDateInterval(this, PnInterval, QStringLiteral("FrInterval"));
    BtMake = new QPushButton(QStringLiteral("Показать"), PnInterval);
    BtMake->setObjectName(QStringLiteral("BtMake"));
    top->addWidget(FrInterval, 1);
    top->addWidget(BtMake, 0, Qt::AlignRight | Qt::AlignVCenter);
    root->addWidget(PnInterval);

    SplMain = new QSplitter(Qt::Horizontal, this);
    SplMain->setObjectName(SplitterName);
    SplMain->setOpaqueResize(true);
    SplMain->setChildrenCollapsible(false);
    PnMap = new QWidget(SplMain);
    PnMap->setObjectName(QStringLiteral("PnMap"));
    auto* mapLay = new QVBoxLayout(PnMap);
    mapLay->setContentsMargins(0, 0, 0, 0);
    FrMap = new TFrMap(this, page, QStringLiteral("FrMap"));
    FrMap->setParent(PnMap);
    mapLay->addWidget(FrMap);
    PnReport = new QWidget(SplMain);
    PnReport->setObjectName(QStringLiteral("PnReport"));
    PnReport->setMinimumWidth(150);
    auto* repLay = new QVBoxLayout(PnReport);
    repLay->setContentsMargins(0, 0, 0, 0);
    FREReport = new TFormatREdit(PnReport);
    FREReport->setObjectName(QStringLiteral("FREReport"));
    FREReport->setReadOnly(true);
    FREReport->setLineWrapMode(QTextEdit::NoWrap);
    FREReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FREReport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FREReport->setFont(MakeFont(QStringLiteral("Tahoma"), -15));
    repLay->addWidget(FREReport);
    SplMain->addWidget(PnMap);
    SplMain->addWidget(PnReport);
    // Extra width goes to the map when the window grows; the report pane keeps its own.
    SplMain->setStretchFactor(0, 1);
    SplMain->setStretchFactor(1, 0);
    // Provisional sizes: FormCreate sets them again from the stored width.
    SplMain->setSizes({824 - reportWidth_, reportWidth_});
    root->addWidget(SplMain, 1);

    PnButtons = new QWidget(this);
    PnButtons->setObjectName(QStringLiteral("PnButtons"));
    PnButtons->setFixedHeight(40);
    auto* bottom = new QHBoxLayout(PnButtons);
    bottom->setContentsMargins(8, 6, 8, 6);
    BtPDF = new QPushButton(QStringLiteral("Сохранить отчёт в PDF"), PnButtons);
    BtPDF->setObjectName(QStringLiteral("BtPDF"));
    BtPDF->setToolTip(QStringLiteral(
        "Сформировать PDF документ с отчётом по движению за выбранный промежуток времени"));
    CBMoveType = new QComboBox(PnButtons);
    CBMoveType->setObjectName(QStringLiteral("CBMoveType"));
    // The index of the chosen item is passed to the report engine as the track type and is set
    // from rmtFiltered below, so the order of the items must match those constants.
    CBMoveType->addItems({QStringLiteral("Все точки"), QStringLiteral("Новый алгоритм")});
    CBMoveType->hide();
    BtClose = new QPushButton(QStringLiteral("Закрыть"), PnButtons);
    BtClose->setObjectName(QStringLiteral("BtClose"));
    BtParams = new QToolButton(PnButtons);
    BtParams->setObjectName(QStringLiteral("BtParams"));
    BtParams->setText(QStringLiteral("..."));
    // The button opens the report settings, so its hint names them.
    BtParams->setToolTip(QStringLiteral("Параметры отчёта"));
    bottom->addWidget(BtPDF);
    bottom->addWidget(CBMoveType);
    bottom->addStretch(1);
    bottom->addWidget(BtClose);
    bottom->addWidget(BtParams);
    root->addWidget(PnButtons);
    CancelButton = BtClose;

    connect(BtMake, &QPushButton::clicked, this, [this] { BtMakeClick(); });
    connect(BtPDF, &QPushButton::clicked, this, [this] { BtPDFClick(); });
    connect(BtClose, &QPushButton::clicked, this, [this] { BtCloseClick(); });
    connect(BtParams, &QToolButton::clicked, this, [this] { BtParamsClick(); });
    connect(CBMoveType, &QComboBox::currentIndexChanged, this, [this] { CBMoveTypePropertiesChange(); });

    // Selecting the filtered track is the window's start, not a request for a report.
    CBMoveType->show();
    // The change signal is already connected and is emitted from within setCurrentIndex. Without
    // the flag the handler would make a report before codes_ is set and FormCreate has run.
    swallowMoveTypeChange_ = true;
    CBMoveType->setCurrentIndex(rmtFiltered);
    swallowMoveTypeChange_ = false;

    // Stays false until FormCreate gets to its end, so a failure while activating leaves the
    // window marked as not ready.
    Ready = false;
    codes_ = codes;
    FrMap->ShowVehicles = false;
    // A marker can change the interval only when the report covers a single vehicle; with several
    // the callback is not installed.
    if (codes_.size() == 1)
        FrMap->SetOnIntervalChangeByMarker(
            [this](TDateTime from, TDateTime to) { IntervalChangedByMarker(from, to); });

    QStringList regNums;
    if (TGenericData::TblVehicle)
        for (int32_t code : codes_)
            regNums << TGenericData::TblVehicle->GetRegNum(code);
    setWindowTitle(windowTitle() + QStringLiteral(" для ТС ") + regNums.join(QStringLiteral(", ")));

    FormCreate();
}

// The width is saved first, while the splitter still exists: child widgets are deleted only after
// this body, by the base class. Errors from the map are caught here because an exception leaving a
// destructor ends the program.
TFmReportMove::~TFmReportMove()
{
    FormDestroy();
    try {
        FrMap->SetActive(false);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
    Ready = false;
    codes_.clear();
}

void TFmReportMove::FormCreate()
{
    // Assigned before Activate, so a change raised during activation already leads to a report;
    // for the same reason the map is activated before the interval.
    FrInterval->OnChange = [this](QObject*) { BtMakeClick(); };
    try {
        ApplyStyle();
        // The stored width is raised to at least 150, the minimum of the report pane, and the map
        // gets the rest. In a window 840 wide a stored 300 gives 540 and 300, while a stored 90
        // becomes 150 and leaves 690.
        reportWidth_ = std::max(150, ReadRegInt(objectName(), SplitterName, reportWidth_));
        SplMain->setSizes({std::max(0, this->width() - reportWidth_), reportWidth_});
        FrMap->SetActive(true);
        FrInterval->Activate();
        Ready = true;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmReportMove::FormDestroy()
{
    // Lets the method be called more than once while the width is written only the first time.
    if (destroyed_)
        return;
    destroyed_ = true;
    // A splitter that was never laid out has no sizes of its own: the width read at creation stays.
    const int width = SplMain->isVisible() || SplMain->testAttribute(Qt::WA_WState_ExplicitShowHide)
                          ? SplMain->sizes().value(1)
                          : 0;
    // A width of 0 means that no usable size was found, and value(1) also gives 0 if the splitter
    // has no second pane. The width from creation is then written back, so the stored setting is
    // not lost.
    WriteRegInt(objectName(), SplitterName, width > 0 ? width : reportWidth_);
}

// Built afresh for each report, so it picks up the current settings, tables and operator. The
// pointers are borrowed from the shared data. If the lookup of the name throws an Exception, the
// name stays empty and the report is still made.
TMoveStatContext TFmReportMove::ReportContext() const
{
    TMoveStatContext c;
    c.Settings = TCData::Settings;
    c.Vehicles = TGenericData::TblVehicle;
    if (TGenericData::TblEmployee) {
        try {
            c.OperatorName = TGenericData::TblEmployee->GetName(TCData::GetOperator());
        } catch (const Exception&) {
        }
    }
    return c;
}

void TFmReportMove::ApplyStyle()
{
    if (TCData::CStyle)
        FREReport->SetColor(TCData::CStyle->csBackReport.Color);
    RefreshView();
}

void TFmReportMove::RefreshView()
{
    if (TCData::Settings && FREReport->FontHeight() != TCData::Settings->FontHeight)
        FREReport->SetFontHeight(TCData::Settings->FontHeight);
    FREReport->Refresh();
}

// Makes the text for the current interval and track type, and draws the tracks too if asked. Equal
// bounds are accepted; reversed ones show a message and leave the previous report on display.
void TFmReportMove::MakeReport(bool drawTracks)
{
    const TDateTime to = FrInterval->DateTo();
    const TDateTime from = FrInterval->DateFrom();
    if (to - from < 0) {
        if (FmSysText)
            FmSysText->ShowText(
                QStringLiteral("Неверно указан временной диапазон (конечное время превышает начальное)"),
                IDI_HAND, 0, 0, false);
        return;
    }
    try {
        // Checked before ReportContext is used, so both pointers in the context are set when the
        // engine gets it. The throw is caught below and reported like any other failure.
        if (!TGenericData::TblVehicle || !TCData::Settings)
            throw Exception(QStringLiteral("Нет данных для отчёта"));
        // Stays empty when only the text is wanted, so ShowTrack is not reached and the map keeps
        // what it shows.
        TDrawTrack draw;
        if (drawTracks)
            draw = [this](int32_t code, const TMoveList* moves) { return FrMap->ShowTrack(code, moves); };
        const UnicodeString text = MakeMoveReport(ReportContext(), codes_, CBMoveType->currentIndex(), from,
                                                  to, draw);
        // Reached only when the whole report was made, so a failure leaves the earlier text in
        // place.
        FREReport->SetText(text);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmReportMove::IntervalChangedByMarker(TDateTime from, TDateTime to)
{
    // Both ends are set before the report is made, as MakeReport reads the interval back from the
    // frame. The track whose marker moved is not drawn again.
    FrInterval->SetDateFrom(from);
    FrInterval->SetDateTo(to);
    MakeReport(false);
}

void TFmReportMove::BtMakeClick()
{
    MakeReport(true);
}

void TFmReportMove::CBMoveTypePropertiesChange()
{
    if (swallowMoveTypeChange_)
        return;
    MakeReport(true);
}

void TFmReportMove::BtParamsClick()
{
    int result = 0;
    try {
        result = ShowReportSettings ? ShowReportSettings(this) : 0;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
    // Runs whatever the dialog returned, even after an error, so that a changed font height is
    // applied. Only mrOk makes the text again, and the tracks stay as drawn.
    RefreshView();
    if (result == mrOk)
        MakeReport(false);
}

void TFmReportMove::BtCloseClick()
{
    // A modal window is ended through its result, which its caller receives as mrCancel; otherwise
    // the window is simply closed.
    if (IsModal())
        SetModalResult(mrCancel);
    else
        close();
}

// Makes the report anew from the current interval and track type instead of saving the text on
// display. An empty file name ends it quietly.
void TFmReportMove::BtPDFClick()
{
    try {
        const TDateTime to = FrInterval->DateTo();
        const TDateTime from = FrInterval->DateFrom();
        if (to - from < 0) {
            if (FmSysText)
                FmSysText->ShowText(
                    QStringLiteral("Неверно указан временной диапазон (конечное время превышает начальное)"),
                    IDI_HAND, 0, 0, false);
            return;
        }
        UnicodeString name = AskPdfFileName ? AskPdfFileName(this) : UnicodeString();
        if (name.isEmpty())
            return;
        // The check ignores case: "trip" becomes "trip.pdf", while "trip.PDF" is kept as it is.
        if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            name += QStringLiteral(".pdf");
        const int height = TCData::Settings ? TCData::Settings->FontHeight : -14;
        // The name is replaced by the one the engine returns, and that is the document opened; an
        // empty result opens nothing.
        name = MakeMoveReportPdf(ReportContext(), codes_, CBMoveType->currentIndex(), from, to, name, height);
        if (!name.isEmpty() && OpenDocument)
            OpenDocument(name);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}
