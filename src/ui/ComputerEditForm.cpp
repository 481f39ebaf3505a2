/*
 * Supplies the workstation-specific steps of the record dialog TFmRecordEdit, whose single input
 * is the name. The name can be typed for a new record and is only shown for an existing one. In
 * registration mode it starts from the name in TCData::IniParam, and after registration the final
 * name goes back there and into the parameter file. Checking, storing and that write-back all use
 * the trimmed text.
 */
#include "ui/ComputerEditForm.h"

#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "link/Iniparam.h"
#include "platform/Cp1251.h"
#include "platform/TextUtils.h"
#include "ui/EditHeader.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The same field id serves reading, the length limit and writing, so the limit is that of the
// field written.
constexpr TFldId kName = TFldId(2101);
}

TFmComputerEdit::TFmComputerEdit(int code, bool registrationMode)
    : TFmRecordEdit(QStringLiteral("FmComputerEdit"), tiComputer, code, registrationMode)
{
    setWindowTitle(QStringLiteral("Ввод информации о рабочем месте"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(575, 254);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        MakeEditHeader(this, QStringLiteral("Добавление или редактирование информации о рабочем месте")));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(16, 12, 16, 12);
    body->addWidget(CreateControl<QLabel>(this, this, QStringLiteral("LbName"),
                                          QStringLiteral("Название рабочего места:")));
    EdName = CreateControl<QLineEdit>(this, this, QStringLiteral("EdName"));
    EdName->setFont(MakeFont(QStringLiteral("Verdana"), -15, true));
    body->addWidget(EdName);
    body->addStretch(1);
    layout->addLayout(body, 1);
    BtOk = CreateControl<QPushButton>(this, this, QStringLiteral("BtOk"), QStringLiteral("Сохранить"));
    BtCancel = CreateControl<QPushButton>(this, this, QStringLiteral("BtCancel"), QStringLiteral("Отмена"));
    layout->addLayout(MakeButtonRow(BtOk, BtCancel));
    WatchChanges(EdName); // DateChanged
    connect(BtOk, &QPushButton::clicked, this, [this] { BtOkClick(); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Called here and not left to the base constructor, because during base construction virtual
    // calls would not reach this class's overrides.
    FormCreate();
}

void TFmComputerEdit::FillFromRecord(TRec* rec)
{
    // An existing workstation keeps its name; the box only displays it.
    EdName->setEnabled(false);
    EdName->setText(Table()->GetFldStr(rec, kName));
}

void TFmComputerEdit::PrepareNew()
{
    // Without loaded parameters the box stays empty and the user types the name.
    if (RegistrationMode && TCData::IniParam)
        EdName->setText(TCData::IniParam->CompName);
}

void TFmComputerEdit::SetMaxLengths()
{
    EdName->setMaxLength(Table()->GetFldStrSize(kName));
}

UnicodeString TFmComputerEdit::CheckInput()
{
    // A name of blanks alone counts as missing. An empty result means the input is accepted.
    const UnicodeString name = Trim(EdName->text());
    if (name.isEmpty())
        return QStringLiteral("Нужно указать следующее:  название АРМ");
    // Uniqueness is tested for a new name outside registration mode only; there the name may
    // already be in the table. The test takes the name in code page 1251.
    if (IsNew && !RegistrationMode && !TGenericData::TblComputer->CheckUniqueName(ToCp1251(name)))
        return QStringLiteral("АРМ ") + EdName->text() + QStringLiteral(" уже зарегистрировано в БД");
    return UnicodeString();
}

void TFmComputerEdit::WriteToRecord(TRec* rec)
{
    Table()->SetFldStr(rec, kName, Trim(EdName->text()));
}

UnicodeString TFmComputerEdit::UniqueText() const
{
    return EdName->text();
}

void TFmComputerEdit::AfterRegistration()
{
    // The parameter file names the workstation exactly as the server registered it.
    TCData::IniParam->CompName = Trim(EdName->text());
    TCData::IniParam->Save(tpClient);
}
