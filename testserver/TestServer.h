#pragma once
// mirvale-testserver: the server's side of the protocol over loopback TCP, from an in-memory store.
// One thread accepts, one thread per connection reads a request, answers it and waits for the next
// (the client never pipelines). All data and session state sit under one mutex.
#include "TsDemoData.h"
#include "TsFaults.h"
#include "TsStore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct TTsOptions {
    uint16_t port = 9008;          // 0: any free port
    std::string version = "0.83";  // what request 1 must carry
    bool demo = true;              // seed the demo data
    TTsDemoOptions demoOptions;
    std::vector<std::pair<std::string, std::string>> passwords; // login, password (UTF-8)
    std::vector<TTsFault> faults;
    FILE* log = nullptr;           // one line per received frame; credentials withheld
    bool keepFrames = false;       // keep every received frame in memory (ReceivedFrames)
    uint32_t maxBody = 64u << 20;  // a longer request closes the connection
    int maxSessions = 64;          // connections beyond this many live ones are closed at once
    int idleTimeoutMs = 600000;    // a connection that sends nothing for this long is closed
};

// One received request frame.
struct TTsFrame {
    int session;
    uint8_t code;
    uint16_t seq;
    TTsBytes body;
    int64_t atMs; // steady clock, milliseconds since the server was made
};

// What the server knows of one client of a table lock: a session, or a name alone (HoldLock).
struct TTsLockHolder {
    int session = 0;
    std::string name; // cp1251, named in error 32
};

class TTestServer {
public:
    explicit TTestServer(TTsOptions options);
    ~TTestServer();
    TTestServer(const TTestServer&) = delete;
    TTestServer& operator=(const TTestServer&) = delete;

    // Listens on 127.0.0.1; false with a reason when the port cannot be had.
    bool Start(std::string* error = nullptr);
    void Stop();
    uint16_t Port() const { return port_; }

    // Control, from tests or the control channel. Every change goes out to the identified sessions.
    void AddFault(const TTsFault& fault);
    void ClearFaults();
    void CloseSessions();                     // the server closes every connection
    // Closes the connection identified with this workstation name (UTF-8); false when there is none.
    bool CloseSession(const std::string& computer);
    // Aborts connections with a reset instead (every one for an empty name): a socket error at the client.
    bool ResetSessions(const std::string& computer = std::string());
    int SessionCount() const;                 // live connections
    int IdentifiedCount() const;
    std::vector<TTsFrame> ReceivedFrames() const;
    void ClearReceivedFrames();
    // A lock held by someone outside, so that request 21 answers 32 naming `holder` (UTF-8).
    void HoldLock(uint8_t table, int32_t code, const std::string& holder);
    void ReleaseHeldLocks();
    bool IsLocked(uint8_t table, int32_t code) const;
    // The next poll of every identified session answers 0x90 with exactly these bytes.
    void QueueRawChange(const TTsBytes& body);
    // Runs f on the store under the lock and sends `changed` (table, code) to every session.
    void Change(const std::function<void(TTsStore&)>& f,
                const std::vector<std::pair<uint8_t, int32_t>>& changed);
    // New protocol rows are found by the polls themselves; this only edits under the lock.
    void WithStore(const std::function<void(TTsStore&)>& f);
    // One command of the control channel; the reply line ("OK ..." or "ERR ...").
    std::string Command(const std::string& line);

private:
    struct TLastCode {
        int32_t event = 0, move = 0, obd = 0;
    };
    struct TSession {
        int id = 0;
        int fd = -1;
        std::thread thread;
        bool finished = false;
        int state = 0; // 0 connected, 1 logged in, 2 identified
        int32_t employee = 0;
        bool admin = false;
        int32_t computer = 0;
        std::string computerName;
        std::vector<std::pair<uint8_t, int32_t>> pending;
        std::set<std::pair<uint8_t, int32_t>> pendingSet;
        std::vector<TTsBytes> rawPending;
        std::map<int32_t, TLastCode> held; // vehicles the client holds, with the protocol rows sent
    };
    struct TAnswer {
        uint8_t code = 0xF0;
        TTsBytes body;
        // Slices of stored rows that go out inside the body, referred to rather than copied.
        std::vector<TTsWriter::TShared> shared = {};

        size_t Length() const;
        // The body with its shared slices in place.
        TTsBytes Flat() const;
    };

    void AcceptLoop();
    void SessionLoop(TSession* s);
    // False on the end of the connection, an error, a stop, or no byte for the idle time-out.
    bool ReadExact(int fd, uint8_t* to, size_t n);
    // The body of an announced length, grown as its bytes arrive.
    bool ReadBody(int fd, size_t length, TTsBytes& body);
    // Which requests a session of this state may make at all; checked before the body is parsed.
    bool Allowed(const TSession* s, uint8_t code) const;
    bool SendAll(int fd, const uint8_t* data, size_t n, bool split);
    // The body of an answer with shared slices, straight from where its parts lie.
    bool SendParts(int fd, const TAnswer& answer);
    // False when the connection is to end (a close fault, a failed send, a stop).
    bool SendAnswer(TSession* s, uint8_t requestCode, uint16_t seq, const TAnswer& answer,
                    const std::vector<TTsFault>& faults);
    void LogFrame(int session, uint8_t code, uint16_t seq, const TTsBytes& body);
    void EndSession(TSession* s);
    void ReleaseSessionLocks(int session);
    bool SessionDead(const TSession* s) const;
    static void AbortOnClose(int fd);
    bool SleepUnlessStopped(int ms);

    TAnswer Handle(TSession* s, uint8_t code, const TTsBytes& body);
    TAnswer FirstPing(TSession* s, TTsReader& r);
    TAnswer Login(TSession* s, TTsReader& r);
    TAnswer Identify(TSession* s, TTsReader& r);
    TAnswer Register(TSession* s, TTsReader& r);
    TAnswer LoadTable(TSession* s, TTsReader& r);
    TAnswer Poll(TSession* s, TTsReader& r);
    TAnswer Lock(TSession* s, TTsReader& r);
    TAnswer Unlock(TSession* s, TTsReader& r);
    TAnswer NewKey(TSession* s, TTsReader& r);
    TAnswer Update(TSession* s, TTsReader& r);
    TAnswer Delete(TSession* s, TTsReader& r);
    TAnswer CheckUnique(TSession* s, TTsReader& r);

    bool Visible(const TSession* s, const TTsRecord& vehicle) const;
    // Writes a vehicle with the protocol rows this session has not had yet (all of them when full).
    void WriteVehicle(TTsWriter& w, TSession* s, const TTsRecord& v, int mask, bool full);
    bool HasNewRows(const TSession* s, const TTsRecord& v) const;
    void QueueChange(uint8_t table, int32_t code);
    std::string HolderName(const TSession* s) const;
    static TAnswer Error(int32_t code, const std::string& cp1251Text = std::string());

    TTsOptions options_;
    std::chrono::steady_clock::time_point created_ = std::chrono::steady_clock::now();
    TTsStore store_;
    mutable std::mutex mutex_;
    std::condition_variable stopCv_;
    std::atomic<bool> stopping_{false};
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::thread acceptThread_;
    std::list<std::unique_ptr<TSession>> sessions_;
    int nextSession_ = 1;
    std::vector<TTsFault> faults_;
    std::vector<TTsFrame> frames_;
    std::map<std::pair<uint8_t, int32_t>, TTsLockHolder> locks_;
    std::map<std::pair<uint8_t, int32_t>, int> reserved_; // new keys handed out by 21, per session
};
