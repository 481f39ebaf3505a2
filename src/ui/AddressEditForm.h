#pragma once
// The address dialog: an address of a vehicle or contract built from the address classifier (region,
// city, street and the house parts) or typed as free text, written into the owner's address table in
// memory. The address reaches the server with its owner's save.
#include "platform/EditDialogs.h"
#include "ui/BaseForm.h"

#include <cstdint>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TContract;
class TTblAddress;
class TVehicle;

class TFmAddressEdit : public TFmBase, public TEditState {
    Q_OBJECT
public:
    // Code 0: a new address. One of the owners must be given.
    TFmAddressEdit(TVehicle* vehicle, int code, TContract* contract);

    TVehicle* OwnerVehicle;
    TContract* OwnerContract;
    TTblAddress* AddressTable = nullptr;
    int Code;
    const bool IsNew;
    int64_t PresetCode = 0;

    TObjectComboBox* CBRegion = nullptr;
    QCheckBox* CBAlter = nullptr;
    QWidget* PnMain = nullptr;
    TObjectComboBox* CBCity = nullptr;
    TObjectComboBox* CBStreet = nullptr;
    QLineEdit* EdBuild = nullptr;
    QLineEdit* EdFlat = nullptr;
    QLineEdit* EdPorch = nullptr;
    QLineEdit* EdFloor = nullptr;
    QLineEdit* EdCode = nullptr;
    QWidget* PnAlter = nullptr;
    QPlainTextEdit* MemAlter = nullptr;
    QPushButton* BtSave = nullptr;
    QPushButton* BtCancel = nullptr;

    static constexpr const char* NoOwnerText = "Не указано ТС или договор, к которому относится адрес";

    void BtSaveClick();
    UnicodeString CheckInput();
    void CBAlterClick();
    // The longest memo text that still fits the free-text field after the region and ", ".
    int MemoLimit() const;

private:
    void FormCreate();
    void SetMaxLengths();
    void FillFromRecord();
    void CBRegionPropertiesEditValueChanged();
    void CBCityPropertiesEditValueChanged();
    void MemAlterChanged();
    UnicodeString AlterText() const;

    int newKey_ = 0; // reserved by a save that failed, used again by the next one
    int altSize_ = 0;
};
