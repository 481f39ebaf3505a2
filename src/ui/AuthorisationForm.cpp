/*
 * Asks for a login and password and remembers the logins between runs through the registry
 * helpers. FormCreate fills the controls from the stored values, BtOkClick only checks that both
 * fields are filled, and FormDestroy, called from the destructor, stores what is to be kept. The
 * opener must therefore read the fields while the dialog still exists, because FormDestroy clears
 * the password.
 */
#include "ui/AuthorisationForm.h"

#include "common/VisualgadgetWidgets.h"
#include "data/Clientdata.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"
#include "platform/TextUtils.h"
#include "ui/DialogLook.h"
#include "ui/SysTextForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Gives an empty string when no parameters are loaded; the last login is then read and written
// under the bare RegLastLogin name.
UnicodeString ServerName()
{
    const TIniParam* p = TCData::IniParam;
    return p ? p->Server : UnicodeString();
}

const QString ShowPassValue = QStringLiteral("CBShowPassChecked");

} // namespace

TFmAuthorisation::TFmAuthorisation(QObject* owner) : TFmBase(owner, QStringLiteral("FmAuthorisation"))
{
    setWindowTitle(QStringLiteral("Мирвале Авто: Авторизация пользователя"));
    SetDialogBorder(this, 266, 148);

    LbLogin = CreateControl<QLabel>(this, this, QStringLiteral("LbLogin"),
                                    QStringLiteral("Выберите Ваш логин:"));
    LbLogin->setGeometry(12, 8, 242, 18);
    CBLogin = CreateControl<QComboBox>(this, this, QStringLiteral("CBLogin"));
    CBLogin->setEditable(true);
    // Keeps the combo from adding typed text to its list by itself; a new login enters the history
    // only in FormDestroy, after OK.
    CBLogin->setInsertPolicy(QComboBox::NoInsert);
    CBLogin->setGeometry(12, 27, 242, 26);
    LbPwd = CreateControl<QLabel>(this, this, QStringLiteral("LbPwd"), QStringLiteral("Введите Ваш пароль:"));
    LbPwd->setGeometry(12, 58, 242, 18);
    EdPassword = CreateControl<QLineEdit>(this, this, QStringLiteral("EdPassword"));
    EdPassword->setFont(MakeFont(QStringLiteral("Verdana"), -14, true));
    EdPassword->setEchoMode(QLineEdit::Password);
    EdPassword->setGeometry(12, 77, 160, 26);
    CBShowPass = CreateControl<QCheckBox>(this, this, QStringLiteral("CBShowPass"), QStringLiteral("Показать"));
    // Clicking the box does not take the keyboard focus away from the field being typed in.
    CBShowPass->setFocusPolicy(Qt::NoFocus);
    CBShowPass->setGeometry(180, 79, 80, 22);
    BtOk = MakeDialogButton(this, this, QStringLiteral("BtOk"), QStringLiteral("OK"),
                            QStyle::SP_DialogOkButton);
    BtOk->setGeometry(56, 114, 96, 28);
    BtCancel = MakeDialogButton(this, this, QStringLiteral("BtCancel"), QStringLiteral("Отмена"),
                                QStyle::SP_DialogCancelButton);
    BtCancel->setGeometry(158, 114, 96, 28);
    DefaultButton = BtOk;
    CancelButton = BtCancel;

    connect(CBShowPass, &QCheckBox::clicked, this, [this] { CBShowPassClick(); });
    connect(BtOk, &QPushButton::clicked, this, [this] { BtOkClick(); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { BtCancelClick(); });
    FormCreate();
}

// The controls are still alive at this point, since child objects are deleted later by the base
// destructor, so FormDestroy can read them.
TFmAuthorisation::~TFmAuthorisation()
{
    FormDestroy();
}

void TFmAuthorisation::FormCreate()
{
    try {
        SetAppWindowStyle(this);
        CBShowPass->setChecked(ReadRegBool(ComponentName(this), ShowPassValue));
        // setChecked does not emit clicked, so the echo mode is set here as well as in
        // CBShowPassClick.
        EdPassword->setEchoMode(CBShowPass->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
        const QStringList logins = SplitLineList(ReadRegStr(RegSystemSection, RegLogins, QString()));
        SetSortedItems(CBLogin, logins);
        // Follows the filling of the list, which could otherwise replace the text. The server name
        // is part of the value name, so each server has its own last login.
        CBLogin->setCurrentText(ReadRegStr(RegSystemSection, RegLastLogin + ServerName(), QString()));
        // With the login already filled in, the user can start on the password at once.
        if (!CBLogin->currentText().isEmpty())
            EdPassword->setFocus();
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmAuthorisation::CBShowPassClick()
{
    EdPassword->setEchoMode(CBShowPass->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    EdPassword->setFocus();
    // Drops any selection and puts the cursor at the end, so that typing continues the password
    // instead of replacing it.
    EdPassword->deselect();
    EdPassword->setCursorPosition(int(EdPassword->text().size()));
}

// Blank text counts as missing, and the login is reported first when both are. The trimming serves
// only this test; the controls keep the text as typed. The dialog stays open after a notice, even
// if FmSysText does not exist.
void TFmAuthorisation::BtOkClick()
{
    UnicodeString notice;
    if (Trim(CBLogin->currentText()).isEmpty())
        notice = QStringLiteral("Введите логин");
    else if (Trim(EdPassword->text()).isEmpty())
        notice = QStringLiteral("Введите пароль");
    if (!notice.isEmpty()) {
        if (FmSysText)
            FmSysText->ShowText(notice, IDI_HAND, 0, 0, false);
        return;
    }
    SetModalResult(mrOk);
}

void TFmAuthorisation::BtCancelClick()
{
    SetModalResult(mrCancel);
}

// The state of the show-password box is stored however the dialog ended, the logins only after
// mrOk. Exceptions are caught here because this runs inside a destructor.
void TFmAuthorisation::FormDestroy()
{
    try {
        WriteRegBool(ComponentName(this), ShowPassValue, CBShowPass->isChecked());
        if (ModalResult() == mrOk) {
            const UnicodeString login = CBLogin->currentText();
            WriteRegStr(RegSystemSection, RegLastLogin + ServerName(), login);
            UnicodeString text;
            bool known = false;
            for (int i = 0; i < CBLogin->count(); ++i) {
                text += CBLogin->itemText(i) + QStringLiteral("\r\n");
                // Case is ignored, so "Ivanov" adds no second entry beside "ivanov", though the
                // last login is stored as typed. A new "petrov" is appended after the existing
                // lines, giving "ivanov", a line break and "petrov".
                if (CBLogin->itemText(i).compare(login, Qt::CaseInsensitive) == 0)
                    known = true;
            }
            if (!known)
                text += login;
            WriteRegStr(RegSystemSection, RegLogins, text);
        }
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
    // Placed after the try block, so that a failed registry write does not skip it.
    EdPassword->clear();
}
