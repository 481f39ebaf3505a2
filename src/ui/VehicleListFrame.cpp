/*
 * Shows the vehicles of a table as rows of a tree list, with a search box above it, and reports
 * the selection through OnActivate and OnDeactivateAll. Loading first collects the texts of the
 * rows (PrepareRows, RowTexts) and then creates the nodes (FillRows, PutRow). rowCodes_ and rows_
 * form one index in two parallel vectors sorted by code, and FindIndex searches it for changes and
 * selection calls. While the frame is active, OnDataChange updates, adds or removes single rows;
 * it opens a cell batch that OnEndUpdate has to close. source_ is the table being shown, and the
 * main vehicle table takes its place when none was set.
 */
#include "ui/VehicleListFrame.h"

#include "common/GraphicsQt.h"
#include "common/Utilslib.h"
#include "common/Visualgadget.h"
#include "common/VisualgadgetWidgets.h"
#include "data/Clientdata.h"
#include "data/Clientgadget.h"
#include "data/Genericdata.h"
#include "domain/VehicleLite.h"
#include "link/Clientsettings.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"
#include "platform/ComboItems.h"
#include "platform/Exception.h"
#include "platform/Splash.h"
#include "platform/TagText.h"
#include "ui/ControlPlacement.h"
#include "ui/DmResource.h"
#include "ui/ParametersEditForm.h"
#include "ui/Searchengine.h"
#include "ui/SysTextForm.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <typeinfo>

namespace {

constexpr TFldId fiName = 2002;
constexpr TFldId fiContract = 2008;
constexpr TFldId fiAutoModel = 2010;
constexpr TFldId fiRegNumber = 2012;
constexpr TFldId fiContractNumber = 2214;

// Changes that carry this code are ignored by OnDataChange.
constexpr int kSystemObject = -100;

QFrame* MakePanel(QObject* owner, QWidget* parent, const QString& name)
{
    auto* p = CreateControl<QFrame>(owner, parent, name);
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p->setLineWidth(1);
    return p;
}

// A text the dictionaries or tables may not hold yet: empty instead of an error.
template <class F>
QString TextOrEmpty(F&& f)
{
    try {
        return f();
    } catch (const Exception&) {
        return QString();
    }
}

} // namespace

TFrVehicleList::TFrVehicleList(QObject* owner, QWidget* parent, const QString& name)
    : TFrame(owner, parent, name)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    PnSearch = MakePanel(this, this, QStringLiteral("PnSearch"));
    PnSearch->setFixedHeight(40);
    PnSearch->setToolTip(QStringLiteral("Введите название или регистрационный номер"));
    PnSearch->setAutoFillBackground(true);
    auto* sl = new QHBoxLayout(PnSearch);
    sl->setContentsMargins(5, 5, 5, 5);
    sl->setSpacing(4);
    CBText = CreateControl<QComboBox>(this, PnSearch, QStringLiteral("CBText"));
    CBText->setEditable(true);
    // Keeps the combo box from adding typed text by itself; the history is maintained by
    // BtVehicleSearchClick.
    CBText->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo box comes with a completer, which would finish the user's text from the
    // history.
    CBText->setCompleter(nullptr);
    CBText->setFont(MakeFont(QStringLiteral("Verdana"), -15, true));
    BtVehicleSearch = CreateControl<QPushButton>(this, PnSearch, QStringLiteral("BtVehicleSearch"));
    BtVehicleSearch->setText(QStringLiteral("Поиск"));
    BtVehicleSearch->setToolTip(QStringLiteral("Найти ТС по указанным параметрам"));
    BtVehicleSearch->setFont(MakeFont(QStringLiteral("Verdana"), -13));
    BtVehicleSearch->setFixedSize(70, 25);
    BtVehicleSearch->setEnabled(false);
    BtParam = CreateControl<QPushButton>(this, PnSearch, QStringLiteral("BtParam"));
    BtParam->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    BtParam->setToolTip(QStringLiteral("Параметры поиска"));
    BtParam->setFont(MakeFont(QStringLiteral("Verdana"), -13));
    BtParam->setFixedSize(25, 25);
    sl->addWidget(CBText, 1);
    sl->addWidget(BtVehicleSearch);
    sl->addWidget(BtParam);
    outer->addWidget(PnSearch);

    PnVehicles = MakePanel(this, this, QStringLiteral("PnVehicles"));
    auto* vl = new QVBoxLayout(PnVehicles);
    vl->setContentsMargins(1, 1, 1, 1);
    TlVehiclesList = CreateControl<TcxTreeList>(this, PnVehicles, QStringLiteral("TlVehiclesList"));
    TlVehiclesList->setFrameShape(QFrame::NoFrame);
    TlVehiclesList->setFont(MakeFont(QStringLiteral("Tahoma"), -14));
    TlVehiclesList->SetDefaultRowHeight(21);
    TlVehiclesList->SetMultiSelect(true);
    TlVehiclesList->SetColumnMoving(false);
    TlVehiclesList->setRootIsDecorated(false);
    TlVehiclesList->setExpandsOnDoubleClick(false);
    TlVehiclesList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TlVehiclesList->SetColumnAutoWidth(true);
    vl->addWidget(TlVehiclesList);
    outer->addWidget(PnVehicles, 1);

    // The columns must exist before LoadColumnsLayout and ApplyStyle run below, as both work on
    // them.
    auto column = [this](const char* n, const QString& caption, int width) {
        TcxTreeListColumn* c = TlVehiclesList->CreateColumn(QString::fromLatin1(n), caption);
        c->SetWidth(width);
        c->Moving = false;
        c->SetCaptionAlignment(2);
        return c;
    };
    cxCode = column("cxCode", QStringLiteral("#"), 43);
    cxRegNum = column("cxRegNum", QStringLiteral("Рег. номер"), 107);
    cxVehicle = column("cxVehicle", QStringLiteral("Транспортное средство"), 237);
    cxName = column("cxName", QStringLiteral("Название"), 103);
    cxContract = column("cxContract", QStringLiteral("Договор"), 120);
    cxCode->Alignment = 1;

    connect(TlVehiclesList, &TcxTreeList::SelectionChanged, this,
            [this] { TlVehiclesListSelectionChanged(); });
    connect(BtVehicleSearch, &QPushButton::clicked, this, [this] { BtVehicleSearchClick(); });
    connect(BtParam, &QPushButton::clicked, this, [this] { BtParamClick(); });
    connect(CBText, &QComboBox::editTextChanged, this, [this] { CBTextPropertiesChange(); });
    // The key presses usually arrive at the inner line edit and not at the combo box, so both are
    // watched.
    CBText->installEventFilter(this);
    if (CBText->lineEdit())
        CBText->lineEdit()->installEventFilter(this);

    LoadColumnsLayout(TlVehiclesList);
    ApplyStyle();
    history_ = std::make_unique<TComboItems>(CBText);
    LoadSearchHistory(*history_);
    {
        // Sorted once; later searches put their text first instead.
        QStringList lines;
        for (int i = 0; i < history_->Count(); ++i)
            lines << history_->Strings(i);
        lines.sort();
        // Groups the clearing and refilling into one update, which ends with this block, before
        // the edit text is reset.
        TStringsUpdate update(history_.get());
        history_->Clear();
        for (const QString& l : lines)
            history_->Add(l);
    }
    // Filling an empty combo box selects its first item; this leaves the search box blank at the
    // start.
    CBText->setEditText(QString());
}

TFrVehicleList::~TFrVehicleList()
{
    // Clearing the list changes its selection; the callbacks' targets may be gone already.
    disconnect(TlVehiclesList, &TcxTreeList::SelectionChanged, this, nullptr);
    // Dropped before the list is cleared and SetActive(false) runs, so that neither can call back
    // into the owner.
    OnActivate = nullptr;
    OnDeactivateAll = nullptr;
    // An Exception raised while saving or clearing is reported here, because it must not leave a
    // destructor.
    try {
        // The layout and the history are saved first, while the columns and the combo box are
        // still intact.
        SaveColumnsLayout(TlVehiclesList);
        SaveSearchHistory(*history_);
        ClearTreeList(TlVehiclesList, QStringLiteral("Очистка списка ТС"));
        rowCodes_.clear();
        rows_.clear();
        SetActive(false);
    } catch (const Exception& e) {
        HandleExceptionPtr(&e);
    }
}

void TFrVehicleList::ApplyStyle()
{
    if (TDMResources* r = TCData::CStyle) {
        QPalette pal = PnSearch->palette();
        pal.setColor(QPalette::Window, ToQColor(TColor(r->csBackList.Color)));
        PnSearch->setPalette(pal);
        TlVehiclesList->SetStyleSheet(&r->cxTLSList);
        // The columns keep addresses of styles inside the style resource, so the resource has to
        // outlive them or ApplyStyle has to run again with its successor.
        cxCode->ContentStyle = &r->csColCode;
        cxContract->ContentStyle = &r->csColContract;
        cxName->ContentStyle = &r->csColMain;
        cxRegNum->ContentStyle = &r->csColRegNum;
        cxVehicle->ContentStyle = &r->csColType;
    }
    TlVehiclesList->SetGridLineColor(ListGridLineColor);
    RefreshView();
}

void TFrVehicleList::RefreshView()
{
    const TCSettings* s = TCData::Settings;
    // Without settings the code column stays hidden, though its cells are filled all the same: the
    // selection and focus methods read the vehicle's code from them.
    cxCode->SetVisible(s ? s->ShowSysCode : false);
    TlVehiclesList->SetDefaultRowHeight(GetRowHeight(true, s ? s->FontHeight : TCSettings::DefFontHeight));
    TlVehiclesList->RefreshLook();
}

QString TFrVehicleList::MaskSection() const
{
    // The mask is stored under the name of the parent control, so frames in differently named
    // parents keep separate column choices.
    return ComponentName(GetParentControl(this));
}

QString TFrVehicleList::MaskValueName() const
{
    // A frame named List1, for example, uses the value List1ColumnsVisible. Despite that name, the
    // number holds the bits of the hidden columns.
    return objectName() + QStringLiteral("ColumnsVisible");
}

void TFrVehicleList::ApplyColumnMask()
{
    cxVehicle->SetVisible(GetColumnVisible(vcVehicle));
    cxName->SetVisible(GetColumnVisible(vcName));
    // hideContract_ outranks the stored choice: the column stays hidden even if the mask allows
    // it.
    cxContract->SetVisible(!hideContract_ && GetColumnVisible(vcContract));
}

void TFrVehicleList::SetActive(bool on)
{
    if (on == active_)
        return;
    if (on) {
        TCViewer::RegisterViewer(tiVehicle, this, foMain | foComputer | foNew, 0);
        // A contract that arrives after its vehicles fills in their contract cells.
        TCViewer::RegisterViewer(tiContract, this, foMain | foNew, 0);
        // The default 0 has no bit set, so every optional column shows until the user hides one.
        hidden_ = ReadRegInt(MaskSection(), MaskValueName(), 0);
        ApplyColumnMask();
        active_ = true;
        try {
            LoadVehicles();
        } catch (...) {
            // A failed load takes back the flag and both registrations before the error goes on,
            // so the frame counts as inactive and a later call can try again.
            active_ = false;
            TCViewer::DeregisterViewer(tiVehicle, this);
            TCViewer::DeregisterViewer(tiContract, this);
            throw;
        }
        return;
    }
    // Closes a cell batch that may still be open, before its nodes are removed.
    OnEndUpdate();
    // active_ is still true here, so a selection that is lost by the clearing is still reported to
    // the handlers.
    ClearRows();
    // The table is forgotten: the next activation shows the main vehicle table unless
    // SetTblVehicle is called first.
    source_ = nullptr;
    TCViewer::DeregisterViewer(tiVehicle, this);
    TCViewer::DeregisterViewer(tiContract, this);
    active_ = false;
}

bool TFrVehicleList::GetSearchEnable() const
{
    // isHidden tells whether the panel itself was hidden; isVisible would also be false while a
    // parent window is not yet shown.
    return !PnSearch->isHidden();
}

void TFrVehicleList::SetSearchEnable(bool on)
{
    PnSearch->setVisible(on);
}

void TFrVehicleList::SetTblVehicle(TTbl* table)
{
    // The frame only borrows the table, which must live as long as it is shown. While inactive the
    // pointer is just remembered for the next activation; null leads to the main vehicle table.
    source_ = table;
    if (active_)
        LoadVehicles();
}

void TFrVehicleList::SetColumnVisible(TVehicleColumn column, bool visible)
{
    // Each column is one bit. With hidden_ at 1, hiding a column of bit 4 gives 5, and showing it
    // again gives 1. Only the stored mask changes here; ChangeColumnVisible also updates the grid.
    if (!visible)
        hidden_ |= column;
    else
        hidden_ &= ~column;
    WriteRegInt(MaskSection(), MaskValueName(), hidden_);
}

void TFrVehicleList::ChangeColumnVisible(TVehicleColumn column, bool visible)
{
    SetColumnVisible(column, visible);
    switch (column) {
    case vcVehicle: cxVehicle->SetVisible(visible); break;
    case vcName: cxName->SetVisible(visible); break;
    // The choice is stored above even when hideContract_ keeps the column out of sight.
    case vcContract: cxContract->SetVisible(visible && !hideContract_); break;
    }
}

void TFrVehicleList::ClearRows()
{
    // The index is emptied before the nodes, so a selection callback during the clearing finds no
    // entry for a node that is going away.
    rowCodes_.clear();
    rows_.clear();
    TlVehiclesList->Clear();
}

TVehicle* TFrVehicleList::SourceRec(int code) const
{
    // The two known table types are asked through their own GetRecSafe. For another table, or
    // none, the result is null if there is no record or it is not a TVehicle.
    if (auto* lite = dynamic_cast<TPTblVehicleLite*>(source_))
        return lite->GetRecSafe(code);
    if (auto* v = dynamic_cast<TTblVehicle*>(source_))
        return v->GetRecSafe(code);
    return dynamic_cast<TVehicle*>(source_ ? source_->GetRec(code) : nullptr);
}

void TFrVehicleList::LoadVehicles()
{
    ClearRows();
    TSplash splash(QStringLiteral("Построение списка транспортных средств..."), 0);
    // PrepareRows finishes before a node is added, so if it throws the list stays empty rather
    // than half loaded.
    FillRows(PrepareRows());
}

TFrVehicleList::TRows TFrVehicleList::PrepareRows()
{
    if (!source_)
        source_ = TGenericData::TblVehicle;
    TCodes codes;
    // Only the light and the full vehicle table can list their codes here; another kind of table
    // ends in an exception that names its id.
    if (auto* lite = dynamic_cast<TPTblVehicleLite*>(source_))
        lite->GetCodes(&codes, true);
    else if (auto* v = dynamic_cast<TTblVehicle*>(source_))
        v->GetCodes(&codes, true);
    else
        throw Exception(QStringLiteral("Неверная таблица: ")
                        + QString::number(source_ ? int(source_->GetTblId()) : 0));
    // The texts first: a row never shows half filled, and the list's update holds no lookups.
    TRows rows;
    rows.reserve(codes.size());
    // Model texts from earlier work are dropped before the load and its own after it, since the
    // dictionaries can change in between.
    modelCache_.clear();
    for (int code : codes)
        if (TVehicle* v = SourceRec(code))
            rows.emplace_back(code, RowTexts(v));
    modelCache_.clear();
    return rows;
}

void TFrVehicleList::FillRows(const TRows& rows)
{
    // A list emptied on its own leaves no node for the lookup's entries to point at.
    if (TlVehiclesList->Count() == 0) {
        rowCodes_.clear();
        rows_.clear();
    }
    // Holds the list's updates until all nodes are in. Both the normal path and the catch call
    // EndUpdate, otherwise the list would stay locked.
    TlVehiclesList->BeginUpdate();
    try {
        // Reserves for the rows already present as well, because FillRows adds to the list and
        // does not clear it.
        rowCodes_.reserve(rowCodes_.size() + rows.size());
        rows_.reserve(rows_.size() + rows.size());
        for (const auto& [code, t] : rows)
            PutRow(TlVehiclesList->Add(), code, t);
    } catch (...) {
        TlVehiclesList->EndUpdate();
        throw;
    }
    TlVehiclesList->EndUpdate();
}

TFrVehicleList::TRowTexts TFrVehicleList::RowTexts(TVehicle* vehicle) const
{
    TRowTexts t;
    // The fields are read through source_, which therefore must be set before this is called.
    t.RegNum = source_->GetFldStr(vehicle, fiRegNumber);
    t.Name = source_->GetFldStr(vehicle, fiName);
    t.Vehicle = ModelText(source_->GetFldInt(vehicle, fiAutoModel));
    if (!hideContract_) {
        const int contract = source_->GetFldInt(vehicle, fiContract);
        // Without a contract (0 or -1) the cell says so. A contract that is named but not loaded
        // leaves the cell empty until RefillContract fills it.
        if (contract != 0 && contract != -1) {
            t.Contract = TextOrEmpty([&]() -> QString {
                TTblContract* contracts = TGenericData::TblContract;
                if (!contracts || !contracts->GetRec(contract))
                    return QString();
                return contracts->GetFldStr(contracts->GetRecSafe(contract), fiContractNumber);
            });
        } else {
            t.Contract = QStringLiteral("Отсутствует");
        }
    }
    // A deleted vehicle keeps its row and its index entry; the node is merely hidden, and a later
    // change can show it again.
    t.Visible = !vehicle->IsDeleted();
    t.Source = vehicle;
    // Recorded together with the pointer: OnDataChange uses the pointer again only while the table
    // still reports this generation.
    t.Generation = source_->Generation();
    return t;
}

QString TFrVehicleList::ModelText(int model) const
{
    // A packet's vehicles mostly share a few models: the text is made once and its copies share it.
    if (modelCache_.empty() || modelCache_.back().first != model) {
        const auto it = std::find_if(modelCache_.begin(), modelCache_.end(),
                                     [model](const auto& e) { return e.first == model; });
        if (it != modelCache_.end())
            return it->second;
        // A full cache drops the entry added first, however recently it was used. That keeps the
        // linear search short.
        if (modelCache_.size() >= kModelCacheSize)
            modelCache_.erase(modelCache_.begin());
        // A failed lookup is cached as an empty text too, so it is not repeated until the cache is
        // cleared.
        modelCache_.emplace_back(model,
                                 TextOrEmpty([&] { return GetAutoModelText(model, QStringLiteral(" ")); }));
    }
    return modelCache_.back().second;
}

void TFrVehicleList::PutCells(TcxTreeListNode* node, int code, const TRowTexts& t)
{
    node->SetValues(cxCode->Index(), code);
    node->SetValues(cxRegNum->Index(), t.RegNum);
    node->SetValues(cxVehicle->Index(), t.Vehicle);
    node->SetValues(cxName->Index(), t.Name);
    // The contract text was not collected when the column is hidden, so the cell is left alone.
    if (!hideContract_)
        node->SetValues(cxContract->Index(), t.Contract);
    node->SetVisible(t.Visible);
}

void TFrVehicleList::PutRow(TcxTreeListNode* node, int code, const TRowTexts& t)
{
    // Fills the node and then enters it in the index, keeping both vectors sorted by code and
    // equal in length.
    PutCells(node, code, t);
    const TRowRef ref{node, t.Source, t.Generation};
    if (rowCodes_.empty() || rowCodes_.back() < code) {
        rowCodes_.push_back(code); // a load comes in code order
        rows_.push_back(ref);
        return;
    }
    // With codes 3 and 8 present, code 5 finds the position of 8, index 1, and is inserted there
    // in both vectors, giving 3, 5, 8.
    const auto it = std::lower_bound(rowCodes_.begin(), rowCodes_.end(), code);
    // The position is carried over as an offset, as the two vectors are separate but share their
    // indexes. It is taken before the insertions, which invalidate iterators.
    const auto at = rows_.begin() + (it - rowCodes_.begin());
    // A code that is already present gets the new node in place of the old one; no second entry
    // arises.
    if (it != rowCodes_.end() && *it == code) {
        *at = ref;
    } else {
        rows_.insert(at, ref);
        rowCodes_.insert(it, code);
    }
}

void TFrVehicleList::FillNode(TVehicle* vehicle, TcxTreeListNode* node)
{
    TRowTexts t = RowTexts(vehicle);
    if (source_->GetRec(vehicle->Code) != vehicle) {
        // Not the table's own record: it is looked up when the row changes.
        t.Source = nullptr;
        t.Generation = 0;
    }
    PutRow(node, vehicle->Code, t);
    // This call may come outside a load or a packet, so it clears the model texts itself.
    modelCache_.clear();
}

size_t TFrVehicleList::FindIndex(int code) const
{
    // A packet names its codes in ascending order: the search gallops on from the row found last,
    // so that it stays in memory close by instead of walking the whole index each time.
    const std::vector<int>& codes = rowCodes_;
    auto first = codes.begin();
    auto last = codes.end();
    // The hint may be out of date after deletions. It is used only if it lies inside the vector
    // and before the wanted code; otherwise the whole index is searched.
    if (rowHint_ < codes.size() && codes[rowHint_] < code) {
        size_t lo = rowHint_ + 1;
        size_t step = 1;
        // The codes before lo are all below the wanted one. With codes 2, 4, 6, 8, 10, 12, 14, 16,
        // the hint on 2 and 12 wanted, lo goes 1, 2, 4 and step 1, 2, 4; then 4 + 4 passes the
        // end, and the search covers indexes 4 to 7 and finds 5.
        while (lo + step < codes.size() && codes[lo + step] < code) {
            lo += step;
            step *= 2;
        }
        first = codes.begin() + std::ptrdiff_t(lo);
        // The extra 1 takes in the element that stopped the loop, which may be the wanted one; the
        // minimum keeps the range inside the vector.
        last = codes.begin() + std::ptrdiff_t(std::min(lo + step + 1, codes.size()));
    }
    const auto it = std::lower_bound(first, last, code);
    // A miss leaves the hint where it was, so the next search still starts from the last row
    // found.
    if (it == codes.end() || *it != code)
        return kNoRow;
    rowHint_ = size_t(it - codes.begin());
    return rowHint_;
}

TcxTreeListNode* TFrVehicleList::FindRow(int code) const
{
    const size_t i = FindIndex(code);
    return i == kNoRow ? nullptr : rows_[i].Node;
}

TcxTreeListNode* TFrVehicleList::FindRowSafe(int code) const
{
    TcxTreeListNode* n = FindRow(code);
    if (!n)
        throw Exception(QStringLiteral("Объект ") + QString::number(code) + QStringLiteral(" не найден"));
    return n;
}

void TFrVehicleList::DeleteRow(int code)
{
    const size_t i = FindIndex(code);
    if (i == kNoRow)
        return;
    // The node is fetched before the erase makes the entry unavailable, and deleted last, so the
    // index no longer refers to it if the deletion changes the selection.
    TcxTreeListNode* n = rows_[i].Node;
    rowCodes_.erase(rowCodes_.begin() + std::ptrdiff_t(i));
    rows_.erase(rows_.begin() + std::ptrdiff_t(i));
    n->Delete();
}

int TFrVehicleList::GetFocusedVehicleCode() const
{
    const TcxTreeListNode* n = TlVehiclesList->FocusedNode();
    // Gives 0 when no row has the focus, whereas GetFocusedVCode gives -1.
    return n ? n->Values(cxCode->Index()).toInt() : 0;
}

int TFrVehicleList::GetFocusedVCode() const
{
    const TcxTreeListNode* n = TlVehiclesList->FocusedNode();
    // A focused node with a negative index counts as no focus as well.
    return n && n->Index() >= 0 ? n->Values(cxCode->Index()).toInt() : -1;
}

int TFrVehicleList::GetSelectedVehicles(TCodes* codes) const
{
    const std::vector<TcxTreeListNode*> sel = TlVehiclesList->SelectedNodes();
    // The set is optional: with null only the number of selected rows is returned. A given set is
    // emptied first.
    if (codes) {
        codes->clear();
        for (const TcxTreeListNode* n : sel)
            codes->insert(n->Values(cxCode->Index()).toInt());
    }
    return int(sel.size());
}

void TFrVehicleList::ActivateVehicle(int code)
{
    // Throws for a code without a row. The caller already knows about this activation, so the
    // handlers are not called for it.
    TcxTreeListNode* n = FindRowSafe(code);
    if (n->Selected())
        return;
    // Only the selection change this call causes is swallowed, also when the row cannot be selected
    // (a hidden row) and no change comes at all.
    const QScopedValueRollback<bool> guard(ownSelection_, true);
    n->SetSelected(true);
}

void TFrVehicleList::DeactivateVehicle(int code)
{
    TcxTreeListNode* n = FindRowSafe(code);
    if (!n->Selected())
        return;
    const QScopedValueRollback<bool> guard(ownSelection_, true);
    n->SetSelected(false);
}

void TFrVehicleList::DeactivateAll()
{
    // Unlike the two methods above this sets no guard, so the change is reported and
    // OnDeactivateAll runs.
    TlVehiclesList->ClearSelection();
}

void TFrVehicleList::TlVehiclesListSelectionChanged()
{
    if (!active_ || ownSelection_)
        return;
    // The selection is reported only when both handlers are set, since the second step relies on
    // the first.
    if (!OnActivate || !OnDeactivateAll)
        return;
    // The whole selection is reported afresh: everything is deactivated and then each selected row
    // is activated, so no difference to the former selection has to be worked out.
    OnDeactivateAll(this);
    for (const TcxTreeListNode* n : TlVehiclesList->SelectedNodes())
        OnActivate(this, n->Values(cxCode->Index()).toInt());
}

void TFrVehicleList::ReturnFocus()
{
    TlVehiclesList->setFocus();
}

void TFrVehicleList::ReturnFocusOnText()
{
    CBText->setFocus();
    // Puts the cursor behind the text, so that typing continues it.
    if (QLineEdit* e = CBText->lineEdit())
        e->setCursorPosition(int(e->text().size()));
}

void TFrVehicleList::CBTextPropertiesChange()
{
    BtVehicleSearch->setEnabled(!CBText->currentText().isEmpty());
}

bool TFrVehicleList::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == CBText || watched == CBText->lineEdit()) && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            BtVehicleSearchClick();
            // The key is consumed, so Enter starts the search and does not reach the line edit or
            // a default button of the window.
            return true;
        }
    }
    return TFrame::eventFilter(watched, event);
}

void TFrVehicleList::BtVehicleSearchClick()
{
    const QString text = CBText->currentText();
    if (SearchTreeList(TlVehiclesList, text, cxRegNum->Index(), false)) {
        QStringList lines;
        for (int i = 0; i < history_->Count(); ++i)
            lines << history_->Strings(i);
        // A text that was found moves to the front without duplicates: searching B in a history of
        // A, B, C leaves B, A, C. A text that was not found is not added.
        lines.removeAll(text);
        lines.prepend(text);
        {
            TStringsUpdate update(history_.get());
            history_->Clear();
            for (const QString& l : lines)
                history_->Add(l);
        }
        // Refilling the combo box changes its edit text, so the searched text is put back.
        CBText->setEditText(text);
    } else if (FmSysText) {
        TFont font;
        int color = 0;
        if (TDMResources* r = TCData::CStyle) {
            font = TextStyleFont(r->csColRegNum);
            color = r->csColRegNum.TextColor;
        }
        // The user's text is quoted before it goes between tags, so it shows as it was typed.
        FmSysText->ShowText(FormatTagTextColor(TColor(color), QuoteTagText(text), &font)
                                + QStringLiteral("<COLOR=Black>") + QStringLiteral(" в списке ТС не найдено"),
                            0x7F01, 0, 0, false);
    }
    ReturnFocusOnText();
}

void TFrVehicleList::BtParamClick()
{
    auto* dialog = new TFmParametersEdit(3, this);
    // The dialog decides in its constructor whether it can be shown; it is deleted either way.
    if (dialog->Ready)
        dialog->ShowModal();
    delete dialog;
}

void TFrVehicleList::RefillContract(int contractCode)
{
    if (hideContract_ || !source_)
        return;
    // There is no index by contract, so every row is checked. Only the contract cell is rewritten;
    // a row whose vehicle the table no longer holds is passed over.
    for (size_t i = 0; i < rows_.size(); ++i) {
        TVehicle* v = static_cast<TVehicle*>(source_->GetRec(rowCodes_[i]));
        if (v && source_->GetFldInt(v, fiContract) == contractCode)
            rows_[i].Node->SetValues(cxContract->Index(), RowTexts(v).Contract);
    }
}

void TFrVehicleList::OnDataChange(TTblId tableId, TChangeItem item)
{
    if (!active_ || item.Code == kSystemObject)
        return;
    if (tableId == tiContract) {
        RefillContract(item.Code);
        return;
    }
    // The vehicle is no longer listed for this workstation, so its row goes whatever else changed.
    if ((item.Changes & foComputer) && TGenericData::TblVehicle
        && !TGenericData::TblVehicle->CompInList(TCData::GetComputer(), item.Code)) {
        DeleteRow(item.Code);
        return;
    }
    if (!(item.Changes & (foMain | foNew)))
        return;
    if (!source_)
        return;
    // The index stays valid down to its last use, as nothing in between adds or removes a row.
    const size_t at = FindIndex(item.Code);
    // A row's record is used again while no record of the table has been destroyed since it was
    // taken: a packet's rows then cost no table lookup.
    TVehicle* v = nullptr;
    if (at != kNoRow && rows_[at].Generation == source_->Generation()) {
        v = rows_[at].Source;
    } else {
        // A vehicle the source table does not hold (the light table of another contract) gets no row.
        TRec* rec = source_->GetRec(item.Code);
        if (!rec)
            return;
        // The tables' own records are exactly TVehicle: a type check spares the cast's class walk.
        v = typeid(*rec) == typeid(TVehicle) ? static_cast<TVehicle*>(rec) : dynamic_cast<TVehicle*>(rec);
        if (!v)
            v = SourceRec(item.Code); // fails as the table fails for a record of the wrong kind
    }
    const TRowTexts t = RowTexts(v);
    if (at != kNoRow) {
        // The first changed row of a packet opens the batch and the following ones join it;
        // OnEndUpdate closes it once for all of them.
        if (!cellBatch_) {
            TlVehiclesList->BeginCellUpdate();
            cellBatch_ = true;
        }
        TRowRef& ref = rows_[at];
        // The cells and the record reference are written directly, because PutRow would search for
        // the position again.
        PutCells(ref.Node, item.Code, t);
        ref.Source = t.Source;
        ref.Generation = t.Generation;
    } else {
        PutRow(TlVehiclesList->Add(), item.Code, t);
    }
}

void TFrVehicleList::OnEndUpdate()
{
    // The dictionaries may change between packets.
    modelCache_.clear();
    // SetActive calls this too, possibly with no batch open, so EndCellUpdate runs only to match
    // an earlier BeginCellUpdate.
    if (!cellBatch_)
        return;
    cellBatch_ = false;
    TlVehiclesList->EndCellUpdate();
}
