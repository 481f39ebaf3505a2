// The pieces of the edit dialogs: the close question of a modal showing, actions that run only when
// their update pass enables them, check lists reporting every tick, the empty date edit, the page
// control's veto and the injectable question.
#include "platform/Components.h"
#include "platform/EditDialogs.h"
#include "platform/TreeList.h"
#include "support/TestApp.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// Answers the yes/no question from a script instead of opening a box: the texts land in asked, in
// order, and answers holds the replies still to give. A test fills answers before the step that
// asks.
class EditDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        SetQuestionFunction([this](const UnicodeString& text) {
            asked.push_back(text);
            // An empty script means No, so a question the test did not plan for is declined and
            // does not block the run. The reply is copied into a plain bool before the erase,
            // because front() of a vector<bool> is a proxy into the storage. With answers =
            // {true}, the first question gets true and the second false.
            const bool a = !answers.empty() && answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return a;
        });
    }
    // The installed lambda captures this, so it has to go before the fixture object is destroyed.
    void TearDown() override { SetQuestionFunction(nullptr); }

    std::vector<QString> asked;
    std::vector<bool> answers;
};

TEST_F(EditDialogsTest, CloseQuestionGuardsEveryWayOutButOk)
{
    TForm form(nullptr, QStringLiteral("FmTest"));
    auto* edit = new QLineEdit(&form);
    TEditState state;
    state.InstallCloseQuestion(&form);
    state.WatchChanges(edit);

    // Unchanged: Cancel closes without a question.
    QTimer::singleShot(0, &form, [&] { form.SetModalResult(mrCancel); });
    // ShowModal blocks here, so the zero timer queued before it is what ends the showing from
    // inside.
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_TRUE(asked.empty());

    // Setting the text from code counts as a change too; the rest of the test needs Changed to be
    // set, hence the ASSERT.
    edit->setText(QStringLiteral("x"));
    ASSERT_TRUE(state.Changed);
    // Changed: the window's close asks; No keeps it open, then OK closes without asking.
    answers = {false};
    // Runs while the form is shown. The scripted No is used up within close(), so the checks right
    // after it already see the refused close.
    QTimer::singleShot(0, &form, [&] {
        form.close();
        EXPECT_TRUE(form.isVisible());
        // A refused close must leave the result at mrNone, or the showing would end although the
        // form stays open.
        EXPECT_EQ(form.ModalResult(), mrNone);
        form.SetModalResult(mrOk);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    // Exactly one question: the one from close(). Neither the earlier Cancel nor the final OK
    // added another.
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("Вы собираетесь отменить изменения. Продолжить?")});
}

TEST_F(EditDialogsTest, ActionRunsOnlyWhenItsUpdatePassEnablesIt)
{
    QWidget owner;
    TActionList actions(&owner);
    int runs = 0;
    bool allowed = false;
    QAction* act = actions.Add(QStringLiteral("ActDel"), QStringLiteral("Удалить..."), [&] { ++runs; });
    // The handler derives both the enabled state and the caption from allowed, so one pass brings
    // the action and its bound button up to date.
    actions.OnUpdate = [&] {
        act->setEnabled(allowed);
        act->setText(allowed ? QStringLiteral("Восстановить...") : QStringLiteral("Удалить..."));
    };
    auto* button = new QPushButton(&owner);
    actions.Bind(button, act);

    act->setEnabled(true); // stale state: the update pass before the run decides
    // The click reaches the action while it is still marked enabled. The update pass before the
    // run sees allowed == false, so runs stays 0 and the button ends up disabled.
    button->click();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(button->isEnabled());
    allowed = true;
    // Needed before the next click: a disabled button ignores click(), so the click alone could
    // not start the pass that enables it.
    actions.Update();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("Восстановить..."));
    button->click();
    EXPECT_EQ(runs, 1);
}

TEST_F(EditDialogsTest, CodeColumnFindsRowsAndAHiddenFocusedRowCountsAsNone)
{
    TcxTreeList list;
    list.CreateColumn(QStringLiteral("cxCode"), QStringLiteral("#"));
    // Rows 0, 1 and 2 get the codes 5, -1 and 12, so a search for -1 must return Items(1): a
    // negative code is an ordinary value here.
    for (int code : {5, -1, 12}) {
        TcxTreeListNode* n = list.Add();
        n->SetValues(0, code);
    }
    EXPECT_EQ(FindNodeByCode(&list, 0, -1), list.Items(1));
    EXPECT_EQ(FindNodeByCode(&list, 0, 0), nullptr) << "no code is not code 0";
    list.SetFocusedNode(list.Items(2));
    EXPECT_EQ(FocusedVisibleNode(&list), list.Items(2));
    // Only the visibility changes; no other row is given the focus, and the hidden one must no
    // longer be reported.
    list.Items(2)->SetVisible(false);
    EXPECT_EQ(FocusedVisibleNode(&list), nullptr);
}

TEST_F(EditDialogsTest, CheckListReportsEachTickWithNewAndOldState)
{
    TCheckList list;
    std::vector<std::tuple<int, bool, bool>> reports;
    // Installed before the items are added, so that a report sent while filling would be caught.
    list.OnClickCheck = [&](int i, bool now, bool old) { reports.emplace_back(i, now, old); };
    list.AddItem(QStringLiteral("a"), false, 10);
    list.AddItem(QStringLiteral("b"), true, 20);
    EXPECT_TRUE(reports.empty()) << "filling is no tick";
    list.SetChecked(0, true);
    list.SetChecked(1, false);
    list.SetChecked(1, false); // no change, no report
    // Row 0 goes from false to true and row 1 from true to false; each tuple is row, new state,
    // old state.
    EXPECT_EQ(reports, (std::vector<std::tuple<int, bool, bool>>{{0, true, false}, {1, false, true}}));
    EXPECT_EQ(list.ItemObject(1), 20);

    TObjectComboBox combo;
    combo.AddItem(QStringLiteral("x"), 7);
    combo.AddItem(QStringLiteral("y"), -1);
    // The object -1 can be selected like any other, so success is told by the return value and not
    // by a special number.
    EXPECT_TRUE(combo.SelectObject(-1));
    EXPECT_EQ(combo.CurrentObject(), -1);
    EXPECT_FALSE(combo.SelectObject(3));
    // The failed search for 3 has also dropped the earlier selection of -1: with nothing current,
    // the caller's default 99 comes back.
    EXPECT_EQ(combo.CurrentObject(99), 99);
}

TEST_F(EditDialogsTest, DateEditHoldsNoDateUntilOneIsSet)
{
    TEmptyDateEdit edit;
    EXPECT_TRUE(edit.IsEmpty());
    EXPECT_FALSE(edit.Date().isValid());
    EXPECT_EQ(edit.text(), QStringLiteral("Дата не выбрана"));
    edit.SetDate(QDate(2026, 12, 26));
    EXPECT_EQ(edit.Date(), QDate(2026, 12, 26));
    EXPECT_EQ(edit.text(), QStringLiteral("26.12.2026"));
    // An invalid QDate is the way back to the empty state.
    edit.SetDate(QDate());
    EXPECT_TRUE(edit.IsEmpty());
}

TEST_F(EditDialogsTest, PageChangeCanBeRefused)
{
    TPageControl pages;
    pages.addTab(new QWidget, QStringLiteral("1"));
    pages.addTab(new QWidget, QStringLiteral("2"));
    pages.addTab(new QWidget, QStringLiteral("3"));
    std::vector<std::pair<int, int>> asks;
    // Set after the tabs are added, because the first addTab already makes page 0 current and
    // would otherwise be able to add an entry to asks.
    pages.OnPageChanging = [&](int from, int to) {
        asks.emplace_back(from, to);
        return to != 2;
    };
    pages.setCurrentIndex(1);
    pages.setCurrentIndex(2);
    EXPECT_EQ(pages.currentIndex(), 1);
    // The handler is asked before the switch. 0 to 1 is allowed; 1 to 2 is asked and refused, so
    // the index stays 1.
    EXPECT_EQ(asks, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
}

TEST_F(EditDialogsTest, QuestionGoesThroughTheInstalledFunction)
{
    answers = {true};
    EXPECT_TRUE(AskYesNo(QStringLiteral("Удалить?")));
    EXPECT_FALSE(AskYesNo(QStringLiteral("Ещё?")));
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("Удалить?"), QStringLiteral("Ещё?")}));
}

// The real box: a warning titled "Предупреждение", the text as plain text, Russian buttons, No first.
TEST_F(EditDialogsTest, QuestionBoxSpeaksRussianAndDefaultsToNo)
{
    // Removes the scripted function that SetUp installed, so that AskYesNo opens the real box.
    SetQuestionFunction(nullptr);
    for (const bool yes : {true, false}) {
        QStringList seen;
        // Queued before AskYesNo, which blocks until the box is answered; the lambda runs inside
        // that wait, reads the box and then clicks a button to end it.
        QTimer::singleShot(0, qApp, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen << box->windowTitle() << box->text() << box->button(QMessageBox::Yes)->text()
                 << box->button(QMessageBox::No)->text() << box->defaultButton()->text();
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(AskYesNo(QStringLiteral("Удалить <b>А1</b>?")), yes);
        // The tags come back literally in the text. The last entry is the caption of the default
        // button, which is No whichever button is clicked.
        EXPECT_EQ(seen, QStringList({"Предупреждение", "Удалить <b>А1</b>?", "Да", "Нет", "Нет"}));
    }
}

} // namespace
