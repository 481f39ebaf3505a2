/*
 * Reads and writes the single values that records are made of, and measures a whole record without
 * building it. Readers take a cursor at the value and return its size on the wire, which the
 * caller uses to move on; the size is the full one even when a limit cuts what is kept or no
 * target is given. Strings and code lists share one form, a 4-byte count and then the items.
 * Writers grow the stream first and then write at its position, so they expect to stand at its
 * end.
 */
#include "store/Dsstreamutil.h"

#include "store/Dsbase.h"

#include <algorithm>

void ThrowFormatError()
{
    throw Exception("Ошибка в формате");
}

namespace {

// Bytes of a counted value: 4 + n * unit, with the count checked against what is left.
size_t CountedSize(const TBufCursor& buf, size_t unit, size_t* count)
{
    const size_t n = buf.GetCount();
    // Dividing what is left, instead of multiplying the count, cannot overflow. With 14 bytes left
    // and a unit of 4, (14 - 4) / 4 allows 2 items, and a count of 3 throws.
    if (n > (buf.Left() - 4) / unit)
        ThrowFormatError();
    *count = n;
    return 4 + n * unit;
}

// Grows the stream by the whole value first, then writes at the position.
void GrowBy(TStream* stream, size_t bytes)
{
    stream->SetSize(stream->Size() + int64_t(bytes));
}

// Slave blocks inside slave records go no deeper than this in any table; deeper bytes are no record.
constexpr int MaxNesting = 4;

const char* SkipRecord(const char* p, const char* end, int depth);

// Past `count` records from p, or null.
const char* SkipRecords(const char* p, const char* end, size_t count, int depth)
{
    // A false, huge count ends early: each record takes at least 3 bytes, so the bytes run out and
    // p becomes null.
    for (size_t i = 0; i < count && p; ++i)
        p = SkipRecord(p, end, depth);
    return p;
}

// Past the record at p when it lies whole before end, or null. The sizes are the wire's own, the ones
// every record reader consumes.
const char* SkipRecord(const char* p, const char* end, int depth)
{
    // A record opens with one byte that is not looked at here and a 2-byte field count; with no
    // fields it is just these 3 bytes long.
    if (end - p < 3)
        return nullptr;
    int16_t n;
    // The bytes may lie at any address, so numbers are copied out, not read through a cast
    // pointer.
    std::memcpy(&n, p + 1, 2);
    if (n < 0)
        return nullptr;
    p += 3;
    for (int k = 0; k < n; ++k) {
        if (end - p < 3)
            return nullptr;
        // A field opens with 3 bytes too, and the last of them is the type that decides how its
        // size is found.
        const uint8_t type = uint8_t(p[2]);
        p += 3;
        const size_t left = size_t(end - p);
        size_t size;
        switch (type) {
        case ftInt: case ftLink:
            size = 4;
            break;
        case ftDouble: case ftDateTime: case ftInt64:
            size = 8;
            break;
        case ftBinData:
            size = TBinData::WireSize;
            break;
        case ftString:
        case ftCodes:
        case ftSlave: {
            if (left < 4)
                return nullptr;
            int32_t count;
            std::memcpy(&count, p, 4);
            if (count < 0)
                return nullptr;
            if (type == ftSlave) {
                // The outer record has depth 0, so slave blocks open at depths 0 to 3; a record at
                // depth 4 may hold none, not even an empty one. This bounds the recursion whatever
                // the bytes say.
                if (depth >= MaxNesting)
                    return nullptr;
                const char* past = SkipRecords(p + 4, end, size_t(count), depth + 1);
                if (!past)
                    return nullptr;
                size = size_t(past - p);
            } else {
                const size_t unit = type == ftString ? 1 : 4;
                if (size_t(count) > (left - 4) / unit)
                    return nullptr;
                size = 4 + size_t(count) * unit;
            }
            break;
        }
        // The size of an unknown type cannot be told, so nothing after it could be found either.
        default:
            return nullptr;
        }
        // This check matters for the fixed sizes; the counted ones were already held within the
        // end above.
        if (left < size)
            return nullptr;
        p += size;
    }
    return p;
}

} // namespace

// TBinData ------------------------------------------------------------------------------

TBinData::TBinData()
    : Count(0)
{
    Fill();
}

// Count is in half bytes: 5 needs (5 + 1) / 2 = 3 bytes. A count that does not fit throws before
// anything changes; an accepted one resets the data.
void TBinData::SetSize(uint8_t count)
{
    const int bytes = (count + 1) / 2;
    if (bytes > DataSize)
        throw Exception("BinData for max " + std::to_string(DataSize) + " bytes only. But you try to put "
                        + std::to_string(bytes) + " bytes.");
    Count = count;
    Fill();
}

void TBinData::Fill()
{
    // Fills with the character '0', not with zero bytes.
    std::memset(Data, '0', sizeof Data);
}

void TBinData::GetData(uint8_t* out) const
{
    std::memcpy(out, Data, sizeof Data);
}

void TBinData::ReadFromBuf(const TBufCursor& buf, int32_t limit)
{
    buf.Need(WireSize);
    int count = uint8_t(buf.Ptr()[0]);
    // With limit 3, a count of 9 needs 5 bytes and is cut to 6; a count of 6 needs 3 and stays.
    if (limit != 0 && (count + 1) / 2 > limit)
        count = 2 * limit;
    // A limit above 127 cannot cut the count below 256: SetSize then sees the cut value.
    SetSize(uint8_t(std::min(count, 255)));
    // The whole array is copied whatever the count, since the value has a fixed size on the wire.
    std::memcpy(Data, buf.Ptr() + 1, sizeof Data);
}

// Readers ---------------------------------------------------------------------------------

int32_t TStreamUtil::ReadPK(const TBufCursor& buf)
{
    // Skips the 3-byte record header and the 3-byte header of the first field, so the key must be
    // the record's first field; neither its id nor its type is checked here.
    return buf.Get<int32_t>(6);
}

size_t TStreamUtil::ReadBool(const TBufCursor& buf, bool* value)
{
    const uint8_t b = buf.Get<uint8_t>();
    if (value)
        *value = b != 0;
    return 1;
}

size_t TStreamUtil::ReadInt(const TBufCursor& buf, int32_t* value)
{
    const int32_t v = buf.Get<int32_t>();
    if (value)
        *value = v;
    return 4;
}

size_t TStreamUtil::ReadString(const TBufCursor& buf, AnsiString* value, int32_t limit)
{
    size_t n;
    const size_t size = CountedSize(buf, 1, &n);
    if (value) {
        const size_t keep = (limit > 0 && size_t(limit) < n) ? size_t(limit) : n;
        value->assign(buf.Ptr() + 4, keep);
    }
    return size;
}

size_t TStreamUtil::ReadCodes(const TBufCursor& buf, TCodes* codes, int32_t limit)
{
    size_t n;
    const size_t size = CountedSize(buf, 4, &n);
    if (codes) {
        const size_t keep = (limit > 0 && size_t(limit) < n) ? size_t(limit) : n;
        const char* p = buf.Ptr() + 4;
        // A reload mostly brings the codes the set already holds: then nothing is rebuilt.
        if (codes->size() == keep && std::memcmp(codes->begin(), p, keep * 4) == 0)
            return size;
        codes->AssignRaw(p, keep);
    }
    return size;
}

size_t TStreamUtil::ReadCodes(const TBufCursor& buf, TCodeList* codes)
{
    size_t n;
    const size_t size = CountedSize(buf, 4, &n);
    if (codes) {
        // Replaces the old contents; a count of 0 empties the list, and the copy is then skipped.
        codes->resize(n);
        if (n)
            std::memcpy(codes->data(), buf.Ptr() + 4, n * 4);
    }
    return size;
}

size_t TStreamUtil::ReadBinData(const TBufCursor& buf, TBinData* value, int32_t limit)
{
    buf.Need(TBinData::WireSize);
    if (value)
        value->ReadFromBuf(buf, limit);
    return TBinData::WireSize;
}

// Gives 0 for a record that is cut short or malformed instead of throwing; a whole record is never
// shorter than 3 bytes, so 0 is unambiguous.
size_t TStreamUtil::RecordExtent(const TBufCursor& buf)
{
    const char* past = SkipRecord(buf.Ptr(), buf.Ptr() + buf.Left(), 0);
    return past ? size_t(past - buf.Ptr()) : 0;
}

// Writers ---------------------------------------------------------------------------------

void TStreamUtil::WriteString(TStream* stream, const AnsiString& value, int32_t limit)
{
    // The count written is the cut one, so a reader finds a complete, shorter value. The limit is
    // in bytes; 0 or less means none.
    size_t n = value.size();
    if (limit > 0 && size_t(limit) < n)
        n = size_t(limit);
    GrowBy(stream, 4 + n);
    const int32_t count = int32_t(n);
    stream->Write(&count, 4);
    stream->Write(value.data(), n);
}

void TStreamUtil::WriteCodes(TStream* stream, const TCodes& codes, int32_t limit)
{
    size_t n = codes.size();
    if (limit > 0 && size_t(limit) < n)
        n = size_t(limit);
    GrowBy(stream, 4 + 4 * n);
    const int32_t count = int32_t(n);
    stream->Write(&count, 4);
    auto it = codes.begin();
    // Goes through the iterator one code at a time and stops after n, so a limit keeps the first
    // codes in the set's order.
    for (size_t i = 0; i < n; ++i, ++it)
        stream->Write(&*it, 4);
}

void TStreamUtil::WriteBinData(TStream* stream, const TBinData& value, int32_t limit)
{
    GrowBy(stream, TBinData::WireSize);
    stream->Write(&value.Count, 1);
    stream->Write(value.Data, sizeof value.Data);
}

void TStreamUtilTempl<TBaseTbl>::CopyData(const TBaseTbl& source, TBaseTbl& target)
{
    target = source;
}
