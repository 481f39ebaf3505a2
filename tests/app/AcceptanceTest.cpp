// An operator's session with the whole program under a display, against the test server's live demo
// in a process of its own: the login dialog, vehicles chosen in the list, a vehicle card opened from
// the menu and saved, the movement report from the list's popup with its PDF, the OBD window, a
// change of operator and the exit through the title bar's question. Every window the session meets is
// written to PNG in the build folder.
#include "app/Clientlife.h"
#include "app/DemoLogin.h"
#include "app/Program.h"
#include "common/FormatREditClass.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "domain/Vehicle.h"
#include "map/MapFrame.h"
#include "map/ReportMoveForm.h"
#include "obd/OBDForm.h"
#include "platform/EditDialogs.h"
#include "platform/MapView.h"
#include "platform/MessageBox.h"
#include "platform/TreeList.h"
#include "ui/AuthorisationForm.h"
#include "ui/MainForm.h"
#include "ui/SysTextForm.h"
#include "ui/VehicleEditForm.h"
#include "ui/VehicleInfoFrame.h"
#include "ui/VehicleListFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The test server as a child process with the live demo; its output goes to a file, where the port
// is read from its first line, and every frame it receives to another.
class TServerProcess {
public:
    // Starts the server and waits up to 100 times 50 ms, five seconds, for its port. False means
    // that the log could not be created or that no port was read in that time.
    bool Start(const QString& log, const QString& frames)
    {
        // Converted before the fork, so that the child has no more to do than redirect its output
        // and call execl.
        const QByteArray framesFile = QFile::encodeName(frames);
        // O_TRUNC matters: a "PORT" line left from an earlier run would otherwise be taken for
        // this server's.
        const int out = open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0)
            return false;
        // If fork fails, pid_ is -1: the wait below runs out, Start returns false, and the
        // destructor has nothing to stop.
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out, 1);
            dup2(out, 2);
            // Port 0 lets the system pick a free port, which is why it has to be read back from
            // the log. The cast makes the closing null a pointer in the variable argument list.
            execl(MIRVALE_TESTSERVER, MIRVALE_TESTSERVER, "--port", "0", "--live", "1", "--data",
                  MIRVALE_DEMO_USERS, "--log", framesFile.constData(), static_cast<char*>(nullptr));
            // Reached only if execl failed. _exit leaves without running the exit handlers and
            // flushing the buffers that the child copied from the test process.
            _exit(127);
        }
        // The child has its own copies of the descriptor; the parent only reads the log by name.
        close(out);
        for (int i = 0; i < 100 && port_ == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Opened afresh on each pass, so the first line is read from the start of the file as
            // it stands by then.
            QFile f(log);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray line = f.readLine();
                // "PORT 40123" and its line end give 40123: mid(5) drops the word and the blank,
                // trimmed the line end.
                if (line.startsWith("PORT "))
                    port_ = line.mid(5).trimmed().toInt();
            }
        }
        return port_ > 0;
    }
    int Port() const { return port_; }
    ~TServerProcess()
    {
        // Only a real child may be signalled: kill with -1 would address every process this user
        // may signal. waitpid then collects the child, so no zombie is left.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
    // 0 means not known yet and keeps the wait in Start going.
    int port_ = 0;
};

// One thing the operator does once the program is in the state `ready` describes.
struct TStep {
    // Names the step in the failure texts.
    QString name;
    // Called on each tick until the step is taken, so it must cope with windows that do not exist
    // yet.
    std::function<bool()> ready;
    // Runs once. It may block in a modal loop while later steps are carried out inside it.
    std::function<void()> act;
    int settleMs = 0;      // the state must have held this long (the map draws in between)
};

// Runs the steps in order from a timer, so that a step's action may open a modal window whose own
// loop then runs the following steps. A step that does not come within its time ends the run.
class TSession : public QObject {
public:
    explicit TSession(QString shots) : shots_(std::move(shots))
    {
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    }
    void Add(TStep step) { steps_.push_back(std::move(step)); }
    // The first step's time limit counts from here; the state is then looked at every 25 ms.
    void Start()
    {
        stepClock_.start();
        timer_.start(25);
    }
    // Writes the window as it is on the screen, the browser's pixels included.
    void Shot(QWidget* w, const QString& name)
    {
        QPixmap p;
        if (w->windowHandle() && w->screen())
            p = w->screen()->grabWindow(w->winId());
        // Without a native window, or when the screen gives no picture, the widget is rendered
        // instead.
        if (p.isNull())
            p = w->grab();
        // A failed write is a failure of the session but does not stop it; the name is recorded
        // all the same, and the test later looks for the file.
        if (!p.save(shots_ + QStringLiteral("/") + name))
            Failures.push_back(QStringLiteral("cannot write ") + name);
        Shots.push_back(name);
    }
    // A fault seen by the step whose action runs.
    void Fail(const QString& why) { Failures.push_back(acting_ + QStringLiteral(": ") + why); }

    // Collected while the program runs and reported by the test after it has ended.
    std::vector<QString> Failures;
    std::vector<QString> Shots;
    // Counts the steps whose action was launched, not those whose action has returned.
    size_t Done() const { return index_; }
    size_t Count() const { return steps_.size(); }

private:
    // The limit runs from the moment the previous step was taken, so it includes that step's
    // action and this step's settle time.
    static constexpr int StepLimitMs = 30000;

    // Does one thing a tick: continues an abort, stops after the last step, launches the next
    // step, or gives up on a step that is late.
    void Tick()
    {
        if (aborting_) {
            Abort();
            return;
        }
        if (index_ >= steps_.size()) {
            timer_.stop();
            return;
        }
        TStep& s = steps_[index_];
        // The state must hold without a break. With settleMs 2000, ready at 700, lost at 1500 and
        // ready again by 1600, the action comes from 3600 on, not from 2700.
        const bool ready = s.ready();
        if (!ready)
            readySince_ = -1;
        else if (readySince_ < 0)
            readySince_ = stepClock_.elapsed();
        if (ready && stepClock_.elapsed() - readySince_ >= s.settleMs) {
            // The posted call keeps its own copy of the action, independent of the step list.
            std::function<void()> act = s.act;
            acting_ = s.name;
            // Advanced before the action runs: a modal loop inside the action keeps ticking and
            // would otherwise launch the same step again.
            ++index_;
            readySince_ = -1;
            // readySince_ is a time on this clock, so both are reset together for the next step.
            stepClock_.restart();
            // Out of the timer's call: the action may run a modal loop, inside which the next
            // steps go on.
            QTimer::singleShot(0, this, [act] { act(); });
            return;
        }
        // Looked at after the launch test, so a step that becomes due on this very tick is still
        // taken. One that is ready but has not settled can run out of time.
        if (stepClock_.elapsed() > StepLimitMs) {
            QString notice;
            // The text of an open popup goes into the failure, as it may name the reason.
            if (FmSysText && FmSysText->isVisible())
                notice = QStringLiteral(" (the popup shows: ") + FmSysText->FREText->Text()
                         + QStringLiteral(")");
            Failures.push_back(s.name + QStringLiteral(": did not come within the time") + notice);
            // The modal window is preferred, since it is the one that holds the session up. With
            // no active window there is no picture.
            if (QWidget* w = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                               : QApplication::activeWindow())
                Shot(w, QStringLiteral("failed.png"));
            // index_ stays on the late step, so Done() remains below Count(). The next tick starts
            // closing the program.
            aborting_ = true;
        }
    }
    // Closes whatever modal window is open, answering Yes to every question on the way out, and ends
    // the program; repeated until it has ended.
    void Abort()
    {
        // Questions asked from now on are answered at once and open no new window.
        SetQuestionFunction([](const UnicodeString&) { return true; });
        SetMessageBoxHandler([](const UnicodeString&, const UnicodeString&, int) { return IDYES; });
        // One modal window a tick: those beneath it become the active one after it closes and are
        // met on later ticks.
        if (QWidget* w = QApplication::activeModalWidget()) {
            // A message box is ended with the Yes code, because closing it would count as its
            // escape answer, or be ignored if it has none.
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->done(QMessageBox::Yes);
            else
                w->close();
        }
        TCLifeI::Exit();
    }

    QString shots_;
    QString acting_;
    std::vector<TStep> steps_;
    size_t index_ = 0;
    QTimer timer_;
    QElapsedTimer stepClock_;
    // The time on stepClock_ since which the state has held, or -1 while it does not.
    qint64 readySince_ = -1;
    bool aborting_ = false;
};

// Looks only at the topmost modal window. A message box lying over a card makes
// Modal<TFmVehicleEdit>() null until the box is gone, so steps also wait for unexpected boxes to
// close.
template <class W> W* Modal()
{
    auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
    return w && w->isVisible() ? w : nullptr;
}

// Null until the program has created its main window; the second step asks again on each tick.
TFmMain* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TFmMain*>(w))
            return f;
    return nullptr;
}

// Searches by the code column, as rows can move when the list changes. Null if the vehicle has no
// row.
TcxTreeListNode* Row(TFrVehicleList* list, int code)
{
    TcxTreeList* l = list->TlVehiclesList;
    for (int i = 0; i < l->Count(); ++i)
        if (l->Items(i)->Values(list->cxCode->Index()).toInt() == code)
            return l->Items(i);
    return nullptr;
}

// The point is in the viewport's coordinates, so the mouse events built from it go to the viewport
// and not to the list. The vehicle must have a row.
QPoint RowCenter(TFrVehicleList* list, int code)
{
    TcxTreeList* l = list->TlVehiclesList;
    return l->visualRect(l->IndexOfNode(Row(list, code), list->cxRegNum->Index())).center();
}

// Types as an operator would. The fields are cleared first, because the dialog may come up with a
// name already filled in; a list without an edit line can only be set to one of its entries.
void Login(TFmAuthorisation* f, const QString& login, const QString& password)
{
    if (QLineEdit* edit = f->CBLogin->lineEdit()) {
        edit->clear();
        TypeText(edit, login);
    } else {
        f->CBLogin->setCurrentText(login);
    }
    f->EdPassword->clear();
    TypeText(f->EdPassword, password);
    QTest::mouseClick(f->BtOk, Qt::LeftButton);
}

// Opens a menu of the menu bar as a click on its title does.
void OpenMenu(QMenuBar* bar, QMenu* menu)
{
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
}

// Needs an open menu, since the item's place comes from the menu's layout; the steps wait for
// Shown first.
void ClickItem(QMenu* menu, QAction* item)
{
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
}

// Visible alone is not enough: the window system must have exposed the menu's window before a
// picture of it shows its content.
bool Shown(QMenu* menu)
{
    return menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed();
}

// The steps run inside RunProgram and only record their faults in the session; the expectations
// are checked after it returns.
TEST(Acceptance, OperatorsSessionFromLoginToExit)
{
    const QString shots = QStringLiteral(MIRVALE_ACCEPTANCE_DIR);
    // Pictures of an earlier run are removed, so the file checks at the end speak for this run
    // alone.
    QDir(shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(shots));
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString config = tmp.path() + QStringLiteral("/config");
    ASSERT_TRUE(QDir().mkpath(config));
    // Settings, caches and the instance lock are moved to the temporary folder before the program
    // starts, away from those of the user who runs the test.
    qputenv("MIRVALE_CONFIG_DIR", config.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/xdg").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (tmp.path() + "/cache").toLocal8Bit());
    qputenv("MIRVALE_LOCK_FILE", (tmp.path() + "/instance.lock").toLocal8Bit());
    qunsetenv("MIRVALE_DEMO_LOGIN");

    // Declared after tmp and so destroyed before it: the server is stopped while the folder with
    // its logs still exists.
    TServerProcess server;
    const QString frames = tmp.path() + QStringLiteral("/frames.log");
    ASSERT_TRUE(server.Start(tmp.path() + "/server.log", frames));
    QFile ini(config + QStringLiteral("/MirvaleAuto.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Written only now, because the port is known once the server has started.
    ini.write(QStringLiteral("[COMMON]\nPort=%1\n[CLIENT]\nServer=127.0.0.1\nCompName=ARM1\n")
                  .arg(server.Port()).toUtf8());
    // Closing writes the buffered text out before the program reads the file.
    ini.close();

    const QString pdf = shots + QStringLiteral("/report.pdf");
    // The name the list must show after the save: the fourth action types only the ending in
    // brackets behind the name already in the card.
    const QString newName = QStringLiteral("Самосвал 7 (ТО)");
    // Stays empty until the report hands its document over for opening.
    QString opened;
    // Kept outside the script, so that the results can be read after the program has ended.
    std::unique_ptr<TSession> session;
    TFmMain* main = nullptr;

    auto script = [&] {
        session = std::make_unique<TSession>(shots);
        TSession& s = *session;
        s.Add({"the login dialog", [] { return Modal<TFmAuthorisation>() != nullptr; }, [&] {
                   TFmAuthorisation* f = Modal<TFmAuthorisation>();
                   s.Shot(f, "01-login.png");
                   Login(f, "admin", "123456");
               }});
        s.Add({"the main window with the workstation's vehicles",
               [&] {
                   // Looked up on each tick and kept for the later steps, whose actions use it
                   // without a new search.
                   main = MainWindow();
                   return main && main->isVisible() && main->ViewsActive() && !QApplication::activeModalWidget()
                          && main->VehicleList->TlVehiclesList->VisibleCount() >= 3;
               },
               [&] {
                   QWidget* vp = main->VehicleList->TlVehiclesList->viewport();
                   QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, RowCenter(main->VehicleList, 41));
                   // The plain click selects 41 alone; the click with Ctrl adds 43 and moves the
                   // focus to it. The later steps rely on both: the card and the OBD window take
                   // the focused vehicle, the report the selected ones.
                   QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, RowCenter(main->VehicleList, 43));
               }});
        s.Add({"two vehicles chosen and on the map",
               [&] {
                   // The selection must have reached the other panes as well: the information text
                   // holds a registration number and the map's page has loaded.
                   return main->GetFocusedVehicle() == 43 && main->FrMap() && main->FrMap()->PageReadyMark()
                          && main->VehicleList->TlVehiclesList->SelectionCount() == 2
                          && main->VehicleInfo->FREInfo->Text().contains(QStringLiteral("А123ВС76"));
               },
               [&] {
                   s.Shot(main, "02-main.png");
                   OpenMenu(main->MainMenu, main->miVehicles);
               },
               2000});
        s.Add({"the vehicles menu", [&] { return Shown(main->miVehicles); }, [&] {
                   s.Shot(main->miVehicles, "03-vehicles-menu.png");
                   ClickItem(main->miVehicles, main->ActEditVehicle);
               },
               300});
        // 43 is the focused row, not the first of the selected ones.
        s.Add({"the card of the focused vehicle",
               [] { return Modal<TFmVehicleEdit>() && Modal<TFmVehicleEdit>()->Code == 43; },
               [&] {
                   TFmVehicleEdit* card = Modal<TFmVehicleEdit>();
                   s.Shot(card, "04-card.png");
                   // The cursor goes to the end without selecting, so the typed text is appended
                   // and does not replace the name.
                   card->EdName->end(false);
                   TypeText(card->EdName, QStringLiteral(" (ТО)"));
                   // The demo vehicle has no responsible employee yet: the system page names one.
                   QTabBar* tabs = card->PCMain->tabBar();
                   QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                                     tabs->tabRect(TFmVehicleEdit::pgSystem).center());
               },
               500});
        s.Add({"the card's system page",
               [] {
                   TFmVehicleEdit* card = Modal<TFmVehicleEdit>();
                   return card && card->Page() == TFmVehicleEdit::pgSystem;
               },
               [&] {
                   // A failed choice is recorded here; the next step, which waits for 12 to be
                   // chosen, then does not come and ends the run.
                   if (!Modal<TFmVehicleEdit>()->CBAnswer->SelectObject(12))
                       s.Fail("the administrator is not among the responsible employees");
               },
               300});
        s.Add({"the responsible employee chosen",
               [] {
                   TFmVehicleEdit* card = Modal<TFmVehicleEdit>();
                   return card && card->CBAnswer->CurrentObject() == 12;
               },
               [&] {
                   TFmVehicleEdit* card = Modal<TFmVehicleEdit>();
                   s.Shot(card, "05-card-system.png");
                   QTest::mouseClick(card->BtAdd, Qt::LeftButton);
               },
               300});
        s.Add({"the card saved, the list showing its new name",
               [&] {
                   // No modal window means the card accepted the save; the row's text shows that
                   // the change has reached the list.
                   TcxTreeListNode* r = Row(main->VehicleList, 43);
                   return !QApplication::activeModalWidget() && r
                          && r->Texts(main->VehicleList->cxName->Index()) == newName;
               },
               [&] {
                   // The operator's right click on the list.
                   QWidget* vp = main->VehicleList->TlVehiclesList->viewport();
                   // The click falls on one of the two selected rows, and the report must still be
                   // of both.
                   const QPoint at = RowCenter(main->VehicleList, 41);
                   QContextMenuEvent e(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
                   QApplication::sendEvent(vp, &e);
               }});
        s.Add({"the vehicle popup", [&] { return Shown(main->PMVehicles); }, [&] {
                   s.Shot(main->PMVehicles, "06-popup.png");
                   ClickItem(main->PMVehicles, main->ActOpenShowTrack);
               },
               300});
        s.Add({"the movement report of both vehicles",
               [] {
                   // The card stored its number in Latin letters.
                   TFmReportMove* r = Modal<TFmReportMove>();
                   return r && r->FrMap && r->FrMap->PageReadyMark()
                          && r->FREReport->Text().contains(TGenericData::TblVehicle->GetRegNum(41))
                          && r->FREReport->Text().contains(TGenericData::TblVehicle->GetRegNum(43));
               },
               [&] {
                   TFmReportMove* r = Modal<TFmReportMove>();
                   s.Shot(r, "07-report.png");
                   // The order counts in this comparison: 41 before 43.
                   if (r->Codes() != TCodes{41, 43})
                       s.Fail("the report is not of the selected vehicles");
                   // The two hooks stand in for the file name question and the document viewer,
                   // neither of which the session could operate.
                   r->AskPdfFileName = [&](QWidget*) { return pdf; };
                   r->OpenDocument = [&](const UnicodeString& name) { opened = name; };
                   QTest::mouseClick(r->BtPDF, Qt::LeftButton);
               },
               2000});
        s.Add({"the report's PDF written and opened", [&] { return opened == pdf; }, [&] {
                   QFile f(pdf);
                   // The first five bytes are enough to tell a PDF from an empty or foreign file.
                   if (!f.open(QIODevice::ReadOnly) || !f.read(5).startsWith("%PDF-"))
                       s.Fail("no PDF document");
                   QTest::mouseClick(Modal<TFmReportMove>()->BtClose, Qt::LeftButton);
               }});
        s.Add({"the report closed", [] { return !QApplication::activeModalWidget(); },
               [&] { OpenMenu(main->MainMenu, main->miVehicles); }, 300});
        s.Add({"the vehicles menu again", [&] { return Shown(main->miVehicles); },
               [&] { ClickItem(main->miVehicles, main->ActOBDProt); }, 300});
        s.Add({"the OBD window of the focused vehicle",
               [] { return Modal<TFmOBD>() && Modal<TFmOBD>()->VehicleCode() == 43; },
               [&] {
                   TFmOBD* obd = Modal<TFmOBD>();
                   s.Shot(obd, "08-obd.png");
                   obd->close();
               },
               1000});
        s.Add({"the OBD window closed", [] { return !QApplication::activeModalWidget(); },
               [&] { OpenMenu(main->MainMenu, main->miControl); }, 300});
        s.Add({"the control menu", [&] { return Shown(main->miControl); }, [&] {
                   s.Shot(main->miControl, "09-control-menu.png");
                   ClickItem(main->miControl, main->ActChangeEmpl);
               },
               300});
        s.Add({"the login dialog for the next operator", [] { return Modal<TFmAuthorisation>() != nullptr; },
               [&] {
                   TFmAuthorisation* f = Modal<TFmAuthorisation>();
                   s.Shot(f, "10-login-operator.png");
                   Login(f, "operator", "qwerty");
               }});
        s.Add({"the views on again for the new operator",
               [&] {
                   // The login changed the operator from 12 to 13, and the two vehicles chosen
                   // before are selected again.
                   return !QApplication::activeModalWidget() && TCData::GetOperator() == 13
                          && main->ViewsActive()
                          && main->FrMap() && main->FrMap()->PageReadyMark()
                          && main->VehicleList->TlVehiclesList->SelectionCount() == 2;
               },
               [&] {
                   s.Shot(main, "11-main-operator.png");
                   // The title bar's close box.
                   main->close();
               },
               1500});
        s.Add({"the exit question", [] { return Modal<QMessageBox>() != nullptr; }, [&] {
                   QMessageBox* box = Modal<QMessageBox>();
                   // A wrong wording is recorded, but the question is answered all the same so
                   // that the program can end.
                   if (box->text() != QStringLiteral("Приложение 'Мирвале-Авто' будет закрыто. Продолжить?"))
                       s.Fail("the question reads " + box->text());
                   s.Shot(box, "12-exit-question.png");
                   QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
               },
               300});
        s.Start();
    };

    PrepareMapEngine();
    // argv needs writable characters, and static storage keeps them for as long as the process
    // lives.
    static char arg0[] = "MirvaleAuto";
    char* argv[] = {arg0, nullptr};
    // Returns when the program has ended, by the last step's answer or by the session's abort.
    const int rc = RunProgram(1, argv, script);
    // An abort replaces both functions; they are put back for the tests that follow in this
    // process.
    SetQuestionFunction(nullptr);
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(rc, 0);
    // Null if the program ended before it called the script, for instance when its start failed.
    ASSERT_NE(session, nullptr);
    for (const QString& f : session->Failures)
        ADD_FAILURE() << f.toStdString();
    // Catches a session that ended early without a recorded failure.
    EXPECT_EQ(session->Done(), session->Count());
    // The steps write 01 to 12; a step that runs out of time adds failed.png to the names.
    EXPECT_EQ(session->Shots.size(), 12u);
    for (const QString& name : session->Shots)
        EXPECT_TRUE(QFile::exists(shots + "/" + name)) << name.toStdString();
    // The server got the card's save: an update of the vehicle table, not a new record, carrying the
    // new name in Windows-1251 ("(ТО)" is 28 D2 CE 29).
    QFile log(frames);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The dot does not match a line end, so the table's bytes and the new name must stand in the
    // same logged frame.
    const QRegularExpression update(QStringLiteral(" req 33 \\(0x21\\) seq \\d+ len \\d+ 14 00 .*28 D2 CE 29"));
    EXPECT_TRUE(update.match(QString::fromLatin1(log.readAll())).hasMatch());
}

} // namespace
