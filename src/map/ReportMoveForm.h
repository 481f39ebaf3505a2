#pragma once
// The movement report of a set of vehicles: the interval on top, the tracks on the window's own map,
// the report text beside it, and the move type, PDF export, report settings and closing below.
#include "map/Movestat.h"
#include "platform/Types.h"
#include "store/Dsstreamutil.h"
#include "ui/BaseForm.h"

#include <functional>

class IMapPage;
class QComboBox;
class QPushButton;
class QSplitter;
class QToolButton;
class QWidget;
class TFormatREdit;
class TFrDateInterval;
class TFrMap;

class TFmReportMove : public TFmBase {
    Q_OBJECT
public:
    // page: the page the map draws on instead of a browser control of its own (tests).
    TFmReportMove(QObject* owner, const TCodes& codes, IMapPage* page = nullptr);
    ~TFmReportMove() override;

    bool Ready = false;
    const TCodes& Codes() const { return codes_; }

    void FormCreate();
    void FormDestroy();
    void BtMakeClick();
    void BtParamsClick();
    void BtCloseClick();
    void BtPDFClick();
    void CBMoveTypePropertiesChange();

    void ApplyStyle();
    void RefreshView();
    void MakeReport(bool drawTracks);
    void IntervalChangedByMarker(TDateTime from, TDateTime to);

    // What the statistics read: the container's settings, vehicle table and operator name.
    TMoveStatContext ReportContext() const;

    // Asks the operator for the PDF file's name (empty: cancelled); replaceable by tests.
    std::function<UnicodeString(QWidget* parent)> AskPdfFileName;
    // Opens a written document with the desktop's viewer; replaceable by tests.
    std::function<void(const UnicodeString& fileName)> OpenDocument;
    // Opens the report settings; returns the modal result, or 0 when the dialog was not shown.
    std::function<int(QWidget* parent)> ShowReportSettings;

    QWidget* PnInterval;
    TFrDateInterval* FrInterval;
    QPushButton* BtMake;
    QWidget* PnMap;
    TFrMap* FrMap;
    QSplitter* SplMain;
    QWidget* PnReport;
    TFormatREdit* FREReport;
    QWidget* PnButtons;
    QPushButton* BtPDF;
    QComboBox* CBMoveType;
    QPushButton* BtClose;
    QToolButton* BtParams;

private:
    TCodes codes_;
    bool swallowMoveTypeChange_ = false;
    bool destroyed_ = false;
    int reportWidth_ = 357;
};
