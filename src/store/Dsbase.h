#pragma once
// Table framework: field and table definitions, the record base classes and the
// definition-driven table base that writes, reads, copies and sizes any record.
//
// Binding a field to its record member
// ------------------------------------
// A table definition lists one TFldDef per field. Build each with MakeFld, which checks at
// compile time that the member's C++ type fits the field type:
//
//     Info->Fields.push_back(MakeFld<ftInt>("CODE_OBJECT", 0, &TVehicle::Code, 2000, foMain));
//     Info->Fields.push_back(MakeFld<ftString>("AUTO_REG_NUMBER", 10, &TVehicle::AUTO_REG_NUMBER,
//                                              2012, foMain));
//     Info->Fields.push_back(MakeFld<ftInt>("DELETED", 0, &TVehicle::Deleted, 2015, foMain));
//     Info->Fields.push_back(MakeFld<ftSlave>("EVENT", 0, &TVehicle::EVENT, 2051, foEvent));
//
//   ftInt, ftLink       -> int32_t          ftDouble, ftDateTime -> double (TDateTime)
//   ftString            -> AnsiString       ftCodes              -> TCodes
//   ftInt64             -> int64_t          ftBinData            -> TBinData
//   ftSlave             -> a table derived from TBaseTbl, held by value or by pointer
//
// Members inherited from TBaseRec/TRec (Code, Deleted) bind the same way (&TVehicle::Code names
// TBaseRec::Code). The binding keeps the member pointer and a typed accessor, so the generic
// codec reaches any field of a record of the table's own record class by its definition alone:
// Def.Member.Addr(rec) gives the member's address, Def.Value<T>(rec) a checked typed reference,
// Def.Member.Slave(rec) the slave table. A record handed to a table must be of the record class
// its definition was bound to (or derived from it).
#include "platform/RWSync.h"
#include "platform/Types.h"
#include "store/Dspool.h"
#include "store/Dsstreamutil.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

enum TTblId : int32_t {
    tiNone = 0,
    tiDeviceType = 1,
    tiAutoMark = 2,
    tiAutoModel = 3,
    tiEventType = 6,
    tiOtherInfo = 7,
    tiVehicle = 20,
    tiComputer = 21,
    tiContract = 22,
    tiEmployee = 23,
    tiPeople = 30,
    tiAddress = 31,
    tiEvent = 40,
    tiMove = 41,
    tiObd = 42,
    tiVehicleLite = 100,
};

using TFldId = int32_t; // 16 bits on the wire

enum TFldType : int32_t {
    ftInt = 1,
    ftDouble = 2,
    ftDateTime = 3,
    ftString = 4,
    ftCodes = 6,
    ftLink = 7,
    ftInt64 = 8,
    ftSlave = 9,
    ftBinData = 10,
};

// Group bits of fields; the same bits are change bits and writer masks.
enum TFldOption : int32_t {
    foMain = 1,
    foEvent = 2,
    foMove = 4,
    foObd = 8,
    foPeople = 16,
    foComputer = 32,
    foAddress = 64,
    foAll = 4095,   // mask only: every group
    foNew = 4096,   // mask only: record created on this workstation
    foPassword = 8192,
};

// One changed record as the views receive it.
struct TChangeItem {
    int32_t Code = 0;
    int32_t Changes = 0; // TFldOption bits
    bool operator==(const TChangeItem&) const = default;
};
using TChangeList = std::vector<TChangeItem>;

// Last codes of one vehicle's protocol tables (0 = none); the protocol writers raise them.
struct TLastCode {
    int32_t Event = 0;
    int32_t Move = 0;
    int32_t Obd = 0;
};

enum TRequestType : int32_t {
    rtAll = 0,       // every row
    rtAfterLast = 1, // the rows after the last code
};

class TBaseRec;
class TBaseTbl;

// C++ type held by a field of the given type (ftSlave has none: any TBaseTbl-derived table).
template <TFldType T> struct TFldValue;
template <> struct TFldValue<ftInt> { using Type = int32_t; };
template <> struct TFldValue<ftLink> { using Type = int32_t; };
template <> struct TFldValue<ftDouble> { using Type = double; };
template <> struct TFldValue<ftDateTime> { using Type = TDateTime; };
template <> struct TFldValue<ftString> { using Type = AnsiString; };
template <> struct TFldValue<ftCodes> { using Type = TCodes; };
template <> struct TFldValue<ftInt64> { using Type = int64_t; };
template <> struct TFldValue<ftBinData> { using Type = TBinData; };

// Binding of a field to a data member of a record class.
class TFldMember {
public:
    TFldMember() = default;

    // Address of the member inside rec (null for a slave field: use Slave).
    void* Addr(TBaseRec* rec) const
    {
        // The member lies at the same distance from the TBaseRec part of every record of the
        // bound class (no virtual bases): learnt from the first record, then added directly,
        // which spares the codec an indirect call per field.
        const ptrdiff_t offset = std::atomic_ref<ptrdiff_t>(offset_).load(std::memory_order_relaxed);
        if (offset != UnknownOffset)
            return reinterpret_cast<char*>(rec) + offset;
        return Learn(rec);
    }
    const void* Addr(const TBaseRec* rec) const { return Addr(const_cast<TBaseRec*>(rec)); }
    // The slave table a slave field holds (null when the record holds none).
    TBaseTbl* Slave(const TBaseRec* rec) const { return slave_(*this, const_cast<TBaseRec*>(rec)); }
    bool IsBound() const { return addr_ != nullptr; }

    // Binds a member of record class R; the field type is checked against the member type.
    template <TFldType T, class R, class M> static TFldMember Bind(M R::*member);

private:
    template <class R, class M> static void* AddrOf(const TFldMember& m, TBaseRec* rec)
    {
        M R::*p;
        std::memcpy(&p, m.storage_, sizeof p);
        return &(static_cast<R*>(rec)->*p);
    }
    template <class R, class M> static TBaseTbl* SlaveOf(const TFldMember& m, TBaseRec* rec)
    {
        M R::*p;
        std::memcpy(&p, m.storage_, sizeof p);
        if constexpr (std::is_pointer_v<M>)
            return static_cast<R*>(rec)->*p;
        else
            return &(static_cast<R*>(rec)->*p);
    }
    static void* NoAddr(const TFldMember&, TBaseRec*) { return nullptr; }
    void* Learn(TBaseRec* rec) const
    {
        void* addr = addr_(*this, rec);
        if (addr)
            std::atomic_ref<ptrdiff_t>(offset_).store(
                reinterpret_cast<char*>(addr) - reinterpret_cast<char*>(rec), std::memory_order_relaxed);
        return addr;
    }

    static constexpr ptrdiff_t UnknownOffset = PTRDIFF_MIN;
    static TBaseTbl* NoSlave(const TFldMember&, TBaseRec*) { return nullptr; }

    alignas(void*) unsigned char storage_[2 * sizeof(void*)] = {};
    void* (*addr_)(const TFldMember&, TBaseRec*) = nullptr;
    alignas(std::atomic_ref<ptrdiff_t>::required_alignment) mutable ptrdiff_t offset_ = UnknownOffset;
    TBaseTbl* (*slave_)(const TFldMember&, TBaseRec*) = nullptr;
};

// One field definition.
class TFldDef {
public:
    TFldDef(const UnicodeString& name, TFldType type, int32_t size, const TFldMember& member, TFldId id,
            TFldOption option);

    // Checked typed reference to the field's member in rec.
    template <class V> V& Value(TBaseRec* rec) const;
    template <class V> const V& Value(const TBaseRec* rec) const;

    UnicodeString Name;
    TFldType Type;
    int32_t Size;
    TFldMember Member;
    TFldId Id;
    TFldOption Option;
};

// A field definition whose binding is checked at compile time (see the top of this file).
template <TFldType T, class R, class M>
TFldDef MakeFld(const UnicodeString& name, int32_t size, M R::*member, TFldId id, TFldOption option)
{
    return TFldDef(name, T, size, TFldMember::Bind<T>(member), id, option);
}
template <TFldType T, class R, class M>
TFldDef MakeFld(const char* name, int32_t size, M R::*member, TFldId id, TFldOption option)
{
    return TFldDef(UnicodeString::fromUtf8(name), T, size, TFldMember::Bind<T>(member), id, option);
}

struct TFldPlan;

// How the readers of one table class decode the fields of its records, worked out once from the
// definition (see TBaseTbl::BufToRec). Copying a definition leaves the copy's plan to be made anew.
class TFldPlanSlot {
public:
    TFldPlanSlot() = default;
    TFldPlanSlot(const TFldPlanSlot&) noexcept {}
    TFldPlanSlot& operator=(const TFldPlanSlot&) noexcept { return *this; }
    ~TFldPlanSlot();

    const TFldPlan* Get() const noexcept { return plan_.load(std::memory_order_acquire); }
    // Publishes plan unless another reader was first; gives the plan that stands.
    const TFldPlan* Publish(const TFldPlan* plan) const noexcept;

private:
    mutable std::atomic<const TFldPlan*> plan_{nullptr};
};

// One table definition. Never changes after its table is constructed.
class TTblInfo {
public:
    explicit TTblInfo(TTblId id);

    // The definition with that id; an unknown id raises "Неизвестное поле " + id.
    const TFldDef& GetFldDefById(TFldId id) const;
    // Position-hinted lookup; null when the table does not define the id.
    const TFldDef* FindFldDef(TFldId id, unsigned hint) const
    {
        if (hint != 0 && hint < Fields.size() && Fields[hint].Id == id)
            return &Fields[hint];
        return SearchFldDef(id);
    }
    const TFldDef* SearchFldDef(TFldId id) const;

    TTblId Id;
    UnicodeString Name;
    UnicodeString Description;
    UnicodeString KeyName;
    std::vector<TFldDef> Fields;
    TFldPlanSlot Plan;
};

// Records --------------------------------------------------------------------------------

class TRec;
class TProtRec;

class TBaseRec {
public:
    // Inline: a table load makes records by the hundred thousand.
    explicit TBaseRec(int32_t code) : Code(code) {}
    virtual ~TBaseRec();
    int32_t GetCode() const { return Code; }

    // Records live in the record pool (see Dspool.h); the virtual destructor hands delete the size.
    static void* operator new(size_t size) { return RecPool::Allocate(size); }
    static void operator delete(void* block, size_t size) noexcept { RecPool::Release(block, size); }
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    // The record as a keyed-table record, or null: cheaper than a cross cast.
    virtual TRec* AsKeyedRec() noexcept { return nullptr; }
    // The record as a protocol row, or null.
    virtual TProtRec* AsProtRec() noexcept { return nullptr; }

    int32_t Code; // -50 marks a new record awaiting its key
};

class TRec : public TBaseRec {
public:
    TRec() : TBaseRec(0) {}
    explicit TRec(int32_t code) : TBaseRec(code) {}
    bool IsDeleted() const { return Deleted != 0; }
    TRec* AsKeyedRec() noexcept override { return this; }

    int32_t Deleted = 0;
};

class TPeopleRec : public TRec {
public:
    TPeopleRec();
    explicit TPeopleRec(int32_t code);
    // "Last First Third", each part trimmed, as UTF-16.
    UnicodeString GetFullName() const;

    AnsiString FIRST_NAME;
    AnsiString LAST_NAME;
    AnsiString THIRD_NAME;
};

// Table base -----------------------------------------------------------------------------

class TBaseTbl {
public:
    // A null definition raises "Не задан описатель полей таблицы". The definition is not owned.
    explicit TBaseTbl(TTblInfo* info);
    TBaseTbl(const TBaseTbl&) = delete;
    // Copies the source's records into this table (CopyFromTable).
    TBaseTbl& operator=(const TBaseTbl& source);
    virtual ~TBaseTbl();

    TTblId GetTblId() const { return TblInfo->Id; }

    virtual const TFldDef* GetFldDef(TFldId id, unsigned hint) const;
    // Writes one slave-table block of rec; false when it had nothing to write.
    virtual bool SlaveTblToStream(TBaseRec* rec, TStream* stream, const TFldDef& def, TLastCode* last,
                                  TRequestType type) const;
    virtual int64_t GetTableSize() const = 0;
    virtual void CopyFromTable(const TBaseTbl* source) = 0;
    virtual void Clear() = 0;
    virtual void CopyRec(const TBaseRec* source, TBaseRec* target) const;
    virtual TBaseRec* CreateRecInstance(int32_t code) = 0;
    virtual bool IsProtTbl() const = 0;
    virtual void RecToStream(TBaseRec* rec, TStream* stream, int32_t mask, TLastCode* last,
                             TRequestType type) const;
    // Reads one record at buf into rec; gives the bytes consumed. changes may be null.
    virtual size_t BufToRec(const TBufCursor& buf, TBaseRec* rec, int32_t* changes);
    virtual size_t BufToSlaveTable(const TBufCursor& buf, TBaseRec* rec, TFldId id, int32_t* changes);
    virtual void UpdateMaxKey(unsigned code);

    // Appends one field entry; false when a slave table wrote nothing and the entry was taken back.
    bool FieldToStream(TBaseRec* rec, TStream* stream, const TFldDef& def, TLastCode* last,
                       TRequestType type) const;
    // Bytes of the record's values (no headers).
    int64_t GetRecSize(const TBaseRec* rec) const;

    // Field access by id, for code that moves values between controls and any table's records. The
    // record must be of the table's own record class. An id the table does not define raises
    // "Неизвестное поле " + id, a field of another type "Недопустимый тип поля " + id; setters take no
    // lock and notify no view.
    int32_t GetFldStrSize(TFldId id) const;
    UnicodeString GetFldStr(const TBaseRec* rec, TFldId id) const;
    int32_t GetFldInt(const TBaseRec* rec, TFldId id) const;        // int32 and link fields
    int64_t GetFldInt64(const TBaseRec* rec, TFldId id) const;
    TDateTime GetFldDateTime(const TBaseRec* rec, TFldId id) const;
    TCodes GetFldCodeSet(const TBaseRec* rec, TFldId id) const;     // a copy
    // A text longer than the size limit raises "Превышена длина строки. Максимальная длина " + limit.
    void SetFldStr(TBaseRec* rec, TFldId id, const UnicodeString& value) const;
    void SetFldInt(TBaseRec* rec, TFldId id, int32_t value) const;
    void SetFldInt64(TBaseRec* rec, TFldId id, int64_t value) const;
    void SetFldDateTime(TBaseRec* rec, TFldId id, TDateTime value) const;
    void SetFldCodeSet(TBaseRec* rec, TFldId id, TCodes value) const;

    TTblInfo* TblInfo;

protected:
    // The key check every record factory makes: code 0 raises "Не задан первичный ключ при создании "
    // + recName; a positive code raises the table's highest key when countKey is set.
    void AcceptNewKey(int32_t code, const char* recName, bool countKey);

private:
    // This table class's field plan (made from rec's layout on first use); null when none fits.
    const TFldPlan* FieldPlan(TBaseRec* rec) const;
    // Reads one field entry at p the general way (by its definition); gives the position after it.
    const char* ReadFieldEntry(const char* p, const char* end, TBaseRec* rec, unsigned k, int32_t& bits,
                               int32_t* changes);
    // The definition of a field id of one of the accepted types (a second type 0 accepts one only).
    const TFldDef& AccessDef(TFldId id, TFldType type, TFldType other = TFldType(0)) const;
};

// True when both tables read their records through one definition kind: the same table id and
// the same field ids and types in the same order.
bool SameTableKind(const TBaseTbl& a, const TBaseTbl& b);

template <TFldType T, class R, class M> TFldMember TFldMember::Bind(M R::*member)
{
    static_assert(std::is_base_of_v<TBaseRec, R>, "a field binds a member of a record class");
    static_assert(sizeof(member) <= sizeof(storage_), "member pointer too large");
    TFldMember m;
    std::memcpy(m.storage_, &member, sizeof member);
    if constexpr (T == ftSlave) {
        using Tbl = std::remove_pointer_t<M>;
        static_assert(std::is_base_of_v<TBaseTbl, Tbl>, "ftSlave binds a table derived from TBaseTbl");
        m.addr_ = &NoAddr;
        m.slave_ = &SlaveOf<R, M>;
    } else {
        static_assert(std::is_same_v<M, typename TFldValue<T>::Type>,
                      "member type does not fit the field type");
        m.addr_ = &AddrOf<R, M>;
        m.slave_ = &NoSlave;
    }
    return m;
}

[[noreturn]] void ThrowFieldTypeMismatch(const TFldDef& def);

template <class V> bool FldTypeHolds(TFldType type)
{
    switch (type) {
    case ftInt: case ftLink: return std::is_same_v<V, int32_t>;
    case ftDouble: case ftDateTime: return std::is_same_v<V, double>;
    case ftString: return std::is_same_v<V, AnsiString>;
    case ftCodes: return std::is_same_v<V, TCodes>;
    case ftInt64: return std::is_same_v<V, int64_t>;
    case ftBinData: return std::is_same_v<V, TBinData>;
    default: return false;
    }
}

template <class V> V& TFldDef::Value(TBaseRec* rec) const
{
    if (!FldTypeHolds<V>(Type))
        ThrowFieldTypeMismatch(*this);
    return *static_cast<V*>(Member.Addr(rec));
}

template <class V> const V& TFldDef::Value(const TBaseRec* rec) const
{
    if (!FldTypeHolds<V>(Type))
        ThrowFieldTypeMismatch(*this);
    return *static_cast<const V*>(Member.Addr(rec));
}
