/*
 * Builds and runs a modal dialog that edits one person record in the people table of a vehicle or
 * a contract. The constructor creates the controls, connects their signals and ends in FormCreate,
 * which picks the table, loads an existing record and sets Ready. While the user types, the phone
 * boxes are checked on each change, and a status click may ask for confirmation. BtSaveClick
 * validates through CheckInput, checks the field sizes, obtains a record and writes it. The
 * handlers share two flags: Changed notes edits, and reverting_ silences the status handler while
 * code sets the check boxes.
 */
#include "ui/PeopleEditForm.h"

#include "common/Gadget.h"
#include "data/Genericdata.h"
#include "domain/People.h"
#include "link/MsgHandle.h"
#include "platform/Cp1251.h"
#include "platform/Exception.h"
#include "platform/Notice.h"
#include "platform/TextUtils.h"
#include "ui/AddressInfoFrame.h"
#include "ui/EditHeader.h"
#include "ui/SlaveRecords.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Field ids handed to the people table's size, check and set calls, so they must match its field
// numbering. The gap at 3012 is the field the people list sets to 1 or 0 when it deletes or
// restores a person.
constexpr TFldId kFirstName = 3001;
constexpr TFldId kLastName = 3002;
constexpr TFldId kThirdName = 3003;
constexpr TFldId kStatus = 3004;
constexpr TFldId kInfo = 3005;
constexpr TFldId kWorkPhone = 3006;
constexpr TFldId kHomePhone = 3007;
constexpr TFldId kMobilePhone = 3008;
constexpr TFldId kCodeObject = 3009;
constexpr TFldId kCodeContract = 3010;
constexpr TFldId kCodeAddress = 3011;
constexpr TFldId kPassport = 3013;
constexpr TFldId kPassportGiven = 3014;
// Row numbers in CLBStatus. Row i stands for bit 1 << i of STATUS, so rows 0, 1 and 2 map to 1, 2
// and 4; the order must agree with the texts from FillPeopleStatusList.
constexpr int kOwnerItem = 0;
constexpr int kDriverItem = 1;
constexpr int kSignerItem = 2;
} // namespace

TFmPeopleEdit::TFmPeopleEdit(TVehicle* vehicle, int code, TContract* contract)
    : TFmBase(nullptr, QStringLiteral("FmPeopleEdit"))
    , Vehicle(vehicle)
    , Contract(contract)
    , PeopleCode(code)
    , IsNew(code == 0)
{
    // An owner counts as new when its table is absent or does not hold its code yet. For a new
    // vehicle the ownership question and the removal of the previous owner's mark are both
    // skipped.
    if (Vehicle)
        OwnerIsNew = !TGenericData::TblVehicle || !TGenericData::TblVehicle->CheckVehicleExist(Vehicle->Code);
    else if (Contract)
        OwnerIsNew
            = !TGenericData::TblContract || !TGenericData::TblContract->CheckContractExist(Contract->Code);
    setWindowTitle(QStringLiteral("Ввод информации о человеке"));
    InstallCloseQuestion(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        MakeEditHeader(this, QStringLiteral("Добавление или редактирование информации о человеке")));
    PageControl = CreateControl<TPageControl>(this, this, QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);

    auto* mainPage = CreateControl<QWidget>(this, PageControl, QStringLiteral("TSMain"));
    auto* form = new QFormLayout(mainPage);
    auto edit = [this](QWidget* parent, const char* name) {
        return CreateControl<QLineEdit>(this, parent, QString::fromLatin1(name));
    };
    EdSurname = edit(mainPage, "EdSurname");
    EdName = edit(mainPage, "EdName");
    EdThirdName = edit(mainPage, "EdThirdName");
    CLBStatus = CreateControl<TCheckList>(this, mainPage, QStringLiteral("CLBStatus"));
    CLBStatus->setMaximumHeight(64);
    EdMobilePhone = edit(mainPage, "EdMobilePhone");
    EdWorkPhone = edit(mainPage, "EdWorkPhone");
    EdHomePhone = edit(mainPage, "EdHomePhone");
    MemInfo = CreateControl<QPlainTextEdit>(this, mainPage, QStringLiteral("MemInfo"));
    MemInfo->setMaximumHeight(60);
    form->addRow(QStringLiteral("Фамилия:"), EdSurname);
    form->addRow(QStringLiteral("Имя:"), EdName);
    form->addRow(QStringLiteral("Отчество:"), EdThirdName);
    form->addRow(QStringLiteral("Статус:"), CLBStatus);
    form->addRow(QStringLiteral("Мобильный телефон:"), EdMobilePhone);
    form->addRow(QStringLiteral("Рабочий телефон:"), EdWorkPhone);
    form->addRow(QStringLiteral("Домашний телефон:"), EdHomePhone);
    form->addRow(QStringLiteral("Другая информация:"), MemInfo);
    PageControl->addTab(mainPage, QStringLiteral("Основная информация"));

    auto* morePage = CreateControl<QWidget>(this, PageControl, QStringLiteral("TSMore"));
    auto* more = new QVBoxLayout(morePage);
    auto* passport = CreateControl<QGroupBox>(this, morePage, QStringLiteral("GBPassport"),
                                              QStringLiteral("Паспортные данные"));
    auto* pform = new QFormLayout(passport);
    EdSerial = edit(passport, "EdSerial");
    EdGiven = edit(passport, "EdGiven");
    pform->addRow(QStringLiteral("Серия и номер:"), EdSerial);
    pform->addRow(QStringLiteral("Выдан:"), EdGiven);
    more->addWidget(passport);
    Address = new TFrAddressInfo(this, morePage);
    Address->setMinimumHeight(120);
    more->addWidget(Address, 1);
    PageControl->addTab(morePage, QStringLiteral("Дополнительная информация"));

    BtSave = CreateControl<QPushButton>(this, this, QStringLiteral("BtSave"), QStringLiteral("ОК"));
    BtCancel = CreateControl<QPushButton>(this, this, QStringLiteral("BtCancel"), QStringLiteral("Отмена"));
    layout->addLayout(MakeButtonRow(BtSave, BtCancel));

    phoneHint_ = QStringLiteral("Можно указать несколько номеров, разделив их одним из символов \",;\"");
    // Connected before any record is loaded, so filling a box from code also runs the check and
    // sets Changed; FormCreate clears the flag afterwards.
    for (QLineEdit* e : {EdMobilePhone, EdWorkPhone, EdHomePhone}) {
        SetHint(e, phoneHint_);
        connect(e, &QLineEdit::textChanged, this, [this, e] { DynamicCheckPhone(e); });
    }
    for (QLineEdit* e : {EdSurname, EdName, EdThirdName})
        WatchChanges(e);
    connect(MemInfo, &QPlainTextEdit::textChanged, this, [this] { Changed = true; });
    CLBStatus->OnClickCheck = [this](int i, bool n, bool o) { CLBStatusClickCheck(i, n, o); };
    // Until Ready is set the address frame may not have been given its owner, so earlier
    // activations are ignored.
    connect(this, &TForm::Activated, this, [this] {
        if (Ready)
            Address->RefreshText();
    });
    connect(BtSave, &QPushButton::clicked, this, [this] { BtSaveClick(); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    resize(520, 470);
    // Must stay last, because it fills and configures the controls created above.
    FormCreate();
}

// Loads the data behind the finished controls. An exception is reported here and does not leave
// the constructor, so the caller has to test Ready before showing the dialog.
void TFmPeopleEdit::FormCreate()
{
    try {
        if (!Vehicle && !Contract)
            throw Exception(QString::fromUtf8(NoOwnerText));
        PageControl->setCurrentIndex(0);
        // A vehicle takes precedence when both owners are given; the save follows the same order.
        PeopleTable = Vehicle ? Vehicle->GetTblPeople() : Contract->GetTblPeople();
        QStringList texts;
        FillPeopleStatusList(&texts);
        // The bit is stored with the row as its item object, and the save reads it back to
        // assemble the status.
        for (int i = 0; i < texts.size(); ++i)
            CLBStatus->AddItem(texts[i], false, 1 << i);
        auto enable = [this](int i, bool on) {
            QListWidgetItem* item = CLBStatus->item(i);
            item->setFlags(on ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
        };
        // Only the owner and driver rows can be clicked, the latter just for a vehicle. The signer
        // row stays disabled but is still ticked from the record and still counted on saving, so
        // an edit does not lose that bit.
        enable(kOwnerItem, true);
        enable(kDriverItem, Vehicle != nullptr);
        enable(kSignerItem, false);
        if (IsNew)
            Address->SetAddress(Vehicle, Contract, true, 0);
        else
            FillFromRecord();
        // Runs after the fill. Qt cuts text already longer than a new maximum, so an overlong
        // loaded value is shortened at this point.
        SetMaxLengths();
        // Loading the boxes has raised change signals, so the flag is reset to make only later
        // edits count.
        Changed = false;
        Ready = true;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

// Copies the stored record into the controls, decoding its strings from CP1251. GetRecSafe is
// given PeopleCode, which is non-zero here because a new person takes the other branch in
// FormCreate.
void TFmPeopleEdit::FillFromRecord()
{
    const TPeople* p = PeopleTable->GetRecSafe(PeopleCode);
    EdName->setText(FromCp1251(p->FIRST_NAME));
    EdSurname->setText(FromCp1251(p->LAST_NAME));
    EdThirdName->setText(FromCp1251(p->THIRD_NAME));
    MemInfo->setPlainText(FromCp1251(p->INFO));
    bool ok = false;
    // The ok result is not used: the box takes whatever FormatPhones returns, and the change
    // handler then colours it by its own check.
    EdMobilePhone->setText(FormatPhones(FromCp1251(p->MOBILE_PHONE), ok));
    EdWorkPhone->setText(FormatPhones(FromCp1251(p->WORK_PHONE), ok));
    EdHomePhone->setText(FormatPhones(FromCp1251(p->HOME_PHONE), ok));
    // Setting rows from code must not look like a click by the user. With STATUS 5, binary 101,
    // rows 0 and 2 become ticked and row 1 does not.
    reverting_ = true;
    for (int i = 0; i < CLBStatus->count(); ++i)
        CLBStatus->SetChecked(i, (p->STATUS & (1 << i)) != 0);
    reverting_ = false;
    EdSerial->setText(FromCp1251(p->PASSPORT));
    EdGiven->setText(FromCp1251(p->PASSPORT_GIVEN));
    Address->SetAddress(Vehicle, Contract, true, p->CODE_ADDRESS);
}

// Limits the name and passport boxes to their field sizes. The phones and the free text get no
// limit while typing; their length is tested by CheckFldFits on saving.
void TFmPeopleEdit::SetMaxLengths()
{
    EdName->setMaxLength(PeopleTable->GetFldStrSize(kFirstName));
    EdSurname->setMaxLength(PeopleTable->GetFldStrSize(kLastName));
    EdThirdName->setMaxLength(PeopleTable->GetFldStrSize(kThirdName));
    EdSerial->setMaxLength(PeopleTable->GetFldStrSize(kPassport));
    EdGiven->setMaxLength(PeopleTable->GetFldStrSize(kPassportGiven));
}

// Gives feedback without blocking input: a list that fails the check turns red and its hint
// becomes the error text, and a valid one gets black text and the usual hint back.
void TFmPeopleEdit::DynamicCheckPhone(QLineEdit* edit)
{
    bool ok = false;
    const UnicodeString reply = CheckPhones(edit->text(), ok);
    QPalette p = edit->palette();
    p.setColor(QPalette::Text, ok ? Qt::black : Qt::red);
    edit->setPalette(p);
    SetHint(edit, ok ? phoneHint_ : reply);
    Changed = true;
}

// Hands Vehicle on without testing it, so callers have to make sure it is set first.
int TFmPeopleEdit::CurrentOwner() const
{
    return TGenericData::TblVehicle ? TGenericData::TblVehicle->GetOwner(Vehicle) : 0;
}

// Asks before a click would leave a known vehicle without an owner or replace its owner. Other
// rows, contracts, new vehicles and clicks before Ready only mark the form as changed.
void TFmPeopleEdit::CLBStatusClickCheck(int index, bool newState, bool oldState)
{
    if (reverting_)
        return;
    Changed = true;
    if (!Vehicle || OwnerIsNew || index != kOwnerItem || !Ready)
        return;
    // With owner 12, unticking the row for person 12 asks, and ticking it for person 15 asks and
    // names person 12. The test for 0 matters for a new person, whose PeopleCode of 0 would
    // otherwise equal the value for no owner.
    const int owner = CurrentOwner();
    QString question;
    if (oldState && !newState) {
        if (owner != 0 && owner == PeopleCode)
            question = QStringLiteral("Вы собираетесь оставить ТС без владельца. Продолжить?");
    } else if (newState && !oldState) {
        if (owner != 0 && owner != PeopleCode)
            question = QStringLiteral("У ТС уже есть владелец - ")
                + PeopleTable->GetRecSafe(owner)->GetFullName()
                + QStringLiteral(
                    ". Если вы продолжите, владельцем будет назначен редактируемый человек. Продолжить?");
    }
    if (question.isEmpty() || AskYesNo(question))
        return;
    // The answer was no, so the row returns to its old state; the flag stops a callback from this
    // change asking again.
    reverting_ = true;
    CLBStatus->SetChecked(index, oldState);
    reverting_ = false;
}

// Returns an empty string when the input is acceptable, otherwise one text naming the missing
// fields and the bad phone lists. It also has a side effect: accepted phone lists are replaced in
// their boxes by the form CheckPhones returns.
UnicodeString TFmPeopleEdit::CheckInput()
{
    QStringList missing;
    if (EdName->text().isEmpty())
        missing << QStringLiteral(" имя");
    if (EdSurname->text().isEmpty())
        missing << QStringLiteral(" фамилию");
    if (EdMobilePhone->text().isEmpty() && EdWorkPhone->text().isEmpty() && EdHomePhone->text().isEmpty())
        missing << QStringLiteral(" номер телефона (хотя бы один)");
    QString text = missing.isEmpty()
        ? QString()
        : QStringLiteral("Нужно указать следующее: ") + missing.join(QStringLiteral(", "));

    QLineEdit* edits[] = {EdMobilePhone, EdWorkPhone, EdHomePhone};
    const char* names[] = {"мобильный - ", "рабочий - ", "домашний - "};
    QString typed[3];
    bool refused[3] = {false, false, false};
    QStringList errors;
    // Rewriting a phone box fires its change handler, which sets Changed. The earlier value is
    // kept and put back so that validation alone does not count as an edit.
    const bool changed = Changed;
    for (int i = 0; i < 3; ++i) {
        typed[i] = edits[i]->text();
        // An empty box is no error here, because the test above already demands at least one
        // number.
        if (typed[i].isEmpty())
            continue;
        bool ok = false;
        const UnicodeString reply = CheckPhones(typed[i], ok);
        if (ok) {
            edits[i]->setText(reply);
        } else {
            refused[i] = true;
            errors << QString::fromUtf8(names[i]) + reply;
        }
    }
    // A refused list puts the lists before it back as typed.
    for (int i = 2; i > 0; --i)
        if (refused[i]) {
            // The scan runs from the last box down, so i is the last refused one. If only the work
            // phone, index 1, is refused, the mobile box gets its typed text back while the home
            // box keeps its rewritten text. Index 0 is not scanned since nothing precedes it.
            for (int j = 0; j < i; ++j)
                edits[j]->setText(typed[j]);
            break;
        }
    Changed = changed;
    if (!errors.isEmpty())
        text += QStringLiteral(" Ошибка с номером телефона: ") + errors.join(QStringLiteral(", "));
    return text;
}

// Writes the dialog into the people table and closes with mrOk only when every step succeeded. A
// validation message or an exception leaves the dialog open with the user's input, so saving can
// be tried again.
void TFmPeopleEdit::BtSaveClick()
{
    try {
        const UnicodeString text = CheckInput();
        if (!text.isEmpty()) {
            ShowNotice(text, IDI_HAND);
            return;
        }
        // Trimmed once here, so the size check and the later write work on the same values.
        const std::pair<TFldId, QString> strings[] = {
            {kFirstName, Trim(EdName->text())},         {kLastName, Trim(EdSurname->text())},
            {kThirdName, Trim(EdThirdName->text())},    {kInfo, Trim(MemInfo->toPlainText())},
            {kMobilePhone, Trim(EdMobilePhone->text())}, {kWorkPhone, Trim(EdWorkPhone->text())},
            {kHomePhone, Trim(EdHomePhone->text())},     {kPassport, Trim(EdSerial->text())},
            {kPassportGiven, Trim(EdGiven->text())}};
        // Everything is checked against its field before a key is taken or a record made.
        for (const auto& [id, value] : strings)
            CheckFldFits(PeopleTable, id, value);

        TPeople* person = nullptr;
        int key = PeopleCode;
        if (IsNew) {
            if (newKey_ == 0)
                newKey_ = RequestSlaveKey(tiPeople);
            key = newKey_;
            person = Vehicle ? TCTblVehicle::AddNewPeopleRec(Vehicle, key)
                             : TCTblContract::AddNewPeopleRec(Contract, key);
            // A missing record is turned into an exception so that nothing below dereferences
            // null.
            if (!person)
                throw Exception(
                    QStringLiteral("Не удалось создать человека с кодом ") + QString::number(key));
        } else {
            person = PeopleTable->GetRecSafe(PeopleCode);
        }
        try {
            // An empty passport value is not written, so the record keeps what it held in that
            // field; the other strings are written even when empty.
            for (const auto& [id, value] : strings)
                if ((id != kPassport && id != kPassportGiven) || !value.isEmpty())
                    PeopleTable->SetFldStr(person, id, value);
        } catch (...) {
            // Removes the half-filled new record, so the next attempt can add one under the same
            // key.
            if (IsNew)
                PeopleTable->EraseRec(key);
            throw;
        }
        // Combines the bits of the ticked rows: rows 0 and 1 give 1 | 2 = 3.
        int status = 0;
        for (int i = 0; i < CLBStatus->count(); ++i)
            if (CLBStatus->Checked(i))
                status |= CLBStatus->ItemObject(i);
        // The current owner is looked up before this person's status is written, while the
        // previous owner is still the one on record. Only the psOwner bit is cleared, so that
        // person's other statuses remain. The comparison uses key because PeopleCode is still 0
        // for a new person.
        if ((status & psOwner) && Vehicle && !OwnerIsNew) {
            const int owner = CurrentOwner();
            if (owner != 0 && owner != key) {
                TPeople* previous = PeopleTable->GetRecSafe(owner);
                PeopleTable->SetFldInt(previous, kStatus, previous->STATUS & ~psOwner);
            }
        }
        PeopleTable->SetFldInt(person, kStatus, status);
        // The record is tied to one owner and the other code is zeroed: for vehicle 7 the object
        // code is 7 and the contract code 0.
        PeopleTable->SetFldInt(person, kCodeObject, Vehicle ? Vehicle->Code : 0);
        PeopleTable->SetFldInt(person, kCodeContract, Vehicle ? 0 : Contract->Code);
        // Code 0 means no address. The field is written only when it differs, so an unchanged
        // address leaves it untouched.
        const int address = Address->CBNoAddr->isChecked() ? 0 : Address->AddressCode;
        if (address != person->CODE_ADDRESS)
            PeopleTable->SetFldInt(person, kCodeAddress, address);
        // Set once everything is written, so after mrOk the caller finds a new person's key here.
        PeopleCode = key;
        SetModalResult(mrOk);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}
