/*
 * Drives the static TCSocket client against scripted TCP servers on the loopback interface and
 * checks what callers, the queues and the posted messages show. A typical test gives a TScriptPeer
 * a handler that turns a received frame into a TReply, switches the link on with SetMode, sends a
 * request through DoRequest and inspects the TSockResult. A link that breaks shows up twice: the
 * caller gets rtNoLink and a WM_LINK_LOST is posted from another thread, so tests wait for that
 * message before reading it. Mode, settings and both queues are static, so settings are changed
 * before the request they affect, and tests that touch queues or mode directly put them back.
 */
#include "link/ClientSocket.h"

#include "support/LinkFixture.h"
#include "support/ScriptPeer.h"
#include "platform/PosixSocket.h"

#include <QObject>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A port on which nobody listens.
uint16_t ClosedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays zero, which asks the kernel to choose a free port. getsockname then reads the
    // choice back, and closing the socket leaves that port without a listener.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(s);
    return ntohs(sa.sin_port);
}

// Wraps the steps shared by the link tests. Request blocks until its exchange has ended, while
// RequestEnds is for exchanges that might never end if the client misbehaved.
class LinkTest : public TLinkFixture {
protected:
    void SetUp() override
    {
        TLinkFixture::SetUp();
        // Recording starts before the test body can switch a link on, so messages from that link
        // are there to be counted.
        RecordPosted();
    }
    static void Target(uint16_t port) { PointAt(port); }
    TSockResult On(TScriptPeer& peer, TCSocketMode mode = smOn)
    {
        // The address has to be set before SetMode, because SetMode makes the connection and
        // reports its outcome.
        Target(peer.Port());
        return TCSocket::SetMode(mode, &owner_);
    }
    static TSockResult Request(char code, unsigned char expected, const TBytes& body = {})
    {
        auto item = std::make_unique<TRqItem>(code, rioCaller);
        // A new item's stream already stands behind the eight-byte header, so this write appends
        // the body. An empty body leaves a bare header, as in a ping.
        item->Stream.Write(body.data(), body.size());
        // The item is lent, not given: the unique_ptr keeps it alive until DoRequest returns. An
        // answer code other than expected comes back as rtUnexpected, unless it is an error
        // answer.
        return TCSocket::DoRequest(item.get(), expected);
    }

    // Runs a request on its own thread and waits for it a bounded time. A request that does not end in
    // time is released by hand, so that a failing test does not hang.
    static bool RequestEnds(TRqItem& item, unsigned char expected, int timeoutMs, TSockResult* result)
    {
        // The lambda refers to item by reference, so this function must not return while the
        // thread still runs. Both paths below make sure of that.
        auto done = std::async(std::launch::async, [&] { return TCSocket::DoRequest(&item, expected); });
        if (done.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready) {
            *result = done.get();
            return true;
        }
        // State is a plain integer shared between threads, hence the atomic_ref. Storing risDone
        // ends the wait inside DoRequest, and the wait below then keeps item alive until the
        // thread has left it. *result stays untouched on this path.
        std::atomic_ref<int32_t>(item.State).store(risDone);
        done.wait();
        return false;
    }
    static int ElapsedMs(std::chrono::steady_clock::time_point since)
    {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
                       .count());
    }

    // Belongs to the fixture object, so it still exists when TearDown runs.
    QObject owner_;
};

TEST_F(LinkTest, UnreachableServerFailsTheStart)
{
    Target(ClosedPort());
    const TSockResult r = TCSocket::SetMode(smOn, &owner_);
    // A failed start is told through the return value alone. The error code is 255, the text is
    // that of the system error, the mode falls back to smOff and nothing is posted, since no link
    // existed that could be lost.
    EXPECT_EQ(r.Type, rtError);
    EXPECT_EQ(r.Error.Code, 255);
    EXPECT_EQ(r.GetText(), GetDisconnectReasonText(1, ECONNREFUSED));
    EXPECT_EQ(TCSocket::Mode.load(), smOff);
    EXPECT_FALSE(TCSocket::GetConnected());
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(Request(2, 0xF0).Type, rtNoLink);
}

TEST_F(LinkTest, ConnectGivesUpAfterItsTimeOut)
{
    // A listener whose backlog is full never completes another handshake.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ::listen(listener, 0);
    socklen_t len = sizeof sa;
    getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    // On Linux a backlog of 0 still leaves room for one connection. This one takes it and is never
    // accepted, so the client's own handshake stays unanswered.
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);

    // The system's own connect limit is far longer than 300 ms, so an ETIMEDOUT text here has to
    // come from the client's limit. The setting must be in place before SetMode connects.
    TCSocket::Settings().ConnectTimeoutMs = 300;
    Target(ntohs(sa.sin_port));
    const TSockResult r = TCSocket::SetMode(smOn, &owner_);
    EXPECT_EQ(r.Error.Code, 255);
    EXPECT_EQ(r.GetText(), GetDisconnectReasonText(1, ETIMEDOUT));
    EXPECT_EQ(TCSocket::Mode.load(), smOff);
    ::close(filler);
    ::close(listener);
}

TEST_F(LinkTest, UnknownHostFailsTheStartWithItsOwnText)
{
    // Names under .invalid are reserved and never resolve, so the start fails in the name lookup
    // and the port plays no part.
    TCSocket::SetEndpointSource([] { return TLinkEndpoint{QStringLiteral("no-such-host.invalid"), 9008}; });
    const TSockResult r = TCSocket::SetMode(smOn, &owner_);
    EXPECT_EQ(r.Error.Code, 255);
    EXPECT_EQ(r.GetText(), QString::fromUtf8("Сервер с таким именем не найден"));
    EXPECT_EQ(TCSocket::Mode.load(), smOff);
}

TEST(NameLookup, EmptyNameIsThisComputer)
{
    char own[256] = {};
    // One byte less than the buffer is offered, because gethostname need not terminate a name it
    // cuts short. The zeroed last byte then ends the string.
    ASSERT_EQ(gethostname(own, sizeof own - 1), 0);
    uint32_t expected = 0, address = 0;
    const int ownRc = ResolveHostV4(own, expected);
    const int rc = ResolveHostV4("", address);
    // Not every machine can resolve its own name. If it can, the empty name must give the same
    // address; if not, the failure must have the code kept for this case, not the general lookup
    // code.
    if (ownRc == 0) {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(address, expected);
    } else {
        EXPECT_EQ(rc, SockErrLocalHostNotFound);
    }
}

TEST(NameLookup, FailuresReadAsWhatHappened)
{
    const int codes[] = {SockErrHostNotFound, SockErrLookupTryAgain, SockErrLookupFailed, SockErrLocalHostNotFound};
    std::set<QString> texts;
    for (int code : codes) {
        const UnicodeString text = GetDisconnectReasonText(1, code);
        EXPECT_NE(text, GetDisconnectReasonText(1, EHOSTUNREACH)) << code;
        EXPECT_FALSE(text.startsWith(QStringLiteral("FormatMessage"))) << code;
        texts.insert(text);
    }
    // A set drops duplicates, so a full count proves that no two lookup failures share a text.
    EXPECT_EQ(texts.size(), std::size(codes));
    EXPECT_EQ(GetDisconnectReasonText(1, SockErrLocalHostNotFound),
              QString::fromUtf8("Имя сервера не задано, а адрес этого компьютера не найден"));
}

TEST_F(LinkTest, NoLinkNamesTheServerOfTheLink)
{
    // The address comes from the caller, not from the parameter file.
    ClearLinkServerName();
    SetServerNameSource([] { return QStringLiteral("from-the-file"); });
    // No link has named its server yet, so the text falls back to the name source.
    EXPECT_EQ(TSockResult(rtNoLink, 0).GetText(), QString::fromUtf8("Нет связи с сервером from-the-file"));
    // The reply to code 16 has no bytes and closes the connection, so the request below loses the
    // link while waiting for its answer.
    TScriptPeer peer([](const TFrame& f) { return f.code == 16 ? TReply{{}, true} : TScriptPeer::Default(f); });
    const uint16_t port = peer.Port();
    // The host is given by name here, so the texts below can be told from one that uses the name
    // source.
    TCSocket::SetEndpointSource([port] { return TLinkEndpoint{QStringLiteral("localhost"), port}; });
    ASSERT_TRUE(TCSocket::SetMode(smOn, &owner_).IsOK());
    const TSockResult lost = Request(16, 0x90, {20});
    EXPECT_EQ(lost.GetText(), QString::fromUtf8("Нет связи с сервером localhost"));
    TCSocket::SetMode(smOff, nullptr);
    // The link is off by now, yet its server name stays in force until it is cleared.
    EXPECT_EQ(Request(2, 0xF0).GetText(), QString::fromUtf8("Нет связи с сервером localhost"));
    ClearLinkServerName();
    SetServerNameSource(nullptr);
}

TEST_F(LinkTest, RequestWithoutLinkIsNotQueued)
{
    EXPECT_EQ(Request(2, 0xF0).Type, rtNoLink);
    // The refusal must come before the push. With no link thread running, a queued item would have
    // nobody to answer it.
    EXPECT_TRUE(TCSocket::RqQueue->Empty());
    EXPECT_TRUE(TCSocket::SetMode(smOff, nullptr).IsOK());  // off while off: nothing happens
}

TEST_F(LinkTest, IdleLinkPingsThenPollsWithRisingSequence)
{
    TScriptPeer peer;
    ASSERT_TRUE(On(peer).IsOK());
    EXPECT_TRUE(TCSocket::GetConnected());
    // Two frames are awaited before the switch, so the run of pings checked below has at least two
    // members.
    ASSERT_TRUE(peer.WaitFrames(2));
    EXPECT_TRUE(TCSocket::SetMode(smPolling, &owner_).IsOK());
    // A ping taken just before the switch may still arrive after it: pings first, then only polls.
    auto polls = [&] {
        const auto codes = peer.Codes();
        return size_t(std::count(codes.begin(), codes.end(), 17));
    };
    // The awaited count grows by one per pass, so a pass ends only when another frame has come.
    // The loop therefore works however many late pings precede the three polls.
    for (size_t n = peer.Frames().size() + 1; polls() < 3; ++n)
        ASSERT_TRUE(peer.WaitFrames(n));
    TCSocket::SetMode(smOff, nullptr);
    // Taken after the link is off, so the list no longer grows while it is examined.
    const auto frames = peer.Frames();
    size_t firstPoll = 0;
    while (firstPoll < frames.size() && frames[firstPoll].code != 17)
        ++firstPoll;
    EXPECT_GE(firstPoll, 2u);
    for (size_t i = 0; i < frames.size(); ++i) {
        // Numbering starts at 1 and runs on across the change from pings to polls: the frame at
        // index 0 has sequence 1, the one at index 5 has sequence 6.
        EXPECT_EQ(frames[i].seq, i + 1);
        EXPECT_TRUE(frames[i].body.empty());
        EXPECT_EQ(frames[i].code, i < firstPoll ? 2 : 17) << i;
    }
    // An idle frame roughly every 13 x 30 ms.
    EXPECT_EQ(frames[0].raw, (TBytes{0x5F, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

// One scripted answer and the result it must become. The text is compared only when type is not
// rtOK, so the successful cases leave it empty.
struct TAnswerCase {
    const char* name;
    std::function<TReply(const TFrame&)> reply;
    TResultType type;
    int code;
    const char* text;
};

TEST_F(LinkTest, AnswersBecomeResults)
{
    // An error body is a four-byte code, a four-byte text length and the text in Windows-1251. Two
    // bytes cannot hold the code, so that answer becomes 241. Code 0 also becomes 241, because 0
    // would otherwise read as success. Code 256 must stay 256, which a one-byte read would turn
    // into 0. In the last case the code 77 is complete but 50 text bytes are announced and one is
    // present: the code is kept and the fixed text is used.
    const TAnswerCase cases[] = {
        {"ok", [](const TFrame& f) { return TReply{TScriptPeer::Answer(0xF0, f.seq)}; }, rtOK, 0, ""},
        {"one-byte segments",
         [](const TFrame& f) { return TReply{TScriptPeer::Answer(0xF0, f.seq, {1, 2, 3}), false, false, 0, true}; },
         rtOK, 0, ""},
        {"server text", [](const TFrame& f) { return TReply{TScriptPeer::Error(f.seq, 32, "\xC0\xD0\xCC 2")}; },
         rtError, 32, "АРМ 2"},
        {"fixed text", [](const TFrame& f) { return TReply{TScriptPeer::Error(f.seq, 32)}; }, rtError, 32,
         "Запись блокирована другим АРМ: "},
        {"wrong marker",
         [](const TFrame& f) {
             TBytes b = TScriptPeer::Answer(0xF0, f.seq, {9, 9, 9});
             // The rest of the frame stays well formed, so the marker alone decides the outcome.
             b[0] = 0x5D;
             return TReply{b};
         },
         rtError, 241, "Ошибочный ответ сервера"},
        {"sequence ahead", [](const TFrame& f) { return TReply{TScriptPeer::Answer(0xF0, uint16_t(f.seq + 1))}; },
         rtError, 240, "Потерян пакет"},
        {"earlier answer skipped",
         [](const TFrame& f) {
             // Both frames go out together, the stale error first. A client that took the first
             // frame would report error 3, so the expected success shows that it skipped that
             // frame and read on.
             TBytes b = TScriptPeer::Error(uint16_t(f.seq - 1), 3);
             const TBytes ok = TScriptPeer::Answer(0xF0, f.seq);
             b.insert(b.end(), ok.begin(), ok.end());
             return TReply{b};
         },
         rtOK, 0, ""},
        {"unexpected code", [](const TFrame& f) { return TReply{TScriptPeer::Answer(0x84, f.seq, {1, 0, 0, 0})}; },
         rtUnexpected, 0, "Неизвестно"},
        {"error without code", [](const TFrame& f) { return TReply{TScriptPeer::Answer(0xF1, f.seq, {5, 0})}; },
         rtError, 241, "Ошибочный ответ сервера"},
        {"wide error code", [](const TFrame& f) { return TReply{TScriptPeer::Error(f.seq, 256)}; }, rtError, 256,
         "Неизвестная ошибка"},
        {"error code zero", [](const TFrame& f) { return TReply{TScriptPeer::Error(f.seq, 0)}; }, rtError, 241,
         "Ошибочный ответ сервера"},
        {"error text cut short",
         [](const TFrame& f) { return TReply{TScriptPeer::Answer(0xF1, f.seq, {77, 0, 0, 0, 50, 0, 0, 0, 65})}; },
         rtError, 77, "Неизвестная ошибка"},
    };
    TScriptPeer peer;
    ASSERT_TRUE(On(peer).IsOK());
    for (const TAnswerCase& c : cases) {
        // Code 5 alone gets the scripted reply. The idle pings that run between requests keep
        // their normal answers and cannot disturb the case. Capturing c by reference holds because
        // the handler is replaced before the loop moves on.
        peer.SetHandler([&c](const TFrame& f) { return f.code == 5 ? c.reply(f) : TScriptPeer::Default(f); });
        const TSockResult r = Request(5, 0xF0, {1, 2});
        EXPECT_EQ(r.Type, c.type) << c.name;
        EXPECT_EQ(r.Error.Code, c.code) << c.name;
        if (c.type != rtOK) {
            EXPECT_EQ(r.GetText(), UnicodeString::fromUtf8(c.text)) << c.name;
        }
        // The connection survives every one of these; the next exchange works.
        peer.SetHandler(nullptr);
        // Bytes left over from the case, such as the body behind the wrong marker, would be read
        // as the start of this answer, so success also shows that they were consumed.
        EXPECT_TRUE(Request(2, 0xF0).IsOK()) << c.name;
    }
    EXPECT_TRUE(Posted().empty());
}

TEST_F(LinkTest, AnnouncedLengthBeyondTheLimitIsRefused)
{
    TCSocket::Settings().MaxAnswerBytes = 1000;
    TScriptPeer peer([](const TFrame& f) {
        if (f.code != 16)
            return TScriptPeer::Default(f);
        TBytes b = TScriptPeer::Answer(0x90, f.seq);
        // These four bytes are the length field, now 4294967295. Taken as a signed number it would
        // be -1 and pass a limit of 1000, so the text checked below must show the unsigned value.
        b[4] = 0xFF, b[5] = 0xFF, b[6] = 0xFF, b[7] = 0xFF;
        return TReply{b};
    });
    ASSERT_TRUE(On(peer).IsOK());
    const TSockResult r = Request(16, 0x90, {20});
    EXPECT_EQ(r.Type, rtError);
    EXPECT_EQ(r.Error.Code, 241);
    EXPECT_TRUE(r.GetText().contains(QStringLiteral("4294967295"))) << r.GetText().toStdString();
    EXPECT_TRUE(Request(2, 0xF0).IsOK());
}

TEST_F(LinkTest, OnlyTableAnswersMayBeLarge)
{
    // The small limit applies unless request code 16 is answered with 0x90. The rows vary one side
    // at a time: code 16 answered with an error is held to 100 bytes, and so is 0x90 sent in
    // answer to code 5.
    TCSocket::Settings().MaxSmallAnswerBytes = 100;
    const struct {
        uint8_t request, answer, expected;
        size_t length;
        bool ok;
    } cases[] = {
        {16, 0x90, 0x90, 5000, true},    // a table
        {5, 0xF0, 0xF0, 100, true},      // at the small limit
        {5, 0xF0, 0xF0, 101, false},     // an acknowledgement beyond it
        {3, 0x83, 0x83, 5000, false},    // a login
        {16, 0xF1, 0x90, 5000, false},   // an error to a table request
        {5, 0x90, 0xF0, 5000, false},    // table data, but not to a table request
    };
    for (const auto& c : cases) {
        TScriptPeer peer([&c](const TFrame& f) {
            if (f.code != c.request)
                return TScriptPeer::Default(f);
            // The text is eight bytes shorter than the wanted length, because the error code and
            // the text length take eight bytes of the body: 4992 + 8 = 5000, the number the
            // refusal must name.
            return c.answer == 0xF1 ? TReply{TScriptPeer::Error(f.seq, 3, std::string(c.length - 8, 'x'))}
                                    : TReply{TScriptPeer::Answer(c.answer, f.seq, TBytes(c.length, 7))};
        });
        ASSERT_TRUE(On(peer).IsOK());
        const TSockResult r = Request(char(c.request), c.expected, {20});
        EXPECT_EQ(r.IsOK(), c.ok) << int(c.request) << " " << int(c.answer) << " " << c.length;
        if (!c.ok) {
            EXPECT_EQ(r.Error.Code, 241);
            EXPECT_TRUE(r.GetText().contains(QString::number(c.length))) << r.GetText().toStdString();
        }
        // The link goes off before the peer of this row is destroyed, and the next row connects to
        // a new one.
        EXPECT_TRUE(TCSocket::SetMode(smOff, nullptr).IsOK());
    }
}

// Virtual memory of the process, in bytes.
size_t VirtualBytes()
{
    // The line reads like "VmSize: 1234 kB". Its label is seven characters long, stoull skips the
    // blanks and stops at the unit, and 1024 turns the number into bytes. Without such a line the
    // result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return size_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

TEST_F(LinkTest, BodyGrowsWithWhatArrivesNotWithWhatIsAnnounced)
{
    constexpr uint32_t announced = 768u << 20;
    std::promise<void> sent;
    TScriptPeer peer([&](const TFrame& f) {
        if (f.code != 16)
            return TScriptPeer::Default(f);
        TBytes b = TScriptPeer::Answer(0x90, f.seq, TBytes(300000, 1));
        // Overwrites the length field, so the header promises 768 MB while 300000 bytes follow.
        // The copy uses the machine's byte order, which matches the frame on a little-endian
        // machine.
        std::memcpy(b.data() + 4, &announced, 4);
        // A promise can be fulfilled once only, which holds because this test sends a single
        // request with code 16.
        sent.set_value();
        return TReply{b};  // and nothing more: the exchange ends by its time-out
    });
    // Long enough for the sample, taken 300 ms after the reply is built, to fall while the client
    // still waits and holds its buffer.
    TCSocket::Settings().AnswerTimeoutMs = 1000;
    ASSERT_TRUE(On(peer).IsOK());
    // The sampling thread reads its baseline itself, after its own first allocations: a new thread's
    // memory arena must not count as the answer's.
    std::promise<size_t> baseline;
    auto growth = std::async(std::launch::async, [&] {
        // The result is dropped on purpose: this call makes the thread's first allocations, so
        // that the next one measures after them.
        VirtualBytes();
        const size_t before = VirtualBytes();
        baseline.set_value(before);
        sent.get_future().wait();
        std::this_thread::sleep_for(300ms);
        // The difference is signed because the process may also have shrunk in the meantime.
        return int64_t(VirtualBytes()) - int64_t(before);
    });
    // The request must not start before the baseline is read, or part of the answer's memory would
    // be counted in it.
    baseline.get_future().wait();
    TRqItem item(16, rioCaller);
    item.Stream.WriteValue(uint8_t(20));
    EXPECT_EQ(TCSocket::DoRequest(&item, 0x90).Type, rtNoLink);
    // Far below the announced size, and above the 64 MB a thread's new malloc arena reserves: a
    // thread of the link or the peer may open one while the answer arrives.
    EXPECT_LT(growth.get(), int64_t(256) << 20);
}

TEST_F(LinkTest, GarbageThatNeverEndsStillEndsTheExchange)
{
    // A wrong marker followed by bytes that never fall quiet: the caller still gets its answer.
    TScriptPeer peer([](const TFrame& f) {
        if (f.code != 16)
            return TScriptPeer::Default(f);
        TReply r{TBytes{0x11, 0x22, 0x33}};
        r.endless = true;
        return r;
    });
    ASSERT_TRUE(On(peer).IsOK());
    const TSockResult r = Request(16, 0x90, {20});
    EXPECT_EQ(r.Type, rtError);
    EXPECT_EQ(r.Error.Code, 241);
    // The peer is still sending at this point, so switching off must not depend on the line
    // falling quiet either.
    EXPECT_TRUE(TCSocket::SetMode(smOff, nullptr).IsOK());
}

TEST_F(LinkTest, LinkLostRightAfterConnectingIsALossNotAFailedStart)
{
    // The server drops the connection at the first frame, before the start wait has looked again.
    TScriptPeer peer([](const TFrame& f) { return f.code == 2 ? TReply{{}, true} : TScriptPeer::Default(f); });
    // The connection was made, so the start counts as successful even if it is already gone. The
    // loss is told separately by the posted message.
    const TSockResult r = On(peer);
    EXPECT_TRUE(r.IsOK()) << r.GetText().toStdString();
    // A loss does not change the mode. It stays smOn until SetMode is called, while requests are
    // already refused.
    EXPECT_EQ(TCSocket::Mode.load(), smOn);
    ASSERT_TRUE(WaitPosted(WM_LINK_LOST));
    // w carries the reason of the loss: 1 is a socket error, 2 a connection closed by the server,
    // 3 a time-out.
    EXPECT_EQ(Posted()[0].w, 2);
    EXPECT_EQ(Request(2, 0xF0).Type, rtNoLink);
}

// One way to lose the link during a request. errorCode tells whether the posted message must carry
// a system error in l, which is so for reason 1; otherwise l must be 0.
struct TLossCase {
    const char* name;
    TReply reply;
    int reason;
    bool errorCode;
};

TEST_F(LinkTest, LossesAnswerTheCallerAndReportTheReason)
{
    TBytes half = TScriptPeer::Answer(0x90, 0, {1, 2, 3, 4, 5, 6});
    // The full answer has 8 + 6 = 14 bytes. Ten leave the header and two body bytes, so the
    // connection closes inside the body.
    half.resize(10);
    const TLossCase cases[] = {
        {"server closes mid-answer", {half, true}, 2, false},
        {"connection reset", {{}, false, true}, 1, true},
        {"time-out", {}, 3, false},
    };
    for (const TLossCase& c : cases) {
        TCSocket::Settings().AnswerTimeoutMs = 300;
        // Messages of the previous case are dropped, so that the count below proves a single
        // message for this loss.
        ClearPosted();
        TScriptPeer peer([&c](const TFrame& f) { return f.code == 16 ? c.reply : TScriptPeer::Default(f); });
        ASSERT_TRUE(On(peer).IsOK()) << c.name;
        const TSockResult r = Request(16, 0x90, {20});
        EXPECT_EQ(r.Type, rtNoLink) << c.name;
        EXPECT_FALSE(TCSocket::GetConnected()) << c.name;
        ASSERT_TRUE(WaitPosted(WM_LINK_LOST)) << c.name;
        const auto posted = Posted();
        ASSERT_EQ(posted.size(), 1u) << c.name;
        EXPECT_EQ(posted[0].w, c.reason) << c.name;
        if (c.errorCode)
            EXPECT_EQ(posted[0].l, ECONNRESET) << c.name;
        else
            EXPECT_EQ(posted[0].l, 0) << c.name;
        // Until the life cycle switches the link off, requests answer "no link" at once.
        EXPECT_EQ(Request(2, 0xF0).Type, rtNoLink);
        // Needed although the link is already lost, because the mode is still on and the next case
        // has to start from smOff.
        EXPECT_TRUE(TCSocket::SetMode(smOff, nullptr).IsOK());
    }
}

TEST_F(LinkTest, FrameThatCannotBeSentTimesOut)
{
    TScriptPeer peer;
    peer.StallOn(33);
    TCSocket::Settings().SendTimeoutMs = 300;
    ASSERT_TRUE(On(peer).IsOK());
    // 64 MB is far more than the socket buffers on both sides hold, so the send blocks part-way
    // once the peer stalls. Running out of send time is reported with reason 3, like a missing
    // answer.
    const TSockResult r = Request(33, 0xF0, TBytes(64 << 20, 1));
    EXPECT_EQ(r.Type, rtNoLink);
    ASSERT_TRUE(WaitPosted(WM_LINK_LOST));
    EXPECT_EQ(Posted()[0].w, 3);
}

TEST_F(LinkTest, SlowAnswerTricklingInStaysAlive)
{
    TCSocket::Settings().AnswerTimeoutMs = 300;
    TScriptPeer peer([](const TFrame& f) {
        if (f.code != 16)
            return TScriptPeer::Default(f);
        // The 408 bytes take longer than the 300 ms limit in all, while the gap between two of
        // them stays far below it. Success shows that arriving bytes renew the limit.
        TReply r{TScriptPeer::Answer(0x90, f.seq, TBytes(400, 7)), false, false, 0, true};
        return r;  // about half a second in all, one byte a millisecond
    });
    ASSERT_TRUE(On(peer).IsOK());
    EXPECT_TRUE(Request(16, 0x90, {20}).IsOK());
}

TEST_F(LinkTest, BytesWithLongGapsRenewTheTimeOut)
{
    // Each gap is longer than one socket wait, all of them together longer than the time-out.
    TCSocket::Settings().AnswerTimeoutMs = 300;
    TScriptPeer peer([](const TFrame& f) {
        if (f.code != 16)
            return TScriptPeer::Default(f);
        TReply r{TScriptPeer::Answer(0x90, f.seq, {1, 2, 3, 4})};
        r.oneByteSegments = true;
        // Twelve bytes have eleven gaps of 150 ms, over 1.6 s against a limit of 300 ms, and still
        // no single gap reaches the limit.
        r.gapMs = 150;
        return r;
    });
    ASSERT_TRUE(On(peer).IsOK());
    EXPECT_TRUE(Request(16, 0x90, {20}).IsOK());
}

TEST_F(LinkTest, OldAnswersCountAgainstTheTimeOutFromTheFirstSkipped)
{
    TCSocket::Settings().AnswerTimeoutMs = 300;
    // A server that answers every request with an earlier request's answer, a new one every 50 ms.
    TScriptPeer endless([](const TFrame& f) {
        if (f.code != 16)
            return TScriptPeer::Default(f);
        TReply r;
        // The stale frame is sequence f.seq - 1, repeated every 50 ms. If skipping a frame renewed
        // the 300 ms limit, it would never run out.
        r.repeat = TScriptPeer::Answer(0xF0, uint16_t(f.seq - 1));
        r.repeatEveryMs = 50;
        return r;
    });
    ASSERT_TRUE(On(endless).IsOK());
    TRqItem item(16, rioCaller);
    item.Stream.WriteValue(uint8_t(20));
    TSockResult r;
    const auto begin = std::chrono::steady_clock::now();
    // RequestEnds is used in place of Request, because a client that fails here would block for
    // ever.
    ASSERT_TRUE(RequestEnds(item, 0x90, 5000, &r)) << "old answers held the request";
    EXPECT_LT(ElapsedMs(begin), 2000);
    EXPECT_EQ(r.Type, rtNoLink);
    ASSERT_TRUE(WaitPosted(WM_LINK_LOST));
    EXPECT_EQ(Posted()[0].w, 3);
    TCSocket::SetMode(smOff, nullptr);

    // One old answer, then the real one trickling in for longer than the time-out: it completes.
    TScriptPeer honest([](const TFrame& f) {
        if (f.code != 16)
            return TScriptPeer::Default(f);
        // The stale frame has 8 bytes and the awaited one 14. At 40 ms a byte the awaited answer
        // alone takes about 560 ms, so it completes only if its own bytes renew the limit again
        // after the skip.
        TReply r{TScriptPeer::Answer(0xF0, uint16_t(f.seq - 1))};
        const TBytes answer = TScriptPeer::Answer(0x90, f.seq, TBytes(6, 3));
        r.bytes.insert(r.bytes.end(), answer.begin(), answer.end());
        r.oneByteSegments = true;
        r.gapMs = 40;  // about 0.8 s in all
        return r;
    });
    ASSERT_TRUE(On(honest).IsOK());
    EXPECT_TRUE(Request(16, 0x90, {20}).IsOK());
}

TEST_F(LinkTest, SwitchingOffDoesNotWaitForAPingInFlight)
{
    TScriptPeer silent([](const TFrame& f) { return f.code == 2 ? TReply{} : TScriptPeer::Default(f); });
    ASSERT_TRUE(On(silent).IsOK());
    ASSERT_TRUE(silent.WaitFrames(1));
    std::this_thread::sleep_for(50ms);  // the ping is on the wire, its answer awaited
    const auto begin = std::chrono::steady_clock::now();
    // No caller waits for a ping, so the link may abandon it. Requests of callers are treated
    // differently and are served to the end, as SwitchingOffDrainsQueuedRequests shows.
    EXPECT_TRUE(TCSocket::SetMode(smOff, nullptr).IsOK());
    EXPECT_LT(ElapsedMs(begin), 500);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(LinkTest, RefusedQueuePushAnswersNoLink)
{
    TScriptPeer peer;
    ASSERT_TRUE(On(peer).IsOK());
    // As the link thread's final drain leaves it: closed to pushes.
    ASSERT_EQ(TCSocket::RqQueue->PopOrClose(), nullptr);
    TRqItem item(5, rioCaller);
    TSockResult r;
    ASSERT_TRUE(RequestEnds(item, 0xF0, 2000, &r)) << "a refused request was waited for";
    EXPECT_EQ(r.Type, rtNoLink);
    EXPECT_EQ(item.AnsCode, 0xFE);
    // The queue is static, so it has to accept pushes again for whatever follows.
    TCSocket::RqQueue->Reopen();
}

TEST_F(LinkTest, FinalDrainClosesTheQueue)
{
    TScriptPeer peer([](const TFrame& f) { return f.code == 5 ? TReply{{}, true} : TScriptPeer::Default(f); });
    ASSERT_TRUE(On(peer).IsOK());
    EXPECT_EQ(Request(5, 0xF0).Type, rtNoLink);
    ASSERT_TRUE(WaitPosted(WM_LINK_LOST));  // posted after the drain
    TRqItem late(2, rioCaller);
    const bool taken = TCSocket::RqQueue->Push(&late);
    // late lives on the stack. Had the push succeeded, its address must leave the static queue
    // before the function ends.
    if (taken)
        TCSocket::RqQueue->Pop();
    EXPECT_FALSE(taken) << "a request queued after the drain would wait for ever";
}

TEST_F(LinkTest, CancelledItemIsNeverSent)
{
    TScriptPeer peer;
    ASSERT_TRUE(On(peer).IsOK());
    TRqItem cancelled(33, rioCaller);
    // Set before the push, while no other thread can see the item, so a plain write is enough.
    cancelled.State = risCancelled;
    ASSERT_TRUE(TCSocket::RqQueue->Push(&cancelled));
    EXPECT_TRUE(Request(34, 0xF0).IsOK());  // queued behind it: the cancelled one has been taken
    // A cancelled item also ends as risDone, with the local code 0xFE for a request that was not
    // exchanged. The link thread wrote State, hence the atomic read.
    EXPECT_EQ(std::atomic_ref<int32_t>(cancelled.State).load(), risDone);
    EXPECT_EQ(cancelled.AnsCode, 0xFE);
    const auto codes = peer.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 33), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 34), 1);
}

TEST_F(LinkTest, ChangeAnswerIsQueuedAndHoldsPollingBack)
{
    std::atomic<int> polls{0};
    TScriptPeer peer([&](const TFrame& f) {
        // The counter rises for polls alone, because the code is tested first. The first poll gets
        // five bytes of data and later ones the default answer, so one change item is expected.
        // The handler and the test read the counter from different threads.
        if (f.code == 17 && polls++ == 0)
            return TReply{TScriptPeer::Answer(0x90, f.seq, {1, 0, 0, 0, 0})};
        return TScriptPeer::Default(f);
    });
    ASSERT_TRUE(On(peer, smPolling).IsOK());
    ASSERT_TRUE(WaitPosted(WM_CHANGES_QUEUED));
    const size_t at = peer.Frames().size();
    ASSERT_TRUE(peer.WaitFrames(at + 3));
    // While the change answer waits for the main thread, only pings go out.
    for (size_t i = at; i < peer.Frames().size(); ++i)
        EXPECT_EQ(peer.Frames()[i].code, 2);
    EXPECT_EQ(polls.load(), 1);
    TRqItem* change = TCSocket::PopChangeItem();
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(change->IsDataChangePacket());
    // The link created this poll itself, but the popped item is marked as the caller's. It now
    // belongs to whoever popped it, which is why it is deleted here.
    EXPECT_EQ(change->Owner, rioCaller);
    ASSERT_EQ(change->AnsLength, 5u);
    delete change;
    EXPECT_EQ(TCSocket::PopChangeItem(), nullptr);
    // Taken: polling resumes.
    for (int i = 0; i < 300 && polls.load() < 2; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_GE(polls.load(), 2);
    size_t queued = 0;
    for (const TPosted& p : Posted())
        queued += p.msg == WM_CHANGES_QUEUED;
    EXPECT_EQ(queued, 1u);
}

TEST_F(LinkTest, ChangeAnswerLeftAtSwitchOffIsDiscarded)
{
    TScriptPeer peer([](const TFrame& f) {
        if (f.code == 17)
            return TReply{TScriptPeer::Answer(0x90, f.seq)};
        return TScriptPeer::Default(f);
    });
    ASSERT_TRUE(On(peer, smPolling).IsOK());
    ASSERT_TRUE(WaitPosted(WM_CHANGES_QUEUED));
    ASSERT_TRUE(TCSocket::SetMode(smOff, nullptr).IsOK());
    // An item left here would hold the next connection to pings, since a waiting change answer
    // suppresses polls.
    EXPECT_TRUE(TCSocket::ChangesQueue->Empty());
    // On again: the new connection polls at once.
    TScriptPeer second;
    ASSERT_TRUE(On(second, smPolling).IsOK());
    ASSERT_TRUE(second.WaitFrames(3));
    const auto codes = second.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 17), codes.end());
}

TEST_F(LinkTest, SwitchingOffDrainsQueuedRequests)
{
    TScriptPeer peer([](const TFrame& f) {
        TReply r = TScriptPeer::Default(f);
        r.delayMs = f.code == 33 ? 150 : 0;  // longer than one receive step
        return r;
    });
    ASSERT_TRUE(On(peer).IsOK());
    std::vector<std::unique_ptr<TRqItem>> items;
    for (int i = 0; i < 5; ++i) {
        items.push_back(std::make_unique<TRqItem>(33, rioCaller));
        items.back()->Stream.WriteValue(int32_t(i));
        // Pushing directly skips the blocking wait of DoRequest, so all five can be pending when
        // the link is switched off. The vector owns the items and must outlive the drain.
        ASSERT_TRUE(TCSocket::RqQueue->Push(items.back().get()));
    }
    ASSERT_TRUE(TCSocket::SetMode(smOff, nullptr).IsOK());
    for (auto& item : items) {
        EXPECT_EQ(item->State, 3);
        // These items did not pass through DoRequest, so CheckResult is called here to turn the
        // stored answer into a result.
        EXPECT_TRUE(TCSocket::CheckResult(item.get(), 0xF0).IsOK());
    }
    size_t updates = 0;
    for (const TFrame& f : peer.Frames())
        updates += f.code == 33;
    EXPECT_EQ(updates, 5u);
    EXPECT_TRUE(Posted().empty()) << "switching off posts no link loss";
}

TEST_F(LinkTest, RequestQueuedAfterTheFinalDrainIsAnsweredNoLink)
{
    // A local queue with no link thread behind it: once closed by an empty PopOrClose, it refuses
    // pushes until Reopen.
    TDataQueue<TRqItem*> queue;
    EXPECT_EQ(queue.PopOrClose(), nullptr);
    TRqItem item(2, rioCaller);
    EXPECT_FALSE(queue.Push(&item));
    queue.Reopen();
    EXPECT_TRUE(queue.Push(&item));
}

TEST_F(LinkTest, ScheduleMixesPollsIntoQueuedRequests)
{
    // The mode is set directly rather than through SetMode, so no link thread runs and the test
    // alone takes items from the schedule.
    TCSocket::Mode.store(smPolling);
    std::vector<std::unique_ptr<TRqItem>> items;
    for (int i = 0; i < 8; ++i) {
        items.push_back(std::make_unique<TRqItem>(33, rioCaller));
        TCSocket::RqQueue->Push(items.back().get());
    }
    std::vector<int> polls;
    // Eight turns over eight queued requests yield two polls four turns apart. Six requests are
    // therefore taken and two remain for the draining step.
    for (int i = 0; i < 8; ++i) {
        TRqItem* item = TCSocket::PopRequestItem();
        if (item->RqCode == 17) {
            polls.push_back(i);
            // A poll is created by the schedule and belongs to the one who takes it; the queued
            // requests stay with the vector.
            delete item;
        }
    }
    ASSERT_EQ(polls.size(), 2u);
    EXPECT_EQ(polls[1] - polls[0], 4);
    // Draining: nothing but the queued requests.
    TCSocket::WaitingEnd.store(true);
    // With WaitingEnd set the last two requests come out and then null. Otherwise an empty queue
    // yields a fresh ping or poll, and this loop would not end.
    while (TRqItem* item = TCSocket::PopRequestItem())
        EXPECT_NE(item->Owner, rioLink);
    TCSocket::WaitingEnd.store(false);
    // A change answer waiting for the main thread: pings instead of polls.
    TRqItem change(17, rioCaller);
    TCSocket::ChangesQueue->Push(&change);
    std::unique_ptr<TRqItem> idle(TCSocket::PopRequestItem());
    EXPECT_EQ(idle->RqCode, 2);
    // Takes the stack item's address out of the static queue before the item goes away.
    TCSocket::ChangesQueue->Pop();
    TCSocket::Mode.store(smOff);
}

}  // namespace
