/*
 * Checks a table of events whose rows keep arrival order and may share a code, against blocks of
 * bytes built by hand. Row and Block lay out the wire form, Fill feeds it to BufToTable, and Codes
 * or Rows show what the table then holds. The tests cover writing the rows after a given code,
 * refusal of foreign, cut or out-of-order rows, copying between tables, and the search for the
 * next row. The day tests change the process time zone and the test clock, and restore both
 * afterwards.
 */
#include "store/Dsprottbl.h"
#include "store/Dsusual.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// A protocol of codes and times: field 4000 the key, 4003 the time.
class TTestProtInfo : public TTblInfo {
public:
    TTestProtInfo() : TTblInfo(TTblId(40))
    {
        Name = QStringLiteral("EVENT");
        // Field numbers here must match the bytes in Row: 4000 is 0x0FA0, written A0 0F, and 4003
        // is 0x0FA3, written A3 0F.
        Fields.push_back(MakeFld<ftInt>("CODE_EVENT", 0, &TProtRec::Code, 4000, foMain));
        Fields.push_back(MakeFld<ftDateTime>("TIME_EVENT", 0, &TProtRec::Time, 4003, foMain));
    }
};

class TTestProtTbl : public TProtTbl {
public:
    explicit TTestProtTbl(TTblInfo* info) : TProtTbl(info) {}
    TProtRec* CreateRecInstance(int32_t code) override { return new TProtRec(code); }
    const TProtRecList& Rows() const { return Records; }
};

// One written row: table id, N = 2, key entry, time entry.
constexpr size_t kRowSize = 3 + 7 + 11;

// Gives 21 bytes: 3 of header, 7 for the key entry and 11 for the time entry. An entry is a
// two-byte field number, a type byte and the value.
std::vector<uint8_t> Row(int32_t code, double time)
{
    std::vector<uint8_t> r = {0x28, 0x02, 0x00, 0xA0, 0x0F, 0x01};
    // Values are copied as they lie in memory, so they agree with the low-byte-first field numbers
    // only on a little-endian host.
    const auto* c = reinterpret_cast<const uint8_t*>(&code);
    r.insert(r.end(), c, c + 4);
    r.insert(r.end(), {0xA3, 0x0F, 0x03});
    const auto* t = reinterpret_cast<const uint8_t*>(&time);
    r.insert(r.end(), t, t + 8);
    return r;
}

// Puts a four-byte row count before the rows. With no rows the result is four zero bytes, which
// BufToTable still accepts as a block.
std::vector<uint8_t> Block(const std::vector<std::vector<uint8_t>>& rows)
{
    const int32_t n = int32_t(rows.size());
    std::vector<uint8_t> b(reinterpret_cast<const uint8_t*>(&n), reinterpret_cast<const uint8_t*>(&n) + 4);
    for (const auto& r : rows)
        b.insert(b.end(), r.begin(), r.end());
    return b;
}

class ProtTblTest : public ::testing::Test {
protected:
    void Fill(const std::vector<std::pair<int32_t, double>>& rows)
    {
        std::vector<std::vector<uint8_t>> recs;
        for (auto [code, time] : rows)
            recs.push_back(Row(code, time));
        const auto block = Block(recs);
        // BufToTable returns the bytes it consumed, so equality shows that the whole block was
        // read. A failed ASSERT leaves Fill only; the calling test goes on.
        ASSERT_EQ(tbl.BufToTable(TBufCursor(block.data(), block.size())), block.size());
    }
    std::vector<int32_t> Codes() const
    {
        std::vector<int32_t> codes;
        for (const TProtRec* r : tbl.Rows())
            codes.push_back(r->Code);
        return codes;
    }

    // Must stay before tbl: members are built in this order and destroyed in reverse, so the
    // definition outlives the table that was given its address.
    TTestProtInfo info;
    TTestProtTbl tbl{&info};
};

struct TWriteCase {
    int32_t lastCode;
    TRequestType type;
    std::vector<int32_t> written;
    int32_t newLastCode;
};

void PrintTo(const TWriteCase& c, std::ostream* os)
{
    *os << "last " << c.lastCode << ", type " << int(c.type);
}

class ProtTblWriteTest : public ProtTblTest, public ::testing::WithParamInterface<TWriteCase> {};

// For last code 15, rows 20 and 30 are written: 2 prefix bytes, a 4-byte count and 2 rows of 21
// bytes make 48.
TEST_P(ProtTblWriteTest, WritesTheRowsAfterTheLastCode)
{
    const TWriteCase& c = GetParam();
    Fill({{10, 1.0}, {20, 2.0}, {30, 3.0}});
    TStream stream;
    const uint8_t prefix[2] = {0xEE, 0xEE};
    stream.Write(prefix, 2);
    int32_t last = c.lastCode;

    const int32_t n = tbl.TableToStream(&stream, last, c.type);

    EXPECT_EQ(last, c.newLastCode);
    ASSERT_EQ(n, int32_t(c.written.size()));
    // With nothing to write, not even a zero count goes out, unlike what Block gives for no rows.
    if (c.written.empty()) {
        EXPECT_EQ(stream.Size(), 2);
        return;
    }
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t code : c.written)
        rows.push_back(Row(code, code / 10.0));
    std::vector<uint8_t> expected = {0xEE, 0xEE};
    const auto block = Block(rows);
    expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(stream.Bytes(), expected);
    EXPECT_EQ(stream.Position(), stream.Size());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProtTblWriteTest, ::testing::Values(
    TWriteCase{0, rtAfterLast, {10, 20, 30}, 30},   // no last code: everything
    TWriteCase{30, rtAfterLast, {}, 30},            // up to date: nothing, stream unchanged
    TWriteCase{5, rtAfterLast, {10, 20, 30}, 30},   // older than every row
    TWriteCase{20, rtAfterLast, {30}, 30},
    TWriteCase{15, rtAfterLast, {20, 30}, 30},      // between two codes
    TWriteCase{40, rtAfterLast, {}, 40},            // beyond the newest row
    TWriteCase{20, rtAll, {10, 20, 30}, 30},        // every row, last code still raised
    TWriteCase{40, rtAll, {10, 20, 30}, 40}));      // never lowered

TEST_F(ProtTblTest, EmptyTableWritesNothing)
{
    TStream stream;
    int32_t last = 7;
    EXPECT_EQ(tbl.TableToStream(&stream, last, rtAll), 0);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(last, 7);
}

TEST_F(ProtTblTest, AppendKeepsDuplicatesAndArrivalOrder)
{
    Fill({{5, 1.0}, {6, 1.5}});
    Fill({{6, 2.0}, {7, 3.0}});
    EXPECT_EQ(Codes(), (std::vector<int32_t>{5, 6, 6, 7}));
    EXPECT_DOUBLE_EQ(tbl.Rows()[2]->Time, 2.0);

    // The newest of the two rows with code 6.
    auto it = tbl.GetIterByCode(6);
    ASSERT_NE(it, tbl.Rows().end());
    EXPECT_EQ(it - tbl.Rows().begin(), 2);
    EXPECT_EQ(tbl.GetIterByCode(8), tbl.Rows().end());
    // The size counts field values only, 4 bytes of code and 8 of time: 4 rows give 48, not the 84
    // bytes they take on the wire.
    EXPECT_EQ(tbl.GetTableSize(), 4 * (4 + 8));
}

TEST_F(ProtTblTest, AppendStopsAtARecordOfAnotherTable)
{
    auto foreign = Row(9, 1.0);
    foreign[0] = 0x29;
    const auto block = Block({Row(8, 1.0), foreign});
    try {
        tbl.BufToTable(TBufCursor(block.data(), block.size()));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Код таблицы не совпадает"));
    }
    // Rows are appended one at a time, and a failure does not take back those read before it.
    EXPECT_EQ(Codes(), (std::vector<int32_t>{8}));
}

TEST_F(ProtTblTest, AppendRefusesATruncatedBlock)
{
    auto block = Block({Row(8, 1.0), Row(9, 2.0)});
    block.resize(block.size() - 3);
    EXPECT_THROW(tbl.BufToTable(TBufCursor(block.data(), block.size())), Exception);
    EXPECT_EQ(Codes(), (std::vector<int32_t>{8}));
}

TEST_F(ProtTblTest, CopyFromTableCopiesEveryRow)
{
    Fill({{1, 1.25}, {2, 2.5}, {3, 3.75}});
    TTestProtTbl copy(&info);
    copy.CopyFromTable(&tbl);
    ASSERT_EQ(copy.Rows().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(copy.Rows()[i], tbl.Rows()[i]);
        EXPECT_EQ(copy.Rows()[i]->Code, tbl.Rows()[i]->Code);
        EXPECT_DOUBLE_EQ(copy.Rows()[i]->Time, tbl.Rows()[i]->Time);
    }
    EXPECT_EQ(Codes(), (std::vector<int32_t>{1, 2, 3}));

    // Copying onto itself keeps the rows, through operator= as well.
    copy.CopyFromTable(&copy);
    TBaseTbl& asBase = copy;
    asBase = copy;
    EXPECT_EQ(copy.Rows().size(), 3u);
}

TEST_F(ProtTblTest, AssignmentCopiesRowsInsteadOfSharingThem)
{
    Fill({{1, 1.25}, {2, 2.5}});
    TTestProtTbl other(&info);
    // TTestProtTbl declares no assignment operator, so the generated one runs that of TProtTbl.
    // Rows copied as plain pointers would leave both tables with the same objects.
    other = tbl;
    ASSERT_EQ(other.Rows().size(), 2u);
    EXPECT_NE(other.Rows()[0], tbl.Rows()[0]);
    EXPECT_EQ(other.Rows()[1]->Code, 2);

    tbl.Clear();  // the copy's rows stay valid
    EXPECT_DOUBLE_EQ(other.Rows()[1]->Time, 2.5);
    other = other;
    EXPECT_EQ(other.Rows().size(), 2u);
}

TEST_F(ProtTblTest, CopyFromAKeyedTableEmptiesAndRaises)
{
    class TKeyed : public TTbl {
    public:
        explicit TKeyed(TTblInfo* i) : TTbl(i) {}
        TRec* CreateRecInstance(int32_t code) override { return new TRec(code); }
        TRec* GetRecSafe(int32_t code) const override { return GetRec(code); }
    };
    TTblInfo keyedInfo(TTblId(31));
    keyedInfo.Fields.push_back(MakeFld<ftInt>("CODE_ADDRESS", 0, &TRec::Code, 3100, foMain));
    TKeyed keyed(&keyedInfo);
    Fill({{1, 1.0}});
    try {
        tbl.CopyFromTable(&keyed);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Недопустимая таблица аргумент"));
    }
    // The refused copy still costs the target its old rows, so a caller cannot count on them after
    // the exception.
    EXPECT_TRUE(tbl.Rows().empty());
    EXPECT_TRUE(tbl.IsProtTbl());
}

// Moscow has no daylight saving: local midnight of 10 January 2024 is 21:00 UTC on the 9th.
class ProtTblDayTest : public ProtTblTest {
protected:
    void SetUp() override
    {
        // The text is copied into savedTz at once because a later setenv may make this pointer
        // invalid.
        const char* tz = std::getenv("TZ");
        savedTz = tz ? tz : "";
        // Keeps an unset variable apart from one set to an empty string, which TearDown must
        // restore differently.
        hadTz = tz != nullptr;
        setenv("TZ", "Europe/Moscow", 1);
        tzset();
        SetTestClock(EncodeDateTime(2024, 1, 10, 12, 0, 0));
    }
    // GoogleTest calls this even after a fatal assertion in the test body, so the zone and the
    // clock do not leak into later tests.
    void TearDown() override
    {
        ResetTestClock();
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string savedTz;
    bool hadTz = false;
};

// Code 0 asks for the first row of today; the other codes tried here ask for the first row above
// them. Judging today by the UTC date would skip row 2 and give row 3.
TEST_F(ProtTblDayTest, FirstRowOfTodayInLocalTime)
{
    const double yesterday = EncodeDateTime(2024, 1, 9, 20, 59, 0);  // 23:59 local on the 9th
    const double lateUtc = EncodeDateTime(2024, 1, 9, 21, 0, 0);     // local midnight, still the 9th in UTC
    const double noon = EncodeDateTime(2024, 1, 10, 9, 0, 0);
    Fill({{1, yesterday}, {2, lateUtc}, {3, noon}});

    ASSERT_NE(tbl.GetRecAfterCode(0), nullptr);
    EXPECT_EQ(tbl.GetRecAfterCode(0)->Code, 2);
    EXPECT_EQ(tbl.GetRecAfterCode(1)->Code, 2);
    EXPECT_EQ(tbl.GetRecAfterCode(2)->Code, 3);
    EXPECT_EQ(tbl.GetRecAfterCode(3), nullptr);      // the newest row: nothing follows
    EXPECT_EQ(tbl.GetRecAfterCode(99), nullptr);
    EXPECT_EQ(tbl.GetRecAfterCode(-5)->Code, 1);     // older than every row: the oldest
}

TEST_F(ProtTblDayTest, AllOfTodayOrAllOfYesterday)
{
    EXPECT_EQ(tbl.GetRecAfterCode(0), nullptr);

    Fill({{4, EncodeDateTime(2024, 1, 10, 1, 0, 0)}, {5, EncodeDateTime(2024, 1, 10, 2, 0, 0)}});
    ASSERT_NE(tbl.GetRecAfterCode(0), nullptr);
    EXPECT_EQ(tbl.GetRecAfterCode(0)->Code, 4);

    // Needed before the refill: code 4 is below the newest code held, 5, and would be refused.
    tbl.Clear();
    Fill({{4, EncodeDateTime(2024, 1, 9, 1, 0, 0)}, {5, EncodeDateTime(2024, 1, 9, 2, 0, 0)}});
    EXPECT_EQ(tbl.GetRecAfterCode(0), nullptr);
}

} // namespace

TEST_F(ProtTblTest, RowsBelowTheNewestOrKeyedZeroOrRekeyedAreRefused)
{
    auto rekeyed = Row(12, 1.0);   // a second key entry with another code in place of the time
    // Cuts after the 3-byte header and the 7-byte key entry. The header still announces two
    // entries, and the one added below makes up the number.
    rekeyed.resize(10);
    rekeyed.insert(rekeyed.end(), {0xA0, 0x0F, 0x01, 13, 0, 0, 0});
    const struct {
        const char* what;
        std::vector<std::vector<uint8_t>> held, rows;
        std::vector<int32_t> kept;
    } cases[] = {
        {"key of 0", {}, {Row(0, 1.0)}, {}},
        {"key below the previous row", {}, {Row(10, 1.0), Row(11, 1.0), Row(9, 2.0)}, {10, 11}},
        {"key below the newest row held", {Row(20, 1.0)}, {Row(19, 2.0)}, {20}},
        {"second key entry", {}, {Row(11, 1.0), rekeyed}, {11}},
    };
    for (const auto& c : cases) {
        TTestProtTbl t(&info);
        const auto held = Block(c.held);
        t.BufToTable(TBufCursor(held.data(), held.size()));
        const auto block = Block(c.rows);
        try {
            t.BufToTable(TBufCursor(block.data(), block.size()));
            ADD_FAILURE() << c.what;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Ошибка в формате")) << c.what;
        }
        std::vector<int32_t> codes;
        for (const TProtRec* r : t.Rows())
            codes.push_back(r->Code);
        EXPECT_EQ(codes, c.kept) << c.what;
    }
    // The newest code may come again, in the same block or a later one; negative codes count too.
    TTestProtTbl t(&info);
    // Order goes by signed value, so -7 followed by 3 ascends. Compared as unsigned numbers, -7
    // would be the larger and 3 would be refused.
    const auto block = Block({Row(-7, 1.0), Row(3, 1.0), Row(3, 2.0)});
    t.BufToTable(TBufCursor(block.data(), block.size()));
    const auto later = Block({Row(3, 3.0), Row(4, 4.0)});
    t.BufToTable(TBufCursor(later.data(), later.size()));
    EXPECT_EQ(t.Rows().size(), 5u);
}

TEST_F(ProtTblTest, CopyFromAProtocolOfAnotherKindEmptiesAndRaises)
{
    TTblInfo moveInfo(TTblId(41));
    moveInfo.Fields.push_back(MakeFld<ftInt>("CODE_MOVE", 0, &TProtRec::Code, 4100, foMain));
    TTestProtTbl moves(&moveInfo);
    Fill({{1, 1.0}});
    try {
        tbl.CopyFromTable(&moves);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Недопустимая таблица аргумент"));
    }
    EXPECT_TRUE(tbl.Rows().empty());
    // A protocol of the same kind with a definition of its own copies.
    TTestProtInfo sameKind;
    // Its definition is a separate object, so a check that compared the addresses of the
    // definitions would refuse this copy.
    TTestProtTbl other(&sameKind);
    Fill({{4, 1.0}});
    other.CopyFromTable(&tbl);
    EXPECT_EQ(other.Rows().size(), 1u);
}
