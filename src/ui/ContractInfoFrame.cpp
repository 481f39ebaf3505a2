/*
 * Couples a number box with the local contract table and with a wizard that is installed from
 * outside. Typing looks the number up and decides whether the edit button creates or opens a
 * contract; leaving the box asks whether a contract found this way is wanted. A confirmed wizard
 * run leaves its result in PendingContract, which then goes before FoundContract for both the
 * shown number and the code, and disables the box. Further runs work on that pending contract
 * until FreeNewContract drops it.
 */
#include "ui/ContractInfoFrame.h"

#include "data/Genericdata.h"
#include "domain/Contract.h"
#include "link/MsgHandle.h"
#include "platform/Cp1251.h"
#include "platform/TextUtils.h"
#include "ui/ContractListForm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Upper bound for the box, and the whole limit while there is no contract table: a stored field of
// 20 characters gives 20, one of 50 still gives 30.
constexpr int kNumberLength = 30;
constexpr TFldId kNumberField = 2214;

// One wizard shared by all frames, built on first use. While it is empty, EditContractExecute
// treats each run as not confirmed.
TFrContractInfo::TContractWizard& Wizard()
{
    static TFrContractInfo::TContractWizard w;
    return w;
}

TFrContractInfo::TContractChooser& Chooser()
{
    static TFrContractInfo::TContractChooser c;
    return c;
}

// Built-in chooser. Writes `number` only after OK, so a cancel, or a list that failed to load and
// is not Ready, leaves the caller's value untouched.
bool ChooseFromList(UnicodeString* number)
{
    TFmContractList list;
    if (!list.Ready || list.ShowModal() != mrOk)
        return false;
    *number = list.ContractNumber;
    return true;
}

QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}
} // namespace

void TFrContractInfo::SetContractWizard(TContractWizard wizard)
{
    Wizard() = std::move(wizard);
}

// An empty function brings the built-in list back, because ActSelectExecute tests the chooser
// before calling it.
void TFrContractInfo::SetContractChooser(TContractChooser chooser)
{
    Chooser() = std::move(chooser);
}

TFrContractInfo::TFrContractInfo(QObject* owner, QWidget* parent, const QString& name)
    : TFrame(owner, parent, name)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    EdNumber = new QLineEdit(this);
    EdNumber->setObjectName(QStringLiteral("EdNumber"));
    EdNumber->setToolTip(QStringLiteral("Номер договора"));
    EdNumber->setPlaceholderText(QStringLiteral("Номер договора"));
    // No longer than the stored field: a longer number could neither be found nor saved.
    int length = kNumberLength;
    if (TGenericData::TblContract)
        length = std::min(length, int(TGenericData::TblContract->GetFldStrSize(kNumberField)));
    EdNumber->setMaxLength(length);
    EdNumber->installEventFilter(this);
    row->addWidget(EdNumber, 1);
    BtSelect = new QPushButton(this);
    BtSelect->setObjectName(QStringLiteral("BtSelect"));
    BtSelect->setAutoDefault(false);
    BtSelect->setFixedWidth(28);
    row->addWidget(BtSelect);
    BtEdit = new QPushButton(this);
    BtEdit->setObjectName(QStringLiteral("BtEdit"));
    BtEdit->setAutoDefault(false);
    row->addWidget(BtEdit);

    ActionList = new TActionList(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    ActionList->OnUpdate = [this] { ActionListUpdate(); };
    // ActEdit and ActAdd share one handler, which tells creating from opening by boundAdd_ and not
    // by the action that ran.
    ActEdit = ActionList->Add(QStringLiteral("ActEdit"), QString(), [this] { EditContractExecute(); });
    ActAdd = ActionList->Add(QStringLiteral("ActAdd"), QStringLiteral("Создать..."),
                             [this] { EditContractExecute(); });
    ActSelect = ActionList->Add(QStringLiteral("ActSelect"), QStringLiteral("..."),
                                [this] { ActSelectExecute(); });
    ActionList->Bind(BtSelect, ActSelect);
    // BtEdit changes its action with the lookup, so it follows the bound one by hand.
    connect(BtEdit, &QPushButton::clicked, this, [this] { ActionList->Execute(EditAction()); });
    connect(EdNumber, &QLineEdit::textChanged, this, [this] { EdNumberChange(); });
    // ActEdit was added without a caption, so both captions are filled in before BindEdit picks
    // the action whose text BtEdit shows. An empty box starts on ActAdd.
    UpdateEditAction();
    BindEdit(true);
}

TFrContractInfo::~TFrContractInfo() = default;

void TFrContractInfo::UpdateEditAction()
{
    ActAdd->setText(QStringLiteral("Создать..."));
    ActEdit->setText(QStringLiteral("Изменить..."));
}

void TFrContractInfo::BindEdit(bool add)
{
    boundAdd_ = add;
    ActionList->Update();
}

// BtEdit is not bound to the list, so the current action's caption and state are copied onto it
// here. An empty box disables both actions; the chooser depends only on the box being enabled.
void TFrContractInfo::ActionListUpdate()
{
    const bool any = !EdNumber->text().isEmpty();
    ActEdit->setEnabled(any);
    ActAdd->setEnabled(any);
    ActSelect->setEnabled(EdNumber->isEnabled());
    BtEdit->setText(EditAction()->text());
    BtEdit->setEnabled(EditAction()->isEnabled());
}

// Codes 0 and -1 are not looked up and leave FoundContract as it is. AskAttach is cleared because
// the number comes from the program here and not from the operator, so leaving the box must raise
// no question.
void TFrContractInfo::SetContractCode(int32_t code)
{
    if (code != 0 && code != -1)
        FoundContract = TGenericData::TblContract->GetRecSafe(code);
    ShowContract();
    AskAttach = false;
}

void TFrContractInfo::ShowContract()
{
    const QSignalBlocker block(EdNumber); // showing is no typing: no lookup, no attach question
    // EdNumberChange does not run under the blocker, so each branch has to bind the button itself.
    // The pending contract is tested first, since its number may differ from the stored one after
    // a wizard run.
    if (PendingContract) {
        EdNumber->setText(FromCp1251(PendingContract->CONTRACT_NUMBER));
        BindEdit(false);
    } else if (FoundContract) {
        EdNumber->setText(FromCp1251(FoundContract->CONTRACT_NUMBER));
        BindEdit(false);
    } else {
        EdNumber->clear();
        BindEdit(true);
    }
}

// Follows the same precedence as ShowContract: pending, then found, then 0 for no contract.
int32_t TFrContractInfo::GetContractCode() const
{
    if (PendingContract)
        return PendingContract->Code;
    return FoundContract ? FoundContract->Code : 0;
}

void TFrContractInfo::FreeNewContract()
{
    PendingContract.reset();
    PendingIsNew = false;
}

// Looks up the trimmed text, so " 77 " finds contract "77". Each change sets AskAttach anew, so
// only the last typed number counts when the box is left. Once a confirmed run has disabled the
// box, changes are ignored and FoundContract stays.
void TFrContractInfo::EdNumberChange()
{
    if (!EdNumber->isEnabled())
        return;
    FoundContract = TGenericData::TblContract->FindByNumber(Trim(EdNumber->text()));
    if (FoundContract) {
        EdNumber->setToolTip(QString());
        BindEdit(false);
        AskAttach = true;
    } else {
        EdNumber->setToolTip(QStringLiteral("Договор не найден. Вы можете создать договор, нажав на кнопку ")
                             + Quoted(QStringLiteral("Создать")));
        BindEdit(true);
        AskAttach = false;
    }
}

void TFrContractInfo::EdNumberExit()
{
    if (AskAttach) {
        // Cleared before the question opens: the message box takes the focus, and a second
        // FocusOut would otherwise ask again.
        AskAttach = false;
        if (!AskYesNo(QStringLiteral("Добавить транспортное средство к договору ") + Quoted(EdNumber->text())
                      + u'?'))
            EdNumber->clear();
    }
    AskAttach = false;
}

bool TFrContractInfo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EdNumber) {
        if (event->type() == QEvent::FocusOut)
            EdNumberExit();
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter runs the handler itself, also while the actions are disabled.
                EditContractExecute();
                // The key is consumed, so Enter cannot also press a default button of the
                // surrounding dialog.
                return true;
            }
        }
    }
    return TFrame::eventFilter(watched, event);
}

void TFrContractInfo::EditContractExecute()
{
    try {
        const QString number = Trim(EdNumber->text());
        if (PendingContract) {
            // A later run edits a copy under the lock the first run keeps: a new contract stays new,
            // and a cancel leaves the first run's input as it was.
            TContract copy;
            copy.CopyFrom(PendingContract.get());
            if (Wizard() && Wizard()(&copy, PendingIsNew, true)) {
                PendingContract->CopyFrom(&copy);
                ShowContract();
            }
            return;
        }
        // The choice made by the last lookup is read before the question and later stored in
        // PendingIsNew, so that repeated runs know whether the contract is new.
        const bool isNew = boundAdd_;
        if (isNew && !AskYesNo(QStringLiteral("Создать договор ") + Quoted(EdNumber->text()) + u'?'))
            return;
        // Looks the number up again, so the copy is taken from the table as it stands after the
        // question. The wizard edits this copy and never the stored record; an unknown number only
        // seeds an otherwise blank contract.
        FoundContract = TGenericData::TblContract->FindByNumber(number);
        auto pending = std::make_unique<TContract>();
        if (FoundContract) {
            pending->CopyFrom(FoundContract);
        } else if (!number.isEmpty())
            pending->CONTRACT_NUMBER = ToCp1251(number);
        PendingContract = std::move(pending);
        const bool confirmed = Wizard() && Wizard()(PendingContract.get(), isNew, false);
        if (confirmed) {
            PendingIsNew = isNew;
            // The number is now fixed by the pending contract, so typing must not start another
            // lookup.
            EdNumber->setEnabled(false);
            ShowContract();
        } else
            FreeNewContract();
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFrContractInfo::ActSelectExecute()
{
    UnicodeString number;
    const bool chosen = Chooser() ? Chooser()(&number) : ChooseFromList(&number);
    if (chosen)
        EdNumber->setText(number); // the change handler looks it up
}
