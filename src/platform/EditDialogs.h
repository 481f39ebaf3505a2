#pragma once
// The pieces every edit dialog and list window is made of: the edit state with its close question,
// actions updated in one pass and bound to buttons, lists keyed by a code column, object combo boxes,
// check lists that report each tick, a date edit that may hold no date, a page control that may
// refuse a page change, the Yes/No question and the hint policy.
#include "platform/Types.h"

#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QTabWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
class QLineEdit;
class QMenu;
class TForm;
class TcxTreeList;
class TcxTreeListNode;

// ---- questions ----
// A Yes/No message box titled "Предупреждение" with the warning icon, its text shown as plain text;
// true only on Yes.
bool AskYesNo(const UnicodeString& text);
// Replaces the message box (tests answer for the operator); null restores it.
using TQuestionFunc = std::function<bool(const UnicodeString& text)>;
void SetQuestionFunction(TQuestionFunc f);

// ---- edit state ----
// Ready is set as the last step of a creation that succeeded; Changed by every edit of an input
// control. Installed on a form, leaving it with a modal result other than OK while Changed is set
// asks before the form closes.
class TEditState {
public:
    bool Ready = false;
    bool Changed = false;

    static constexpr const char* CancelQuestion = "Вы собираетесь отменить изменения. Продолжить?";
    void InstallCloseQuestion(TForm* form);
    // Every edit of the control sets Changed (line edits, combo boxes, check boxes, date edits).
    void WatchChanges(QWidget* control);
};

// ---- actions ----
// Actions of a form. Before an action runs, and on every Update, the list's OnUpdate runs once for
// all actions; an action that is disabled then does not run.
class TActionList : public QObject {
public:
    explicit TActionList(QObject* owner);
    QAction* Add(const QString& name, const QString& caption, std::function<void()> execute);
    // One update pass: OnUpdate, then the bound buttons follow their actions.
    void Update();
    // Runs the action after an update pass, only while it is enabled.
    void Execute(QAction* action);
    // The button shows the action's caption and enabled state and runs it when clicked.
    void Bind(QAbstractButton* button, QAction* action);
    // A menu item running the action through Execute.
    void AddToMenu(QMenu* menu, QAction* action);

    std::function<void()> OnUpdate;

private:
    struct TBinding {
        QAbstractButton* button;
        QAction* action;
    };
    std::vector<TBinding> bindings_;
};

// ---- flat lists keyed by a code column ----
// The top-level row whose column holds the code; null when none.
TcxTreeListNode* FindNodeByCode(TcxTreeList* list, int column, int code);
// The focused row when it is shown; a hidden focused row counts as none.
TcxTreeListNode* FocusedVisibleNode(TcxTreeList* list);

// ---- object combo box ----
// Items carry an int object, as the class library's item objects do.
class TObjectComboBox : public QComboBox {
public:
    explicit TObjectComboBox(QWidget* parent = nullptr);
    void AddItem(const QString& text, int object);
    int ItemObject(int index) const;
    // The object of the current item, or `none` without one.
    int CurrentObject(int none = 0) const;
    // Makes the item with the object current; false (and no current item) when there is none.
    bool SelectObject(int object);
};

// ---- check list ----
// A list of check boxes; every change of a tick is reported with the item, the new and the old state.
class TCheckList : public QListWidget {
public:
    explicit TCheckList(QWidget* parent = nullptr);
    void AddItem(const QString& text, bool checked = false, int object = 0);
    bool Checked(int index) const;
    void SetChecked(int index, bool checked); // reported like the operator's tick
    int ItemObject(int index) const;

    std::function<void(int index, bool newState, bool oldState)> OnClickCheck;

private:
    std::vector<bool> states_;
    bool filling_ = false;
};

// ---- date edit that can be empty ----
class TEmptyDateEdit : public QDateEdit {
public:
    static constexpr const char* EmptyText = "Дата не выбрана";
    explicit TEmptyDateEdit(QWidget* parent = nullptr);
    bool IsEmpty() const;
    void Clear();
    // A null date clears the edit.
    void SetDate(const QDate& date);
    QDate Date() const; // null when empty
};

// ---- page control ----
// OnPageChanging (from, to) may refuse a change of the current page, by the operator or by code.
class TPageControl : public QTabWidget {
public:
    explicit TPageControl(QWidget* parent = nullptr);
    std::function<bool(int from, int to)> OnPageChanging;

private:
    int current_ = -1;
    bool reverting_ = false;
};

// ---- hints ----
// The hint shows on hovering; an empty hint removes it. The in-field hint is the grey text an empty
// edit shows.
void SetHint(QWidget* control, const QString& hint);
void SetTextHint(QLineEdit* edit, const QString& hint);
// How long a hint stays shown, in milliseconds, for every control of the application.
int HintHidePause();
void SetHintHidePause(int ms);
