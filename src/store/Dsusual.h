#pragma once
// Keyed tables: the record map, the locked primary tables, dictionaries, pseudo tables and
// the scoped lock holder.
#include "store/Dsbase.h"
#include "store/Dsrecmap.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Ids of the primary tables in the order of their construction (the table registry's TableList).
// Every primary-table constructor appends its id; nothing removes single ids.
std::vector<TTblId>& PrimaryTableIds();

enum TLockKind : int32_t {
    lkNone = 0,
    lkRead = 1,
    lkWrite = 2,
};

// Scoped holder of a table lock: kind 1 reads, 2 writes, anything else acquires nothing.
class TLockCtr {
public:
    // A null synchronizer raises "Отсутствует TMultiReadExclusiveWriteSynchronizer".
    TLockCtr(TMultiReadExclusiveWriteSynchronizer* sync, int32_t kind)
        : Kind(lkNone), Sync(sync)
    {
        if (!sync)
            ThrowNoSync();
        if (kind == lkRead)
            sync->BeginRead();
        else if (kind == lkWrite)
            sync->BeginWrite();
        else
            return;
        Kind = kind;
    }
    ~TLockCtr()
    {
        if (Kind == lkRead)
            Sync->EndRead();
        else if (Kind == lkWrite)
            Sync->EndWrite();
        Kind = lkNone;
    }
    TLockCtr(const TLockCtr&) = delete;
    TLockCtr& operator=(const TLockCtr&) = delete;

    int32_t Kind;
    TMultiReadExclusiveWriteSynchronizer* Sync;

private:
    [[noreturn]] static void ThrowNoSync();
};

// Records keyed by code in ascending order; the table owns them.
class TTbl : public TBaseTbl {
public:
    using TRecords = TRecMap;

    explicit TTbl(TTblInfo* info);
    ~TTbl() override;
    // Records are owned: a table is copied record by record (operator=), never constructed as a copy.
    TTbl(const TTbl&) = delete;
    TTbl& operator=(const TTbl& source);
    using TBaseTbl::operator=;

    // The stored record, or null. Takes no lock.
    TRec* GetRec(int32_t code) const;
    // Changes whenever a stored record object may have been destroyed or replaced (erase, clear,
    // copy); adding records and reading blocks into stored ones keep it. Values are unique over all
    // tables, so an equal value also means the same table: a record pointer taken at an equal
    // generation is still the table's record of its code.
    uint64_t Generation() const { return generation_.load(std::memory_order_relaxed); }
    // Creates the record through CreateRecInstance and inserts it; a held code raises
    // "Record with code <code> already exists".
    TRec* AddNewRec(int32_t code);
    void EraseRec(int32_t code);
    void MarkAsDeleted(int32_t code);

    int64_t GetTableSize() const override;
    void CopyFromTable(const TBaseTbl* source) override;
    void Clear() override;
    bool IsProtTbl() const override { return false; }

    virtual void MakeLink(TRec* rec);
    // Table blocks; each gives the number of records written (0 writes nothing).
    virtual int32_t TableToStream(TStream* stream, int32_t mask) const;
    virtual int32_t TableToStream(TStream* stream, const TCodes* codes, int32_t mask) const;
    virtual int32_t TableToStream(TStream* stream, const TCodeList& codes, int32_t mask) const;
    // The stored record of the table's class, or an error in the table's own words.
    virtual TRec* GetRecSafe(int32_t code) const = 0;
    virtual void PrepareDBCodes(TCodes* codes, TCodes* onlyHere, TCodes* inBoth, int32_t unused);

    // Reads a table block into this table; gives the bytes consumed. changes may be null.
    size_t BufToTable(const TBufCursor& buf, TChangeList* changes);
    // The same, telling `reached` after each record how far the reading has got (so that a large
    // answer can be given back as it is read).
    size_t BufToTable(const TBufCursor& buf, TChangeList* changes,
                      const std::function<void(const char*)>& reached);

    // Code that erases from or replaces in Records directly must call NewGeneration.
    TRecords Records;
    void NewGeneration();

protected:
    friend class TTblBlockReader;

    // How a keyed table's record factory works.
    struct TRecFactory {
        TLockKind Lock = lkNone;  // lkWrite: holds the table's own lock while it makes the record
        bool CountKey = true;     // a positive code raises the table's highest key
    };
    // The factory every keyed table shares: a new record of class R after the key check, filled as
    // a copy of the stored record of the same code, if there is one.
    template <class R> R* NewRec(int32_t code, const char* recName, TRecFactory how);
    // The default factory as an overload, not a default argument: clang cannot use the nested
    // struct's member initializers before the class is complete.
    template <class R> R* NewRec(int32_t code, const char* recName)
    {
        return NewRec<R>(code, recName, TRecFactory{});
    }
    // The stored record of the code as R; a missing one raises missingText followed by the code.
    template <class R> R* FindRecSafe(int32_t code, const char* missingText) const
    {
        auto* rec = dynamic_cast<R*>(GetRec(code));
        if (!rec)
            ThrowMissingRec(missingText, code);
        return rec;
    }
    [[noreturn]] static void ThrowMissingRec(const char* missingText, int32_t code);

    // The lock that guards the records, if the table has one.
    virtual TMultiReadExclusiveWriteSynchronizer* TableSync() const { return nullptr; }
    std::unique_ptr<TRec> CreateOwnRec(int32_t code);
    // Inserts a new record of a code not held, at the position lower_bound gave.
    TRecords::iterator InsertNewRec(TRecords::iterator hint, int32_t code);
    // Appends a new record of a code above every stored one.
    TRec* AppendNewRec(int32_t code);
    // Lock-free bodies shared by the locked and unlocked variants.
    int32_t WriteAll(TStream* stream, int32_t mask) const;
    template <class It> int32_t WriteListed(TStream* stream, It first, It last, int32_t mask) const;

private:
    // Read without the table's lock, as GetRec is.
    std::atomic<uint64_t> generation_;
};

// Reads one table block into a table record by record, also while the block's bytes are still
// arriving: each call reads the records that lie whole in the bytes there so far. A locked table is
// write-locked from the reader's making to its end, so that nobody sees the records in between; the
// record factory and the slave readers then re-enter the lock cheaply.
class TTblBlockReader {
public:
    TTblBlockReader(TTbl& table, TChangeList* changes);
    TTblBlockReader(const TTblBlockReader&) = delete;
    TTblBlockReader& operator=(const TTblBlockReader&) = delete;

    // begin is the block's first byte, the same on every call; size the bytes there so far. With
    // `whole` they are all the block's bytes, and what cannot be read from them is a format error.
    // `reached` (may be empty) is told after each record how far the reading has got. True once the
    // block's last record is read.
    bool Read(const char* begin, size_t size, bool whole,
              const std::function<void(const char*)>& reached = {});
    bool Done() const { return count_ && read_ == *count_; }
    // Bytes of the block read so far.
    size_t Consumed() const { return pos_; }

private:
    void ReadRecord(TBufCursor& cur);

    TTbl& table_;
    TChangeList* changes_;
    std::optional<TLockCtr> lock_;
    std::optional<size_t> count_;
    size_t read_ = 0;
    size_t pos_ = 0;
    TTbl::TRecords::iterator next_;  // where the record after the previous one would stand
};

template <class R> R* TTbl::NewRec(int32_t code, const char* recName, TRecFactory how)
{
    std::optional<TLockCtr> lock;
    if (how.Lock != lkNone)
        lock.emplace(TableSync(), how.Lock);
    AcceptNewKey(code, recName, how.CountKey);
    auto rec = std::make_unique<R>();
    rec->Code = code;
    if (TRec* stored = GetRec(code))
        CopyRec(stored, rec.get());
    return rec.release();
}

// Top-level table of the data container, guarded by its own re-entrant lock.
class TPrimaryTbl : public TTbl {
public:
    explicit TPrimaryTbl(TTblInfo* info);
    ~TPrimaryTbl() override;
    TPrimaryTbl(const TPrimaryTbl&) = delete;
    // Copies the records under this table's write lock; each table keeps its own lock.
    TPrimaryTbl& operator=(const TPrimaryTbl& source);
    using TBaseTbl::operator=;

    void Clear() override;
    void GetCodes(TCodes* codes, bool withDeleted) const;
    int32_t TableToStream(TStream* stream, int32_t mask) const override;
    int32_t TableToStream(TStream* stream, const TCodes* codes, int32_t mask) const override;
    int32_t TableToStream(TStream* stream, const TCodeList& codes, int32_t mask) const override;

    virtual bool ForeignLinksReady(int32_t unused);
    virtual void UpdRecToStream(int32_t code, TStream* stream, int32_t mask, TLastCode* last,
                                TRequestType type) const;
    virtual void UpdRecToStream(TRec* rec, TStream* stream, int32_t mask, TLastCode* last,
                                TRequestType type) const;

    TTblId GetID() const { return TblInfo->Id; }
    AnsiString GetDescription() const;

    TMultiReadExclusiveWriteSynchronizer* Sync;

protected:
    TMultiReadExclusiveWriteSynchronizer* TableSync() const override { return Sync; }
};

// Dictionary row: a code, the deleted flag and its value text.
class TDictRec : public TRec {
public:
    TDictRec() = default;
    explicit TDictRec(int32_t code) : TRec(code) {}

    AnsiString VALUE;
};

// Primary table of dictionary rows. Owns (and frees) the definition given to it.
class TDictTbl : public TPrimaryTbl {
public:
    explicit TDictTbl(TTblInfo* info);
    ~TDictTbl() override;
    using TBaseTbl::operator=;

    // VALUE of the row as UTF-16; a missing code fails as GetRecSafe fails.
    UnicodeString GetValue(int32_t code) const;
};

// Keyed table that a dialog fills for itself; no lock.
class TPseudoTbl : public TTbl {
public:
    explicit TPseudoTbl(TTblInfo* info);
    ~TPseudoTbl() override;
    using TBaseTbl::operator=;

    void Clear() override;
    int32_t TableToStream(TStream* stream, int32_t mask) const override;
    int32_t TableToStream(TStream* stream, const TCodes* codes, int32_t mask) const override;
    int32_t TableToStream(TStream* stream, const TCodeList& codes, int32_t mask) const override;
    void GetCodes(TCodes* codes, bool withDeleted) const;

    TTblId GetID() const { return TblInfo->Id; }
    AnsiString GetDescription() const;
};
