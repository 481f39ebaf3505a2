/*
 * Pins down the binary record format and the tables that write and read it. A record is a table
 * byte, an int16 entry count and entries of int16 id, type byte and value, the key first. A block
 * is an int32 record count followed by the records, and a slave entry carries such a block as its
 * value. The tests fill records through the tables or build bytes by hand with B, pass them
 * through the writers and readers, and compare bytes, fields, change bits and error texts. The
 * texts are compared in full, so rewording a message breaks tests here.
 */
#include "TestTables.h"

#include "platform/Cp1251.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace testtables;

namespace {

using Bytes = std::vector<uint8_t>;

// Takes the whole stream from its first byte, wherever its position stands, so it can be called
// straight after writing.
Bytes StreamBytes(const TStream& s)
{
    return Bytes(s.Memory(), s.Memory() + s.Size());
}

// Several callers pass the bytes of a temporary B. That temporary lives to the end of the full
// expression, which covers a read made in the same statement but not a cursor kept for later.
TBufCursor Cur(const Bytes& b)
{
    return TBufCursor(b.data(), b.size());
}

// Little byte builder for hand-written records.
struct B {
    Bytes b;
    // Returns the builder itself so that calls chain. A chain that starts with B() ends in a
    // reference to a temporary, so its result must be copied, as "B b = ..." or ".b" does, and
    // never bound to a reference.
    B& u8(uint8_t v) { b.push_back(v); return *this; }
    // Numbers go in with the byte order of the host. The expected bytes below are little-endian,
    // for example 0x64 0x00 for id 100, so the tests need a little-endian machine.
    B& i16(int16_t v) { return raw(&v, 2); }
    B& i32(int32_t v) { return raw(&v, 4); }
    B& i64(int64_t v) { return raw(&v, 8); }
    B& f64(double v) { return raw(&v, 8); }
    // An int32 length and then the characters, with no terminator: "AB" becomes 02 00 00 00 41 42.
    B& str(const std::string& s) { i32(int32_t(s.size())); return raw(s.data(), s.size()); }
    B& raw(const void* p, size_t n)
    {
        auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
    // Writes only the three-byte entry head; the caller must append a value that fits the type. Id
    // 2001 as a string gives D1 07 04.
    B& field(int16_t id, uint8_t type) { return i16(id).u8(type); }
};

// The device-type row 5 "ABC", written out by hand.
const Bytes DevTypeRecord{0x01, 0x03, 0x00, 0x64, 0x00, 0x01, 0x05, 0x00, 0x00, 0x00, 0x65, 0x00, 0x04, 0x03,
                          0x00, 0x00, 0x00, 0x41, 0x42, 0x43, 0x66, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};

} // namespace

TEST(FldDef, LookupByIdWithAndWithoutHint)
{
    std::unique_ptr<TTblInfo> info(MakeOwnerInfo());
    TTestPeopleTbl tbl(info.get()); // any table over the owner's definition
    // 2002 sits at position 3, 2003 at position 2.
    struct { TFldId id; unsigned hint; int position; } cases[] = {
        {2000, 0, 0}, {2002, 3, 3}, {2002, 0, 3}, {2002, 2, 3}, {2002, 99, 3}, {2003, 12, 2},
        {2050, 10, 10}, {2004, 4, -1}, {9999, 0, -1},
    };
    for (const auto& c : cases) {
        const TFldDef* def = tbl.GetFldDef(c.id, c.hint);
        if (c.position < 0)
            EXPECT_EQ(def, nullptr) << c.id;
        else
            EXPECT_EQ(def, &info->Fields[c.position]) << c.id << " hint " << c.hint;
    }
    EXPECT_EQ(&info->GetFldDefById(2008), &info->Fields[7]);
    // Unlike GetFldDef, which answers null, GetFldDefById throws for an id it doesn't have.
    EXPECT_EQ(ErrorOf([&] { info->GetFldDefById(2004); }), "Неизвестное поле 2004");
    // The table id comes from the definition and not from the class: a TTestPeopleTbl built on the
    // owner's definition reports the owner's id.
    EXPECT_EQ(tbl.GetTblId(), tiVehicle);
}

TEST(FldDef, BindingReachesOwnAndInheritedMembers)
{
    std::unique_ptr<TTblInfo> people(MakePeopleInfo());
    std::unique_ptr<TTblInfo> info(MakeOwnerInfo());
    TTestOwnerRec rec(7, people.get());
    rec.NAME = "x";
    rec.Deleted = 1;
    EXPECT_EQ(info->GetFldDefById(2000).Value<int32_t>(&rec), 7);
    EXPECT_EQ(info->GetFldDefById(2010).Value<int32_t>(&rec), 1);
    EXPECT_EQ(info->GetFldDefById(2001).Value<AnsiString>(&rec), "x");
    // The slave member yields the record's own table pointer, so changes made through it reach
    // rec.People.
    EXPECT_EQ(info->GetFldDefById(2054).Member.Slave(&rec), rec.People);
    // Value checks the requested type against the bound member: NAME is a string, so asking for an
    // int32_t throws instead of reinterpreting its bytes.
    EXPECT_ANY_THROW(info->GetFldDefById(2001).Value<int32_t>(&rec));
    EXPECT_THROW(TTestPeopleTbl(nullptr), Exception);
    EXPECT_EQ(ErrorOf([] { TTestPeopleTbl t(nullptr); }), "Не задан описатель полей таблицы");
}

TEST(RecordFormat, GoldenDeviceTypeRecordAndBlock)
{
    TTestDictTbl tbl;
    TDictRec* rec = static_cast<TDictRec*>(tbl.AddNewRec(5));
    rec->VALUE = "ABC";

    TStream one;
    tbl.RecToStream(rec, &one, foMain, nullptr, rtAll);
    EXPECT_EQ(StreamBytes(one), DevTypeRecord);
    // 27 is 3 bytes of head, 7 for the int key, 10 for the string (3 + 4 + 3) and 7 for the
    // deleted mark.
    EXPECT_EQ(one.Position(), 27);

    TStream block;
    EXPECT_EQ(tbl.TableToStream(&block, foMain), 1);
    // The block puts an int32 record count before the records, which makes 4 + 27 = 31 bytes, the
    // number BufToTable must report as consumed below.
    Bytes expected{0x01, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), DevTypeRecord.begin(), DevTypeRecord.end());
    EXPECT_EQ(StreamBytes(block), expected);

    TTestDictTbl copy;
    TChangeList changes;
    EXPECT_EQ(copy.BufToTable(Cur(expected), &changes), 31u);
    ASSERT_EQ(copy.Records.size(), 1u);
    EXPECT_EQ(copy.GetValue(5), "ABC");
    EXPECT_EQ(copy.GetRecSafe(5)->Deleted, 0);
    // The list pairs the record code with its change bits. A plain record reports 1, the value of
    // foMain.
    EXPECT_EQ(changes, (TChangeList{{5, 1}}));
}

TEST(RecordFormat, EveryTypeRoundTripsAndCopies)
{
    TTestOwnerTbl tbl;
    auto* rec = static_cast<TTestOwnerRec*>(tbl.AddNewRec(12));
    rec->NAME = ToCp1251(QStringLiteral("Автобус"));
    rec->LAT = 55.75;
    rec->TIME = 46000.5;
    rec->CODE_MARK = -3;
    rec->KLADR = 7700000000000LL;
    rec->GROUPS = {1, 2, 3};
    rec->BIN.SetSize(4);
    rec->BIN.Data[0] = 0xDE;
    rec->PASSWORD = "secret";
    rec->Deleted = 1;
    rec->CODE_COMPUTER = {4, 8};
    rec->People->AddNewRec(3);
    static_cast<TPeopleRec*>(rec->People->GetRec(3))->LAST_NAME = ToCp1251(QStringLiteral("Иванов"));

    TStream s;
    EXPECT_EQ(tbl.TableToStream(&s, foAll | foPassword), 1);
    TTestOwnerTbl back;
    TChangeList changes;
    // The returned size must equal the whole stream. A reader that takes a wrong width for some
    // type would end elsewhere, even if the fields checked below happened to match.
    EXPECT_EQ(back.BufToTable(TBufCursor(s.Memory(), size_t(s.Size())), &changes), size_t(s.Size()));
    auto* got = back.GetRecSafe(12);
    EXPECT_EQ(got->NAME, rec->NAME);
    EXPECT_EQ(got->LAT, 55.75);
    EXPECT_EQ(got->TIME, 46000.5);
    EXPECT_EQ(got->CODE_MARK, -3);
    EXPECT_EQ(got->KLADR, 7700000000000LL);
    EXPECT_EQ(got->GROUPS, rec->GROUPS);
    EXPECT_EQ(got->BIN, rec->BIN);
    EXPECT_EQ(got->PASSWORD, "secret");
    EXPECT_EQ(got->Deleted, 1);
    EXPECT_EQ(got->CODE_COMPUTER, rec->CODE_COMPUTER);
    ASSERT_NE(got->People->GetRec(3), nullptr);
    EXPECT_EQ(static_cast<TPeopleRec*>(got->People->GetRec(3))->LAST_NAME, ToCp1251(QStringLiteral("Иванов")));
    // The people bit comes from the slave entry that arrived. The password was sent too but adds
    // no bit of its own to the list.
    EXPECT_EQ(changes, (TChangeList{{12, foMain | foComputer | foPeople}}));

    // Copy goes field by field, the slave table included, as an independent copy.
    TTestOwnerRec copy(0, tbl.PeopleInfo);
    tbl.CopyRec(rec, &copy);
    EXPECT_EQ(copy.Code, 12);
    EXPECT_EQ(copy.GROUPS, rec->GROUPS);
    EXPECT_EQ(copy.BIN, rec->BIN);
    ASSERT_NE(copy.People, rec->People);
    EXPECT_EQ(copy.People->Records.size(), 1u);
    // Both tables hold code 3, but in different objects; a shared record would be freed by two
    // owners.
    EXPECT_NE(copy.People->GetRec(3), rec->People->GetRec(3));

    // Key, NAME, TIME, LAT, CODE_MARK, KLADR, GROUPS (no count), BIN, PASSWORD, DELETED, CODE_COMPUTER,
    // then the people table: key, three names, DELETED.
    EXPECT_EQ(tbl.GetTableSize(), tbl.GetRecSize(rec));
    // This is the size of the values and not of the wire form: entry heads and code counts are
    // left out, while strings keep their 4-byte length. NAME is 4 + 7 because its seven Cyrillic
    // letters take one byte each in cp1251. The owner's part is 142 and the people record 26, so
    // the sum is 168.
    EXPECT_EQ(tbl.GetRecSize(rec),
              4 + (4 + 7) + 8 + 8 + 4 + 8 + 12 + 65 + (4 + 6) + 4 + 8 + (4 + (4 + 6) + 4 + 4 + 4));
}

TEST(RecordFormat, MaskChoosesFieldsAndOrder)
{
    TTestOwnerTbl tbl;
    auto* rec = static_cast<TTestOwnerRec*>(tbl.AddNewRec(1));
    rec->CODE_COMPUTER = {2};
    // Writes the record under the mask and walks the bytes with a small parser of its own,
    // independent of the table's reader, to list the field ids in the order they were written.
    auto idsOf = [&](int32_t mask) {
        TStream s;
        tbl.RecToStream(rec, &s, mask, nullptr, rtAll);
        std::vector<int> ids;
        TBufCursor c(s.Memory(), size_t(s.Size()));
        // Byte 0 is the table, bytes 1 and 2 are the entry count, and the entries start at byte 3.
        const int n = c.Get<int16_t>(1);
        TBufCursor f = c.At(3);
        for (int k = 0; k < n; ++k) {
            ids.push_back(f.Get<int16_t>(0));
            const int type = f.Get<int8_t>(2);
            f.Skip(3);
            // The value width depends on the type: strings and codes carry a count in front, a
            // binary block is always 65 bytes, ints and links take 4, and the remaining types 8. A
            // new type or a slave entry would need a branch here, or the walk loses its place.
            f.Skip(type == ftString ? 4 + f.GetCount() : type == ftCodes ? 4 + 4 * f.GetCount()
                   : type == ftBinData ? 65 : (type == ftInt || type == ftLink) ? 4 : 8);
        }
        // Nothing may be left over, which confirms both the entry count in the head and the widths
        // used above.
        EXPECT_EQ(f.Left(), 0u);
        return ids;
    };
    // This is the order of the definition and not of the ids: 2003 comes before 2002. The
    // password, 2009, is absent because foMain doesn't select it.
    const std::vector<int> main{2000, 2001, 2003, 2002, 2005, 2006, 2007, 2008, 2010};
    EXPECT_EQ(idsOf(foMain), main);
    auto withComputer = main;
    withComputer.push_back(2050);
    EXPECT_EQ(idsOf(foMain | foComputer), withComputer);
    auto withPassword = main;
    // Index 8 is where 2010 stands in the plain list, so 2009 goes between 2008 and 2010. Fields
    // chosen by an extra mask bit keep their place in the definition instead of going to the end.
    withPassword.insert(withPassword.begin() + 8, 2009);
    EXPECT_EQ(idsOf(foMain | foPassword), withPassword);
    EXPECT_EQ(idsOf(foMain | foNew), main); // 0x1000 selects nothing
}

TEST(RecordFormat, PkOnlyAndSlaveTakeBack)
{
    TTestOwnerTbl tbl;
    auto* rec = static_cast<TTestOwnerRec*>(tbl.AddNewRec(9));
    TStream s;
    s.Write("xy", 2);
    // The people table is empty: its entry is taken back and the key stays alone.
    EXPECT_EQ(ErrorOf([&] { tbl.RecToStream(rec, &s, foPeople, nullptr, rtAll); }), "Попытка передачи только PK");

    TStream f;
    // False tells the caller that no entry was written. The stream must be back at its old size
    // and position, otherwise a stray entry head would stay in the record without being counted.
    EXPECT_FALSE(tbl.FieldToStream(rec, &f, tbl.TblInfo->GetFldDefById(2054), nullptr, rtAll));
    EXPECT_EQ(f.Size(), 0);
    EXPECT_EQ(f.Position(), 0);

    // With one person in the slave table the same mask gives a valid record, since there is now
    // something besides the key.
    rec->People->AddNewRec(1);
    TStream ok;
    tbl.RecToStream(rec, &ok, foPeople, nullptr, rtAll);
    // The count of 2 covers the key and the slave entry only. The people record inside has its own
    // table byte 30 and its own count of 5, and its empty strings are sent with length 0 instead
    // of being dropped.
    const Bytes expected = B()
        .u8(20).i16(2)
        .field(2000, ftInt).i32(9)
        .field(2054, ftSlave).i32(1)
        .u8(30).i16(5).field(3000, ftInt).i32(1).field(3001, ftString).i32(0).field(3002, ftString).i32(0)
        .field(3003, ftString).i32(0).field(3004, ftInt).i32(0).b;
    EXPECT_EQ(StreamBytes(ok), expected);
}

TEST(RecordFormat, WriterCutsStringsAndCodesToSize)
{
    TTestOwnerTbl tbl;
    auto* rec = static_cast<TTestOwnerRec*>(tbl.AddNewRec(1));
    rec->NAME = std::string(30, 'n');
    // Seven codes where five fit. A code set is kept in ascending order, so the cut keeps the
    // lowest five, 3 to 7, and not the first five written here.
    rec->GROUPS = {9, 8, 7, 6, 5, 4, 3};
    TStream s;
    tbl.RecToStream(rec, &s, foMain, nullptr, rtAll);
    TTestOwnerTbl back;
    // RecToStream gives a bare record, while BufToTable expects a block, hence the count of 1 in
    // front.
    back.BufToTable(Cur(B().i32(1).raw(s.Memory(), size_t(s.Size())).b), nullptr);
    EXPECT_EQ(back.GetRecSafe(1)->NAME, std::string(20, 'n'));
    EXPECT_EQ(back.GetRecSafe(1)->GROUPS, (TCodes{3, 4, 5, 6, 7}));
}

// One record of the owner table per case, read into a fresh record.
TEST(RecordReader, CasesOfFieldsKnownUnknownAndMalformed)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;      // empty: reads through
        // Expected change bits. A key read as ftInt yields foMain by itself, so a record of
        // otherwise unknown fields still reports it. A key of another type is skipped and leaves
        // 0. Field 2050 adds foComputer whatever type it arrives with.
        int32_t changes;
        // Called only after a read without error; may be left null when the sizes and bits say
        // enough.
        std::function<void(const TTestOwnerRec&)> check;
    };
    // Writes the head and the key entry with code 4. The count n includes that key, so head(3)
    // must be followed by two more entries, and head(2) on its own promises one that is not there.
    auto head = [](int n) { return B().u8(20).i16(int16_t(n)).field(2000, ftInt).i32(4); };
    const Case cases[] = {
        {"known int and string", head(3).field(2005, ftLink).i32(66).field(2001, ftString).str("AB").b, "",
         foMain, [](const TTestOwnerRec& r) { EXPECT_EQ(r.CODE_MARK, 66); EXPECT_EQ(r.NAME, "AB"); }},
        {"unknown fields of each type skipped",
         head(8).field(2011, ftInt).i32(1).field(2012, ftLink).i32(1).field(2013, ftDouble).f64(1)
             .field(2014, ftDateTime).f64(1).field(2015, ftInt64).i64(1).field(2016, ftString).str("zzz")
             .field(2017, ftCodes).i32(2).i32(1).i32(2).b,
         "", foMain, nullptr},
        {"unknown binary block skipped, next field read",
         [&] { auto b = head(3).field(2019, ftBinData); b.b.resize(b.b.size() + 65, 0x31);
               // The 65 filler bytes are 0x31, so a skip of the wrong length would read them as an
               // entry head and miss the string that follows.
               return b.field(2001, ftString).str("Z").b; }(),
         "", foMain, [](const TTestOwnerRec& r) { EXPECT_EQ(r.NAME, "Z"); }},
        {"type mismatch skipped by the buffer's type",
         head(3).field(2001, ftInt).i32(5).field(2005, ftString).str("Q").b, "", foMain,
         [](const TTestOwnerRec& r) { EXPECT_EQ(r.NAME, "old"); EXPECT_EQ(r.CODE_MARK, 0); }},
        {"codes alone set no ordinary bit beyond the key", head(2).field(2007, ftCodes).i32(1).i32(42).b, "",
         foMain, [](const TTestOwnerRec& r) { EXPECT_EQ(r.GROUPS, TCodes{42}); }},
        {"field 2050 sets its change bit", head(2).field(2050, ftCodes).i32(1).i32(3).b, "", foMain | foComputer,
         [](const TTestOwnerRec& r) { EXPECT_EQ(r.CODE_COMPUTER, TCodes{3}); }},
        {"field 2050 of another type still marks", head(2).field(2050, ftInt).i32(3).b, "", foMain | foComputer,
         [](const TTestOwnerRec& r) { EXPECT_TRUE(r.CODE_COMPUTER.empty()); }},
        {"unknown slave", head(2).field(2060, ftSlave).i32(0).b,
         "В таблице 20 дочерняя таблица 2060 не найдена", 0, nullptr},
        {"unknown type", head(2).field(2061, 5).i32(0).b, "В таблице 20 поле 2061 не найдено", 0, nullptr},
        {"known field of unknown type", head(2).field(2001, 5).b, "В таблице 20 поле 2001 не найдено", 0, nullptr},
        {"first entry a known string", B().u8(20).i16(1).field(2001, ftString).str("A").b, "Ошибка в формате", 0,
         nullptr},
        {"key sent as double is skipped", B().u8(20).i16(1).field(2000, ftDouble).f64(1).b, "", 0,
         [](const TTestOwnerRec& r) { EXPECT_EQ(r.Code, 0); }},
        {"key sent as link is skipped", B().u8(20).i16(1).field(2000, ftLink).i32(4).b, "", 0,
         [](const TTestOwnerRec& r) { EXPECT_EQ(r.Code, 0); }},
        {"other table", B().u8(21).i16(1).field(2000, ftInt).i32(4).b,
         "Код таблицы 20 не совпадает со значением в буфере 21", 0, nullptr},
        {"table byte taken as signed", B().u8(0x94).i16(0).b,
         "Код таблицы 20 не совпадает со значением в буфере -108", 0, nullptr},
        {"negative field count", B().u8(20).i16(-1).b, "Ошибка в формате", 0, nullptr},
        {"count beyond the bytes", head(2).b, "Ошибка в формате", 0, nullptr},
        {"string longer than the buffer", head(2).field(2001, ftString).i32(100).str("a").b, "Ошибка в формате", 0,
         nullptr},
        {"skipped string negative", head(2).field(2016, ftString).i32(-4).b, "Ошибка в формате", 0, nullptr},
        {"skipped codes huge", head(2).field(2017, ftCodes).i32(0x40000000).b, "Ошибка в формате", 0, nullptr},
        {"slave block cut", head(2).field(2054, ftSlave).i32(1).u8(30).b, "Ошибка в формате", 0, nullptr},
    };
    std::unique_ptr<TTblInfo> people(MakePeopleInfo());
    for (const Case& c : cases) {
        TTestOwnerTbl tbl;
        TTestOwnerRec rec(0, people.get());
        // A value that no case sends, so a NAME entry that is skipped can be told from one that
        // was read as empty.
        rec.NAME = "old";
        int32_t changes = 0;
        std::string error;
        size_t used = 0;
        try {
            used = tbl.BufToRec(Cur(c.bytes), &rec, &changes);
        } catch (const Exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << c.what;
        if (c.error.empty()) {
            EXPECT_EQ(used, c.bytes.size()) << c.what;
            EXPECT_EQ(changes, c.changes) << c.what;
            // Cases whose key is skipped expect no bits and keep code 0, so the code is compared
            // only where foMain is due.
            if (c.changes & foMain) {
                EXPECT_EQ(rec.Code, 4) << c.what;
            }
            if (c.check)
                c.check(rec);
        }
    }
    TTestOwnerTbl tbl;
    // The buffer belongs to table 1 and not 20, yet the error is about the missing record: that
    // check comes before the comparison of table codes.
    EXPECT_EQ(ErrorOf([&] { tbl.BufToRec(Cur(DevTypeRecord), nullptr, nullptr); }), "Отсутствует запись");
}

TEST(RecordReader, NullChangeBitsStillReadsSlaveBlock)
{
    TTestOwnerTbl tbl;
    std::unique_ptr<TTblInfo> people(MakePeopleInfo());
    TTestOwnerRec rec(0, people.get());
    const Bytes bytes = B().u8(20).i16(2).field(2000, ftInt).i32(4).field(2054, ftSlave).i32(1)
        .u8(30).i16(2).field(3000, ftInt).i32(8).field(3001, ftString).str("Petrov").b;
    // The caller may pass null when it doesn't want change bits. The slave entry must still be
    // read in full, or the returned size would fall short and the next record would start in the
    // wrong place.
    EXPECT_EQ(tbl.BufToRec(Cur(bytes), &rec, nullptr), bytes.size());
    ASSERT_NE(rec.People->GetRec(8), nullptr);
}

// The parts are trimmed and joined by single spaces, and the ends of the result are trimmed again.
// An empty part in the middle leaves its separators, hence two spaces between last and third name,
// while empty parts at either end leave none.
TEST(Records, FullNameTrimsEachPart)
{
    TPeopleRec p;
    p.LAST_NAME = ToCp1251(QStringLiteral("  Иванов "));
    p.FIRST_NAME = ToCp1251(QStringLiteral("Иван"));
    EXPECT_EQ(p.GetFullName(), QStringLiteral("Иванов Иван"));
    p.FIRST_NAME = "";
    p.THIRD_NAME = ToCp1251(QStringLiteral("\tИванович"));
    EXPECT_EQ(p.GetFullName(), QStringLiteral("Иванов  Иванович"));
    p.LAST_NAME = "";
    EXPECT_EQ(p.GetFullName(), QStringLiteral("Иванович"));
    // Only characters up to the blank are trimmed: a no-break space (0xA0 in cp1251) is part of a name.
    p.LAST_NAME = "\xA0";
    p.FIRST_NAME = "";
    p.THIRD_NAME = "\x01Petrov\xA0\x1F";
    EXPECT_EQ(p.GetFullName(), QStringLiteral("\u00A0  Petrov\u00A0"));
    TRec r;
    EXPECT_EQ(r.GetCode(), 0);
    EXPECT_FALSE(r.IsDeleted());
}

TEST(RecordFormat, DefinitionOfUnknownTypeIsRefused)
{
    TTblInfo* info = MakeDictInfo();
    // Type 5 names no type: built past MakeFld, as only a broken definition could be.
    info->Fields.push_back(TFldDef("ODD", TFldType(5), 0, TFldMember::Bind<ftInt>(&TDictRec::Deleted), 103,
                                   foMain));
    std::unique_ptr<TTblInfo> owned(info);
    TTestPeopleTbl tbl(info);
    TDictRec a(1), b(2);
    TStream s;
    EXPECT_EQ(ErrorOf([&] { tbl.RecToStream(&a, &s, foMain, nullptr, rtAll); }), "Неизвестный тип поля 5");
    EXPECT_EQ(ErrorOf([&] { tbl.CopyRec(&a, &b); }), "Неизвестный тип поля 5");
}

TEST(RecordReader, RecordKeepsTheCodeItIsStoredUnder)
{
    // Key 4, then a second key entry: 9 (refused), or 4 again (accepted), then a string cut short.
    auto record = [](int32_t again, bool cut) {
        // The count of 4 covers the key, NAME, the repeated key and one last entry, so the second
        // key is met after NAME has been read.
        B b = B().u8(20).i16(4).field(2000, ftInt).i32(4).field(2001, ftString).str("NEW")
                  .field(2000, ftInt).i32(again);
        if (cut)
            b.field(2001, ftString).i32(50).str("x");
        else
            b.field(2005, ftLink).i32(66);
        return B().i32(1).raw(b.b.data(), b.b.size()).b;
    };
    const struct {
        int32_t again;
        bool cut;
        bool ok;
    } cases[] = {{9, false, false}, {9, true, false}, {4, false, true}, {4, true, false}};
    // Whatever the outcome, the table must hold one record, stored under 4 and carrying code 4. A
    // record whose code differs from its key in Records could no longer be found by its own code.
    for (const auto& c : cases) {
        TTestOwnerTbl tbl;
        tbl.AddNewRec(4);
        const Bytes block = record(c.again, c.cut);
        const std::string error = ErrorOf([&] { tbl.BufToTable(Cur(block), nullptr); });
        EXPECT_EQ(error, c.ok ? "<no error>" : "Ошибка в формате") << c.again << c.cut;
        ASSERT_EQ(tbl.Records.size(), 1u);
        EXPECT_EQ(tbl.Records.begin()->first, 4);
        EXPECT_EQ(tbl.GetRecSafe(4)->Code, 4) << c.again << c.cut;
        if (c.ok) {
            EXPECT_EQ(tbl.GetRecSafe(4)->CODE_MARK, 66);
        }
    }
    // Read into a record alone: the refused entry never reaches it.
    TTestOwnerTbl tbl;
    std::unique_ptr<TTblInfo> people(MakePeopleInfo());
    TTestOwnerRec rec(0, people.get());
    const Bytes block = record(9, false);
    // BufToRec takes a record without the block's count, so the first four bytes are stepped over.
    EXPECT_EQ(ErrorOf([&] { tbl.BufToRec(TBufCursor(block.data() + 4, block.size() - 4), &rec, nullptr); }),
              "Ошибка в формате");
    EXPECT_EQ(rec.Code, 4);
}

TEST(RecordReader, ReaderOfADerivedTableThatFailsHalfWayLeavesTheCode)
{
    // A reader of its own that changes the code and then fails: the table restores the code.
    class TRekeying : public TTestOwnerTbl {
    public:
        size_t BufToRec(const TBufCursor& buf, TBaseRec* rec, int32_t* changes) override
        {
            rec->Code = 77;
            // At(Left()) is an empty cursor at the end of the buffer, so the inherited reader
            // fails on its first read, after the code has already been changed.
            return TTestOwnerTbl::BufToRec(buf.At(buf.Left()), rec, changes);
        }
    } tbl;
    const Bytes block = B().i32(1).u8(20).i16(1).field(2000, ftInt).i32(5).b;
    EXPECT_EQ(ErrorOf([&] { tbl.BufToTable(Cur(block), nullptr); }), "Ошибка в формате");
    // The reader above never sees the key, so the 5 comes from the table, which takes the key from
    // the buffer and adds the record before calling the reader. The record stays in the table
    // after the failure.
    ASSERT_NE(tbl.GetRec(5), nullptr);
    EXPECT_EQ(tbl.GetRec(5)->Code, 5);
}

TEST(RecordReader, StoredRecordTakesTheReceivedWorkstationSet)
{
    // The same number of codes, other codes: the set must still be replaced.
    TTestOwnerTbl tbl;
    auto* rec = static_cast<TTestOwnerRec*>(tbl.AddNewRec(4));
    rec->CODE_COMPUTER = {1, 2};
    rec->GROUPS = {7};
    // Codes 5 and 3 are sent out of order, and 2050 comes before 2007. The checks below read
    // through the old pointer, so the load must update the stored record in place and not replace
    // it.
    const Bytes block = B().i32(1).u8(20).i16(3).field(2000, ftInt).i32(4).field(2050, ftCodes).i32(2).i32(5)
                            .i32(3).field(2007, ftCodes).i32(1).i32(8).b;
    TChangeList changes;
    tbl.BufToTable(Cur(block), &changes);
    EXPECT_EQ(rec->CODE_COMPUTER, (TCodes{3, 5}));
    EXPECT_EQ(rec->GROUPS, (TCodes{8}));
    EXPECT_EQ(changes, (TChangeList{{4, foMain | foComputer}}));
}

TEST(RecordReader, WorkstationSetOfATableWithoutItIsSkippedButMarked)
{
    // The device types define no field 2050: the entry is skipped, and the record reports it.
    TTestDictTbl tbl;
    const Bytes block = B().i32(1).u8(1).i16(3).field(100, ftInt).i32(6).field(2050, ftCodes).i32(2).i32(1)
                            .i32(2).field(101, ftString).str("GPS").b;
    TChangeList changes;
    EXPECT_EQ(tbl.BufToTable(Cur(block), &changes), block.size());
    EXPECT_EQ(tbl.GetValue(6), QStringLiteral("GPS"));
    EXPECT_EQ(tbl.GetRecSafe(6)->Deleted, 0);
    // The bit says that a workstation set was received, not that it was stored. The string after
    // the skipped entry shows that its count and both codes were stepped over.
    EXPECT_EQ(changes, (TChangeList{{6, foMain | foComputer}}));
}

namespace {

// The entries of every field of the owner table but its slave, in the definition's order, with a text
// and a code set beyond their sizes.
std::vector<Bytes> OwnerEntriesInOrder()
{
    Bytes bin(1 + TBinData::DataSize, 0x37);
    // The first byte of a binary block is its count and the other 64 are data, which is why the
    // test below expects Count 6 and 0x37 in the last data byte.
    bin[0] = 6;
    return {B().field(2000, ftInt).i32(4).b,
            B().field(2001, ftString).str(std::string(25, 'N')).b,
            B().field(2003, ftDateTime).f64(46000.5).b,
            B().field(2002, ftDouble).f64(57.6).b,
            B().field(2005, ftLink).i32(66).b,
            B().field(2006, ftInt64).i64(7600000000000LL).b,
            B().field(2007, ftCodes).i32(6).i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).b,
            B().field(2008, ftBinData).raw(bin.data(), bin.size()).b,
            B().field(2009, ftString).str("secret").b,
            B().field(2010, ftInt).i32(1).b,
            B().field(2050, ftCodes).i32(2).i32(3).i32(9).b};
}

// The entry count is taken from the list, so entries can be reordered freely without the head
// going wrong.
Bytes OwnerRecord(const std::vector<Bytes>& entries)
{
    B b = B().u8(20).i16(int16_t(entries.size()));
    for (const Bytes& e : entries)
        b.raw(e.data(), e.size());
    return b.b;
}

} // namespace

TEST(RecordReader, FieldsInTheirOwnPlacesReadAsInAnyOtherOrder)
{
    std::vector<Bytes> entries = OwnerEntriesInOrder();
    const Bytes inOrder = OwnerRecord(entries);
    // Only the entries after the key may move, because a record that opens with a known field
    // other than the key is refused as a format error.
    std::reverse(entries.begin() + 1, entries.end()); // the key stays first
    const Bytes reordered = OwnerRecord(entries);

    std::unique_ptr<TTblInfo> people(MakePeopleInfo());
    TTestOwnerTbl tbl;
    for (const Bytes* bytes : {&inOrder, &reordered}) {
        for (int pass = 0; pass < 2; ++pass) { // a fresh record, then one holding the values already
            TTestOwnerRec rec(0, people.get());
            int32_t changes = 0;
            // Loads the same values first without asking for bits. The second read must still
            // report all of them: the bits tell which fields arrived, not which values differ.
            if (pass == 1)
                tbl.BufToRec(Cur(*bytes), &rec, nullptr);
            ASSERT_EQ(tbl.BufToRec(Cur(*bytes), &rec, &changes), bytes->size());
            const char* order = bytes == &inOrder ? "in order" : "reordered";
            EXPECT_EQ(changes, foMain | foComputer) << order;
            EXPECT_EQ(rec.Code, 4);
            EXPECT_EQ(rec.NAME, std::string(20, 'N')) << order;
            EXPECT_EQ(rec.TIME, 46000.5);
            EXPECT_EQ(rec.LAT, 57.6);
            EXPECT_EQ(rec.CODE_MARK, 66);
            EXPECT_EQ(rec.KLADR, 7600000000000LL);
            // Here the buffer itself holds six codes and a name of 25 letters, so it is the reader
            // that cuts them to five codes and 20 letters.
            EXPECT_EQ(rec.GROUPS, (TCodes{1, 2, 3, 4, 5})) << order;
            EXPECT_EQ(rec.BIN.Count, 6);
            EXPECT_EQ(rec.BIN.Data[63], 0x37);
            EXPECT_EQ(rec.PASSWORD, "secret");
            EXPECT_EQ(rec.Deleted, 1);
            EXPECT_EQ(rec.CODE_COMPUTER, (TCodes{3, 9}));
        }
    }
    // Cut anywhere, also just before the slave entry a count of 12 promises, the record is a format
    // error; each cut is a block of its own, so that a read past it is seen by the address checker.
    Bytes promising = inOrder;
    // Offset 1 is the low byte of the entry count. Eleven entries are present, so with 12 promised
    // even the uncut record ends too early, which lets the loop include the full size.
    promising[1] = 12;
    // Starts at 3, just after the table byte and the count, and moves on one byte at a time, so
    // cuts fall inside entry heads, lengths and values as well as between entries.
    for (size_t cut = 3; cut <= promising.size(); ++cut) {
        const Bytes part(promising.begin(), promising.begin() + long(cut));
        TTestOwnerRec rec(0, people.get());
        EXPECT_EQ(ErrorOf([&] { tbl.BufToRec(Cur(part), &rec, nullptr); }), "Ошибка в формате")
            << "cut at " << cut;
    }
}

TEST(RecordReader, TableClassHidingAFieldReadsAsItSaysAlsoThroughASharedDefinition)
{
    // Two table classes over one definition, one of which hides the password; each reads as its own
    // field lookup says, whichever reads first.
    class TShared : public TPseudoTbl {
    public:
        TShared(TTblInfo* info, TTblInfo* people, bool hide)
            : TPseudoTbl(info), people_(people), hide_(hide) {}
        ~TShared() override { TPseudoTbl::Clear(); }
        TBaseRec* CreateRecInstance(int32_t code) override { return new TTestOwnerRec(code, people_); }
        TRec* GetRecSafe(int32_t code) const override { return GetRec(code); }
        // Answering null makes the field unknown to this class, so its entry is skipped by the
        // type in the buffer, like any other unknown field.
        const TFldDef* GetFldDef(TFldId id, unsigned hint) const override
        {
            return hide_ && id == 2009 ? nullptr : TPseudoTbl::GetFldDef(id, hint);
        }

    private:
        // Not owned: the definition belongs to the test's unique_ptr, which is declared before the
        // tables and so outlives them and their records.
        TTblInfo* people_;
        bool hide_;
    };
    // A separate class, so that whether the password is hidden is the same for every table of one
    // class here, while the two classes disagree over one shared definition.
    class THiding : public TShared {
    public:
        THiding(TTblInfo* info, TTblInfo* people) : TShared(info, people, true) {}
    };
    // All ten entries stand in the definition's order, the case in which a reader might rely on
    // positions and not ask GetFldDef.
    B record = B().u8(20).i16(10).field(2000, ftInt).i32(4).field(2001, ftString).str("N")
        .field(2003, ftDateTime).f64(1).field(2002, ftDouble).f64(2).field(2005, ftLink).i32(3)
        .field(2006, ftInt64).i64(4).field(2007, ftCodes).i32(0).field(2008, ftBinData);
    record.b.resize(record.b.size() + 65, 0);
    record.field(2009, ftString).str("secret").field(2010, ftInt).i32(0);
    std::unique_ptr<TTblInfo> people(MakePeopleInfo());
    // Each round builds a new definition, so nothing that the first reader may leave in it carries
    // over to the other order.
    for (bool hidingFirst : {false, true}) {
        std::unique_ptr<TTblInfo> info(MakeOwnerInfo());
        TShared plain(info.get(), people.get(), false);
        THiding hiding(info.get(), people.get());
        TTestOwnerRec a(0, people.get()), b(0, people.get());
        if (hidingFirst) {
            hiding.BufToRec(Cur(record.b), &b, nullptr);
            plain.BufToRec(Cur(record.b), &a, nullptr);
        } else {
            plain.BufToRec(Cur(record.b), &a, nullptr);
            hiding.BufToRec(Cur(record.b), &b, nullptr);
        }
        EXPECT_EQ(a.PASSWORD, "secret") << hidingFirst;
        // The skipped password must not disturb its neighbours, nor may the plain table's view of
        // the shared definition leak into this one.
        EXPECT_EQ(b.PASSWORD, "") << hidingFirst;
        EXPECT_EQ(b.NAME, "N");
        EXPECT_EQ(b.KLADR, 4);
    }
}
