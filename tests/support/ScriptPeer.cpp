/*
 * Plays a server by script: one background thread accepts a client, cuts its byte stream into
 * frames, records each one, gets a reply from the handler and carries it out before it turns to
 * the next frame. The recorded frames and the handler are shared with the test's thread under one
 * mutex, while the stop flag and the stall code are atomic. A frame has an eight-byte header, with
 * the code at offset 1, the sequence number at 2 and the body length at 4, both little-endian, and
 * then the body.
 */
#include "support/ScriptPeer.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TScriptPeer::TScriptPeer(THandler handler) : handler_(std::move(handler))
{
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listen_, 4);
    // The address was bound with port 0, so the system chose the port and getsockname has to read
    // it back.
    socklen_t len = sizeof sa;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    // Started last, because the thread uses the listening socket at once.
    thread_ = std::thread([this] { Run(); });
}

TScriptPeer::~TScriptPeer()
{
    // The loops look at the flag at least every 50 ms while they wait for input, but the join also
    // waits for a running handler, delay or hold, so a hold has to return before the peer is
    // destroyed.
    stop_ = true;
    thread_.join();
    ::close(listen_);
}

std::vector<TFrame> TScriptPeer::Frames()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

std::vector<uint8_t> TScriptPeer::Codes()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> codes;
    for (const TFrame& f : frames_)
        codes.push_back(f.code);
    return codes;
}

bool TScriptPeer::WaitFrames(size_t n, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts from construction on, as recorded frames are not removed.
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return frames_.size() >= n; });
}

void TScriptPeer::SetHandler(THandler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

TBytes TScriptPeer::Answer(uint8_t code, uint16_t seq, const TBytes& body)
{
    // Code 0xF0, sequence 0x0102 and a body of 3 bytes give the header 5C F0 02 01 03 00 00 00.
    TBytes out = {0x5C, code, uint8_t(seq), uint8_t(seq >> 8)};
    const uint32_t n = uint32_t(body.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(n >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TBytes TScriptPeer::Error(uint16_t seq, int32_t code, const std::string& text)
{
    // The body is the code, the text length and the text without a final zero: "abc" makes 11
    // bytes.
    TBytes body(8 + text.size());
    const int32_t n = int32_t(text.size());
    std::memcpy(body.data(), &code, 4);
    std::memcpy(body.data() + 4, &n, 4);
    std::memcpy(body.data() + 8, text.data(), text.size());
    return Answer(0xF1, seq, body);
}

TReply TScriptPeer::Default(const TFrame& f)
{
    return {Answer(f.code == 17 ? 0x91 : 0xF0, f.seq)};
}

void TScriptPeer::Run()
{
    while (!stop_) {
        pollfd pfd{listen_, POLLIN, 0};
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // A second close could hit a descriptor number that has been given out again meanwhile,
        // hence the result of Serve.
        if (Serve(client))
            ::close(client);
    }
}

// Returns false when the socket was closed already.
bool TScriptPeer::Serve(int client)
{
    TBytes buf;
    while (!stop_) {
        pollfd pfd{client, POLLIN, 0};
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        uint8_t chunk[65536];
        const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
        if (n <= 0)
            return true;
        buf.insert(buf.end(), chunk, chunk + n);
        // The front of the buffer is the start of a frame, so two bytes are enough to know the
        // code. The stalled frame is not recorded, and the connection stays open unread until the
        // peer stops. The default of -1 matches no byte.
        if (buf.size() >= 2 && buf[1] == stallOn_) {
            while (!stop_)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return true;
        }
        // One read may bring several frames or part of one: a length of 5 needs 13 bytes, and with
        // fewer the rest stays in the buffer for the next read.
        while (buf.size() >= 8) {
            uint32_t len = 0;
            std::memcpy(&len, buf.data() + 4, 4);
            if (buf.size() < 8 + size_t(len))
                break;
            TFrame f;
            f.code = buf[1];
            f.seq = uint16_t(buf[2] | buf[3] << 8);
            f.body.assign(buf.begin() + 8, buf.begin() + 8 + len);
            f.raw.assign(buf.begin(), buf.begin() + 8 + len);
            buf.erase(buf.begin(), buf.begin() + 8 + len);
            THandler handler;
            {
                // The handler is copied under the lock and called outside it, so it may itself
                // call Frames or SetHandler without a deadlock.
                std::lock_guard<std::mutex> lock(mutex_);
                frames_.push_back(f);
                handler = handler_;
            }
            // Waiters wake before the reply is sent, so WaitFrames says that a request came, not
            // that it was answered.
            cv_.notify_all();
            const TReply reply = handler ? handler(f) : Default(f);
            if (reply.delayMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
            if (reply.oneByteSegments) {
                for (uint8_t b : reply.bytes) {
                    ::send(client, &b, 1, MSG_NOSIGNAL);
                    std::this_thread::sleep_for(std::chrono::milliseconds(reply.gapMs));
                }
            } else if (!reply.bytes.empty()) {
                ::send(client, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL);
            }
            if (reply.hold) {
                reply.hold();
                if (!reply.rest.empty())
                    ::send(client, reply.rest.data(), reply.rest.size(), MSG_NOSIGNAL);
            }
            if (!reply.repeat.empty()) {
                // With MSG_NOSIGNAL a client that has gone makes send fail, which ends the loop,
                // instead of raising SIGPIPE.
                while (!stop_ && ::send(client, reply.repeat.data(), reply.repeat.size(), MSG_NOSIGNAL) > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(reply.repeatEveryMs));
                return true;
            }
            if (reply.endless) {
                const uint8_t junk = 0xAA;
                int one = 1;  // every byte its own segment, none held back for an acknowledgement
                setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                while (!stop_ && ::send(client, &junk, 1, MSG_NOSIGNAL) == 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return true;
            }
            if (reply.reset) {
                // Linger switched on with a time of zero makes close send a reset instead of the
                // ordinary end of the connection.
                linger lg{1, 0};
                setsockopt(client, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
                ::close(client);
                return false;
            }
            if (reply.close) {
                ::close(client);
                return false;
            }
        }
    }
    return true;
}
