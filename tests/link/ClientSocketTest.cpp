#include "link/ClientSocket.h"

#include "support/ScriptPeer.h"

#include <QObject>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

struct TPosted {
    unsigned msg;
    intptr_t w, l;
};

// A port on which nobody listens.
uint16_t ClosedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(s);
    return ntohs(sa.sin_port);
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TCSocket::Init();
        TCSocket::Settings() = TLinkSettings{};
        TCSocket::SetPoster([this](TOwnerHandle, unsigned msg, intptr_t w, intptr_t l) {
            std::lock_guard<std::mutex> lock(mutex_);
            posted_.push_back({msg, w, l});
        });
    }
    void TearDown() override
    {
        TCSocket::SetMode(smOff, nullptr);
        while (TRqItem* item = TCSocket::PopChangeItem())
            delete item;
        TCSocket::DeInit();
        TCSocket::SetPoster(nullptr);
        TCSocket::SetEndpointSource(nullptr);
    }
    void Target(uint16_t port)
    {
        TCSocket::SetEndpointSource([port] { return TLinkEndpoint{QStringLiteral("127.0.0.1"), port}; });
    }
    TSockResult On(TScriptPeer& peer, TCSocketMode mode = smOn)
    {
        Target(peer.Port());
        return TCSocket::SetMode(mode, &owner_);
    }
    std::vector<TPosted> Posted()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return posted_;
    }
    bool WaitPosted(unsigned msg, int timeoutMs = 5000)
    {
        for (int i = 0; i < timeoutMs / 10; ++i) {
            for (const TPosted& p : Posted())
                if (p.msg == msg)
                    return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    static TSockResult Request(char code, unsigned char expected, const TBytes& body = {})
    {
        auto item = std::make_unique<TRqItem>(code, rioCaller);
        item->Stream.Write(body.data(), body.size());
        return TCSocket::DoRequest(item.get(), expected);
    }

    QObject owner_;
    std::mutex mutex_;
    std::vector<TPosted> posted_;
};

TEST_F(LinkTest, UnreachableServerFailsTheStart)
{
    Target(ClosedPort());
    const TSockResult r = TCSocket::SetMode(smOn, &owner_);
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
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);

    TCSocket::Settings().ConnectTimeoutMs = 300;
    Target(ntohs(sa.sin_port));
    const TSockResult r = TCSocket::SetMode(smOn, &owner_);
    EXPECT_EQ(r.Error.Code, 255);
    EXPECT_EQ(r.GetText(), GetDisconnectReasonText(1, ETIMEDOUT));
    EXPECT_EQ(TCSocket::Mode.load(), smOff);
    ::close(filler);
    ::close(listener);
}

TEST_F(LinkTest, UnknownHostFailsTheStart)
{
    TCSocket::SetEndpointSource([] { return TLinkEndpoint{QStringLiteral("no-such-host.invalid"), 9008}; });
    const TSockResult r = TCSocket::SetMode(smOn, &owner_);
    EXPECT_EQ(r.Error.Code, 255);
    EXPECT_EQ(TCSocket::Mode.load(), smOff);
}

TEST_F(LinkTest, RequestWithoutLinkIsNotQueued)
{
    EXPECT_EQ(Request(2, 0xF0).Type, rtNoLink);
    EXPECT_TRUE(TCSocket::RqQueue->Empty());
    EXPECT_TRUE(TCSocket::SetMode(smOff, nullptr).IsOK());  // off while off: nothing happens
}

TEST_F(LinkTest, IdleLinkPingsThenPollsWithRisingSequence)
{
    TScriptPeer peer;
    ASSERT_TRUE(On(peer).IsOK());
    EXPECT_TRUE(TCSocket::GetConnected());
    ASSERT_TRUE(peer.WaitFrames(2));
    EXPECT_TRUE(TCSocket::SetMode(smPolling, &owner_).IsOK());
    // A ping taken just before the switch may still arrive after it: pings first, then only polls.
    auto polls = [&] {
        const auto codes = peer.Codes();
        return size_t(std::count(codes.begin(), codes.end(), 17));
    };
    for (size_t n = peer.Frames().size() + 1; polls() < 3; ++n)
        ASSERT_TRUE(peer.WaitFrames(n));
    TCSocket::SetMode(smOff, nullptr);
    const auto frames = peer.Frames();
    size_t firstPoll = 0;
    while (firstPoll < frames.size() && frames[firstPoll].code != 17)
        ++firstPoll;
    EXPECT_GE(firstPoll, 2u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].seq, i + 1);
        EXPECT_TRUE(frames[i].body.empty());
        EXPECT_EQ(frames[i].code, i < firstPoll ? 2 : 17) << i;
    }
    // An idle frame roughly every 13 x 30 ms.
    EXPECT_EQ(frames[0].raw, (TBytes{0x5F, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

struct TAnswerCase {
    const char* name;
    std::function<TReply(const TFrame&)> reply;
    TResultType type;
    int code;
    const char* text;
};

TEST_F(LinkTest, AnswersBecomeResults)
{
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
             b[0] = 0x5D;
             return TReply{b};
         },
         rtError, 241, "Ошибочный ответ сервера"},
        {"sequence ahead", [](const TFrame& f) { return TReply{TScriptPeer::Answer(0xF0, uint16_t(f.seq + 1))}; },
         rtError, 240, "Потерян пакет"},
        {"earlier answer skipped",
         [](const TFrame& f) {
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
        peer.SetHandler([&c](const TFrame& f) { return f.code == 5 ? c.reply(f) : TScriptPeer::Default(f); });
        const TSockResult r = Request(5, 0xF0, {1, 2});
        EXPECT_EQ(r.Type, c.type) << c.name;
        EXPECT_EQ(r.Error.Code, c.code) << c.name;
        if (c.type != rtOK) {
            EXPECT_EQ(r.GetText(), UnicodeString::fromUtf8(c.text)) << c.name;
        }
        // The connection survives every one of these; the next exchange works.
        peer.SetHandler(nullptr);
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
    EXPECT_TRUE(TCSocket::SetMode(smOff, nullptr).IsOK());
}

TEST_F(LinkTest, LinkLostRightAfterConnectingIsALossNotAFailedStart)
{
    // The server drops the connection at the first frame, before the start wait has looked again.
    TScriptPeer peer([](const TFrame& f) { return f.code == 2 ? TReply{{}, true} : TScriptPeer::Default(f); });
    const TSockResult r = On(peer);
    EXPECT_TRUE(r.IsOK()) << r.GetText().toStdString();
    EXPECT_EQ(TCSocket::Mode.load(), smOn);
    ASSERT_TRUE(WaitPosted(WM_LINK_LOST));
    EXPECT_EQ(Posted()[0].w, 2);
    EXPECT_EQ(Request(2, 0xF0).Type, rtNoLink);
}

struct TLossCase {
    const char* name;
    TReply reply;
    int reason;
    bool errorCode;
};

TEST_F(LinkTest, LossesAnswerTheCallerAndReportTheReason)
{
    TBytes half = TScriptPeer::Answer(0x90, 0, {1, 2, 3, 4, 5, 6});
    half.resize(10);
    const TLossCase cases[] = {
        {"server closes mid-answer", {half, true}, 2, false},
        {"connection reset", {{}, false, true}, 1, true},
        {"time-out", {}, 3, false},
    };
    for (const TLossCase& c : cases) {
        TCSocket::Settings().AnswerTimeoutMs = 300;
        posted_.clear();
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
        EXPECT_TRUE(TCSocket::SetMode(smOff, nullptr).IsOK());
    }
}

TEST_F(LinkTest, FrameThatCannotBeSentTimesOut)
{
    TScriptPeer peer;
    peer.StallOn(33);
    TCSocket::Settings().SendTimeoutMs = 300;
    ASSERT_TRUE(On(peer).IsOK());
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
        TReply r{TScriptPeer::Answer(0x90, f.seq, TBytes(400, 7)), false, false, 0, true};
        return r;  // about half a second in all, one byte a millisecond
    });
    ASSERT_TRUE(On(peer).IsOK());
    EXPECT_TRUE(Request(16, 0x90, {20}).IsOK());
}

TEST_F(LinkTest, ChangeAnswerIsQueuedAndHoldsPollingBack)
{
    std::atomic<int> polls{0};
    TScriptPeer peer([&](const TFrame& f) {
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
        ASSERT_TRUE(TCSocket::RqQueue->Push(items.back().get()));
    }
    ASSERT_TRUE(TCSocket::SetMode(smOff, nullptr).IsOK());
    for (auto& item : items) {
        EXPECT_EQ(item->State, 3);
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
    TDataQueue<TRqItem*> queue;
    EXPECT_EQ(queue.PopOrClose(), nullptr);
    TRqItem item(2, rioCaller);
    EXPECT_FALSE(queue.Push(&item));
    queue.Reopen();
    EXPECT_TRUE(queue.Push(&item));
}

TEST_F(LinkTest, ScheduleMixesPollsIntoQueuedRequests)
{
    TCSocket::Mode.store(smPolling);
    std::vector<std::unique_ptr<TRqItem>> items;
    for (int i = 0; i < 8; ++i) {
        items.push_back(std::make_unique<TRqItem>(33, rioCaller));
        TCSocket::RqQueue->Push(items.back().get());
    }
    std::vector<int> polls;
    for (int i = 0; i < 8; ++i) {
        TRqItem* item = TCSocket::PopRequestItem();
        if (item->RqCode == 17) {
            polls.push_back(i);
            delete item;
        }
    }
    ASSERT_EQ(polls.size(), 2u);
    EXPECT_EQ(polls[1] - polls[0], 4);
    // Draining: nothing but the queued requests.
    TCSocket::WaitingEnd.store(true);
    while (TRqItem* item = TCSocket::PopRequestItem())
        EXPECT_NE(item->Owner, rioLink);
    TCSocket::WaitingEnd.store(false);
    // A change answer waiting for the main thread: pings instead of polls.
    TRqItem change(17, rioCaller);
    TCSocket::ChangesQueue->Push(&change);
    std::unique_ptr<TRqItem> idle(TCSocket::PopRequestItem());
    EXPECT_EQ(idle->RqCode, 2);
    TCSocket::ChangesQueue->Pop();
    TCSocket::Mode.store(smOff);
}

}  // namespace
