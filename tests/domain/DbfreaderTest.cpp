// The dBASE reader over files written from rows: fields, conversions, deleted rows, and every way a
// header or a file can be wrong.
#include "DbfFiles.h"

#include "domain/Dbfreader.h"
#include "platform/Cp1251.h"
#include "platform/Cp866.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

// Turns UTF-8 source text into cp866 bytes, the code page in which the reader takes the contents
// of a 'C' field.
std::string Oem(const char* utf8) { return ToCp866(QString::fromUtf8(utf8)); }

// Runs fn and returns its message, or a marker that equals no real message, so one comparison
// covers both the raise and its text. An exception of another class passes through and fails the
// test.
QString Error(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// The one text for damage to sizes, counts and descriptors; only a duplicate field name is
// reported in other words.
const QString kBadFormat = QStringLiteral("Неверный формат файла DBF");

// CODE C 5, NAME C 12, SUM N 6 (a field of another type, read from cp1251).
TDbfWriter ThreeFields()
{
    // Fields lie one after another behind the one-byte deletion mark: offsets 0, 5 and 17, and a
    // row of 1 + 5 + 12 + 6 = 24 bytes.
    return TDbfWriter({{"CODE", 'C', 5}, {"NAME", 'C', 12}, {"SUM", 'N', 6}});
}

// The bool parameter goes to Open, so every case runs once over a table held in memory and once
// over the file. Each run gets a new folder and a reader not yet opened. The reader is declared
// after the folder and so is destroyed before the directory that holds its file.
class DbfReaderTest : public ::testing::TestWithParam<bool> {
protected:
    bool InMemory() const { return GetParam(); }
    TDbfFolder folder;
    TDBFReader reader;
};

TEST_P(DbfReaderTest, ReadsLiveRowsWithTheirFieldsConvertedAndTrimmed)
{
    // Four rows with RecNo counted from 0: rows 0 and 2 are deleted, rows 1 and 3 are live, so
    // both Open and Next have a row to skip.
    TDbfWriter w = ThreeFields();
    w.AddRow({"00001", Oem("Ярославль"), ToCp1251(QString::fromUtf8("№ 12"))}, true);  // deleted first row
    w.AddRow({"  02 ", Oem("  Ёлкино   "), "   7  "});
    w.AddRow({"00003", Oem("Рыбинск"), "1"}, true);
    w.AddRow({"00004", "", ""});
    const QString path = folder.Write("T.DBF", w.Bytes());

    ASSERT_TRUE(reader.Open(path, InMemory()));
    // RecordCount takes in the deleted rows; only movement leaves them out.
    EXPECT_EQ(reader.RecordCount, 4);
    EXPECT_EQ(reader.RecNo, 1);  // the deleted first row is passed over
    // Names are matched without regard to case: "code" and "Name" find CODE and NAME.
    TDBFField* code = reader.FieldByName(QStringLiteral("code"));
    TDBFField* name = reader.FieldByName(QStringLiteral("Name"));
    TDBFField* sum = reader.FieldByName(QStringLiteral("SUM"));
    // Offsets are counted from the first field, not from the deletion mark, so CODE is at 0 and
    // NAME at 0 + 5.
    EXPECT_EQ(code->Offset, 0);
    EXPECT_EQ(name->Offset, 5);
    EXPECT_EQ(name->Length, 12);
    EXPECT_EQ(sum->Type, 'N');

    // Both getters trim blanks at both ends. GetAnsiString leaves the bytes in the file's code
    // page, while GetString decodes them to Unicode.
    EXPECT_EQ(reader.GetAnsiString(code), "02");
    EXPECT_EQ(reader.GetString(name), QString::fromUtf8("Ёлкино"));
    EXPECT_EQ(reader.GetAnsiString(name), Oem("Ёлкино"));
    EXPECT_EQ(reader.GetString(sum), QStringLiteral("7"));

    // Row 2 is deleted, so one step goes from 1 to 3.
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.RecNo, 3);
    EXPECT_EQ(reader.GetString(name), QString());
    // Past the last live row RecNo stops at RecordCount, here 4, and a further Next leaves it
    // there instead of counting on.
    EXPECT_FALSE(reader.Next());
    EXPECT_EQ(reader.RecNo, reader.RecordCount);
    EXPECT_FALSE(reader.Next());
    EXPECT_EQ(reader.RecNo, reader.RecordCount);

    // First repeats the search made by Open: it lands on row 1, since row 0 is deleted.
    ASSERT_TRUE(reader.First());
    EXPECT_EQ(reader.RecNo, 1);
    EXPECT_EQ(Error([&] { reader.FieldByName(QStringLiteral("Index")); }),
              QStringLiteral("Поле Index не найдено"));
    EXPECT_EQ(Error([&] { reader.FieldByName(QStringLiteral(" CODE")); }),  // the key is not trimmed
              QStringLiteral("Поле  CODE не найдено"));
}

TEST_P(DbfReaderTest, AFieldOfAnotherTypeIsReadAsCp1251)
{
    // The two code pages disagree on these letters: the number sign is 0xB9 in cp1251, which cp866
    // would show as a box-drawing character. Only a choice by field type gives the text back.
    TDbfWriter w = ThreeFields();
    w.AddRow({"1", "", ToCp1251(QString::fromUtf8("№ Яя"))});
    ASSERT_TRUE(reader.Open(folder.Write("T.DBF", w.Bytes()), InMemory()));
    EXPECT_EQ(reader.GetString(reader.FieldByName(QStringLiteral("SUM"))), QString::fromUtf8("№ Яя"));
}

TEST_P(DbfReaderTest, NoLiveRowAndEmptyTable)
{
    TDbfWriter deleted = ThreeFields();
    deleted.AddRow({"1"}, true);
    deleted.AddRow({"2"}, true);
    // False from Open means that there is no row to stand on, not that opening failed. With both
    // rows deleted RecNo ends at 2, the same end position that Next reaches.
    EXPECT_FALSE(reader.Open(folder.Write("D.DBF", deleted.Bytes()), InMemory()));
    EXPECT_EQ(reader.RecordCount, 2);
    EXPECT_EQ(reader.RecNo, 2);

    // Opening again without Close replaces the previous table: RecNo goes from 2 to 0.
    EXPECT_FALSE(reader.Open(folder.Write("E.DBF", ThreeFields().Bytes()), InMemory()));
    EXPECT_EQ(reader.RecNo, 0);
    // A table without rows is still open, so a caller must not take the false from Open for a
    // closed reader.
    EXPECT_TRUE(reader.IsOpen());
}

TEST_P(DbfReaderTest, ClosedReaderRefusesToMove)
{
    TDbfWriter w = ThreeFields();
    w.AddRow({"1"});
    w.AddRow({"2"});
    ASSERT_TRUE(reader.Open(folder.Write("T.DBF", w.Bytes()), InMemory()));
    // Close resets the position and the count, and moving afterwards raises instead of returning
    // false, which would look like the end of a table.
    reader.Close();
    EXPECT_EQ(reader.RecNo, 0);
    EXPECT_EQ(reader.RecordCount, 0);
    EXPECT_EQ(Error([&] { reader.Next(); }), QStringLiteral("Таблица DBF не открыта"));
    EXPECT_EQ(Error([&] { reader.First(); }), QStringLiteral("Таблица DBF не открыта"));
    // The field list goes with the table, so a lookup fails as for an unknown name and not with
    // the "not open" text. TDBFField pointers taken earlier must not be used after Close.
    EXPECT_EQ(Error([&] { reader.FieldByName(QStringLiteral("CODE")); }),
              QStringLiteral("Поле CODE не найдено"));
    reader.Close();  // twice is harmless
    EXPECT_FALSE(reader.IsOpen());
}

TEST_P(DbfReaderTest, MissingFileRaisesAndLeavesTheReaderClosed)
{
    // A good table is opened first, so the failed Open has something to drop: the reader must end
    // closed and not fall back on the old rows.
    TDbfWriter w = ThreeFields();
    w.AddRow({"1"});
    ASSERT_TRUE(reader.Open(folder.Write("T.DBF", w.Bytes()), InMemory()));
    // Only the raise is checked here; the wording of the message is left open.
    EXPECT_NE(Error([&] { reader.Open(folder.Path() + "NONE.DBF", InMemory()); }),
              QStringLiteral("<no error>"));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(Error([&] { reader.Next(); }), QStringLiteral("Таблица DBF не открыта"));
}

// Each case spoils a valid two-row file; the reader must refuse it at Open, reading nothing outside it.
struct TBadFile {
    // Printed on failure, since all cases share one assertion.
    const char* what;
    // Edits the file's bytes in place and may also shorten them.
    std::function<void(std::string&)> spoil;
    // The exact message that Open must raise.
    QString error;
};

TEST_P(DbfReaderTest, BrokenHeadersAreRefused)
{
    TDbfWriter w = ThreeFields();
    w.AddRow({"1", "A", "1"});
    w.AddRow({"2", "B", "2"});
    const std::string good = w.Bytes();
    const unsigned recordSize = unsigned(w.RecordSize());
    const unsigned headerSize = unsigned(w.HeaderSize());
    // With 24-byte rows and a header of 32 + 3 * 32 + 1 = 129 bytes the rows end at 177. Cutting
    // the file to 176 leaves the last row one byte short.
    const size_t dataEnd = headerSize + 2 * recordSize;  // before the end mark

    // Header numbers are little-endian: row count at 4, header size at 8, row size at 10.
    // Descriptors take 32 bytes each from offset 32, so 32 + 32 is the second name and 32 + 64 the
    // third, and a header size of 74 stops inside the second. The count 0xFFFFFFFF is -1 as a
    // signed int, and times the row size it wraps in 32 bits, so the size check has to be made in
    // a wider type.
    const TBadFile cases[] = {
        {"record size one more", [&](std::string& b) { PutLe16(b, 10, recordSize + 1); }, kBadFormat},
        {"record size one less", [&](std::string& b) { PutLe16(b, 10, recordSize - 1); }, kBadFormat},
        {"record count past the file", [&](std::string& b) { PutLe32(b, 4, 3); }, kBadFormat},
        {"huge record count", [&](std::string& b) { PutLe32(b, 4, 0xFFFFFFFFu); }, kBadFormat},
        {"last row cut short", [&](std::string& b) { b.resize(dataEnd - 1); }, kBadFormat},
        {"header size past the file", [&](std::string& b) { PutLe16(b, 8, 0xFFFF); }, kBadFormat},
        {"no header at all", [&](std::string& b) { b.resize(20); }, kBadFormat},
        {"empty file", [&](std::string& b) { b.clear(); }, kBadFormat},
        {"descriptors without terminator",
         [&](std::string& b) { b[headerSize - 1] = ' '; }, kBadFormat},
        {"header ends inside a descriptor",
         [&](std::string& b) { PutLe16(b, 8, 32 + 32 + 10); }, kBadFormat},
        {"duplicate name",
         [&](std::string& b) { b.replace(32 + 32, 4, "CODE"); },
         QStringLiteral("Record with code CODE already exists")},
        {"duplicate name in another case, garbage after its NUL",
         [&](std::string& b) { b.replace(32 + 64, 11, std::string("code\0XYZ\0\0\0", 11)); },
         QStringLiteral("Record with code CODE already exists")},
    };
    for (const auto& c : cases) {
        // Each case starts from the good bytes, so damage never adds up.
        std::string bytes = good;
        c.spoil(bytes);
        const QString path = folder.Write("BAD.DBF", bytes);
        // A copy of exactly the file's size: any read past it would be caught by the sanitizers.
        EXPECT_EQ(Error([&] { reader.Open(path, InMemory()); }), c.error) << c.what;
        // Lets go of BAD.DBF before the next case writes over it; harmless when the reader is
        // already closed.
        reader.Close();
    }
}

TEST_P(DbfReaderTest, FieldNameIsCutAtItsFirstNul)
{
    TDbfWriter w({{"CODE", 'C', 3}});
    w.AddRow({"abc"});
    std::string bytes = w.Bytes();
    // The name takes the first 11 bytes of the descriptor. If the bytes after the NUL were kept,
    // the key would be longer than CODE and the lookup below would fail.
    bytes.replace(32, 11, std::string("CODE\0JUNK\0\0", 11));
    ASSERT_TRUE(reader.Open(folder.Write("T.DBF", bytes), InMemory()));
    EXPECT_EQ(reader.GetAnsiString(reader.FieldByName(QStringLiteral("code"))), "abc");
}

// A small file spelled out byte by byte, independent of the writer the other cases use.
TEST_P(DbfReaderTest, ReadsAHandWrittenFile)
{
    // The strings are built with explicit lengths because the bytes contain NULs, at which a plain
    // literal would end.
    std::string bytes;
    bytes += std::string("\x03\x7C\x01\x01", 4);      // dBASE III, 2024-01-01
    bytes += std::string("\x02\x00\x00\x00", 4);      // 2 rows
    bytes += std::string("\x61\x00", 2);                // header 97 = 32 + 2 * 32 + 1
    bytes += std::string("\x09\x00", 2);                // row 9 = 1 + 5 + 3
    // Fills the leading block up to 4 + 4 + 2 + 2 + 20 = 32 bytes, where the first descriptor must
    // start.
    bytes += std::string(20, '\0');
    // A descriptor is 11 bytes of name, the type, 4 unused bytes and the length: 17 bytes, filled
    // up with 15 zeros to 32.
    bytes += std::string("NAME\0\0\0\0\0\0\0C\0\0\0\0\x05", 17) + std::string(15, '\0');
    bytes += std::string("IDX\0\0\0\0\0\0\0\0N\0\0\0\0\x03", 17) + std::string(15, '\0');
    // The terminator is byte 96, the last of the 97 header bytes, so the rows start right behind
    // it.
    bytes += '\x0D';
    bytes += std::string("*\x80\xA1\xA2  007", 9);     // deleted: "Абв", 007
    bytes += std::string(" \xF0\xAB\xAA\xA0 \xC0\xE1 ", 9);  // "Ёлка", "Аб" from cp1251
    bytes += '\x1A';
    ASSERT_TRUE(reader.Open(folder.Write("H.DBF", bytes), InMemory()));
    EXPECT_EQ(reader.RecordCount, 2);
    EXPECT_EQ(reader.RecNo, 1);
    // The code page follows the field type within one row: 0xF0 is "Ё" here in the 'C' field, but
    // would be "р" in cp1251.
    EXPECT_EQ(reader.GetString(reader.FieldByName("name")), QString::fromUtf8("Ёлка"));
    EXPECT_EQ(reader.GetString(reader.FieldByName("idx")), QString::fromUtf8("Аб"));
    EXPECT_EQ(reader.GetAnsiString(reader.FieldByName("NAME")), "\xF0\xAB\xAA\xA0");
    EXPECT_FALSE(reader.Next());
}

// The suffix names the mode, so a failure shows which way of reading broke.
INSTANTIATE_TEST_SUITE_P(InMemoryAndFromFile, DbfReaderTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InMemory" : "FromFile"; });

} // namespace
