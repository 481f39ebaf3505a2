#include "link/ClientSocket.h"

#include "link/Applog.h"
#include "link/ClientSocketThread.h"
#include "link/Iniparam.h"
#include "platform/Splash.h"
#include "store/Dsstreamutil.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::atomic<TOwnerHandle> TCSocket::OwnerHandle{nullptr};
TDataQueue<TRqItem*>* TCSocket::RqQueue = nullptr;
TDataQueue<TRqItem*>* TCSocket::ChangesQueue = nullptr;
std::atomic<int32_t> TCSocket::Mode{smOff};
std::atomic<bool> TCSocket::WaitingEnd{false};
TClientSocketThread* TCSocket::thread_ = nullptr;
std::atomic<int32_t> TCSocket::pollCounter_{0};

namespace {

constexpr size_t MaxSendChunk = 0x100000;
constexpr int WaitStepMs = 100;

constexpr int32_t stAnswered = risAnswered, stCancelled = risCancelled, stDone = risDone;

// The state is the one field both threads write; everything else of an item is handed over by it.
std::atomic_ref<int32_t> State(TRqItem* item) { return std::atomic_ref<int32_t>(item->State); }

TLinkSettings g_settings;

// Wakes the side that waits: the link thread when a request is queued or it is told to end, the caller
// when its item is done. The waits keep their longest step; a wake-up only ends a step early, and a
// lost one costs no more than the step. A wait first looks for a short while without sleeping: in a run
// of requests the other side is usually that close, and neither side then needs the kernel to wake it.
class TWakeup {
public:
    void Notify()
    {
        // Pairs with the fence in Wait: either the sleeper sees the new state or this sees the sleeper.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_relaxed) == 0)
            return;
        { std::lock_guard<std::mutex> lock(mutex_); }
        cv_.notify_all();
    }
    template <typename Pred>
    void Wait(std::chrono::milliseconds step, std::chrono::microseconds spin, Pred ready)
    {
        const Clock::time_point spinEnd = Clock::now() + spin;
        while (Clock::now() < spinEnd)
            if (ready())
                return;
        std::unique_lock<std::mutex> lock(mutex_);
        sleepers_.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        cv_.wait_for(lock, step, ready);
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<int> sleepers_{0};
};

TWakeup g_requestQueued;
TWakeup g_itemDone;
// How long a wait looks before it sleeps: the caller (once per request) about one loopback exchange, the
// link thread about the time a caller takes to queue its next request.
constexpr std::chrono::microseconds CallerSpin{200};
constexpr std::chrono::microseconds LinkSpin{50};

std::mutex g_hooksMutex;
std::function<TLinkEndpoint()> g_endpointSource;
std::function<void(TOwnerHandle, unsigned, intptr_t, intptr_t)> g_poster;

void DefaultPost(TOwnerHandle owner, unsigned msg, intptr_t wParam, intptr_t lParam)
{
    if (owner)
        PostMessage(owner, msg, wParam, lParam);
}

TAnswerBody ErrorBody(int code, const UnicodeString& text)
{
    const AnsiString bytes = ToCp1251(text);
    std::vector<uint8_t> body(8 + bytes.size());
    const int32_t c = code, n = int32_t(bytes.size());
    std::memcpy(body.data(), &c, 4);
    std::memcpy(body.data() + 4, &n, 4);
    std::memcpy(body.data() + 8, bytes.data(), bytes.size());
    return TAnswerBody(body.data(), body.size());
}

UnicodeString NoMemoryText(uint32_t length)
{
    return UnicodeString::fromUtf8("Недостаточно памяти для ответа сервера: %1 байт").arg(qulonglong(length));
}

// The part of a fed body that may be written (whole pages are committed; the body may end inside one).
size_t FedRoom(const TAnswerFeed& feed, const TFrameHeader& frame)
{
    return std::min(feed.Committed(), size_t(frame.Length));
}

int ElapsedMs(Clock::time_point since)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

}  // namespace

// ---- TCSocket ------------------------------------------------------------------------------------------

void TCSocket::Init()
{
    RqQueue = new TDataQueue<TRqItem*>;
    ChangesQueue = new TDataQueue<TRqItem*>;
}

void TCSocket::DeInit()
{
    delete RqQueue;
    delete ChangesQueue;
    RqQueue = nullptr;
    ChangesQueue = nullptr;
}

TLinkSettings& TCSocket::Settings() { return g_settings; }

void TCSocket::SetEndpointSource(std::function<TLinkEndpoint()> source)
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    g_endpointSource = std::move(source);
}

void TCSocket::UseParameters(const TIniParam* params)
{
    SetEndpointSource([params] {
        // A port outside the range cannot be reached: port 0 makes the connect fail with the system's text.
        const int32_t port = params->Port;
        return TLinkEndpoint{params->Server, uint16_t(port > 0 && port < 65536 ? port : 0)};
    });
}

TLinkEndpoint TCSocket::GetEndpoint()
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    return g_endpointSource ? g_endpointSource() : TLinkEndpoint{};
}

void TCSocket::SetPoster(std::function<void(TOwnerHandle, unsigned, intptr_t, intptr_t)> poster)
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    g_poster = std::move(poster);
}

void TCSocket::Post(TOwnerHandle owner, unsigned msg, intptr_t wParam, intptr_t lParam)
{
    std::function<void(TOwnerHandle, unsigned, intptr_t, intptr_t)> poster;
    {
        std::lock_guard<std::mutex> lock(g_hooksMutex);
        poster = g_poster;
    }
    if (poster)
        poster(owner, msg, wParam, lParam);
    else
        DefaultPost(owner, msg, wParam, lParam);
}

TSockResult TCSocket::SetMode(TCSocketMode mode, TOwnerHandle owner)
{
    OwnerHandle.store(mode != smOff ? owner : nullptr);
    TSockResult result;
    if (Mode.load() == smOff && mode != smOff) {
        RqQueue->Reopen();
        const TLinkEndpoint endpoint = GetEndpoint();
        // "no link" names the server of this link, wherever its address came from
        SetLinkServerName(endpoint.Server);
        thread_ = new TClientSocketThread(endpoint);
        for (;;) {
            // Connected once is started: a link lost before this look is reported by its message alone.
            if (thread_->Started())
                break;
            if (thread_->LossReason() != 0) {
                result = TSockResult(TReqAnsCode(erLinkStart),
                                     GetDisconnectReasonText(thread_->LossReason(), thread_->SocketError()));
                break;
            }
            if (thread_->Finished()) {
                result = TSockResult(TReqAnsCode(erLinkStart),
                                     UnicodeString::fromUtf8("Не удалось запустить связь с сервером"));
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
    }
    if (thread_ && (!result.IsOK() || (Mode.load() != smOff && mode == smOff))) {
        WaitingEnd.store(true);
        // Drained means exchanged: the last request taken must get its answer before the thread is told
        // to end. A ping or poll of the link's own is not waited for: it ends with the thread. A thread
        // that has ended has answered and closed the queue already.
        while ((!RqQueue->Empty() || thread_->HoldsRequest()) && !thread_->Finished())
            std::this_thread::sleep_for(20ms);
        WaitingEnd.store(false);
        delete thread_;
        thread_ = nullptr;
        // A change answer still queued would hold polling back once the link is on again.
        while (TRqItem* item = ChangesQueue->Pop())
            delete item;
    }
    if (result.IsOK())
        Mode.store(mode);
    return result;
}

TSockResult TCSocket::DoRequest(TRqItem* item, unsigned char expected)
{
    const int32_t owner = item->Owner;
    if (Mode.load() == smOff || !thread_ || !thread_->Connected() || !RqQueue) {
        if (owner == rioLink)
            delete item;
        return TSockResult(rtNoLink, 0);
    }
    if (!RqQueue->Push(item)) {
        // The link thread has finished its final drain: nobody will exchange the item.
        if (owner == rioLink) {
            delete item;
            return TSockResult(rtNoLink, 0);
        }
        item->SetLocalAnswer(anNotExchanged);
        State(item).store(stDone, std::memory_order_release);
    }
    g_requestQueued.Notify();
    // A link-owned item may be gone already; its caller does not wait for it.
    if (expected == 0 || owner == rioLink) {
        std::this_thread::sleep_for(10ms);
        return TSockResult();
    }
    auto done = [item] { return State(item).load(std::memory_order_acquire) == stDone; };
    // A fed answer is read while it arrives: the wait also ends when the feed has what its reader wants.
    // A cancelled answer is not read any further.
    TAnswerFeed* const feed = item->Feed;
    bool cancelled = false;
    auto ready = [&done, feed, &cancelled] { return done() || (feed && !cancelled && feed->Ready()); };
    g_itemDone.Wait(10ms, CallerSpin, ready);
    while (State(item).load(std::memory_order_acquire) != stDone) {
        TProgressHost* splash = TProgressHost::Instance();
        if (splash && splash->CheckAbort(caoSplashOnly)) {
            int32_t state = State(item).load(std::memory_order_acquire);
            while (state != stDone
                   && !State(item).compare_exchange_weak(state, stCancelled, std::memory_order_acq_rel)) {
            }
            cancelled = true;
            splash->Show(UnicodeString::fromUtf8("Отмена операции..."), 0);
        }
        if (done())
            break;
        if (feed && !cancelled && feed->Ready()) {
            feed->Consume();
            continue;
        }
        g_itemDone.Wait(20ms, 0us, ready);
    }
    if (cancelled)
        return TSockResult(rtCancel, 0);
    return CheckResult(item, expected);
}

TSockResult TCSocket::CheckResult(const TRqItem* item, unsigned char expected)
{
    const uint8_t code = item->AnsCode;
    if (code == expected)
        return TSockResult();
    switch (code) {
    case anNotExchanged:
        return TSockResult(rtNoLink, 0);
    case anLostPacket:
        return TSockResult(TReqAnsCode(erLostPacket), UnicodeString());
    case anError: {
        // The body is read only as far as it goes: an error code is a must, a text that does not fit is
        // left out.
        const TBufCursor body(item->AnsData, item->AnsLength);
        if (body.Left() < 4)
            return TSockResult(TReqAnsCode(erBadAnswer), UnicodeString());
        const int32_t err = body.Get<int32_t>(0);
        // An error answer without an error code is no success.
        if (err == 0)
            return TSockResult(TReqAnsCode(erBadAnswer), UnicodeString());
        AnsiString text;
        try {
            TStreamUtil::ReadString(body.At(4), &text, 0);
        } catch (const Exception&) {
            text.clear();
        }
        return TSockResult(TError(err, FromCp1251(text)));
    }
    default:
        return TSockResult(rtUnexpected, 0);
    }
}

void TCSocket::PushChangeItem(TRqItem* item)
{
    ChangesQueue->Push(item);
    Post(OwnerHandle.load(), WM_CHANGES_QUEUED, 0, 0);
}

TRqItem* TCSocket::PopRequestItem()
{
    TRqItem* item = nullptr;
    const int32_t counter = pollCounter_.fetch_add(1);
    const bool waitingEnd = WaitingEnd.load();
    if (!waitingEnd && Mode.load() == smPolling && ChangesQueue->Empty()
        && (RqQueue->Empty() || (counter & 3) == 0))
        item = new TRqItem(char(rqChanges), rioLink);
    if (!item)
        item = RqQueue->Pop();
    if (!item && !waitingEnd)
        item = new TRqItem(char(rqPing), rioLink);
    return item;
}

TRqItem* TCSocket::PopChangeItem() { return ChangesQueue ? ChangesQueue->Pop() : nullptr; }

bool TCSocket::RequestAvailable() { return RqQueue && !RqQueue->Empty(); }

TOwnerHandle TCSocket::GetOwnerHandle() { return OwnerHandle.load(); }

bool TCSocket::GetConnected() { return thread_ && thread_->Connected(); }

// ---- TClientSocketThread -------------------------------------------------------------------------------

TClientSocketThread::TClientSocketThread(const TLinkEndpoint& endpoint)
    : endpoint_(endpoint), thread_([this] { Execute(); })
{
}

TClientSocketThread::~TClientSocketThread()
{
    terminated_.store(true, std::memory_order_release);
    g_requestQueued.Notify();
    if (thread_.joinable())
        thread_.join();
}

int TClientSocketThread::GetAnswerTimeout(unsigned char) { return g_settings.AnswerTimeoutMs; }

void TClientSocketThread::Disconnect(int reason, int socketError)
{
    if (reason == 1)
        socketError_.store(socketError, std::memory_order_release);
    lossReason_.store(reason, std::memory_order_release);
    connected_.store(false, std::memory_order_release);
    WriteAppLog(evNetwork, GetDisconnectReasonText(reason, socketError));
}

void TClientSocketThread::CloseSocket()
{
    connected_.store(false, std::memory_order_release);
    if (socket_ != InvalidSocket) {
        SocketClose(socket_);
        socket_ = InvalidSocket;
    }
}

void TClientSocketThread::DisposeItem(TRqItem* item)
{
    if (!item)
        return;
    if (item->Owner == rioLink) {
        delete item;
        return;
    }
    if (State(item).load(std::memory_order_acquire) == stDone)
        return;
    item->SetLocalAnswer(anNotExchanged);
    // After this store the caller may free the item at once.
    State(item).store(stDone, std::memory_order_release);
    g_itemDone.Notify();
}

int TClientSocketThread::AcceptAnswer(TRqItem* item, const TFrameHeader& header, TAnswerMatch match,
                                      TAnswerBody body)
{
    item->TakeAnswer(header.Code, match, std::move(body));
    if (match != amEarlier)
        State(item).store(stAnswered, std::memory_order_relaxed);
    return 0;
}

void TClientSocketThread::Connect()
{
    const TLinkEndpoint& endpoint = endpoint_;
    uint32_t address = 0;
    int err = ResolveHostV4(ToCp1251(endpoint.Server), address);
    if (err != 0) {
        Disconnect(1, err);
        return;
    }
    err = ConnectTcp(address, endpoint.Port, g_settings.ConnectTimeoutMs, [this] { return Terminated(); },
                     socket_);
    if (err != 0) {
        Disconnect(1, err);
        CloseSocket();
        return;
    }
    WriteAppLog(evInformation, UnicodeString::fromUtf8("Установлено соединение с сервером ") + endpoint.Server);
    connected_.store(true, std::memory_order_release);
    started_.store(true, std::memory_order_release);
}

bool TClientSocketThread::SendFrame(TRqItem* item)
{
    const uint8_t* data = item->Stream.Memory();
    const size_t total = size_t(item->Stream.Size());
    size_t sent = 0;
    bool anySent = false;
    const Clock::time_point begin = Clock::now();
    // A socket with room takes the frame at once; it is waited for only when it has none.
    bool wait = false;
    while (Connected() && sent < total) {
        const int rc = wait ? WaitSocket(socket_, 2, WaitStepMs) : 1;
        if (rc < 0) {
            Disconnect(1, LastSocketError());
        } else if (rc > 0) {
            const long n = SocketSend(socket_, data + sent, std::min(total - sent, MaxSendChunk));
            if (n < 0) {
                Disconnect(1, LastSocketError());
            } else if (n > 0) {
                sent += size_t(n);
                anySent = true;
            }
            wait = n == 0;
        } else if (ElapsedMs(begin) > g_settings.SendTimeoutMs) {
            Disconnect(3, 0);
        }
    }
    return anySent;
}

// The answer is unusable: whatever the socket holds now belongs to it and is thrown away.
void TClientSocketThread::RejectAnswer(TRqItem* item, int code, const UnicodeString& text)
{
    DiscardPending();
    if (text.isEmpty() && code == erBadAnswer)
        item->SetBadAnswer();
    else
        item->TakeAnswer(anError, amThis, ErrorBody(code, text));
    State(item).store(stAnswered, std::memory_order_relaxed);
}

void TClientSocketThread::DiscardPending()
{
    // The rest of a bad frame may follow in further segments: it is taken as long as more keeps coming
    // within a short quiet time, so that it is not read as the next answer. A peer that never falls quiet
    // must not hold the exchange (and its caller) for ever: the discarding is bounded in time.
    constexpr int QuietMs = 20;
    constexpr int LongestMs = 1000;
    const Clock::time_point begin = Clock::now();
    uint8_t buf[1024];
    while (!Terminated() && ElapsedMs(begin) < LongestMs && WaitSocket(socket_, 1, QuietMs) > 0) {
        if (SocketRecv(socket_, buf, sizeof buf) < 1)
            break;
    }
}

bool TClientSocketThread::ReceiveAnswer(TRqItem* item)
{
    // A body grows as its bytes arrive, from this size on, doubling: what the header announces is only
    // what the server says.
    constexpr size_t FirstBodyBytes = 64 * 1024;
    uint8_t header[FrameHeaderSize];
    size_t headerGot = 0;
    TFrameHeader frame;
    TAnswerMatch match = amThis;
    TAnswerBody body;
    // This request's own table answer goes to the feed instead, when the caller reads it as it arrives.
    TAnswerFeed* feed = nullptr;
    size_t bodyGot = 0;
    uint8_t skipped[4096];
    const int timeout = GetAnswerTimeout(item->RqCode);
    // Every byte renews the time-out. Earlier requests' answers do not: they count against it from the
    // first one skipped, so that a server trickling old answers cannot hold the request for ever.
    Clock::time_point noted = Clock::now();
    std::optional<Clock::time_point> skippingSince;
    while (Connected() && !Terminated()) {
        if (skippingSince && ElapsedMs(*skippingSince) > timeout) {
            Disconnect(3, 0);
            break;
        }
        const int rc = WaitSocket(socket_, 1, WaitStepMs);
        if (rc < 0) {
            Disconnect(1, LastSocketError());
            break;
        }
        if (rc == 0) {
            if (ElapsedMs(noted) > timeout)
                Disconnect(3, 0);
            continue;
        }
        const bool inHeader = headerGot < FrameHeaderSize;
        long n;
        if (inHeader)
            n = SocketRecv(socket_, header + headerGot, FrameHeaderSize - headerGot);
        else if (match == amEarlier)
            n = SocketRecv(socket_, skipped, std::min(sizeof skipped, size_t(frame.Length) - bodyGot));
        else if (feed)
            n = SocketRecv(socket_, feed->Room() + bodyGot, FedRoom(*feed, frame) - bodyGot);
        else
            n = SocketRecv(socket_, body.Data() + bodyGot, body.Size() - bodyGot);
        if (n < 0) {
            const int err = LastSocketError();
            if (SocketWouldBlock(err))
                continue;
            Disconnect(1, err);
            break;
        }
        if (n == 0) {
            Disconnect(2, 0);
            break;
        }
        noted = Clock::now();
        if (inHeader) {
            headerGot += size_t(n);
            if (header[0] != FrameMarkerAnswer) {
                RejectAnswer(item, erBadAnswer, UnicodeString());
                return true;
            }
            if (headerGot < FrameHeaderSize)
                continue;
            frame = ReadFrameHeader(header);
            match = item->MatchAnswer(frame.Sequence);
            if (match == amEarlier) {
                // Its body is counted off, never kept.
                if (!skippingSince)
                    skippingSince = noted;
            } else {
                skippingSince.reset();
                // Only a table or change answer may be large.
                const bool table =
                    (item->RqCode == rqTable || item->RqCode == rqChanges) && frame.Code == anData;
                const uint32_t limit = table ? g_settings.MaxAnswerBytes : g_settings.MaxSmallAnswerBytes;
                if (frame.Length > limit) {
                    RejectAnswer(item, erBadAnswer,
                                 UnicodeString::fromUtf8("Слишком большой ответ сервера: %1 байт")
                                     .arg(qulonglong(frame.Length)));
                    return true;
                }
                if (item->Feed && match == amThis && table && frame.Length > 0) {
                    if (!item->Feed->Open(frame.Length)) {
                        RejectAnswer(item, erBadAnswer, NoMemoryText(frame.Length));
                        return true;
                    }
                    feed = item->Feed;
                }
            }
        } else {
            bodyGot += size_t(n);
            if (feed && feed->Arrived(bodyGot))
                g_itemDone.Notify();
        }
        const size_t held = feed ? FedRoom(*feed, frame) : body.Size();
        if (match != amEarlier && bodyGot == held && bodyGot < frame.Length) {
            const size_t size = std::min(size_t(frame.Length), std::max(FirstBodyBytes, 2 * bodyGot));
            if (feed ? !feed->Grow(size) : !body.Resize(size)) {
                RejectAnswer(item, erBadAnswer, NoMemoryText(frame.Length));
                return true;
            }
        }
        if (bodyGot < frame.Length)
            continue;
        AcceptAnswer(item, frame, match, std::move(body));
        if (match != amEarlier)
            return true;
        // An earlier request's answer was dropped: read the next frame.
        headerGot = 0;
        bodyGot = 0;
        frame = TFrameHeader();
        body = TAnswerBody();
    }
    return false;
}

void TClientSocketThread::Execute()
{
    {
        TSocketInit socketInit;
        CloseSocket();
        bool startFailed = false;
        try {
            Connect();
            startFailed = !Connected();
        } catch (...) {
            SaveExceptionPtr(std::current_exception());
        }
        while (Connected() && !Terminated()) {
            TRqItem* item = nullptr;
            try {
                // Marked before the pop, so that the drain never sees an empty queue and a free thread while
                // a request is between the two.
                holdsRequest_.store(true, std::memory_order_release);
                item = TCSocket::PopRequestItem();
                if (item && State(item).load(std::memory_order_acquire) == stCancelled) {
                    DisposeItem(item);
                    item = nullptr;
                }
                if (!item || item->Owner == rioLink)
                    holdsRequest_.store(false, std::memory_order_release);
                if (!item) {
                    g_requestQueued.Wait(20ms, LinkSpin,
                                         [this] { return Terminated() || TCSocket::RequestAvailable(); });
                    continue;
                }
                ++sequence_;
                item->Sequence = sequence_;
                item->Prepare();
                const bool linkOwned = item->Owner == rioLink;
                // The caller may cancel meanwhile (state 2); an answer still completes the item.
                const bool answered = SendFrame(item) && ReceiveAnswer(item);
                if (answered && linkOwned) {
                    State(item).store(stDone, std::memory_order_release);
                    if (item->RqCode == rqChanges && item->AnsCode != anNoChanges) {
                        item->Owner = rioCaller;
                        TCSocket::PushChangeItem(item);
                    } else {
                        delete item;
                    }
                } else if (answered) {
                    State(item).store(stDone, std::memory_order_release);
                } else {
                    DisposeItem(item);
                }
                item = nullptr;
                holdsRequest_.store(false, std::memory_order_release);
                g_itemDone.Notify();
                auto busy = [this] { return Terminated() || TCSocket::RequestAvailable(); };
                for (int i = 0; i < 13 && !busy(); ++i)
                    g_requestQueued.Wait(30ms, i == 0 ? LinkSpin : 0us, busy);
            } catch (...) {
                SaveExceptionPtr(std::current_exception());
                DisposeItem(item);
                holdsRequest_.store(false, std::memory_order_release);
                g_itemDone.Notify();
            }
        }
        try {
            // Every caller still waiting gets "no link"; a request queued after this is answered by its caller.
            while (TRqItem* item = TCSocket::RqQueue ? TCSocket::RqQueue->PopOrClose() : nullptr)
                DisposeItem(item);
            g_itemDone.Notify();
            CloseSocket();
        } catch (...) {
            SaveExceptionPtr(std::current_exception());
        }
        // A failed start is reported by SetMode, not by a message.
        const TOwnerHandle owner = TCSocket::OwnerHandle.load();
        const int reason = LossReason();
        if (owner && reason != 0 && !startFailed)
            TCSocket::Post(owner, WM_LINK_LOST, reason, reason == 1 ? SocketError() : 0);
    }
    finished_.store(true, std::memory_order_release);
}
