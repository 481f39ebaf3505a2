#pragma once
#include "store/Dsusual.h"

#include <cstdint>

// Definition of the ADDRESS slave table (table 31), shared by vehicles and contracts.
class TTblAddressInfo : public TTblInfo {
public:
    TTblAddressInfo();
};

class TAddressRec : public TRec {
public:
    TAddressRec();
    ~TAddressRec() override;

    int64_t STREET_KLADR = 0;  // classifier code of the street; 0 when none
    AnsiString BUILDING_NUMBER;
    AnsiString BOX_NUMBER;
    AnsiString PORCH;
    AnsiString FLOOR_NUM;
    AnsiString LOCK_CODE;
    AnsiString ALTER_ADR;      // the address as free text
    double X = 0.0;
    double Y = 0.0;
};

// Addresses of one vehicle or contract.
class TTblAddress : public TTbl {
public:
    explicit TTblAddress(TTblInfo* info);
    ~TTblAddress() override;

    TAddressRec* CreateRecInstance(int32_t code) override;
    TAddressRec* GetRecSafe(int32_t code) const override;

    // One line: the street text (from the classifier, may be empty) with the house parts, else
    // the free text, else "Неизвестно".
    UnicodeString GetAddrString(int32_t code, const UnicodeString& streetText) const;
};
