// The program end to end against the in-process test server: the chains with their real dialogs,
// answered as an operator would, and the main window over the loaded container.
#include "app/Clientlife.h"
#include "app/Program.h"
#include "common/FormatREditClass.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "domain/Vehicle.h"
#include "link/ClientSocket.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"
#include "map/MapFrame.h"
#include "platform/InstanceLock.h"
#include "platform/EditDialogs.h"
#include "platform/MessageBox.h"
#include "platform/TagText.h"
#include "ui/AuthorisationForm.h"
#include "ui/ClientParamForm.h"
#include "ui/CritErrForm.h"
#include "ui/MainForm.h"
#include "ui/ParametersEditForm.h"
#include "ui/VehicleListFrame.h"
#include "FakeMapPage.h"
#include "TestServer.h"
#include "support/TempConfig.h"
#include "support/TestApp.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the operator does at the next dialog of the chain.
struct TAnswer {
    // Each dialog asks for its accepting kind, Login, Connect or SaveParams; a different kind
    // presses its cancel button.
    enum Kind { Login, CancelLogin, Connect, ShutDown, SaveParams, CancelParams } kind;
    // Used by the Login kind only.
    QString login, password;
};

// Answers the modal dialogs in order and records what they showed.
class TOperator : public QObject {
public:
    // The timer also fires inside a dialog's own event loop, so a tested call that opens a dialog
    // and waits for it gets its answer while it is still running.
    TOperator()
    {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start();
    }
    // Taken from the front, one for each dialog. A dialog beyond the last answer is refused, so an
    // unexpected one ends the chain and does not hang the test.
    std::deque<TAnswer> Answers;
    // The client parameter dialog adds "params" and the settings dialog "settings".
    std::vector<QString> Seen;   // "login", or the critical-error dialog's text as shown

private:
    // Answers at most one dialog a call: recognises it by its class, records it, then presses a
    // button.
    void Poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        // A dialog can stay the active one for a while after its button was pressed; it must not
        // use up a second answer.
        if (!w || w == handled_)
            return;
        if (auto* login = qobject_cast<TFmAuthorisation*>(w)) {
            // A dialog that is not shown yet is left for a later tick, before it is marked as
            // handled.
            if (!login->isVisible())
                return;
            // Marked before the click, since the click can run further code and event loops in
            // which Poll is called again.
            handled_ = w;
            Seen.push_back(QStringLiteral("login"));
            const TAnswer a = Next();
            if (a.kind == TAnswer::Login) {
                login->CBLogin->setCurrentText(a.login);
                login->EdPassword->setText(a.password);
                login->BtOk->click();
            } else {
                login->BtCancel->click();
            }
        } else if (auto* params = qobject_cast<TFmClientParam*>(w)) {
            if (!params->isVisible())
                return;
            handled_ = w;
            Seen.push_back(QStringLiteral("params"));
            (Next().kind == TAnswer::SaveParams ? params->BtOK : params->BtCancel)->click();
        } else if (auto* settings = qobject_cast<TFmParametersEdit*>(w)) {
            if (!settings->isVisible())
                return;
            handled_ = w;
            Seen.push_back(QStringLiteral("settings"));
            (Next().kind == TAnswer::SaveParams ? settings->BtAdd : settings->BtCancel)->click();
        } else if (auto* crit = qobject_cast<TFmCritErr*>(w)) {
            if (!crit->isVisible())
                return;
            handled_ = w;
            // The text is recorded as displayed, without tags, so expected texts pass through
            // Shown() where they contain any.
            Seen.push_back(crit->FREText->Text());
            const TAnswer a = Next();
            (a.kind == TAnswer::Connect ? crit->BtOK : crit->BtCancel)->click();
        }
    }
    TAnswer Next()
    {
        if (Answers.empty())
            return {TAnswer::ShutDown, {}, {}};
        TAnswer a = Answers.front();
        Answers.pop_front();
        return a;
    }
    QTimer timer_;
    // A guarded pointer: it becomes null when the dialog is destroyed, so a new dialog created at
    // the same address is not mistaken for the old one.
    QPointer<QWidget> handled_;
};

// A tagged text as the dialog shows it: line breaks for <BR>, no other tags, quoted "<" as "<".
QString Shown(const QString& tagged)
{
    QString s = tagged;
    // The order matters. <BR> is replaced before the other tags are stripped, or the line breaks
    // would be lost; the quoting is undone last, or the "<9>" of a workstation named "ARM<9>"
    // would be removed as a tag.
    s.replace(QStringLiteral("<BR>"), QStringLiteral("\n"));
    s.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return UnquoteTagText(s);
}

// The name and password must be among those StartServer gives the server.
TAnswer Admin() { return {TAnswer::Login, QStringLiteral("admin"), QStringLiteral("123456")}; }
TAnswer Operator() { return {TAnswer::Login, QStringLiteral("operator"), QStringLiteral("qwerty")}; }
TAnswer Connect() { return {TAnswer::Connect, {}, {}}; }
TAnswer ShutDown() { return {TAnswer::ShutDown, {}, {}}; }
TAnswer CancelLogin() { return {TAnswer::CancelLogin, {}, {}}; }

// Request codes of one session's frames.
std::vector<int> Codes(const std::vector<TTsFrame>& frames, int session, bool withPolls = false)
{
    // Codes 2, the ping, and 17, the poll, depend on timing and are left out unless withPolls is
    // set; the rest comes in a fixed order that can be compared whole.
    std::vector<int> codes;
    for (const TTsFrame& f : frames)
        if (f.session == session && (withPolls || (f.code != 17 && f.code != 2)))
            codes.push_back(f.code);
    return codes;
}

// The program's first session: 1, the login 3, the identification 4, then nine table loads.
const std::vector<int> SessionFrames = {1, 3, 4, 16, 16, 16, 16, 16, 16, 16, 16, 16};
// A later connection of the running program sends the same without the leading 1.
const std::vector<int> ReconnectFrames = {3, 4, 16, 16, 16, 16, 16, 16, 16, 16, 16};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before the operator's timer is created.
        TestApp();
        operator_ = std::make_unique<TOperator>();
        ASSERT_TRUE(config_.IsValid());
        boxes_.clear();
        // Boxes are recorded and answered from boxAnswers_ without a window, so TOperator does not
        // see them. With no answer left the reply is No.
        SetMessageBoxHandler([this](const UnicodeString& text, const UnicodeString&, int) {
            boxes_.push_back(text);
            const int a = boxAnswers_.empty() ? IDNO : boxAnswers_.front();
            if (!boxAnswers_.empty())
                boxAnswers_.pop_front();
            return a;
        });
        // These are static and keep what the previous test left, so each test starts them anew.
        TCLifeI::Terminated = false;
        TCLifeI::InProcess = false;
        TCLifeI::CritErrText.clear();
        TCLife::ParametersChanged = false;
        TCLife::CanReturnEmpl = false;
        // The end of the program is counted and not carried out, as the test process must go on.
        TCLifeI::OnTerminate = [this] { ++terminations_; };
        // The window receives a plain pointer; pages_ keeps the ownership, so a page is still
        // there after the map that showed it is gone.
        TFmMain::MapPageFactory = [this] {
            pages_.push_back(std::make_unique<TFakeMapPage>());
            return pages_.back().get();
        };
        TCSocket::Settings() = TLinkSettings{};
        // Questions share the list of texts and the queue of answers with the message boxes, so a
        // test sees both kinds in the order they came.
        SetQuestionFunction([this](const UnicodeString& text) {
            boxes_.push_back(text);
            const int a = boxAnswers_.empty() ? IDNO : boxAnswers_.front();
            if (!boxAnswers_.empty())
                boxAnswers_.pop_front();
            return a == IDYES;
        });
    }
    // The order counts: the window goes first, while data and link still exist; then the link is
    // closed and the container released, with the hooks still in place; the server stops last. The
    // hooks refer to this object and must not outlive it.
    void TearDown() override
    {
        InstallMainForm(nullptr);
        form_.reset();
        TCLifeI::Exit();
        TCLifeI::Finish();
        // Set by the debug test and static, so it would carry over to the next one.
        TCData::Debug = false;
        TFmMain::MapPageFactory = nullptr;
        TCLifeI::OnTerminate = nullptr;
        SetMessageBoxHandler(nullptr);
        SetQuestionFunction(nullptr);
        if (server_)
            server_->Stop();
    }

    // Each test gets its own server on a free port, and the parameter file is written after the
    // start because it needs that port. An ASSERT in here leaves only this function; callers that
    // must stop as well wrap the call in ASSERT_NO_FATAL_FAILURE.
    void StartServer(TTsOptions options = {})
    {
        options.port = 0;
        // Keeps the frames that ReceivedFrames() returns; the tests compare their codes.
        options.keepFrames = true;
        options.passwords = {{"admin", "123456"}, {"operator", "qwerty"}, {"system", "system"}};
        server_ = std::make_unique<TTestServer>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        WriteParams(QStringLiteral("ARM1"));
    }
    // Can be called again to change the workstation's name, as the file is rewritten whole. The
    // server must be running.
    void WriteParams(const QString& computer)
    {
        QDir().mkpath(config_.Folder());
        QFile f(config_.Folder() + QStringLiteral("/MirvaleAuto.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[COMMON]\nPort=%1\n[CLIENT]\nServer=127.0.0.1\nCompName=%2\n")
                    .arg(server_->Port())
                    .arg(computer)
                    .toUtf8());
    }
    // The main window as the program opens it.
    void OpenMain()
    {
        form_ = std::make_unique<TFmMain>();
        InstallMainForm(form_.get());
        form_->FormCreate();
        form_->show();
    }
    // The whole start of an administrator's session with the main window open.
    void StartAsAdmin()
    {
        // Without this wrapper a failed server start would not end this function, and the login
        // would run against nothing.
        ASSERT_NO_FATAL_FAILURE(StartServer());
        operator_->Answers = {Admin()};
        ASSERT_TRUE(TCLifeI::FirstConnect());
        OpenMain();
    }
    // Keeps the events going while it waits, since the dialogs, the link and the window are all
    // served by this thread. The last call of done gives the verdict, so done must bear being
    // called again.
    bool WaitFor(const std::function<bool()>& done, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    // A set, so the tests do not depend on the order of the rows.
    std::set<int> ListSelection() const
    {
        TCodes codes;
        form_->VehicleList->GetSelectedVehicles(&codes);
        return std::set<int>(codes.begin(), codes.end());
    }

    TTempConfig config_;
    std::unique_ptr<TTestServer> server_;
    std::unique_ptr<TFmMain> form_;
    std::vector<std::unique_ptr<TFakeMapPage>> pages_;
    std::unique_ptr<TOperator> operator_;
    std::vector<QString> boxes_;
    // Taken from the front by both handlers; empty means No.
    std::deque<int> boxAnswers_;
    int terminations_ = 0;
};

TEST_F(ProgramTest, FullStartOpensTheViewsAndExitKeepsTheSelection)
{
    StartServer();
    operator_->Answers = {Admin()};
    ASSERT_TRUE(TCLifeI::FirstConnect());
    // Session 1 is the first connection the server saw.
    EXPECT_EQ(Codes(server_->ReceivedFrames(), 1), SessionFrames);
    EXPECT_EQ(TCSocket::Mode.load(), smPolling);
    EXPECT_TRUE(TCData::ModeServer());

    // Stored before the window opens, because opening it restores the selection.
    WriteRegStr(RegSystemSection, RegActiveVehicles, QStringLiteral("43;0;45;41;999;"));
    OpenMain();
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("'Мирвале-Авто'"));
    ASSERT_NE(form_->FrMap(), nullptr);
    EXPECT_TRUE(form_->VehicleList->Active());
    // 0 and codes without a live vehicle (45 is marked deleted, 999 unknown) are skipped.
    EXPECT_EQ(ListSelection(), (std::set<int>{41, 43}));

    // The close box asks; No keeps the program running.
    boxAnswers_ = {IDNO};
    form_->close();
    EXPECT_EQ(terminations_, 0);
    EXPECT_TRUE(form_->ViewsActive());
    boxAnswers_ = {IDYES};
    form_->close();
    EXPECT_EQ(terminations_, 1);
    EXPECT_TRUE(TCLifeI::Terminated);
    EXPECT_FALSE(form_->ViewsActive());
    // The map is destroyed with the views, not merely hidden.
    EXPECT_EQ(form_->FrMap(), nullptr);
    EXPECT_EQ(boxes_.back(), QStringLiteral("Приложение 'Мирвале-Авто' будет закрыто. Продолжить?"));
    // The skipped codes are gone from the stored text as well: "43;0;45;41;999;" has become
    // "41;43;".
    EXPECT_EQ(ReadRegStr(RegSystemSection, RegActiveVehicles, QString()), QStringLiteral("41;43;"));

    // The container goes once, after the loops: exit drains the link and closes the connection.
    form_.reset();
    // TearDown calls Exit and Finish once more after this, so both have to bear a second call.
    TCLifeI::Finish();
    EXPECT_EQ(TCData::IniParam, nullptr);
    EXPECT_EQ(TCLife::MsgHandle, nullptr);
    // The server notices the closed connection in its own time, hence the wait.
    EXPECT_TRUE(WaitFor([&] { return server_->SessionCount() == 0; }));
}

TEST_F(ProgramTest, FirstRunOpensThePanesAtTheirDesignedSizesWithTheListColumnsFitted)
{
    StartServer();
    operator_->Answers = {Admin()};
    ASSERT_TRUE(TCLifeI::FirstConnect());
    OpenMain();   // nothing stored yet: the designed sizes
    form_->resize(1200, 760);
    // The new size reaches the panes through events; measured before them, the widths would be the
    // old ones.
    QCoreApplication::processEvents();
    EXPECT_EQ(form_->VehicleListWidth(), 281);
    EXPECT_EQ(form_->InfoProtHeight(), 166);
    EXPECT_EQ(form_->ProtWidth(), 282);

    // The list's shown columns share its width exactly, so no horizontal scroll bar is needed, and
    // their captions are centred.
    TcxTreeList* list = form_->VehicleList->TlVehiclesList;
    int sum = 0;
    for (int i = 0; i < list->ColumnCount(); ++i) {
        // A hidden column takes no room and has no part in the sum.
        if (list->isColumnHidden(i))
            continue;
        sum += list->header()->sectionSize(i);
        EXPECT_EQ(list->model()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                  int(Qt::AlignHCenter | Qt::AlignVCenter)) << i;
    }
    EXPECT_EQ(sum, list->viewport()->width());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

TEST_F(ProgramTest, MalformedActiveVehiclesEndTheRestoreWithAnError)
{
    StartServer();
    operator_->Answers = {Admin()};
    ASSERT_TRUE(TCLifeI::FirstConnect());
    WriteRegStr(RegSystemSection, RegActiveVehicles, QStringLiteral("41;x;43;"));
    OpenMain();
    // 41 stands before the bad entry and is kept; the restore ends at "x" and 43 is not reached.
    // The window itself opens as usual.
    EXPECT_EQ(ListSelection(), (std::set<int>{41}));
    EXPECT_TRUE(form_->ViewsActive());
}

TEST_F(ProgramTest, SystemUserRunsTheMapOnlyAndKeepsTheStoredSelection)
{
    StartServer();
    // Written as an earlier operator would have left it; the last check of the test finds it
    // unchanged.
    WriteRegStr(RegSystemSection, RegActiveVehicles, QStringLiteral("41;"));
    operator_->Answers = {{TAnswer::Login, QStringLiteral("system"), QStringLiteral("system")}};
    ASSERT_TRUE(TCLifeI::FirstConnect());
    ASSERT_TRUE(TCData::ModeSystem());
    OpenMain();
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("'Мирвале-Авто'. Ограниченный режим"));
    EXPECT_NE(form_->FrMap(), nullptr);
    EXPECT_FALSE(form_->VehicleList->Active());
    // Only the commands that need no vehicle and no operator's rights are on.
    form_->ActionListUpdate();
    for (QAction* a : {form_->ActEditParameters, form_->ActAddVehicle, form_->ActEditVehicle,
                       form_->ActDeleteVehicle, form_->ActDvcControl, form_->ActOpenShowTrack,
                       form_->ActOBDProt, form_->ActEmployeeList, form_->ActComputerList})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    for (QAction* a : {form_->ActSysProt, form_->ActRestart, form_->ActChangeEmpl, form_->ActExit})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // Switching the views off is where a selection gets stored. The list was never active here, so
    // storing its empty selection would have wiped out "41;".
    form_->SetViewsActive(false);
    EXPECT_EQ(ReadRegStr(RegSystemSection, RegActiveVehicles, QString()), QStringLiteral("41;"));
}

TEST_F(ProgramTest, RoutingNeverCallsTheReportingViewBack)
{
    ASSERT_NO_FATAL_FAILURE(StartAsAdmin());
    TFrMap* map = form_->FrMap();
    ASSERT_NE(map, nullptr);
    int listCalls = 0;
    // A view's report reaches the others; the map's own click reaches the list without echo.
    form_->ActivateVehicle(map, 42);
    EXPECT_EQ(ListSelection(), (std::set<int>{42}));
    form_->DeactivateVehicle(map, 42);
    EXPECT_TRUE(ListSelection().empty());
    // Replaces the window's own handler by a counter, which would show the list reporting back a
    // selection it was told to make.
    form_->VehicleList->OnActivate = [&](TFrVehicleList*, int) { ++listCalls; };
    // A null view means that no view reports, so the list is told as well.
    form_->ActivateVehicle(nullptr, 43);
    EXPECT_EQ(listCalls, 0);
    EXPECT_EQ(ListSelection(), (std::set<int>{43}));
    // Codes without a live vehicle must leave the selection as it is, not clear it.
    form_->ActivateVehicle(nullptr, 45);   // marked deleted
    form_->ActivateVehicle(nullptr, -3);
    EXPECT_EQ(ListSelection(), (std::set<int>{43}));
    form_->DeactivateAll(nullptr);
    EXPECT_TRUE(ListSelection().empty());

    // The list's parameters button opens the client settings; a save leaves the views running.
    operator_->Seen.clear();
    operator_->Answers = {{TAnswer::SaveParams, {}, {}}};
    form_->VehicleList->BtParam->click();
    EXPECT_EQ(operator_->Seen, std::vector<QString>{QStringLiteral("settings")});
    EXPECT_TRUE(form_->ViewsActive());
}

TEST_F(ProgramTest, ServerWithoutOperatorsOffersRegistrationThenTheLogin)
{
    TTsOptions o;
    o.demoOptions.operators = false;
    StartServer(o);
    // No to the registration leads on to the login dialog. That is cancelled too, and the failure
    // dialog that follows is answered with the end of the program.
    boxAnswers_ = {IDNO};
    operator_->Answers = {CancelLogin(), ShutDown()};
    EXPECT_FALSE(TCLifeI::FirstConnect());
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_[0], QStringLiteral("Перейти к регистрации пользователя?"));
    ASSERT_EQ(operator_->Seen.size(), 2u);
    EXPECT_EQ(operator_->Seen[0], QStringLiteral("login"));
    EXPECT_EQ(operator_->Seen[1], QStringLiteral("Не удалось авторизовать сотрудника"));
    EXPECT_TRUE(TCLifeI::Terminated);
}

TEST_F(ProgramTest, UnregisteredWorkstationStopsAnOperatorWithoutRights)
{
    StartServer();
    // Replaces the file StartServer wrote, before the program reads it. The brackets in the name
    // test that it is not taken for a tag.
    WriteParams(QStringLiteral("ARM<9>"));
    operator_->Answers = {Operator(), ShutDown()};
    EXPECT_FALSE(TCLifeI::FirstConnect());
    ASSERT_EQ(operator_->Seen.size(), 2u);
    // The name from the parameter file is text, not tags.
    EXPECT_EQ(operator_->Seen[1], Shown(QStringLiteral("АРМ \"") + QuoteTagText(QStringLiteral("ARM<9>"))
                                           + QStringLiteral("\" не зарегистрировано в БД.<BR>"
                                                            "У вас нет доступа для дальнейшей работы.")));
    // This operator is not offered the registration, only told of the failure.
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ProgramTest, UnregisteredWorkstationAsksAnAdministrator)
{
    StartServer();
    WriteParams(QStringLiteral("ARM9"));
    // An administrator is asked in a box first; No leads to the same failure dialog, this time
    // without the sentence about missing access.
    boxAnswers_ = {IDNO};
    operator_->Answers = {Admin(), ShutDown()};
    EXPECT_FALSE(TCLifeI::FirstConnect());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], QStringLiteral("АРМ \"ARM9\" не зарегистрировано в БД.\nПерейти к регистрации АРМ?"));
    EXPECT_EQ(operator_->Seen.back(), QStringLiteral("АРМ \"ARM9\" не зарегистрировано в БД."));
}

TEST_F(ProgramTest, LinkLostWhileIdleReconnectsWithAWholeSession)
{
    ASSERT_NO_FATAL_FAILURE(StartAsAdmin());
    // From here on the frames and dialogs belong to the reconnection only.
    server_->ClearReceivedFrames();
    operator_->Seen.clear();
    operator_->Answers = {Connect(), Admin()};
    server_->CloseSessions();
    // Both conditions are needed: the mode may still read as polling before the loss is noticed,
    // and the second dialog, the login, is seen before the tables are loaded.
    ASSERT_TRUE(WaitFor([&] { return operator_->Seen.size() >= 2 && TCSocket::Mode.load() == smPolling; }));
    EXPECT_EQ(operator_->Seen[0], Shown(QStringLiteral("Нет связи с сервером 127.0.0.1: <BR><COLOR=Maroon>"
                                                       "Сервер закрыл соединение")));
    const auto frames = server_->ReceivedFrames();
    ASSERT_FALSE(frames.empty());
    // The last frame received belongs to the new connection.
    const int session = frames.back().session;
    // A new connection: ping, login, identification and the nine tables, then polling.
    std::vector<int> all = Codes(frames, session, true);
    ASSERT_GE(all.size(), 1u);
    // The ping is checked by itself, because Codes leaves it out of the sequence compared below.
    EXPECT_EQ(all[0], 2);
    EXPECT_EQ(Codes(frames, session), ReconnectFrames);
    EXPECT_FALSE(TCLifeI::Terminated);
    EXPECT_TRUE(form_->ViewsActive());
}

TEST_F(ProgramTest, SecondStartBringsTheRunningWindowForward)
{
    StartServer();
    operator_->Answers = {Admin()};
    // This process is the running copy: it holds the lock and its message window listens.
    const QString lockFile = config_.Path() + QStringLiteral("/instance.lock");
    // The second process inherits the variable and so tries the same lock.
    qputenv("MIRVALE_LOCK_FILE", lockFile.toUtf8());
    TInstanceLock lock(lockFile);
    // Free means that nobody held the lock and this object holds it now.
    ASSERT_EQ(lock.State(), TInstanceState::Free);
    ASSERT_TRUE(TCLifeI::FirstConnect());
    OpenMain();
    form_->showMinimized();
    ASSERT_TRUE(WaitFor([&] { return form_->isMinimized(); }));

    QProcess second;
    second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    second.start(QStringLiteral(MIRVALE_PROGRAM), {});
    ASSERT_TRUE(second.waitForStarted());
    // The wait has to process events: the second copy's message is received by this process, and a
    // blocking wait would leave it unanswered.
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(WaitFor([&] { return !form_->isMinimized(); }));
    qunsetenv("MIRVALE_LOCK_FILE");
}

TEST_F(ProgramTest, TimeOutLossShowsItsReason)
{
    // The reason 3 has a text of its own; 7 has none and falls back to the unknown error. The
    // server's name is quoted, so the "<" of "a<b" stays text.
    EXPECT_EQ(LinkLostText(QStringLiteral("srv"), 3, 0),
              QStringLiteral("Нет связи с сервером srv: <BR><COLOR=Maroon>Таймаут соединения с сервером"));
    EXPECT_EQ(LinkLostText(QStringLiteral("a<b"), 7, 0),
              QStringLiteral("Нет связи с сервером ") + QuoteTagText(QStringLiteral("a<b"))
                  + QStringLiteral(": <BR><COLOR=Maroon>Неизвестная ошибка"));
}

TEST_F(ProgramTest, LinkLostDuringIdentificationRetriesOnAFreshSession)
{
    StartServer();
    // The server drops the connection at the identification, once.
    server_->Command("fault close,req=4,bytes=0,times=1");
    // Three dialogs in turn: the login, the lost link, and the login again, since the new session
    // has to be authorised from the beginning.
    operator_->Answers = {Admin(), Connect(), Admin()};
    ASSERT_TRUE(TCLifeI::FirstConnect());
    ASSERT_EQ(operator_->Seen.size(), 3u);
    // Only the first 21 characters, the fixed opening of the text, are compared.
    EXPECT_EQ(operator_->Seen[1].left(21), QStringLiteral("Нет связи с сервером "));
    const auto frames = server_->ReceivedFrames();
    const int last = frames.back().session;
    // The last session holds the whole sequence; the identification is not simply repeated on its
    // own.
    EXPECT_EQ(Codes(frames, last), ReconnectFrames);
    EXPECT_EQ(Codes(frames, last, true).front(), 2);
    EXPECT_EQ(TCSocket::Mode.load(), smPolling);
    // A loss reported by the dropped connection no longer touches the healthy one.
    TCLifeI::Error(2, 0);
    EXPECT_EQ(TCSocket::Mode.load(), smPolling);
    EXPECT_EQ(operator_->Seen.size(), 3u);
}

TEST_F(ProgramTest, ChangeOfOperatorUsesAFreshConnectionOrChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartAsAdmin());
    const int before = server_->ReceivedFrames().back().session;

    // A cancelled login must leave operator 12 and the old connection in place: the server may see
    // no more than polls and pings, all on the old session.
    operator_->Answers = {CancelLogin()};
    server_->ClearReceivedFrames();
    EXPECT_TRUE(MainChangeEmployeeCommand(*form_));
    EXPECT_TRUE(form_->ViewsActive());
    EXPECT_EQ(TCData::GetOperator(), 12);
    for (const TTsFrame& f : server_->ReceivedFrames())
        EXPECT_TRUE(f.session == before && (f.code == 17 || f.code == 2)) << int(f.code);

    // A successful login switches to operator 13 on a new session, which carries the full sequence
    // and loads the tables again.
    operator_->Answers = {Operator()};
    EXPECT_TRUE(MainChangeEmployeeCommand(*form_));
    EXPECT_EQ(TCData::GetOperator(), 13);
    const auto frames = server_->ReceivedFrames();
    const int session = frames.back().session;
    EXPECT_NE(session, before);
    EXPECT_EQ(Codes(frames, session, true).front(), 2);
    EXPECT_EQ(Codes(frames, session), ReconnectFrames);
    EXPECT_TRUE(form_->ViewsActive());
}

TEST_F(ProgramTest, ParameterDialogKeepsTheLinkAndASaveReconnects)
{
    ASSERT_NO_FATAL_FAILURE(StartAsAdmin());
    const int before = server_->ReceivedFrames().back().session;

    // Yes to the question opens the dialog; cancelling it there must keep the session that was in
    // use.
    boxAnswers_ = {IDYES};
    operator_->Answers = {{TAnswer::CancelParams, {}, {}}};
    EXPECT_TRUE(MainClientParamCommand(*form_));
    EXPECT_TRUE(form_->ViewsActive());
    EXPECT_EQ(TCSocket::Mode.load(), smPolling);
    EXPECT_EQ(server_->ReceivedFrames().back().session, before);

    server_->ClearReceivedFrames();
    boxAnswers_ = {IDYES};
    // A save is followed by a login, because the new parameters take a new connection.
    operator_->Answers = {{TAnswer::SaveParams, {}, {}}, Admin()};
    EXPECT_TRUE(MainClientParamCommand(*form_));
    const auto frames = server_->ReceivedFrames();
    const int session = frames.back().session;
    EXPECT_NE(session, before);
    EXPECT_EQ(Codes(frames, session), ReconnectFrames);
    EXPECT_EQ(TCSocket::Mode.load(), smPolling);
    EXPECT_TRUE(form_->ViewsActive());
}

TEST_F(ProgramTest, RestartReloadsOnTheSameSession)
{
    ASSERT_NO_FATAL_FAILURE(StartAsAdmin());
    const int session = server_->ReceivedFrames().back().session;
    server_->ClearReceivedFrames();
    boxAnswers_ = {IDYES};
    EXPECT_TRUE(MainRestartCommand(*form_));
    // Nine table loads and nothing else: no login and no identification on the session already
    // open.
    EXPECT_EQ(Codes(server_->ReceivedFrames(), session), std::vector<int>(9, 16));
    EXPECT_TRUE(form_->ViewsActive());
    EXPECT_TRUE(TGenericData::TblVehicle->CheckVehicleExist(41));
    boxAnswers_ = {IDNO};
    // No makes the command return false, and the views stay on.
    EXPECT_FALSE(MainRestartCommand(*form_));
    EXPECT_TRUE(form_->ViewsActive());
}

TEST_F(ProgramTest, MenuCommandsRunTheChainsAroundTheViews)
{
    ASSERT_NO_FATAL_FAILURE(StartAsAdmin());
    const int session = server_->ReceivedFrames().back().session;

    server_->ClearReceivedFrames();
    boxAnswers_ = {IDYES};
    // Goes through the window's own command, which must switch the views off and on around the
    // chain as a click in the menu would.
    form_->Execute(form_->ActRestart);
    EXPECT_EQ(boxes_.back(), QStringLiteral("Приложение 'Мирвале-Авто' будет перезапущено. Продолжить?"));
    EXPECT_EQ(Codes(server_->ReceivedFrames(), session), std::vector<int>(9, 16));
    EXPECT_TRUE(form_->ViewsActive());

    // The change of operator asks nothing; a cancelled login keeps the operator and the views.
    boxes_.clear();
    operator_->Seen.clear();
    operator_->Answers = {CancelLogin()};
    form_->Execute(form_->ActChangeEmpl);
    EXPECT_EQ(operator_->Seen, std::vector<QString>{QStringLiteral("login")});
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(form_->ViewsActive());

    // No to the parameters question: no dialog, nothing switched off.
    operator_->Seen.clear();
    boxAnswers_ = {IDNO};
    form_->Execute(form_->ActClientParam);
    // The change of operator above asked nothing, so the single entry is the question about the
    // parameters.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].startsWith(QStringLiteral("При изменении параметров приложение 'Мирвале-Авто'")));
    EXPECT_TRUE(operator_->Seen.empty());
    EXPECT_TRUE(form_->ViewsActive());
    EXPECT_EQ(terminations_, 0);
}

TEST_F(ProgramTest, FailedRestartLeavesTheViewsOff)
{
    ASSERT_NO_FATAL_FAILURE(StartAsAdmin());
    // Every table load is refused; the operator then ends the program at the failure dialog.
    ASSERT_EQ(server_->Command("fault error,req=16,code=17").substr(0, 2), "OK");
    boxAnswers_ = {IDYES};
    operator_->Seen.clear();
    operator_->Answers = {ShutDown()};
    form_->Execute(form_->ActRestart);
    ASSERT_EQ(operator_->Seen.size(), 1u);
    // The tables could not be loaded, so there is nothing to switch the views on for; the map and
    // the list stay off and the program's end is requested once.
    EXPECT_FALSE(form_->ViewsActive());
    EXPECT_EQ(form_->FrMap(), nullptr);
    EXPECT_FALSE(form_->VehicleList->Active());
    EXPECT_EQ(terminations_, 1);
}

TEST_F(ProgramTest, DebugModeAsksFirstAndItsRefusalEndsTheStart)
{
    StartServer();
    // Must be set before the first connection; TearDown clears it.
    TCData::SetDebug();
    operator_->Answers = {ShutDown()};
    EXPECT_FALSE(TCLifeI::FirstConnect());
    ASSERT_EQ(operator_->Seen.size(), 1u);
    EXPECT_EQ(operator_->Seen[0], QStringLiteral("Запущен отладочный режим 'Мирвале-Авто'"));
    // The question comes before the connection: refusing it leaves the server without a single
    // frame.
    EXPECT_TRUE(server_->ReceivedFrames().empty());
}

TEST_F(ProgramTest, ServerDownForLongOnlyBringsTheDialogBack)
{
    StartServer();
    // Stopped only after its port went into the parameter file, so the program tries an address
    // where nothing listens.
    server_->Stop();
    // Forty attempts and one refusal make 41 dialogs: each failed attempt must come back to the
    // same dialog and neither end the program nor skip a question.
    std::deque<TAnswer> answers(40, Connect());
    answers.push_back(ShutDown());
    operator_->Answers = answers;
    EXPECT_FALSE(TCLifeI::FirstConnect());
    EXPECT_EQ(operator_->Seen.size(), 41u);
}

TEST(ProgramSwitches, DebugIsAWholeArgument)
{
    // The first argument is the program's path and does not count, even if it reads "-d" or holds
    // that text within a folder name. The letter's case is ignored, and "-debug" is another word.
    struct Case {
        QStringList args;
        bool debug;
    } cases[] = {
        {{"/opt/my-dir/MirvaleAuto"}, false},
        {{"/opt/a/MirvaleAuto", "-d"}, true},
        {{"MirvaleAuto", "-D"}, true},
        {{"MirvaleAuto", "-debug"}, false},
        {{"-d"}, false},   // the program's own path
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasDebugSwitch(c.args), c.debug) << c.args.join(' ').toStdString();
}

// A copy holding the lock in a child process, as this user or, run as root, as another.
TEST(InstanceLock, TellsWhoseCopyRuns)
{
    TTempConfig config;
    // Shared by every user, as /tmp is.
    const QString shared = config.Path() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    // The other user has to be able to pass through this folder to reach the shared one.
    ASSERT_EQ(chmod(QFile::encodeName(config.Path()).constData(), 0755), 0);
    // Everyone may create files here, while the sticky bit lets only a file's owner remove it.
    ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString path = shared + QStringLiteral("/lock");
    // The round with another user needs the right to change the process's user, so it runs for
    // root alone.
    for (const bool other : {false, true}) {
        if (other && getuid() != 0)
            continue;
        // The child reports through the pipe once it has tried the lock; without that the parent
        // could try first and find it free.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            if (other) {
                QFile::remove(path);
                // The group is changed first, since after setuid the process no longer has the
                // right to do it.
                if (setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(3);
            }
            // The second round uses a file name of its own, so the other user creates the file and
            // owns it.
            TInstanceLock held(other ? shared + QStringLiteral("/lock-other") : path);
            const char c = held.State() == TInstanceState::Free ? 'y' : 'n';
            (void)!write(ready[1], &c, 1);
            // Keeps the lock held until the parent's signal ends the process.
            pause();
            _exit(0);
        }
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        if (c == 'y') {
            TInstanceLock second(other ? shared + QStringLiteral("/lock-other") : path);
            // The lock tells a copy of the same user, which can be brought forward, from one of
            // somebody else.
            EXPECT_EQ(second.State(), other ? TInstanceState::OtherUser : TInstanceState::SameUser);
        } else {
            ADD_FAILURE() << "the child could not take the lock";
        }
        kill(child, SIGTERM);
        // The child must be gone before the lock is tried again; the signal alone does not say
        // that it has ended.
        waitpid(child, nullptr, 0);
        close(ready[0]);
        close(ready[1]);
        // Released with its holder.
        TInstanceLock after(other ? shared + QStringLiteral("/lock-other") : path);
        // The file may still lie there: the lock belongs to the living process and ends with it,
        // even when a signal ended it.
        EXPECT_EQ(after.State(), TInstanceState::Free);
    }
}

TEST(InstanceLock, NeverFollowsALink)
{
    TTempConfig config;
    const QString target = config.Path() + QStringLiteral("/target");
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("keep");
    t.close();
    const QString link = config.Path() + QStringLiteral("/lock");
    // The lock's path is a symbolic link to a file with content.
    ASSERT_TRUE(QFile::link(target, link));
    TInstanceLock lock(link);
    // The link is reported as a state of its own, neither free nor held by another copy.
    EXPECT_EQ(lock.State(), TInstanceState::Unprotected);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    // The target must be untouched, neither emptied nor written to through the link.
    EXPECT_EQ(t.readAll(), QByteArray("keep"));
}

} // namespace
