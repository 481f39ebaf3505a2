// The login, connection-parameter and about dialogs: what they show, what they store, and the
// login they hand to the link, against the test server.
#include "common/FormatREditClass.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "link/Clientrequest.h"
#include "link/Clientsettings.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"
#include "platform/Autostart.h"
#include "platform/Cp1251.h"
#include "platform/ConfigFolder.h"
#include "platform/TextUtils.h"
#include "ui/AboutForm.h"
#include "ui/AuthorisationForm.h"
#include "ui/ClientParamForm.h"
#include "ui/SysTextForm.h"
#include "support/TestApp.h"

#include "TestServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Messages of exceptions that reached the program's handler instead of the test, in order of
// arrival.
std::vector<QString> Handled;

void RecordHandled(const Exception* e)
{
    Handled.push_back(e ? e->Message() : QStringLiteral("?"));
}

class StartupDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(dir.isValid());
        // Settings and the autostart entry go to separate folders under the temporary one, so the
        // tests leave the user's own files alone and can break the autostart folder by itself.
        qputenv(ConfigFolderVariable, (dir.path() + "/cfg").toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/xdg").toUtf8());
        ini = std::make_unique<TIniParam>();
        ini->Server = "srv-a";
        ini->CompName = "ARM1";
        ini->Port = 9008;
        TCData::IniParam = ini.get();
        TCData::Settings = &settings;
        // The dialogs show their notices through this global window, so it must exist before one
        // is opened. The sound player is replaced by an empty function to keep the run silent.
        popup = new TFmSysText(nullptr);
        FmSysText = popup;
        TFmSysText::SetSoundPlayer([] {});
        Handled.clear();
        // An exception thrown in a button handler surfaces inside the modal loop, where a test's
        // own try block would not see it, so it is recorded through this hook.
        SetExceptionHandlers(RecordHandled, nullptr);
    }
    void TearDown() override
    {
        // Global pointers are reset before the popup is deleted and the fixture's members go, so
        // that no later code finds a dangling one.
        SetExceptionHandlers(nullptr, nullptr);
        TCData::IniParam = nullptr;
        TCData::Settings = nullptr;
        FmSysText = nullptr;
        delete popup;
        TFmSysText::SetSoundPlayer({});
    }

    // Shows the form modally and works it once it shows.
    static int RunModal(TForm& f, const std::function<void()>& act)
    {
        // The zero timer fires only once ShowModal runs its event loop, so the action works on an
        // open dialog. If the dialog is still modal afterwards, it is closed with 99. A result of
        // 99 thus means that the action did not close it. Capturing by reference works because
        // this function does not return before the dialog ends.
        QTimer::singleShot(0, [&] {
            act();
            if (f.IsModal())
                f.SetModalResult(99);
        });
        return f.ShowModal();
    }

    // Every file under the test's folders, read whole.
    QByteArray AllStoredBytes() const
    {
        // Used to look for text that must not be stored anywhere, whichever file it might have
        // landed in.
        QByteArray all;
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }

    QTemporaryDir dir;
    std::unique_ptr<TIniParam> ini;
    TCSettings settings{UnicodeString()};
    TFmSysText* popup = nullptr;
};

// ---- login ----

TEST_F(StartupDialogsTest, LoginStartsFromTheHistoryAndTheServersLastLogin)
{
    // The history is stored unsorted; the box shows it sorted as Admin, ivanova, petrov.
    WriteRegStr("System", "Logins", "petrov\r\nAdmin\r\nivanova");
    // The last login is kept per server, with the server name as part of the key. The current
    // server is "srv-a", so "ivanova" is preset.
    WriteRegStr("System", "LastLoginsrv-a", "ivanova");
    WriteRegStr("System", "LastLoginsrv-b", "petrov");
    WriteRegBool("FmAuthorisation", "CBShowPassChecked", true);
    {
        // The inner block ends the dialog's life before the stored check box state is read below.
        TFmAuthorisation f;
        ASSERT_EQ(f.CBLogin->count(), 3);
        EXPECT_EQ(f.CBLogin->itemText(0), "Admin");
        EXPECT_EQ(f.CBLogin->itemText(2), "petrov");
        EXPECT_EQ(f.CBLogin->currentText(), "ivanova");
        EXPECT_TRUE(f.CBShowPass->isChecked());
        EXPECT_EQ(f.EdPassword->echoMode(), QLineEdit::Normal);
        f.CBShowPass->click();
        EXPECT_EQ(f.EdPassword->echoMode(), QLineEdit::Password);
    }
    EXPECT_FALSE(ReadRegBool("FmAuthorisation", "CBShowPassChecked"));
    // Only the server changes, and a new dialog picks that server's own last login.
    ini->Server = "srv-b";
    TFmAuthorisation f;
    EXPECT_EQ(f.CBLogin->currentText(), "petrov");
}

TEST_F(StartupDialogsTest, LoginAndPasswordMustNotBeBlank)
{
    TFmAuthorisation f;
    // Blanks alone count as empty, for the login as well as for the password.
    const std::pair<QString, QString> cases[] = {{"  ", "x"}, {"admin", "   "}};
    const char* notices[] = {"Введите логин", "Введите пароль"};
    for (int i = 0; i < 2; ++i) {
        f.CBLogin->setCurrentText(cases[i].first);
        f.EdPassword->setText(cases[i].second);
        // 99 shows that OK was refused and the dialog stayed open.
        EXPECT_EQ(RunModal(f, [&] { f.BtOk->click(); }), 99);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->FREText->Text(), QString::fromUtf8(notices[i]));
        // Hidden again so that the next round's visibility check cannot pass on the old notice.
        popup->hide();
    }
}

TEST_F(StartupDialogsTest, OkAddsANewLoginOnceAndKeepsNoPassword)
{
    WriteRegStr("System", "Logins", "admin\r\nivanova");
    {
        TFmAuthorisation f;
        // The login differs from a stored one only in case, so the history gets no new entry. The
        // last login still keeps the spelling typed.
        f.CBLogin->setCurrentText("IVANOVA");
        f.EdPassword->setText("Pa55-word-1");
        // Return in the password field acts as OK.
        EXPECT_EQ(RunModal(f, [&] { QTest::keyClick(f.EdPassword, Qt::Key_Return); }), mrOk);
    }
    // The list gained a final line break though no login was added; the next new login is appended
    // straight after it.
    EXPECT_EQ(ReadRegStr("System", "Logins", ""), "admin\r\nivanova\r\n");
    EXPECT_EQ(ReadRegStr("System", "LastLoginsrv-a", ""), "IVANOVA");
    {
        TFmAuthorisation f;
        // The dialog stores the login with its blanks. Trimming is left to the caller, as the link
        // test below does it.
        f.CBLogin->setCurrentText(" petrov ");
        f.EdPassword->setText("Pa55-word-2");
        EXPECT_EQ(RunModal(f, [&] { f.BtOk->click(); }), mrOk);
    }
    EXPECT_EQ(ReadRegStr("System", "Logins", ""), "admin\r\nivanova\r\n petrov ");
    EXPECT_EQ(ReadRegStr("System", "LastLoginsrv-a", ""), " petrov ");
    {
        TFmAuthorisation f;   // cancelled: the histories stay
        f.CBLogin->setCurrentText("sidorov");
        f.EdPassword->setText("Pa55-word-3");
        EXPECT_EQ(RunModal(f, [&] { QTest::keyClick(&f, Qt::Key_Escape); }), mrCancel);
    }
    EXPECT_EQ(ReadRegStr("System", "LastLoginsrv-a", ""), " petrov ");
    // The three passwords share the beginning "Pa55-word", so one search covers them all. The
    // check for an empty result comes first, since a search through no files would prove nothing.
    const QByteArray stored = AllStoredBytes();
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains("Pa55-word"));
}

TEST_F(StartupDialogsTest, TheTypedLoginReachesTheServerTrimmedWithThePasswordDigest)
{
    TTsOptions options;
    // Port 0 lets the system choose a free port; the real number is known only after Start.
    options.port = 0;
    options.keepFrames = true;
    options.demoOptions.minimal = true;
    options.passwords = {{"admin", "123456"}};
    TTestServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    TCSocket::Init();
    const uint16_t port = server.Port();
    // The port is captured by value, so the endpoint source does not depend on this local
    // variable.
    TCSocket::SetEndpointSource([port] { return TLinkEndpoint{QStringLiteral("127.0.0.1"), port}; });
    ASSERT_TRUE(TCSocket::SetMode(smOn, reinterpret_cast<TOwnerHandle>(this)).IsOK());
    // The link is opened and pinged before the login is sent, and each step must succeed for the
    // next to make sense.
    ASSERT_TRUE(TCRequest::RequestFirstPing().IsOK());

    UnicodeString login, password;
    {
        TFmAuthorisation f;
        f.CBLogin->setCurrentText(" admin ");
        f.EdPassword->setText("123456 ");
        ASSERT_EQ(RunModal(f, [&] { f.BtOk->click(); }), mrOk);
        // The dialog has closed but still exists here, so its fields can be read. Both values are
        // trimmed at this point: " admin " becomes "admin" and "123456 " becomes "123456".
        login = Trim(f.CBLogin->currentText());
        password = Trim(f.EdPassword->text());
    }
    int op = 0;
    bool admin = true;
    const TSockResult r = TCRequest::RequestAuthorisation(login, password, op, admin);
    EXPECT_TRUE(r.IsOK()) << r.GetText().toStdString();
    EXPECT_GT(op, 0);
    // The link is shut down before the server stops, and the recorded frames are read only after
    // both have finished.
    TCSocket::SetMode(smOff, nullptr);
    TCSocket::SetEndpointSource(nullptr);
    TCSocket::DeInit();
    server.Stop();

    const std::string digest = "E10ADC3949BA59ABBE56E057F20F883E";   // MD5 of "123456"
    // Each string is preceded by its length in four bytes, lowest byte first: 5 and "admin", then
    // 32 and the digest as upper-case hex digits. That makes 4 + 5 + 4 + 32 = 45 bytes, with no
    // trace of the password itself.
    std::vector<uint8_t> expected = {5, 0, 0, 0};
    for (char c : std::string("admin"))
        expected.push_back(uint8_t(c));
    for (uint8_t b : {32, 0, 0, 0})
        expected.push_back(b);
    for (char c : digest)
        expected.push_back(uint8_t(c));
    int logins = 0;
    for (const TTsFrame& frame : server.ReceivedFrames()) {
        // Frames with other codes, such as those of the ping, are passed over.
        if (frame.code != 3)
            continue;
        ++logins;
        EXPECT_EQ(std::vector<uint8_t>(frame.body.begin(), frame.body.end()), expected);
    }
    // Without this count the loop would also pass if no login frame had arrived.
    EXPECT_EQ(logins, 1);
}

// ---- connection parameters ----

TEST_F(StartupDialogsTest, ParametersStartFromTheFileAndTheHistories)
{
    // The current server "srv-a" is not in this history, yet the box shows it, because the preset
    // text comes from the parameters and not from the list.
    WriteRegStr("System", "AllServersName", "zeta\r\nalpha");
    // The final line break does not make a third, empty entry.
    WriteRegStr("System", "AllClientsName", "ARM2\r\nARM1\r\n");
    TFmClientParam f;
    EXPECT_EQ(f.windowTitle(), "Параметры клиента \"Мирвале Авто\"");
    EXPECT_EQ(f.CBServer->itemText(0), "alpha");
    EXPECT_EQ(f.CBServer->currentText(), "srv-a");
    EXPECT_EQ(f.CBComp->count(), 2);
    EXPECT_EQ(f.CBComp->currentText(), "ARM1");
    EXPECT_EQ(f.EClientPort->text(), "9008");
    EXPECT_TRUE(f.CBAutoRun->isEnabled());
    EXPECT_FALSE(f.CBAutoRun->isChecked());
}

TEST_F(StartupDialogsTest, OnlyARealPortIsTaken)
{
    // Only whole numbers from 1 to 65535 are taken. For the rest, including " 9100" with its
    // leading blank, the earlier port 9008 stays.
    const std::pair<const char*, int> cases[] = {
        {"9100", 9100}, {"65535", 65535}, {"1", 1}, {"70000", 9008}, {"0", 9008},
        {"", 9008}, {"90a", 9008}, {"-5", 9008}, {" 9100", 9008},
    };
    for (const auto& [text, port] : cases) {
        // SaveParams changes the shared parameters, so the port is put back before each case;
        // otherwise a rejected text would be compared with the port of the case before.
        ini->Port = 9008;
        TFmClientParam f;
        f.EClientPort->setText(text);
        f.SaveParams();
        EXPECT_EQ(ini->Port, port) << text;
    }
}

TEST_F(StartupDialogsTest, SavingWritesTheFileTheHistoriesAndTheAutostartEntry)
{
    WriteRegStr("System", "AllServersName", "zeta\r\nalpha");
    {
        TFmClientParam f;
        // "Beta" lands between "alpha" and "zeta", which shows that the list is sorted without
        // regard to case; by character codes the capital would come first.
        f.CBServer->setCurrentText("Beta");
        f.CBComp->setCurrentText("");
        f.EClientPort->setText("9100");
        f.CBAutoRun->setChecked(true);
        EXPECT_EQ(RunModal(f, [&] { f.BtOK->click(); }), mrOk);
    }
    EXPECT_TRUE(Handled.empty());
    EXPECT_EQ(ReadRegStr("System", "AllServersName", ""), "alpha\r\nBeta\r\nzeta\r\n");
    EXPECT_EQ(ReadRegStr("System", "AllClientsName", ""), "\r\n");   // an empty name is a line too
    // A new object loaded from the file shows that the values were written and not merely changed
    // in memory.
    TIniParam reread;
    reread.Load(tpClient);
    EXPECT_EQ(reread.Server, "Beta");
    EXPECT_EQ(reread.CompName, "");
    EXPECT_EQ(reread.Port, 9100);
    EXPECT_EQ(ReadAutostartEntry(AutoRunValueName), OwnExecutablePath());

    // A second dialog reads the entry just made and presets its box from it. Saving with the box
    // cleared removes the entry.
    TFmClientParam f;
    EXPECT_TRUE(f.CBAutoRun->isChecked());
    f.CBAutoRun->setChecked(false);
    f.SaveParams();
    EXPECT_TRUE(ReadAutostartEntry(AutoRunValueName).isEmpty());
}

TEST_F(StartupDialogsTest, AFailedAutostartStepChangesNothing)
{
    // Writes a known file first, so that the reload below can tell an untouched file from a
    // changed one.
    ini->Save(tpClient);
    TFmClientParam f;
    ASSERT_TRUE(f.CBAutoRun->isEnabled());
    // The autostart folder becomes unreachable while the dialog is open.
    QFile blocker(dir.path() + "/xdg/autostart");
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/xdg"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.CBServer->setCurrentText("elsewhere");
    f.EClientPort->setText("9200");
    f.CBAutoRun->setChecked(true);
    EXPECT_EQ(RunModal(f, [&] { f.BtOK->click(); }), 99);   // stays open
    // The exception arrives through the recording handler, and exactly one is expected before its
    // text is read.
    ASSERT_EQ(Handled.size(), 1u);
    EXPECT_EQ(Handled[0], "Нет доступа к реестру");
    // The autostart step must come before the others in saving: once it fails, the parameters, the
    // file and the histories are all as they were.
    EXPECT_EQ(ini->Server, "srv-a");
    EXPECT_EQ(ini->Port, 9008);
    TIniParam reread;
    reread.Load(tpClient);
    EXPECT_EQ(reread.Server, "srv-a");
    // The default comes back, so the history key was never written.
    EXPECT_EQ(ReadRegStr("System", "AllServersName", "none"), "none");

    // Unreachable from the start: the box stays disabled and the entry untouched.
    TFmClientParam g;
    EXPECT_FALSE(g.CBAutoRun->isEnabled());
    // With the box disabled, saving leaves out the autostart step and does not fail on the blocked
    // folder.
    g.SaveParams();
    EXPECT_EQ(ini->Server, "srv-a");
}

// ---- about ----

TEST_F(StartupDialogsTest, AboutTextNamesVersionServerOperatorAndWorkstation)
{
    TTblEmployee employees;
    TTblComputer computers;
    // The record keys 12 and 3 must match the operator and computer codes set below, because the
    // dialog finds both names through them.
    auto* employee = static_cast<TEmployee*>(employees.AddNewRec(12));
    employee->LAST_NAME = ToCp1251("Иванов");
    // The first name contains tags on purpose. They must appear as plain characters in the
    // finished text and not turn it bold.
    employee->FIRST_NAME = ToCp1251("<b>И.</b>");
    static_cast<TComputer*>(computers.AddNewRec(3))->NAME = "ARM1";
    // The tables are local to this test, so the global pointers are cleared again at its end.
    TGenericData::TblEmployee = &employees;
    TGenericData::TblComputer = &computers;
    TCData::OperatorCode = 12;
    TCData::ComputerCode = 3;
    // The first pass is the normal mode, the second the restricted one, which adds a single line
    // after the title; the rest of the text is the same.
    for (bool r : {false, true}) {
        TCData::WorkMode = r ? wmSystem : wmServer;
        TFmAbout f;
        ASSERT_TRUE(f.Ready);
        const QString first = "Программный комплекс для мониторинга транспортных средств";
        const QString head = r ? first + "<BR>Ограниченный режим" : first;
        EXPECT_TRUE(f.AboutText.startsWith(head + "<BR>Версия клиента: <COLOR=Maroon>0.83<COLOR=Black>"
                                           "<BR><BR>Адрес сервера: srv-a<BR><BR>Текущий пользователь: "))
            << f.AboutText.toStdString();
        EXPECT_TRUE(f.AboutText.contains("<BR>Текущий АРМ: ARM1<BR><BR>"));
        f.FormActivate();
        // Checked on the displayed text, after the tags have been interpreted: a name treated as
        // markup would have lost its "<b>" here.
        EXPECT_TRUE(f.FREAbout->toPlainText().contains("Текущий пользователь: Иванов <b>И.</b>"));
    }
    TCData::WorkMode = wmNone;
    TCData::OperatorCode = TCData::ComputerCode = 0;
    TGenericData::TblEmployee = nullptr;
    TGenericData::TblComputer = nullptr;
}

TEST_F(StartupDialogsTest, AboutFollowsTheFontSizeAtEachActivation)
{
    TFmAbout f;
    // The size is changed after the dialog was built, and again between activations, so a value
    // read only once in the constructor would fail.
    settings.FontHeight = -18;
    f.FormActivate();
    EXPECT_EQ(f.FREAbout->FontHeight(), -18);
    settings.FontHeight = -12;
    f.FormActivate();
    EXPECT_EQ(f.FREAbout->FontHeight(), -12);
}

} // namespace
