/*
 * Builds request frames, stores the answers to them and turns codes into texts for the operator. A
 * request's header is written first with zeros for sequence and length, its body is appended, and
 * Prepare fills both in just before sending. An answer is compared with the request by sequence
 * number, and that match decides whether its body is kept, kept as a lost packet or dropped.
 * Answer bodies are malloc storage passed from TAnswerBody to the item, so one owner at a time
 * frees them. The server name used in the no-link text is shared state under a mutex.
 */
#include "link/Clientprotocol.h"

#include "common/Gadget.h"
#include "platform/Cp1251.h"
#include "platform/PosixSocket.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

namespace {

std::atomic<TServerNameSource> g_serverName{nullptr};
std::mutex g_linkServerMutex;
// Optional rather than plain, so an empty name set by the link still takes precedence over the
// source.
std::optional<UnicodeString> g_linkServer;

void PutU16(uint8_t* at, uint16_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

// Written byte by byte, so neither the host's byte order nor the alignment of `at` matters.
void PutU32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

}  // namespace

// Needs 8 readable bytes and checks nothing; judging the marker and the length is left to the
// caller. Sequence bytes 02 01 give 0x0102 = 258.
TFrameHeader ReadFrameHeader(const uint8_t* bytes)
{
    TFrameHeader h;
    h.Marker = bytes[0];
    h.Code = bytes[1];
    h.Sequence = uint16_t(bytes[2] | (bytes[3] << 8));
    // Widened before shifting: a top byte of 0x80 or more would otherwise be shifted into the sign
    // bit of an int.
    h.Length = uint32_t(bytes[4]) | (uint32_t(bytes[5]) << 8) | (uint32_t(bytes[6]) << 16)
               | (uint32_t(bytes[7]) << 24);
    return h;
}

// The subtraction is cut to 16 bits and read as signed, which handles the wrap: answer 2 to
// request 65534 gives 4 (later), answer 65535 to request 0 gives -1 (earlier).
int SequenceDelta(uint16_t answerSequence, uint16_t itemSequence)
{
    return int16_t(uint16_t(answerSequence - itemSequence));
}

// --- TRqItem ---

TRqItem::TRqItem(char code, TRqItemOwner owner) : Owner(owner), RqCode(uint8_t(code))
{
    // Reserves the header's place, so whatever is written to Stream next lands behind it as the
    // body.
    const uint8_t header[FrameHeaderSize] = {FrameMarkerRequest, RqCode, 0, 0, 0, 0, 0, 0};
    Stream.Write(header, sizeof header);
}

TRqItem::~TRqItem() { FreeAnswer(); }

// Call it once the body is complete and Sequence is set: a 20-byte stream gets length 12. The
// position returns to 0 so that reading starts at the header.
void TRqItem::Prepare()
{
    uint8_t* frame = Stream.Memory();
    PutU32(frame + 4, uint32_t(Stream.Size() - int64_t(FrameHeaderSize)));
    PutU16(frame + 2, Sequence);
    Stream.SetPosition(0);
}

// Clearing the pointer makes a repeated call, or the destructor after it, harmless.
void TRqItem::FreeAnswer()
{
    std::free(AnsData);
    AnsData = nullptr;
    AnsLength = 0;
}

TAnswerMatch TRqItem::MatchAnswer(uint16_t answerSequence) const
{
    const int d = SequenceDelta(answerSequence, Sequence);
    return d > 0 ? amLater : d < 0 ? amEarlier : amThis;
}

// Takes ownership of the body in every case; for an earlier request's answer it is freed when the
// parameter goes out of scope.
void TRqItem::TakeAnswer(uint8_t code, TAnswerMatch match, TAnswerBody body)
{
    FreeAnswer();
    if (match == amEarlier) {
        AnsCode = 0;
        return;
    }
    AnsCode = match == amLater ? uint8_t(anLostPacket) : code;
    // The size must be read first, because Release resets it to 0.
    AnsLength = uint32_t(body.Size());
    AnsData = body.Release();
}

TAnswerMatch TRqItem::AcceptAnswer(uint8_t code, uint16_t sequence, TAnswerBody body)
{
    const TAnswerMatch match = MatchAnswer(sequence);
    TakeAnswer(code, match, std::move(body));
    return match;
}

// Builds the body a server error would have: the code as F1 00 00 00, then four zero bytes for the
// empty text.
void TRqItem::SetBadAnswer()
{
    uint8_t bytes[8];
    PutU32(bytes, erBadAnswer);
    PutU32(bytes + 4, 0);
    TakeAnswer(anError, amThis, TAnswerBody(bytes, sizeof bytes));
}

void TRqItem::SetLocalAnswer(uint8_t code)
{
    FreeAnswer();
    AnsCode = code;
}

// --- TAnswerFeed ---

bool TAnswerFeed::Open(size_t length)
{
    if (!buffer_.Reserve(length))
        return false;
    length_ = length;
    return true;
}

void TAnswerFeed::Consume()
{
    // Acquire pairs with the release in Arrived, so the bytes counted here are visible to this
    // thread. `wanted_` can be read relaxed because only this function changes it.
    const size_t arrived = arrived_.load(std::memory_order_acquire);
    if (arrived == 0 || wanted_.load(std::memory_order_relaxed) == SIZE_MAX)
        return;
    size_t next;
    try {
        next = consumer_(buffer_.Data(), arrived, length_);
    } catch (...) {
        error_ = std::current_exception();
        next = 0;
    }
    // At least one new byte is required before the next call. With 300 of 1000 bytes in, a result
    // of 200 becomes 301, 600 stays 600, and 0 or 1000 ends the calls.
    const size_t wanted = next == 0 || next >= length_ ? SIZE_MAX : std::max(next, arrived + 1);
    wanted_.store(wanted, std::memory_order_release);
}

// --- TAnswerBody ---

TAnswerBody::TAnswerBody(const void* data, size_t size)
{
    if (size == 0)
        return;
    if (!Resize(size))
        throw std::bad_alloc();
    std::memcpy(data_, data, size);
}

TAnswerBody::~TAnswerBody() { std::free(data_); }

TAnswerBody::TAnswerBody(TAnswerBody&& other) noexcept : data_(other.data_), size_(other.size_)
{
    other.data_ = nullptr;
    other.size_ = 0;
}

TAnswerBody& TAnswerBody::operator=(TAnswerBody&& other) noexcept
{
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

// Bytes gained by growing are uninitialised until the caller fills them.
bool TAnswerBody::Resize(size_t size)
{
    // Handled apart because realloc with size 0 differs between implementations, and its null
    // result would look like a failure.
    if (size == 0) {
        std::free(data_);
        data_ = nullptr;
        size_ = 0;
        return true;
    }
    // On failure realloc leaves the old block valid, so the members are updated only after the
    // check.
    void* grown = std::realloc(data_, size);
    if (!grown)
        return false;
    data_ = static_cast<uint8_t*>(grown);
    size_ = size;
    return true;
}

uint8_t* TAnswerBody::Release()
{
    size_ = 0;
    return std::exchange(data_, nullptr);
}

// --- texts ---

const char* GetRqErrorText(int code)
{
    switch (code) {
    case 0: return "";
    case 1: return "Неизвестный запрос";
    case 2: return "Сервер не обслуживает клиентов в данный момент";
    case 3: return "Неустранимая ошибка в БД";
    case 4: return "Несовместимость версий клиента и сервера";
    case 5: return "Сотрудник не авторизован сервером";
    case 6: return "АРМ с таким названием уже подключен";
    case 16: return "Неправильный формат запроса";
    case 17: return "Неизвестная таблица";
    case 18: return "Неверный логин или пароль";
    case 19: return "Название АРМ в БД не зарегистрировано";
    case 32: return "Запись блокирована другим АРМ: ";
    case 33: return "Ошибка проверки на уникальность данных";
    case 81: return "Пользователь назначен администратором. Данные успешно сохранены.";
    case 240: return "Потерян пакет";
    case 241: return "Ошибочный ответ сервера";
    default: return "Неизвестная ошибка";
    }
}

TError::TError(int code, const UnicodeString& text) : Code(code), Text(ToCp1251(text)) {}

// An own text wins over the fixed one. The two are stored in different encodings, hence the
// separate conversions.
UnicodeString TError::GetText() const
{
    if (!Text.empty())
        return FromCp1251(Text);
    return UnicodeString::fromUtf8(GetRqErrorText(Code));
}

// --- TSockResult ---

TSockResult::TSockResult(TReqAnsCode code, const UnicodeString& text)
    : Type(code ? rtError : rtOK), Error(code, text)
{
}

TSockResult::TSockResult(const TError& error) : Type(error.Code ? rtError : rtOK), Error(error) {}

// Leaves Error at code 0, so for outcomes such as rtCancel the text comes from the type alone.
TSockResult::TSockResult(TResultType type, int value) : Type(type), Value(value) {}

UnicodeString TSockResult::GetText() const
{
    switch (Type) {
    case rtOK:
        return UnicodeString();
    case rtError:
        return Error.GetText();
    case rtCancel:
        return UnicodeString::fromUtf8("Отменено оператором");
    case rtNoLink:
        // The name is looked up when the text is asked for, not when the result was made.
        return UnicodeString::fromUtf8("Нет связи с сервером ") + GetLinkServerName();
    default:
        return UnicodeString::fromUtf8("Неизвестно");
    }
}

void SetServerNameSource(TServerNameSource source) { g_serverName.store(source); }

void SetLinkServerName(const UnicodeString& server)
{
    std::lock_guard<std::mutex> lock(g_linkServerMutex);
    g_linkServer = server;
}

void ClearLinkServerName()
{
    std::lock_guard<std::mutex> lock(g_linkServerMutex);
    g_linkServer.reset();
}

// The inner block releases the mutex before the source is called, so a source that itself sets or
// reads the link's name cannot deadlock.
UnicodeString GetLinkServerName()
{
    {
        std::lock_guard<std::mutex> lock(g_linkServerMutex);
        if (g_linkServer)
            return *g_linkServer;
    }
    const TServerNameSource source = g_serverName.load();
    return source ? source() : UnicodeString();
}

// `socketError` matters only for reason 1; the lookup failures are picked out before the rest go
// to the system's text.
UnicodeString GetDisconnectReasonText(int reason, int socketError)
{
    switch (reason) {
    case 1:
        switch (socketError) {
        case SockErrHostNotFound: return UnicodeString::fromUtf8("Сервер с таким именем не найден");
        case SockErrLookupTryAgain: return UnicodeString::fromUtf8("Служба имён не ответила, повторите позже");
        case SockErrLookupFailed: return UnicodeString::fromUtf8("Ошибка службы имён при поиске сервера");
        case SockErrLocalHostNotFound:
            return UnicodeString::fromUtf8("Имя сервера не задано, а адрес этого компьютера не найден");
        default: return GetSysErrorText(socketError, true);
        }
    case 2: return UnicodeString::fromUtf8("Сервер закрыл соединение");
    case 3: return UnicodeString::fromUtf8("Таймаут соединения с сервером");
    default: return UnicodeString::fromUtf8("Неизвестная ошибка");
    }
}

int WaitSocket(int socket, int kind, int ms) { return SocketWait(socket, kind, ms); }
