/*
 * Edits one vehicle on a working copy, EditVehicle, so the local table stays untouched until a
 * save. FormCreate takes the server's lock, fills the lists, loads the copy into the controls and
 * gives it to the address and people frames. CheckPages validates both a page change and the save.
 * BtAddClick writes the controls into the copy, saves a pending contract, copies the vehicle into
 * the local table and sends it with a mask of what changed. If the server refuses, the card stays
 * open for another try; FormDestroy finally puts back the old records and returns the locks.
 */
#include "ui/VehicleEditForm.h"

#include "common/Clientgadget.h"
#include "data/Clientdata.h"
#include "data/Clientgadget.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "domain/Computer.h"
#include "domain/Contract.h"
#include "domain/Dictionary.h"
#include "domain/Employee.h"
#include "domain/Vehicle.h"
#include "link/Clientrequest.h"
#include "link/MsgHandle.h"
#include "obd/Obdarray.h"
#include "platform/ComboItems.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "platform/Notice.h"
#include "platform/Strings.h"
#include "platform/TextUtils.h"
#include "ui/AddressInfoFrame.h"
#include "ui/ContractEditForm.h"
#include "ui/ContractInfoFrame.h"
#include "ui/DialogLook.h"
#include "ui/PeopleListFrame.h"
#include "ui/SlaveRecords.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
constexpr TFldId fName = 2002, fInfo = 2003, fSerial = 2005, fColor = 2011, fRegNumber = 2012, fVin = 2013;
// The one error of the uniqueness check that is shown as a notice and lets the operator correct
// the number; other errors raise.
constexpr int kErrNotUnique = 33;
constexpr int kVinLength = 17;
constexpr int kCardHintPause = 30000;
constexpr int32_t kDefaultDeviceType = 1;
// Change bits of the vehicle's update and its notification.
constexpr int kOwnFields = 0x1, kNewRecord = 0x1000, kPeopleBit = 0x10, kComputersBit = 0x20,
              kAddressBit = 0x40;
// All twelve low bits (0xFFF). kNewRecord is the next bit, so a new contract is sent with 4095 +
// 4096 = 8191.
constexpr int kContractFullUpdate = 4095;

// Object 0 or an object no item has: no selection.
void SelectByObject(TObjectComboBox* combo, int object)
{
    if (object == 0 || !combo->SelectObject(object))
        combo->setCurrentIndex(-1);
}

// Only marks the input; the text stays and can be edited further. Refusing it is left to
// CheckPages.
void SetTextColor(QLineEdit* edit, bool valid)
{
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, valid ? Qt::black : Qt::red);
    edit->setPalette(pal);
}

QLineEdit* Edit(TForm* owner, QWidget* parent, const char* name)
{
    return CreateControl<QLineEdit>(owner, parent, QString::fromLatin1(name));
}

TObjectComboBox* ObjectCombo(TForm* owner, QWidget* parent, const char* name)
{
    auto* c = CreateControl<TObjectComboBox>(owner, parent, QString::fromLatin1(name));
    c->setEditable(false);
    return c;
}

// Returns the page and, through body, the layout the caller goes on filling. The header panel is
// named after the page: "TSMain" gives "PnTSMain".
QWidget* AddPage(TForm* owner, TPageControl* pc, const char* name, const QString& caption,
                 const QString& header, QVBoxLayout** body)
{
    auto* page = CreateControl<QWidget>(owner, pc, QString::fromLatin1(name));
    *body = new QVBoxLayout(page);
    (*body)->setContentsMargins(0, 0, 0, 0);
    const QString panel = QStringLiteral("Pn") + QString::fromLatin1(name);
    (*body)->addWidget(MakeHeaderPanel(owner, page, panel, header));
    pc->addTab(page, caption);
    return page;
}

// AddressesDiffer relies on this list of fields. An address field left out here would not count as
// a change, and an edit of it alone could stay unsent.
bool SameAddress(const TAddressRec* a, const TAddressRec* b)
{
    return a->Deleted == b->Deleted && a->STREET_KLADR == b->STREET_KLADR
           && a->BUILDING_NUMBER == b->BUILDING_NUMBER && a->BOX_NUMBER == b->BOX_NUMBER
           && a->PORCH == b->PORCH && a->FLOOR_NUM == b->FLOOR_NUM && a->LOCK_CODE == b->LOCK_CODE
           && a->ALTER_ADR == b->ALTER_ADR && a->X == b->X && a->Y == b->Y;
}

// Whether the edited addresses differ from the stored ones (none stored: whether there are any).
bool AddressesDiffer(const TTblAddress* edited, const TTblAddress* stored)
{
    if (!stored)
        return !edited->Records.empty();
    if (edited->Records.size() != stored->Records.size())
        return true;
    // The sizes are equal at this point, so both tables can be walked in step without s running
    // past its end. Keys 1, 2 against 1, 3 differ at the second step.
    auto s = stored->Records.begin();
    for (auto e = edited->Records.begin(); e != edited->Records.end(); ++e, ++s) {
        if (e->first != s->first)
            return true;
        const auto* a = static_cast<const TAddressRec*>(e->second);
        if (!SameAddress(a, static_cast<const TAddressRec*>(s->second)))
            return true;
    }
    return false;
}

// QPlainTextEdit has no maximum length of its own, so a text that is too long is cut after the
// change. Signals are blocked meanwhile so that setPlainText does not call the handler again, and
// the cursor is moved to the end because setPlainText puts it at the start.
void LimitMemo(QPlainTextEdit* memo, int size)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, size] {
        if (memo->toPlainText().size() > size) {
            const QSignalBlocker block(memo);
            memo->setPlainText(memo->toPlainText().left(size));
            QTextCursor cursor = memo->textCursor();
            cursor.movePosition(QTextCursor::End);
            memo->setTextCursor(cursor);
        }
    });
}
} // namespace

void TFmVehicleEdit::InstallContractHooks()
{
    TFrContractInfo::SetContractWizard(RunContractWizard);
}

// Creates the controls, connects them and only then calls FormCreate. The handlers are therefore
// live while the record is loaded: filling a control runs its change handler, which is why
// FormCreate clears Changed at its end.
TFmVehicleEdit::TFmVehicleEdit(int code, QObject* owner)
    : TFmBase(owner, QStringLiteral("FmVehicleEdit")), Code(code)
{
    InstallContractHooks();
    setMinimumSize(750, 600);
    auto* layout = new QVBoxLayout(this);
    PCMain = CreateControl<TPageControl>(this, this, QStringLiteral("PCMain"));
    PCMain->setDocumentMode(true);
    PCMain->tabBar()->setExpanding(false);
    layout->addWidget(PCMain, 1);
    QVBoxLayout* body = nullptr;

    // 1 - the vehicle, its contract and its address.
    QWidget* p = AddPage(this, PCMain, "TSMain", QStringLiteral("1 - Основное"),
                         QStringLiteral("Основная информация о транспортном средстве"), &body);
    auto* columns = new QHBoxLayout();
    body->addLayout(columns, 1);
    columns->setContentsMargins(9, 9, 9, 9);
    auto* left = new QVBoxLayout();
    columns->addLayout(left, 3);
    auto* form = new QFormLayout();
    left->addLayout(form);
    left->addStretch(1);
    EdNumber = Edit(this, p, "EdNumber");
    SetHint(EdNumber, QStringLiteral("Номер должен содержать только разрешенные буквы (А, В, Е, К, М, Н, О, "
                                     "Р, С, Т, У, Х) и цифры (0-9)"));
    EdVIN = Edit(this, p, "EdVIN");
    SetHint(EdVIN, QStringLiteral("VIN должен содержать только разрешенные буквы (все латинские символы, "
                                  "кроме I, O, Q) и цифры (0-9)"));
    CBMark = ObjectCombo(this, p, "CBMark");
    CBModel = ObjectCombo(this, p, "CBModel");
    LbCategory = CreateControl<QLabel>(this, p, QStringLiteral("LbCategory"));
    LbCategory->setTextFormat(Qt::PlainText);
    LbCategory->setWordWrap(true);
    LbCategory->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    EdName = Edit(this, p, "EdName");
    MemInfo = CreateControl<QPlainTextEdit>(this, p, QStringLiteral("MemInfo"));
    MemInfo->setMaximumHeight(70);
    CBColor = CreateControl<QComboBox>(this, p, QStringLiteral("CBColor"));
    CBColor->setEditable(true);
    CBColor->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("Регистрационный номер:"), EdNumber);
    form->addRow(QStringLiteral("Идентификационный номер (VIN):"), EdVIN);
    form->addRow(QStringLiteral("Марка:"), CBMark);
    form->addRow(QStringLiteral("Модель:"), CBModel);
    form->addRow(QStringLiteral("Категория:"), LbCategory);
    form->addRow(QStringLiteral("Название:"), EdName);
    form->addRow(QStringLiteral("Описание:"), MemInfo);
    form->addRow(QStringLiteral("Цвет:"), CBColor);
    auto* right = new QVBoxLayout();
    columns->addLayout(right, 2);
    GBContract = CreateControl<QGroupBox>(this, p, QStringLiteral("GBContract"));
    GBContract->setTitle(QStringLiteral("Договор"));
    auto* contractBox = new QVBoxLayout(GBContract);
    CBNoContract = CreateControl<QCheckBox>(this, GBContract, QStringLiteral("CBNoContract"));
    CBNoContract->setText(QStringLiteral("Без договора"));
    ContractInfo = new TFrContractInfo(this, GBContract, QStringLiteral("ContractInfo"));
    contractBox->addWidget(CBNoContract);
    contractBox->addWidget(ContractInfo);
    right->addWidget(GBContract);
    AddressInfo = new TFrAddressInfo(this, p, QStringLiteral("AddressInfo"));
    AddressInfo->setMinimumSize(280, 160);
    GBContract->setMinimumWidth(280);
    right->addWidget(AddressInfo, 1);

    // 2 - the monitoring device.
    p = AddPage(this, PCMain, "TSDevice", QStringLiteral("2 - Устройство"),
                QStringLiteral("Конфигурация устройства мониторинга"), &body);
    form = new QFormLayout();
    form->setContentsMargins(9, 9, 9, 9);
    body->addLayout(form);
    CBDeviceType = ObjectCombo(this, p, "CBDeviceType");
    EdSerial = Edit(this, p, "EdSerial");
    CBFuel = CreateControl<QComboBox>(this, p, QStringLiteral("CBFuel"));
    form->addRow(QStringLiteral("Тип:"), CBDeviceType);
    form->addRow(QStringLiteral("Идентификатор:"), EdSerial);
    form->addRow(QStringLiteral("Тип используемого топлива:"), CBFuel);
    body->addStretch(1);

    // 3 - the people.
    p = AddPage(this, PCMain, "TSPeople", QStringLiteral("3 - Персонал"),
                QStringLiteral("Люди, связанные с ТС"), &body);
    PeopleList = new TFrPeopleList(this, p, QStringLiteral("PeopleList"));
    body->addWidget(PeopleList, 1);

    // 4 - the responsible employee and the workstations.
    p = AddPage(this, PCMain, "TSSystem", QStringLiteral("4 - Система"),
                QStringLiteral("Системные параметры"), &body);
    auto* gbAnswer = CreateControl<QGroupBox>(this, p, QStringLiteral("GBAnswer"));
    gbAnswer->setTitle(QStringLiteral("Ответственный за ТС сотрудник"));
    auto* answerBox = new QVBoxLayout(gbAnswer);
    CBAnswer = ObjectCombo(this, gbAnswer, "CBAnswer");
    answerBox->addWidget(CBAnswer);
    body->addWidget(gbAnswer);
    auto* gbComps = CreateControl<QGroupBox>(this, p, QStringLiteral("GBComps"));
    gbComps->setTitle(QStringLiteral("Отображать на АРМ"));
    auto* compsBox = new QVBoxLayout(gbComps);
    CBAnyComp = CreateControl<QCheckBox>(this, gbComps, QStringLiteral("CBAnyComp"));
    CBAnyComp->setText(QStringLiteral("Любой АРМ"));
    CLBComps = CreateControl<TCheckList>(this, gbComps, QStringLiteral("CLBComps"));
    compsBox->addWidget(CBAnyComp);
    compsBox->addWidget(CLBComps, 1);
    body->addWidget(gbComps, 1);

    auto* buttons = new QHBoxLayout();
    layout->addLayout(buttons);
    buttons->addStretch(1);
    BtAdd = CreateControl<QPushButton>(this, this, QStringLiteral("BtAdd"));
    BtAdd->setText(QStringLiteral("Сохранить"));
    BtCancel = CreateControl<QPushButton>(this, this, QStringLiteral("BtCancel"));
    BtCancel->setText(QStringLiteral("Отмена"));
    // Neither button may become a dialog's automatic default, which Enter would press while a
    // field is being filled in.
    BtAdd->setAutoDefault(false);
    BtCancel->setAutoDefault(false);
    buttons->addWidget(BtAdd);
    buttons->addWidget(BtCancel);
    CancelButton = BtCancel;
    connect(BtAdd, &QPushButton::clicked, this, [this] { BtAddClick(); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

    // The filter sees the keys of these two fields before they do and can replace a character; see
    // eventFilter.
    EdNumber->installEventFilter(this);
    EdVIN->installEventFilter(this);
    connect(EdNumber, &QLineEdit::textChanged, this, [this] { EdNumberChange(); });
    connect(EdVIN, &QLineEdit::textChanged, this, [this] { EdVINChange(); });
    connect(CBMark, &QComboBox::currentIndexChanged, this, [this] { CBMarkChange(); });
    connect(CBModel, &QComboBox::currentIndexChanged, this, [this] { CBModelChange(); });
    connect(EdName, &QLineEdit::textChanged, this, [this] { DataChanged(); });
    connect(MemInfo, &QPlainTextEdit::textChanged, this, [this] { DataChanged(); });
    connect(CBColor, &QComboBox::currentTextChanged, this, [this] { DataChanged(); });
    connect(EdSerial, &QLineEdit::textChanged, this, [this] { DataChanged(); });
    CLBComps->OnClickCheck = [this](int, bool, bool) { DataChanged(); };
    connect(CBNoContract, &QCheckBox::toggled, this, [this] { CBNoContractClick(); });
    connect(CBAnyComp, &QCheckBox::toggled, this, [this] { CBAnyCompClick(); });
    // A false result keeps the operator on the page being left.
    PCMain->OnPageChanging = [this](int from, int to) { return PCMainChanging(from, to); };
    OnCloseQuery = [this](int modalResult) { return FormCloseQuery(modalResult); };
    connect(this, &TForm::Activated, this, [this] { FormActivate(); });

    FormCreate();
    CenterOnDesktop(this);
}

TFmVehicleEdit::~TFmVehicleEdit()
{
    FormDestroy();
}

// The tab index is taken as the page value, so the order of the AddPage calls in the constructor
// must follow TPage.
TFmVehicleEdit::TPage TFmVehicleEdit::Page() const
{
    return TPage(PCMain->currentIndex());
}

// Ready is set as the last step. A refused lock returns early and an exception ends in the
// handler; both leave Ready false, and ShowVehicleEdit then does not show the card. What was
// obtained before the failure is given back by FormDestroy.
void TFmVehicleEdit::FormCreate()
{
    try {
        PCMain->setCurrentIndex(pgMain);
        EditVehicle = std::make_unique<TVehicle>();
        IsNew = Code == 0;
        if (TCData::ModeServer()) {
            // A new vehicle sends 0 and gets the server's key.
            const TSockResult r = TCRequest::RequestLockRecord(TGenericData::TblVehicle, Code);
            if (!r.IsOK()) {
                ShowNotice(r.GetText(), IDI_HAND);
                return;
            }
            // Set at once, so that the lock is given back even if one of the following steps
            // raises.
            LockHeld = true;
        } else
            BtAdd->setEnabled(false);
        // The lists come before LoadVehicle, which selects by item object and finds nothing in an
        // empty list.
        FillLists();
        // Assigned after the lock request, because for a new vehicle Code has its final value only
        // then.
        EditVehicle->Code = Code;
        LoadVehicle();

        // The frames work directly on EditVehicle: what the operator changes in them is already in
        // the copy when the card is saved.
        AddressInfo->SetAddress(EditVehicle.get(), nullptr, true, EditVehicle->CODE_ADDRESS);
        const int32_t contract = EditVehicle->CODE_CONTRACT;
        ContractInfo->SetContractCode(contract);
        // -1 stands for a vehicle without a contract, 1 and above is a contract's code, and any
        // other value leaves the box clear. For a new vehicle -1 does not tick the box.
        if (contract == -1) {
            if (!IsNew)
                SetNoContract(true);
        } else if (contract >= 1)
            CBNoContract->hide(); // a vehicle with a contract cannot lose it here
        else
            SetNoContract(false);
        PeopleList->SetOwner(EditVehicle.get(), nullptr);

        SavedHintHidePause = HintHidePause();
        SetHintHidePause(kCardHintPause);
        // Tells FormDestroy that a saved pause exists. After an early return it stays false and
        // the program's pause is not touched.
        pauseSet_ = true;

        // Loading ran the change handlers, which set this flag. Without the reset an untouched
        // card would ask the close question.
        Changed = false;
        SetMaxLengths();
        Ready = true;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmVehicleEdit::FillLists()
{
    TStringList list;
    TGenericData::TblDAutoMark->GetNamesList(&list);
    FillObjectCombo(CBMark, list);

    TComboItems fuel(CBFuel);
    // The position in this list is what FUEL_TYPE stores: LoadVehicle sets it as the index and
    // BtAddClick reads the index back. Reordering the items would change the meaning of saved
    // vehicles.
    FillFuelTypes(&fuel);
    CBFuel->setCurrentIndex(0);

    list.Clear();
    TGenericData::TblDDeviceType->GetNamesList(&list);
    FillObjectCombo(CBDeviceType, list);

    list.Clear();
    TGenericData::TblEmployee->GetNamesList(&list);
    FillObjectCombo(CBAnswer, list);

    SetSortedItems(CBColor, {QStringLiteral("Белый"), QStringLiteral("Голубой"), QStringLiteral("Желтый"),
                             QStringLiteral("Зеленый"), QStringLiteral("Красный"), QStringLiteral("Металлик"),
                             QStringLiteral("Морской волны"), QStringLiteral("Оранжевый"),
                             QStringLiteral("Салатовый"), QStringLiteral("Серебристый"),
                             QStringLiteral("Серый"),
                             QStringLiteral("Синий"), QStringLiteral("Сиреневый"),
                             QStringLiteral("Фиолетовый"), QStringLiteral("Черный")});
    // The colours are only suggestions, as the box is editable. The text is emptied so that a new
    // vehicle starts without a colour.
    CBColor->setEditText(QString());

    CLBComps->clear();
    // Each row carries the workstation's code as its object; LoadVehicle and BtAddClick match rows
    // by it, not by name or position.
    for (const auto& [code, name] : TGenericData::TblComputer->GetCodeNameMap())
        CLBComps->AddItem(name, false, code);
}

void TFmVehicleEdit::LoadVehicle()
{
    TVehicle* v = EditVehicle.get();
    if (IsNew) {
        // A new vehicle starts with the current operator as the responsible employee, the default
        // device type and any workstation allowed.
        SelectByObject(CBAnswer, TCData::GetOperator());
        SelectByObject(CBDeviceType, kDefaultDeviceType);
        CBAnyComp->setChecked(true);
        CBAnyCompClick();
        setWindowTitle(QStringLiteral("Добавление ТС"));
        return;
    }
    // A copy, so nothing the operator does shows in the table before a save.
    v->CopyFrom(*TGenericData::TblVehicle->GetRecSafe(Code));
    EdName->setText(FromCp1251(v->NAME));
    MemInfo->setPlainText(FromCp1251(v->INFO));
    TTblDAutoModel* models = TGenericData::TblDAutoModel;
    int32_t make = 0;
    if (v->CODE_AUTO_MODEL != 0) {
        make = models->GetMark(v->CODE_AUTO_MODEL);
        LbCategory->setText(TTblDAutoModel::CategoryName(models->GetCategory(v->CODE_AUTO_MODEL)));
    }
    // The vehicle stores only its model; the make is derived from it. Selecting the make runs
    // CBMarkChange, which clears the category set above, and selecting the model runs
    // CBModelChange, which sets it again. Keep the order make, list, model: the model can be
    // selected only once its make's list is in the box.
    SelectByObject(CBMark, make);
    TStringList list;
    models->GetNamesList(make, &list);
    FillObjectCombo(CBModel, list);
    SelectByObject(CBModel, v->CODE_AUTO_MODEL);
    CBColor->setEditText(FromCp1251(v->AUTO_COLOR));
    EdNumber->setText(FromCp1251(v->AUTO_REG_NUMBER));
    EdVIN->setText(FromCp1251(v->AUTO_VIN));
    CBFuel->setCurrentIndex(v->FUEL_TYPE);
    SelectByObject(CBDeviceType, v->CODE_DEVICE_TYPE);
    EdSerial->setText(FromCp1251(v->SERIAL_NUMBER));
    // An empty set of workstations means any workstation. Codes 3 and 7 would clear the box and
    // tick those two rows.
    if (!v->CODE_COMPUTER.empty()) {
        CBAnyComp->setChecked(false);
        for (int i = 0; i < CLBComps->count(); ++i)
            if (v->CODE_COMPUTER.count(CLBComps->ItemObject(i)))
                CLBComps->SetChecked(i, true);
    } else
        CBAnyComp->setChecked(true);
    // Called directly because toggled is emitted only when the state changes; the list's
    // visibility must fit the box in either case.
    CBAnyCompClick();
    SelectByObject(CBAnswer, v->ANSWERABLE);
    QString caption = QStringLiteral("Редактирование ТС");
    if (v->CODE_AUTO_MODEL != 0)
        caption += u' ' + GetAutoModelText(v->CODE_AUTO_MODEL, QStringLiteral(" "));
    setWindowTitle(caption + QStringLiteral(", регистрационный номер ") + EdNumber->text());
}

// Lengths come from the table's field sizes, so typed text fits the record. The registration
// number gets no limit here; CheckPages accepts it only if it can be normalised.
void TFmVehicleEdit::SetMaxLengths()
{
    TTblVehicle* t = TGenericData::TblVehicle;
    EdName->setMaxLength(t->GetFldStrSize(fName));
    EdSerial->setMaxLength(t->GetFldStrSize(fSerial));
    CBColor->lineEdit()->setMaxLength(t->GetFldStrSize(fColor));
    EdVIN->setMaxLength(kVinLength);
    LimitMemo(MemInfo, t->GetFldStrSize(fInfo));
}

void TFmVehicleEdit::SetNoContract(bool ticked)
{
    // The signal is blocked and the handler called by hand, so it runs exactly once, also when the
    // box already has the wanted state and would emit nothing.
    const QSignalBlocker block(CBNoContract);
    CBNoContract->setChecked(ticked);
    CBNoContractClick();
}

void TFmVehicleEdit::showEvent(QShowEvent* e)
{
    TFmBase::showEvent(e);
    FormActivate();
}

// Runs on every show and activation and brings the address text up to date after work in another
// window. Before loading has finished there is no address to show, hence the two conditions.
void TFmVehicleEdit::FormActivate()
{
    if (Ready && AddressInfo->AddressTable)
        AddressInfo->RefreshText();
}

// ---- control handlers ----

bool TFmVehicleEdit::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == EdNumber || watched == EdVIN) && event->type() == QEvent::KeyPress) {
        // A letter typed on the Russian layout becomes its Latin counterpart.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only a single printable character is looked at, so editing keys pass through. Pasted
        // text does not come this way; the change handlers normalise it.
        if (text.size() == 1 && text.at(0).isPrint()) {
            const QChar fixed = FixRegNumChar(text.at(0));
            if (fixed != text.at(0)) {
                static_cast<QLineEdit*>(watched)->insert(QString(fixed));
                // The replacement is already inserted, over any selection; true stops the typed
                // character from being added as well.
                return true;
            }
        }
    }
    return TFmBase::eventFilter(watched, event);
}

// Red text marks a number that cannot be normalised yet; such text is only upper-cased, so "ab"
// becomes "AB". A complete number is replaced by its normal form. setText calls this handler
// again, and the comparisons with the present text end that: once nothing differs, nothing more is
// set.
void TFmVehicleEdit::EdNumberChange()
{
    const QString text = EdNumber->text();
    const AnsiString normal = NormalizeRegNumber(ToCp1251(text), false);
    SetTextColor(EdNumber, !normal.empty());
    if (!normal.empty() && FromCp1251(normal) != text)
        EdNumber->setText(FromCp1251(normal));
    else if (text != text.toUpper())
        EdNumber->setText(text.toUpper());
    Changed = true;
}

// The same scheme as EdNumberChange with the VIN's own normalisation; here too setText re-enters
// the handler until the text equals its corrected form.
void TFmVehicleEdit::EdVINChange()
{
    const QString text = EdVIN->text();
    const AnsiString normal = NormalizeVIN(ToCp1251(text));
    SetTextColor(EdVIN, !normal.empty());
    if (!normal.empty() && FromCp1251(normal) != text)
        EdVIN->setText(FromCp1251(normal));
    else if (text != text.toUpper())
        EdVIN->setText(text.toUpper());
    Changed = true;
}

void TFmVehicleEdit::CBMarkChange()
{
    if (CBMark->currentIndex() >= 0) {
        TStringList list;
        TGenericData::TblDAutoModel->GetNamesList(CBMark->CurrentObject(), &list);
        // The models of the former make are replaced and none is current, so the operator has to
        // choose again. The category belongs to the model and is cleared with it.
        FillObjectCombo(CBModel, list);
        LbCategory->clear();
    }
    Changed = true;
}

void TFmVehicleEdit::CBModelChange()
{
    // With no model selected the label is left alone; CBMarkChange clears it when the make
    // changes.
    if (CBModel->currentIndex() >= 0) {
        TTblDAutoModel* models = TGenericData::TblDAutoModel;
        LbCategory->setText(TTblDAutoModel::CategoryName(models->GetCategory(CBModel->CurrentObject())));
    }
    Changed = true;
}

void TFmVehicleEdit::CBNoContractClick()
{
    // The frame is only hidden. A contract entered before stays pending in it, is ignored by the
    // save while the box is ticked, and comes back when the tick is removed.
    ContractInfo->setVisible(!CBNoContract->isChecked());
    Changed = true;
}

void TFmVehicleEdit::CBAnyCompClick()
{
    // Ticks in the hidden list are kept, but BtAddClick ignores them while any workstation is
    // allowed.
    CLBComps->setVisible(!CBAnyComp->isChecked());
}

// ---- validation and page change ----

UnicodeString TFmVehicleEdit::CheckPage(bool allPages)
{
    return CheckPages(allPages ? -1 : int(Page()));
}

// Returns an empty text when the page, or with a negative page number every page, is complete.
// Missing items are collected and named in one sentence: without number and VIN it ends in "
// регистрационный знак, VIN". A number that is already in use returns its own text at once,
// without the rest. As a side effect the number and the VIN are put into the fields in normal
// form.
UnicodeString TFmVehicleEdit::CheckPages(int page)
{
    QString list;
    auto add = [&list](const QString& item) {
        if (!list.isEmpty())
            list += u',';
        list += item;
    };
    const bool all = page < 0;
    if (all || page == pgMain) {
        const AnsiString number = NormalizeRegNumber(ToCp1251(Trim(EdNumber->text())), false);
        if (number.empty())
            add(QStringLiteral(" регистрационный знак"));
        else {
            if (!TGenericData::TblVehicle->CheckUniqueRegNum(Code, number))
                return QStringLiteral("ТС с регистрационным знаком ") + FromCp1251(number)
                       + QStringLiteral(" уже существует");
            EdNumber->setText(FromCp1251(number));
        }
        const AnsiString vin = NormalizeVIN(ToCp1251(Trim(EdVIN->text())));
        if (!vin.empty())
            EdVIN->setText(FromCp1251(vin));
        else
            add(QStringLiteral(" VIN"));
        if (!CBNoContract->isChecked() && ContractInfo->GetContractCode() == 0)
            add(QStringLiteral(" договор"));
    }
    if (all || page == pgDevice) {
        if (CBDeviceType->currentIndex() < 0)
            add(QStringLiteral(" тип устройства"));
        if (Trim(EdSerial->text()).isEmpty())
            add(QStringLiteral(" идентификатор устройства"));
    }
    if (all || page == pgPeople) {
        // The working copy is asked, because PeopleList edits its people directly.
        if (!TGenericData::TblVehicle->HasDrivers(EditVehicle.get()))
            add(QStringLiteral(" хотя бы одного водителя"));
    }
    if (all || page == pgSystem) {
        if (CBAnswer->currentIndex() < 0)
            add(QStringLiteral(" ответственный сотрудник"));
        // Needed for the save as well: an empty set of workstations is stored as "any", so a list
        // without a single tick must not get through.
        bool any = CBAnyComp->isChecked();
        for (int i = 0; i < CLBComps->count() && !any; ++i)
            any = CLBComps->Checked(i);
        if (!any)
            add(QStringLiteral(" хотя бы один следящий компьютер"));
    }
    return list.isEmpty() ? list : QStringLiteral("Нужно указать следующее: ") + list;
}

// Checks the page being left, whichever way the operator moves, so an incomplete page cannot be
// left backwards either. An exception during the check also keeps the page.
bool TFmVehicleEdit::PCMainChanging(int from, int)
{
    try {
        const UnicodeString text = CheckPages(from);
        if (!text.isEmpty()) {
            ShowNotice(text, IDI_HAND);
            return false;
        }
        // Asked each time the first page is left with the box ticked; any answer but Yes stays on
        // the page.
        if (from == pgMain && CBNoContract->isChecked()
            && ApplicationMessageBox(QStringLiteral("Вы не указали договор. Продолжить?"),
                                     QStringLiteral("Отсутствует договор"), MB_YESNO | MB_ICONQUESTION)
                   != IDYES)
            return false;
        return true;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
        return false;
    }
}

// ---- save ----

void TFmVehicleEdit::BtAddClick()
{
    try {
        // All pages are checked again, since the operator can press the button without having
        // opened the later ones.
        const UnicodeString text = CheckPage(true);
        if (!text.isEmpty()) {
            ShowNotice(text, IDI_HAND);
            return;
        }
        TTblVehicle* vehicles = TGenericData::TblVehicle;
        TVehicle* v = EditVehicle.get();
        // From here on the values go into the working copy only; the local table follows further
        // down, after the contract is saved.
        vehicles->SetFldStr(v, fName, Trim(EdName->text()));
        vehicles->SetFldStr(v, fInfo, Trim(MemInfo->toPlainText()));
        vehicles->SetFldStr(v, fColor, Trim(CBColor->currentText()));
        vehicles->SetFldStr(v, fRegNumber, Trim(EdNumber->text()).toUpper());
        vehicles->SetFldStr(v, fVin, Trim(EdVIN->text()).toUpper());
        if (IsNew)
            v->DATE_REGISTRATION = NowUTC();
        // Without a selection the code becomes 0, which LoadVehicle reads as no model. CheckPages
        // does not demand a model.
        v->CODE_AUTO_MODEL = CBModel->CurrentObject(0);
        v->CODE_DEVICE_TYPE = CBDeviceType->CurrentObject(0);
        vehicles->SetFldStr(v, fSerial, Trim(EdSerial->text()));
        // An index of -1, no selection, is stored as the first fuel type.
        v->FUEL_TYPE = std::max(CBFuel->currentIndex(), 0);
        v->ANSWERABLE = CBAnswer->CurrentObject(0);

        // Collects what the server is to take from the record. A new vehicle with changed people
        // gets 0x1 + 0x1000 + 0x20 + 0x10 = 0x1031.
        int mask = kOwnFields | (IsNew ? kNewRecord : 0);
        TCodes computers;
        if (!CBAnyComp->isChecked())
            for (int i = 0; i < CLBComps->count(); ++i)
                if (CLBComps->Checked(i))
                    computers.insert(CLBComps->ItemObject(i));
        v->CODE_COMPUTER = computers;
        mask |= kComputersBit;
        if (PeopleList->Modified)
            mask |= kPeopleBit;

        // The tick wins over a pending contract. A pending one is saved before the vehicle, so
        // that the vehicle never refers to a contract the server does not know; if its number is
        // taken, the save stops here and the card stays open.
        if (CBNoContract->isChecked())
            v->CODE_CONTRACT = -1;
        else if (ContractInfo->PendingContract) {
            if (!SavePendingContract())
                return;
        } else if (ContractInfo->GetContractCode() != 0)
            v->CODE_CONTRACT = ContractInfo->GetContractCode();

        // The address table travels also when only a person's address changed: no person may point to
        // an address the server never got.
        const int32_t address = AddressInfo->CBNoAddr->isChecked() ? 0 : AddressInfo->AddressCode;
        // No stored record is found for a new vehicle; AddressesDiffer then reports a difference
        // as soon as the copy holds any address.
        auto* storedVehicle = dynamic_cast<TVehicle*>(vehicles->GetRec(Code));
        const bool addressesDiffer
            = AddressesDiffer(v->GetTblAddress(), storedVehicle ? storedVehicle->GetTblAddress() : nullptr);
        if (address != v->CODE_ADDRESS || AddressInfo->Modified || addressesDiffer) {
            v->CODE_ADDRESS = address;
            mask |= kAddressBit;
        }

        // What a refused update carried must travel with the next one: the local table holds it already,
        // so no difference shows any more.
        mask |= unsentBits_;

        // Must come before GetClientRec, which may create the record: afterwards it could no
        // longer be told whether it existed.
        KeepStoredVehicle();
        auto* client = dynamic_cast<IClient*>(vehicles);
        TRec* rec = client ? client->GetClientRec(Code, IsNew) : nullptr;
        auto* stored = dynamic_cast<TVehicle*>(rec);
        if (!stored)
            throw Exception(QStringLiteral("Запись не существует и её не удалось создать ")
                            + QString::number(Code));
        // The request is given the table and the code, not the working copy, so the record in the
        // table has to hold the new values first.
        stored->CopyFrom(*v);
        const TSockResult r = TCRequest::RequestUpdateRecord(vehicles, Code, mask);
        if (!r.IsOK()) {
            // The mask already contains the bits of earlier refusals, so they add up over several
            // tries until one succeeds.
            unsentBits_ = mask;
            throw Exception(r.GetText());
        }
        // The successful update used up the lock. Clearing this and the two restore marks keeps
        // FormDestroy from cancelling the lock or undoing the saved record.
        LockHeld = false;
        vehicleBefore_.reset();
        vehicleCreated_ = false;
        TChangeItem item{Code, mask};
        TCViewer::NotifyViewers(TGenericData::TblVehicle->GetID(), &item);
        SetModalResult(mrOk);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

// Saves the contract held by the frame. False means one thing only, a number already in use, which
// has been shown; every other failure raises and ends the vehicle's save too. Once it succeeds the
// contract remains saved, even if the vehicle is refused afterwards.
bool TFmVehicleEdit::SavePendingContract()
{
    TTblContract* contracts = TGenericData::TblContract;
    TContract* pending = ContractInfo->PendingContract.get();
    const bool isNew = ContractInfo->PendingIsNew;
    // Copied now, because FreeNewContract below ends the pending contract and the code is still
    // needed after it.
    const int32_t code = pending->Code;
    if (isNew) {
        // Asked for a new contract only, and before the local table is touched, so a taken number
        // leaves nothing to undo.
        const TSockResult r
            = TCRequest::RequestCheckUnique(contracts, ToCp1251(Trim(FromCp1251(pending->CONTRACT_NUMBER))));
        if (!r.IsOK()) {
            if (r.Error.Code == kErrNotUnique) {
                ShowNotice(r.GetText(), IDI_HAND);
                return false;
            }
            throw Exception(r.GetText());
        }
    }
    // Remembers the state before the first try. On a second try the table already holds the
    // refused values, which must not be taken for the old record.
    if (!contractBefore_ && !contractCreated_) {
        if (TContract* before = dynamic_cast<TContract*>(contracts->GetRec(code))) {
            contractBefore_ = std::make_unique<TContract>();
            contractBefore_->CopyFrom(before);
        } else
            contractCreated_ = true;
    }
    auto* client = dynamic_cast<IClient*>(contracts);
    auto* stored = dynamic_cast<TContract*>(client ? client->GetClientRec(code, isNew) : nullptr);
    if (!stored)
        throw Exception(QStringLiteral("Запись не существует и её не удалось создать ")
                        + QString::number(code));
    stored->CopyFrom(pending);
    // The request reads the record just copied into the table; the new-record bit is added only
    // for a contract the server does not have yet.
    const TSockResult r = TCRequest::RequestUpdateRecord(contracts, code, kContractFullUpdate
                                                                             | (isNew ? kNewRecord : 0));
    if (!r.IsOK())
        throw Exception(r.GetText());
    // The server has the contract now, so there is no old state to go back to.
    contractBefore_.reset();
    contractCreated_ = false;
    ContractInfo->FreeNewContract();
    // The frame now names the saved contract, so a later save never sends it again as new.
    ContractInfo->SetContractCode(code);
    TChangeItem item{code, 1};
    TCViewer::NotifyViewers(contracts->GetID(), &item);
    EditVehicle->CODE_CONTRACT = code;
    return true;
}

// ---- leaving ----

void TFmVehicleEdit::KeepStoredVehicle()
{
    if (vehicleBefore_ || vehicleCreated_)
        return; // the state before the first try is kept
    // One of two marks results: a copy when the record existed, the flag when it did not.
    // RestoreRefused puts the copy back or deletes the record accordingly.
    if (auto* stored = dynamic_cast<TVehicle*>(TGenericData::TblVehicle->GetRec(Code))) {
        vehicleBefore_ = std::make_unique<TVehicle>();
        vehicleBefore_->CopyFrom(*stored);
    } else
        vehicleCreated_ = true;
}

void TFmVehicleEdit::RestoreRefused()
{
    // A save the server refused wrote the local records already; once the card is left they show
    // again what the server holds.
    if (vehicleCreated_)
        TGenericData::TblVehicle->DeleteLocalVehicle(Code);
    else if (vehicleBefore_)
        if (auto* stored = dynamic_cast<TVehicle*>(TGenericData::TblVehicle->GetRec(Code)))
            stored->CopyFrom(*vehicleBefore_);
    // A contract that was saved is no longer pending, so only one that was refused or never sent
    // gets here. Without a try neither mark is set and nothing is changed.
    if (ContractInfo->PendingContract) {
        const int32_t code = ContractInfo->PendingContract->Code;
        TTblContract* contracts = TGenericData::TblContract;
        if (contractCreated_)
            contracts->EraseRec(code);
        else if (contractBefore_)
            if (TContract* stored = dynamic_cast<TContract*>(contracts->GetRec(code)))
                stored->CopyFrom(contractBefore_.get());
    }
}

// A saved card closes without a question. Otherwise the operator is asked if a field, the people
// or a still pending contract would be lost.
bool TFmVehicleEdit::FormCloseQuery(int modalResult)
{
    if (modalResult == mrOk)
        return true;
    if (!Changed && !PeopleList->Modified && !ContractInfo->PendingContract)
        return true;
    return AskYesNo(QString::fromUtf8(CancelQuestion));
}

// Called from the destructor, so each step has its own try block: no exception may leave, and a
// failed request must not stop the steps after it. RestoreRefused has to run before the pending
// contract is freed, because it takes the contract's code from it.
void TFmVehicleEdit::FormDestroy()
{
    // Request results are ignored: the server drops what it cannot find.
    try {
        // True when the card was left without a successful save, including a FormCreate that
        // failed after the lock was granted.
        if (LockHeld)
            TCRequest::RequestCancelLockRecord(TGenericData::TblVehicle, Code, IsNew);
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
    }
    try {
        RestoreRefused();
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
    }
    if (pauseSet_)
        SetHintHidePause(SavedHintHidePause);
    EditVehicle.reset();
    // The pending contract's server lock is separate from the vehicle's and is given back here
    // when no save has consumed it.
    if (ContractInfo->PendingContract) {
        try {
            TCRequest::RequestCancelLockRecord(TGenericData::TblContract, ContractInfo->PendingContract->Code,
                                               ContractInfo->PendingIsNew);
        } catch (...) {
            SaveExceptionPtr(std::current_exception());
        }
        ContractInfo->FreeNewContract();
    }
}

// The card lives on the stack, so its destructor gives back locks and restores records before the
// caller gets the result. mrNone means that it was never shown.
int ShowVehicleEdit(int code)
{
    TFmVehicleEdit card(code);
    return card.Ready ? card.ShowModal() : mrNone;
}
