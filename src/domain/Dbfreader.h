#pragma once
#include "platform/Types.h"

#include <cstdint>
#include <map>
#include <memory>

// One field descriptor of a dBASE table.
class TDBFField {
public:
    int32_t Offset = 0;  // within the row, after the deletion flag
    int32_t Length = 0;  // 0..255
    char Type = 0;       // 'C' for a character field
};

// Sequential reader of dBASE III tables: header, field descriptors, rows with their deletion flag.
// The file is outside input: every offset is checked against its size before anything is read.
class TDBFReader {
public:
    TDBFReader();
    ~TDBFReader();
    TDBFReader(const TDBFReader&) = delete;
    TDBFReader& operator=(const TDBFReader&) = delete;

    // Positions on the first row that is not deleted; false when there is none.
    bool Open(const UnicodeString& path, bool inMemory);
    void Close();
    bool First();
    bool Next();
    // By the upper-cased name; the pointer lives until Close.
    TDBFField* FieldByName(const UnicodeString& name) const;
    // The field of the current row, trimmed: from cp866 for a character field, else from cp1251.
    UnicodeString GetString(const TDBFField* field) const;
    // The same bytes unconverted.
    AnsiString GetAnsiString(const TDBFField* field) const;

    bool IsOpen() const { return Stream != nullptr; }

    int32_t RecNo = 0;        // current row from 0; RecordCount after the last
    int32_t RecordCount = 0;

    class TSource;  // the file's bytes, in memory or on disk

private:
    bool Step();
    // Bytes [pos, pos + count) of the file into buffer; false when they run past it.
    bool ReadAt(int64_t pos, void* buffer, size_t count) const;
    // The field's bytes in the current row, trimmed of blanks and control characters at both ends.
    std::string_view FieldBytes(const TDBFField* field, char* buffer) const;

    std::unique_ptr<TSource> Stream;
    const char* data_ = nullptr;  // the bytes when Stream holds them in memory
    std::map<UnicodeString, std::unique_ptr<TDBFField>> Fields;
    int32_t RecordSize = 0;
    int32_t HeaderSize = 0;
};
