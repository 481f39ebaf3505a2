/*
 * Holds behaviour shared by edit dialogs: noticing edits and asking before they are lost, keeping
 * buttons and menu items in step with their actions, and giving Qt widgets callbacks and empty
 * states. Button clicks and menu items both end in TActionList::Execute, which refreshes the
 * states, runs the action if enabled, and refreshes again. The check list and page control
 * remember the last accepted state themselves, because Qt signals a change only after it has
 * happened. The question function and the hint pause are process-wide.
 */
#include "platform/EditDialogs.h"

#include "platform/Components.h"
#include "platform/TreeList.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QAbstractButton>
#include <QMessageBox>
#include <QHelpEvent>
#include <QTabBar>
#include <QToolTip>

namespace {
TQuestionFunc& QuestionFunc()
{
    static TQuestionFunc f;
    return f;
}
} // namespace

bool AskYesNo(const UnicodeString& text)
{
    if (QuestionFunc())
        return QuestionFunc()(text);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Предупреждение"), text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText); // texts carry names typed by operators
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void SetQuestionFunction(TQuestionFunc f)
{
    QuestionFunc() = std::move(f);
}

void TEditState::InstallCloseQuestion(TForm* form)
{
    // The handler keeps a pointer to this state, so the state must live as long as the form can
    // close. It takes the place of any earlier OnCloseQuery.
    form->OnCloseQuery = [this](int modalResult) {
        if (modalResult == mrOk || !Changed)
            return true;
        return AskYesNo(QString::fromUtf8(CancelQuestion));
    };
}

void TEditState::WatchChanges(QWidget* control)
{
    // Changes made by code count as well as typing, so fill the controls first or reset Changed
    // afterwards. The control is the connection's context, which ends the link when the control
    // dies; a control of another type is silently ignored.
    auto set = [this] { Changed = true; };
    if (auto* e = qobject_cast<QLineEdit*>(control))
        QObject::connect(e, &QLineEdit::textChanged, e, set);
    else if (auto* c = qobject_cast<QComboBox*>(control))
        QObject::connect(c, &QComboBox::currentTextChanged, c, set);
    else if (auto* b = qobject_cast<QAbstractButton*>(control))
        QObject::connect(b, &QAbstractButton::toggled, b, set);
    else if (auto* d = qobject_cast<QDateTimeEdit*>(control))
        QObject::connect(d, &QDateTimeEdit::dateTimeChanged, d, set);
}

TActionList::TActionList(QObject* owner) : QObject(owner) {}

QAction* TActionList::Add(const QString& name, const QString& caption, std::function<void()> execute)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [execute = std::move(execute)] {
        if (execute)
            execute();
    });
    return a;
}

void TActionList::Update()
{
    if (OnUpdate)
        OnUpdate();
    for (const TBinding& b : bindings_) {
        b.button->setText(b.action->text());
        b.button->setEnabled(b.action->isEnabled());
    }
}

void TActionList::Execute(QAction* action)
{
    // States may have gone stale since the last pass, so they are refreshed before the check; the
    // second pass shows what the action itself changed.
    Update();
    if (action->isEnabled())
        action->trigger();
    Update();
}

void TActionList::Bind(QAbstractButton* button, QAction* action)
{
    bindings_.push_back({button, action});
    connect(button, &QAbstractButton::clicked, this, [this, action] { Execute(action); });
    button->setText(action->text());
}

void TActionList::AddToMenu(QMenu* menu, QAction* action)
{
    QAction* item = menu->addAction(action->text());
    // Swaps a three-character prefix: an action named actOpen gives the item miOpen.
    item->setObjectName(QStringLiteral("mi") + action->objectName().mid(3));
    connect(menu, &QMenu::aboutToShow, item, [this, item, action] {
        Update();
        item->setText(action->text());
        item->setEnabled(action->isEnabled());
    });
    connect(item, &QAction::triggered, this, [this, action] { Execute(action); });
}

TcxTreeListNode* FindNodeByCode(TcxTreeList* list, int column, int code)
{
    for (int i = 0; i < list->Count(); ++i) {
        TcxTreeListNode* n = list->Items(i);
        bool ok = false;
        // toInt gives 0 for a cell that is no number, so without ok a search for code 0 would
        // match an empty cell.
        if (n->Values(column).toInt(&ok) == code && ok)
            return n;
    }
    return nullptr;
}

TcxTreeListNode* FocusedVisibleNode(TcxTreeList* list)
{
    TcxTreeListNode* n = list->FocusedNode();
    return n && n->Visible() ? n : nullptr;
}

TObjectComboBox::TObjectComboBox(QWidget* parent) : QComboBox(parent) {}

void TObjectComboBox::AddItem(const QString& text, int object)
{
    addItem(text, object);
}

int TObjectComboBox::ItemObject(int index) const
{
    return itemData(index).toInt();
}

int TObjectComboBox::CurrentObject(int none) const
{
    return currentIndex() < 0 ? none : ItemObject(currentIndex());
}

bool TObjectComboBox::SelectObject(int object)
{
    int i = findData(object);
    setCurrentIndex(i);
    return i >= 0;
}

TCheckList::TCheckList(QWidget* parent) : QListWidget(parent)
{
    // itemChanged also fires for a new text or other data, so the tick is compared with the one
    // remembered in states_, which runs parallel to the rows.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_)
            return;
        int i = row(item);
        if (i < 0 || size_t(i) >= states_.size())
            return;
        bool now = item->checkState() == Qt::Checked;
        bool old = states_[size_t(i)];
        if (now == old)
            return;
        // Stored before the callback, so a handler that calls SetChecked on the same item is
        // reported with the right old state.
        states_[size_t(i)] = now;
        if (OnClickCheck)
            OnClickCheck(i, now, old);
    });
}

void TCheckList::AddItem(const QString& text, bool checked, int object)
{
    // The item is already in the list while its flags, tick and data are set, and each of these
    // can emit itemChanged; the flag keeps the initial tick from being reported.
    filling_ = true;
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, object);
    states_.push_back(checked);
    filling_ = false;
}

bool TCheckList::Checked(int index) const
{
    return item(index)->checkState() == Qt::Checked;
}

void TCheckList::SetChecked(int index, bool checked)
{
    item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int TCheckList::ItemObject(int index) const
{
    return item(index)->data(Qt::UserRole).toInt();
}

namespace {
// The one date below every real one: the edit shows the empty text there.
const QDate kEmptyDate(1752, 9, 14);
} // namespace

TEmptyDateEdit::TEmptyDateEdit(QWidget* parent) : QDateEdit(parent)
{
    // Qt shows the special text only at the minimum date, so the minimum doubles as the empty
    // mark.
    setMinimumDate(kEmptyDate);
    setSpecialValueText(QString::fromUtf8(EmptyText));
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    Clear();
}

bool TEmptyDateEdit::IsEmpty() const
{
    return date() == minimumDate();
}

void TEmptyDateEdit::Clear()
{
    setDate(minimumDate());
}

void TEmptyDateEdit::SetDate(const QDate& d)
{
    // The mark itself cannot be entered as a date: 14.09.1752 clears the edit, 15.09.1752 is kept.
    if (!d.isValid() || d <= kEmptyDate)
        Clear();
    else
        setDate(d);
}

QDate TEmptyDateEdit::Date() const
{
    return IsEmpty() ? QDate() : date();
}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent)
{
    // The signal comes after the page has switched, so a refusal means switching back, with
    // reverting_ muting the signal that causes. The first page raises no question since current_
    // is still -1, nor does a change whose old index is gone after pages were removed.
    connect(this, &QTabWidget::currentChanged, this, [this](int to) {
        if (reverting_)
            return;
        if (current_ >= 0 && current_ < count() && OnPageChanging && !OnPageChanging(current_, to)) {
            reverting_ = true;
            setCurrentIndex(current_);
            reverting_ = false;
            return;
        }
        current_ = to;
    });
}

void SetHint(QWidget* control, const QString& hint)
{
    control->setToolTip(hint);
}

void SetTextHint(QLineEdit* edit, const QString& hint)
{
    edit->setPlaceholderText(hint);
}

namespace {
// The class library's default: a hint hides after two and a half seconds.
int& HintPause()
{
    static int pause = 2500;
    return pause;
}

// Shows every control's hint for the application's pause instead of Qt's length-based time.
class THintFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w->toolTip().isEmpty())
            return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), w->toolTip(), w, QRect(),
                           HintPause());
        // Stops the widget's own handling, which would show the hint again with Qt's timing.
        return true;
    }
};
} // namespace

int HintHidePause()
{
    return HintPause();
}

void SetHintHidePause(int ms)
{
    static THintFilter* filter = nullptr;
    // Installed once, by the first call made while the application exists, and owned by it; later
    // calls only change the pause.
    if (!filter && qApp) {
        filter = new THintFilter(qApp);
        qApp->installEventFilter(filter);
    }
    HintPause() = ms;
}
