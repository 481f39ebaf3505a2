/*
 * Shows the people of a vehicle or contract in a grid, for editing in mode 0 or for picking one in
 * mode 1. SetOwner must come before anything that reads the table: it chooses PeopleTable and
 * calls Fill, which creates a row per person through FillNode. The actions work on the focused
 * visible row, change the table directly or through the person dialog, and set Modified.
 * ActionListUpdate derives captions and enabled states from the mode, the focused row and
 * ShowDeleted, so it has to run after any of these change.
 */
#include "ui/PeopleListFrame.h"

#include "common/Gadget.h"
#include "common/Visualgadget.h"
#include "data/Clientdata.h"
#include "data/Clientgadget.h"
#include "data/Genericdata.h"
#include "domain/People.h"
#include "link/Clientsettings.h"
#include "platform/Cp1251.h"
#include "platform/EditDialogs.h"
#include "platform/Exception.h"
#include "platform/TreeList.h"
#include "ui/DmResource.h"
#include "ui/PeopleEditForm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {
constexpr int32_t kGridColor = 11524010;
// Fill treats this value like 0: the vehicle has no contract to take a signer from.
constexpr int32_t kNoContract = -1;
// IsSignerRow searches the status column for this text, so it must remain part of what
// GetPeopleStatusText gives for a signer.
const QString kSignerText = QStringLiteral("Заключивший договор");
} // namespace

TFrPeopleList::TFrPeopleList(QObject* owner, QWidget* parent, const QString& name)
    : TFrame(owner, parent, name)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TlPeople = CreateControl<TcxTreeList>(this, this, QStringLiteral("TlPeople"));
    TlPeople->SetColumnMoving(false);
    TlPeople->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TlPeople->header()->setStretchLastSection(true);
    TlPeople->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(TlPeople, 1);
    auto column = [this](const char* name, const char* caption, int width) {
        TcxTreeListColumn* c = TlPeople->CreateColumn(QString::fromLatin1(name), QString::fromUtf8(caption));
        c->Moving = false;
        c->SetWidth(width);
        return c;
    };
    cxCode = column("cxCode", "#", 50);
    cxName = column("cxName", "ФИО", 200);
    cxStatus = column("cxStatus", "Статус", 150);
    cxPhone = column("cxPhone", "Телефоны", 160);
    cxAddr = column("cxAddr", "Адрес", 220);
    cxInfo = column("cxInfo", "Информация", 150);
    cxDeleted = column("cxDeleted", "Удалён", 60);
    // The column is hidden at first, yet its value is filled for each row, since the actions read
    // the deleted state from it.
    cxDeleted->SetVisible(false);

    ActionList = new TActionList(this);
    ActionList->OnUpdate = [this] { ActionListUpdate(); };
    ActAdd = ActionList->Add(
        QStringLiteral("ActAdd"), QStringLiteral("Добавить..."), [this] { ActAddExecute(); });
    ActEdit = ActionList->Add(
        QStringLiteral("ActEdit"), QStringLiteral("Изменить..."), [this] { ActEditExecute(); });
    ActDel = ActionList->Add(
        QStringLiteral("ActDel"), QStringLiteral("Удалить..."), [this] { ActDelExecute(); });
    ActShowDel = ActionList->Add(QStringLiteral("ActShowDel"), QStringLiteral("Показать удалённые..."),
                                 [this] { ActShowDelExecute(); });
    ActSelect = ActionList->Add(
        QStringLiteral("ActSelect"), QStringLiteral("Выбрать"), [this] { ActSelectExecute(); });

    // Returns the panel with its row layout, so buttons can be added to the row while SetMode
    // shows or hides the whole panel.
    auto panel = [this, layout](const char* name) {
        auto* p = CreateControl<QWidget>(this, this, QString::fromLatin1(name));
        auto* row = new QHBoxLayout(p);
        row->setContentsMargins(6, 6, 6, 6);
        layout->addWidget(p);
        return std::make_pair(p, row);
    };
    auto button = [this](QWidget* parent, QHBoxLayout* row, const char* name, QAction* action) {
        auto* b = CreateControl<QPushButton>(this, parent, QString::fromLatin1(name));
        // Keeps Enter from triggering a focused button as the automatic default when the frame
        // sits in a QDialog.
        b->setAutoDefault(false);
        if (action)
            ActionList->Bind(b, action);
        row->addWidget(b);
        return b;
    };
    auto [edit, editRow] = panel("PnEdit");
    PnEdit = edit;
    BtAdd = button(edit, editRow, "BtAdd", ActAdd);
    BtEdit = button(edit, editRow, "BtEdit", ActEdit);
    BtDel = button(edit, editRow, "BtDel", ActDel);
    editRow->addStretch(1);
    auto [select, selectRow] = panel("PnSelect");
    PnSelect = select;
    selectRow->addStretch(1);
    BtAddFromList = button(select, selectRow, "BtAddFromList", ActSelect);
    BtCancel = button(select, selectRow, "BtCancel", nullptr);
    BtCancel->setText(QStringLiteral("Отмена"));
    // The frame does not know its host, so it climbs the parent chain to the nearest TForm and
    // cancels that one. Without such a parent the click does nothing.
    connect(BtCancel, &QPushButton::clicked, this, [this] {
        for (QWidget* w = this; w; w = w->parentWidget())
            if (auto* form = qobject_cast<TForm*>(w)) {
                form->SetModalResult(mrCancel);
                return;
            }
    });

    PMPeople = new QMenu(this);
    PMPeople->setObjectName(QStringLiteral("PMPeople"));
    ActionList->AddToMenu(PMPeople, ActAdd);
    ActionList->AddToMenu(PMPeople, ActEdit);
    ActionList->AddToMenu(PMPeople, ActDel);
    PMPeople->addSeparator();
    ActionList->AddToMenu(PMPeople, ActShowDel);
    connect(TlPeople, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (Mode == 0)
            PMPeople->popup(TlPeople->viewport()->mapToGlobal(p));
    });
    // A double click runs the main action of the mode, edit in 0 and select in 1; other modes
    // ignore it.
    connect(TlPeople, &QAbstractItemView::doubleClicked, this, [this] {
        if (Mode == 0)
            ActionList->Execute(ActEdit);
        else if (Mode == 1)
            ActionList->Execute(ActSelect);
    });
    connect(TlPeople, &TcxTreeList::FocusedNodeChanged, this, [this] { ActionList->Update(); });
    // Needs the panels and actions created above, because it sets their visibility and refreshes
    // their state.
    SetMode(0);
    ApplyStyle();
}

void TFrPeopleList::ApplyStyle()
{
    ActAdd->setText(QStringLiteral("Добавить..."));
    ActEdit->setText(QStringLiteral("Изменить..."));
    ActDel->setText(QStringLiteral("Удалить..."));
    ActShowDel->setText(QStringLiteral("Показать удалённые..."));
    ActSelect->setText(QStringLiteral("Выбрать"));
    // The columns keep pointers into the shared style object, so it has to outlive them. Without
    // one, only the grid colour and the view settings below are applied.
    if (TDMResources* s = TCData::CStyle) {
        TlPeople->SetStyleSheet(&s->cxTLSList);
        cxAddr->ContentStyle = &s->csColMain;
        cxInfo->ContentStyle = &s->csColMain;
        cxName->ContentStyle = &s->csColMain;
        cxCode->ContentStyle = &s->csColCode;
        cxDeleted->ContentStyle = &s->csColCode;
        cxPhone->ContentStyle = &s->csColPhone;
        cxStatus->ContentStyle = &s->csColTitle;
    }
    TlPeople->SetGridLineColor(kGridColor);
    RefreshView();
}

// Applies the settings that affect the grid. With no settings loaded the code column is hidden and
// the row height comes from the default font height.
void TFrPeopleList::RefreshView()
{
    cxCode->SetVisible(TCData::Settings && TCData::Settings->ShowSysCode);
    const int fontHeight = TCData::Settings ? TCData::Settings->FontHeight : TCSettings::DefFontHeight;
    TlPeople->SetDefaultRowHeight(GetRowHeight(true, fontHeight));
}

// Binds the frame to its data and fills it. The vehicle's table is used when both owners are
// given, and having neither is an error.
void TFrPeopleList::SetOwner(TVehicle* vehicle, TContract* contract)
{
    if (!vehicle && !contract)
        throw Exception(QString::fromUtf8(NoOwnerText));
    Vehicle = vehicle;
    Contract = contract;
    PeopleTable = vehicle ? vehicle->GetTblPeople() : contract->GetTblPeople();
    SetMode(Mode);
    Fill();
}

// Values other than 0 and 1 leave both panels as they were, but ActionListUpdate then disables the
// add, edit, delete and select actions.
void TFrPeopleList::SetMode(int mode)
{
    Mode = mode;
    if (mode == 0 || mode == 1) {
        PnEdit->setVisible(mode == 0);
        PnSelect->setVisible(mode == 1);
    }
    ActionList->Update();
}

// Rebuilds all rows from the table. The codes are read before BeginUpdate, so a failure there
// leaves no update open.
void TFrPeopleList::Fill()
{
    TCodes codes;
    PeopleTable->GetCodes(&codes, true);
    TlPeople->BeginUpdate();
    try {
        TlPeople->Clear();
        // For a vehicle shown without a contract, the person who signed the vehicle's contract is
        // listed first. That row comes from the contract's people table, so it also needs the
        // contract's address table.
        if (!Contract && Vehicle && Vehicle->CODE_CONTRACT != 0 && Vehicle->CODE_CONTRACT != kNoContract
            && TGenericData::TblContract) {
            auto* contract
                = static_cast<TContract*>(TGenericData::TblContract->GetRec(Vehicle->CODE_CONTRACT));
            if (contract) {
                const int32_t signer = TGenericData::TblContract->GetContracted(contract);
                if (signer != 0)
                    FillNode(contract->GetTblPeople()->GetRecSafe(signer), TlPeople->Add(),
                             contract->GetTblAddress());
            }
        }
        for (int32_t code : codes)
            FillNode(PeopleTable->GetRecSafe(code), TlPeople->Add(), nullptr);
    } catch (...) {
        // Each BeginUpdate needs its EndUpdate, also when filling fails halfway.
        TlPeople->EndUpdate();
        throw;
    }
    TlPeople->EndUpdate();
    ActionList->Update();
}

// Writes one person into a row, both when filling the grid and when refreshing a row after
// deletion or restoring.
void TFrPeopleList::FillNode(const TPeople* person, TcxTreeListNode* node, const TTblAddress* addresses)
{
    node->SetValues(cxCode->Index(), person->Code);
    node->SetValues(cxName->Index(), person->GetFullName());
    node->SetValues(cxStatus->Index(), GetPeopleStatusText(person->STATUS));
    QStringList phones;
    for (const AnsiString* list : {&person->MOBILE_PHONE, &person->WORK_PHONE, &person->HOME_PHONE}) {
        bool ok = false;
        const UnicodeString text = FormatPhones(FromCp1251(*list), ok);
        // Lists that are empty or fail to format are left out, so a person with only valid mobile
        // and home phones shows those two joined by a comma.
        if (ok && !text.isEmpty())
            phones << text;
    }
    node->SetValues(cxPhone->Index(), phones.join(QStringLiteral(", ")));
    // A null table means the person belongs to the frame's own owner, whose addresses are then
    // used.
    if (!addresses)
        addresses = Vehicle ? Vehicle->GetTblAddress() : Contract->GetTblAddress();
    node->SetValues(cxAddr->Index(), GetAddressText(addresses, person->CODE_ADDRESS, true));
    node->SetValues(cxInfo->Index(), FromCp1251(person->INFO));
    node->SetValues(cxDeleted->Index(), person->IsDeleted());
    node->SetVisible(!person->IsDeleted() || ShowDeleted);
}

// Returns -1 when no visible row has focus. ActEditExecute accepts only codes above 0, because
// OpenPersonDialog takes 0 as a request for a new person.
int TFrPeopleList::FocusedCode() const
{
    TcxTreeListNode* node = FocusedVisibleNode(TlPeople);
    return node ? node->Values(cxCode->Index()).toInt() : -1;
}

bool TFrPeopleList::IsSignerRow(TcxTreeListNode* node) const
{
    return node->Texts(cxStatus->Index()).contains(kSignerText);
}

void TFrPeopleList::ActionListUpdate()
{
    TcxTreeListNode* node = FocusedVisibleNode(TlPeople);
    const bool edit = Mode == 0;
    const bool deleted = node && node->Values(cxDeleted->Index()).toBool();
    const bool signer = node && IsSignerRow(node);
    ActAdd->setEnabled(edit);
    // In a vehicle's list the signer row may come from the contract's table, which the person
    // dialog would not search, so editing is blocked there. In a contract's own list the signer
    // can be edited.
    ActEdit->setEnabled(edit && node && !deleted && !(signer && Vehicle && !Contract));
    ActDel->setText(deleted ? QStringLiteral("Восстановить...") : QStringLiteral("Удалить..."));
    // A signer can be neither deleted nor restored from any list.
    ActDel->setEnabled(edit && node && !signer);
    ActShowDel->setText(ShowDeleted ? QStringLiteral("Скрыть удалённые...")
                                    : QStringLiteral("Показать удалённые..."));
    ActShowDel->setEnabled(edit);
    ActSelect->setEnabled(Mode == 1 && OnSelect && node);
}

bool TFrPeopleList::OpenPersonDialog(int code)
{
    auto dialog = std::make_unique<TFmPeopleEdit>(Vehicle, code, Contract);
    // A dialog whose construction failed has already reported its error and is not shown.
    return dialog->Ready && dialog->ShowModal() == mrOk;
}

void TFrPeopleList::ActAddExecute()
{
    if (OpenPersonDialog(0)) {
        Modified = true;
        Fill();
    }
}

void TFrPeopleList::ActEditExecute()
{
    const int code = FocusedCode();
    if (code > 0 && OpenPersonDialog(code)) {
        Modified = true;
        Fill();
    }
}

// One action serves both directions: it flips the deleted mark of the focused person after a
// confirmation.
void TFrPeopleList::ActDelExecute()
{
    TcxTreeListNode* node = FocusedVisibleNode(TlPeople);
    if (!node)
        return;
    const bool deleted = node->Values(cxDeleted->Index()).toBool();
    const QString text = (deleted ? QStringLiteral("Восстановить") : QStringLiteral("Удалить"))
        + QStringLiteral(" пользователя ") + node->Texts(cxName->Index()) + QStringLiteral("?");
    if (!AskYesNo(text))
        return;
    TPeople* person = PeopleTable->GetRecSafe(node->Values(cxCode->Index()).toInt());
    // The record stays in the table and only its mark changes, so it can be restored later.
    PeopleTable->SetFldInt(person, 3012, deleted ? 0 : 1);
    // Passing null is right here because the action is disabled for signer rows. With deleted
    // people hidden, the row disappears at once.
    FillNode(person, node, nullptr);
    Modified = true;
    ActionList->Update();
}

void TFrPeopleList::ActShowDelExecute()
{
    ShowDeleted = !ShowDeleted;
    cxDeleted->SetVisible(ShowDeleted);
    // The focused row may be a deleted one about to vanish, so the focus is dropped before the
    // rows are hidden.
    if (!ShowDeleted)
        TlPeople->SetFocusedNode(nullptr);
    // Visibility is recomputed from the value kept in each row, so the grid need not be filled
    // again.
    for (int i = 0; i < TlPeople->Count(); ++i) {
        TcxTreeListNode* node = TlPeople->Items(i);
        node->SetVisible(ShowDeleted || !node->Values(cxDeleted->Index()).toBool());
    }
    ActionList->Update();
}

// The callback receives the action as its sender; the frame itself closes nothing and leaves that
// to the host.
void TFrPeopleList::ActSelectExecute()
{
    if (OnSelect)
        OnSelect(ActSelect);
}
