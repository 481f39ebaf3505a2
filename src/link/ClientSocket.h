#pragma once
#include "link/Clientprotocol.h"
#include "link/MsgHandle.h"
#include "platform/Cp1251.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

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
        size_.store(list_.size(), std::memory_order_release);
        return true;
    }
    T Pop()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (list_.empty())
            return T();
        T value = list_.front();
        list_.pop_front();
        size_.store(list_.size(), std::memory_order_release);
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
        size_.store(list_.size(), std::memory_order_release);
        return value;
    }
    void Reopen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = false;
    }
    // A look without the lock, so that a thread waiting for work does not contend with the one queuing it.
    bool Empty() const { return Count() == 0; }
    size_t Count() const { return size_.load(std::memory_order_acquire); }

private:
    mutable std::mutex mutex_;
    std::deque<T> list_;
    std::atomic<size_t> size_{0};
    bool closed_ = false;
};

// The link's timing and limits. The defaults are the working values; tests shorten them.
struct TLinkSettings {
    int AnswerTimeoutMs = 180000;    // no byte of an answer for this long: time-out
    int SendTimeoutMs = 30000;       // a frame that cannot be sent within this: time-out
    int ConnectTimeoutMs = 30000;    // giving up a connection attempt
    uint32_t MaxAnswerBytes = 1u << 30;  // the largest table or change answer taken (a whole load fits)
    uint32_t MaxSmallAnswerBytes = 1u << 16;  // the largest of every other answer (no table in it)
};

struct TLinkEndpoint {
    UnicodeString Server;
    uint16_t Port = 9008;
};

// The link thread; its declaration is private to the link (ClientSocketThread.h).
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
