// The employee dialog and list against the test server: the save with its mask and the password that
// the local record never keeps, the input rules, the administrator guard, error 81, registration of
// the first operator, and delete and restore from the list.
#include "support/EditFixture.h"

#include "domain/Employee.h"
#include "link/Clientrequest.h"
#include "platform/Components.h"
#include "platform/TreeList.h"
#include "ui/EmployeeEditForm.h"
#include "ui/EmployeeListForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Builds one text field of a request body: the id in two bytes, low byte first, type byte 0x04, a
// 32-bit length, then the raw bytes. Id 2307 is 0x0903, so its field opens 03 09 04. The length
// counts bytes, and an empty text still yields a complete field with length 0.
TBytes Str(uint16_t id, const TBytes& text)
{
    return Cat({{uint8_t(id), uint8_t(id >> 8), 0x04}, Le32(int32_t(text.size())), text});
}
// The integer counterpart of Str: same id layout, type byte 0x01, and the value directly after it
// with no length. Id 2300 is 0x08FC, so it starts FC 08 01.
TBytes Int(uint16_t id, int32_t v)
{
    return Cat({{uint8_t(id), uint8_t(id >> 8), 0x01}, Le32(v)});
}
// Plain byte search that knows nothing of field borders, so a needle has to be distinctive enough
// not to turn up inside another value. A literal converted to std::string ends at its first zero
// byte; keep zeros out of the needle.
bool Holds(const TBytes& body, const std::string& text)
{
    return std::search(body.begin(), body.end(), text.begin(), text.end()) != body.end();
}

class EmployeeEditTest : public EditFixture {
protected:
    // Looks the record up afresh in the client's own table, not on the server. A cast null stays
    // null, so tests that expect a newly created record assert on the result before reading its
    // fields.
    TEmployee* Stored(int code) { return static_cast<TEmployee*>(TGenericData::TblEmployee->GetRec(code)); }
    static void Fill(TFmEmployeeEdit& d, const char* login, const char* pwd, const char* repeat)
    {
        d.EdLogin->setText(QString::fromUtf8(login));
        d.EdPwd->setText(QString::fromUtf8(pwd));
        d.EdPwdRepeat->setText(QString::fromUtf8(repeat));
    }
    // Leaves the phone empty, which is what brings up the "Продолжить?" question unless a test
    // sets EdPhone as well. The surname carries spaces on both sides so that the sent record shows
    // whether they were trimmed.
    static void FillNames(TFmEmployeeEdit& d)
    {
        d.CBTitle->setEditText(QStringLiteral("Механик"));
        d.EdSurname->setText(QStringLiteral(" Орлов "));
        d.EdName->setText(QStringLiteral("Пётр"));
        d.EdThirdName->setText(QStringLiteral("Ильич"));
    }
};

TEST_F(EmployeeEditTest, NewEmployeeIsSentWithThePasswordTrimmedWhichTheLocalRecordDoesNotKeep)
{
    Connect();
    // Held by pointer so that the test can destroy the dialog midway and then look at what closing
    // it sent.
    auto dialog = std::make_unique<TFmEmployeeEdit>(0, false);
    ASSERT_TRUE(dialog->Ready);
    EXPECT_TRUE(dialog->EdPwd->placeholderText().isEmpty()) << "a new account has no password to keep";
    EXPECT_EQ(dialog->EdLogin->maxLength(), 15);
    EXPECT_EQ(dialog->EdPwd->maxLength(), 32);
    // Taken before the save, because the same key is expected in field 2300 of the request and as
    // the code of the stored record.
    const int key = dialog->Code;
    Fill(*dialog, " ivanov ", "  secret1 ", "  secret1 ");
    FillNames(*dialog);
    // The one reply, for the missing phone number. The names are filled in, so the question may
    // list nothing else.
    Answers = {true};
    dialog->BtSave->click();
    EXPECT_EQ(Questions,
              std::vector<QString>{QStringLiteral("Вы не указали следующее: номер телефона. Продолжить?")});
    EXPECT_EQ(dialog->ModalResult(), mrOk);
    EXPECT_TRUE(HandledErrors().empty());
    // The whole body is compared, so field order counts too: given name (2301) goes before surname
    // (2302). The header ends in 0A 00, ten, matching the ten fields 2300 to 2309. The missing
    // phone travels as an empty field, and login, surname and password arrive without their outer
    // spaces.
    EXPECT_EQ(Sent(33),
              std::vector<TBytes>{
                  Cat({Hex("17 01 17 0A 00"), Int(2300, key), Str(2301, Cp("Пётр")), Str(2302, Cp("Орлов")),
                       Str(2303, Cp("Ильич")), Str(2304, Cp("Механик")), Str(2305, {}),
                       Str(2306, Cp("ivanov")), Str(2307, Cp("secret1")), Int(2308, 0), Int(2309, 0)})});
    // Asserted first because the next two lines dereference the record. The password went out in
    // the request above, yet the local copy must hold an empty one.
    ASSERT_NE(Stored(key), nullptr);
    EXPECT_EQ(Stored(key)->PASSWORD, "");
    EXPECT_EQ(Stored(key)->LOGIN, "ivanov");
    dialog.reset();
    // Checked after the reset so that anything the dialog sends while being destroyed is included.
    EXPECT_TRUE(Sent(22).empty());
    TTsClient other(server_->Port());
    EXPECT_TRUE(other.Open("ivanov", "secret1", "ARM2")) << "the server has the password";
}

TEST_F(EmployeeEditTest, ExistingEmployeeSavedWithoutAPasswordKeepsTheStoredOne)
{
    Connect();
    TFmEmployeeEdit dialog(13, false);
    ASSERT_TRUE(dialog.Ready);
    EXPECT_FALSE(dialog.EdLogin->isEnabled());
    EXPECT_EQ(dialog.EdLogin->text(), QStringLiteral("operator"));
    EXPECT_EQ(dialog.EdSurname->text(), QStringLiteral("Соколова"));
    EXPECT_EQ(dialog.EdPwd->text(), QString());
    EXPECT_EQ(dialog.EdPwd->placeholderText(), QStringLiteral("Пусто, если пароль не меняется"));
    EXPECT_FALSE(dialog.CBAdmin->isChecked());
    // Loading the record into the edits must not count as a change by the user; this has to be
    // checked before the first edit below.
    EXPECT_FALSE(dialog.Changed);
    Render(&dialog, "FmEmployeeEdit");
    dialog.CBTitle->setEditText(QStringLiteral("Диспетчер"));
    EXPECT_FALSE(dialog.Changed) << "the title alone is no change";
    // Changed is still false here, yet one request is expected: the save does not depend on that
    // flag.
    dialog.BtSave->click();
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    const std::vector<TBytes> sent = Sent(33);
    ASSERT_EQ(sent.size(), 1u);
    // Compared with the new employee's header, the field count drops from ten (0A 00) to nine (09
    // 00), because the password field is left out altogether instead of being sent empty. An empty
    // field could not be told from a wish to blank the password.
    EXPECT_EQ(TBytes(sent[0].begin(), sent[0].begin() + 5), Hex("17 00 17 09 00"))
        << "options 1: no password field";
    // 03 09 04 is how a text field with id 2307, the password, would begin.
    EXPECT_FALSE(Holds(sent[0], "\x03\x09\x04"));
    // A second client logging in with the old password proves that the server kept it, which the
    // request bytes alone cannot show.
    TTsClient other(server_->Port());
    EXPECT_TRUE(other.Open("operator", "qwerty", "ARM2"));
}

TEST_F(EmployeeEditTest, PhoneCheckWhileTypingAndShownPasswords)
{
    Connect();
    TFmEmployeeEdit dialog(13, false);
    const QString hint = QStringLiteral("Можно указать несколько номеров, разделив их одним из символов \",;\"");
    EXPECT_EQ(dialog.EdPhone->toolTip(), hint);
    // setText emits textChanged but not textEdited, so the check has to react to the former to be
    // seen here. "12" is refused at once, without any attempt to save.
    dialog.EdPhone->setText(QStringLiteral("12"));
    EXPECT_NE(dialog.EdPhone->toolTip(), hint) << "the refusal is the hint";
    EXPECT_EQ(dialog.EdPhone->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_TRUE(dialog.Changed);
    // A valid number must undo both marks, the tooltip and the red text.
    dialog.EdPhone->setText(QStringLiteral("74852301002"));
    EXPECT_EQ(dialog.EdPhone->toolTip(), hint);
    EXPECT_EQ(dialog.EdPhone->palette().color(QPalette::Text), QColor(Qt::black));

    // One check box governs both password edits, so each is tested after it is switched on.
    dialog.CBShowPwd->click();
    EXPECT_EQ(dialog.EdPwd->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog.EdPwdRepeat->echoMode(), QLineEdit::Normal);
    dialog.CBShowPwd->click();
    EXPECT_EQ(dialog.EdPwdRepeat->echoMode(), QLineEdit::Password);
}

TEST_F(EmployeeEditTest, HardRulesStopTheSaveInTheirOrder)
{
    Connect();
    // Each row breaks a rule while passing those before it. Length is measured after trimming: "
    // abcde  " has nine characters but counts as five. The comparison with the repeat uses the raw
    // text, so "secret1 " and "secret1" differ. The login is matched trimmed and without regard to
    // case, while the notice quotes it as typed, hence the double spaces around ADMIN. The last
    // row shows that an existing employee may leave the password empty but not make it short.
    const struct {
        int code;
        const char* login;
        const char* pwd;
        const char* repeat;
        const char* notice;
    } cases[] = {
        {0, "", "", "", "Нужно указать следующее: логин, пароль"},
        {0, "x", "", "", "Нужно указать следующее: пароль"},
        {0, "x", "  abcde  ", "  abcde  ", "Длина пароля должна быть не меньше 6 символов"},
        {0, "x", "secret1", "Secret1", "Введённые пароли не совпадают"},
        {0, "x", "secret1 ", "secret1", "Введённые пароли не совпадают"},
        {0, " ADMIN ", "secret1", "secret1", "Логин  ADMIN  уже зарегистрирован в БД"},
        {13, "operator", "abc", "abc", "Длина пароля должна быть не меньше 6 символов"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        TFmEmployeeEdit dialog(c.code, false);
        ASSERT_TRUE(dialog.Ready);
        // Clears what opening the dialog and earlier rows recorded; the count of exactly one
        // notice below relies on it.
        ClearRecorded();
        // The login edit is disabled for an existing employee. setText would work on it all the
        // same and create a state no user can reach.
        if (c.code == 0)
            dialog.EdLogin->setText(QString::fromUtf8(c.login));
        dialog.EdPwd->setText(QString::fromUtf8(c.pwd));
        dialog.EdPwdRepeat->setText(QString::fromUtf8(c.repeat));
        dialog.BtSave->click();
        EXPECT_NE(dialog.ModalResult(), mrOk);
        ASSERT_EQ(Notices().size(), 1u);
        EXPECT_EQ(Notices()[0].text, QString::fromUtf8(c.notice));
        EXPECT_EQ(Notices()[0].icon, IDI_HAND);
        // Rows for a new employee also leave the names and phone blank, so a question would be
        // due. Its absence shows that the hard rules are checked before the softer one about
        // missing data.
        EXPECT_TRUE(Questions.empty());
        EXPECT_TRUE(Sent(33).empty());
    }
}

TEST_F(EmployeeEditTest, AdministratorRightsCannotBeTakenFromTheOnlyAdministratorOrFromOneself)
{
    Connect();
    {
        // Employee 12 is the connected user and at this point the sole administrator, so both
        // refusals apply; the notice shows that the sole-administrator rule is tested first. The
        // scope closes this dialog before the record is opened again.
        TFmEmployeeEdit self(12, false);
        ASSERT_TRUE(self.CBAdmin->isChecked());
        self.CBAdmin->click();
        EXPECT_TRUE(self.CBAdmin->isChecked());
        // The refused click puts the tick back, and that must not leave the form marked as
        // changed.
        EXPECT_FALSE(self.Changed);
        ASSERT_EQ(Notices().size(), 1u);
        EXPECT_EQ(Notices()[0].text, QStringLiteral("Нельзя убрать единственного администратора БД"));
        EXPECT_EQ(Notices()[0].icon, IDI_ASTERISK);
    }
    // Makes 13 a second administrator on the server, which takes the first refusal out of play.
    // The wait matters: the guard can see the new administrator only once the change has reached
    // the local table.
    server_->Change([](TTsStore& s) { s.Get(23, 13)->Set(tsFEmplAdmin, TTsValue::Int(1)); }, {{23, 13}});
    ASSERT_TRUE(ApplyUntil([&] { return Stored(13)->ADMINACCESS == 1; }));
    ClearRecorded();
    {
        TFmEmployeeEdit self(12, false);
        self.CBAdmin->click();
        EXPECT_TRUE(self.CBAdmin->isChecked());
        ASSERT_EQ(Notices().size(), 1u);
        EXPECT_EQ(Notices()[0].text,
                  QStringLiteral("Нельзя убрать права администратора у текущего пользователя"));
    }
    {
        // With two administrators, and 13 not being the current user, neither refusal applies and
        // the tick goes away.
        TFmEmployeeEdit other(13, false);
        other.CBAdmin->click();
        EXPECT_FALSE(other.CBAdmin->isChecked());
        EXPECT_TRUE(other.Changed);
    }
}

TEST_F(EmployeeEditTest, MadeAdministratorIsSuccessWithTheServersNotice)
{
    Connect();
    TFmEmployeeEdit dialog(0, false);
    Fill(dialog, "chief", "secret12", "secret12");
    FillNames(dialog);
    // Brackets, spaces and hyphens are accepted in a number. Giving a phone also keeps the
    // missing-data question away, so no answer is prepared.
    dialog.EdPhone->setText(QStringLiteral("(4852) 30-10-05"));
    dialog.CBAdmin->setChecked(true);
    dialog.BtSave->click();
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_TRUE(Questions.empty());
    // The server's remark arrives as an information notice and the dialog still closes with mrOk;
    // treating it as an error would leave the user in a form whose data is already saved.
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].icon, IDI_ASTERISK);
    EXPECT_EQ(Notices()[0].text,
              QStringLiteral("Пользователь назначен администратором. Данные успешно сохранены."));
    ASSERT_NE(Stored(dialog.Code), nullptr);
    EXPECT_EQ(Stored(dialog.Code)->ADMINACCESS, 1);
    EXPECT_EQ(Stored(dialog.Code)->PASSWORD, "");
}

TEST_F(EmployeeEditTest, RefusedUpdateRestoresTheRecordAndClearsThePassword)
{
    // Logs in as employee 13, who has no administrator rights, so the dialog opens normally and
    // the refusal comes from the server at the save.
    Connect("operator", "qwerty");
    TFmEmployeeEdit dialog(13, false);
    ASSERT_TRUE(dialog.Ready);
    dialog.EdSurname->setText(QStringLiteral("Иванова"));
    dialog.EdPwd->setText(QStringLiteral("newpass1"));
    dialog.EdPwdRepeat->setText(QStringLiteral("newpass1"));
    dialog.BtSave->click();
    EXPECT_NE(dialog.ModalResult(), mrOk);
    ASSERT_EQ(HandledErrors().size(), 1u);
    EXPECT_EQ(HandledErrors()[0], QStringLiteral("Изменять сотрудников и АРМ может только администратор"));
    // The local record has to fall back to its state before the save: no trace of "newpass1", and
    // the old surname instead of "Иванова".
    EXPECT_EQ(Stored(13)->PASSWORD, "");
    EXPECT_EQ(FromCp1251(Stored(13)->LAST_NAME), QStringLiteral("Соколова"));
    // The dialog stays open after the refusal, so it must go on holding its lock on the record.
    EXPECT_TRUE(dialog.LockHeld);
}

TEST_F(EmployeeEditTest, PhoneListTooLongForItsFieldStopsTheSave)
{
    Connect();
    TFmEmployeeEdit dialog(13, false);
    // Each number is valid by itself; the total is too long. Four times 11 digits plus three
    // two-character separators makes 50, against a limit of 40.
    dialog.EdPhone->setText(QStringLiteral("74852301001, 74852301002, 74852301003, 74852301004"));
    dialog.BtSave->click();
    EXPECT_NE(dialog.ModalResult(), mrOk);
    EXPECT_EQ(HandledErrors(),
              std::vector<QString>{QStringLiteral("Превышена длина строки. Максимальная длина 40")});
    // The length error has to come before anything is sent, and the stored phone must be the old
    // one afterwards.
    EXPECT_TRUE(Sent(33).empty());
    EXPECT_EQ(FromCp1251(Stored(13)->PHONE), QStringLiteral("74852301002"));
}

TEST_F(EmployeeEditTest, FirstOperatorRegistersWithoutALock)
{
    // Connects without logging in, since no operator exists yet. Error 80 on the first ping
    // confirms that starting state.
    Connect(nullptr, nullptr, false);
    EXPECT_EQ(TCRequest::RequestFirstPing().Error.Code, 80);
    // Drops the ping's own frames, so that SentCodes below lists just what the dialog causes.
    server_->ClearReceivedFrames();
    {
        TFmEmployeeEdit dialog(0, true);
        ASSERT_TRUE(dialog.Ready);
        Fill(dialog, " boss ", "secret1", "secret1");
        FillNames(dialog);
        dialog.EdPhone->setText(QStringLiteral("74852301009"));
        dialog.BtSave->click();
        EXPECT_EQ(dialog.ModalResult(), mrOk);
        // The message is built only on failure, and the test for an empty list keeps it from
        // indexing an error that is not there.
        ASSERT_EQ(Notices().size(), 1u) << (HandledErrors().empty() ? "" : HandledErrors()[0].toStdString());
        EXPECT_EQ(Notices()[0].icon, IDI_ASTERISK);
    }
    // The full sequence, taken after the dialog is gone: the login query (37), then the
    // registration (5). A lock or unlock request would show up as an extra code.
    EXPECT_EQ(SentCodes(), (std::vector<int>{37, 5}));
    // After the first byte come the length 4 and the letters "boss": the login is trimmed before
    // the query too.
    EXPECT_EQ(Sent(37), std::vector<TBytes>{Hex("17 04 00 00 00 62 6F 73 73")});
    const std::vector<TBytes> reg = Sent(5);
    ASSERT_EQ(reg.size(), 1u);
    // Eleven bytes: a four-byte header ending in the field count ten, then FC 08 01 for integer
    // field 2300, then its value -50, the temporary key.
    EXPECT_EQ(TBytes(reg[0].begin(), reg[0].begin() + 11), Cat({Hex("17 17 0A 00 FC 08 01"), Le32(-50)}))
        << "a free-standing record awaiting its key, own fields and the password";
    EXPECT_TRUE(Holds(reg[0], "secret1"));
    TTsClient other(server_->Port());
    EXPECT_TRUE(other.Open("boss", "secret1", "ARM1"));
}

// Adds nothing of its own; it gives the list tests a suite name while keeping Stored and the
// connection helpers.
class EmployeeListTest : public EmployeeEditTest {};

TEST_F(EmployeeListTest, DeleteAndRestoreAndTheRowsThatCannotBeTouched)
{
    Connect();
    TFmEmployeeList list;
    ASSERT_TRUE(list.Ready);
    TcxTreeList* tl = list.List();
    Render(&list, "FmEmployeeList");
    // Returns the enabled states of edit and delete for one row. The actions are recomputed by
    // Update, so without that call the result would describe the row focused before.
    auto stateOf = [&](int code) {
        tl->SetFocusedNode(FindNodeByCode(tl, 0, code));
        list.Actions()->Update();
        return std::pair(list.ActEdit->isEnabled(), list.ActDel->isEnabled());
    };
    EXPECT_EQ(stateOf(-1), std::pair(false, false)) << "the system user";
    EXPECT_EQ(stateOf(12), std::pair(true, false)) << "oneself, the only administrator";
    EXPECT_EQ(stateOf(13), std::pair(true, true));
    // This pointer is used to the end of the test: deleting hides the node and restoring shows it
    // again, so the node itself must survive both.
    TcxTreeListNode* row = FindNodeByCode(tl, 0, 13);
    EXPECT_EQ(row->Texts(list.cxAdmin->Index()), QStringLiteral("Обычный"));

    Answers = {true};
    list.Actions()->Execute(list.ActDel);
    EXPECT_EQ(Questions,
              std::vector<QString>{QStringLiteral("Удалить сотрудника Соколова Мария Андреевна?")});
    EXPECT_FALSE(row->Visible());
    EXPECT_EQ(Stored(13)->Deleted, 1);
    EXPECT_TRUE(HandledErrors().empty());

    // With deleted rows shown, the row returns with its deleted mark set. Editing it is barred,
    // and the delete action turns into restore, caption included.
    list.Actions()->Execute(list.ActShowDel);
    EXPECT_TRUE(row->Visible());
    EXPECT_TRUE(row->Values(list.cxDeleted->Index()).toBool());
    EXPECT_EQ(stateOf(13), std::pair(false, true));
    EXPECT_EQ(list.ActDel->text(), QStringLiteral("Восстановить..."));
    // Restoring runs through the same action and needs its own yes.
    Answers = {true};
    list.Actions()->Execute(list.ActDel);
    EXPECT_EQ(Stored(13)->Deleted, 0);
    EXPECT_FALSE(row->Values(list.cxDeleted->Index()).toBool());
    // Starts at -1, a value the check rejects, so the final comparison passes only if the store
    // was really read.
    int64_t onServer = -1;
    server_->WithStore([&](TTsStore& s) { onServer = s.Get(23, 13)->IntOf(tsFEmplDeleted); });
    EXPECT_EQ(onServer, 0);
}

} // namespace
