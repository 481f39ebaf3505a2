#pragma once
#include "store/Dsbase.h"

#include <cstdint>
#include <vector>

// A row of a protocol: a code and the UTC time it was recorded.
class TProtRec : public TBaseRec {
public:
    TProtRec();
    explicit TProtRec(int32_t code);
    ~TProtRec() override;
    TProtRec* AsProtRec() noexcept override { return this; }

    TDateTime Time = 0.0;
};

using TProtRecList = std::vector<TProtRec*>;

// A protocol that only grows: rows are kept in arrival order (ascending codes and times), appended
// from the server in portions and written in portions after the reader's last code.
class TProtTbl : public TBaseTbl {
public:
    explicit TProtTbl(TTblInfo* info);
    ~TProtTbl() override;
    // Copies the source's rows (CopyFromTable). Declared so that assigning one protocol table to
    // another never copies the owning row pointers themselves.
    TProtTbl& operator=(const TProtTbl& source);
    using TBaseTbl::operator=;

    void Clear() override;
    int64_t GetTableSize() const override;
    void CopyFromTable(const TBaseTbl* source) override;
    bool IsProtTbl() const override { return true; }

    // Appends the records of a table block; codes already held are appended again. A table that
    // keeps more than its rows (the OBD values' latest values) reads its blocks itself.
    virtual size_t BufToTable(const TBufCursor& buffer);
    // Writes the rows after lastCode (request type 1) or every row (type 0); raises lastCode to the
    // newest code written. Returns the number of rows written; nothing at all is written for none.
    int32_t TableToStream(TStream* stream, int32_t& lastCode, TRequestType requestType) const;

    // The first row after the row with the given code; for code 0 the first row of the current
    // local day. Null when nothing follows.
    TProtRec* GetRecAfterCode(int32_t code) const;
    // Position of the newest row with the code, or end().
    TProtRecList::const_iterator GetIterByCode(int32_t code) const;

    const TProtRecList& GetRecords() const { return Records; }
    size_t GetCount() const { return Records.size(); }

protected:
    // A protocol only grows: a row's code is not 0 and not below the newest row held (a code may
    // come again). Anything else raises "Ошибка в формате" before the row is made.
    void CheckNextKey(int32_t key) const;
    // The factory of a protocol's rows: a new row of the code, after the key check.
    template <class R> R* NewRec(int32_t code, const char* recName)
    {
        AcceptNewKey(code, recName, true);
        return new R(code);
    }

    TProtRecList Records;  // owned, oldest first

private:
    TProtTbl(const TProtTbl&) = delete;
};
