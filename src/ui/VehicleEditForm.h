#pragma once
// The vehicle card: adds a vehicle or changes one over four pages (the vehicle with its contract and
// address, the monitoring device, its people, the system settings). It edits a complete copy of the
// vehicle; the stored vehicle is touched only by the save, which first sends a contract created or
// changed from the card and then the vehicle with the slave tables that changed.
#include "platform/EditDialogs.h"
#include "ui/BaseForm.h"

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TFrAddressInfo;
class TFrContractInfo;
class TContract;
class TFrPeopleList;
class TVehicle;

class TFmVehicleEdit : public TFmBase, public TEditState {
    Q_OBJECT
public:
    enum TPage { pgMain, pgDevice, pgPeople, pgSystem };

    // Code 0: a new vehicle. The opener shows the card only when Ready is set and frees it afterwards.
    explicit TFmVehicleEdit(int code, QObject* owner = nullptr);
    ~TFmVehicleEdit() override;

    int Code = 0;
    bool IsNew = false;
    bool LockHeld = false;
    std::unique_ptr<TVehicle> EditVehicle;
    int SavedHintHidePause = 0;

    TPageControl* PCMain = nullptr;
    QLineEdit* EdNumber = nullptr;
    QLineEdit* EdVIN = nullptr;
    TObjectComboBox* CBMark = nullptr;
    TObjectComboBox* CBModel = nullptr;
    QLabel* LbCategory = nullptr;
    QLineEdit* EdName = nullptr;
    QPlainTextEdit* MemInfo = nullptr;
    QComboBox* CBColor = nullptr;
    QGroupBox* GBContract = nullptr;
    QCheckBox* CBNoContract = nullptr;
    TFrContractInfo* ContractInfo = nullptr;
    TFrAddressInfo* AddressInfo = nullptr;
    TObjectComboBox* CBDeviceType = nullptr;
    QLineEdit* EdSerial = nullptr;
    QComboBox* CBFuel = nullptr;
    TFrPeopleList* PeopleList = nullptr;
    TObjectComboBox* CBAnswer = nullptr;
    QCheckBox* CBAnyComp = nullptr;
    TCheckList* CLBComps = nullptr;
    QPushButton* BtAdd = nullptr;
    QPushButton* BtCancel = nullptr;

    // The save button.
    void BtAddClick();
    // The validation text of every page or of the current one; empty when valid.
    UnicodeString CheckPage(bool allPages);
    TPage Page() const;

    // Installs the contract wizard behind the contract frame of every card.
    static void InstallContractHooks();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    void FormActivate();
    bool FormCloseQuery(int modalResult);
    void FormDestroy();
    bool PCMainChanging(int from, int to);
    void FillLists();
    void SetMaxLengths();
    void LoadVehicle();
    void SetNoContract(bool ticked);
    // Page -1: every page.
    UnicodeString CheckPages(int page);
    // The contract the frame holds, sent before the vehicle; false when the card is to stay open.
    bool SavePendingContract();

    void DataChanged() { Changed = true; }
    void CBMarkChange();
    void CBModelChange();
    void EdNumberChange();
    void EdVINChange();
    void CBNoContractClick();
    void CBAnyCompClick();

    // The stored records as they were before a save the server refused (or that the save created them).
    void KeepStoredVehicle();
    void RestoreRefused();

    bool pauseSet_ = false;
    std::unique_ptr<TVehicle> vehicleBefore_;
    bool vehicleCreated_ = false;
    std::unique_ptr<TContract> contractBefore_;
    bool contractCreated_ = false;
    int unsentBits_ = 0; // the change bits of a vehicle update the server refused
    bool loading_ = false;
};

// Shows the card of the vehicle (0: a new one) when it became Ready and frees it; the modal result,
// or mrNone when it was not shown.
int ShowVehicleEdit(int code);
