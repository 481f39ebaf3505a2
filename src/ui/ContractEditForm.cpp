/*
 * Leads the user through a contract page by page and puts the result into the TContract the caller
 * passed. The constructor builds the pages and FormCreate takes the record lock, connects the
 * handlers and fills the fields; only then is Ready set. Next checks the current page and picks
 * the following one, with the company and the person page as alternatives. Most fields reach the
 * contract only in BtAddClick, while the signer is marked as soon as his page is left. The lock is
 * given back by the destructor unless the run was confirmed.
 */
#include "ui/ContractEditForm.h"

#include "common/Gadget.h"
#include "data/Genericdata.h"
#include "domain/Contract.h"
#include "domain/VehicleLite.h"
#include "link/Clientrequest.h"
#include "link/MsgHandle.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/Editors.h"
#include "platform/Exception.h"
#include "platform/Notice.h"
#include "platform/TextUtils.h"
#include "ui/AddressInfoFrame.h"
#include "ui/PeopleListFrame.h"
#include "ui/PeopleSelectFrame.h"
#include "ui/VehicleListFrame.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The error code CheckPage treats as a number already in use, as opposed to a failed request.
constexpr int kErrNotUnique = 33;
// One bit of the person's status field, so it must be combined with the other bits and never
// assigned alone.
constexpr int32_t kSignerBit = 4;
// Shared by SetMaxLengths and BtAddClick, so that each box is limited by the field it is written
// to.
constexpr TFldId fNumber = 2214, fName = 2202, fInn = 2209, fAccountBank = 2206, fCorrBank = 2207,
                 fBik = 2208, fAccount = 2210, fCorrAccount = 2211, fOkpo = 2212, fOkonh = 2213, fInfo = 2215;
constexpr TFldId fPeopleStatus = 3004;

// Returns the page and hands its layout back through body, with the bold title already in it. The
// page gets the next free index of the stack, so the order of calls fixes the page numbers.
QWidget* AddPage(QStackedWidget* stack, const QString& name, const QString& header, QVBoxLayout** body)
{
    auto* page = new QWidget(stack);
    page->setObjectName(name);
    *body = new QVBoxLayout(page);
    auto* title = new QLabel(header, page);
    // The header is shown literally, never interpreted as rich text.
    title->setTextFormat(Qt::PlainText);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    (*body)->addWidget(title);
    stack->addWidget(page);
    return page;
}

QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

TFmContractEdit::TFmContractEdit(TContract* contract, bool isNew, bool lockHeld)
    : TFmBase(nullptr, QStringLiteral("FmContractEdit"))
{
    setWindowTitle(QStringLiteral("Ввод информации о договоре"));
    setMinimumSize(720, 510);
    auto* layout = new QVBoxLayout(this);
    PCMain = new QStackedWidget(this);
    PCMain->setObjectName(QStringLiteral("PCMain"));
    layout->addWidget(PCMain, 1);
    // Each AddPage call below points this at the new page's layout, so a page's widgets must be
    // added before the next call.
    QVBoxLayout* body = nullptr;

    // The pages must be added in the order of the TPage values, since Page and ShowPage convert
    // between the two by a plain cast. Moving a page here without changing the enumeration would
    // open and check the wrong one.
    QWidget* p = AddPage(PCMain, QStringLiteral("TSContract"), QStringLiteral("Заключение договора"), &body);
    auto* gbContract = new QGroupBox(QStringLiteral("Договор"), p);
    auto* form = new QFormLayout(gbContract);
    EdNumber = Edit(gbContract, "EdNumber");
    DtDeal = new TcxDateEdit(gbContract);
    DtDeal->setObjectName(QStringLiteral("DtDeal"));
    DtDateStart = new TcxDateEdit(gbContract);
    DtDateStart->setObjectName(QStringLiteral("DtDateStart"));
    for (TcxDateEdit* d : {DtDeal, DtDateStart}) {
        d->SetKind(ckDate);
        d->SetNullString(QStringLiteral("Дата не выбрана"));
    }
    form->addRow(QStringLiteral("Номер договора:"), EdNumber);
    form->addRow(QStringLiteral("Дата заключения договора:"), DtDeal);
    form->addRow(QStringLiteral("Дата вступления договора в силу:"), DtDateStart);
    body->addWidget(gbContract);
    auto* gbClient = new QGroupBox(QStringLiteral("Клиент"), p);
    auto* clientRow = new QHBoxLayout(gbClient);
    CBUL = new QRadioButton(QStringLiteral("Юридическое лицо"), gbClient);
    CBFL = new QRadioButton(QStringLiteral("Физическое лицо"), gbClient);
    CBUL->setChecked(true);
    clientRow->addWidget(CBUL);
    clientRow->addWidget(CBFL);
    body->addWidget(gbClient);
    body->addStretch(1);

    p = AddPage(PCMain, QStringLiteral("TSCompany"),
                QStringLiteral("Данные для договора с юридическим лицом"), &body);
    CompanyPeople = new TFrPeopleSelect(this, p, QStringLiteral("CompanyPeople"));
    CompanyPeople->GBMain->setTitle(QStringLiteral("Финансово-ответственное лицо, подписывающее договор"));
    CompanyPeople->GBPassport->hide();
    body->addWidget(CompanyPeople);
    auto* gbOrg = new QGroupBox(QStringLiteral("Организация, заключающая договор"), p);
    form = new QFormLayout(gbOrg);
    EdName = Edit(gbOrg, "EdName");
    EdPhone = Edit(gbOrg, "EdPhone");
    form->addRow(QStringLiteral("Название:"), EdName);
    form->addRow(QStringLiteral("Телефон:"), EdPhone);
    body->addWidget(gbOrg);
    Address = new TFrAddressInfo(this, p, QStringLiteral("Address"));
    Address->setMinimumHeight(90);
    body->addWidget(Address, 1);

    p = AddPage(PCMain, QStringLiteral("TSPeople"),
                QStringLiteral("Данные для договора с физическим лицом"), &body);
    FrPeople = new TFrPeopleSelect(this, p, QStringLiteral("FrPeople"));
    body->addWidget(FrPeople);
    body->addStretch(1);

    p = AddPage(PCMain, QStringLiteral("TSFinance"), QStringLiteral("Финансовые реквизиты"), &body);
    form = new QFormLayout();
    body->addLayout(form);
    EdAccount = Edit(p, "EdAccount");
    EdAccountBank = Edit(p, "EdAccountBank");
    EdCorrAccount = Edit(p, "EdCorrAccount");
    EdCorrBank = Edit(p, "EdCorrBank");
    EdBIK = Edit(p, "EdBIK");
    EdINN = Edit(p, "EdINN");
    EdOKPO = Edit(p, "EdOKPO");
    EdOKONH = Edit(p, "EdOKONH");
    form->addRow(QStringLiteral("Рассчетный счёт"), EdAccount);
    form->addRow(QStringLiteral("В банке"), EdAccountBank);
    form->addRow(QStringLiteral("Корреспондентский счёт"), EdCorrAccount);
    form->addRow(QStringLiteral("В банке"), EdCorrBank);
    form->addRow(QStringLiteral("БИК"), EdBIK);
    form->addRow(QStringLiteral("ИНН"), EdINN);
    form->addRow(QStringLiteral("ОКПО"), EdOKPO);
    // The box labelled ОКВЭД is stored in the field OKONH.
    form->addRow(QStringLiteral("ОКВЭД"), EdOKONH);
    body->addStretch(1);

    p = AddPage(PCMain, QStringLiteral("TSVehicle"),
                QStringLiteral("Связанные с договором транспортные средства"), &body);
    VehicleList = new TFrVehicleList(this, p, QStringLiteral("VehicleList"));
    body->addWidget(VehicleList, 1);

    p = AddPage(PCMain, QStringLiteral("TSPeopleList"), QString(), &body);
    // Finds the title AddPage has just made, which is the page's only label at this moment. It
    // must run before the people frame is created, whose own labels could be found as well.
    // BtNextClick sets the text according to the kind of client.
    PnPeople = p->findChild<QLabel*>();
    PeopleList = new TFrPeopleList(this, p, QStringLiteral("PeopleList"));
    body->addWidget(PeopleList, 1);

    p = AddPage(PCMain, QStringLiteral("TSInfo"), QStringLiteral("Дополнительная информация"), &body);
    body->addWidget(new QLabel(QStringLiteral("Дополнительная информация:"), p));
    MemInfo = new QPlainTextEdit(p);
    MemInfo->setObjectName(QStringLiteral("MemInfo"));
    body->addWidget(MemInfo, 1);
    auto* attention = new QLabel(
        QStringLiteral("Внимание: изменения текущего договора будут сохранены только при сохранении \n"
                       "редактируемого транспортного средства"),
        p);
    attention->setObjectName(QStringLiteral("MemAttention"));
    attention->setTextFormat(Qt::PlainText);
    attention->setAlignment(Qt::AlignCenter);
    QFont italic = attention->font();
    italic.setItalic(true);
    attention->setFont(italic);
    body->addWidget(attention);

    auto* buttons = new QHBoxLayout();
    layout->addLayout(buttons);
    BtCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtPrev = new QPushButton(QStringLiteral("Назад"), this);
    BtNext = new QPushButton(QStringLiteral("Далее"), this);
    BtAdd = new QPushButton(QStringLiteral("Сохранить"), this);
    BtCancel->setObjectName(QStringLiteral("BtCancel"));
    BtPrev->setObjectName(QStringLiteral("BtPrev"));
    BtNext->setObjectName(QStringLiteral("BtNext"));
    BtAdd->setObjectName(QStringLiteral("BtAdd"));
    // None of these three may take the role of default button from BtAdd.
    for (QPushButton* b : {BtCancel, BtPrev, BtNext})
        b->setAutoDefault(false);
    BtAdd->setDefault(true);
    BtPrev->setEnabled(false);
    BtAdd->setEnabled(false);
    buttons->addWidget(BtCancel);
    buttons->addStretch(1);
    buttons->addWidget(BtPrev);
    buttons->addWidget(BtNext);
    buttons->addWidget(BtAdd);
    connect(BtCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(BtPrev, &QPushButton::clicked, this, [this] { BtPrevClick(); });
    connect(BtNext, &QPushButton::clicked, this, [this] {
        // An exception must not leave a Qt slot. CheckPage throws when the uniqueness request
        // fails, and it is reported here with the page unchanged.
        try {
            BtNextClick();
        } catch (...) {
            HandleExceptionPtr(std::current_exception());
        }
    });
    connect(BtAdd, &QPushButton::clicked, this, [this] { BtAddClick(); });

    phoneHint_ = QStringLiteral("Можно указать несколько номеров, разделив их одним из символов \",;\"");
    EdPhone->setToolTip(phoneHint_);
    try {
        if (!contract)
            throw Exception(QStringLiteral("Не инициализирован экземпляр договора!"));
        EditContract = contract;
        IsNew = isNew;
        keptLock_ = lockHeld;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
        // Without a contract FormCreate is skipped and Ready is never set, so RunContractWizard
        // does not show the dialog.
        return;
    }
    InstallCloseQuestion(this);
    connect(this, &TForm::Activated, this, [this] { FormActivate(); });
    FormCreate();
}

// EditContract is tested because the constructor may have returned without one. The lock is
// released while the contract is still known, by its code.
TFmContractEdit::~TFmContractEdit()
{
    // A confirmed run hands its lock to the vehicle card; a run on a kept lock gives nothing back.
    if (LockHeld && ModalResult() != mrOk && EditContract)
        TCRequest::RequestCancelLockRecord(TGenericData::TblContract, EditContract->Code, IsNew);
    // The list must let go of the table first: VehicleLite is a member and is destroyed before the
    // base class deletes the child widgets, so the list would otherwise hold a dangling pointer.
    VehicleList->SetActive(false);
    VehicleList->SetTblVehicle(nullptr);
}

void TFmContractEdit::FormCreate()
{
    try {
        ShowPage(pgContract);
        // With a lock the caller already holds, none is requested and LockHeld is not set, so the
        // destructor leaves that lock in place.
        if (!keptLock_) {
            // A new contract asks with code 0, and the value found in the variable after a
            // successful request becomes its code.
            int code = IsNew ? 0 : EditContract->Code;
            TSockResult r = TCRequest::RequestLockRecord(TGenericData::TblContract, code);
            if (!r.IsOK()) {
                ShowNotice(r.GetText(), IDI_HAND);
                // Leaves before Ready is set, so a contract that could not be locked is not opened
                // for editing.
                return;
            }
            LockHeld = true;
            if (IsNew)
                EditContract->Code = code;
        }
        DtDeal->OnEditValueChanged = [this] { DtDealPropertiesChange(); };
        // Any change of the number makes an earlier uniqueness answer worthless, so the next check
        // asks the server again.
        connect(EdNumber, &QLineEdit::textChanged, this, [this] {
            NumberTag = 0;
            Changed = true;
        });
        // textEdited fires for typing only, so texts set by FillFromRecord or NormalisePhone do
        // not run the check. That handler sets Changed itself, which is why EdPhone is not in the
        // loop below.
        connect(EdPhone, &QLineEdit::textEdited, this, [this] { DynamicCheckPhone(); });
        for (QLineEdit* e :
             {EdName, EdAccount, EdAccountBank, EdCorrAccount, EdCorrBank, EdBIK, EdINN, EdOKPO, EdOKONH})
            connect(e, &QLineEdit::textChanged, this, [this] { Changed = true; });
        connect(MemInfo, &QPlainTextEdit::textChanged, this, [this] { Changed = true; });
        // A new contract on a kept lock takes the other branch: it is filled from the record like
        // a stored one, because it may already carry entered data.
        if (IsNew && !keptLock_) {
            if (!EditContract->CONTRACT_NUMBER.empty()) {
                EdNumber->setText(FromCp1251(EditContract->CONTRACT_NUMBER));
                // A number already given to a new contract is shown but cannot be changed.
                EdNumber->setEnabled(false);
            }
            DtDeal->SetValue(Now());
            // Makes sure the start date follows the deal date at once: with today as the deal
            // date, it becomes at least tomorrow.
            DtDealPropertiesChange();
            Address->SetAddress(nullptr, EditContract, true, 0);
            CompanyPeople->SetOwner(nullptr, EditContract, 0);
            FrPeople->SetOwner(nullptr, EditContract, 0);
            PeopleList->SetOwner(nullptr, EditContract);
        } else {
            FillFromRecord();
            EdNumber->setEnabled(false);
        }
        FrPeople->PassportRequired = true;
        VehicleList->SetSearchEnable(false);
        SetMaxLengths();
        // The last step, so that any exception above keeps the dialog from being shown.
        Ready = true;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmContractEdit::FillFromRecord()
{
    TContract* c = EditContract;
    TTblContract* table = TGenericData::TblContract;
    EdNumber->setText(FromCp1251(c->CONTRACT_NUMBER));
    // Dates are floating-point day numbers, and one within 0.00001 of zero counts as not set; the
    // box then keeps its empty state.
    if (std::fabs(c->DATE_DEAL) >= 0.00001) {
        DtDeal->SetValue(c->DATE_DEAL);
        DtDealPropertiesChange();
    }
    // Comes after the deal date, whose handler may have moved the start. A stored start replaces
    // that derived value.
    if (std::fabs(c->DATE_START) >= 0.00001)
        DtDateStart->SetValue(c->DATE_START);
    // The kind of client is settled once a record exists, so the choice is locked and taken from
    // the data below.
    CBUL->setEnabled(false);
    CBFL->setEnabled(false);
    const int32_t signer = table->GetContracted(c);
    // A company name marks a legal entity; without one the contract is treated as a person's, and
    // only the frames of that branch get their owner.
    if (!c->COMPANY_NAME.empty()) {
        CBUL->setChecked(true);
        CompanyPeople->SetOwner(nullptr, c, signer);
        EdName->setText(FromCp1251(c->COMPANY_NAME));
        bool ok = false;
        EdPhone->setText(FormatPhones(FromCp1251(c->PHONE), ok));
        PhoneTag = 0;
        Address->SetAddress(nullptr, c, true, c->CODE_ADDRESS);
    } else {
        CBFL->setChecked(true);
        FrPeople->SetOwner(nullptr, c, signer);
    }
    EdAccount->setText(FromCp1251(c->ACCOUNT));
    EdAccountBank->setText(FromCp1251(c->ACCOUNT_BANK));
    EdCorrAccount->setText(FromCp1251(c->CORR_ACCOUNT));
    EdCorrBank->setText(FromCp1251(c->CORR_BANK));
    EdBIK->setText(FromCp1251(c->BIK));
    EdINN->setText(FromCp1251(c->INN));
    EdOKPO->setText(FromCp1251(c->OKPO));
    EdOKONH->setText(FromCp1251(c->OKONH));
    // Only a stored contract has its vehicles requested. The table is filled before the list
    // becomes active, and the wizard owns it for as long as the list shows it.
    if (!IsNew) {
        VehicleLite = std::make_unique<TPTblVehicleLite>();
        const int32_t code = c->Code;
        TCRequest::RequestPseudoTable(VehicleLite.get(), &code); // a failure leaves the page empty
        VehicleList->SetTblVehicle(VehicleLite.get());
        VehicleList->HideContractColumn();
        VehicleList->SetActive(true);
    }
    PeopleList->SetOwner(nullptr, c);
    MemInfo->setPlainText(FromCp1251(c->INFO));
    // Must come last: setting the texts above has fired the change handlers, and without this an
    // untouched contract would count as changed.
    Changed = false;
}

void TFmContractEdit::SetMaxLengths()
{
    TTblContract* t = TGenericData::TblContract;
    const std::pair<QLineEdit*, TFldId> edits[] = {
        {EdNumber, fNumber}, {EdName, fName},       {EdINN, fInn},         {EdAccountBank, fAccountBank},
        {EdCorrBank, fCorrBank}, {EdBIK, fBik},     {EdAccount, fAccount}, {EdCorrAccount, fCorrAccount},
        {EdOKPO, fOkpo},     {EdOKONH, fOkonh}};
    for (const auto& [edit, id] : edits)
        edit->setMaxLength(t->GetFldStrSize(id));
    // QPlainTextEdit has no length limit of its own, so the handler below cuts the text back to
    // the field size.
    const int info = t->GetFldStrSize(fInfo);
    connect(MemInfo, &QPlainTextEdit::textChanged, this, [this, info] {
        if (MemInfo->toPlainText().size() > info) {
            QString text = MemInfo->toPlainText().left(info);
            // This fires textChanged again, but the text now has exactly the allowed length, so
            // the nested call does nothing. It also resets the cursor, which is therefore moved to
            // the end.
            MemInfo->setPlainText(text);
            QTextCursor cursor = MemInfo->textCursor();
            cursor.movePosition(QTextCursor::End);
            MemInfo->setTextCursor(cursor);
        }
    });
}

void TFmContractEdit::DtDealPropertiesChange()
{
    if (IsNullDate(0.00001, DtDeal->Value()))
        return; // no deal date: nothing to keep the start after
    // The start must be at least the day after the deal, compared by whole days. A deal at 45000.5
    // gives 45000, so a start of 45000.9 becomes 45001, while 45010 stays.
    const double deal = std::floor(DtDeal->Value());
    if (std::floor(DtDateStart->Value()) < deal + 1.0)
        DtDateStart->SetValue(deal + 1.0);
}

void TFmContractEdit::DynamicCheckPhone()
{
    bool ok = false;
    // CheckPhones returns the list in stored form when ok is true and the reason for refusal when
    // it is false. While typing, only the colour and the hint change; the text is left alone so
    // the user can finish it.
    const UnicodeString refusal = CheckPhones(EdPhone->text(), ok);
    QPalette pal = EdPhone->palette();
    pal.setColor(QPalette::Text, ok ? Qt::black : Qt::red);
    EdPhone->setPalette(pal);
    EdPhone->setToolTip(ok ? phoneHint_ : refusal);
    PhoneTag = 1;
    Changed = true;
}

TFmContractEdit::TPage TFmContractEdit::Page() const
{
    return TPage(PCMain->currentIndex());
}

// Keeps the buttons in step with the page: the first has no way back, and only the last offers
// saving instead of Next. Changing the stack directly would leave them wrong.
void TFmContractEdit::ShowPage(TPage page)
{
    PCMain->setCurrentIndex(int(page));
    const bool last = page == pgInfo;
    BtNext->setEnabled(!last);
    BtAdd->setEnabled(last);
    BtPrev->setEnabled(page != pgContract);
}

// An empty result lets the user go on; any other text is the refusal to show. Only the contract
// and company pages have rules here, while the signer is handled by CheckSigner.
UnicodeString TFmContractEdit::CheckPage()
{
    UnicodeString list;
    if (Page() == pgContract) {
        const QString number = Trim(EdNumber->text());
        if (!number.isEmpty()) {
            // A stored contract is not tested, since its number box is locked. For a new one
            // NumberTag remembers a positive answer, so going back and forth does not repeat the
            // request.
            if (NumberTag == 0 && IsNew) {
                TSockResult r = TCRequest::RequestCheckUnique(TGenericData::TblContract, ToCp1251(number));
                if (!r.IsOK()) {
                    // A number in use is an ordinary refusal the user can correct; any other
                    // failure is thrown, because it says nothing about the number.
                    if (r.Error.Code == kErrNotUnique)
                        return r.GetText();
                    throw Exception(r.GetText());
                }
                NumberTag = 1;
            }
        } else
            list += QStringLiteral(" номер договора");
        // Both gaps are reported together: with neither number nor date, the two names are joined
        // by a comma behind the common opening words.
        if (IsNullDate(0.00001, DtDeal->Value())) {
            if (!list.isEmpty())
                list += QStringLiteral(", ");
            list += QStringLiteral(" дату начала договора");
        }
        return list.isEmpty() ? list : QStringLiteral("Нужно указать следующее: ") + list;
    }
    if (Page() == pgCompany) {
        // Appends its own refusal to list, so a bad phone and a missing name appear in one
        // message.
        NormalisePhone(list);
        if (Trim(EdName->text()).isEmpty())
            list += QStringLiteral(" Нужно указать название организации, заключающей договор");
    }
    return list;
}

bool TFmContractEdit::NormalisePhone(UnicodeString& errors)
{
    // A non-empty phone is always checked, typed or not: the box shows the display form of a stored
    // list, and only the stored form may be saved.
    if (EdPhone->text().isEmpty())
        return true;
    bool ok = false;
    const UnicodeString result = CheckPhones(EdPhone->text(), ok);
    if (!ok) {
        errors += QStringLiteral("Ошибка с номером телефона: ") + result;
        return false;
    }
    // The box now holds the stored form, which BtAddClick reads straight from it.
    EdPhone->setText(result);
    return true;
}

void TFmContractEdit::FormActivate()
{
    // Activation can come before filling has finished or after it has failed; the address is
    // refreshed only when it has an owner.
    if (Ready)
        Address->RefreshText();
}

// Returns false only when the entered person is refused, which keeps the user on the page. Naming
// nobody brings a notice but does not stop the wizard.
bool TFmContractEdit::CheckSigner(TFrPeopleSelect* frame)
{
    TTblContract* table = TGenericData::TblContract;
    // A contract that already has a signer passes at once, so coming through the page again does
    // not mark a second one.
    if (table->GetContracted(EditContract) != 0)
        return true;
    if (!frame->IsEmpty()) {
        const UnicodeString text = frame->CheckAndAdd();
        if (!text.isEmpty()) {
            ShowNotice(text, IDI_HAND);
            return false;
        }
    }
    // Tested after CheckAndAdd has accepted the input, so the code belongs to a person whose
    // record can be marked.
    if (frame->PeopleCode != 0) {
        TTblPeople* people = EditContract->GetTblPeople();
        TRec* person = people->GetRecSafe(frame->PeopleCode);
        // The OR keeps the other status bits: 1 becomes 5, and 5 stays 5.
        people->SetFldInt(person, fPeopleStatus, people->GetFldInt(person, fPeopleStatus) | kSignerBit);
        // The people list is given the contract again, so that it reflects the changed status.
        PeopleList->SetOwner(nullptr, EditContract);
    } else
        ShowNotice(QStringLiteral("Вы не указали ")
                       + (frame == CompanyPeople ? QStringLiteral("подписывающего")
                                                 : QStringLiteral("заключающего"))
                       + QStringLiteral(" договор"),
                   IDI_ASTERISK);
    return true;
}

void TFmContractEdit::BtNextClick()
{
    const UnicodeString text = CheckPage();
    if (!text.isEmpty()) {
        ShowNotice(text, IDI_HAND);
        return;
    }
    // The page is left only after its check has passed. The client kind chooses between the
    // company and the person page, and both lead on to the finances.
    switch (Page()) {
    case pgContract:
        if (CBUL->isChecked()) {
            PnPeople->setText(QStringLiteral("Ответственные лица"));
            ShowPage(pgCompany);
        } else {
            PnPeople->setText(QStringLiteral("Доверенные лица"));
            ShowPage(pgPeople);
        }
        break;
    case pgCompany:
    case pgPeople:
        if (CheckSigner(Page() == pgCompany ? CompanyPeople : FrPeople))
            ShowPage(pgFinance);
        break;
    case pgInfo:
        break;
    default:
        // From the finances on the pages follow one another, so the next index is right: 3 leads
        // to 4, the vehicles.
        ShowPage(TPage(Page() + 1));
    }
}

// Going back checks nothing and discards nothing; the boxes keep their contents.
void TFmContractEdit::BtPrevClick()
{
    switch (Page()) {
    case pgFinance:
        // The page before the finances in the stack is always the person page, so a plain step
        // back would be wrong for a company.
        ShowPage(CBUL->isChecked() ? pgCompany : pgPeople);
        break;
    case pgCompany:
    case pgPeople:
        ShowPage(pgContract);
        break;
    case pgContract:
        break;
    default:
        ShowPage(TPage(Page() - 1));
    }
}

void TFmContractEdit::BtAddClick()
{
    try {
        // The phone is checked before the first assignment, so a refusal leaves the contract's
        // fields as they were.
        if (CBUL->isChecked()) {
            UnicodeString refusal;
            if (!NormalisePhone(refusal)) {
                ShowNotice(refusal, IDI_HAND);
                return;
            }
        }
        TContract* c = EditContract;
        c->DATE_DEAL = DtDeal->Value();
        c->DATE_START = DtDateStart->Value();
        // Text fields go through the table's SetFldStr, trimmed of outer blanks.
        auto put = [c](TFldId id, const QString& text) {
            TGenericData::TblContract->SetFldStr(c, id, Trim(text));
        };
        put(fNumber, EdNumber->text());
        // Name, phone and address belong to a company only. For a person they are not touched, and
        // the empty name is what makes FillFromRecord choose the person branch next time.
        if (CBUL->isChecked()) {
            put(fName, EdName->text());
            put(2203, EdPhone->text());
            // A ticked "no address" box stores code 0, whatever address was selected before.
            const int32_t a = Address->CBNoAddr->isChecked() ? 0 : Address->AddressCode;
            if (a != c->CODE_ADDRESS || Address->Modified)
                c->CODE_ADDRESS = a;
        }
        put(fInn, EdINN->text());
        put(fAccountBank, EdAccountBank->text());
        put(fCorrBank, EdCorrBank->text());
        put(fBik, EdBIK->text());
        put(fAccount, EdAccount->text());
        put(fCorrAccount, EdCorrAccount->text());
        put(fOkpo, EdOKPO->text());
        put(fOkonh, EdOKONH->text());
        put(fInfo, MemInfo->toPlainText());
        // Closes the run as confirmed. The values are only in the contract object so far; no
        // request is sent here, and the destructor leaves the lock for the caller.
        SetModalResult(mrOk);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

// Returns true only after a confirmed run. If preparation failed, Ready stops the dialog from
// being shown. The wizard lives on the stack, so on every return its destructor settles the lock
// before the caller continues.
bool RunContractWizard(TContract* contract, bool isNew, bool lockHeld)
{
    TFmContractEdit wizard(contract, isNew, lockHeld);
    return wizard.Ready && wizard.ShowModal() == mrOk;
}
