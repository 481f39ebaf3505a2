/*
 * Builds a tabbed window for one vehicle and loads its data pages only when they are seen. Showing
 * the window or switching tabs leads to PageChanged, which hands the vehicle code to the page's
 * frame and activates it. An active frame ignores further activation, so returning to a tab keeps
 * its rows. Hiding or destroying the window goes through FormClose, which deactivates both frames,
 * so the next show loads afresh.
 */
#include "obd/OBDForm.h"

#include "data/Genericdata.h"
#include "domain/Vehicle.h"
#include "link/MsgHandle.h"
#include "obd/OBDActualFrame.h"
#include "obd/OBDProtFrame.h"

#include <QHideEvent>
#include <QShowEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QLabel* HeaderPanel(const QString& caption, QWidget* parent, const QString& name)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setFixedHeight(30);
    l->setAlignment(Qt::AlignCenter);
    // A label does not fill its own background by default; without this the white Window colour
    // set below would not be painted.
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, Qt::white);
    l->setPalette(pal);
    return l;
}

QWidget* Page(QTabWidget* tabs, const QString& caption, const QString& name)
{
    auto* w = new QWidget(tabs);
    w->setObjectName(name);
    tabs->addTab(w, caption);
    return w;
}

}  // namespace

TFmOBD::TFmOBD(QObject* owner, int vehicleCode) : TFmBase(owner, QStringLiteral("FmOBD")), code_(vehicleCode)
{
    setWindowTitle(QStringLiteral("Данные OBD"));
    setMinimumSize(843, 500);
    resize(827, 476);
    setFont(MakeFont(QStringLiteral("Tahoma"), -11));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    PCParams = new QTabWidget(this);
    PCParams->setObjectName(QStringLiteral("PCParams"));
    PCParams->setDocumentMode(true);
    PCParams->setFont(MakeFont(QStringLiteral("Tahoma"), -13));
    root->addWidget(PCParams);
    TSDescr = Page(PCParams, QStringLiteral("Описание"), QStringLiteral("TSDescr"));
    TSErr = Page(PCParams, QStringLiteral("Ошибки"), QStringLiteral("TSErr"));
    TSActual = Page(PCParams, QStringLiteral("Текущие показатели"), QStringLiteral("TSActual"));
    auto* al = new QVBoxLayout(TSActual);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(0);
    PnActualTop = HeaderPanel(QStringLiteral("Основные текущие показатели"), TSActual,
                              QStringLiteral("PnActualTop"));
    FrOBDActual = new TFrOBDActual(this, TSActual);
    al->addWidget(PnActualTop);
    al->addWidget(FrOBDActual, 1);
    TSOxygen = Page(PCParams, QStringLiteral("Датчик кислорода"), QStringLiteral("TSOxygen"));
    TSProt = Page(PCParams, QStringLiteral("Протокол"), QStringLiteral("TSProt"));
    auto* pl = new QVBoxLayout(TSProt);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(0);
    PnSystemTop = HeaderPanel(QStringLiteral("История по всем параметрам OBD"), TSProt,
                              QStringLiteral("PnSystemTop"));
    FrOBDProt = new TFrOBDProt(this, TSProt);
    pl->addWidget(PnSystemTop);
    pl->addWidget(FrOBDProt, 1);
    // Escape applies the history filter, as the window's cancel button.
    CancelButton = FrOBDProt->BtMake;

    // Without a vehicle table the title carries a "not found" text in place of the registration
    // number.
    setWindowTitle(windowTitle() + QStringLiteral(" для ТС ")
                   + (TGenericData::TblVehicle ? TGenericData::TblVehicle->GetRegNum(code_)
                                               : QStringLiteral("ТС не найдено")));
    connect(PCParams, &QTabWidget::currentChanged, this, [this](int i) { PageChanged(i); });
    FormCreate();
}

// Runs while the child frames still exist, since Qt deletes children later, in the base class
// destructor. After an earlier hide the frames are already inactive and nothing happens twice.
TFmOBD::~TFmOBD()
{
    FormClose();
}

void TFmOBD::FormCreate()
{
    try {
        // The signal is already connected, so it is blocked while the start page is chosen; the
        // first load comes from showEvent. Ready stays false if this step throws.
        const QSignalBlocker block(PCParams);
        PCParams->setCurrentWidget(TSActual);
        Ready = true;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

// Tab changes in a hidden window load nothing. Pages other than the two tested have no data to
// activate. Exceptions stop here because they must not travel through Qt's signal delivery.
void TFmOBD::PageChanged(int index)
{
    if (!isVisible())
        return;
    try {
        QWidget* page = PCParams->widget(index);
        if (page == TSActual)
            TSActualShow();
        else if (page == TSProt)
            TSProtShow();
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmOBD::TSActualShow()
{
    // The code must be set first: activation throws while VCode is still -1.
    FrOBDActual->VCode = code_;
    FrOBDActual->SetActive(true);
}

void TFmOBD::TSProtShow()
{
    FrOBDProt->VCode = code_;
    FrOBDProt->SetActive(true);
}

void TFmOBD::FormClose()
{
    try {
        FrOBDActual->SetActive(false);
        FrOBDProt->SetActive(false);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmOBD::showEvent(QShowEvent* e)
{
    TFmBase::showEvent(e);
    // The tab widget sends no change signal for a page that is already current, so the visible
    // page is loaded by hand.
    PageChanged(PCParams->currentIndex());
}

void TFmOBD::hideEvent(QHideEvent* e)
{
    // A modal show ends by hiding the window: the window is closed for its pages.
    FormClose();
    TFmBase::hideEvent(e);
}
