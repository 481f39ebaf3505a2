/*
 * Loads one employee into the fields, checks what was typed and writes it back to the record. The
 * constructor builds the controls and connects their handlers before it calls FormCreate; the
 * overrides supply the steps that are particular to an employee. The password has a path of its
 * own: it is not loaded from the record, an empty field means that it stays as it is, and
 * WriteToRecord and ExtraOptions both go by that. The phone is checked while it is typed and once
 * more in CheckOptional, and the handlers raise Changed.
 */
#include "ui/EmployeeEditForm.h"

#include "common/Gadget.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "platform/Cp1251.h"
#include "platform/Notice.h"
#include "platform/Strings.h"
#include "platform/TextUtils.h"
#include "ui/EditHeader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kPwdHint = QStringLiteral("Если пароль менять не нужно, оставьте это поле пустым");
const QString kPwdTextHint = QStringLiteral("Пусто, если пароль не меняется");

// The cast is unchecked: rec must really be a TEmployee, which fits the tiEmployee table type that
// the constructor hands to the base class.
TEmployee* AsEmployee(TRec* rec)
{
    return static_cast<TEmployee*>(rec);
}
} // namespace

TFmEmployeeEdit::TFmEmployeeEdit(int code, bool registrationMode)
    : TFmRecordEdit(QStringLiteral("FmEmployeeEdit"), tiEmployee, code, registrationMode)
{
    setWindowTitle(QStringLiteral("Ввод информации о сотруднике"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        MakeEditHeader(this, QStringLiteral("Добавление или редактирование информации о сотруднике")));
    auto* form = new QFormLayout();
    form->setContentsMargins(16, 12, 16, 8);
    auto edit = [this](const char* name) {
        return CreateControl<QLineEdit>(this, this, QString::fromLatin1(name));
    };
    EdLogin = edit("EdLogin");
    EdPwd = edit("EdPwd");
    EdPwdRepeat = edit("EdPwdRepeat");
    CBShowPwd = CreateControl<QCheckBox>(this, this, QStringLiteral("CBShowPwd"), QStringLiteral("Показать"));
    CBTitle = CreateControl<QComboBox>(this, this, QStringLiteral("CBTitle"));
    // A title that is not in the list can be typed in; SetMaxLengths fills the list from the
    // titles of the table.
    CBTitle->setEditable(true);
    CBTitle->setInsertPolicy(QComboBox::InsertAlphabetically);
    EdSurname = edit("EdSurname");
    EdName = edit("EdName");
    EdThirdName = edit("EdThirdName");
    EdPhone = edit("EdPhone");
    CBAdmin = CreateControl<QCheckBox>(this, this, QStringLiteral("CBAdmin"),
                                       QStringLiteral("Права администратора"));
    for (QLineEdit* e : {EdPwd, EdPwdRepeat}) {
        e->setEchoMode(QLineEdit::Password);
        SetHint(e, kPwdHint);
        SetTextHint(e, kPwdTextHint);
    }
    auto* pwdRow = new QHBoxLayout();
    pwdRow->addWidget(EdPwdRepeat, 1);
    pwdRow->addWidget(CBShowPwd);
    form->addRow(QStringLiteral("Логин:"), EdLogin);
    form->addRow(QStringLiteral("Пароль:"), EdPwd);
    form->addRow(QStringLiteral("Пароль ещё раз:"), pwdRow);
    form->addRow(QStringLiteral("Должность:"), CBTitle);
    form->addRow(QStringLiteral("Фамилия:"), EdSurname);
    form->addRow(QStringLiteral("Имя:"), EdName);
    form->addRow(QStringLiteral("Отчество:"), EdThirdName);
    form->addRow(QStringLiteral("Телефон:"), EdPhone);
    form->addRow(QString(), CBAdmin);
    layout->addLayout(form, 1);
    BtSave = CreateControl<QPushButton>(this, this, QStringLiteral("BtSave"), QStringLiteral("Сохранить"));
    BtCancel = CreateControl<QPushButton>(this, this, QStringLiteral("BtCancel"), QStringLiteral("Отмена"));
    layout->addLayout(MakeButtonRow(BtSave, BtCancel));

    // Kept in a field because DynamicCheckPhone swaps the hint for an error text and has to put
    // this one back.
    phoneHint_ = QStringLiteral("Можно указать несколько номеров, разделив их одним из символов \",;\"");
    SetHint(EdPhone, phoneHint_);

    // EdPhone is left out of the loop: its own handler, connected below, raises Changed itself.
    for (QLineEdit* e : {EdLogin, EdPwd, EdPwdRepeat, EdSurname, EdName, EdThirdName})
        WatchChanges(e); // DataChanged
    connect(EdPhone, &QLineEdit::textChanged, this, [this] { DynamicCheckPhone(); });
    // The clicked signal comes from the user only, so a setChecked in FillFromRecord or
    // CBAdminClick does not run these handlers.
    connect(CBShowPwd, &QCheckBox::clicked, this, [this] { CBShowPwdClick(); });
    connect(CBAdmin, &QCheckBox::clicked, this, [this](bool checked) { CBAdminClick(checked); });
    connect(BtSave, &QPushButton::clicked, this, [this] { BtOkClick(); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Must follow the creation of the controls, which the overrides use. Called from this
    // constructor, it also finds the overrides of this class; from the base constructor virtual
    // calls would not reach them.
    FormCreate();
    // The size is fixed last, at what the finished contents need but at least 460 wide.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

// Takes back the hints of the constructor, which tell the user to leave the password empty if it
// is to stay.
void TFmEmployeeEdit::PrepareNew()
{
    // A new account has no password to keep.
    for (QLineEdit* e : {EdPwd, EdPwdRepeat}) {
        SetHint(e, QString());
        SetTextHint(e, QString());
    }
}

void TFmEmployeeEdit::FillFromRecord(TRec* rec)
{
    // The login of an existing employee cannot be edited here, so WriteToRecord finds in the field
    // what was loaded.
    EdLogin->setEnabled(false);
    TEmployee* e = AsEmployee(rec);
    EdName->setText(FromCp1251(e->FIRST_NAME));
    EdSurname->setText(FromCp1251(e->LAST_NAME));
    EdThirdName->setText(FromCp1251(e->THIRD_NAME));
    CBTitle->setEditText(FromCp1251(e->TITLE));
    bool ok = false;
    // The verdict in ok is not used: a changed text runs DynamicCheckPhone, which checks the
    // number again, colours it and raises Changed.
    EdPhone->setText(FormatPhones(FromCp1251(e->PHONE), ok));
    EdLogin->setText(FromCp1251(e->LOGIN));
    CBAdmin->setChecked(e->ADMINACCESS != 0);
}

void TFmEmployeeEdit::SetMaxLengths()
{
    // The title is saved before the list is rebuilt, since clear() empties the edit line and
    // addItems() puts the first item there. The setEditText below brings it back, also when it is
    // not among the items.
    const QString title = CBTitle->currentText();
    TStringList titles;
    TGenericData::TblEmployee->GetTitles(&titles);
    QStringList items;
    for (int i = 0; i < titles.Count(); ++i)
        items << titles.Strings(i);
    items.sort();
    CBTitle->clear();
    CBTitle->addItems(items);
    CBTitle->setEditText(title);
    TPrimaryTbl* t = Table();
    // The numbers are the same field numbers that WriteToRecord uses, so each limit is the size of
    // the field the text ends up in. Both password fields take the limit of 2307; with different
    // limits a long password could not be repeated.
    EdLogin->setMaxLength(t->GetFldStrSize(2306));
    EdName->setMaxLength(t->GetFldStrSize(2301));
    EdSurname->setMaxLength(t->GetFldStrSize(2302));
    EdThirdName->setMaxLength(t->GetFldStrSize(2303));
    // A combo box has no length limit of its own; it is set on its edit line.
    CBTitle->lineEdit()->setMaxLength(t->GetFldStrSize(2304));
    EdPwd->setMaxLength(t->GetFldStrSize(2307));
    EdPwdRepeat->setMaxLength(t->GetFldStrSize(2307));
}

// Runs at each change of the phone text. CheckPhones returns an error text when ok is false, and
// that becomes the hint while the number is shown in red; a good number gets black text and the
// usual hint again.
void TFmEmployeeEdit::DynamicCheckPhone()
{
    bool ok = false;
    const UnicodeString reply = CheckPhones(EdPhone->text(), ok);
    QPalette p = EdPhone->palette();
    p.setColor(QPalette::Text, ok ? Qt::black : Qt::red);
    EdPhone->setPalette(p);
    SetHint(EdPhone, ok ? phoneHint_ : reply);
    Changed = true;
}

void TFmEmployeeEdit::CBShowPwdClick()
{
    for (QLineEdit* e : {EdPwd, EdPwdRepeat}) {
        e->setEchoMode(CBShowPwd->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
        // Both fields get the focus in turn, so EdPwdRepeat, the last one, keeps it, with the
        // cursor behind its last character and nothing selected.
        e->setFocus();
        e->deselect();
        e->setCursorPosition(int(e->text().size()));
    }
    Changed = true;
}

void TFmEmployeeEdit::CBAdminClick(bool checked)
{
    // Clicks before the form is ready neither raise Changed nor look into the table.
    if (!Ready)
        return;
    QString notice;
    // Only the removal of rights that the table already holds is questioned. For a new employee,
    // or one not stored as administrator, the box can be set and cleared freely before saving.
    if (!checked && !IsNew && !RegistrationMode && TGenericData::TblEmployee->GetAdmin(Code)) {
        if (TGenericData::TblEmployee->CheckLastAdmin(Code))
            notice = QStringLiteral("Нельзя убрать единственного администратора БД");
        else if (Code == TCData::GetOperator())
            notice = QStringLiteral("Нельзя убрать права администратора у текущего пользователя");
    }
    if (notice.isEmpty()) {
        Changed = true;
        return;
    }
    ShowNotice(notice, IDI_ASTERISK);
    // The box is set again without a clicked signal, so this handler is not entered a second time,
    // and Changed is left as it was.
    CBAdmin->setChecked(true);
}

// Returns the text of the first problem found, or an empty string when the input can be saved.
// Missing fields are collected into one message, while the later checks each return at once.
UnicodeString TFmEmployeeEdit::CheckInput()
{
    // Each item starts with a space, so joining with a bare comma reads well: with both missing
    // the message ends in "логин, пароль".
    QStringList missing;
    if (EdLogin->text().isEmpty())
        missing << QStringLiteral(" логин");
    if (IsNew && EdPwd->text().isEmpty())
        missing << QStringLiteral(" пароль");
    if (!missing.isEmpty())
        return QStringLiteral("Нужно указать следующее:") + missing.join(QLatin1Char(','));
    // The length is counted without outer spaces, as WriteToRecord stores the password trimmed:
    // "abc" followed by three spaces counts as 3, not 6, and is refused.
    if (!EdPwd->text().isEmpty() && Trim(EdPwd->text()).size() < MinPasswordLength)
        return QStringLiteral("Длина пароля должна быть не меньше ") + QString::number(MinPasswordLength)
            + QStringLiteral(" символов");
    // Compared also when the first field is empty, so a text typed only into the repeat field is
    // reported and not silently dropped.
    if (EdPwd->text() != EdPwdRepeat->text())
        return QStringLiteral("Введённые пароли не совпадают");
    // The table is asked last and only for a new employee outside registration; an existing login
    // would otherwise collide with itself.
    if (!RegistrationMode && IsNew && !TGenericData::TblEmployee->CheckUniqueLogin(ToCp1251(EdLogin->text())))
        return QStringLiteral("Логин ") + EdLogin->text() + QStringLiteral(" уже зарегистрирован в БД");
    return UnicodeString();
}

// Collects what is missing but may stay so, returning an empty string if there is nothing to tell.
// A phone that passes the check is also rewritten in the form CheckPhones returns.
UnicodeString TFmEmployeeEdit::CheckOptional()
{
    QStringList missing;
    if (CBTitle->currentText().isEmpty())
        missing << QStringLiteral(" должность");
    if (EdName->text().isEmpty())
        missing << QStringLiteral(" имя");
    if (EdSurname->text().isEmpty())
        missing << QStringLiteral(" фамилию");
    if (EdPhone->text().isEmpty())
        missing << QStringLiteral(" номер телефона");
    QString text = missing.isEmpty()
        ? QString()
        : QStringLiteral("Вы не указали следующее:") + missing.join(QLatin1Char(','));
    if (!EdPhone->text().isEmpty()) {
        bool ok = false;
        const UnicodeString reply = CheckPhones(EdPhone->text(), ok);
        if (ok) {
            // Rewriting the phone runs DynamicCheckPhone, which raises Changed. The old value is
            // put back, because tidying the number is not an edit by the user.
            const bool changed = Changed;
            EdPhone->setText(reply);
            Changed = changed;
        } else {
            // The full stop separates the list of missing fields from the phone error; with no
            // list the error stands alone.
            if (!text.isEmpty())
                text += QLatin1Char('.');
            text += QStringLiteral(" Ошибка с номером телефона: ") + reply;
        }
    }
    return text;
}

void TFmEmployeeEdit::WriteToRecord(TRec* rec)
{
    TPrimaryTbl* t = Table();
    t->SetFldStr(rec, 2301, Trim(EdName->text()));
    t->SetFldStr(rec, 2302, Trim(EdSurname->text()));
    t->SetFldStr(rec, 2303, Trim(EdThirdName->text()));
    t->SetFldStr(rec, 2304, Trim(CBTitle->currentText()));
    t->SetFldStr(rec, 2305, Trim(EdPhone->text()));
    t->SetFldStr(rec, 2306, Trim(EdLogin->text()));
    t->SetFldInt(rec, 2308, CBAdmin->isChecked() ? 1 : 0);
    // With an empty field the password in the record is not touched.
    if (!EdPwd->text().isEmpty())
        t->SetFldStr(rec, 2307, Trim(EdPwd->text()));
}

// Tests the same untrimmed text as WriteToRecord, so foPassword is given exactly when a password
// was written. The two conditions must change together.
int TFmEmployeeEdit::ExtraOptions() const
{
    return EdPwd->text().isEmpty() ? 0 : foPassword;
}

UnicodeString TFmEmployeeEdit::UniqueText() const
{
    return EdLogin->text();
}

// Clears the password in the record, so that it does not stay there in memory.
void TFmEmployeeEdit::AfterRequest(TRec* rec)
{
    AsEmployee(rec)->ClearPassword();
}
