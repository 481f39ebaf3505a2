#pragma once
#include "domain/Address.h"
#include "domain/People.h"
#include "store/Dsusual.h"

#include <cstdint>

class TContract : public TRec {
public:
    TContract();
    ~TContract() override;

    TTblAddress* GetTblAddress() const { return ADDRESS; }
    TTblPeople* GetTblPeople() const { return PEOPLE; }

    TDateTime DATE_DEAL = 0.0;
    TDateTime DATE_START = 0.0;
    AnsiString COMPANY_NAME;  // non-empty: the client is a legal entity
    AnsiString PHONE;
    int32_t CODE_ADDRESS = 0; // an address of the contract's own ADDRESS table
    AnsiString ACCOUNT_BANK;
    AnsiString CORR_BANK;
    AnsiString BIK;
    AnsiString INN;
    AnsiString ACCOUNT;
    AnsiString CORR_ACCOUNT;
    AnsiString OKPO;
    AnsiString OKONH;
    AnsiString CONTRACT_NUMBER;
    AnsiString INFO;
    TTblAddress* ADDRESS = nullptr;  // owned
    TTblPeople* PEOPLE = nullptr;    // owned

private:
    TContract(const TContract&) = delete;
    TContract& operator=(const TContract&) = delete;
};

class TTblContract : public TPrimaryTbl {
public:
    TTblContract();
    ~TTblContract() override;

    TContract* CreateRecInstance(int32_t code) override;
    TContract* GetRecSafe(int32_t code) const override;

    // Slave blocks of fields 2250 (addresses) and 2251 (people) inside a contract record.
    bool SlaveTblToStream(TBaseRec* rec, TStream* stream, const TFldDef& def, TLastCode* last,
                          TRequestType type) const override;
    size_t BufToSlaveTable(const TBufCursor& buf, TBaseRec* rec, TFldId id, int32_t* changes) override;
};
