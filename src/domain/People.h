#pragma once
#include "store/Dsusual.h"

#include <QStringList>

#include <cstdint>

// Role bits of a person.
using TPeopleStatus = int32_t;
constexpr TPeopleStatus psOwner = 1;
constexpr TPeopleStatus psDriver = 2;
constexpr TPeopleStatus psContracted = 4;

// "Водитель, Владелец, Заключивший договор" for the bits set; "Отсутствует" for none.
UnicodeString GetPeopleStatusText(TPeopleStatus status);
// The role texts of the bits 1, 2 and 4: item i stands for the bit 1 << i.
void FillPeopleStatusList(QStringList* list);

// Definition of the PEOPLE slave table (table 30), shared by vehicles and contracts.
class TTblPeopleInfo : public TTblInfo {
public:
    TTblPeopleInfo();
};

class TPeople : public TPeopleRec {
public:
    TPeople();
    ~TPeople() override;

    AnsiString INFO;
    TPeopleStatus STATUS = 0;
    AnsiString WORK_PHONE;
    AnsiString HOME_PHONE;
    AnsiString MOBILE_PHONE;
    int32_t CODE_ADDRESS = 0;   // an address of the same vehicle or contract
    int32_t CODE_OBJECT = 0;
    int32_t CODE_CONTRACT = 0;
    AnsiString PASSPORT;
    AnsiString PASSPORT_GIVEN;  // field "PASSPORT_GIVEN " (with the blank)
};

// People of one vehicle or contract.
class TTblPeople : public TTbl {
public:
    explicit TTblPeople(TTblInfo* info);
    ~TTblPeople() override;

    TPeople* CreateRecInstance(int32_t code) override;
    TPeople* GetRecSafe(int32_t code) const override;

    // The tag-formatted card of a person: roles, name, note and phones; "Неизвестно" for null.
    UnicodeString GetMainInfo(const TPeople* person) const;
    // Appends the card of every person not deleted, in ascending code.
    void GetMainInfoList(QStringList* list) const;
    void GetCodes(TCodes* codes, bool withDeleted) const;
    // STATUS of the person; 0 for a code the table does not hold.
    TPeopleStatus GetStatus(int32_t code) const;
};
