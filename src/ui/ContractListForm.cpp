/*
 * Lists the local contracts and returns the number of the focused visible row in ContractNumber,
 * together with mrOk. The constructor builds the controls and FormCreate then fills the list,
 * styles it, registers the form as a viewer of the contract table and restores the columns; Ready
 * is set only if all of that succeeded. From then on OnDataChange updates or adds single rows
 * through FillNode, the same method that the first load uses.
 */
#include "ui/ContractListForm.h"

#include "common/Gadget.h"
#include "common/Visualgadget.h"
#include "common/VisualgadgetWidgets.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "domain/Contract.h"
#include "link/Clientsettings.h"
#include "link/MsgHandle.h"
#include "platform/Cp1251.h"
#include "platform/FormatSettings.h"
#include "platform/TreeList.h"
#include "ui/ControlPlacement.h"
#include "ui/DmResource.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int32_t kGridColor = 11524010;
// Used for the registration and again as the filter in OnDataChange, so both agree on which
// changes concern the list.
constexpr int32_t kChangeMask = foMain | foNew;
constexpr int32_t kSystemContract = -1;
}

TFmContractList::TFmContractList() : TFmBase(nullptr, QStringLiteral("FmContractList"))
{
    setWindowTitle(QStringLiteral("Выбор договора из списка"));
    setMinimumSize(600, 350);
    // Only enlarges: a window of 640 by 300 becomes 640 by 350, and a larger one keeps its size.
    resize(std::max(width(), 600), std::max(height(), 350));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TlList = CreateControl<TcxTreeList>(this, this, QStringLiteral("TlList"));
    TlList->setFrameShape(QFrame::NoFrame);
    TlList->SetColumnMoving(false);
    TlList->ColumnSizing = false;
    TlList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TlList->setRootIsDecorated(false);
    TlList->header()->setStretchLastSection(true);
    layout->addWidget(TlList, 1);

    // Creates a column that the user cannot move; LoadColumnsLayout therefore restores no column
    // order for this list.
    auto column = [this](const QString& name, const QString& caption) {
        TcxTreeListColumn* c = TlList->CreateColumn(name, caption);
        c->Moving = false;
        return c;
    };
    cxCode = column(QStringLiteral("cxCode"), QStringLiteral("#"));
    cxCode->SetWidth(50);
    cxNumber = column(QStringLiteral("cxNumber"), QStringLiteral("Номер"));
    cxNumber->SetWidth(110);
    cxCompany = column(QStringLiteral("cxCompany"), QStringLiteral("Компания"));
    cxCompany->SetWidth(200);
    cxDateStart = column(QStringLiteral("cxDateStart"), QStringLiteral("Начало"));
    cxDateStart->SetWidth(90);
    cxContracted = column(QStringLiteral("cxContracted"), QStringLiteral("Заключил"));

    LbInfo = new QLabel(
        QStringLiteral("* в списке указаны только договора отслеживаемых на данном компьютере ТС"), this);
    LbInfo->setObjectName(QStringLiteral("LbInfo"));
    LbInfo->setTextFormat(Qt::PlainText);
    LbInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont italic = LbInfo->font();
    italic.setItalic(true);
    LbInfo->setFont(italic);
    LbInfo->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(LbInfo);

    auto* panel = new QWidget(this);
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(panel);
    ActionList = new TActionList(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    ActionList->OnUpdate = [this] { ActionListUpdate(); };
    ActSelect = ActionList->Add(QStringLiteral("ActSelect"), QStringLiteral("Выбрать"),
                                [this] { ActSelectExecute(); });
    buttons->addStretch(1);
    BtAddFromList = CreateControl<QPushButton>(this, panel, QStringLiteral("BtAddFromList"));
    BtAddFromList->setAutoDefault(false);
    ActionList->Bind(BtAddFromList, ActSelect);
    buttons->addWidget(BtAddFromList);
    BtCancel = CreateControl<QPushButton>(this, panel, QStringLiteral("BtCancel"), QStringLiteral("Отмена"));
    BtCancel->setAutoDefault(false);
    buttons->addWidget(BtCancel);
    connect(BtCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // The double click runs the handler itself: with no focused row it does nothing.
    connect(TlList, &QAbstractItemView::doubleClicked, this, [this] { ActSelectExecute(); });
    // The select button depends on the focused row, so each focus change has to refresh the
    // action.
    connect(TlList, &TcxTreeList::FocusedNodeChanged, this, [this] { ActionList->Update(); });

    // Must come last, since it fills and styles the controls created above.
    FormCreate();
}

// The layout is saved while the columns still exist, and the viewer is deregistered before the
// rows are cleared, so no notice reaches a list being taken apart. The saving and the clearing
// each catch their own exceptions: one leaving a destructor would end the program, and a failed
// save must not prevent the rest.
TFmContractList::~TFmContractList()
{
    try {
        SaveColumnsLayout(TlList);
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
    }
    // Still false when FormCreate failed before the registration; then there is nothing to undo.
    if (registered_)
        TCViewer::DeregisterViewer(tiContract, this);
    try {
        ClearTreeList(TlList, QStringLiteral("Очистка списка договоров"));
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
    }
}

// An exception is reported here and does not leave the constructor. The form then exists with
// Ready false, which ChooseFromList checks before showing it.
void TFmContractList::FormCreate()
{
    try {
        LoadList();
        ApplyStyle();
        TCViewer::RegisterViewer(tiContract, this, kChangeMask, 0);
        registered_ = true;
        LoadColumnsLayout(TlList);
        ActionList->Update();
        Ready = true;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

// BeginUpdate and EndUpdate must stay paired on the failing path too, so the exception is caught,
// the update closed and the exception passed on to FormCreate.
void TFmContractList::LoadList()
{
    TTblContract* table = TGenericData::TblContract;
    TlList->BeginUpdate();
    try {
        TlList->Clear();
        TCodes codes;
        table->GetCodes(&codes, false);
        for (int32_t code : codes)
            FillNode(table->GetRecSafe(code), TlList->Add());
    } catch (...) {
        TlList->EndUpdate();
        throw;
    }
    TlList->EndUpdate();
}

// Fills a new row or refreshes an existing one. The code is written even when its column is
// hidden, because OnDataChange finds rows by that cell. The record's texts are stored in code page
// 1251 and converted for display.
void TFmContractList::FillNode(const TContract* c, TcxTreeListNode* node)
{
    node->SetValues(cxCode->Index(), c->Code);
    node->SetValues(cxNumber->Index(), FromCp1251(c->CONTRACT_NUMBER));
    node->SetValues(cxCompany->Index(), FromCp1251(c->COMPANY_NAME));
    // The stored calendar date, as the contract dialog wrote it.
    node->SetValues(cxDateStart->Index(), FormatDateTime(QStringLiteral("dd mmm yyyy"), c->DATE_START));
    node->SetValues(cxContracted->Index(), TGenericData::TblContract->GetContractedInfo(c, false));
    // A contract marked deleted cannot be chosen, also when the mark arrives while the list is open.
    node->SetVisible(!c->IsDeleted());
}

// Without a style resource the columns keep their default look; grid colour, code column and row
// height are set in either case.
void TFmContractList::ApplyStyle()
{
    ActSelect->setText(QStringLiteral("Выбрать"));
    if (TDMResources* s = TCData::CStyle) {
        TlList->SetStyleSheet(&s->cxTLSList);
        cxCode->ContentStyle = &s->csColCode;
        cxContracted->ContentStyle = &s->csColTitle;
        cxDateStart->ContentStyle = &s->csColDate;
        cxCompany->ContentStyle = &s->csColMain;
        cxNumber->ContentStyle = &s->csColContract;
    }
    TlList->SetGridLineColor(kGridColor);
    RefreshView();
}

// Takes over the settings for the code column and the row height, and falls back to a hidden code
// column and the default font height when no settings exist.
void TFmContractList::RefreshView()
{
    cxCode->SetVisible(TCData::Settings && TCData::Settings->ShowSysCode);
    const int fontHeight = TCData::Settings ? TCData::Settings->FontHeight : TCSettings::DefFontHeight;
    TlList->SetDefaultRowHeight(GetRowHeight(true, fontHeight));
}

void TFmContractList::ActionListUpdate()
{
    ActSelect->setEnabled(FocusedVisibleNode(TlList) != nullptr);
}

// A hidden row does not count as focused, so a contract marked deleted cannot be returned. The
// number is stored before the modal result ends the dialog.
void TFmContractList::ActSelectExecute()
{
    TcxTreeListNode* node = FocusedVisibleNode(TlList);
    if (!node)
        return;
    ContractNumber = node->Texts(cxNumber->Index());
    SetModalResult(mrOk);
}

void TFmContractList::OnDataChange(TTblId, TChangeItem item)
{
    // One matching flag is enough: a notice with foMain and other flags passes, one with neither
    // foMain nor foNew is dropped.
    if ((item.Changes & kChangeMask) == 0)
        return;
    // A notice for a code with no stored record (the system contract, a record already gone) is
    // not a row of this list.
    const auto* c = static_cast<const TContract*>(TGenericData::TblContract->GetRec(item.Code));
    if (!c || item.Code == kSystemContract)
        return;
    TlList->BeginUpdate();
    try {
        // A code without a row is appended at the end; a later notice for the same code finds that
        // row and refreshes it instead of adding a second one.
        TcxTreeListNode* node = FindNodeByCode(TlList, cxCode->Index(), item.Code);
        FillNode(c, node ? node : TlList->Add());
    } catch (...) {
        TlList->EndUpdate();
        throw;
    }
    TlList->EndUpdate();
    // The focused row may just have been hidden by a deletion mark, in which case the select
    // button has to go off.
    ActionList->Update();
}
