// Request functions that name a client table. Built once the table classes are in.
#include "link/Clientrequest.h"

#include "platform/Splash.h"
#include "store/Dsbase.h"

namespace {

using TItemPtr = TSmartPtr<TRqItem>;

void WriteInt(TRqItem& item, int32_t value) { item.Stream.WriteValue(value); }
void WriteByte(TRqItem& item, uint8_t value) { item.Stream.WriteValue(value); }

// Call it only inside a catch block, since std::current_exception is null elsewhere. It turns
// whatever was thrown into a result with code 1 and an empty text, which is how the requests below
// report an exception to their callers.
TSockResult Failed()
{
    HandleExceptionPtr(std::current_exception());
    return TSockResult(TReqAnsCode(1), UnicodeString());
}

template <typename Table>
UnicodeString Describe(const char* prefix, Table* table, const char* suffix)
{
    return UnicodeString::fromUtf8(prefix) + FromCp1251(table->GetDescription()) + UnicodeString::fromUtf8(suffix);
}

// Reads the table block of a 0x90 answer into the table; an answer that the reader rejects is an error.
template <typename Table>
TSockResult LoadAnswer(Table* table, char code, const void* parameter)
{
    TSplash splash(Describe("Загрузка ", table, "..."), 0);
    // Cleared before the request goes out, so a refused or failed exchange leaves no rows from an
    // earlier load.
    table->Clear();
    TItemPtr item(new TRqItem(code, rioCaller));
    WriteByte(*item, table->GetID());
    // Exactly four raw bytes are taken, so a non-null parameter must point to at least that many.
    // With null the body is the id byte alone.
    if (parameter)
        item->Stream.Write(parameter, 4);
    TSockResult result = TCSocket::DoRequest(item.get(), 0x90);
    // The answer's bytes are reached through the item, which therefore has to outlive this call.
    // An OK answer without bytes leaves the cleared table as the result.
    if (result.IsOK() && item->AnsLength > 0)
        table->BufToTable(item->AnsData, item->AnsLength, nullptr);
    return result;
}

}  // namespace

TSockResult TCRequest::RequestRegistration(TPrimaryTbl* table, TRec* record)
{
    try {
        TSplash splash(UnicodeString::fromUtf8("Регистрация..."), 0);
        TItemPtr item(new TRqItem(5, rioCaller));
        WriteByte(*item, table->GetID());
        table->UpdRecToStream(record, &item->Stream, 0x2001, nullptr, TRequestType(0));
        return TCSocket::DoRequest(item.get(), 0xF0);
    } catch (...) {
        return Failed();
    }
}

// Ordinary and pseudo tables are asked for under the same request code, 16; here no parameter
// follows the id byte.
TSockResult TCRequest::RequestTable(TPrimaryTbl* table)
{
    try {
        return LoadAnswer(table, 16, nullptr);
    } catch (...) {
        return Failed();
    }
}

TSockResult TCRequest::RequestPseudoTable(TPseudoTbl* table, const void* parameter)
{
    try {
        return LoadAnswer(table, 16, parameter);
    } catch (...) {
        return Failed();
    }
}

TSockResult TCRequest::RequestLockRecord(TPrimaryTbl* table, int& code)
{
    try {
        TSplash splash(Describe("Блокировка записи в таблице ", table, "..."), 0);
        TItemPtr item(new TRqItem(21, rioCaller));
        WriteByte(*item, table->GetID());
        WriteInt(*item, code);
        TSockResult result = TCSocket::DoRequest(item.get(), 0x95);
        // The key sent in code is replaced only by an OK answer of at least four bytes. After a
        // shorter one the caller keeps its own value and still gets the OK result.
        if (result.IsOK() && item->AnsData && item->AnsLength >= 4) {
            int32_t value = 0;
            // Copying the bytes avoids reading an int32_t from an address that may not be aligned
            // for it.
            std::memcpy(&value, item->AnsData, 4);
            code = value;
        }
        return result;
    } catch (...) {
        return Failed();
    }
}

TSockResult TCRequest::RequestCancelLockRecord(TPrimaryTbl* table, int code, bool newRecord)
{
    try {
        TSplash splash(Describe("Снятие блокировки записи в таблице ", table, "..."), 0);
        TItemPtr item(new TRqItem(22, rioCaller));
        WriteByte(*item, table->GetID());
        WriteInt(*item, code);
        // The flag byte exists only for a new record; otherwise the body ends after the key, with
        // no 0 in its place.
        if (newRecord)
            WriteByte(*item, 1);
        return TCSocket::DoRequest(item.get(), 0xF0);
    } catch (...) {
        return Failed();
    }
}

TSockResult TCRequest::RequestUpdateRecord(TPrimaryTbl* table, int code, int options)
{
    try {
        TSplash splash(Describe("Обновление записи в таблице ", table, "..."), 0);
        TItemPtr item(new TRqItem(33, rioCaller));
        WriteByte(*item, table->GetID());
        // Bit 0x1000 of options travels as its own 0 or 1 byte ahead of the record: 0x1001 gives
        // 1, 0x2001 gives 0. The full options value still goes to UpdRecToStream.
        WriteByte(*item, (options & 0x1000) ? 1 : 0);
        table->UpdRecToStream(code, &item->Stream, options, nullptr, TRequestType(0));
        return TCSocket::DoRequest(item.get(), 0xF0);
    } catch (...) {
        return Failed();
    }
}

TSockResult TCRequest::RequestDeleteRecord(TPrimaryTbl* table, int code)
{
    try {
        TSplash splash(Describe("Удаление записи в таблице ", table, "..."), 0);
        TItemPtr item(new TRqItem(34, rioCaller));
        WriteByte(*item, table->GetID());
        WriteInt(*item, code);
        return TCSocket::DoRequest(item.get(), 0xF0);
    } catch (...) {
        return Failed();
    }
}

TSockResult TCRequest::RequestCheckUnique(TPrimaryTbl* table, AnsiString value)
{
    try {
        TSplash splash(UnicodeString::fromUtf8("Проверка данных..."), 0);
        TItemPtr item(new TRqItem(37, rioCaller));
        WriteByte(*item, table->GetID());
        // The length goes first because the bytes follow without a terminator: "abc" is sent as 3
        // and three characters, an empty value as 0 alone.
        WriteInt(*item, int32_t(value.size()));
        item->Stream.Write(value.data(), value.size());
        return TCSocket::DoRequest(item.get(), 0xF0);
    } catch (...) {
        return Failed();
    }
}
