#include "link/Clientprotocol.h"

#include "common/Gadget.h"
#include "platform/Cp1251.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <poll.h>

namespace {

std::atomic<TServerNameSource> g_serverName{nullptr};

void PutU16(uint8_t* at, uint16_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void PutU32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

}  // namespace

TFrameHeader ReadFrameHeader(const uint8_t* bytes)
{
    TFrameHeader h;
    h.Marker = bytes[0];
    h.Code = bytes[1];
    h.Sequence = uint16_t(bytes[2] | (bytes[3] << 8));
    h.Length = uint32_t(bytes[4]) | (uint32_t(bytes[5]) << 8) | (uint32_t(bytes[6]) << 16)
               | (uint32_t(bytes[7]) << 24);
    return h;
}

int SequenceDelta(uint16_t answerSequence, uint16_t itemSequence)
{
    return int16_t(uint16_t(answerSequence - itemSequence));
}

// --- TRqItem ---

TRqItem::TRqItem(char code, TRqItemOwner owner) : Owner(owner), RqCode(uint8_t(code))
{
    const uint8_t header[FrameHeaderSize] = {FrameMarkerRequest, RqCode, 0, 0, 0, 0, 0, 0};
    Stream.Write(header, sizeof header);
}

TRqItem::~TRqItem() { FreeAnswer(); }

void TRqItem::Prepare()
{
    uint8_t* frame = Stream.Memory();
    PutU32(frame + 4, uint32_t(Stream.Size() - int64_t(FrameHeaderSize)));
    PutU16(frame + 2, Sequence);
    Stream.SetPosition(0);
}

void TRqItem::FreeAnswer()
{
    delete[] AnsData;
    AnsData = nullptr;
    AnsLength = 0;
}

bool TRqItem::AcceptAnswer(uint8_t code, uint16_t sequence, uint32_t length, uint8_t* body)
{
    FreeAnswer();
    AnsCode = code;
    AnsLength = length;
    AnsData = length ? body : nullptr;
    if (!length)
        delete[] body;
    const int d = SequenceDelta(sequence, Sequence);
    if (d > 0) {
        AnsCode = anLostPacket;
        return true;
    }
    if (d < 0) {
        AnsCode = 0;
        FreeAnswer();
        return false;
    }
    return true;
}

void TRqItem::SetBadAnswer()
{
    FreeAnswer();
    AnsCode = anError;
    AnsLength = 8;
    AnsData = new uint8_t[8];
    PutU32(AnsData, erBadAnswer);
    PutU32(AnsData + 4, 0);
}

void TRqItem::SetLocalAnswer(uint8_t code)
{
    FreeAnswer();
    AnsCode = code;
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
    case rtNoLink: {
        const TServerNameSource source = g_serverName.load();
        return UnicodeString::fromUtf8("Нет связи с сервером ") + (source ? source() : UnicodeString());
    }
    default:
        return UnicodeString::fromUtf8("Неизвестно");
    }
}

void SetServerNameSource(TServerNameSource source) { g_serverName.store(source); }

UnicodeString GetDisconnectReasonText(int reason, int socketError)
{
    switch (reason) {
    case 1: return GetSysErrorText(socketError, true);
    case 2: return UnicodeString::fromUtf8("Сервер закрыл соединение");
    case 3: return UnicodeString::fromUtf8("Таймаут соединения с сервером");
    default: return UnicodeString::fromUtf8("Неизвестная ошибка");
    }
}

// poll in place of select: the same one-socket wait without select's limit on descriptor numbers.
int WaitSocket(int socket, int kind, int ms)
{
    // poll skips a negative descriptor and would report a time-out; select fails on it
    if (socket < 0) {
        errno = EBADF;
        return -1;
    }
    pollfd p{};
    p.fd = socket;
    p.events = kind == 1 ? POLLIN : kind == 2 ? POLLOUT : POLLPRI;
    int rc;
    // a signal restarts the wait with the time that is left, so the wait stays within ms
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    int left = ms < 0 ? 0 : ms;
    for (;;) {
        rc = ::poll(&p, 1, left);
        if (rc >= 0 || errno != EINTR)
            break;
        const auto rest =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        left = rest.count() > 0 ? int(rest.count()) : 0;
    }
    if (rc < 0)
        return -1;
    if (rc == 0)
        return 0;
    if (p.revents & POLLNVAL) {
        errno = EBADF;
        return -1;
    }
    // select reports a socket with a pending error or hang-up as readable and writable
    const short ready = kind == 1 || kind == 2 ? short(p.events | POLLERR | POLLHUP) : short(POLLPRI);
    return (p.revents & ready) ? 1 : 0;
}
