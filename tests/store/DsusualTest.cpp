#include "TestTables.h"

#include "platform/Cp1251.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

using namespace testtables;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes StreamBytes(const TStream& s)
{
    return Bytes(s.Memory(), s.Memory() + s.Size());
}

TDictRec* AddDict(TTbl& tbl, int32_t code, const char* value, int32_t deleted = 0)
{
    auto* rec = static_cast<TDictRec*>(tbl.AddNewRec(code));
    rec->VALUE = value;
    rec->Deleted = deleted;
    return rec;
}

// Device-type record of code c with a one-letter VALUE, as hand-written bytes.
Bytes DictRecord(uint8_t c, char letter)
{
    return {0x01, 0x03, 0x00, 0x64, 0x00, 0x01, c, 0, 0, 0, 0x65, 0x00, 0x04, 0x01, 0, 0, 0, uint8_t(letter),
            0x66, 0x00, 0x01, 0, 0, 0, 0};
}

// A protocol-like table that is not keyed, to feed CopyFromTable a table of another kind.
class TOtherTbl : public TBaseTbl {
public:
    explicit TOtherTbl(TTblInfo* info) : TBaseTbl(info) {}
    int64_t GetTableSize() const override { return 0; }
    void CopyFromTable(const TBaseTbl*) override {}
    void Clear() override {}
    TBaseRec* CreateRecInstance(int32_t code) override { return new TBaseRec(code); }
    bool IsProtTbl() const override { return true; }
};

} // namespace

TEST(Tbl, AddGetEraseAndDuplicates)
{
    TTestDictTbl tbl;
    EXPECT_EQ(tbl.GetRec(3), nullptr);
    EXPECT_TRUE(tbl.Records.empty());
    TRec* rec = tbl.AddNewRec(3);
    EXPECT_EQ(tbl.GetRec(3), rec);
    EXPECT_EQ(rec->Code, 3);
    EXPECT_EQ(ErrorOf([&] { tbl.AddNewRec(3); }), "Record with code 3 already exists");
    EXPECT_EQ(tbl.Records.size(), 1u);
    EXPECT_EQ(tbl.GetRec(3), rec);
    tbl.EraseRec(99);
    EXPECT_EQ(tbl.Records.size(), 1u);
    tbl.MarkAsDeleted(3);
    EXPECT_TRUE(rec->IsDeleted());
    EXPECT_EQ(ErrorOf([&] { tbl.MarkAsDeleted(4); }), "Несуществующий тип устройства 4");
    tbl.EraseRec(3);
    EXPECT_EQ(tbl.GetRec(3), nullptr);
    EXPECT_FALSE(tbl.IsProtTbl());
}

TEST(Tbl, GetCodesWithAndWithoutDeleted)
{
    TTestDictTbl tbl;
    AddDict(tbl, 1, "a");
    AddDict(tbl, 2, "b", 1);
    AddDict(tbl, 3, "c");
    TCodes codes{77};
    tbl.GetCodes(&codes, false);
    EXPECT_EQ(codes, (TCodes{1, 3}));
    tbl.GetCodes(&codes, true);
    EXPECT_EQ(codes, (TCodes{1, 2, 3}));
    EXPECT_EQ(tbl.GetValue(2), "b");
    EXPECT_EQ(ErrorOf([&] { tbl.GetValue(5); }), "Несуществующий тип устройства 5");
    EXPECT_EQ(tbl.GetID(), tiDeviceType);
    EXPECT_EQ(tbl.GetDescription(), ToCp1251(QStringLiteral("типов устройств")));
}

TEST(Tbl, CopyFromTable)
{
    TTestDictTbl src;
    AddDict(src, 2, "x");
    AddDict(src, 1, "y", 1);
    TTestDictTbl dst;
    AddDict(dst, 9, "old");
    static_cast<TBaseTbl&>(dst) = src;
    ASSERT_EQ(dst.Records.size(), 2u);
    EXPECT_EQ(dst.GetRecSafe(2)->VALUE, "x");
    EXPECT_TRUE(dst.GetRecSafe(1)->IsDeleted());
    EXPECT_NE(dst.GetRec(2), src.GetRec(2));
    EXPECT_EQ(src.Records.size(), 2u);

    TTestDictTbl empty;
    dst.CopyFromTable(&empty);
    EXPECT_TRUE(dst.Records.empty());

    AddDict(dst, 4, "z");
    std::unique_ptr<TTblInfo> info(MakeDictInfo());
    TOtherTbl other(info.get());
    EXPECT_EQ(ErrorOf([&] { dst.CopyFromTable(&other); }), "Недопустимая таблица аргумент");
    EXPECT_TRUE(dst.Records.empty());
    // A keyed table of another kind: its records are not the ones this definition reads.
    TTestOwnerTbl owners;
    owners.AddNewRec(3);
    AddDict(dst, 4, "z");
    EXPECT_EQ(ErrorOf([&] { dst.CopyFromTable(&owners); }), "Недопустимая таблица аргумент");
    EXPECT_TRUE(dst.Records.empty());
    EXPECT_EQ(ErrorOf([&] { owners.CopyFromTable(&src); }), "Недопустимая таблица аргумент");
    EXPECT_TRUE(owners.Records.empty());

    dst.CopyFromTable(&src);
    dst.CopyFromTable(&dst); // onto itself: unchanged
    EXPECT_EQ(dst.Records.size(), 2u);
}

// A caller keeps a record pointer while the generation stays: it must change with every operation
// that can destroy a record object, and only then, so that the pointers stay usable.
TEST(Tbl, GenerationChangesWheneverARecordMayBeDestroyed)
{
    TTestDictTbl source;
    AddDict(source, 1, "s");
    Bytes block{2, 0, 0, 0};
    for (auto [c, l] : {std::pair{1, 'N'}, {5, 'M'}}) {
        Bytes r = DictRecord(uint8_t(c), l);
        block.insert(block.end(), r.begin(), r.end());
    }
    const std::vector<std::tuple<const char*, bool, std::function<void(TTestDictTbl&)>>> cases{
        {"erase", true, [](TTestDictTbl& t) { t.EraseRec(1); }},
        {"clear", true, [](TTestDictTbl& t) { t.Clear(); }},
        {"copy", true, [&](TTestDictTbl& t) { t.CopyFromTable(&source); }},
        {"assign", true, [&](TTestDictTbl& t) { static_cast<TPrimaryTbl&>(t) = source; }},
        {"add", false, [](TTestDictTbl& t) { AddDict(t, 7, "n"); }},
        {"erase missing", false, [](TTestDictTbl& t) { t.EraseRec(9); }},
        {"mark deleted", false, [](TTestDictTbl& t) { t.MarkAsDeleted(2); }},
        {"read block", false,
         [&](TTestDictTbl& t) { t.BufToTable(TBufCursor(block.data(), block.size()), nullptr); }},
    };
    for (const auto& [name, changes, op] : cases) {
        TTestDictTbl tbl;
        TRec* one = AddDict(tbl, 1, "a");
        AddDict(tbl, 2, "b");
        const uint64_t before = tbl.Generation();
        op(tbl);
        EXPECT_EQ(tbl.Generation() != before, changes) << name;
        if (!changes) {
            EXPECT_EQ(tbl.GetRec(1), one) << name;
        }
    }
    // No two tables share a generation: an equal one also names the same table.
    TTestDictTbl a, b;
    EXPECT_NE(a.Generation(), b.Generation());
    a.Clear();
    EXPECT_NE(a.Generation(), b.Generation());
}

TEST(Tbl, PrepareDBCodes)
{
    TTestDictTbl tbl;
    for (int c : {1, 2, 5})
        AddDict(tbl, c, "v");
    TCodes codes{2, 3, 5, 8}, onlyHere{99}, inBoth{98};
    tbl.PrepareDBCodes(&codes, &onlyHere, &inBoth, 0);
    EXPECT_EQ(inBoth, (TCodes{2, 5}));
    EXPECT_EQ(onlyHere, (TCodes{1}));
    EXPECT_EQ(codes, (TCodes{3, 8}));
}

TEST(TableBlock, ListedRecordsAndEmptyBlocks)
{
    TTestDictTbl tbl;
    AddDict(tbl, 1, "A");
    AddDict(tbl, 2, "B");

    TStream s;
    s.Write("\xEE", 1);
    EXPECT_EQ(tbl.TableToStream(&s, TCodeList{2, 7, 1, 2}, foMain), 3);
    Bytes expected{0xEE, 3, 0, 0, 0};
    for (auto [c, l] : {std::pair{2, 'B'}, {1, 'A'}, {2, 'B'}}) {
        const Bytes r = DictRecord(uint8_t(c), l);
        expected.insert(expected.end(), r.begin(), r.end());
    }
    EXPECT_EQ(StreamBytes(s), expected);
    EXPECT_EQ(s.Position(), s.Size());

    TStream set;
    const TCodes codes{2, 1};
    EXPECT_EQ(tbl.TableToStream(&set, &codes, foMain), 2);
    Bytes ascending{2, 0, 0, 0};
    for (auto [c, l] : {std::pair{1, 'A'}, {2, 'B'}}) {
        const Bytes r = DictRecord(uint8_t(c), l);
        ascending.insert(ascending.end(), r.begin(), r.end());
    }
    EXPECT_EQ(StreamBytes(set), ascending);

    TStream none;
    none.Write("ab", 2);
    const TCodes absent{5, 6};
    EXPECT_EQ(tbl.TableToStream(&none, &absent, foMain), 0);
    EXPECT_EQ(tbl.TableToStream(&none, nullptr, foMain), 0);
    EXPECT_EQ(tbl.TableToStream(&none, TCodeList{}, foMain), 0);
    EXPECT_EQ(StreamBytes(none), (Bytes{'a', 'b'}));
    EXPECT_EQ(none.Position(), 2);

    TTestDictTbl empty;
    TStream e;
    EXPECT_EQ(empty.TableToStream(&e, foMain), 0);
    EXPECT_EQ(e.Size(), 0);
}

TEST(TableBlock, ReaderUpdatesStoredRecordsAndReportsChanges)
{
    TTestDictTbl tbl;
    TChangeList changes{{77, 4097}};
    const Bytes zero{0, 0, 0, 0};
    EXPECT_EQ(tbl.BufToTable(TBufCursor(zero.data(), zero.size()), &changes), 4u);
    EXPECT_TRUE(tbl.Records.empty());

    TRec* stored = AddDict(tbl, 2, "old");
    Bytes block{2, 0, 0, 0};
    for (auto [c, l] : {std::pair{2, 'N'}, {3, 'M'}}) {
        Bytes r = DictRecord(uint8_t(c), l);
        block.insert(block.end(), r.begin(), r.end());
    }
    block[block.size() - 4] = 1; // the second record arrives deleted
    EXPECT_EQ(tbl.BufToTable(TBufCursor(block.data(), block.size()), &changes), block.size());
    EXPECT_EQ(tbl.GetRec(2), stored);
    EXPECT_EQ(tbl.GetRecSafe(2)->VALUE, "N");
    EXPECT_TRUE(tbl.GetRecSafe(3)->IsDeleted());
    EXPECT_EQ(changes, (TChangeList{{77, 4097}, {2, 1}, {3, 1}}));

    // A record that carries its key twice keeps the code it is stored under.
    const Bytes twice{1, 0, 0, 0,                                  // one record
                      0x01, 0x02, 0x00,                            // table 1, two entries
                      0x64, 0x00, 0x01, 0x03, 0, 0, 0,             // key 3
                      0x64, 0x00, 0x01, 0x09, 0, 0, 0};            // key again, 9
    EXPECT_EQ(ErrorOf([&] { tbl.BufToTable(TBufCursor(twice.data(), twice.size()), nullptr); }),
              "Ошибка в формате");
    EXPECT_EQ(tbl.GetRecSafe(3)->Code, 3);
    EXPECT_EQ(tbl.GetRec(9), nullptr);
    // Also when an entry after the second key is broken: the second key is refused before it.
    const Bytes twiceThenBroken{1, 0, 0, 0,                        // one record
                                0x01, 0x03, 0x00,                  // table 1, three entries
                                0x64, 0x00, 0x01, 0x03, 0, 0, 0,   // key 3
                                0x64, 0x00, 0x01, 0x00, 0, 0, 0,   // key again, 0
                                0x65, 0x00, 0x0C};                 // VALUE of no known type
    const TBufCursor broken(twiceThenBroken.data(), twiceThenBroken.size());
    EXPECT_EQ(ErrorOf([&] { tbl.BufToTable(broken, nullptr); }), "Ошибка в формате");
    EXPECT_EQ(tbl.GetRecSafe(3)->Code, 3);

    Bytes other = block;
    other[4] = 2;
    EXPECT_EQ(ErrorOf([&] { tbl.BufToTable(TBufCursor(other.data(), other.size()), nullptr); }),
              "Код таблицы не совпадает");
}

// The reader guesses each record's place from the one before: blocks in any order, into tables holding
// records below, between and above the codes received, leave every record in its place, and a
// record above all stored ones is followed by the right records afterwards.
TEST(TableBlock, RecordsInAnyOrderFindTheirPlaces)
{
    const struct {
        std::vector<int> stored;
        std::vector<int> received;
    } cases[] = {
        {{}, {1, 2, 3}},
        {{}, {5, 1, 6, 2}},
        {{3}, {5, 1, 6}},
        {{2, 4, 8}, {1, 2, 3, 9, 10}},
        {{2, 4, 8}, {9, 4, 1, 8, 20, 3}},
        {{10, 20}, {30, 25, 40}},
    };
    for (const auto& c : cases) {
        TTestDictTbl tbl;
        for (int code : c.stored)
            AddDict(tbl, code, "s");
        Bytes block{uint8_t(c.received.size()), 0, 0, 0};
        for (int code : c.received) {
            const Bytes r = DictRecord(uint8_t(code), char('A' + code));
            block.insert(block.end(), r.begin(), r.end());
        }
        TChangeList changes;
        ASSERT_EQ(tbl.BufToTable(TBufCursor(block.data(), block.size()), &changes), block.size());
        std::vector<int> expected = c.stored;
        expected.insert(expected.end(), c.received.begin(), c.received.end());
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        std::vector<int> held;
        for (const auto& [code, rec] : tbl.Records) {
            held.push_back(code);
            EXPECT_EQ(rec->Code, code);
        }
        EXPECT_EQ(held, expected);
        for (int code : c.received)
            EXPECT_EQ(tbl.GetRecSafe(code)->VALUE, std::string(1, char('A' + code))) << code;
        ASSERT_EQ(changes.size(), c.received.size());
        for (size_t i = 0; i < changes.size(); ++i)
            EXPECT_EQ(changes[i].Code, c.received[i]);
    }
}

// Every cut of a valid block, and counts that promise more than is there, fail cleanly.
TEST(TableBlock, ReaderNeverPassesTheReceivedBytes)
{
    TTestOwnerTbl src;
    for (int code : {1, 2}) {
        auto* rec = static_cast<TTestOwnerRec*>(src.AddNewRec(code));
        rec->NAME = "name";
        rec->GROUPS = {1, 2};
        rec->CODE_COMPUTER = {5};
        rec->People->AddNewRec(10 + code);
    }
    TStream s;
    ASSERT_EQ(src.TableToStream(&s, foAll), 2);
    const Bytes full = StreamBytes(s);
    for (size_t cut = 0; cut < full.size(); ++cut) {
        // A copy of exactly the cut length, so that the sanitizers see any read beyond it.
        std::unique_ptr<uint8_t[]> part(new uint8_t[cut + 1]);
        std::copy(full.begin(), full.begin() + long(cut), part.get());
        TTestOwnerTbl dst;
        EXPECT_EQ(ErrorOf([&] { dst.BufToTable(TBufCursor(part.get(), cut), nullptr); }), "Ошибка в формате")
            << "cut at " << cut;
    }
    TTestOwnerTbl dst;
    EXPECT_EQ(dst.BufToTable(TBufCursor(full.data(), full.size()), nullptr), full.size());

    Bytes huge = full;
    huge[3] = 0x7F; // count 0x7F000002 records
    EXPECT_EQ(ErrorOf([&] { dst.BufToTable(TBufCursor(huge.data(), huge.size()), nullptr); }), "Ошибка в формате");
    huge[3] = 0x80; // negative count
    EXPECT_EQ(ErrorOf([&] { dst.BufToTable(TBufCursor(huge.data(), huge.size()), nullptr); }), "Ошибка в формате");
}

TEST(PrimaryTbl, UpdRecToStreamAndRegistry)
{
    const size_t before = PrimaryTableIds().size();
    {
        TTestDictTbl tbl;
        ASSERT_EQ(PrimaryTableIds().size(), before + 1);
        EXPECT_EQ(PrimaryTableIds().back(), tiDeviceType);
        TDictRec* rec = AddDict(tbl, 5, "ABC");

        TStream byCode;
        tbl.UpdRecToStream(5, &byCode, foMain, nullptr, rtAll);
        EXPECT_EQ(byCode.Size(), 27);
        TStream s;
        EXPECT_EQ(ErrorOf([&] { tbl.UpdRecToStream(6, &s, foMain, nullptr, rtAll); }),
                  "Попытка передачи несуществующей записи: 6 в таблице DEVICE_TYPE");

        TDictRec edited(5);
        edited.VALUE = "XYZ";
        TStream given;
        tbl.UpdRecToStream(&edited, &given, foMain, nullptr, rtAll);
        EXPECT_EQ(Bytes(given.Memory() + 17, given.Memory() + 20), (Bytes{'X', 'Y', 'Z'}));
        EXPECT_EQ(rec->VALUE, "ABC");

        TDictRec fresh(-50);
        fresh.VALUE = "N";
        TStream n;
        tbl.UpdRecToStream(&fresh, &n, foMain, nullptr, rtAll);
        EXPECT_EQ(n.Memory()[6], 0xCE);
        TDictRec stray(-51);
        EXPECT_EQ(ErrorOf([&] { tbl.UpdRecToStream(&stray, &n, foMain, nullptr, rtAll); }),
                  "Попытка передачи несуществующей записи: -51 в таблице DEVICE_TYPE");
    }
    // A destroyed table stays in the list.
    EXPECT_EQ(PrimaryTableIds().size(), before + 1);
}

TEST(PseudoTbl, UnlockedTableAndUnregistered)
{
    const size_t before = PrimaryTableIds().size();
    class TLite : public TPseudoTbl {
    public:
        TLite() : TPseudoTbl(MakeDictInfo()) {}
        ~TLite() override { TPseudoTbl::Clear(); delete TblInfo; }
        TBaseRec* CreateRecInstance(int32_t code) override { return new TDictRec(code); }
        TRec* GetRecSafe(int32_t code) const override { return GetRec(code); }
    } lite;
    EXPECT_EQ(PrimaryTableIds().size(), before);
    lite.AddNewRec(1);
    lite.AddNewRec(2)->Deleted = 1;
    TCodes codes{0, 2, 99};   // what the set held before is gone
    lite.GetCodes(&codes, false);
    EXPECT_EQ(codes, TCodes{1});
    lite.GetCodes(&codes, true);
    EXPECT_EQ(codes, (TCodes{1, 2}));
    TStream s;
    EXPECT_EQ(lite.TableToStream(&s, foMain), 2);
    EXPECT_EQ(lite.GetID(), tiDeviceType);
    lite.Clear();
    EXPECT_TRUE(lite.Records.empty());
}

TEST(LockCtr, ScopedHolderAndReentryThroughTables)
{
    EXPECT_EQ(ErrorOf([] { TLockCtr l(nullptr, lkRead); }), "Отсутствует TMultiReadExclusiveWriteSynchronizer");

    TMultiReadExclusiveWriteSynchronizer sync;
    {
        TLockCtr none(&sync, 7);
        EXPECT_EQ(none.Kind, lkNone);
        TLockCtr read(&sync, lkRead);
        TLockCtr write(&sync, lkWrite); // sole reader may write
        EXPECT_EQ(write.Kind, lkWrite);
    }
    std::atomic<bool> got{false};
    std::thread t([&] { TLockCtr w(&sync, lkWrite); got = true; });
    t.join();
    EXPECT_TRUE(got);

    // The owner's read-locked writer calls its slave writer, which takes the read lock again;
    // the write-locked slave reader runs inside the table-block reader.
    TTestOwnerTbl tbl;
    auto* rec = static_cast<TTestOwnerRec*>(tbl.AddNewRec(1));
    rec->People->AddNewRec(2);
    TStream s;
    {
        TLockCtr outer(tbl.Sync, lkWrite);
        EXPECT_EQ(tbl.TableToStream(&s, foPeople), 1);
        TTestOwnerTbl back;
        TLockCtr outerBack(back.Sync, lkRead);
        back.BufToTable(TBufCursor(s.Memory(), size_t(s.Size())), nullptr);
        EXPECT_NE(back.GetRecSafe(1)->People->GetRec(2), nullptr);
    }
}

TEST(LockCtr, WriterOfAnotherThreadWaitsForTheReader)
{
    TTestDictTbl tbl;
    std::mutex m;
    std::condition_variable cv;
    bool started = false, cleared = false;
    std::thread writer;
    {
        TLockCtr read(tbl.Sync, lkRead);
        AddDict(tbl, 1, "a");
        writer = std::thread([&] {
            {
                std::lock_guard<std::mutex> g(m);
                started = true;
            }
            cv.notify_all();
            tbl.Clear();
            {
                std::lock_guard<std::mutex> g(m);
                cleared = true;
            }
            cv.notify_all();
        });
        // Once the writer runs, a writer that does not wait for this reader ends at once; one that
        // waits never reports while the read lock is held.
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return started; });
        EXPECT_FALSE(cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return cleared; }));
        lock.unlock();
        EXPECT_NE(tbl.GetRec(1), nullptr);
    }
    writer.join();
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(tbl.Records.empty());
}

namespace {

// A dictionary whose factory and lookup are the shared ones, with the factory's setting open to the test.
class TFactoryTbl : public TDictTbl {
public:
    TFactoryTbl() : TDictTbl(MakeDictInfo()) {}
    TDictRec* CreateRecInstance(int32_t code) override { return NewRec<TDictRec>(code, "TDictRec", How); }
    TDictRec* GetRecSafe(int32_t code) const override { return FindRecSafe<TDictRec>(code, "Нет строки "); }
    void UpdateMaxKey(unsigned code) override { MaxKeys.push_back(code); }

    TRecFactory How;
    std::vector<unsigned> MaxKeys;
};

} // namespace

TEST(RecFactory, KeyCheckCountedKeysCopiesAndLookup)
{
    TFactoryTbl tbl;
    EXPECT_EQ(ErrorOf([&] { tbl.AddNewRec(0); }), "Не задан первичный ключ при создании TDictRec");
    AddDict(tbl, 5, "five", 1);
    AddDict(tbl, -3, "new");
    tbl.How.CountKey = false;
    AddDict(tbl, 9, "nine");
    EXPECT_EQ(tbl.MaxKeys, std::vector<unsigned>{5u});

    // A record made for a stored code starts as its copy.
    std::unique_ptr<TDictRec> copy(tbl.CreateRecInstance(5));
    EXPECT_EQ(copy->Code, 5);
    EXPECT_EQ(copy->VALUE, "five");
    EXPECT_EQ(copy->Deleted, 1);

    EXPECT_EQ(tbl.GetRecSafe(9)->VALUE, "nine");
    EXPECT_EQ(ErrorOf([&] { tbl.GetRecSafe(7); }), "Нет строки 7");
}

TEST(RecFactory, WriteLockSettingWaitsForAReaderOfAnotherThread)
{
    TFactoryTbl tbl;
    tbl.How.Lock = lkWrite;
    std::atomic<bool> made{false};
    std::thread maker;
    {
        TLockCtr read(tbl.Sync, lkRead);
        maker = std::thread([&] { delete tbl.CreateRecInstance(1); made = true; });
        for (int i = 0; i < 100; ++i)
            std::this_thread::yield();
        EXPECT_FALSE(made);
    }
    maker.join();
    EXPECT_TRUE(made);

    // The factory's own thread may hold the lock already: the lock is re-entrant.
    TLockCtr write(tbl.Sync, lkWrite);
    EXPECT_NE(AddDict(tbl, 2, "b"), nullptr);
}

namespace {

// Two owner records with every field type and a slave person each, as their table writes them.
Bytes OwnerBlock()
{
    TTestOwnerTbl src;
    for (int code : {1, 2}) {
        auto* rec = static_cast<TTestOwnerRec*>(src.AddNewRec(code));
        rec->NAME = code == 1 ? "first" : "second";
        rec->GROUPS = {1, 2};
        rec->CODE_COMPUTER = {5};
        static_cast<TPeopleRec*>(rec->People->AddNewRec(10 + code))->LAST_NAME = "Иванов";
    }
    TStream s;
    src.TableToStream(&s, foAll);
    return StreamBytes(s);
}

Bytes WrittenOut(const TTbl& tbl)
{
    TStream s;
    tbl.TableToStream(&s, foAll);
    return StreamBytes(s);
}

} // namespace

// A block that arrives byte by byte reads into the same table, with the same errors, as when it is
// there whole; each record is read as soon as its last byte is there, not later.
TEST(TableBlock, ReadingWhileTheBlockArrivesEqualsReadingItWhole)
{
    const Bytes good = OwnerBlock();
    const size_t firstEnd = 4 + TStreamUtil::RecordExtent(TBufCursor(good.data() + 4, good.size() - 4));
    ASSERT_GT(firstEnd, 4u);
    const struct {
        const char* what;
        std::function<void(Bytes&)> spoil;
        bool firstStays = true;
    } cases[] = {
        {"well formed", [](Bytes&) {}},
        {"second record of another table", [firstEnd](Bytes& b) { b[firstEnd] = 0x15; }},
        {"second record's key field of no known type", [firstEnd](Bytes& b) { b[firstEnd + 5] = 0x0C; }},
        {"one record more than there is", [](Bytes& b) { b[0] = 3; }},
        // Its key is read from the bytes after it, where a key entry would stand.
        {"first record without fields",
         [firstEnd](Bytes& b) {
             b.erase(b.begin() + 7, b.begin() + long(firstEnd));
             b[5] = b[6] = 0;
         },
         false},
    };
    for (const auto& c : cases) {
        Bytes block = good;
        c.spoil(block);
        TTestOwnerTbl whole;
        const std::string wholeError =
            ErrorOf([&] { whole.BufToTable(TBufCursor(block.data(), block.size()), nullptr); });

        TTestOwnerTbl piecewise;
        std::string error = "<no error>";
        try {
            TTblBlockReader reader(piecewise, nullptr);
            bool done = false;
            for (size_t n = 0; n <= block.size() && !done; ++n) {
                done = reader.Read(reinterpret_cast<const char*>(block.data()), n, false);
                EXPECT_LE(reader.Consumed(), n) << c.what;
                if (!c.firstStays)
                    continue;
                if (n >= firstEnd + 7)
                    EXPECT_GE(piecewise.Records.size(), 1u) << c.what << ": record 1 is all there at " << n;
                else
                    EXPECT_EQ(piecewise.Records.size(), 0u) << c.what << " at " << n;
            }
            EXPECT_TRUE(reader.Read(reinterpret_cast<const char*>(block.data()), block.size(), true));
            EXPECT_EQ(reader.Consumed(), block.size()) << c.what;
        } catch (const Exception& e) {
            error = e.Message().toStdString();
        }
        EXPECT_EQ(error, wholeError) << c.what;
        EXPECT_EQ(WrittenOut(piecewise), WrittenOut(whole)) << c.what;
    }
}

// Nobody else sees a table while a reader is in the middle of its block.
TEST(TableBlock, ReaderHoldsTheTableUntilItsEnd)
{
    const Bytes block = OwnerBlock();
    TTestOwnerTbl tbl;
    std::optional<TTblBlockReader> reader(std::in_place, tbl, nullptr);
    reader->Read(reinterpret_cast<const char*>(block.data()), block.size() - 1, false);
    ASSERT_EQ(tbl.Records.size(), 1u);
    std::atomic<size_t> seen{99};
    std::thread other([&] {
        TCodes codes;
        tbl.GetCodes(&codes, true);
        seen = codes.size();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(seen.load(), 99u) << "a reader of another thread waits";
    reader->Read(reinterpret_cast<const char*>(block.data()), block.size(), true);
    reader.reset();
    other.join();
    EXPECT_EQ(seen.load(), 2u);
}
