#pragma once
// The link thread's internals, private to the link and its tests.
#include "link/ClientSocket.h"
#include "platform/PosixSocket.h"

#include <atomic>
#include <cstdint>
#include <thread>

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
    // An item of the request queue is taken and not yet finished with. The link's own pings and polls
    // do not count: they end with the thread.
    bool HoldsRequest() const { return holdsRequest_.load(std::memory_order_acquire); }

    void Disconnect(int reason, int socketError);
    void CloseSocket();
    static void DisposeItem(TRqItem* item);
    // Stores a complete answer frame whose match is known; marks the item answered unless the frame was an
    // earlier request's. Returns 0 (no loss).
    int AcceptAnswer(TRqItem* item, const TFrameHeader& header, TAnswerMatch match, TAnswerBody body);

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
    std::atomic<bool> holdsRequest_{false};
    std::thread thread_;
};
