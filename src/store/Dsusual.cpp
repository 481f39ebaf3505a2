/*
 * Keeps records in a map ordered by code, owned through raw pointers, and moves them between
 * tables, streams and received bytes. A block is a 4-byte record count followed by the records:
 * WriteAll and WriteListed produce it, and TTblBlockReader takes it in, driven in one go by
 * BufToTable. New records come from the table's own factory by way of CreateOwnRec. Primary tables
 * wrap the lock-free bodies in their Sync lock, while pseudo tables call them directly. Erasing,
 * clearing and copying change the generation, which tells holders of record pointers to look them
 * up again.
 */
#include "store/Dsusual.h"

#include "platform/Cp1251.h"

#include <atomic>
#include <cstring>
#include <optional>

// The list is built on the first call, so a table constructed during static initialization already
// finds it ready.
std::vector<TTblId>& PrimaryTableIds()
{
    static std::vector<TTblId> ids;
    return ids;
}

// TLockCtr --------------------------------------------------------------------------------

void TLockCtr::ThrowNoSync()
{
    throw Exception("Отсутствует TMultiReadExclusiveWriteSynchronizer");
}

// TTbl ------------------------------------------------------------------------------------

namespace {

// Gives 1 on the first call and never 0 short of wrapping round. Relaxed order is enough, since
// the callers need distinct numbers and no ordering of other memory.
uint64_t NextGeneration()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

TTbl::TTbl(TTblInfo* info)
    : TBaseTbl(info), generation_(NextGeneration())
{
}

void TTbl::NewGeneration()
{
    generation_.store(NextGeneration(), std::memory_order_relaxed);
}

// A virtual call made here would not reach a derived Clear anyway, so the call names its class.
// Tables whose own destructor has already cleared come here with an empty map.
TTbl::~TTbl()
{
    TTbl::Clear();
}

TTbl& TTbl::operator=(const TTbl& source)
{
    CopyFromTable(&source);
    return *this;
}

// Only this table is locked; the caller must keep the source from changing meanwhile.
// CopyFromTable calls the virtual Clear, which takes the same write lock again, so the lock has to
// be re-entrant.
TPrimaryTbl& TPrimaryTbl::operator=(const TPrimaryTbl& source)
{
    TLockCtr lock(Sync, lkWrite);
    CopyFromTable(&source);
    return *this;
}

TRec* TTbl::GetRec(int32_t code) const
{
    // Codes beyond the last one are the common miss while a block loads: no search for them.
    if (Records.empty() || code > Records.LastCode())
        return nullptr;
    auto it = Records.find(code);
    return it == Records.end() ? nullptr : it->second;
}

TRec* TTbl::AddNewRec(int32_t code)
{
    // Created first, as the table's factory may look at the stored record of the code.
    std::unique_ptr<TRec> rec = CreateOwnRec(code);
    // One search serves both the duplicate test and the insertion hint. On a duplicate the new
    // record is freed by its unique_ptr and the stored one stays untouched.
    auto it = Records.lower_bound(code);
    if (it != Records.end() && it->first == code)
        throw Exception("Record with code " + std::to_string(code) + " already exists");
    // The pointer is released only after the insertion, so a failing insertion still frees the
    // record.
    Records.emplace_hint(it, code, rec.get());
    return rec.release();
}

// Turns the factory's base record into an owned keyed one. A null result and a record that is not
// keyed both raise the same error, and the latter is freed on the way out.
std::unique_ptr<TRec> TTbl::CreateOwnRec(int32_t code)
{
    std::unique_ptr<TBaseRec> created(CreateRecInstance(code));
    TRec* rec = created ? created->AsKeyedRec() : nullptr;
    if (!rec)
        throw Exception("Недопустимая запись таблицы");
    created.release();
    return std::unique_ptr<TRec>(rec);
}

// The hint was taken before the factory runs, so a factory must not insert into or erase from
// Records itself.
TTbl::TRecords::iterator TTbl::InsertNewRec(TRecords::iterator hint, int32_t code)
{
    std::unique_ptr<TRec> rec = CreateOwnRec(code);
    auto it = Records.emplace_hint(hint, code, rec.get());
    rec.release();
    return it;
}

TRec* TTbl::AppendNewRec(int32_t code)
{
    std::unique_ptr<TRec> rec = CreateOwnRec(code);
    Records.Append(code, rec.get());
    return rec.release();
}

void TTbl::ThrowMissingRec(const char* missingText, int32_t code)
{
    throw Exception(missingText + std::to_string(code));
}

// A missing code is ignored and keeps the generation. Takes no lock, so for a shared table the
// caller must hold the write lock.
void TTbl::EraseRec(int32_t code)
{
    auto it = Records.find(code);
    if (it == Records.end())
        return;
    TRec* rec = it->second;
    // Unlinked before it is deleted, so the map never holds a pointer to a freed record.
    Records.erase(it);
    NewGeneration();
    delete rec;
}

// The record stays in the map, so pointers to it and the generation remain valid; only EraseRec
// and Clear destroy it.
void TTbl::MarkAsDeleted(int32_t code)
{
    // A table whose lookup answers null for a missing code must not be dereferenced.
    TRec* rec = GetRecSafe(code);
    if (!rec)
        throw Exception(QStringLiteral("Запись не существует ") + QString::number(code));
    rec->Deleted = 1;
}

void TTbl::Clear()
{
    NewGeneration();
    // Until the map is emptied below, its entries point to freed records, so nothing may look into
    // it during the loop.
    for (auto& [code, rec] : Records)
        delete rec;
    Records.clear();
}

int64_t TTbl::GetTableSize() const
{
    int64_t size = 0;
    for (const auto& [code, rec] : Records)
        size += GetRecSize(rec);
    return size;
}

void TTbl::CopyFromTable(const TBaseTbl* source)
{
    // Without this test, copying a table onto itself would clear the source before reading it.
    if (source == this)
        return;
    // Runs before the kind check, so a null source or one of another kind leaves this table empty
    // when the error is raised.
    Clear();
    // Each definition is bound to its own record class: another kind's records cannot be read by it.
    const TTbl* from = dynamic_cast<const TTbl*>(source);
    if (!from || !SameTableKind(*this, *from))
        throw Exception("Недопустимая таблица аргумент");
    for (const auto& [code, rec] : from->Records)
        CopyRec(rec, AddNewRec(code));
}

void TTbl::MakeLink(TRec*)
{
}

// An empty table writes no bytes at all, not even a zero count.
int32_t TTbl::WriteAll(TStream* stream, int32_t mask) const
{
    if (Records.empty())
        return 0;
    const int32_t count = int32_t(Records.size());
    stream->Write(&count, 4);
    for (const auto& [code, rec] : Records)
        RecToStream(rec, stream, mask, nullptr, rtAll);
    return count;
}

// The number of records found is unknown at the start, so a zero count is written first and
// overwritten at the end. With codes 3, 7, 9 and no record 7, a block starting at 100 has its
// records from 104 on and a count of 2. Records follow the order of the list, and a code listed
// twice is written and counted twice.
template <class It> int32_t TTbl::WriteListed(TStream* stream, It first, It last, int32_t mask) const
{
    const int64_t start = stream->Position();
    const int32_t zero = 0;
    stream->Write(&zero, 4);
    int32_t count = 0;
    for (; first != last; ++first) {
        if (TRec* rec = GetRec(*first)) {
            RecToStream(rec, stream, mask, nullptr, rtAll);
            ++count;
        }
    }
    // Nothing was found: the placeholder is cut off again, so the stream ends where it began.
    if (count == 0) {
        stream->SetSize(start);
        stream->SetPosition(start);
        return 0;
    }
    const int64_t end = stream->Position();
    // The buffer address is taken only now, as the writes above may have moved it while the stream
    // grew.
    std::memcpy(stream->Memory() + start, &count, 4);
    stream->SetPosition(end);
    return count;
}

int32_t TTbl::TableToStream(TStream* stream, int32_t mask) const
{
    return WriteAll(stream, mask);
}

int32_t TTbl::TableToStream(TStream* stream, const TCodes* codes, int32_t mask) const
{
    if (!codes)
        return 0;
    return WriteListed(stream, codes->begin(), codes->end(), mask);
}

int32_t TTbl::TableToStream(TStream* stream, const TCodeList& codes, int32_t mask) const
{
    return WriteListed(stream, codes.begin(), codes.end(), mask);
}

// Splits the codes three ways and changes the caller's set: what remains in codes has no record
// here. With records 1, 2, 3 and codes 2, 3, 5 the result is inBoth 2, 3, onlyHere 1 and codes 5.
// The three sets must be different objects, since two are cleared first.
void TTbl::PrepareDBCodes(TCodes* codes, TCodes* onlyHere, TCodes* inBoth, int32_t)
{
    inBoth->clear();
    onlyHere->clear();
    for (const auto& [code, rec] : Records) {
        if (codes->erase(code))
            inBoth->insert(inBoth->end(), code);
        else
            onlyHere->insert(onlyHere->end(), code);
    }
}

size_t TTbl::BufToTable(const TBufCursor& buf, TChangeList* changes)
{
    return BufToTable(buf, changes, {});
}

size_t TTbl::BufToTable(const TBufCursor& buf, TChangeList* changes,
                        const std::function<void(const char*)>& reached)
{
    // The reader holds the write lock of a locked table until this call returns. If a record
    // fails, those read before it stay in the table.
    TTblBlockReader reader(*this, changes);
    reader.Read(buf.Ptr(), buf.Left(), true, reached);
    return reader.Consumed();
}

// TTblBlockReader -------------------------------------------------------------------------

TTblBlockReader::TTblBlockReader(TTbl& table, TChangeList* changes)
    : table_(table), changes_(changes)
{
    // The lock comes before the iterator below, so the map cannot change between the two.
    if (TMultiReadExclusiveWriteSynchronizer* sync = table.TableSync())
        lock_.emplace(sync, lkWrite);
    next_ = table.Records.begin();
}

// The count, the number of records read and the offset survive between calls. If a block of 3 has
// only its first record there, the call returns false with one read, and the next call goes on at
// the second.
bool TTblBlockReader::Read(const char* begin, size_t size, bool whole,
                           const std::function<void(const char*)>& reached)
{
    if (!count_) {
        if (!whole && size < 4)
            return false;
        count_ = TBufCursor(begin, size).GetCount();
        pos_ = 4;
    }
    // A record's key is read where its key entry stands, also in a record too short to hold one: then
    // up to this many bytes beyond its end (a slave record's too) are read along with it.
    constexpr size_t KeyReadAhead = 7;
    while (read_ < *count_) {
        TBufCursor cur(begin + pos_, size - pos_);
        // A record is read once it is all there; before that it waits for more bytes.
        if (!whole) {
            // With an extent of 40 at least 47 bytes must be there. The last record of a block may
            // therefore wait until a call with whole set, and so do bytes that form no record,
            // which raise their error only then.
            const size_t extent = TStreamUtil::RecordExtent(cur);
            if (extent == 0 || cur.Left() < extent + KeyReadAhead)
                return false;
        }
        ReadRecord(cur);
        // Advanced only after the record was read, so after an exception the position still stands
        // at the record that failed.
        ++read_;
        pos_ = size_t(cur.Ptr() - begin);
        if (reached)
            reached(cur.Ptr());
    }
    return true;
}

void TTblBlockReader::ReadRecord(TBufCursor& cur)
{
    TTbl::TRecords& records = table_.Records;
    if (cur.Get<int8_t>(0) != table_.TblInfo->Id)
        throw Exception("Код таблицы не совпадает");
    const int32_t code = TStreamUtil::ReadPK(cur);
    // Blocks come in ascending code order: a code above every stored one is appended, and a stored
    // record is looked for first where the previous one was followed, with no search.
    TRec* rec;
    // With 10, 20, 30 stored and 10, 20, 25, 40 arriving, 10 and 20 are met in step, 25 is
    // inserted before 30 by a search, and 40 is appended.
    auto it = records.Hinted(next_, code);
    if (it != records.end()) {
        rec = it->second;
        next_ = std::next(it);
    } else if (records.empty() || code > records.LastCode()) {
        rec = table_.AppendNewRec(code);
        next_ = records.end();
    } else {
        // Cannot give end(): the map is not empty and the code is not above its last one.
        it = records.lower_bound(code);
        if (it->first != code)
            it = table_.InsertNewRec(it, code);
        rec = it->second;
        next_ = std::next(it);
    }
    int32_t bits = 0;
    try {
        cur.Skip(table_.BufToRec(cur, rec, &bits));
    } catch (...) {
        // A second key entry may have been stored before a later field failed.
        rec->Code = code;
        throw;
    }
    // The map key and the record's own code must agree, so a record whose bytes changed its code
    // gets the old one back before the block is refused.
    if (rec->Code != code) {
        rec->Code = code;
        ThrowFormatError();
    }
    if (changes_)
        changes_->push_back(TChangeItem{code, bits | foMain});
}

// TPrimaryTbl -----------------------------------------------------------------------------

TPrimaryTbl::TPrimaryTbl(TTblInfo* info)
    : TTbl(info), Sync(new TMultiReadExclusiveWriteSynchronizer)
{
    PrimaryTableIds().push_back(info->Id);
}

TPrimaryTbl::~TPrimaryTbl()
{
    // Must precede the deletion of Sync, which it locks. The base destructor clears once more, but
    // without a lock.
    TPrimaryTbl::Clear();
    delete Sync;
    Sync = nullptr;
}

void TPrimaryTbl::Clear()
{
    TLockCtr lock(Sync, lkWrite);
    TTbl::Clear();
}

void TPrimaryTbl::GetCodes(TCodes* codes, bool withDeleted) const
{
    TLockCtr lock(Sync, lkRead);
    codes->clear();
    // Codes come in ascending order, so the end is the right hint for each insertion.
    for (const auto& [code, rec] : Records)
        if (withDeleted || !rec->IsDeleted())
            codes->insert(codes->end(), code);
}

int32_t TPrimaryTbl::TableToStream(TStream* stream, int32_t mask) const
{
    // Held over the whole block, so the count written first still matches the records after it.
    TLockCtr lock(Sync, lkRead);
    return TTbl::TableToStream(stream, mask);
}

int32_t TPrimaryTbl::TableToStream(TStream* stream, const TCodes* codes, int32_t mask) const
{
    TLockCtr lock(Sync, lkRead);
    return TTbl::TableToStream(stream, codes, mask);
}

int32_t TPrimaryTbl::TableToStream(TStream* stream, const TCodeList& codes, int32_t mask) const
{
    TLockCtr lock(Sync, lkRead);
    return TTbl::TableToStream(stream, codes, mask);
}

bool TPrimaryTbl::ForeignLinksReady(int32_t)
{
    return true;
}

namespace {

[[noreturn]] void ThrowNoSuchRecord(int32_t code, const UnicodeString& table)
{
    throw Exception(QStringLiteral("Попытка передачи несуществующей записи: ") + QString::number(code)
                    + QStringLiteral(" в таблице ") + table);
}

constexpr int32_t NewRecordCode = -50;

} // namespace

void TPrimaryTbl::UpdRecToStream(int32_t code, TStream* stream, int32_t mask, TLastCode* last,
                                 TRequestType type) const
{
    // One lock covers lookup and writing, so the record cannot be erased under the lock in
    // between.
    TLockCtr lock(Sync, lkRead);
    TRec* rec = GetRec(code);
    if (!rec)
        ThrowNoSuchRecord(code, TblInfo->Name);
    RecToStream(rec, stream, mask, last, type);
}

// Writes the caller's object, not the stored one; the table is only asked whether the code exists.
// A record carrying NewRecordCode is not in the table yet, so it skips both lookup and lock.
void TPrimaryTbl::UpdRecToStream(TRec* rec, TStream* stream, int32_t mask, TLastCode* last,
                                 TRequestType type) const
{
    if (!rec)
        throw Exception("Отсутствует запись");
    const int32_t code = rec->Code;
    if (code == NewRecordCode) {
        RecToStream(rec, stream, mask, last, type);
        return;
    }
    TLockCtr lock(Sync, lkRead);
    if (!GetRec(code))
        ThrowNoSuchRecord(code, TblInfo->Name);
    RecToStream(rec, stream, mask, last, type);
}

AnsiString TPrimaryTbl::GetDescription() const
{
    return ToCp1251(TblInfo->Description);
}

// TDictTbl --------------------------------------------------------------------------------

TDictTbl::TDictTbl(TTblInfo* info)
    : TPrimaryTbl(info)
{
}

TDictTbl::~TDictTbl()
{
    // The records go first, while the definition still exists; then the definition.
    TPrimaryTbl::Clear();
    // The base destructors still run after this, so they must not use TblInfo.
    delete TblInfo;
    TblInfo = nullptr;
}

// The text is converted into a new string while the lock is held, so the result does not depend on
// the row afterwards.
UnicodeString TDictTbl::GetValue(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    TDictRec* rec = dynamic_cast<TDictRec*>(GetRecSafe(code));
    if (!rec)
        throw Exception("Недопустимая запись таблицы");
    return FromCp1251(rec->VALUE);
}

// TPseudoTbl ------------------------------------------------------------------------------

TPseudoTbl::TPseudoTbl(TTblInfo* info)
    : TTbl(info)
{
}

TPseudoTbl::~TPseudoTbl()
{
    TPseudoTbl::Clear();
}

void TPseudoTbl::Clear()
{
    TTbl::Clear();
}

int32_t TPseudoTbl::TableToStream(TStream* stream, int32_t mask) const
{
    return TTbl::TableToStream(stream, mask);
}

int32_t TPseudoTbl::TableToStream(TStream* stream, const TCodes* codes, int32_t mask) const
{
    return TTbl::TableToStream(stream, codes, mask);
}

int32_t TPseudoTbl::TableToStream(TStream* stream, const TCodeList& codes, int32_t mask) const
{
    return TTbl::TableToStream(stream, codes, mask);
}

// Replaces the contents of codes, as the primary table's version does, but without a lock: the
// caller must keep other threads away.
void TPseudoTbl::GetCodes(TCodes* codes, bool withDeleted) const
{
    codes->clear();
    for (const auto& [code, rec] : Records)
        if (withDeleted || !rec->IsDeleted())
            codes->insert(codes->end(), code);
}

AnsiString TPseudoTbl::GetDescription() const
{
    return ToCp1251(TblInfo->Description);
}
