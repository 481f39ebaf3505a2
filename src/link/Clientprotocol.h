#pragma once
// Frames of the server protocol, request items and request results.
//
// Request frame: 0x5F, request code, uint16 sequence, uint32 body length, body.
// Answer frame:  0x5C, answer code, uint16 sequence echoed, uint32 body length, body.
// Little-endian throughout; strings on the wire are Windows-1251.
#include "platform/MemoryStream.h"
#include "platform/PageRelease.h"
#include "platform/Types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

// Request, answer and error codes share one 8-bit range.
using TReqAnsCode = uint8_t;

enum : TReqAnsCode {
    rqFirstPing = 1,
    rqPing = 2,
    rqAuthorisation = 3,
    rqIdentification = 4,
    rqRegistration = 5,
    rqTable = 16,
    rqChanges = 17,
    rqLockRecord = 21,
    rqCancelLockRecord = 22,
    rqNewKey = 32,
    rqUpdateRecord = 33,
    rqDeleteRecord = 34,
    rqCheckUnique = 37,
};

enum : TReqAnsCode {
    anAuthorisation = 0x83,
    anIdentification = 0x84,
    anData = 0x90,          // table block (to 16) or change packet (to 17)
    anNoChanges = 0x91,
    anLockRecord = 0x95,
    anNewKey = 0xA0,
    anOK = 0xF0,
    anError = 0xF1,         // int32 error code, string error text
    anNotExchanged = 0xFE,  // local: no link, link lost or cancelled before sending
    anLostPacket = 0xFF,    // local: the answer carried a later sequence number
};

enum : int {
    erUnknownRequest = 1,
    erServerBusy = 2,
    erFatalDB = 3,
    erVersion = 4,
    erNotAuthorised = 5,
    erCompConnected = 6,
    erBadFormat = 16,
    erUnknownTable = 17,
    erBadLogin = 18,
    erCompNotRegistered = 19,
    erRecordLocked = 32,
    erNotUnique = 33,
    erNoOperator = 80,
    erAdminAssigned = 81,
    erLostPacket = 240,
    erBadAnswer = 241,
    erLinkStart = 255,
};

constexpr uint8_t FrameMarkerRequest = 0x5F;
constexpr uint8_t FrameMarkerAnswer = 0x5C;
constexpr size_t FrameHeaderSize = 8;

struct TFrameHeader {
    uint8_t Marker = 0;
    uint8_t Code = 0;
    uint16_t Sequence = 0;
    uint32_t Length = 0;
};

// Decodes 8 header bytes.
TFrameHeader ReadFrameHeader(const uint8_t* bytes);

// (answer - request) as a signed 16-bit value: > 0 answer is ahead (a packet was lost),
// < 0 it belongs to an earlier request, 0 it answers this one. Wraps at 65535.
int SequenceDelta(uint16_t answerSequence, uint16_t itemSequence);

enum TRqItemOwner : int32_t { rioLink = 0, rioCaller = 1 };
enum TRqItemState : int32_t { risQueued = 0, risAnswered = 1, risCancelled = 2, risDone = 3 };

// Where an answer frame stands against the request of an item, by the sequence rule.
enum TAnswerMatch : int { amEarlier = -1, amThis = 0, amLater = 1 };

// An answer body as it is received: owned, and grown as its bytes arrive rather than to the length the
// header announces. The bytes are malloc storage, so that growing can move them without a copy.
class TAnswerBody {
public:
    TAnswerBody() = default;
    TAnswerBody(const void* data, size_t size);
    ~TAnswerBody();
    TAnswerBody(TAnswerBody&& other) noexcept;
    TAnswerBody& operator=(TAnswerBody&& other) noexcept;
    TAnswerBody(const TAnswerBody&) = delete;
    TAnswerBody& operator=(const TAnswerBody&) = delete;

    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    // Sets the size, keeping the bytes that were there; false (and nothing changed) without memory.
    bool Resize(size_t size);
    // Hands the bytes over (null for an empty body); they are freed with std::free.
    uint8_t* Release();

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// A table answer handed to its caller while it arrives. The link thread receives the body into memory
// that never moves and tells how far it has got; the caller's consumer reads behind it on the caller's
// own thread, called by TCSocket::DoRequest while it waits for the exchange to end.
class TAnswerFeed {
public:
    // Gets the body's first `arrived` bytes of `length`; gives how many bytes must be there before it
    // is called again (0 or `length`: not before the exchange has ended). What it throws ends the calls
    // and is kept for the caller (Error).
    using TConsumer = std::function<size_t(const uint8_t* data, size_t arrived, size_t length)>;

    explicit TAnswerFeed(TConsumer consumer) : consumer_(std::move(consumer)) {}
    TAnswerFeed(const TAnswerFeed&) = delete;
    TAnswerFeed& operator=(const TAnswerFeed&) = delete;

    // Link thread: takes room for a body of `length` bytes (none is committed yet); false without it.
    bool Open(size_t length);
    // Link thread: makes the first `size` bytes writable; false without memory.
    bool Grow(size_t size) { return buffer_.Grow(size); }
    uint8_t* Room() { return buffer_.Data(); }
    size_t Committed() const { return buffer_.Size(); }
    // Link thread: the body's first `bytes` bytes are in; true when the caller waits for them.
    bool Arrived(size_t bytes)
    {
        arrived_.store(bytes, std::memory_order_release);
        return bytes >= wanted_.load(std::memory_order_acquire);
    }

    // Caller: there are bytes the consumer waits for.
    bool Ready() const
    {
        const size_t arrived = arrived_.load(std::memory_order_acquire);
        return arrived > 0 && arrived >= wanted_.load(std::memory_order_relaxed);
    }
    // Caller: hands the consumer what has arrived.
    void Consume();
    // The body once the exchange has ended (Length() bytes; null and 0 when no body was fed).
    const uint8_t* Data() const { return buffer_.Data(); }
    size_t Length() const { return length_; }
    // What the consumer threw, or null.
    std::exception_ptr Error() const { return error_; }

private:
    TConsumer consumer_;
    TReservedBuffer buffer_;
    size_t length_ = 0;
    std::atomic<size_t> arrived_{0};
    // The caller's next call waits for this many bytes; SIZE_MAX: no more calls.
    std::atomic<size_t> wanted_{1};
    std::exception_ptr error_;
};

// One request/answer exchange. The caller builds the request into Stream; the link thread sends it,
// receives the answer into it and marks it done. Which thread touches what, and when, is the link's
// business; the item itself is plain data.
class TRqItem {
public:
    TRqItem(char code, TRqItemOwner owner);
    ~TRqItem();
    TRqItem(const TRqItem&) = delete;
    TRqItem& operator=(const TRqItem&) = delete;

    // Writes the body length and the sequence number into the header; position back to 0.
    void Prepare();
    bool IsDataChangePacket() const { return RqCode == rqChanges && AnsCode == anData; }

    TAnswerMatch MatchAnswer(uint16_t answerSequence) const;
    // Stores a received answer as its match says: this request's answer as it stands; a later one as
    // 0xFF with its body kept; an earlier request's answer is dropped (code 0, no body).
    void TakeAnswer(uint8_t code, TAnswerMatch match, TAnswerBody body);
    // The whole acceptance rule: match, then take. The item is answered unless the result is amEarlier,
    // in which case the next frame is to be awaited. State is left to the caller.
    TAnswerMatch AcceptAnswer(uint8_t code, uint16_t sequence, TAnswerBody body);
    // Stores error 241 with an empty text, as for a frame that does not start with 0x5C.
    void SetBadAnswer();
    // Stores a local answer code without a body (0xFE for an item that was not exchanged).
    void SetLocalAnswer(uint8_t code);
    void FreeAnswer();

    int32_t Owner;
    int32_t State = risQueued;
    uint16_t Sequence = 0;
    uint8_t RqCode;
    TMemoryStream Stream;       // the whole request frame, header included
    uint8_t AnsCode = 0;
    uint32_t AnsLength = 0;
    uint8_t* AnsData = nullptr; // AnsLength bytes, malloc storage, owned
    // When set, the body of this request's own 0x90 answer goes to the feed, not to AnsData (which then
    // stays empty). Not owned; it must outlive the exchange.
    TAnswerFeed* Feed = nullptr;
};

// The fixed text of an error code (UTF-8); "Неизвестная ошибка" for codes without one.
const char* GetRqErrorText(int code);

// An error code with an optional own text; without one the code's fixed text is shown.
class TError {
public:
    TError(int code = 0, const UnicodeString& text = UnicodeString());
    TError(const TError&) = default;
    TError& operator=(const TError&) = default;

    UnicodeString GetText() const;

    int32_t Code = 0;
    AnsiString Text;            // Windows-1251
};

enum TResultType : int32_t { rtOK = 0, rtError = 1, rtCancel = 2, rtNoLink = 3, rtUnexpected = 4 };

// The outcome of a request as its caller sees it; request functions return it and never throw.
class TSockResult {
public:
    TSockResult() = default;
    TSockResult(const TSockResult&) = default;
    TSockResult& operator=(const TSockResult&) = default;
    TSockResult(TReqAnsCode code, const UnicodeString& text);
    explicit TSockResult(const TError& error);
    TSockResult(TResultType type, int value);

    bool IsOK() const { return Type == rtOK; }
    UnicodeString GetText() const;
    bool IsLockError() const { return Type == rtError && Error.Code == erRecordLocked; }

    int32_t Type = rtOK;
    int32_t Value = 0;
    TError Error;
};

// The server that "Нет связи с сервером " names. The link sets it to the server it is switched on to,
// whatever supplied the address; before the first switch-on the name comes from the source (the
// parameter file's Server member, which TIniParam installs), and without one it is empty.
using TServerNameSource = UnicodeString (*)();
void SetServerNameSource(TServerNameSource source);
void SetLinkServerName(const UnicodeString& server);
// Forgets the link's server, so that the source names it again.
void ClearLinkServerName();
UnicodeString GetLinkServerName();

// Text of a link-loss reason: 1 the system's text of the socket error (name lookup failures have texts
// of their own), 2 closed by the server, 3 time-out. Safe on any thread.
UnicodeString GetDisconnectReasonText(int reason, int socketError);

// Waits up to ms milliseconds (0 just polls) until the socket is readable (kind 1), writable
// (kind 2) or has an exceptional condition (other kinds). 1 ready, 0 time out, -1 failure
// (errno tells why). The platform's SocketWait.
int WaitSocket(int socket, int kind, int ms);
