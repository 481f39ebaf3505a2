#pragma once
// The person dialog: one person of a vehicle's or contract's people table, written into that table in
// memory. A new person's key comes from the server at once; the person reaches the server with its
// owner's save.
#include "platform/EditDialogs.h"
#include "ui/BaseForm.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TContract;
class TFrAddressInfo;
class TTblPeople;
class TVehicle;

class TFmPeopleEdit : public TFmBase, public TEditState {
    Q_OBJECT
public:
    // Code 0: a new person. One of the owners must be given.
    TFmPeopleEdit(TVehicle* vehicle, int code, TContract* contract);

    TVehicle* Vehicle;
    TContract* Contract;
    int PeopleCode;
    const bool IsNew;
    bool OwnerIsNew = false;
    TTblPeople* PeopleTable = nullptr;

    TPageControl* PageControl = nullptr;
    QLineEdit* EdSurname = nullptr;
    QLineEdit* EdName = nullptr;
    QLineEdit* EdThirdName = nullptr;
    TCheckList* CLBStatus = nullptr;
    QLineEdit* EdMobilePhone = nullptr;
    QLineEdit* EdWorkPhone = nullptr;
    QLineEdit* EdHomePhone = nullptr;
    QPlainTextEdit* MemInfo = nullptr;
    QLineEdit* EdSerial = nullptr;
    QLineEdit* EdGiven = nullptr;
    TFrAddressInfo* Address = nullptr;
    QPushButton* BtSave = nullptr;
    QPushButton* BtCancel = nullptr;

    static constexpr const char* NoOwnerText = "Не указано ТС или договор, к которому привязан человек";

    UnicodeString CheckInput();
    void BtSaveClick();

private:
    void FormCreate();
    void FillFromRecord();
    void SetMaxLengths();
    void DynamicCheckPhone(QLineEdit* edit);
    void CLBStatusClickCheck(int index, bool newState, bool oldState);
    // The vehicle's owner as the edited copy stands now; 0 when there is none.
    int CurrentOwner() const;

    QString phoneHint_;
    int newKey_ = 0; // reserved by a save that failed, used again by the next one
    bool reverting_ = false;
};
