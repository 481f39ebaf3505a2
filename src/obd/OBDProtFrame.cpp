/*
 * Shows a vehicle's stored OBD readings for a date interval, narrowed by a checklist of
 * parameters. SetActive(true) needs VCode; it restores the splitter, fills the checklist and then
 * starts the interval frame. The button, the menu and interval changes end in the Act...Execute
 * methods, which turn the checks into a set of codes, or null for all, and pass it to ShowHistory.
 * ActionListUpdate derives what is enabled from active_, the checks and the focused item; it has
 * to be called by hand after changes made with the list's signals blocked.
 */
#include "obd/OBDProtFrame.h"

#include "common/Visualgadget.h"
#include "common/VisualgadgetWidgets.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "domain/Vehicle.h"
#include "link/Clientsettings.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"
#include "obd/Obdarray.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Splash.h"
#include "ui/ControlPlacement.h"
#include "ui/DateIntervalFrame.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int TagRole = Qt::UserRole;

// A disabled item stands for a parameter the vehicle has no latest value for. The check helpers
// and the query skip such items.
bool ItemEnabled(const QListWidgetItem* item)
{
    return (item->flags() & Qt::ItemIsEnabled) != 0;
}

// One OBD reading, copied out of the vehicle table.
struct TOBDReading {
    int32_t Code;
    TDateTime Time;
    TBinData Value;
};

}  // namespace

TFrOBDProt::TFrOBDProt(QObject* owner, QWidget* parent, const QString& name) : TFrame(owner, parent, name)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    PnInterval = new QWidget(this);
    PnInterval->setObjectName(QStringLiteral("PnInterval"));
    PnInterval->setFixedHeight(46);
    auto* top = new QHBoxLayout(PnInterval);
    top->setContentsMargins(4, 4, 8, 4);
    FrInterval = new TFrDateInterval(this, PnInterval, QStringLiteral("FrInterval"));
    BtMake = new QPushButton(QStringLiteral("Применить"), PnInterval);
    BtMake->setObjectName(QStringLiteral("BtMake"));
    BtMake->setFixedSize(200, 25);
    top->addWidget(FrInterval, 1);
    top->addWidget(BtMake, 0, Qt::AlignRight | Qt::AlignVCenter);
    root->addWidget(PnInterval);

    SplAll = new QSplitter(Qt::Horizontal, this);
    SplAll->setObjectName(QStringLiteral("SplAll"));
    SplAll->setHandleWidth(3);
    SplAll->setChildrenCollapsible(false);
    PnAllFilter = new QWidget(SplAll);
    PnAllFilter->setObjectName(QStringLiteral("PnAllFilter"));
    PnAllFilter->setMinimumWidth(200);
    auto* fl = new QVBoxLayout(PnAllFilter);
    fl->setContentsMargins(0, 0, 0, 0);
    CLBParamFilter = new QListWidget(PnAllFilter);
    CLBParamFilter->setObjectName(QStringLiteral("CLBParamFilter"));
    CLBParamFilter->setFont(MakeFont(QStringLiteral("Tahoma"), -11, true));
    CLBParamFilter->setContextMenuPolicy(Qt::CustomContextMenu);
    fl->addWidget(CLBParamFilter);
    PnAllBody = new QWidget(SplAll);
    PnAllBody->setObjectName(QStringLiteral("PnAllBody"));
    auto* bl = new QVBoxLayout(PnAllBody);
    bl->setContentsMargins(0, 0, 0, 0);
    TlOBD = new TcxTreeList(PnAllBody);
    TlOBD->setObjectName(QStringLiteral("TlOBD"));
    bl->addWidget(TlOBD);
    SplAll->addWidget(PnAllFilter);
    SplAll->addWidget(PnAllBody);
    SplAll->setStretchFactor(1, 1);
    SplAll->setSizes({250, 500});
    root->addWidget(SplAll, 1);

    Columns = SetupOBDList(TlOBD, QStringLiteral("cx"), true);
    // Replaces the fixed height of 30 set by SetupOBDList with one that follows the font height in
    // the settings, or -14 when there are no settings.
    TlOBD->SetDefaultRowHeight(GetRowHeight(false, TCData::Settings ? TCData::Settings->FontHeight : -14));

    ActShowSelected = new QAction(QStringLiteral("Применить"), this);
    ActShowCurrent = new QAction(QStringLiteral("Отметить и показать выбранный"), this);
    ActSelectAll = new QAction(QStringLiteral("Отметить все"), this);
    ActDeselectAll = new QAction(QStringLiteral("Снять отметку со всех"), this);
    PMFilter = new QMenu(this);
    PMFilter->setObjectName(QStringLiteral("PMFilter"));
    PMFilter->addAction(ActShowSelected);
    PMFilter->addSeparator();
    QAction* current = PMFilter->addAction(ActShowCurrent->text());
    QAction* all = PMFilter->addAction(QStringLiteral("Отметить и показать все"));
    PMFilter->addSeparator();
    QAction* clear = PMFilter->addAction(QStringLiteral("Очистить"));
    // The menu items show their own captions but follow their actions.
    auto follow = [](QAction* item, QAction* action) {
        QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
        QObject::connect(action, &QAction::changed, item,
                         [item, action] { item->setEnabled(action->isEnabled()); });
        item->setEnabled(action->isEnabled());
    };
    follow(current, ActShowCurrent);
    follow(all, ActSelectAll);
    follow(clear, ActDeselectAll);

    connect(ActShowSelected, &QAction::triggered, this, [this] { ActShowSelectedExecute(); });
    connect(ActShowCurrent, &QAction::triggered, this, [this] { ActShowCurrentExecute(); });
    connect(ActSelectAll, &QAction::triggered, this, [this] { ActSelectAllExecute(); });
    connect(ActDeselectAll, &QAction::triggered, this, [this] { ActDeselectAllExecute(); });
    connect(BtMake, &QPushButton::clicked, ActShowSelected, &QAction::trigger);
    connect(CLBParamFilter, &QListWidget::itemChanged, this, [this] { ActionListUpdate(); });
    connect(CLBParamFilter, &QListWidget::currentItemChanged, this, [this] { ActionListUpdate(); });
    // For a scrolling widget such as this list the position arrives in viewport coordinates, so it
    // is the viewport that maps it to the screen.
    connect(CLBParamFilter, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PMFilter->popup(CLBParamFilter->viewport()->mapToGlobal(at)); });
    // A changed interval runs the query directly, not through the action.
    FrInterval->OnChange = [this](QObject*) { ActShowSelectedExecute(); };
    // The frame is still inactive, so this starts with the four actions and the button disabled.
    ActionListUpdate();
}

TFrOBDProt::~TFrOBDProt()
{
    try {
        SetActive(false);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

int TFrOBDProt::FilterWidth() const
{
    // Falls back to the panel's own width when the splitter reports no sizes.
    return SplAll->sizes().value(0, PnAllFilter->width());
}

// Keeps at least 200 pixels for the filter. The total is raised when the splitter is narrower than
// both parts need: width 250 in a splitter 100 wide gives a total of 450 and sizes of 250 and 200.
void TFrOBDProt::SetFilterWidth(int width)
{
    const int total = std::max(SplAll->width(), width + 200);
    SplAll->setSizes({std::max(200, width), std::max(0, total - width)});
}

// Activation restores the filter width under the same two names that deactivation stores it under,
// with the current width as default. A missing vehicle code throws before anything is touched, so
// the frame stays inactive.
void TFrOBDProt::SetActive(bool value)
{
    if (value == active_)
        return;
    if (value) {
        if (VCode == -1)
            throw Exception(QStringLiteral("Не указан код ТС!"));
        SetFilterWidth(ReadRegInt(objectName(), SplAll->objectName(), FilterWidth()));
        FillFilterList();
        // Set before the interval frame starts, so that if it reports a change at once,
        // ActionListUpdate already sees an active frame.
        active_ = true;
        FrInterval->Activate();
    } else {
        WriteRegInt(objectName(), SplAll->objectName(), FilterWidth());
        SaveColumnsLayout(TlOBD);
        ClearTreeList(TlOBD, QStringLiteral("Очистка протокола OBD"));
        active_ = false;
    }
    ActionListUpdate();
}

// Rebuilds the checklist from the registry with everything unchecked. Signals are blocked because
// each change of flags or check state would otherwise run ActionListUpdate on a half-filled list.
// Without a vehicle table the map stays empty, so each item is disabled and enabledCount_ is 0.
void TFrOBDProt::FillFilterList()
{
    CLBParamFilter->setEnabled(false);
    const QSignalBlocker block(CLBParamFilter);
    CLBParamFilter->clear();
    enabledCount_ = 0;
    TOBDActualMap actual;
    if (TGenericData::TblVehicle)
        actual = TGenericData::TblVehicle->GetOBDAllActualData(VCode);
    // The registry keeps one shared cursor for this walk; starting another walk inside the loop
    // would disturb it.
    for (TOBDParam* p = TOBDArray::GetFirst(); p; p = TOBDArray::GetNext()) {
        // The caption is chosen much as AddOBDValueRows chooses a row title, so the filter and the
        // history name a parameter alike.
        UnicodeString text = p->GetValueCount() > 1 ? p->GetGroupTitle() : UnicodeString();
        if (text.isEmpty())
            text = p->GetName(0);
        auto* item = new QListWidgetItem(text, CLBParamFilter);
        item->setData(TagRole, int(p->GetCode()));
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
        if (actual.count(int32_t(p->GetCode())) == 0)
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        else
            ++enabledCount_;
    }
    // Sorting by caption is harmless to lookups, since the code travels with the item under
    // TagRole and not by position.
    CLBParamFilter->sortItems();
    CLBParamFilter->setEnabled(true);
}

QListWidgetItem* TFrOBDProt::FilterItem(int code) const
{
    for (int i = 0; i < CLBParamFilter->count(); ++i)
        if (CLBParamFilter->item(i)->data(TagRole).toInt() == code)
            return CLBParamFilter->item(i);
    return nullptr;
}

// Disabled items start unchecked and the check helpers pass over them, so the result can be
// compared with enabledCount_.
int TFrOBDProt::CheckedCount() const
{
    int n = 0;
    for (int i = 0; i < CLBParamFilter->count(); ++i)
        n += CLBParamFilter->item(i)->checkState() == Qt::Checked;
    return n;
}

// Queries the readings, copies them, then adds their rows under a progress window that can be
// aborted. Exceptions are passed on once the list and the filter are usable again, and the callers
// report them.
void TFrOBDProt::ShowHistory(const TCodes* codes)
{
    TSplash splash(QStringLiteral("Получение протокола OBD..."), sfAbortButton | sfProgressBar);
    splash.SetProgress(0);
    // Messages are handled during the load, so the filter is locked to keep the checks from
    // changing meanwhile.
    CLBParamFilter->setEnabled(false);
    TlOBD->BeginUpdate();
    try {
        TlOBD->Clear();
        // The readings are copied before the progress window lets messages through: a change packet
        // applied meanwhile may change the vehicle's table.
        std::vector<TOBDReading> readings;
        if (TGenericData::TblVehicle) {
            // The interval is chosen in local time while readings are stored in UTC, so both ends
            // are converted before the query.
            const TDateTime from = LocalToUTC(FrInterval->DateFrom());
            const TDateTime to = LocalToUTC(FrInterval->DateTo());
            const TProtRecList records = TGenericData::TblVehicle->GetOBDFilter(VCode, from, to, codes);
            readings.reserve(records.size());
            // Records of another type are skipped; only the code, time and value are kept, not the
            // pointer into the table.
            for (const TProtRec* rec : records)
                if (const auto* obd = dynamic_cast<const TOBD*>(rec))
                    readings.push_back({obd->PARAMETER_TYPE, obd->Time, obd->VALUE});
        }
        // One progress step covers a hundredth of the readings, rounded up and never below 1. For
        // 250 readings the step is 3 and the bar ends at 250 / 3 = 83; for 40 it is 1 and the bar
        // ends at 40. Rounding up keeps it from passing 100.
        const int step = std::max<int>(1, int(std::ceil(double(readings.size()) * 0.01)));
        int shown = 0;
        int n = 0;
        for (const TOBDReading& r : readings) {
            // Aborting keeps the rows added so far, and the list still scrolls to the last of
            // them.
            if (splash.CheckAbort(caoSplashOnly)) {
                splash.Hide();
                break;
            }
            ++n;
            if (shown < n / step) {
                ++shown;
                splash.SetProgress(shown);
            }
            AddOBDValueRows(TlOBD, Columns, r.Code, r.Time, r.Value, true);
        }
        if (TlOBD->Count() > 0)
            TlOBD->scrollTo(TlOBD->IndexOfNode(TlOBD->Items(TlOBD->Count() - 1)));
    } catch (...) {
        TlOBD->EndUpdate();
        CLBParamFilter->setEnabled(true);
        throw;
    }
    TlOBD->EndUpdate();
    CLBParamFilter->setEnabled(true);
}

// Collects the codes of the checked, enabled items and queries them. The filter is unlocked and
// the actions are refreshed after a failure too, because the exception is handled inside.
void TFrOBDProt::ActShowSelectedExecute()
{
    CLBParamFilter->setEnabled(false);
    try {
        TCodes set;
        for (int i = 0; i < CLBParamFilter->count(); ++i) {
            const QListWidgetItem* item = CLBParamFilter->item(i);
            if (ItemEnabled(item) && item->checkState() == Qt::Checked)
                set.insert(item->data(TagRole).toInt());
        }
        ShowHistory(&set);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
    CLBParamFilter->setEnabled(true);
    ActionListUpdate();
}

// Checks the one item with this code and unchecks the other enabled ones. With signals blocked the
// actions do not follow by themselves; the caller updates them once at the end.
void TFrOBDProt::ShowOnly(int code)
{
    const QSignalBlocker block(CLBParamFilter);
    for (int i = 0; i < CLBParamFilter->count(); ++i) {
        QListWidgetItem* item = CLBParamFilter->item(i);
        if (ItemEnabled(item))
            item->setCheckState(item->data(TagRole).toInt() == code ? Qt::Checked : Qt::Unchecked);
    }
}

void TFrOBDProt::CheckAll(bool checked)
{
    const QSignalBlocker block(CLBParamFilter);
    for (int i = 0; i < CLBParamFilter->count(); ++i) {
        QListWidgetItem* item = CLBParamFilter->item(i);
        if (ItemEnabled(item))
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void TFrOBDProt::ActShowCurrentExecute()
{
    CLBParamFilter->setEnabled(false);
    try {
        // With no current item neither the checks nor the rows change.
        if (QListWidgetItem* item = CLBParamFilter->currentItem()) {
            const int code = item->data(TagRole).toInt();
            ShowOnly(code);
            const TCodes set{code};
            ShowHistory(&set);
        }
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
    CLBParamFilter->setEnabled(true);
    ActionListUpdate();
}

void TFrOBDProt::ActSelectAllExecute()
{
    CLBParamFilter->setEnabled(false);
    try {
        CheckAll(true);
        // Null asks for every code, not just the checked ones, so readings of parameters outside
        // the enabled items may come too; those without a decoder add no rows.
        ShowHistory(nullptr);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
    CLBParamFilter->setEnabled(true);
    ActionListUpdate();
}

void TFrOBDProt::ActDeselectAllExecute()
{
    CLBParamFilter->setEnabled(false);
    try {
        CheckAll(false);
        // With nothing checked the rows are simply emptied, without a new query.
        ClearTreeList(TlOBD, QStringLiteral("Очистка протокола OBD"));
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
    CLBParamFilter->setEnabled(true);
    ActionListUpdate();
}

// Nothing is enabled while the frame is inactive. "Select all" is off once the checks reach
// enabledCount_: with 12 enabled items it is available at 11 checks and disabled at 12. The button
// is not tied to its action, so its state is copied at the end.
void TFrOBDProt::ActionListUpdate()
{
    const int checked = CheckedCount();
    const QListWidgetItem* focused = CLBParamFilter->currentItem();
    ActShowSelected->setEnabled(active_ && checked > 0);
    ActDeselectAll->setEnabled(active_ && checked > 0);
    ActShowCurrent->setEnabled(active_ && focused && ItemEnabled(focused));
    ActSelectAll->setEnabled(active_ && checked != enabledCount_);
    BtMake->setEnabled(ActShowSelected->isEnabled());
}
