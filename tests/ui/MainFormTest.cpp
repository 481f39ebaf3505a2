// The main window's menus and commands over a container loaded from the test server: the enabling
// rules, the window each command opens, delete, the whole protocol and the column toggles.
#include "support/EditFixture.h"    // TNoticeRecorder
#include "support/PanesFixture.h"

#include "FakeMapPage.h"
#include "link/Clientsettings.h"
#include "map/MapFrame.h"
#include "map/ReportMoveForm.h"
#include "obd/OBDForm.h"
#include "platform/EditDialogs.h"
#include "platform/Notice.h"
#include "ui/AboutForm.h"
#include "ui/ComputerListForm.h"
#include "ui/DeviceControlForm.h"
#include "ui/EmployeeListForm.h"
#include "ui/MainForm.h"
#include "ui/ParametersEditForm.h"
#include "ui/SysProtForm.h"
#include "ui/VehicleEditForm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <deque>
#include <set>

namespace {

// Closes every modal window as soon as it shows, noting its class and what `describe` says of it.
class TModalCloser : public QObject {
public:
    // Optional. It runs while the window is still open, so it may read the window's state. An
    // empty result leaves the class name alone ("TFmAbout"); otherwise it is appended after a
    // space ("TFmDvcConfig 41").
    std::function<QString(QWidget*)> Describe;
    // One entry per window in order of appearance. Tests compare the whole list, so an unexpected
    // extra window fails them as well.
    std::vector<QString> Seen;

    TModalCloser()
    {
        timer_.setInterval(5);
        // A modal window runs its own event loop and the test's call does not return until it
        // closes. The timer keeps ticking inside that loop, which is what lets the window be
        // inspected and shut from here.
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w == last_ || !w->isVisible())
                return;
            // Marks the window as handled before close() is called, so that later ticks skip it,
            // even if it is slow to go away.
            last_ = w;
            QString seen = QString::fromLatin1(w->metaObject()->className());
            if (Describe) {
                const QString more = Describe(w);
                if (!more.isEmpty())
                    seen += QStringLiteral(" ") + more;
            }
            Seen.push_back(seen);
            w->close();
        });
        timer_.start();
    }

private:
    QTimer timer_;
    // A QPointer goes null when its window is destroyed. A raw pointer could match a later window
    // created at the same address, which would then never be closed.
    QPointer<QWidget> last_;
};

class MainFormTest : public PanesFixture {
protected:
    void SetUp() override
    {
        PanesFixture::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone; without this
        // check the window would be built on a half-prepared state.
        if (HasFatalFailure())
            return;
        // Has to be in place before the main window is created, so that its map gets a fake page.
        // The window receives a bare pointer while pages_ keeps the ownership.
        TFmMain::MapPageFactory = [this] {
            pages_.push_back(std::make_unique<TFakeMapPage>());
            return pages_.back().get();
        };
        // Replies are used up from the front, and an empty queue means No. A test that forgets to
        // prepare an answer therefore declines the question instead of confirming it, and the text
        // is recorded either way.
        SetQuestionFunction([this](const UnicodeString& text) {
            questions_.push_back(text);
            const bool yes = !answers_.empty() && answers_.front();
            if (!answers_.empty())
                answers_.pop_front();
            return yes;
        });
        TNoticeHost::Register(&notices_);
        form_ = std::make_unique<TFmMain>();
        form_->FormCreate();
        form_->show();
        form_->activateWindow();
        // Key presses and shortcuts work only in the active window, and activation is
        // asynchronous, so it is waited for.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        // Points the inherited pane pointers at the main window's own panes. They are valid only
        // as long as form_ is.
        list_ = form_->VehicleList;
        prot_ = form_->VehicleProt;
    }
    void TearDown() override
    {
        // The window goes first, while the page objects, the notice recorder and the question
        // function it may still use are alive. The factory and question lambdas capture this
        // fixture and must be cleared before it dies.
        form_.reset();
        TNoticeHost::Unregister(&notices_);
        TFmMain::MapPageFactory = nullptr;
        SetQuestionFunction(nullptr);
        // These are static and outlive the test; the enabling test leaves them at "no operator",
        // which would carry over to the next test.
        TCData::WorkMode = wmServer;
        TCData::Admin = true;
        PanesFixture::TearDown();
    }

    // An operator's click on the row, with Ctrl to add it to the selection; the row takes the focus.
    void Click(int code, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        TcxTreeList* l = list_->TlVehiclesList;
        // The item view takes mouse events on its viewport, so the row is turned into a model
        // index and then into a rectangle there. The registration number column just supplies a
        // cell to hit.
        const QModelIndex i = l->IndexOfNode(Row(code), list_->cxRegNum->Index());
        ASSERT_TRUE(i.isValid()) << code;
        QTest::mouseClick(l->viewport(), Qt::LeftButton, mods, l->visualRect(i).center());
    }
    std::vector<QAction*> AllActions() const
    {
        // The enabling test sees nothing beyond this list: an action missing here is never
        // checked. miSysProt, a second way to the system protocol, is not in it.
        TFmMain* f = form_.get();
        return {f->ActEditParameters, f->ActEmployeeList, f->ActComputerList, f->ActAddVehicle,
                f->ActEditVehicle, f->ActDeleteVehicle, f->ActDvcControl, f->ActExit, f->ActChangeEmpl,
                f->ActSysProt, f->ActRestart, f->ActClientParam, f->ActOpenShowTrack, f->ActOBDProt,
                f->ActAbout, f->ActAllProt, f->ActShowTS, f->ActShowName, f->ActShowContract};
    }
    // The names of the enabled actions, without their "Act".
    std::set<QString> Enabled() const
    {
        std::set<QString> names;
        for (QAction* a : AllActions())
            if (a->isEnabled())
                names.insert(a->objectName().mid(3));
        return names;
    }

    // Never shrinks during a test, so the bare pointers given out by the factory stay valid until
    // the window has been destroyed.
    std::vector<std::unique_ptr<TFakeMapPage>> pages_;
    std::unique_ptr<TFmMain> form_;
    std::vector<QString> questions_;
    std::deque<bool> answers_;
    TNoticeRecorder notices_;
};

// Commands expected in each case below, even with no operator logged in; the last case uses this
// set unchanged.
const std::set<QString> Always = {"SysProt", "Restart", "ClientParam", "ChangeEmpl", "Exit", "About",
                                  "ShowTS", "ShowName", "ShowContract"};

std::set<QString> With(std::set<QString> names)
{
    names.insert(Always.begin(), Always.end());
    return names;
}

TEST_F(MainFormTest, EnablingFollowsModeRightsFocusSelectionAndProtocolDays)
{
    struct Case {
        const char* what;
        TWorkMode mode;
        bool admin;
        int focused;                 // 0: no row focused
        std::vector<int> selected;
        int protDays;
        std::set<QString> enabled;
        bool allProtVisible;
    };
    // Taken together the cases separate the conditions. The employee and computer lists need
    // administrator rights; editing, OBD, delete and device control need a focused row; the
    // movement report needs a selection, focused or not. The whole protocol needs a focused row
    // and a nonzero day count, and its visibility follows the day count alone. The system user
    // gets no vehicle commands even with a row focused and selected.
    const Case cases[] = {
        {"operator's everything", wmServer, true, 41, {41, 43}, 3,
         With({"EditParameters", "AddVehicle", "EmployeeList", "ComputerList", "EditVehicle", "OBDProt",
               "DeleteVehicle", "DvcControl", "OpenShowTrack", "AllProt"}),
         true},
        {"no rights, nothing chosen", wmServer, false, 0, {}, 3, With({"EditParameters", "AddVehicle"}), true},
        {"a selection without a focused row", wmServer, false, 0, {42, 43}, 3,
         With({"EditParameters", "AddVehicle", "OpenShowTrack"}), true},
        {"a focused row without a selection", wmServer, false, 42, {}, 3,
         With({"EditParameters", "AddVehicle", "EditVehicle", "OBDProt", "DeleteVehicle", "DvcControl",
               "AllProt"}),
         true},
        {"every event shown already", wmServer, false, 42, {42}, 0,
         With({"EditParameters", "AddVehicle", "EditVehicle", "OBDProt", "DeleteVehicle", "DvcControl",
               "OpenShowTrack"}),
         false},
        {"the built-in system user", wmSystem, true, 41, {41}, 3, With({"EmployeeList", "ComputerList"}), true},
        {"no operator", wmNone, false, 41, {41}, 3, Always, true},
    };
    TcxTreeList* l = list_->TlVehiclesList;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the selection the previous one left behind, so it is emptied
        // first.
        l->ClearSelection();
        for (int code : c.selected)
            list_->ActivateVehicle(code);
        // Set after the activations so that the case's own focus wins, including none at all; the
        // next line confirms it before the rules are judged.
        l->SetFocusedNode(c.focused ? Row(c.focused) : nullptr);
        ASSERT_EQ(form_->GetFocusedVehicle(), c.focused);
        TCData::WorkMode = c.mode;
        TCData::Admin = c.admin;
        TCData::Settings->MainProtDays = c.protDays;
        // Changing mode, rights or settings does not touch the actions by itself; this pass
        // recomputes them.
        form_->ActionListUpdate();
        EXPECT_EQ(Enabled(), c.enabled);
        EXPECT_EQ(form_->ActAllProt->isVisible(), c.allProtVisible);
    }
}

// The menus as the operator sees them: captions in order, "-" for a separator, "*" after the default item.
QStringList Items(QMenu* menu)
{
    QStringList items;
    // Separators are tested first, as they have no caption worth listing. A submenu is flattened
    // by recursion into one entry, such as "Отображать колонки > Транспортное средство | Название
    // | Договор".
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            items << QStringLiteral("-");
        else if (a->menu())
            items << a->text() + QStringLiteral(" > ") + Items(a->menu()).join(QStringLiteral(" | "));
        else
            items << a->text() + (menu->defaultAction() == a ? QStringLiteral("*") : QString());
    }
    return items;
}

TEST_F(MainFormTest, MenusHoldTheCommandsInOrder)
{
    const QList<QAction*> top = form_->MainMenu->actions();
    // Must stop the test on a mismatch, since the three entries are indexed below.
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), QStringLiteral("Управление"));
    EXPECT_EQ(Items(top[0]->menu()),
              QStringList({"Параметры Мирвале Авто...", "Список сотрудников...", "Список компьютеров...", "-",
                           "Системный протокол...", "-", "Перезапустить...", "Параметры клиента...",
                           "Сменить пользователя...", "Завершить работу \"Мирвале Авто\"..."}));
    EXPECT_EQ(top[1]->text(), QStringLiteral("Транспортные средства"));
    EXPECT_EQ(Items(top[1]->menu()),
              QStringList({"Добавить ТС...", "Редактировать ТС...*", "Управление устройством...", "-",
                           "Отчёт по движению...", "Данные OBD..."}));
    EXPECT_EQ(top[2]->text(), QStringLiteral("Помощь"));
    EXPECT_EQ(Items(top[2]->menu()), QStringList({"О программе..."}));
    // The popup is richer than the main menu: delete, the whole protocol and the column toggles
    // are offered here and not there.
    EXPECT_EQ(Items(form_->PMVehicles),
              QStringList({"Добавить ТС...", "Редактировать ТС...*", "Удалить ТС...",
                           "Управление устройством...", "-", "Отчёт по движению...", "Данные OBD...", "Показать весь протокол...", "-",
                           "Отображать колонки > Транспортное средство | Название | Договор"}));
    // The list's popup is the window's once the views are on.
    EXPECT_EQ(list_->TlVehiclesList->contextMenuPolicy(), Qt::CustomContextMenu);
    ASSERT_NE(form_->FrMap(), nullptr);
    // The map shows the same menu object as the list, so a change to one is a change to both.
    EXPECT_EQ(form_->FrMap()->PopupMenu, form_->PMVehicles);
}

TEST_F(MainFormTest, EachCommandOpensItsWindow)
{
    // Leaves 43 and 41 selected with the focus on 41. Single-vehicle commands must then open 41,
    // while the report must take both, which tells the two sources apart. The report lists "41,43"
    // although 43 was clicked first.
    Click(43);
    Click(41, Qt::ControlModifier);
    ASSERT_EQ(form_->GetFocusedVehicle(), 41);
    TModalCloser closer;
    // qobject_cast gives null for any other class, so the chain falls through until one matches.
    // The employee, computer, system protocol and about windows carry no detail and end at the
    // empty string.
    closer.Describe = [](QWidget* w) -> QString {
        if (auto* p = qobject_cast<TFmParametersEdit*>(w))
            return QStringLiteral("page %1").arg(p->PCParams->currentIndex());
        if (auto* d = qobject_cast<TFmDvcConfig*>(w))
            return QString::number(d->Code);
        if (auto* o = qobject_cast<TFmOBD*>(w))
            return QString::number(o->VehicleCode());
        if (auto* v = qobject_cast<TFmVehicleEdit*>(w))
            return v->IsNew ? QStringLiteral("new") : QString::number(v->Code);
        if (auto* r = qobject_cast<TFmReportMove*>(w)) {
            QStringList codes;
            for (int c : r->Codes())
                codes << QString::number(c);
            return codes.join(QStringLiteral(","));
        }
        return {};
    };
    // ActSysProt and miSysProt must lead to the same window. The second is triggered directly,
    // without the state update that Execute makes.
    const std::pair<QAction*, QString> cases[] = {
        {form_->ActEditParameters, "TFmParametersEdit page 0"},
        {form_->ActAddVehicle, "TFmVehicleEdit new"},
        {form_->ActEditVehicle, "TFmVehicleEdit 41"},
        {form_->ActEmployeeList, "TFmEmployeeList"},
        {form_->ActComputerList, "TFmComputerList"},
        {form_->ActDvcControl, "TFmDvcConfig 41"},
        {form_->ActSysProt, "TFmSysProt"},
        {form_->miSysProt, "TFmSysProt"},
        {form_->ActOBDProt, "TFmOBD 41"},
        {form_->ActOpenShowTrack, "TFmReportMove 41,43"},
        {form_->ActAbout, "TFmAbout"},
    };
    for (const auto& [action, window] : cases) {
        closer.Seen.clear();
        // As a menu runs its item: the states are brought up to date first.
        if (action == form_->miSysProt)
            action->trigger();
        else
            form_->Execute(action);
        // Both calls return only after the closer has shut the window, so the list is complete by
        // now.
        EXPECT_EQ(closer.Seen, std::vector<QString>{window}) << action->objectName().toStdString();
    }
    EXPECT_TRUE(PaneErrors().empty()) << PaneErrors().front().toStdString();
    // A double click on a row edits that vehicle.
    closer.Seen.clear();
    TcxTreeList* l = list_->TlVehiclesList;
    const QPoint at = l->visualRect(l->IndexOfNode(Row(42), list_->cxRegNum->Index())).center();
    // A real double click begins with a single one. It moves the focus from 41 to 42, so the edit
    // window must follow the new row.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(closer.Seen, std::vector<QString>{"TFmVehicleEdit 42"});

    // The notice naming the current operator is expected; any other is reported with its text, and
    // the loop goes on to list them all.
    for (const TNotice& n : notices_.Notices)
        if (!n.text.startsWith(QStringLiteral("Текущий оператор")))
            ADD_FAILURE() << n.text.toStdString();
    EXPECT_TRUE(form_->ViewsActive());
}

TEST_F(MainFormTest, MenusAndShortcutsSeeTheStateOfTheMomentTheyAreUsed)
{
    TModalCloser closer;
    TcxTreeList* l = list_->TlVehiclesList;
    // After a modal window has closed, the main window must be active again and the list focused,
    // or the key would not reach the shortcut.
    auto press = [&](int key, Qt::KeyboardModifiers mods) {
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        l->setFocus();
        QTest::keyClick(l, Qt::Key(key), mods);
    };
    form_->ActionListUpdate();
    // The starting point matters: the action is disabled and stays so until something refreshes
    // it. The report can open below only if the key press updates the states first.
    ASSERT_FALSE(form_->ActOpenShowTrack->isEnabled());
    // A row chosen since the last update pass: the key opens the report of it.
    list_->ActivateVehicle(42);
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(closer.Seen, std::vector<QString>{"TFmReportMove"});
    // And a selection gone since opens nothing.
    closer.Seen.clear();
    l->ClearSelection();
    // The action is still enabled from the previous press, so a stale state would open the report
    // again. F1 follows to prove that keys do arrive; the about window alone must be recorded.
    press(Qt::Key_R, Qt::ControlModifier);
    press(Qt::Key_F1, Qt::NoModifier);
    EXPECT_EQ(closer.Seen, std::vector<QString>{"TFmAbout"});

    // A menu that opens shows the states of that moment.
    list_->ActivateVehicle(43);
    // Selecting a row has not refreshed the action yet, so the change two lines down is due to the
    // menu opening.
    ASSERT_FALSE(form_->ActOpenShowTrack->isEnabled());
    // popup() returns at once, unlike exec(), which lets the state be read while the menu is open.
    form_->PMVehicles->popup(form_->mapToGlobal(QPoint(20, 20)));
    EXPECT_TRUE(form_->ActOpenShowTrack->isEnabled());
    form_->PMVehicles->hide();
}

TEST_F(MainFormTest, ParametersSavedFromTheMenuRefreshThePanes)
{
    const int rowHeight = list_->TlVehiclesList->DefaultRowHeight();
    // Queued before Execute, which blocks until the dialog closes; the zero timer then fires
    // inside the dialog's own event loop. The click on BtAdd saves and ends that loop.
    QTimer::singleShot(0, qApp, [] {
        auto* d = qobject_cast<TFmParametersEdit*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->SEFontHeight->setValue(d->SEFontHeight->value() + 6);
        d->BtAdd->click();
    });
    form_->Execute(form_->ActEditParameters);
    // A font six steps larger needs taller rows, so growth shows that the saved setting reached
    // the list without a restart.
    EXPECT_GT(list_->TlVehiclesList->DefaultRowHeight(), rowHeight);
}

TEST_F(MainFormTest, DeleteAsksThenSendsAndShowsARefusal)
{
    Click(41);
    // Any request sent is refused: the No answer must send nothing.
    ASSERT_EQ(server_->Command("fault error,req=34,code=16,text=Удаление запрещено").substr(0, 2), "OK");
    answers_ = {false};
    form_->Execute(form_->ActDeleteVehicle);
    // The No answer is proved by the absence of an error: a request, had one been sent, would have
    // come back refused.
    EXPECT_EQ(questions_, std::vector<QString>{"Удалить транспортное средство А123ВС76 ?"});
    EXPECT_TRUE(PaneErrors().empty());

    answers_ = {true};
    form_->Execute(form_->ActDeleteVehicle);
    // The server's own wording is passed on to the user unchanged.
    EXPECT_EQ(PaneErrors(), std::vector<QString>{"Удаление запрещено"});
    // The refusal leaves the record as it was.
    EXPECT_TRUE(TGenericData::TblVehicle->CheckVehicleExist(41));
    EXPECT_TRUE(Row(41)->Visible());

    ASSERT_EQ(server_->Command("clearfaults").substr(0, 2), "OK");
    answers_ = {true};
    form_->Execute(form_->ActDeleteVehicle);
    // The row goes with the server's change.
    Poll([&] { return !Row(41)->Visible(); });
    // Still the single error from the refused attempt; the successful delete adds none.
    EXPECT_EQ(PaneErrors().size(), 1u);
    // Also catches a wait that ran out, since 41 would then still be listed.
    EXPECT_EQ(ShownRows(), (std::vector<int>{42, 43}));
}

TEST_F(MainFormTest, WholeProtocolLoadsEveryEventOfTheSelectedVehicles)
{
    TCData::Settings->MainProtDays = 1;   // the demo's day lies long ago
    Click(43);
    Click(41, Qt::ControlModifier);
    // Establishes that the one-day limit hides everything, so rows that appear later must come
    // from the command.
    ASSERT_TRUE(ProtRows().empty());
    form_->Execute(form_->ActAllProt);
    const std::vector<int> rows = ProtRows();
    // Each row gives its vehicle's code, so one vehicle repeats; the set reduces that to which
    // vehicles are present.
    const std::set<int> vehicles(rows.begin(), rows.end());
    EXPECT_EQ(vehicles, (std::set<int>{41, 43}));
    EXPECT_GT(rows.size(), 4u);
    // The full load applies to one run. If the flag stayed set, later activations would ignore the
    // day setting.
    EXPECT_FALSE(prot_->FullLoad);
    // The next ordinary activation keeps to the setting again.
    Click(42);
    EXPECT_TRUE(ProtRows().empty());
    EXPECT_TRUE(PaneErrors().empty());
}

TEST_F(MainFormTest, ColumnCommandsToggleTheListsColumns)
{
    const std::tuple<QAction*, TVehicleColumn, TcxTreeListColumn*> cases[] = {
        {form_->ActShowTS, vcVehicle, list_->cxVehicle},
        {form_->ActShowName, vcName, list_->cxName},
        {form_->ActShowContract, vcContract, list_->cxContract},
    };
    // Three things must agree after each toggle: the check mark, the list's own answer and the
    // actual tree column. The second run puts the column back.
    for (const auto& [action, column, cx] : cases) {
        SCOPED_TRACE(action->objectName().toStdString());
        form_->ActionListUpdate();
        ASSERT_TRUE(action->isChecked());
        form_->Execute(action);
        EXPECT_FALSE(action->isChecked());
        EXPECT_FALSE(list_->GetColumnVisible(column));
        EXPECT_FALSE(cx->Visible());
        form_->Execute(action);
        EXPECT_TRUE(action->isChecked());
        EXPECT_TRUE(list_->GetColumnVisible(column));
        EXPECT_TRUE(cx->Visible());
    }
    // The check marks follow the list, also where something else hid the column.
    list_->ChangeColumnVisible(vcName, false);
    form_->ActionListUpdate();
    EXPECT_FALSE(form_->ActShowName->isChecked());
}

} // namespace
