#pragma once
// A scripted server for the link's tests: one connection at a time on a loopback port; every request
// frame is recorded and answered as the test's handler says.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using TBytes = std::vector<uint8_t>;

struct TFrame {
    uint8_t code = 0;
    uint16_t seq = 0;
    TBytes body;
    TBytes raw;
};

struct TReply {
    TBytes bytes;              // sent as they stand
    bool close = false;        // close the connection after sending
    bool reset = false;        // close with a reset instead
    int delayMs = 0;           // wait before sending
    bool oneByteSegments = false;
    bool endless = false;      // after the bytes, one more byte a millisecond until the client goes
    int gapMs = 1;             // between one-byte segments
    TBytes repeat = {};        // after the bytes, sent again and again until the client goes
    int repeatEveryMs = 0;
    // After the bytes: waits until `hold` returns, then sends `rest` (and then closes, with `close`).
    std::function<void()> hold = {};
    TBytes rest = {};
};

class TScriptPeer {
public:
    using THandler = std::function<TReply(const TFrame&)>;
    explicit TScriptPeer(THandler handler = nullptr);
    ~TScriptPeer();

    uint16_t Port() const { return port_; }
    std::vector<TFrame> Frames();
    std::vector<uint8_t> Codes();
    // Waits (bounded) until at least n frames have arrived.
    bool WaitFrames(size_t n, int timeoutMs = 5000);
    void SetHandler(THandler handler);
    // Stops reading as soon as a frame with this code begins (a peer that no longer takes data).
    void StallOn(uint8_t code) { stallOn_ = code; }

    static TBytes Answer(uint8_t code, uint16_t seq, const TBytes& body = {});
    static TBytes Error(uint16_t seq, int32_t code, const std::string& text = {});
    // The ordinary answers: pings and polls, everything else acknowledged.
    static TReply Default(const TFrame& f);

private:
    void Run();
    bool Serve(int client);

    int listen_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> stallOn_{-1};
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<TFrame> frames_;
    THandler handler_;
    std::thread thread_;
};
