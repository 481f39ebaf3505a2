#pragma once
// One person for the contract wizard: chosen from the owner's people (then read-only) or typed in,
// checked and added to the owner's people table under a key from the server.
#include "platform/Components.h"
#include "platform/Types.h"

#include <cstdint>

class QGroupBox;
class QLineEdit;
class QPushButton;
class TContract;
class TTblPeople;
class TVehicle;

class TFrPeopleSelect : public TFrame {
    Q_OBJECT
public:
    TFrPeopleSelect(QObject* owner, QWidget* parent, const QString& name = QStringLiteral("FrPeopleSelect"));

    TTblPeople* PeopleTable = nullptr;
    int32_t PeopleCode = 0;
    TVehicle* Vehicle = nullptr;
    TContract* Contract = nullptr;
    bool PassportRequired = false;

    QGroupBox* GBMain = nullptr;
    QLineEdit* EdSurname = nullptr;
    QLineEdit* EdName = nullptr;
    QLineEdit* EdThirdName = nullptr;
    QPushButton* BtPeopleSelect = nullptr;
    QLineEdit* EdPhone = nullptr;
    QGroupBox* GBPassport = nullptr;
    QLineEdit* EdSerial = nullptr;
    QLineEdit* EdGiven = nullptr;

    static constexpr const char* NoOwnerText = "Не указано ТС или договор, к которому привязан человек";

    void SetOwner(TVehicle* vehicle, TContract* contract, int32_t code);
    bool IsEmpty() const;
    UnicodeString CheckInput();
    UnicodeString CheckAndAdd();
    void ShowPerson();
    void BtPeopleSelectClick();

private:
    void DynamicCheckPhone();

    QString phoneHint_;
    int newKey_ = 0; // reserved by an addition that failed, used again by the next one
};
