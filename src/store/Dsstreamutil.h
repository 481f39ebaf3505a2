#pragma once
// Primitive values of the wire: little-endian integers, counted strings, counted code lists
// and the 65-byte binary block. Readers work on received bytes through a bounded cursor;
// writers append to a stream whose position stands at its end.
#include "platform/Exception.h"
#include "platform/MemoryStream.h"
#include "platform/Types.h"
#include "store/Dscodes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

using TCodeList = std::vector<int32_t>; // codes in the order received
using TStream = TMemoryStream;          // the seekable, growable stream every writer appends to

class TBaseTbl;

// Throws the format error used for every malformed or truncated input.
[[noreturn]] void ThrowFormatError();

// Read position inside received bytes that knows where they end. Every access is checked:
// a value that would run past the end raises "Ошибка в формате" before anything is read.
class TBufCursor {
public:
    TBufCursor() = default;
    TBufCursor(const void* data, size_t size)
        : ptr_(static_cast<const char*>(data)), left_(size) {}

    const char* Ptr() const { return ptr_; }
    size_t Left() const { return left_; }

    void Need(size_t n) const { if (n > left_) ThrowFormatError(); }
    void Skip(size_t n) { Need(n); ptr_ += n; left_ -= n; }
    // The cursor n bytes further on.
    TBufCursor At(size_t n) const { TBufCursor c = *this; c.Skip(n); return c; }

    // Unaligned little-endian value at the given offset.
    template <typename T> T Get(size_t offset = 0) const
    {
        if (offset > left_ || sizeof(T) > left_ - offset)
            ThrowFormatError();
        T v;
        std::memcpy(&v, ptr_ + offset, sizeof(T));
        return v;
    }
    // A count or length at the offset; negative values are malformed.
    size_t GetCount(size_t offset = 0) const
    {
        const int32_t n = Get<int32_t>(offset);
        if (n < 0)
            ThrowFormatError();
        return size_t(n);
    }

private:
    const char* ptr_ = nullptr;
    size_t left_ = 0;
};

// Fixed-size binary block of OBD values: Count half-byte digits in the first ceil(Count/2)
// bytes of Data; Data always travels whole.
class TBinData {
public:
    static constexpr int DataSize = 64;
    static constexpr int WireSize = 1 + DataSize;

    TBinData();

    void SetSize(uint8_t count);
    void Fill();
    void GetData(uint8_t* out) const;
    // Reads the 65 bytes at buf; limit (bytes) cuts an oversized count, 0 = none.
    void ReadFromBuf(const TBufCursor& buf, int32_t limit);

    bool operator==(const TBinData& other) const = default;

    uint8_t Count;
    uint8_t Data[DataSize];
};

class TStreamUtil {
public:
    // Readers: buf stands at the value; each returns the bytes the value occupies.
    // A null output pointer stores nothing; the size is still returned.
    static int32_t ReadPK(const TBufCursor& buf);
    static size_t ReadBool(const TBufCursor& buf, bool* value);
    static size_t ReadInt(const TBufCursor& buf, int32_t* value);
    static size_t ReadString(const TBufCursor& buf, AnsiString* value, int32_t limit);
    static size_t ReadCodes(const TBufCursor& buf, TCodes* codes, int32_t limit);
    static size_t ReadCodes(const TBufCursor& buf, TCodeList* codes);
    static size_t ReadBinData(const TBufCursor& buf, TBinData* value, int32_t limit);
    // Bytes of the record at buf (table id, field count, fields, slave blocks within) when it lies
    // whole in buf; 0 when it runs past the end or its bytes are no record. Reads nothing into any table:
    // it tells a reader of a block that is still arriving whether the next record is there yet.
    static size_t RecordExtent(const TBufCursor& buf);

    // Writers: limit 0 = no limit.
    static void WriteString(TStream* stream, const AnsiString& value, int32_t limit);
    static void WriteCodes(TStream* stream, const TCodes& codes, int32_t limit);
    static void WriteBinData(TStream* stream, const TBinData& value, int32_t limit);
};

// Copy of one field value by type; the record copier picks the one of the field's type.
template <typename T> struct TStreamUtilTempl {
    static void CopyData(const T& source, T& target) { target = source; }
};
template <> struct TStreamUtilTempl<TBaseTbl> {
    static void CopyData(const TBaseTbl& source, TBaseTbl& target); // through TBaseTbl::operator=
};
