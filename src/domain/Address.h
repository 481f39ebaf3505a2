#pragma once
#include "store/Dsusual.h"

#include <cstdint>
#include <set>

// Classifier codes of streets (64-bit).
using TKladrCodes = std::set<int64_t>;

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
    // Entrance, floor and intercom code of a classifier address; empty for a free-text one.
    UnicodeString GetExtAddrString(int32_t code) const;
    bool IsAlterAddr(int32_t code) const;
    // Adds the street code of every address, deleted ones and 0 included.
    void CollectKladrAdresses(TKladrCodes* codes) const;
};
