#include "link/Clientrequest.h"

#include "common/Md5wrapper.h"
#include "domain/Employee.h"
#include "platform/Exception.h"
#include "platform/PageRelease.h"
#include "platform/Splash.h"
#include "store/Dsstreamutil.h"
#include "store/Dsusual.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <type_traits>

namespace {

using TItemPtr = TSmartPtr<TRqItem>;

void WriteInt(TRqItem& item, int32_t value) { item.Stream.WriteValue(value); }
void WriteByte(TRqItem& item, uint8_t value) { item.Stream.WriteValue(value); }
void WriteString(TRqItem& item, const AnsiString& text) { TStreamUtil::WriteString(&item.Stream, text, 0); }

// The answer body, read only as far as it goes.
TBufCursor AnswerBody(const TRqItem& item) { return TBufCursor(item.AnsData, item.AnsLength); }

// An answer shorter than what it must carry.
TSockResult ShortAnswer() { return TSockResult(TReqAnsCode(erBadAnswer), UnicodeString()); }

TSockResult Failed()
{
    HandleExceptionPtr(std::current_exception());
    return TSockResult(TReqAnsCode(erUnknownRequest), UnicodeString());
}

TSockResult Simple(const char* progress, char code, unsigned char expected, const AnsiString* body)
{
    try {
        TSplash splash(UnicodeString::fromUtf8(progress), 0);
        TItemPtr item(new TRqItem(code, rioCaller));
        if (body)
            WriteString(*item, *body);
        return TCSocket::DoRequest(item.get(), expected);
    } catch (...) {
        return Failed();
    }
}

void WriteId(TRqItem& item, TTblId id) { WriteByte(item, uint8_t(id)); }

template <typename Table>
UnicodeString Describe(const char* prefix, Table* table, const char* suffix)
{
    return UnicodeString::fromUtf8(prefix) + FromCp1251(table->GetDescription()) + UnicodeString::fromUtf8(suffix);
}

// Reads a table answer into its table while it arrives, record by record, and gives back the pages of
// the answer already read, so that a large table never needs twice its size. The block is taken whole or
// not at all: a locked table stays write-locked from the first record to the end, and a load that ends
// before its last record leaves the table empty, not half-read.
class TTableLoad {
public:
    explicit TTableLoad(TTbl* table) : table_(table) {}
    ~TTableLoad()
    {
        if (reader_ && !complete_)
            table_->Clear();
    }
    TTableLoad(const TTableLoad&) = delete;
    TTableLoad& operator=(const TTableLoad&) = delete;

    // The consumer of the answer's feed: reads the records that lie whole in the bytes so far.
    size_t Feed(const uint8_t* data, size_t arrived, size_t length)
    {
        if (Reader(data, length).Read(Chars(data), arrived, false, Release()))
            return 0;
        // A record still arriving is measured again once its bytes so far have doubled: a long one is
        // then measured a few times, not at every segment.
        const size_t partial = arrived - reader_->Consumed();
        return arrived + std::max<size_t>(partial, 64 * 1024);
    }
    // Reads the rest once the whole answer is there.
    void Finish(const uint8_t* data, size_t length)
    {
        Reader(data, length).Read(Chars(data), length, true, Release());
        complete_ = true;
    }

private:
    static const char* Chars(const uint8_t* data) { return reinterpret_cast<const char*>(data); }
    TTblBlockReader& Reader(const uint8_t* data, size_t length)
    {
        if (!reader_) {
            reader_.emplace(*table_, nullptr);
            releaser_.emplace(data, length);
        }
        return *reader_;
    }
    std::function<void(const char*)> Release()
    {
        return [this](const char* pos) { releaser_->Reached(pos); };
    }

    TTbl* table_;
    std::optional<TTblBlockReader> reader_;
    std::optional<TPageReleaser> releaser_;
    bool complete_ = false;
};

// Reads the table block of a 0x90 answer into the table; an answer that the reader rejects is a format
// error of the answer, not an unknown request.
template <typename Table>
TSockResult LoadAnswer(Table* table, const void* parameter)
{
    TSplash splash(Describe("Загрузка ", table, "..."), 0);
    table->Clear();
    TItemPtr item(new TRqItem(char(rqTable), rioCaller));
    WriteId(*item, table->GetID());
    if (parameter)
        item->Stream.Write(parameter, 4);
    std::optional<TTableLoad> load(std::in_place, table);
    TAnswerFeed feed([&load](const uint8_t* data, size_t arrived, size_t length) {
        return load->Feed(data, arrived, length);
    });
    item->Feed = &feed;
    TSockResult result = TCSocket::DoRequest(item.get(), anData);
    try {
        // Whatever was read of an answer that did not come whole is dropped with the load.
        if (!result.IsOK())
            return result;
        if (feed.Error())
            std::rethrow_exception(feed.Error());
        if (feed.Length() > 0)
            load->Finish(feed.Data(), feed.Length());
        else if (item->AnsLength > 0)
            load->Finish(item->AnsData, item->AnsLength);
    } catch (...) {
        // Emptied before the error is shown.
        load.reset();
        HandleExceptionPtr(std::current_exception());
        return TSockResult(TReqAnsCode(erUnknownRequest), UnicodeString::fromUtf8("Ошибка в формате"));
    }
    return result;
}

// The digest travels, the password does not stay: its bytes are wiped once used.
void Wipe(AnsiString& s)
{
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

// An employee write may carry a newly typed password: once the exchange is over (answered, failed or
// aborted) the frame's bytes and the password in the record are wiped.
class TPasswordWipe {
public:
    TPasswordWipe(TRqItem& item, TTblEmployee* table, int code, TEmployee* record)
        : item_(item), table_(table), code_(code), record_(record)
    {
    }
    ~TPasswordWipe()
    {
        if (!table_ && !record_)
            return;
        if (item_.Stream.Size() > 0)
            std::memset(item_.Stream.Memory(), 0, size_t(item_.Stream.Size()));
        if (table_)
            table_->ClearPassword(code_);
        if (record_)
            record_->ClearPassword();
    }
    TPasswordWipe(const TPasswordWipe&) = delete;
    TPasswordWipe& operator=(const TPasswordWipe&) = delete;

private:
    TRqItem& item_;
    TTblEmployee* table_;
    int code_;
    TEmployee* record_;
};

}  // namespace

TSockResult TCRequest::RequestFirstPing()
{
    const AnsiString version = ProtocolVersion;
    return Simple("Установка связи с сервером...", char(rqFirstPing), anOK, &version);
}

TSockResult TCRequest::RequestPing()
{
    return Simple("Установка связи с сервером...", char(rqPing), anOK, nullptr);
}

TSockResult TCRequest::RequestAuthorisation(const UnicodeString& login, const UnicodeString& password,
                                            int& operatorCode, bool& administrator)
{
    try {
        TSplash splash(UnicodeString::fromUtf8("Авторизация сотрудника..."), 0);
        if (login.isEmpty() || password.isEmpty())
            throw Exception(UnicodeString::fromUtf8("Пустой логин или пароль!"));
        TItemPtr item(new TRqItem(char(rqAuthorisation), rioCaller));
        WriteString(*item, ToCp1251(login));
        AnsiString plain = ToCp1251(password);
        AnsiString digest;
        try {
            digest = GetMD5Hash(plain);
        } catch (...) {
            Wipe(plain);
            throw;
        }
        Wipe(plain);
        WriteString(*item, digest);
        Wipe(digest);
        TSockResult result = TCSocket::DoRequest(item.get(), anAuthorisation);
        // The frame held the digest; clear it before the item goes.
        std::memset(item->Stream.Memory(), 0, size_t(item->Stream.Size()));
        if (!result.IsOK())
            return result;
        const TBufCursor body = AnswerBody(*item);
        if (body.Left() < 5)
            return ShortAnswer();
        int32_t code = 0;
        bool admin = false;
        TStreamUtil::ReadBool(body.At(TStreamUtil::ReadInt(body, &code)), &admin);
        operatorCode = code;
        administrator = admin;
        return result;
    } catch (const Exception& e) {
        SaveExceptionPtr(std::current_exception());
        return TSockResult(TReqAnsCode(1), e.Message());
    } catch (const std::exception& e) {
        SaveExceptionPtr(std::current_exception());
        return TSockResult(TReqAnsCode(1), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
        return TSockResult(TReqAnsCode(1), UnicodeString::fromUtf8("Неизвестная ошибка"));
    }
}

TSockResult TCRequest::RequestIdentification(int operatorCode, const UnicodeString& compName, int& compCode)
{
    try {
        TSplash splash(UnicodeString::fromUtf8("Идентификация АРМ..."), 0);
        TItemPtr item(new TRqItem(char(rqIdentification), rioCaller));
        WriteInt(*item, operatorCode);
        WriteString(*item, ToCp1251(compName));
        TSockResult result = TCSocket::DoRequest(item.get(), anIdentification);
        if (!result.IsOK())
            return result;
        const TBufCursor body = AnswerBody(*item);
        if (body.Left() < 4)
            return ShortAnswer();
        int32_t code = 0;
        TStreamUtil::ReadInt(body, &code);
        compCode = code;
        return result;
    } catch (...) {
        return Failed();
    }
}

TSockResult TCRequest::RequestNewKey(TTblId tableId, int& key)
{
    try {
        TSplash splash(UnicodeString::fromUtf8("Подготовка данных..."), 0);
        TItemPtr item(new TRqItem(char(rqNewKey), rioCaller));
        WriteByte(*item, uint8_t(tableId));
        TSockResult result = TCSocket::DoRequest(item.get(), anNewKey);
        // A key only when the answer holds one; the caller's value stays otherwise.
        const TBufCursor body = AnswerBody(*item);
        if (result.IsOK() && body.Left() >= 4)
            key = body.Get<int32_t>();
        return result;
    } catch (...) {
        return Failed();
    }
}


TSockResult TCRequest::RequestRegistration(TPrimaryTbl* table, TRec* record)
{
    try {
        TSplash splash(UnicodeString::fromUtf8("Регистрация..."), 0);
        TItemPtr item(new TRqItem(char(rqRegistration), rioCaller));
        TPasswordWipe wipe(*item, dynamic_cast<TTblEmployee*>(table), record ? record->Code : 0,
                           dynamic_cast<TEmployee*>(record));
        WriteId(*item, table->GetID());
        table->UpdRecToStream(record, &item->Stream, 0x2001, nullptr, TRequestType(0));
        return TCSocket::DoRequest(item.get(), anOK);
    } catch (...) {
        return Failed();
    }
}

TSockResult TCRequest::RequestTable(TPrimaryTbl* table)
{
    try {
        return LoadAnswer(table, nullptr);
    } catch (...) {
        return Failed();
    }
}

TSockResult TCRequest::RequestPseudoTable(TPseudoTbl* table, const void* parameter)
{
    try {
        return LoadAnswer(table, parameter);
    } catch (...) {
        return Failed();
    }
}

TSockResult TCRequest::RequestLockRecord(TPrimaryTbl* table, int& code)
{
    try {
        TSplash splash(Describe("Блокировка записи в таблице ", table, "..."), 0);
        TItemPtr item(new TRqItem(char(rqLockRecord), rioCaller));
        WriteId(*item, table->GetID());
        WriteInt(*item, code);
        TSockResult result = TCSocket::DoRequest(item.get(), anLockRecord);
        // The key of a new record, when the answer holds one.
        const TBufCursor body = AnswerBody(*item);
        if (result.IsOK() && body.Left() >= 4)
            code = body.Get<int32_t>();
        return result;
    } catch (...) {
        return Failed();
    }
}

TSockResult TCRequest::RequestCancelLockRecord(TPrimaryTbl* table, int code, bool newRecord)
{
    try {
        TSplash splash(Describe("Снятие блокировки записи в таблице ", table, "..."), 0);
        TItemPtr item(new TRqItem(char(rqCancelLockRecord), rioCaller));
        WriteId(*item, table->GetID());
        WriteInt(*item, code);
        if (newRecord)
            WriteByte(*item, 1);
        return TCSocket::DoRequest(item.get(), anOK);
    } catch (...) {
        return Failed();
    }
}

TSockResult TCRequest::RequestUpdateRecord(TPrimaryTbl* table, int code, int options)
{
    try {
        TSplash splash(Describe("Обновление записи в таблице ", table, "..."), 0);
        TItemPtr item(new TRqItem(char(rqUpdateRecord), rioCaller));
        TPasswordWipe wipe(*item, dynamic_cast<TTblEmployee*>(table), code, nullptr);
        WriteId(*item, table->GetID());
        WriteByte(*item, (options & 0x1000) ? 1 : 0);
        table->UpdRecToStream(code, &item->Stream, options, nullptr, TRequestType(0));
        return TCSocket::DoRequest(item.get(), anOK);
    } catch (...) {
        return Failed();
    }
}

TSockResult TCRequest::RequestDeleteRecord(TPrimaryTbl* table, int code)
{
    try {
        TSplash splash(Describe("Удаление записи в таблице ", table, "..."), 0);
        TItemPtr item(new TRqItem(char(rqDeleteRecord), rioCaller));
        WriteId(*item, table->GetID());
        WriteInt(*item, code);
        return TCSocket::DoRequest(item.get(), anOK);
    } catch (...) {
        return Failed();
    }
}

TSockResult TCRequest::RequestCheckUnique(TPrimaryTbl* table, AnsiString value)
{
    try {
        TSplash splash(UnicodeString::fromUtf8("Проверка данных..."), 0);
        TItemPtr item(new TRqItem(char(rqCheckUnique), rioCaller));
        WriteId(*item, table->GetID());
        TStreamUtil::WriteString(&item->Stream, value, 0);
        return TCSocket::DoRequest(item.get(), anOK);
    } catch (...) {
        return Failed();
    }
}
