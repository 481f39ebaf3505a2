#pragma once
#include "domain/Address.h"
#include "domain/People.h"
#include "store/Dsusual.h"

#include <cstdint>

class TContract : public TRec {
public:
    TContract();
    ~TContract() override;

    // Every field and the contents of both slave tables of the source.
    void CopyFrom(const TContract* source);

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

    // The ADDRESS (2250) and PEOPLE (2251) blocks of a contract record, own fields of each row.
    bool SlaveTblToStream(TBaseRec* rec, TStream* stream, const TFldDef& def, TLastCode* last,
                          TRequestType type) const override;
    // Upserts the block's rows into the contract's slave table and adds its change bit.
    size_t BufToSlaveTable(const TBufCursor& buf, TBaseRec* rec, TFldId id, int32_t* changes) override;

    // The contract card; "Отсутствует" for no contract.
    UnicodeString GetMainInfo(int32_t code) const;
    UnicodeString GetMainInfo(const TContract* contract) const;
    // The signer: the person card (asCard) or full name; "Не указан" when nobody signed.
    UnicodeString GetContractedInfo(const TContract* contract, bool asCard) const;
    // Code of the first person, deleted ones too, who signed the contract; 0 when none.
    int32_t GetContracted(const TContract* contract) const;
    // Every code but the system contract's; deleted ones only with withDeleted.
    void GetCodes(TCodes* codes, bool withDeleted) const;
    // The first contract not deleted with exactly this number; never the system contract.
    TContract* FindByNumber(const UnicodeString& number) const;
    bool CheckContractExist(int32_t code) const;

private:
    static TContract* ContractOf(TBaseRec* rec);
};
