/*
 * Builds and runs the entry of a single person belonging to a vehicle or a contract. SetOwner
 * comes first: it picks the people table that ShowPerson and CheckAndAdd work on. PeopleCode is
 * the shared state: 0 means that the edits hold typed text, any other value names a record in that
 * table. A person picked through the button goes straight to ShowPerson, while a typed one passes
 * through CheckAndAdd, which validates with CheckInput, takes a key, creates the record and ends
 * in ShowPerson as well.
 */
#include "ui/PeopleSelectFrame.h"

#include "common/Gadget.h"
#include "data/Genericdata.h"
#include "domain/People.h"
#include "platform/Cp1251.h"
#include "platform/EditDialogs.h"
#include "platform/Exception.h"
#include "platform/TextUtils.h"
#include "ui/PeopleListForm.h"
#include "ui/PeopleListFrame.h"
#include "ui/SlaveRecords.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// These numbers must match the definitions in TTblPeopleInfo: the constructor looks up edit
// lengths by them and CheckAndAdd writes the record through them.
constexpr TFldId kFirstName = 3001;
constexpr TFldId kLastName = 3002;
constexpr TFldId kThirdName = 3003;
constexpr TFldId kWorkPhone = 3006;
constexpr TFldId kCodeObject = 3009;
constexpr TFldId kCodeContract = 3010;
constexpr TFldId kPassport = 3013;
constexpr TFldId kPassportGiven = 3014;
} // namespace

TFrPeopleSelect::TFrPeopleSelect(QObject* owner, QWidget* parent, const QString& name)
    : TFrame(owner, parent, name)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GBMain = CreateControl<QGroupBox>(this, this, QStringLiteral("GBMain"),
                                      QStringLiteral("Основная информация о человеке"));
    auto* form = new QFormLayout(GBMain);
    auto edit = [this](QWidget* parent, const char* name) {
        return CreateControl<QLineEdit>(this, parent, QString::fromLatin1(name));
    };
    EdSurname = edit(GBMain, "EdSurname");
    EdName = edit(GBMain, "EdName");
    EdThirdName = edit(GBMain, "EdThirdName");
    BtPeopleSelect
        = CreateControl<QPushButton>(this, GBMain, QStringLiteral("BtPeopleSelect"), QStringLiteral("..."));
    // In a QDialog an auto-default button can be pressed by Enter, which would open the people
    // list while the operator is typing.
    BtPeopleSelect->setAutoDefault(false);
    BtPeopleSelect->setFixedWidth(28);
    EdPhone = edit(GBMain, "EdPhone");
    auto* surnameRow = new QHBoxLayout();
    surnameRow->addWidget(EdSurname, 1);
    surnameRow->addWidget(BtPeopleSelect);
    form->addRow(QStringLiteral("Фамилия:"), surnameRow);
    form->addRow(QStringLiteral("Имя:"), EdName);
    form->addRow(QStringLiteral("Отчество:"), EdThirdName);
    form->addRow(QStringLiteral("Рабочий телефон:"), EdPhone);
    layout->addWidget(GBMain);
    GBPassport = CreateControl<QGroupBox>(this, this, QStringLiteral("GBPassport"),
                                          QStringLiteral("Паспортные данные"));
    auto* pform = new QFormLayout(GBPassport);
    EdSerial = edit(GBPassport, "EdSerial");
    EdGiven = edit(GBPassport, "EdGiven");
    pform->addRow(QStringLiteral("Серия и номер:"), EdSerial);
    pform->addRow(QStringLiteral("Выдан:"), EdGiven);
    layout->addWidget(GBPassport);
    layout->addStretch(1);

    // The edits take what the person's fields hold, so that a full passport series and number fits.
    TTblPeopleInfo info;
    // A field that is not found gives 32767, the default limit of a QLineEdit, so an unknown id
    // leaves the edit as it was instead of blocking input.
    auto size = [&info](TFldId id) {
        for (const TFldDef& f : info.Fields)
            if (f.Id == id)
                return int(f.Size);
        return 32767;
    };
    EdSurname->setMaxLength(size(kLastName));
    EdName->setMaxLength(size(kFirstName));
    EdThirdName->setMaxLength(size(kThirdName));
    EdPhone->setMaxLength(size(kWorkPhone));
    EdSerial->setMaxLength(size(kPassport));
    EdGiven->setMaxLength(size(kPassportGiven));

    // Kept in a member because DynamicCheckPhone replaces the hint with an error text and needs
    // the original to put back.
    phoneHint_ = QStringLiteral("Можно указать несколько номеров, разделив их одним из символов \",;\"");
    SetHint(EdPhone, phoneHint_);
    // textChanged also fires for setText, so the phone is checked again when ShowPerson or
    // CheckInput fills the edit, not just while typing.
    connect(EdPhone, &QLineEdit::textChanged, this, [this] { DynamicCheckPhone(); });
    connect(BtPeopleSelect, &QPushButton::clicked, this, [this] { BtPeopleSelectClick(); });
}

// If both owners are passed, the vehicle wins here and in CheckAndAdd. A nonzero code must exist
// in the chosen table, because ShowPerson reads the record at once.
void TFrPeopleSelect::SetOwner(TVehicle* vehicle, TContract* contract, int32_t code)
{
    // Reset on each call, so a caller that needs passport data has to set the flag after SetOwner.
    PassportRequired = false;
    Vehicle = vehicle;
    Contract = contract;
    PeopleCode = code;
    if (!vehicle && !contract)
        throw Exception(QString::fromUtf8(NoOwnerText));
    PeopleTable = vehicle ? vehicle->GetTblPeople() : contract->GetTblPeople();
    if (code != 0)
        ShowPerson();
}

bool TFrPeopleSelect::IsEmpty() const
{
    return PeopleCode != 0
        || (EdSurname->text().isEmpty() && EdName->text().isEmpty() && EdThirdName->text().isEmpty()
            && EdPhone->text().isEmpty());
}

// Needs PeopleTable and a valid PeopleCode. It locks the name and phone edits together with the
// select button, since from here on they show a stored record and not typed text.
void TFrPeopleSelect::ShowPerson()
{
    const TPeople* p = PeopleTable->GetRecSafe(PeopleCode);
    EdName->setText(FromCp1251(p->FIRST_NAME));
    EdSurname->setText(FromCp1251(p->LAST_NAME));
    EdThirdName->setText(FromCp1251(p->THIRD_NAME));
    bool ok = false;
    // The verdict in ok is not looked at here; setting the text triggers DynamicCheckPhone, which
    // makes its own and colours the phone.
    EdPhone->setText(FormatPhones(FromCp1251(p->WORK_PHONE), ok));
    for (QLineEdit* e : {EdName, EdSurname, EdThirdName, EdPhone})
        e->setEnabled(false);
    EdSerial->setText(FromCp1251(p->PASSPORT));
    EdGiven->setText(FromCp1251(p->PASSPORT_GIVEN));
    BtPeopleSelect->setEnabled(false);
}

// A cancelled dialog, or one that never became Ready, leaves PeopleCode and the typed text alone.
// The focused code has to be read before the dialog is destroyed at the end of the function.
void TFrPeopleSelect::BtPeopleSelectClick()
{
    auto dialog = std::make_unique<TFmPeopleList>(Vehicle, Contract);
    if (dialog->Ready && dialog->ShowModal() == mrOk) {
        PeopleCode = dialog->FrPeopleList->FocusedCode();
        ShowPerson();
    }
}

// CheckPhones gives one string with two meanings: the phone text to use when ok is true, the error
// message when it is false. Here just the colour and the hint follow from it; writing the text
// back on each keystroke would throw the cursor to the end.
void TFrPeopleSelect::DynamicCheckPhone()
{
    bool ok = false;
    const UnicodeString reply = CheckPhones(EdPhone->text(), ok);
    QPalette p = EdPhone->palette();
    p.setColor(QPalette::Text, ok ? Qt::black : Qt::red);
    EdPhone->setPalette(p);
    SetHint(EdPhone, ok ? phoneHint_ : reply);
}

// Returns an empty string when the input is acceptable, otherwise one message for all problems
// together. With the name and surname both empty, the two words are joined by a comma into a
// single sentence, and a phone error is appended to it. The third name is not required.
UnicodeString TFrPeopleSelect::CheckInput()
{
    QStringList missing;
    if (EdName->text().isEmpty())
        missing << QStringLiteral("имя");
    if (EdSurname->text().isEmpty())
        missing << QStringLiteral("фамилию");
    if (PassportRequired) {
        if (EdSerial->text().isEmpty())
            missing << QStringLiteral("серию и номер паспорта");
        if (EdGiven->text().isEmpty())
            missing << QStringLiteral("кем выдан паспорт");
    }
    QString text = missing.isEmpty()
        ? QString()
        : QStringLiteral("Нужно указать следующее: ") + missing.join(QStringLiteral(", "));
    bool ok = false;
    const UnicodeString reply = CheckPhones(EdPhone->text(), ok);
    // A side effect of the check: an accepted phone is replaced by the form CheckPhones returned,
    // and that is the text CheckAndAdd then stores.
    if (ok)
        EdPhone->setText(reply);
    else
        text += QStringLiteral(" Ошибка с номером телефона: ") + reply;
    return text;
}

// Input that the operator can correct comes back as text; a wrong call or a failed creation
// throws. An empty result means that the record exists and PeopleCode holds its key.
UnicodeString TFrPeopleSelect::CheckAndAdd()
{
    if (PeopleCode != 0)
        throw Exception(
            QStringLiteral("Метод CheckAndAdd только для добавления человека, введённого вручную!"));
    if (!PeopleTable)
        throw Exception(QString::fromUtf8(NoOwnerText));
    const UnicodeString text = CheckInput();
    if (!text.isEmpty())
        return text;
    // Trimmed once and kept in a table, so that the values checked for length are the same ones
    // written below.
    const std::pair<TFldId, QString> strings[] = {
        {kFirstName, Trim(EdName->text())},  {kLastName, Trim(EdSurname->text())},
        {kThirdName, Trim(EdThirdName->text())}, {kWorkPhone, Trim(EdPhone->text())},
        {kPassport, Trim(EdSerial->text())}, {kPassportGiven, Trim(EdGiven->text())}};
    // Everything is checked against its field before a key is taken or a record made.
    for (const auto& [id, value] : strings)
        CheckFldFits(PeopleTable, id, value);
    // If key 120 was taken and the writing then failed, newKey_ is still 120 and the next attempt
    // uses it without another request.
    if (newKey_ == 0)
        newKey_ = RequestSlaveKey(tiPeople);
    const int key = newKey_;
    TPeople* person = Vehicle ? TCTblVehicle::AddNewPeopleRec(Vehicle, key)
                              : TCTblContract::AddNewPeopleRec(Contract, key);
    if (!person)
        throw Exception(QStringLiteral("Не удалось создать человека с кодом ") + QString::number(key));
    try {
        // Empty passport values are skipped, leaving those fields as the new record has them; the
        // other fields are written even when empty.
        for (const auto& [id, value] : strings)
            if ((id != kPassport && id != kPassportGiven) || !value.isEmpty())
                PeopleTable->SetFldStr(person, id, value);
    } catch (...) {
        // Without this a half-filled person would stay among the owner's people, and a retry with
        // the same key would meet it.
        PeopleTable->EraseRec(key);
        throw;
    }
    // Exactly one link is filled: for a vehicle with code 45 the object field gets 45 and the
    // contract field 0, for a contract the other way round.
    PeopleTable->SetFldInt(person, kCodeObject, Vehicle ? Vehicle->Code : 0);
    PeopleTable->SetFldInt(person, kCodeContract, Vehicle ? 0 : Contract->Code);
    // Must precede ShowPerson, which finds the record by this code. It also makes a second
    // CheckAndAdd throw instead of adding the person twice.
    PeopleCode = key;
    ShowPerson();
    return UnicodeString();
}
