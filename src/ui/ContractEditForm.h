#pragma once
// The contract wizard: contract, client, financial details, the contract's vehicles, its people and
// further information, written into a contract object held by the vehicle card's contract frame.
// Nothing reaches the server from here but the lock, the uniqueness check and new keys.
#include "platform/EditDialogs.h"
#include "ui/BaseForm.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TContract;
class TFrAddressInfo;
class TFrPeopleList;
class TFrPeopleSelect;
class TFrVehicleList;
class TPTblVehicleLite;
class TcxDateEdit;

class TFmContractEdit : public TFmBase, public TEditState {
    Q_OBJECT
public:
    enum TPage { pgContract, pgCompany, pgPeople, pgFinance, pgVehicle, pgPeopleList, pgInfo };

    // lockHeld: an earlier confirmed run keeps the contract's lock; this run takes none and gives
    // none back.
    TFmContractEdit(TContract* contract, bool isNew, bool lockHeld = false);
    ~TFmContractEdit() override;

    TContract* EditContract = nullptr;
    bool IsNew = false;
    bool LockHeld = false;
    std::unique_ptr<TPTblVehicleLite> VehicleLite;

    QStackedWidget* PCMain = nullptr;
    QLineEdit* EdNumber = nullptr;
    TcxDateEdit* DtDeal = nullptr;
    TcxDateEdit* DtDateStart = nullptr;
    QRadioButton* CBUL = nullptr;
    QRadioButton* CBFL = nullptr;
    TFrPeopleSelect* FrPeople = nullptr;
    TFrPeopleSelect* CompanyPeople = nullptr;
    QLineEdit* EdName = nullptr;
    QLineEdit* EdPhone = nullptr;
    TFrAddressInfo* Address = nullptr;
    QLineEdit* EdAccount = nullptr;
    QLineEdit* EdAccountBank = nullptr;
    QLineEdit* EdCorrAccount = nullptr;
    QLineEdit* EdCorrBank = nullptr;
    QLineEdit* EdBIK = nullptr;
    QLineEdit* EdINN = nullptr;
    QLineEdit* EdOKPO = nullptr;
    QLineEdit* EdOKONH = nullptr;
    TFrVehicleList* VehicleList = nullptr;
    QLabel* PnPeople = nullptr;
    TFrPeopleList* PeopleList = nullptr;
    QPlainTextEdit* MemInfo = nullptr;
    QPushButton* BtCancel = nullptr;
    QPushButton* BtPrev = nullptr;
    QPushButton* BtNext = nullptr;
    QPushButton* BtAdd = nullptr;
    int NumberTag = 0; // 1 once the server confirmed the typed number is unique
    int PhoneTag = 0;  // 1 once the operator typed in the phone box

    TPage Page() const;
    void BtNextClick();
    void BtPrevClick();
    void BtAddClick();
    UnicodeString CheckPage();
    // The address text anew: a dialog opened from the wizard may have changed the address table.
    void FormActivate();

private:
    void FormCreate();
    void FillFromRecord();
    void SetMaxLengths();
    void ShowPage(TPage page);
    void DtDealPropertiesChange();
    void DynamicCheckPhone();
    bool CheckSigner(TFrPeopleSelect* frame);
    // The phone list in its stored form; false with the refusal appended to `errors`.
    bool NormalisePhone(UnicodeString& errors);
    QString phoneHint_;
    bool keptLock_ = false;
};

// One wizard run as the contract frame of the vehicle card asks for it: true when confirmed.
bool RunContractWizard(TContract* contract, bool isNew, bool lockHeld);
