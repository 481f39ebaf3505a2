/*
 * Runs a TCP server on the loopback address that answers framed requests from a store and can be
 * told to misbehave on purpose. One thread accepts connections and gives each its own session
 * thread, which reads a header and a body, collects the faults that hit, builds the answer and
 * sends it. mutex_ guards the store, sessions, faults, locks and recorded frames; it is held while
 * an answer is built, but not while a session waits for input or sends. The control methods take
 * it themselves, so they must not be called with it held, for instance from a callback given to
 * Change or WithStore. Start opens the socket and Stop joins the threads.
 */
#include "TestServer.h"

#include "platform/DateTime.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {


} // namespace

// No thread runs yet, so the store and the faults are filled without the lock.
TTestServer::TTestServer(TTsOptions options) : options_(std::move(options))
{
    if (options_.demo)
        TsSeedDemoData(store_, options_.demoOptions);
    // Comes after the seeding, because a login has to be in the store to be found. A login that
    // yields code 0 is skipped without an error.
    for (const auto& [login, password] : options_.passwords)
        if (int32_t code = store_.FindEmployeeByLogin(TsCp(login)))
            store_.SetPassword(code, TsCp(password));
    faults_ = options_.faults;
}

// The threads use this object, so they have to end before its members are destroyed.
TTestServer::~TTestServer()
{
    Stop();
}

// On failure returns false and, if error is not null, puts the failed call and the system's text
// there. On success port_ is known and the accept thread runs.
bool TTestServer::Start(std::string* error)
{
    // Builds the message first, since close may overwrite errno. With listenFd_ back at -1, a
    // later Stop finds nothing to shut down.
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        if (listenFd_ >= 0)
            ::close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return fail("socket");
    // Lets a fixed port be bound again while connections of an earlier run are still in TIME_WAIT.
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options_.port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // loopback only
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0)
        return fail("bind");
    if (::listen(listenFd_, 16) < 0)
        return fail("listen");
    // For port 0 the system picks a free one, so the real number is asked back from the socket.
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Cleared before the thread starts, because AcceptLoop tests it first and would leave at once
    // after an earlier Stop.
    stopping_ = false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

// The order matters: raise the flag, wake sleeping sessions, end the accept thread, then end the
// sessions. With the accept thread gone, no session can be added behind the loops below.
void TTestServer::Stop()
{
    // The exchange lets only the first call since Start do the work. A repeated call, or one
    // without a listening socket, at most joins the accept thread.
    if (stopping_.exchange(true) || listenFd_ < 0) {
        if (acceptThread_.joinable())
            acceptThread_.join();
        return;
    }
    {
        // Under the lock, so that a session about to wait on a delay cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        stopCv_.notify_all();
    }
    ::shutdown(listenFd_, SHUT_RDWR);
    // The shutdown above makes a blocked accept return. The descriptor is closed only after the
    // join, so the loop cannot accept on a number that has been given out again.
    if (acceptThread_.joinable())
        acceptThread_.join();
    ::close(listenFd_);
    listenFd_ = -1;
    std::list<std::unique_ptr<TSession>> sessions;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Shutdown wakes a thread blocked in poll, recv or send. Closing is left to that thread's
        // EndSession, which owns the descriptor.
        for (auto& s : sessions_)
            if (s->fd >= 0)
                ::shutdown(s->fd, SHUT_RDWR);
    }
    // The session threads take the lock on their way out; join them without it.
    for (;;) {
        // One thread a pass: moved out under the lock, joined without it. A moved-from thread is
        // no longer joinable, so the next pass finds another one, until none is left.
        std::thread t;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& s : sessions_)
                if (s->thread.joinable()) {
                    t = std::move(s->thread);
                    break;
                }
        }
        if (!t.joinable())
            break;
        t.join();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Only now, since a running SessionLoop works through a raw pointer to its element.
    sessions_.clear();
}

// Each round takes one connection, sweeps out the sessions that have finished, applies the session
// limit and starts a thread for the newcomer.
void TTestServer::AcceptLoop()
{
    while (!stopping_) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // A signal or a client that gave up while queued says nothing about the listening
            // socket, so retry without a pause.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (stopping_)
                break;
            // Out of descriptors or memory (EMFILE, ENFILE, ENOBUFS, ENOMEM) passes when sessions
            // end: the server stays up and tries again after a pause.
            const int e = errno;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (options_.log) {
                    std::fprintf(options_.log, "accept failed: %s; trying again\n", std::strerror(e));
                    std::fflush(options_.log);
                }
            }
            // The pause keeps a lasting shortage from turning into a busy loop; Stop cuts it
            // short.
            if (!SleepUnlessStopped(100))
                break;
            continue;
        }
        // Header and body leave in separate sends; without this the second small one could wait
        // for the acknowledgement of the first.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Threads of finished sessions, joined once the lock is released. Destroying a std::thread
        // that is still joinable ends the program, so both the refused and the accepted path join
        // them.
        std::vector<std::thread> done;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Stop may have begun after accept returned. This descriptor is in no session yet, so
            // it has to be closed here.
            if (stopping_) {
                ::close(fd);
                break;
            }
            int live = 0;
            for (auto it = sessions_.begin(); it != sessions_.end();) {
                if ((*it)->finished) {
                    done.push_back(std::move((*it)->thread));
                    it = sessions_.erase(it);
                } else {
                    ++live;
                    ++it;
                }
            }
            // Only unfinished sessions count: with a limit of 2 and two live ones, the third
            // connection is closed without a byte sent.
            if (live >= options_.maxSessions) {
                if (options_.log) {
                    std::fprintf(options_.log, "%d sessions already, connection closed\n", live);
                    std::fflush(options_.log);
                }
                ::close(fd);
                fd = -1;
            }
        }
        if (fd < 0) {
            for (auto& t : done)
                if (t.joinable())
                    t.join();
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto s = std::make_unique<TSession>();
            s->id = nextSession_++;
            s->fd = fd;
            // The list holds pointers, so the session object stays at its address while other
            // entries come and go. Its entry is erased only after finished is set.
            TSession* raw = s.get();
            sessions_.push_back(std::move(s));
            // Started under the lock, so the thread member is assigned before Stop or the sweep
            // above can look at it.
            raw->thread = std::thread([this, raw] { SessionLoop(raw); });
        }
        // These have left their loop: joining them does not wait.
        for (auto& t : done)
            if (t.joinable())
                t.join();
    }
}

// Gives true only when all n bytes have arrived. On false, to may hold the beginning of the data,
// and the callers drop the connection.
bool TTestServer::ReadExact(int fd, uint8_t* to, size_t n)
{
    while (n > 0) {
        pollfd p{fd, POLLIN, 0};
        // The timeout starts anew with each wait: it limits the silence between pieces, not the
        // time for the whole read.
        const int ready = ::poll(&p, 1, options_.idleTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || stopping_)
            return false;   // idle for too long (or poll failed): the connection ends
        ssize_t got = ::recv(fd, to, n, 0);
        // Zero bytes means that the peer has closed its sending side.
        if (got == 0)
            return false;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // recv may return less than asked: with 8 wanted and 3 received, the next pass reads 5
        // more behind them.
        to += got;
        n -= size_t(got);
    }
    return true;
}

// Grows the body one step at a time: 150000 bytes are read as 65536, 65536 and 18928. A length of
// 0 succeeds with an empty body.
bool TTestServer::ReadBody(int fd, size_t length, TTsBytes& body)
{
    // Never more memory than bytes received (and a step): an announced length costs nothing.
    constexpr size_t Step = 64 * 1024;
    body.clear();
    while (body.size() < length) {
        const size_t at = body.size();
        const size_t n = std::min(Step, length - at);
        body.resize(at + n);
        if (!ReadExact(fd, body.data() + at, n))
            return false;
    }
    return true;
}

// Sends everything or returns false. With split each call hands over a single byte, so that the
// client has to put frames together from fragments.
bool TTestServer::SendAll(int fd, const uint8_t* data, size_t n, bool split)
{
    size_t step = split ? 1 : n;
    while (n > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the process.
        ssize_t sent = ::send(fd, data, std::min(step, n), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += sent;
        n -= size_t(sent);
    }
    return true;
}

// The number announced in the header: own bytes plus the slices that are inserted between them.
size_t TTestServer::TAnswer::Length() const
{
    size_t n = body.size();
    for (const auto& part : shared)
        n += part.size;
    return n;
}

// Copies the answer into one block, each slice in front of the own byte at its position. A body of
// 10 bytes with a 3-byte slice at 4 gives 4 + 3 + 6 = 13. The slices must be in ascending position
// and within the body.
TTsBytes TTestServer::TAnswer::Flat() const
{
    TTsBytes flat;
    flat.reserve(Length());
    size_t at = 0;
    for (const auto& part : shared) {
        flat.insert(flat.end(), body.begin() + long(at), body.begin() + long(part.at));
        flat.insert(flat.end(), part.data, part.data + part.size);
        at = part.at;
    }
    flat.insert(flat.end(), body.begin() + long(at), body.end());
    return flat;
}

// Sends the same byte order as Flat without copying the slices, so their memory has to stay valid
// until this returns.
bool TTestServer::SendParts(int fd, const TAnswer& answer)
{
    // The pieces in order: own bytes up to a slice, the slice, and so on; sent a batch of them a call.
    std::vector<iovec> pieces;
    // At most one run of own bytes before each slice, and one after the last.
    pieces.reserve(2 * answer.shared.size() + 1);
    size_t at = 0;
    // Adds the own bytes from at up to to, if there are any, and moves at forward. The const_cast
    // is needed because iovec has no const pointer; sendmsg only reads.
    auto own = [&](size_t to) {
        if (to > at)
            pieces.push_back({const_cast<uint8_t*>(answer.body.data() + at), to - at});
        at = to;
    };
    for (const auto& part : answer.shared) {
        own(part.at);
        if (part.size)
            pieces.push_back({const_cast<uint8_t*>(part.data), part.size});
    }
    own(answer.body.size());
    // The system limits the pieces of one call (1024 on Linux) and refuses more.
    constexpr size_t Batch = 256;
    for (size_t first = 0; first < pieces.size();) {
        msghdr msg{};
        msg.msg_iov = pieces.data() + first;
        msg.msg_iovlen = std::min(Batch, pieces.size() - first);
        ssize_t sent = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Past the pieces sent whole; a piece sent in part goes on from where it stopped.
        while (first < pieces.size() && size_t(sent) >= pieces[first].iov_len) {
            sent -= ssize_t(pieces[first].iov_len);
            ++first;
        }
        // With pieces of 100 and 50 bytes and 120 sent, the first is passed whole and the second
        // goes on at byte 20 with 30 left.
        if (sent > 0) {
            pieces[first].iov_base = static_cast<uint8_t*>(pieces[first].iov_base) + sent;
            pieces[first].iov_len -= size_t(sent);
        }
    }
    return true;
}

// True after the full time, false as soon as the server stops. The wait gives up mutex_ while it
// sleeps; the caller must not hold it. The condition also covers a stop that came before the wait.
bool TTestServer::SleepUnlessStopped(int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return !stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

// Handles one request at a time, in the order received. Every way out of the loop leads to
// EndSession, which gives back the locks and the descriptor.
void TTestServer::SessionLoop(TSession* s)
{
    int fd = s->fd;
    for (;;) {
        uint8_t head[kTsHeaderSize];
        if (!ReadExact(fd, head, sizeof head))
            break;
        TTsFrameHeader h = TsParseHeader(head);
        // A client out of step cannot be followed any further: end the connection.
        if (h.marker != kTsRequestMarker || h.length > options_.maxBody) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (options_.log)
                std::fprintf(options_.log, "session %d: bad frame header %s, closing\n", s->id,
                             TsHex(head, sizeof head).c_str());
            break;
        }
        TTsBytes body;
        if (!ReadBody(fd, h.length, body))
            break;

        TAnswer answer;
        std::vector<TTsFault> hits;
        {
            // One lock for logging, faults and handling, so requests of different sessions never
            // work on the store at once. It is released before sending: a slow client holds up
            // nobody else.
            std::lock_guard<std::mutex> lock(mutex_);
            LogFrame(s->id, h.code, h.seq, body);
            // Hit is asked of every fault, so several can apply to one request. They are copied
            // because faults_ may change once the lock is gone.
            for (auto& f : faults_)
                if (f.Hit(h.code))
                    hits.push_back(f);
            // The last matching error wins. Handle is then not called, so the request itself does
            // nothing to the store.
            const TTsFault* error = nullptr;
            for (const auto& f : hits)
                if (f.kind == TTsFaultKind::Error)
                    error = &f;
            answer = error ? Error(error->code, error->text) : Handle(s, h.code, body);
        }
        if (!SendAnswer(s, h.code, h.seq, answer, hits) || stopping_)
            break;
    }
    EndSession(s);
}

// Returns false when the connection has to end. Faults take effect in list order: a delay listed
// before NoAnswer is waited out, one after it is never reached.
bool TTestServer::SendAnswer(TSession* s, uint8_t requestCode, uint16_t seq, const TAnswer& given,
                             const std::vector<TTsFault>& faults)
{
    // Faults that cut or repeat an answer work on its bytes laid out flat.
    std::optional<TAnswer> flat;
    // Made only when both slices and faults are present, so a plain answer is not copied. The
    // fault paths below send answer.body alone and rely on this.
    if (!given.shared.empty() && !faults.empty())
        flat = TAnswer{given.code, given.Flat()};
    const TAnswer& answer = flat ? *flat : given;
    bool split = false;
    int closeAfter = -1;
    bool marker = false, ahead = false, behind = false;
    for (const auto& f : faults) {
        switch (f.kind) {
        case TTsFaultKind::Delay:
            if (!SleepUnlessStopped(f.ms))
                return false;
            break;
        // True: the request stays unanswered but the connection goes on.
        case TTsFaultKind::NoAnswer:
            return true;
        case TTsFaultKind::Marker: marker = true; break;
        case TTsFaultKind::SeqAhead: ahead = true; break;
        case TTsFaultKind::SeqBehind: behind = true; break;
        case TTsFaultKind::Close: closeAfter = f.bytes; break;
        case TTsFaultKind::Split: split = true; break;
        case TTsFaultKind::Reset:
            AbortOnClose(s->fd);
            return false;
        case TTsFaultKind::Error: break;
        }
    }
    // Header and body go out apart: a table answer may be a hundred megabytes.
    auto header = [&](uint16_t number) {
        TTsWriter h;
        h.U8(marker ? 0xA5 : kTsAnswerMarker);
        h.U8(answer.code);
        h.U16(number);
        h.U32(uint32_t(answer.Length()));
        return std::move(h.Bytes());
    };
    // The complete answer goes out first under the previous number, then once more below. The cast
    // wraps, so for seq 0 the early number is 65535.
    if (behind) {
        TTsBytes early = header(uint16_t(seq - 1));
        if (!SendAll(s->fd, early.data(), early.size(), split)
            || !SendAll(s->fd, answer.body.data(), answer.body.size(), split))
            return false;
    }
    TTsBytes head = header(ahead ? uint16_t(seq + 1) : seq);
    // Counts header and body together: 10 sends the 8 header bytes and up to 2 of the body, 5
    // sends part of the header only. The false result then closes the connection.
    if (closeAfter >= 0) {
        size_t n = std::min(head.size(), size_t(closeAfter));
        size_t m = std::min(answer.body.size(), size_t(closeAfter) - n);
        SendAll(s->fd, head.data(), n, split);
        SendAll(s->fd, answer.body.data(), m, split);
        return false;
    }
    if (!SendAll(s->fd, head.data(), head.size(), split))
        return false;
    // With split no slices are left by now, as any fault has had them flattened.
    if (!answer.shared.empty())
        return SendParts(s->fd, answer);
    return SendAll(s->fd, answer.body.data(), answer.body.size(), split);
}

// The caller holds mutex_, which keeps frames_ whole and the log lines of different sessions
// apart.
void TTestServer::LogFrame(int session, uint8_t code, uint16_t seq, const TTsBytes& body)
{
    // The time is in milliseconds since created_, from the steady clock, so a change of the system
    // time does not disturb it.
    if (options_.keepFrames)
        frames_.push_back({session, code, seq, body,
                           std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - created_).count()});
    if (!options_.log)
        return;
    int h, m, sec, ms;
    DecodeTime(NowUTC(), h, m, sec, ms);
    // Logins, registrations and employee updates carry passwords or their digests.
    bool secret = code == 3 || ((code == 5 || code == 33) && !body.empty() && body[0] == tsTEmployee);
    std::fprintf(options_.log, "%02d:%02d:%02d.%03d session %d req %u (0x%02X) seq %u len %zu %s\n", h, m, sec,
                 ms, session, code, code, seq, body.size(),
                 secret ? "<body withheld: credentials>" : TsHex(body).c_str());
    std::fflush(options_.log);
}

// The caller holds mutex_. Session 0 selects the locks set by HoldLock. erase returns the next
// entry, which keeps the iterator valid.
void TTestServer::ReleaseSessionLocks(int session)
{
    for (auto it = locks_.begin(); it != locks_.end();)
        it = it->second.session == session ? locks_.erase(it) : std::next(it);
    for (auto it = reserved_.begin(); it != reserved_.end();)
        it = it->second == session ? reserved_.erase(it) : std::next(it);
}

// The last thing a session thread does. Once finished is set and the lock released, the accept
// loop may join the thread and delete s.
void TTestServer::EndSession(TSession* s)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ReleaseSessionLocks(s->id);
    ::close(s->fd);
    // Keeps the other methods from shutting down a descriptor number that the system may already
    // have given to another connection.
    s->fd = -1;
    s->state = 0;
    s->computer = 0;
    s->finished = true;
}

// Tells whether the peer is gone without waiting and without taking a byte from the stream.
// Nothing to read right now (EAGAIN) counts as alive. Call with mutex_ held, as EndSession changes
// these fields under it.
bool TTestServer::SessionDead(const TSession* s) const
{
    if (s->finished || s->fd < 0)
        return true;
    uint8_t byte;
    ssize_t got = ::recv(s->fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// Goes to the end of the list, so for a request that several faults hit it is applied after the
// earlier ones.
void TTestServer::AddFault(const TTsFault& fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back(fault);
}

// An answer already on its way keeps its own copies of the faults.
void TTestServer::ClearFaults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

// Only shuts the sockets down; the session threads notice and finish by themselves, so
// SessionCount may still include them right after this returns.
void TTestServer::CloseSessions()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& s : sessions_)
        if (s->fd >= 0)
            ::shutdown(s->fd, SHUT_RDWR);
}

// Shuts every session in state 2 whose computer name matches after folding. False means that there
// was none.
bool TTestServer::CloseSession(const std::string& computer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string name = TsFold(TsCp(computer));
    bool found = false;
    for (auto& s : sessions_)
        if (!s->finished && s->state == 2 && TsFold(s->computerName) == name && s->fd >= 0) {
            ::shutdown(s->fd, SHUT_RDWR);
            found = true;
        }
    return found;
}

void TTestServer::AbortOnClose(int fd)
{
    // Lingering for zero seconds makes close drop unsent data and send a reset instead of the
    // normal ending.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

// An empty name takes every open session, whatever its state; otherwise the choice is that of
// CloseSession.
bool TTestServer::ResetSessions(const std::string& computer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string name = TsFold(TsCp(computer));
    bool found = false;
    for (auto& s : sessions_)
        if (!s->finished && s->fd >= 0 && (name.empty() || (s->state == 2 && TsFold(s->computerName) == name))) {
            // Set before the shutdown, because the session thread may close as soon as it wakes.
            // Shutting only the reading side avoids sending a normal end first.
            AbortOnClose(s->fd);
            // The session's thread sees the end of input and closes, which sends the reset.
            ::shutdown(s->fd, SHUT_RD);
            found = true;
        }
    return found;
}

// Counts every connection whose thread has not ended, identified or not.
int TTestServer::SessionCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& s : sessions_)
        n += s->finished ? 0 : 1;
    return n;
}

// Counts state 2 only, the same sessions that QueueChange and QueueRawChange serve.
int TTestServer::IdentifiedCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& s : sessions_)
        n += !s->finished && s->state == 2 ? 1 : 0;
    return n;
}

// Returns a copy, so the caller can go through it while sessions add more. Frames are recorded
// only with keepFrames.
std::vector<TTsFrame> TTestServer::ReceivedFrames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

void TTestServer::ClearReceivedFrames()
{
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.clear();
}

void TTestServer::HoldLock(uint8_t table, int32_t code, const std::string& holder)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces an existing holder of the same record. Session 0 is how ReleaseHeldLocks finds the
    // entry again.
    locks_[{table, code}] = TTsLockHolder{0, TsCp(holder)};
}

void TTestServer::ReleaseHeldLocks()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ReleaseSessionLocks(0);
}

bool TTestServer::IsLocked(uint8_t table, int32_t code) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return locks_.count({table, code}) != 0;
}

// The bytes are queued as given and the store is not touched. Equal bodies are not merged, and a
// session that identifies itself later does not get them.
void TTestServer::QueueRawChange(const TTsBytes& body)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& s : sessions_)
        if (!s->finished && s->state == 2)
            s->rawPending.push_back(body);
}

// The edit and its queueing share one lock, so no request can come between them and see the new
// values before the change is queued.
void TTestServer::Change(const std::function<void(TTsStore&)>& f,
                         const std::vector<std::pair<uint8_t, int32_t>>& changed)
{
    std::lock_guard<std::mutex> lock(mutex_);
    f(store_);
    for (const auto& [table, code] : changed)
        QueueChange(table, code);
}

// Unlike Change, queues nothing for the sessions.
void TTestServer::WithStore(const std::function<void(TTsStore&)>& f)
{
    std::lock_guard<std::mutex> lock(mutex_);
    f(store_);
}

// The caller holds mutex_. A record already in pendingSet is not queued twice: two quick changes
// of one vehicle leave one entry, in the place of the first.
void TTestServer::QueueChange(uint8_t table, int32_t code)
{
    for (auto& s : sessions_)
        if (!s->finished && s->state == 2 && s->pendingSet.insert({table, code}).second)
            s->pending.push_back({table, code});
}

// Runs one text command on the caller's thread and answers "OK", with values for some commands, or
// "ERR" and a reason. It holds no lock itself, since the methods it calls take it.
std::string TTestServer::Command(const std::string& line)
{
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    // The remainder of the line after the values already read, trimmed. Text may therefore contain
    // blanks: "set 20 41 2002 Такси 99" leaves "Такси 99".
    auto rest = [&] {
        std::string r;
        std::getline(in, r);
        return TsTrim(r);
    };
    try {
        if (cmd == "fault") {
            AddFault(TsParseFault(rest()));
        } else if (cmd == "clearfaults") {
            ClearFaults();
        } else if (cmd == "close") {
            std::string name = rest();
            // Without a name the command succeeds even if no session is open; a name that matches
            // none is an error.
            if (name.empty())
                CloseSessions();
            else if (!CloseSession(name))
                return "ERR no session on " + name;
        } else if (cmd == "reset") {
            std::string name = rest();
            if (!ResetSessions(name) && !name.empty())
                return "ERR no session on " + name;
        } else if (cmd == "sessions") {
            // Open sessions first, then the identified ones: "OK 3 2" means that one of three has
            // not identified itself.
            return "OK " + std::to_string(SessionCount()) + " " + std::to_string(IdentifiedCount());
        } else if (cmd == "lock") {
            int table = 0, code = 0;
            if (!(in >> table >> code))
                return "ERR lock TABLE CODE HOLDER";
            HoldLock(uint8_t(table), code, rest());
        } else if (cmd == "unlockall") {
            ReleaseHeldLocks();
        } else if (cmd == "raw") {
            QueueRawChange(TsFromHex(rest()));
        } else if (cmd == "computers") {
            // computers VEHICLE [C1,C2,...]: the vehicle's workstation set; none = every workstation
            int32_t vehicle = 0;
            if (!(in >> vehicle))
                return "ERR computers VEHICLE [CODES]";
            std::vector<int32_t> codes;
            std::string list = rest();
            // Commas become blanks so that >> can read the numbers: "7,9" gives 7 and 9. An empty
            // list leaves codes empty.
            std::replace(list.begin(), list.end(), ',', ' ');
            std::istringstream codesIn(list);
            for (int32_t c; codesIn >> c;)
                codes.push_back(c);
            bool found = false;
            Change([&](TTsStore& st) {
                if (TTsRecord* v = st.Get(tsTVehicle, vehicle)) {
                    v->Set(tsFVehComputers, TTsValue::Codes(codes));
                    found = true;
                }
            }, {{tsTVehicle, vehicle}});
            if (!found)
                return "ERR no vehicle " + std::to_string(vehicle);
        } else if (cmd == "event") {
            // event VEHICLE TYPE TEXT: a device event, now
            int32_t vehicle = 0, type = 0;
            if (!(in >> vehicle >> type))
                return "ERR event VEHICLE TYPE TEXT";
            std::string text = rest();
            int32_t key = 0;
            // WithStore rather than Change: the row is added to the vehicle's protocol and no
            // change of the vehicle record is queued. A key of 0 means that there is no such
            // vehicle.
            WithStore([&](TTsStore& st) {
                TTsRecord e = TsNewRecord(tsTEvent, 1);
                e.Set(4001, TTsValue::Int(0));
                e.Set(4006, TTsValue::Int(0));
                e.Set(4002, TTsValue::Text(TsCp(text)));
                e.Set(tsFEventTime, TTsValue::Dbl(NowUTC(), tsDateTime));
                e.Set(4005, TTsValue::Int(type, tsLink));
                key = TsAppendProtocolRow(st, vehicle, std::move(e));
            });
            if (!key)
                return "ERR no vehicle " + std::to_string(vehicle);
            return "OK " + std::to_string(key);
        } else if (cmd == "move") {
            // move VEHICLE LAT LON SPEED: a GPS point, now
            int32_t vehicle = 0;
            double lat = 0, lon = 0, speed = 0;
            if (!(in >> vehicle >> lat >> lon >> speed))
                return "ERR move VEHICLE LAT LON SPEED";
            int32_t key = 0;
            // The same way as an event: a protocol row stamped with the current time, and key 0
            // for an unknown vehicle.
            WithStore([&](TTsStore& st) {
                TTsRecord m = TsNewRecord(tsTMove, 1);
                m.Set(tsFMoveTime, TTsValue::Dbl(NowUTC(), tsDateTime));
                m.Set(4103, TTsValue::Dbl(lat));
                m.Set(4104, TTsValue::Dbl(lon));
                m.Set(4105, TTsValue::Dbl(speed));
                m.Set(4106, TTsValue::Dbl(0));
                m.Set(4107, TTsValue::Dbl(0));
                m.Set(4108, TTsValue::Dbl(0));
                m.Set(4110, TTsValue::Int(1));
                key = TsAppendProtocolRow(st, vehicle, std::move(m));
            });
            if (!key)
                return "ERR no vehicle " + std::to_string(vehicle);
            return "OK " + std::to_string(key);
        } else if (cmd == "touch") {
            // touch TABLE CODE: the stored record goes out as a change as it stands
            int table = 0;
            int32_t code = 0;
            if (!(in >> table >> code))
                return "ERR touch TABLE CODE";
            bool found = false;
            // Checked first, so that an unknown record is answered with an error and nothing is
            // queued.
            WithStore([&](TTsStore& st) { found = st.Get(uint8_t(table), code) != nullptr; });
            if (!found)
                return "ERR no record " + std::to_string(table) + " " + std::to_string(code);
            Change([](TTsStore&) {}, {{uint8_t(table), code}});
        } else if (cmd == "set") {
            // set TABLE CODE FIELD VALUE: one own field of a stored record, then the record as a change
            int table = 0, field = 0;
            int32_t code = 0;
            if (!(in >> table >> code >> field))
                return "ERR set TABLE CODE FIELD VALUE";
            const std::string value = rest();
            const TTsTableDef* def = TsTableDef(uint8_t(table));
            const TTsFieldDef* fd = def ? def->Field(int16_t(field)) : nullptr;
            // A single text value cannot fill rows, code sets or binary data, and the table's
            // first field is refused as well. An unknown table leaves fd null, so the test ends
            // before def is used.
            if (!fd || fd->type == tsSlave || fd->type == tsCodes || fd->type == tsBinData
                || field == def->fields.front().id)
                return "ERR no settable field " + std::to_string(field) + " in table "
                       + std::to_string(table);
            // Converted before the store is touched: a number that cannot be read throws and
            // becomes an ERR reply. An empty value is accepted for text fields only.
            TTsValue v;
            if (fd->type == tsString)
                v = TTsValue::Text(TsCp(value));
            else if (fd->type == tsDouble || fd->type == tsDateTime)
                v = TTsValue::Dbl(std::stod(value), fd->type);
            else
                v = TTsValue::Int(std::stoll(value), fd->type);
            bool found = false;
            Change([&](TTsStore& st) {
                if (TTsRecord* r = st.Get(uint8_t(table), code)) {
                    r->Set(int16_t(field), v);
                    found = true;
                }
            }, {{uint8_t(table), code}});
            if (!found)
                return "ERR no record " + std::to_string(table) + " " + std::to_string(code);
        } else if (cmd == "person") {
            // person VEHICLE CODE LAST_NAME: a person of the vehicle added or renamed (0: a new key)
            int32_t vehicle = 0, code = 0;
            if (!(in >> vehicle >> code))
                return "ERR person VEHICLE CODE LAST_NAME";
            const std::string name = TsCp(rest());
            bool found = false;
            Change([&](TTsStore& st) {
                TTsRecord* v = st.Get(tsTVehicle, vehicle);
                if (!v)
                    return;
                found = true;
                // code is captured by reference, so the reply below reports the new key.
                if (code == 0)
                    code = st.NewKey(tsTPeople);
                TTsValue* people = v->Find(tsFVehPeople);
                // A vehicle without the field first gets an empty list. Find is called again
                // because the rows must go into the stored value, not into the local one that was
                // moved away.
                if (!people) {
                    TTsValue rows;
                    rows.type = tsSlave;
                    v->Set(tsFVehPeople, std::move(rows));
                    people = v->Find(tsFVehPeople);
                }
                auto it = std::find_if(people->rows.begin(), people->rows.end(),
                                       [&](const TTsRecord& p) { return p.Key() == code; });
                if (it == people->rows.end()) {
                    TTsRecord p = TsNewRecord(tsTPeople, code);
                    // Keeps the rows in ascending key order: with keys 3, 7 and 9, a new 8 goes in
                    // before 9.
                    it = people->rows.insert(
                        std::upper_bound(people->rows.begin(), people->rows.end(), code,
                                         [](int32_t c, const TTsRecord& r) { return c < r.Key(); }),
                        std::move(p));
                }
                // Reached for a new row and for one found, so adding and renaming share this step.
                it->Set(3002, TTsValue::Text(name));
            }, {{tsTVehicle, vehicle}});
            if (!found)
                return "ERR no vehicle " + std::to_string(vehicle);
            return "OK " + std::to_string(code);
        } else if (cmd == "malformed") {
            // malformed VEHICLE: a vehicle block of two records, the first renaming the vehicle to "Неполный
            // блок" (not stored), the second carrying the workstations' table id instead of the vehicles'
            int32_t vehicle = 0;
            if (!(in >> vehicle))
                return "ERR malformed VEHICLE";
            TTsWriter w;
            w.U8(tsTVehicle);
            // The record count follows the table id and has to match the two records written
            // below.
            w.I32(2);
            TTsRecord first = TsNewRecord(tsTVehicle, vehicle);
            first.Set(tsFVehName, TTsValue::Text(TsCp("Неполный блок")));
            TsWriteRecord(w, first, tsoOwn);
            TsWriteRecord(w, TsNewRecord(tsTComputer, vehicle), tsoOwn);
            // Goes past the store, so only the sessions' queues carry the new name.
            QueueRawChange(w.Bytes());
        } else if (cmd == "unknowntable") {
            // unknowntable ID: a block of an id that no client table has, with no records
            int table = 0;
            // The id is written as one byte, hence the range 0 to 255.
            if (!(in >> table) || table < 0 || table > 255)
                return "ERR unknowntable ID";
            TTsWriter w;
            w.U8(uint8_t(table));
            w.I32(0);
            QueueRawChange(w.Bytes());
        } else if (cmd.empty()) {
            // A blank line is accepted and does nothing.
            return "OK";
        } else {
            return "ERR unknown command " + cmd;
        }
    } catch (const std::exception& e) {
        // Exceptions thrown while a command is parsed or run end here as a reply, so the caller
        // need not catch them.
        return std::string("ERR ") + e.what();
    }
    return "OK";
}
