/*
 * Pins the byte layout that TStreamUtil reads and writes, and the way its readers treat limits and
 * broken input. Values are compared with literal bytes, so a writer and a reader that changed
 * together would still be caught. The string and code readers return the full length of the value
 * even when a limit shortens what they store, so a caller can step to the next one. The last test
 * covers RecordExtent, which measures one whole record and gives 0 for a cut or malformed one.
 */
#include "store/Dsstreamutil.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TBufCursor Cur(const Bytes& b)
{
    return TBufCursor(b.data(), b.size());
}

Bytes StreamBytes(const TStream& s)
{
    return Bytes(s.Memory(), s.Memory() + s.Size());
}

} // namespace

TEST(StreamUtil, GoldenStringAndCodeSet)
{
    TStream s;
    TStreamUtil::WriteString(&s, "ABC", 0);
    EXPECT_EQ(StreamBytes(s), (Bytes{0x03, 0x00, 0x00, 0x00, 0x41, 0x42, 0x43}));
    EXPECT_EQ(s.Position(), 7);

    TStream c;
    // The codes go out ascending, 7 before 300, and 300 is 0x012C, written 2C 01 00 00. The last
    // argument, 0, means no limit.
    TStreamUtil::WriteCodes(&c, TCodes{300, 7}, 0);
    EXPECT_EQ(StreamBytes(c), (Bytes{0x02, 0, 0, 0, 0x07, 0, 0, 0, 0x2C, 0x01, 0, 0}));

    AnsiString str;
    EXPECT_EQ(TStreamUtil::ReadString(Cur({0x03, 0, 0, 0, 0x41, 0x42, 0x43}), &str, 0), 7u);
    EXPECT_EQ(str, "ABC");
    TCodes codes{1, 2, 3};
    EXPECT_EQ(TStreamUtil::ReadCodes(Cur({0x02, 0, 0, 0, 0x07, 0, 0, 0, 0x2C, 0x01, 0, 0}), &codes, 0), 12u);
    EXPECT_EQ(codes, (TCodes{7, 300}));
}

TEST(StreamUtil, WritersCutToLimitAndAppendAtEnd)
{
    TStream s;
    TStreamUtil::WriteString(&s, "", 0);
    TStreamUtil::WriteCodes(&s, TCodes{}, 0);
    // The cut comes before the length is written: 2 goes out with AB, so the result is a
    // well-formed short string.
    TStreamUtil::WriteString(&s, "ABCDEF", 2);
    TStreamUtil::WriteCodes(&s, TCodes{9, 5, 1}, 2);
    EXPECT_EQ(StreamBytes(s), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'A', 'B',
                                     2, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(s.Position(), s.Size());

    TStream b;
    TBinData bin;
    bin.Count = 3;
    bin.Data[0] = 0x12;
    TStreamUtil::WriteBinData(&b, bin, 7);
    ASSERT_EQ(b.Size(), 65);
    EXPECT_EQ(b.Memory()[0], 3);
    EXPECT_EQ(b.Memory()[1], 0x12);
    EXPECT_EQ(b.Memory()[2], '0');
    EXPECT_EQ(b.Memory()[64], '0');
}

TEST(StreamUtil, ReadersCutAndStillStepOverWholeValue)
{
    const Bytes ten{10, 0, 0, 0, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    AnsiString s = "old";
    // Four characters are stored, yet 14 is returned: 4 for the length and 10 for the text.
    // Returning 8 would leave the next read inside this string.
    EXPECT_EQ(TStreamUtil::ReadString(Cur(ten), &s, 4), 14u);
    EXPECT_EQ(s, "0123");
    EXPECT_EQ(TStreamUtil::ReadString(Cur(ten), nullptr, 0), 14u);
    EXPECT_EQ(TStreamUtil::ReadString(Cur({0, 0, 0, 0}), &s, 0), 4u);
    EXPECT_EQ(s, "");

    TCodes codes{42};
    EXPECT_EQ(TStreamUtil::ReadCodes(Cur({0, 0, 0, 0}), &codes, 0), 4u);
    EXPECT_TRUE(codes.empty());
    const Bytes three{3, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(TStreamUtil::ReadCodes(Cur(three), &codes, 2), 16u);
    EXPECT_EQ(codes, (TCodes{1, 9})); // the first two in buffer order
    TCodeList list{77};
    EXPECT_EQ(TStreamUtil::ReadCodes(Cur(three), &list), 16u);
    EXPECT_EQ(list, (TCodeList{9, 1, 5}));

    int32_t v = 0;
    EXPECT_EQ(TStreamUtil::ReadInt(Cur({0xCE, 0xFF, 0xFF, 0xFF}), &v), 4u);
    EXPECT_EQ(v, -50);
    bool flag = false;
    EXPECT_EQ(TStreamUtil::ReadBool(Cur({2}), &flag), 1u);
    EXPECT_TRUE(flag);
    // The key lies behind the 3-byte header, the field number and the type byte: it is the 5 in
    // the last four bytes.
    EXPECT_EQ(TStreamUtil::ReadPK(Cur({1, 3, 0, 100, 0, 1, 5, 0, 0, 0})), 5);
}

TEST(BinData, FreshSetSizeAndLimits)
{
    TBinData b;
    EXPECT_EQ(b.Count, 0);
    for (uint8_t d : b.Data)
        ASSERT_EQ(d, 0x30);
    b.Data[3] = 7;
    b.SetSize(5);
    EXPECT_EQ(b.Count, 5);
    EXPECT_EQ(b.Data[3], 0x30);
    // Count is in half bytes: 128 fill the 64 bytes, while 129 round up to 65 and are refused.
    b.SetSize(128);
    EXPECT_EQ(b.Count, 128);
    EXPECT_EQ(ErrorOf([&] { b.SetSize(129); }),
              "BinData for max 64 bytes only. But you try to put 65 bytes.");

    Bytes wire(65, 0xAB);
    wire[0] = 129;
    TBinData r;
    EXPECT_EQ(ErrorOf([&] { TStreamUtil::ReadBinData(Cur(wire), &r, 0); }),
              "BinData for max 64 bytes only. But you try to put 65 bytes.");
    // A limit of 64 bytes turns the count of 129 into 128 instead of raising, and the step is
    // still 65 bytes.
    EXPECT_EQ(TStreamUtil::ReadBinData(Cur(wire), &r, 64), 65u);
    EXPECT_EQ(r.Count, 128);
    EXPECT_EQ(r.Data[0], 0xAB);
    EXPECT_EQ(r.Data[63], 0xAB);
    wire[0] = 9;
    TStreamUtil::ReadBinData(Cur(wire), &r, 2); // 5 bytes asked, 2 allowed: count becomes 4
    EXPECT_EQ(r.Count, 4);
}

// Values that run past the received bytes, or carry a negative count, fail before anything is read.
TEST(StreamUtil, BoundedReadersRejectShortOrHostileInput)
{
    const std::string format = "Ошибка в формате";
    // The counts are chosen to catch overflow too: 0x3FFFFFFF codes of 4 bytes plus the 4-byte
    // count make 2^32, which wraps to 0 in 32 bits and would seem to fit.
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(const TBufCursor&)> read;
    } cases[] = {
        {"int short", {1, 2, 3}, [](const TBufCursor& c) { TStreamUtil::ReadInt(c, nullptr); }},
        {"bool empty", {}, [](const TBufCursor& c) { TStreamUtil::ReadBool(c, nullptr); }},
        {"pk short", {1, 3, 0, 100, 0, 1, 5, 0, 0}, [](const TBufCursor& c) { TStreamUtil::ReadPK(c); }},
        {"string body short", {5, 0, 0, 0, 'a', 'b'},
         [](const TBufCursor& c) { AnsiString s; TStreamUtil::ReadString(c, &s, 0); }},
        {"string negative", {0xFF, 0xFF, 0xFF, 0xFF},
         [](const TBufCursor& c) { TStreamUtil::ReadString(c, nullptr, 0); }},
        {"string huge", {0xFF, 0xFF, 0xFF, 0x7F, 'a'},
         [](const TBufCursor& c) { AnsiString s; TStreamUtil::ReadString(c, &s, 0); }},
        {"codes huge", {0xFF, 0xFF, 0xFF, 0x3F, 1, 0, 0, 0},
         [](const TBufCursor& c) { TCodes s; TStreamUtil::ReadCodes(c, &s, 0); }},
        {"code list negative", {0x00, 0x00, 0x00, 0x80},
         [](const TBufCursor& c) { TCodeList l; TStreamUtil::ReadCodes(c, &l); }},
        {"codes count short", {1, 0}, [](const TBufCursor& c) { TStreamUtil::ReadCodes(c, nullptr, 0); }},
        {"bin data short", Bytes(64, 0),
         [](const TBufCursor& c) { TBinData b; TStreamUtil::ReadBinData(c, &b, 0); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { c.read(Cur(c.bytes)); }), format) << c.what;

    // A cut value leaves the target untouched.
    AnsiString s = "keep";
    EXPECT_ANY_THROW(TStreamUtil::ReadString(Cur({5, 0, 0, 0, 'a'}), &s, 0));
    EXPECT_EQ(s, "keep");
}

namespace {

// A record of table 20 whose one field is a slave block holding one record `inner`.
Bytes Nest(const Bytes& inner)
{
    const uint8_t head[] = {0x14, 0x01, 0x00, 0x06, 0x08, 0x09, 0x01, 0x00, 0x00, 0x00};
    Bytes r(sizeof head + inner.size());
    std::memcpy(r.data(), head, sizeof head);
    std::memcpy(r.data() + sizeof head, inner.data(), inner.size());
    return r;
}

} // namespace

TEST(StreamUtil, RecordExtentOnlyForAWholeRecord)
{
    // Key, a string, a code set, a 65-byte block and a slave block of one record with a date.
    Bytes slaveRow{0x1E, 0x02, 0x00, 0xB8, 0x0B, 0x01, 0x07, 0, 0, 0, 0xB9, 0x0B, 0x03};
    slaveRow.resize(slaveRow.size() + 8, 0x40);
    // Adds up to 130 bytes: 3 of header, 7 for the key, 9 for the string, 15 for the codes, 68 for
    // the fixed block and 28 for the slave block.
    Bytes record{0x14, 0x05, 0x00,
                 0xD0, 0x07, 0x01, 0x01, 0, 0, 0,
                 0xD1, 0x07, 0x04, 0x02, 0, 0, 0, 'A', 'B',
                 0xD2, 0x07, 0x06, 0x02, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,
                 0xD3, 0x07, 0x0A};
    record.resize(record.size() + TBinData::WireSize, 0x30);
    for (uint8_t b : {0x06, 0x08, 0x09, 0x01, 0x00, 0x00, 0x00})
        record.push_back(b);
    record.insert(record.end(), slaveRow.begin(), slaveRow.end());
    const size_t size = record.size();
    Bytes more = record;
    more.push_back(0x14); // bytes of the next record do not count
    EXPECT_EQ(TStreamUtil::RecordExtent(Cur(more)), size);
    // A cut between two entries must give 0 as well, because the header announces five entries and
    // they are not all there yet.
    for (size_t cut = 0; cut < size; ++cut)
        EXPECT_EQ(TStreamUtil::RecordExtent(TBufCursor(record.data(), cut)), 0u) << "cut at " << cut;

    // Bytes that are no record are never measured, however many follow.
    Bytes deep{0x1E, 0x00, 0x00};
    // Each pass puts ten bytes before the 3-byte inner record, so four levels give 43.
    for (int level = 0; level < 4; ++level)
        deep = Nest(deep);
    EXPECT_EQ(TStreamUtil::RecordExtent(Cur(deep)), deep.size()) << "four levels of slave blocks";
    // The five-level case is well formed apart from its depth, so four levels are the most that
    // RecordExtent accepts.
    const struct {
        const char* what;
        Bytes bytes;
    } broken[] = {
        {"negative field count", {0x14, 0xFF, 0xFF}},
        {"negative string length", {0x14, 0x01, 0x00, 0xD1, 0x07, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"negative slave count", {0x14, 0x01, 0x00, 0x06, 0x08, 0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"unknown type", {0x14, 0x01, 0x00, 0xD1, 0x07, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"five levels", Nest(deep)},
    };
    for (const auto& c : broken) {
        // The added zeros make sure that a result of 0 comes from the broken content and not from
        // running out of bytes.
        Bytes padded = c.bytes;
        padded.resize(padded.size() + 1024, 0);
        EXPECT_EQ(TStreamUtil::RecordExtent(Cur(padded)), 0u) << c.what;
    }
}
