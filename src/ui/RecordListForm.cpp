/*
 * Shows the records of one server table as a list with add, edit, delete/restore and show-deleted
 * actions. The subclass creates the columns, including cxCode and cxDeleted, and then calls
 * FormCreate, which loads the rows and registers the form as a viewer of the table. Changes come
 * back through OnDataChange, which refills or adds a single row, so the actions seldom touch rows
 * themselves. The hidden cells of a row carry its code and deleted mark, and the actions read them
 * from there.
 */
#include "ui/RecordListForm.h"

#include "common/Visualgadget.h"
#include "common/VisualgadgetWidgets.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "link/Clientrequest.h"
#include "link/Clientsettings.h"
#include "link/MsgHandle.h"
#include "platform/Exception.h"
#include "platform/Splash.h"
#include "platform/TreeList.h"
#include "ui/ControlPlacement.h"
#include "ui/DmResource.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int32_t kGridColor = 11524010;
}

TFmRecordList::TFmRecordList(const QString& name, const QString& listName, TTblId table, TFldId deletedField,
                             const QString& clearText)
    : TFmBase(nullptr, name), tableId_(table), deletedField_(deletedField), clearText_(clearText)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    list_ = CreateControl<TcxTreeList>(this, this, listName);
    list_->setFrameShape(QFrame::NoFrame);
    list_->SetColumnMoving(false);
    list_->header()->setStretchLastSection(true); // the columns fit the list
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(list_, 1);
    SetAlign(list_, alClient);

    auto* panel = CreateControl<QWidget>(this, this, QStringLiteral("PanelTool"));
    panel->setFixedHeight(38);
    SetAlign(panel, alBottom);
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(panel);

    actionList_ = new TActionList(this);
    actionList_->setObjectName(QStringLiteral("ActionList"));
    actionList_->OnUpdate = [this] { ActionListUpdate(); };
    ActAdd = actionList_->Add(QStringLiteral("ActAdd"), QStringLiteral("Добавить..."),
                              [this] { ActAddExecute(); });
    ActEdit = actionList_->Add(QStringLiteral("ActEdit"), QStringLiteral("Изменить..."),
                               [this] { ActEditExecute(); });
    ActDel = actionList_->Add(QStringLiteral("ActDel"), QStringLiteral("Удалить..."),
                              [this] { ActDelExecute(); });
    ActShowDel = actionList_->Add(QStringLiteral("ActShowDel"), QStringLiteral("Показать удалённые..."),
                                  [this] { ActShowDelExecute(); });
    // Holds the addresses of the button members, so that the loop can assign BtAdd and the others
    // while creating and binding them.
    struct {
        QPushButton** button;
        const char* name;
        QAction* action;
    } bound[] = {{&BtAdd, "BtAdd", ActAdd},
                 {&BtEdit, "BtEdit", ActEdit},
                 {&BtDel, "BtDel", ActDel},
                 {&BtShow, "BtShow", ActShowDel}};
    for (auto& b : bound) {
        *b.button = CreateControl<QPushButton>(this, panel, QString::fromLatin1(b.name));
        (*b.button)->setAutoDefault(false);
        actionList_->Bind(*b.button, b.action);
        buttons->addWidget(*b.button);
    }
    buttons->addStretch(1);
    BtClose = CreateControl<QPushButton>(this, panel, QStringLiteral("BtClose"), QStringLiteral("Закрыть"));
    BtClose->setAutoDefault(false);
    buttons->addWidget(BtClose);
    connect(BtClose, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });

    PMMain = new QMenu(this);
    PMMain->setObjectName(QStringLiteral("PMMain"));
    actionList_->AddToMenu(PMMain, ActAdd);
    actionList_->AddToMenu(PMMain, ActEdit);
    actionList_->AddToMenu(PMMain, ActDel);
    PMMain->addSeparator();
    actionList_->AddToMenu(PMMain, ActShowDel);
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PMMain->popup(list_->viewport()->mapToGlobal(p)); });
    // Goes through the action list, so a double click does the same as the button and the menu
    // item.
    connect(list_, &QAbstractItemView::doubleClicked, this, [this] { actionList_->Execute(ActEdit); });
    // What is allowed depends on the focused row, so the actions are evaluated again whenever the
    // focus moves.
    connect(list_, &TcxTreeList::FocusedNodeChanged, this, [this] { actionList_->Update(); });
}

// Each step that may throw has its own try, so that a failed layout save neither escapes the
// destructor nor skips the deregistration.
TFmRecordList::~TFmRecordList()
{
    try {
        SaveColumnsLayout(list_);
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
    }
    // Done before the list is cleared, so that no notification reaches a form that is being taken
    // apart. The flag covers a form whose FormCreate failed before registering.
    if (registered_)
        TCViewer::DeregisterViewer(tableId_, this);
    try {
        ClearTreeList(list_, clearText_);
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
    }
}

TcxTreeListColumn* TFmRecordList::AddColumn(const QString& name, const QString& caption, TcxStyle* style)
{
    TcxTreeListColumn* c = list_->CreateColumn(name, caption);
    c->ContentStyle = style;
    c->Moving = false;
    return c;
}

// Looked up on each call and not cached; a table that is missing or is not a TPrimaryTbl raises an
// exception.
TPrimaryTbl* TFmRecordList::Table() const
{
    auto* t = dynamic_cast<TPrimaryTbl*>(TGenericData::GetTable(tableId_));
    if (!t)
        throw Exception(QStringLiteral("Неизвестная таблица ") + QString::number(tableId_));
    return t;
}

// The columns must exist by now, since LoadList and ApplyStyle use them. Ready is set last, so a
// failure in any earlier step leaves it unset.
void TFmRecordList::FormCreate()
{
    try {
        LoadList();
        ApplyStyle();
        TCViewer::RegisterViewer(tableId_, this, foMain | foNew, 0);
        registered_ = true;
        LoadColumnsLayout(list_);
        actionList_->Update();
        Ready = true;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmRecordList::ApplyStyle()
{
    ActAdd->setText(QStringLiteral("Добавить..."));
    ActEdit->setText(QStringLiteral("Изменить..."));
    ActDel->setText(QStringLiteral("Удалить..."));
    ActShowDel->setText(QStringLiteral("Показать удалённые..."));
    if (TDMResources* styles = TCData::CStyle) {
        list_->SetStyleSheet(&styles->cxTLSList);
        QAction* acts[] = {ActAdd, ActEdit, ActDel, ActShowDel};
        QPushButton* buttons[] = {BtAdd, BtEdit, BtDel, BtShow};
        // Icons are matched by position, in the order add, edit, delete, show deleted. With only
        // two icons supplied, the last two actions and buttons keep none from here.
        for (size_t i = 0; i < 4 && i < styles->ILListActs.size(); ++i) {
            acts[i]->setIcon(styles->ILListActs[i]);
            buttons[i]->setIcon(styles->ILListActs[i]);
        }
    }
    list_->SetGridLineColor(kGridColor);
    RefreshView();
}

// Without settings the code column is hidden and the default font height sets the row height.
// Hiding the column does not affect CodeOf, which reads the cell by index.
void TFmRecordList::RefreshView()
{
    cxCode->SetVisible(TCData::Settings && TCData::Settings->ShowSysCode);
    const int fontHeight = TCData::Settings ? TCData::Settings->FontHeight : TCSettings::DefFontHeight;
    list_->SetDefaultRowHeight(GetRowHeight(true, fontHeight));
}

// Rebuilds all rows from the local table. EndUpdate has to run on the error path as well, or the
// list would stay in its update state.
void TFmRecordList::LoadList()
{
    TPrimaryTbl* table = Table();
    list_->BeginUpdate();
    try {
        list_->Clear();
        TCodes codes;
        table->GetCodes(&codes, true);
        for (int32_t code : codes)
            FillNode(table->GetRecSafe(code), list_->Add());
    } catch (...) {
        list_->EndUpdate();
        throw;
    }
    list_->EndUpdate();
}

// Deleted records get a row too and are merely hidden, so ActShowDelExecute can reveal them
// without loading again. A record with mark 1 is visible only while ShowDeleted is true.
void TFmRecordList::FillNode(TRec* rec, TcxTreeListNode* node)
{
    node->SetValues(cxCode->Index(), rec->Code);
    FillCells(rec, node);
    const bool deleted = Table()->GetFldInt(rec, deletedField_) != 0;
    node->SetValues(cxDeleted->Index(), deleted);
    node->SetVisible(!deleted || ShowDeleted);
}

int TFmRecordList::CodeOf(TcxTreeListNode* node) const
{
    return node->Values(cxCode->Index()).toInt();
}

bool TFmRecordList::DeletedOf(TcxTreeListNode* node) const
{
    return node->Values(cxDeleted->Index()).toBool();
}

// Without a focused row, deleted is false, so the third action reads as delete and is disabled
// along with edit. The same action turns into restore on a deleted row.
void TFmRecordList::ActionListUpdate()
{
    TcxTreeListNode* node = FocusedVisibleNode(list_);
    const bool deleted = node && DeletedOf(node);
    ActAdd->setEnabled(true);
    ActEdit->setEnabled(node && CanEdit(CodeOf(node), deleted));
    ActDel->setText(deleted ? QStringLiteral("Восстановить...") : QStringLiteral("Удалить..."));
    ActDel->setEnabled(node && CanDelete(CodeOf(node)));
    ActShowDel->setText(ShowDeleted ? QStringLiteral("Скрыть удалённые...")
                                    : QStringLiteral("Показать удалённые..."));
    ActShowDel->setEnabled(true);
}

// Code 0 stands for a new record. The reload is left to ReloadAfterEdit because a saved record
// normally arrives through OnDataChange.
void TFmRecordList::ActAddExecute()
{
    if (OpenEditDialog(0) && ReloadAfterEdit())
        LoadList();
}

void TFmRecordList::ActEditExecute()
{
    TcxTreeListNode* node = FocusedVisibleNode(list_);
    // The enabled state is tested here again, so that CanEdit's verdict also holds when the call
    // does not come from a button.
    if (!node || !ActEdit->isEnabled())
        return;
    if (OpenEditDialog(CodeOf(node)) && ReloadAfterEdit())
        LoadList();
}

// Toggles the deleted mark of the focused record after a question; the record itself stays in the
// table.
void TFmRecordList::ActDelExecute()
{
    TcxTreeListNode* node = FocusedVisibleNode(list_);
    if (!node)
        return;
    const bool deleted = DeletedOf(node);
    const int code = CodeOf(node);
    // The verb and the object text are joined directly, so DeleteObjectText has to supply its own
    // leading space.
    if (!AskYesNo((deleted ? QStringLiteral("Восстановить") : QStringLiteral("Удалить"))
                  + DeleteObjectText(node) + QStringLiteral("?")))
        return;
    try {
        TSplash splash(QStringLiteral("Сохранение на сервере"), 0);
        TPrimaryTbl* table = Table();
        TRec* rec = table->GetRecSafe(code);
        // Any nonzero value counts as deleted, so the exact old value is kept: a mark of 1 becomes
        // 0 for a restore and returns to 1 if the server refuses.
        const int32_t old = table->GetFldInt(rec, deletedField_);
        table->SetFldInt(rec, deletedField_, deleted ? 0 : 1);
        TSockResult r = TCRequest::RequestUpdateRecord(table, code, foMain);
        if (!r.IsOK()) {
            // The table shows what the server holds: the old mark comes back.
            if (TRec* still = table->GetRec(code))
                table->SetFldInt(still, deletedField_, old);
            throw Exception(r.GetText());
        }
        // The row is not updated here; the notification leads to OnDataChange, which refills it
        // with the new mark and visibility.
        TChangeItem item{code, foMain};
        TCViewer::NotifyViewers(tableId_, &item);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmRecordList::ActShowDelExecute()
{
    list_->BeginUpdate();
    ShowDeleted = !ShowDeleted;
    cxDeleted->SetVisible(ShowDeleted);
    // The focused row may be a deleted one that is about to vanish, and the actions should not
    // keep working on a hidden row.
    if (!ShowDeleted)
        list_->SetFocusedNode(nullptr);
    for (int i = 0; i < list_->Count(); ++i) {
        TcxTreeListNode* n = list_->Items(i);
        n->SetVisible(!DeletedOf(n) || ShowDeleted);
    }
    list_->EndUpdate();
}

// Ignores changes that touch neither the main data nor add a record, and codes that the local
// table does not hold.
void TFmRecordList::OnDataChange(TTblId, TChangeItem item)
{
    if ((item.Changes & (foMain | foNew)) == 0)
        return;
    TPrimaryTbl* table = Table();
    TRec* rec = table->GetRec(item.Code);
    if (!rec)
        return;
    list_->BeginUpdate();
    try {
        // Searching first keeps one row per code: a change to a listed code refills its row, while
        // an unknown code gets a new row at the end.
        TcxTreeListNode* node = FindNodeByCode(list_, cxCode->Index(), item.Code);
        FillNode(rec, node ? node : list_->Add());
    } catch (...) {
        list_->EndUpdate();
        throw;
    }
    list_->EndUpdate();
    // The refilled row may be the focused one, whose deleted mark decides the captions and the
    // enabled state.
    actionList_->Update();
}
