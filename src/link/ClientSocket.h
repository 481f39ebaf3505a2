#pragma once
#include "link/Clientprotocol.h"
#include "link/MsgHandle.h"
#include "platform/Cp1251.h"
#include "platform/PosixSocket.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class TIniParam;

// Window that receives the link's messages (the hidden message window).
using TOwnerHandle = TWindowHandle;

enum TCSocketMode : int32_t { smOff = 0, smOn = 1, smPolling = 2 };

// First-in, first-out list of pointers under its own lock; it never owns what it holds.
// A closed queue takes nothing more: the link thread closes it with its final drain so that a request
// queued too late is answered by its caller instead of waiting forever.
template <typename T>
class TDataQueue {
public:
    bool Push(T value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_)
            return false;
        list_.push_back(value);
        return true;
    }
    T Pop()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (list_.empty())
            return T();
        T value = list_.front();
        list_.pop_front();
        return value;
    }
    // Pops the oldest value; when there is none, closes the queue in the same step.
    T PopOrClose()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (list_.empty()) {
            closed_ = true;
            return T();
        }
        T value = list_.front();
        list_.pop_front();
        return value;
    }
    void Reopen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = false;
    }
    bool Empty() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return list_.empty();
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return list_.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<T> list_;
    bool closed_ = false;
};

// The link's timing and limits. The defaults are the working values; tests shorten them.
struct TLinkSettings {
    int AnswerTimeoutMs = 180000;    // no byte of an answer for this long: time-out
    int SendTimeoutMs = 30000;       // a frame that cannot be sent within this: time-out
    int ConnectTimeoutMs = 30000;    // giving up a connection attempt
    uint32_t MaxAnswerBytes = 1u << 30;  // the largest answer body taken (a whole table load fits)
};

struct TLinkEndpoint {
    UnicodeString Server;
    uint16_t Port = 9008;
};

class TClientSocketThread;

// The main thread's side of the link (static members only).
class TCSocket {
public:
    static void Init();
    static void DeInit();
    static TSockResult SetMode(TCSocketMode mode, TOwnerHandle owner);
    static TSockResult DoRequest(TRqItem* item, unsigned char expected);
    static TSockResult CheckResult(const TRqItem* item, unsigned char expected);
    static void PushChangeItem(TRqItem* item);
    static TRqItem* PopRequestItem();
    static TRqItem* PopChangeItem();
    static bool RequestAvailable();
    static TOwnerHandle GetOwnerHandle();
    static bool GetConnected();

    static TLinkSettings& Settings();
    // Where the link connects to, read on the main thread each time the link is switched on.
    static void SetEndpointSource(std::function<TLinkEndpoint()> source);
    // The usual source: the server address and port of the parameter file.
    static void UseParameters(const TIniParam* params);
    static TLinkEndpoint GetEndpoint();
    // How the link posts its messages; by default PostMessage to the owner window.
    static void SetPoster(std::function<void(TOwnerHandle, unsigned, intptr_t, intptr_t)> poster);
    static void Post(TOwnerHandle owner, unsigned msg, intptr_t wParam, intptr_t lParam);

    static std::atomic<TOwnerHandle> OwnerHandle;
    static TDataQueue<TRqItem*>* RqQueue;
    static TDataQueue<TRqItem*>* ChangesQueue;
    static std::atomic<int32_t> Mode;
    static std::atomic<bool> WaitingEnd;

private:
    static TClientSocketThread* thread_;
    static std::atomic<int32_t> pollCounter_;
};

// The link thread: owns the socket, connects, and runs the exchanges one after the other.
class TClientSocketThread {
public:
    explicit TClientSocketThread(const TLinkEndpoint& endpoint);
    ~TClientSocketThread();
    TClientSocketThread(const TClientSocketThread&) = delete;
    TClientSocketThread& operator=(const TClientSocketThread&) = delete;

    static int GetAnswerTimeout(unsigned char requestCode);

    bool Connected() const { return connected_.load(std::memory_order_acquire); }
    // The connection was established once (a loss after that is a loss during work, not a failed start).
    bool Started() const { return started_.load(std::memory_order_acquire); }
    int LossReason() const { return lossReason_.load(std::memory_order_acquire); }
    int SocketError() const { return socketError_.load(std::memory_order_acquire); }
    // The thread has left its body (after a failed start, a loss or a termination request).
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    // An item is taken and not yet finished with.
    bool Busy() const { return busy_.load(std::memory_order_acquire); }

    void Disconnect(int reason, int socketError);
    void CloseSocket();
    static void DisposeItem(TRqItem* item);
    int AcceptAnswer(TRqItem* item, const uint8_t* header, uint8_t* body);

private:
    void Execute();
    void Connect();
    bool SendFrame(TRqItem* item);
    bool ReceiveAnswer(TRqItem* item);
    void RejectAnswer(TRqItem* item, int code, const UnicodeString& text);
    void DiscardPending();
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }

    const TLinkEndpoint endpoint_;
    std::atomic<int> lossReason_{0};
    std::atomic<int> socketError_{0};
    TSocketHandle socket_ = InvalidSocket;
    std::atomic<bool> connected_{false};
    std::atomic<bool> started_{false};
    uint16_t sequence_ = 0;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> busy_{false};
    std::thread thread_;
};
