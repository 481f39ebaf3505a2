/*
 * Lets the user pick an address step by step or type it as free text, then writes it to the
 * owner's address table. The constructor builds and connects the controls, and FormCreate then
 * loads the record through those same connections. A chosen region refills the cities and a chosen
 * city refills the streets, with PresetCode carrying a stored address code down this chain once.
 * BtSaveClick checks the input, creates or finds the record, writes its fields and ends the
 * dialog. Ready stays false when loading fails, and Changed tells the opener whether anything was
 * edited.
 */
#include "ui/AddressEditForm.h"

#include "common/VisualgadgetWidgets.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "domain/Address.h"
#include "domain/Kladr.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"
#include "platform/Cp1251.h"
#include "platform/Exception.h"
#include "platform/Notice.h"
#include "platform/Strings.h"
#include "platform/TextUtils.h"
#include "ui/EditHeader.h"
#include "ui/SlaveRecords.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Field ids for the size, check and set calls on the address table. Two pair with differently
// named controls: kBox belongs to EdFlat and kLockCode to EdCode.
constexpr TFldId kStreetKladr = 3101;
constexpr TFldId kBuilding = 3102;
constexpr TFldId kBox = 3103;
constexpr TFldId kPorch = 3104;
constexpr TFldId kFloor = 3105;
constexpr TFldId kLockCode = 3106;
constexpr TFldId kAlter = 3107;
const QString kSection = QStringLiteral("FmAddressEdit");
const QString kLastRegion = QStringLiteral("LastRegion");
// Joins region and memo in AlterText. MemoLimit counts its length, and FillFromRecord splits the
// text at a comma and drops one space, so a different separator needs changes in all three.
const QString kSeparator = QStringLiteral(", ");

// Throws instead of returning null, so callers can use the result directly. During loading,
// FormCreate catches the exception and Ready stays false.
TTblDKladr* Kladr()
{
    if (!TCData::TblDKladr)
        throw Exception(QStringLiteral("Классификатор адресов не загружен"));
    return TCData::TblDKladr;
}
} // namespace

// IsNew is fixed here from the code and stays as it is when a save later puts the new key into
// Code.
TFmAddressEdit::TFmAddressEdit(TVehicle* vehicle, int code, TContract* contract)
    : TFmBase(nullptr, QStringLiteral("FmAddressEdit")), OwnerVehicle(vehicle), OwnerContract(contract),
      Code(code), IsNew(code == 0)
{
    setWindowTitle(QStringLiteral("Ввод адреса"));
    InstallCloseQuestion(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        MakeEditHeader(this, QStringLiteral("Добавление или редактирование информации об адресе")));

    auto* region = new QFormLayout();
    region->setContentsMargins(16, 12, 16, 0);
    CBRegion = CreateControl<TObjectComboBox>(this, this, QStringLiteral("CBRegion"));
    CBRegion->setPlaceholderText(QStringLiteral("Выберите регион"));
    CBAlter = CreateControl<QCheckBox>(this, this, QStringLiteral("CBAlter"),
                                       QStringLiteral("Произвольный ввод адреса"));
    CBAlter->setFocusPolicy(Qt::ClickFocus);
    region->addRow(QStringLiteral("Регион:"), CBRegion);
    region->addRow(QString(), CBAlter);
    layout->addLayout(region);

    PnMain = CreateControl<QWidget>(this, this, QStringLiteral("PnMain"));
    auto* main = new QFormLayout(PnMain);
    main->setContentsMargins(16, 4, 16, 4);
    CBCity = CreateControl<TObjectComboBox>(this, PnMain, QStringLiteral("CBCity"));
    CBCity->setPlaceholderText(QStringLiteral("Выберите город"));
    CBStreet = CreateControl<TObjectComboBox>(this, PnMain, QStringLiteral("CBStreet"));
    CBStreet->setPlaceholderText(QStringLiteral("Выберите улицу"));
    auto edit = [this](const char* name) {
        return CreateControl<QLineEdit>(this, PnMain, QString::fromLatin1(name));
    };
    EdBuild = edit("EdBuild");
    EdFlat = edit("EdFlat");
    EdPorch = edit("EdPorch");
    EdFloor = edit("EdFloor");
    EdCode = edit("EdCode");
    main->addRow(QStringLiteral("Город (населённый пункт):"), CBCity);
    main->addRow(QStringLiteral("Улица:"), CBStreet);
    auto* house = new QHBoxLayout();
    house->addWidget(EdBuild);
    house->addWidget(new QLabel(QStringLiteral("Квартира:"), PnMain));
    house->addWidget(EdFlat);
    main->addRow(QStringLiteral("Дом (корпус):"), house);
    auto* more = new QHBoxLayout();
    more->addWidget(EdPorch);
    more->addWidget(new QLabel(QStringLiteral("Этаж:"), PnMain));
    more->addWidget(EdFloor);
    more->addWidget(new QLabel(QStringLiteral("Домофон:"), PnMain));
    more->addWidget(EdCode);
    main->addRow(QStringLiteral("Подъезд:"), more);
    layout->addWidget(PnMain);

    PnAlter = CreateControl<QWidget>(this, this, QStringLiteral("PnAlter"));
    auto* alter = new QVBoxLayout(PnAlter);
    alter->setContentsMargins(16, 4, 16, 4);
    alter->addWidget(new QLabel(QStringLiteral("Адрес в произвольном формате:"), PnAlter));
    MemAlter = CreateControl<QPlainTextEdit>(this, PnAlter, QStringLiteral("MemAlter"));
    alter->addWidget(MemAlter);
    // Starts hidden to match the unticked CBAlter; CBAlterClick swaps the two panels from then on.
    PnAlter->hide();
    layout->addWidget(PnAlter, 1);
    layout->addStretch(0);

    BtSave = CreateControl<QPushButton>(this, this, QStringLiteral("BtSave"), QStringLiteral("ОК"));
    BtCancel = CreateControl<QPushButton>(this, this, QStringLiteral("BtCancel"), QStringLiteral("Отмена"));
    layout->addLayout(MakeButtonRow(BtSave, BtCancel));
    setMinimumSize(562, 356);

    // CBRegion, CBCity and MemAlter are left out because their own handlers set Changed.
    for (QWidget* w : {static_cast<QWidget*>(EdBuild), static_cast<QWidget*>(EdFlat),
                       static_cast<QWidget*>(EdPorch), static_cast<QWidget*>(EdFloor),
                       static_cast<QWidget*>(EdCode), static_cast<QWidget*>(CBStreet)})
        WatchChanges(w); // DataChanged
    connect(MemAlter, &QPlainTextEdit::textChanged, this, [this] { MemAlterChanged(); });
    connect(
        CBRegion, &QComboBox::currentIndexChanged, this, [this] { CBRegionPropertiesEditValueChanged(); });
    connect(CBCity, &QComboBox::currentIndexChanged, this, [this] { CBCityPropertiesEditValueChanged(); });
    connect(CBAlter, &QCheckBox::clicked, this, [this] { CBAlterClick(); });
    connect(BtSave, &QPushButton::clicked, this, [this] { BtSaveClick(); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Has to follow the connections: loading selects a region and relies on the handlers to fill
    // the cities and streets.
    FormCreate();
}

// If both owners are given, the vehicle's table is used. A failure at any step is reported here
// and leaves Ready false, which the opener tests before showing the dialog.
void TFmAddressEdit::FormCreate()
{
    try {
        if (!OwnerVehicle && !OwnerContract)
            throw Exception(QString::fromUtf8(NoOwnerText));
        AddressTable = OwnerVehicle ? OwnerVehicle->GetTblAddress() : OwnerContract->GetTblAddress();
        SetMaxLengths();
        FillFromRecord();
        // Filling the controls runs the change handlers, which set Changed, so it is reset only
        // after loading.
        Changed = false;
        Ready = true;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

// Must run before FillFromRecord. With altSize_ still 0, MemoLimit would return 0 and
// MemAlterChanged would cut a loaded free-text address to nothing.
void TFmAddressEdit::SetMaxLengths()
{
    EdBuild->setMaxLength(AddressTable->GetFldStrSize(kBuilding));
    EdPorch->setMaxLength(AddressTable->GetFldStrSize(kPorch));
    EdCode->setMaxLength(AddressTable->GetFldStrSize(kLockCode));
    EdFloor->setMaxLength(AddressTable->GetFldStrSize(kFloor));
    EdFlat->setMaxLength(AddressTable->GetFldStrSize(kBox));
    altSize_ = AddressTable->GetFldStrSize(kAlter);
}

// Handles three cases: a new address gets only a default region, a record with street code 0 is
// loaded as free text, and any other record is loaded by its classifier code.
void TFmAddressEdit::FillFromRecord()
{
    TStrings subjects;
    if (IsNew) {
        Kladr()->FillSubjects(&subjects, 0, true);
        FillObjectCombo(CBRegion, subjects);
        const QString last = ReadRegStr(kSection, kLastRegion, QString());
        const int index = CBRegion->findText(last, Qt::MatchExactly);
        // Prefers the region of the last saved address, then the first in the list; -1 leaves
        // nothing selected when the list is empty.
        CBRegion->setCurrentIndex(index >= 0 ? index : (CBRegion->count() > 0 ? 0 : -1));
        return;
    }
    const TAddressRec* rec = AddressTable->GetRecSafe(Code);
    PresetCode = rec->STREET_KLADR;
    if (PresetCode == 0) {
        // setChecked does not emit clicked, so the panel switch is called by hand. The tick must
        // be set before a region is selected, otherwise the region handler would fill the city
        // list too.
        CBAlter->setChecked(true);
        CBAlterClick();
        Kladr()->FillSubjects(&subjects, 0, true);
        FillObjectCombo(CBRegion, subjects);
        // A text without a comma has no region part: it is all memo, so that saving keeps every character.
        const QString text = FromCp1251(rec->ALTER_ADR);
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        QString memo = text;
        // For "Москва, ул. Мира", left gives the region "Москва" and mid gives " ул. Мира", from
        // which one space is removed. AlterText joins the two again with the separator.
        if (comma >= 0) {
            SelectComboItem(CBRegion, text.left(comma));
            memo = text.mid(comma + 1);
            if (memo.startsWith(QLatin1Char(' ')))
                memo.remove(0, 1);
        }
        // Comes after the region is selected, because this call runs MemAlterChanged, whose limit
        // depends on the region's length.
        MemAlter->setPlainText(memo);
        return;
    }
    const UnicodeString subject = Kladr()->FillSubjects(&subjects, PresetCode, true);
    FillObjectCombo(CBRegion, subjects);
    // This selection starts the chain: the region handler picks the city from PresetCode, and the
    // city handler picks the street.
    SelectComboItem(CBRegion, subject);
    EdBuild->setText(FromCp1251(rec->BUILDING_NUMBER));
    EdPorch->setText(FromCp1251(rec->PORCH));
    EdCode->setText(FromCp1251(rec->LOCK_CODE));
    EdFloor->setText(FromCp1251(rec->FLOOR_NUM));
    EdFlat->setText(FromCp1251(rec->BOX_NUMBER));
}

// Runs on a region change and also from CBAlterClick when free text is switched off. In free-text
// mode the region is only a text prefix, so no lists are refilled.
void TFmAddressEdit::CBRegionPropertiesEditValueChanged()
{
    if (CBRegion->currentIndex() >= 0 && !CBAlter->isChecked()) {
        CBRegion->hidePopup();
        const auto region = uint32_t(CBRegion->CurrentObject());
        // When no stored code is waiting, such a region gets a code with zero city and street, so
        // that FillCities has something to choose the city by.
        if (PresetCode == 0 && TTblDKladr::IsSpecialSubjectCity(region))
            PresetCode = TTblDKladr::GetCodeAddress(region, 0, 0);
        TStrings cities;
        const UnicodeString city = Kladr()->FillCities(region, &cities, PresetCode, true);
        FillObjectCombo(CBCity, cities);
        // The old streets belong to another city. Clearing must come before the city is selected,
        // since that selection fills the street list again.
        CBStreet->clear();
        SelectComboItem(CBCity, city);
    }
    // The city handler has already run inside the selection above and used the code. Clearing it
    // now keeps a later region change from looking for the old city and street.
    PresetCode = 0;
    Changed = true;
}

// Reads PresetCode but leaves clearing it to the region handler. When the user picks a city the
// code is already 0, so no stored street is looked up.
void TFmAddressEdit::CBCityPropertiesEditValueChanged()
{
    if (CBCity->currentIndex() >= 0 && !CBAlter->isChecked()) {
        CBCity->hidePopup();
        TStrings streets;
        const UnicodeString street = Kladr()->FillStreets(uint32_t(CBRegion->CurrentObject()),
                                                          uint32_t(CBCity->CurrentObject()), &streets,
                                                          PresetCode, true);
        FillObjectCombo(CBStreet, streets);
        SelectComboItem(CBStreet, street);
    }
    Changed = true;
}

void TFmAddressEdit::CBAlterClick()
{
    const bool alter = CBAlter->isChecked();
    PnAlter->setVisible(alter);
    PnMain->setVisible(!alter);
    // Region changes made in free-text mode skipped the city and street lists, so they are rebuilt
    // for the current region.
    if (!alter)
        CBRegionPropertiesEditValueChanged();
}

// Lengths are counted in Cp1251 bytes, one per character. With a field size of 100 and the region
// "Москва", 6 + 2 are used and 92 remain; without a region all 100 do. A region longer than the
// field gives 0, not a negative limit.
int TFmAddressEdit::MemoLimit() const
{
    const QString region = CBRegion->currentIndex() >= 0 ? CBRegion->currentText() : QString();
    const int used = region.isEmpty() ? 0 : int(ToCp1251(region).size() + kSeparator.size());
    return std::max(0, altSize_ - used);
}

void TFmAddressEdit::MemAlterChanged()
{
    const QString memo = MemAlter->toPlainText();
    const int limit = MemoLimit();
    if (int(ToCp1251(memo).size()) > limit) {
        // Without the blocker, setPlainText would call this handler again. It also puts the cursor
        // at the start, hence the move to the end.
        const QSignalBlocker block(MemAlter);
        MemAlter->setPlainText(memo.left(limit));
        MemAlter->moveCursor(QTextCursor::End);
    }
    Changed = true;
}

// FillFromRecord reverses this join at the first comma. Without a region the memo is returned
// alone, with no leading separator.
UnicodeString TFmAddressEdit::AlterText() const
{
    const QString region = CBRegion->currentIndex() >= 0 ? CBRegion->currentText() : QString();
    const QString memo = MemAlter->toPlainText();
    return region.isEmpty() ? memo : region + kSeparator + memo;
}

// Returns an empty string when nothing is missing. With only street and house absent the result is
// "Нужно указать следующее: улицу, дом". Flat, porch, floor and door code are optional.
UnicodeString TFmAddressEdit::CheckInput()
{
    QStringList missing;
    if (CBRegion->currentIndex() < 0)
        missing << QStringLiteral("регион");
    if (CBAlter->isChecked()) {
        if (MemAlter->toPlainText().isEmpty())
            missing << QStringLiteral("адрес в произвольной форме");
    } else {
        if (CBCity->currentIndex() < 0)
            missing << QStringLiteral("город");
        if (CBStreet->currentIndex() < 0)
            missing << QStringLiteral("улицу");
        if (EdBuild->text().isEmpty())
            missing << QStringLiteral("дом");
    }
    if (missing.isEmpty())
        return UnicodeString();
    return QStringLiteral("Нужно указать следующее: ") + missing.join(kSeparator);
}

// The dialog closes only after every field is written. A notice or an exception leaves it open
// with the input intact, so the user can correct it and press the button again.
void TFmAddressEdit::BtSaveClick()
{
    try {
        const UnicodeString text = CheckInput();
        if (!text.isEmpty()) {
            ShowNotice(text, IDI_HAND);
            return;
        }
        const bool alter = CBAlter->isChecked();
        // Checks the joined text again, because choosing a longer region after typing does not run
        // MemAlterChanged. It stands before the key request, so a failure here leaves no new
        // record behind.
        if (alter)
            CheckFldFits(AddressTable, kAlter, AlterText());
        TAddressRec* rec = nullptr;
        int key = Code;
        if (IsNew) {
            if (newKey_ == 0)
                newKey_ = RequestSlaveKey(tiAddress);
            key = newKey_;
            rec = OwnerVehicle ? TCTblVehicle::AddNewAddressRec(OwnerVehicle, key)
                               : TCTblContract::AddNewAddressRec(OwnerContract, key);
            if (!rec)
                throw Exception(QStringLiteral("Не удалось создать адрес с кодом ") + QString::number(key));
        } else {
            rec = AddressTable->GetRecSafe(Code);
        }
        try {
            if (alter) {
                AddressTable->SetFldStr(rec, kAlter, AlterText());
                // Street code 0 is the mark by which FillFromRecord recognises a free-text
                // address.
                AddressTable->SetFldInt64(rec, kStreetKladr, 0);
            } else {
                AddressTable->SetFldInt64(rec, kStreetKladr,
                                          TTblDKladr::GetCodeAddress(uint32_t(CBRegion->CurrentObject()),
                                                                     uint32_t(CBCity->CurrentObject()),
                                                                     uint32_t(CBStreet->CurrentObject())));
                AddressTable->SetFldStr(rec, kBuilding, Trim(EdBuild->text()));
                AddressTable->SetFldStr(rec, kPorch, Trim(EdPorch->text()));
                AddressTable->SetFldStr(rec, kLockCode, Trim(EdCode->text()));
                AddressTable->SetFldStr(rec, kFloor, Trim(EdFloor->text()));
                AddressTable->SetFldStr(rec, kBox, Trim(EdFlat->text()));
            }
        } catch (...) {
            // Removes the half-filled new record, so that the next attempt can add it again under
            // the same reserved key.
            if (IsNew)
                AddressTable->EraseRec(key);
            throw;
        }
        // Set only after a complete write; the opener reads Code once the dialog returns mrOk.
        Code = key;
        WriteRegStr(kSection, kLastRegion, CBRegion->currentText());
        SetModalResult(mrOk);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}
