/*
 * Keeps rows as owned pointers in a vector, oldest first, and moves them between tables and byte
 * blocks. A block starts with a 4-byte count, and each record's table id, key and key order are
 * checked before its row is made and appended. Writing finds the reader's place by a scan from the
 * newest end, sends what follows and fills in the count last. That scan is right only while codes
 * ascend, which the key check ensures for rows read from a block.
 */
#include "store/Dsprottbl.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <algorithm>
#include <memory>

TProtRec::TProtRec() : TBaseRec(0) {}
TProtRec::TProtRec(int32_t code) : TBaseRec(code) {}
TProtRec::~TProtRec() = default;

TProtTbl::TProtTbl(TTblInfo* info) : TBaseTbl(info) {}

TProtTbl::~TProtTbl()
{
    // Virtual dispatch no longer reaches a derived class here, so the call names the version that
    // frees these rows.
    TProtTbl::Clear();
}

TProtTbl& TProtTbl::operator=(const TProtTbl& source)
{
    CopyFromTable(&source);
    return *this;
}

void TProtTbl::Clear()
{
    for (TProtRec* rec : Records)
        delete rec;
    Records.clear();
}

int64_t TProtTbl::GetTableSize() const
{
    int64_t size = 0;
    for (const TProtRec* rec : Records)
        size += GetRecSize(rec);
    return size;
}

void TProtTbl::CopyFromTable(const TBaseTbl* source)
{
    // Copying onto itself would first clear the very rows it is about to copy.
    if (source == this)
        return;
    // Clearing comes before the kind check, so a refused source leaves this table empty.
    Clear();
    auto* src = dynamic_cast<const TProtTbl*>(source);
    if (!src || !SameTableKind(*this, *src))
        throw Exception("Недопустимая таблица аргумент");
    Records.reserve(src->Records.size());
    for (const TProtRec* row : src->Records) {
        std::unique_ptr<TBaseRec> created(CreateRecInstance(row->Code));
        auto* rec = created ? created->AsProtRec() : nullptr;
        if (!rec)
            throw Exception("Недопустимая таблица аргумент");
        CopyRec(row, rec);
        Records.push_back(rec);
        // Ownership passes only once the vector holds the row; an exception before this lets the
        // unique_ptr free it.
        created.release();
    }
}

void TProtTbl::CheckNextKey(int32_t key) const
{
    if (key == 0 || (!Records.empty() && key < Records.back()->Code))
        ThrowFormatError();
}

size_t TProtTbl::BufToTable(const TBufCursor& buffer)
{
    const size_t count = buffer.GetCount();
    TBufCursor cur = buffer.At(4);
    // Room for the rows at once; a count beyond what the bytes can hold (10 bytes a record at
    // least) reserves no more than they can.
    Records.reserve(Records.size() + std::min(count, cur.Left() / 10));
    for (size_t i = 0; i < count; ++i) {
        if (cur.Get<int8_t>() != int8_t(GetTblId()))
            throw Exception("Код таблицы не совпадает");
        const int32_t key = TStreamUtil::ReadPK(cur);
        CheckNextKey(key);
        std::unique_ptr<TBaseRec> created(CreateRecInstance(key));
        auto* rec = created ? created->AsProtRec() : nullptr;
        if (!rec)
            ThrowFormatError();
        cur.Skip(BufToRec(cur, rec, nullptr));
        // A second key entry with another value would give a row that its own key no longer finds.
        if (rec->Code != key)
            ThrowFormatError();
        Records.push_back(rec);
        created.release();
    }
    // Bytes consumed, the 4-byte count included.
    return buffer.Left() - cur.Left();
}

int32_t TProtTbl::TableToStream(TStream* stream, int32_t& lastCode, TRequestType requestType) const
{
    if (Records.empty())
        return 0;
    size_t first = 0;
    if (requestType == rtAfterLast && lastCode != 0) {
        // Newest first: the first row at or below the last code is the last one the reader holds.
        for (size_t i = Records.size(); i-- > 0;) {
            // With rows 5, 7, 7, 9 and last code 7 the scan stops at the second 7 and writing
            // starts at 9. Without a match first stays 0 and every row goes out.
            if (Records[i]->Code <= lastCode) {
                first = i + 1;
                break;
            }
        }
        if (first == Records.size())
            return 0;
    }
    const int64_t countPos = stream->Position();
    // Leaves room for the count, filled in after the loop, and cuts off whatever the stream held
    // past this point.
    stream->SetSize(countPos + 4);
    stream->SetPosition(countPos + 4);
    int32_t written = 0;
    for (size_t i = first; i < Records.size(); ++i) {
        RecToStream(Records[i], stream, foMain, nullptr, rtAll);
        ++written;
    }
    const int32_t newest = Records.back()->Code;
    if (newest > lastCode)
        lastCode = newest;
    stream->SetPosition(countPos);
    stream->WriteValue(written);
    stream->SetPosition(stream->Size());
    return written;
}

TProtRec* TProtTbl::GetRecAfterCode(int32_t code) const
{
    if (Records.empty())
        return nullptr;
    TDateTime dayStart = 0.0;
    if (code == 0)
        dayStart = LocalToUTC(Date());
    for (size_t i = Records.size(); i-- > 0;) {
        const TProtRec* rec = Records[i];
        // For code 0 a row without a positive code also counts as before today.
        bool atOrBefore = code != 0 ? rec->Code <= code : (rec->Code <= 0 || rec->Time < dayStart);
        if (atOrBefore)
            return i + 1 < Records.size() ? Records[i + 1] : nullptr;
    }
    return Records.front();
}

TProtRecList::const_iterator TProtTbl::GetIterByCode(int32_t code) const
{
    // base() points one past the reverse iterator's row, hence the step back.
    for (auto it = Records.rbegin(); it != Records.rend(); ++it)
        if ((*it)->Code == code)
            return std::prev(it.base());
    return Records.end();
}
