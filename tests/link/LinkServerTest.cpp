// The link against the test server over loopback: the documented conversation byte for byte, the
// faults the server can inject, the idle schedule, aborts and switching off.
#include "link/Clientrequest.h"
#include "platform/Splash.h"

#include "TestServer.h"
#include "TsFaults.h"

#include "support/Hex.h"
#include "support/LinkFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

using TBytes = std::vector<uint8_t>;

// Gives each test its own server and client link. The order is Serve, which also points the client
// at the port, then On, then LogIn; requests before On have no link to travel over.
class ServerLinkTest : public TLinkFixture {
protected:
    void SetUp() override
    {
        TLinkFixture::SetUp();
        RecordPosted();
    }
    void TearDown() override
    {
        TLinkFixture::TearDown();
        // Null when a test never called Serve. The base class is torn down first, while the server
        // is still running.
        if (server_)
            server_->Stop();
    }
    void Serve(bool minimal = true, const std::vector<const char*>& faults = {})
    {
        TTsOptions options;
        // Port 0 lets the system pick a free port, so the real number can be read only after
        // Start.
        options.port = 0;
        options.keepFrames = true;
        options.demoOptions.minimal = minimal;
        options.passwords = {{"admin", "123456"}};
        for (const char* f : faults)
            options.faults.push_back(TsParseFault(f));
        server_ = std::make_unique<TTestServer>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        const uint16_t port = server_->Port();
        PointAt(port);
    }
    // The fixture's address serves as a non-null owner handle; there is no real window behind it.
    TSockResult On(TCSocketMode mode = smOn) { return TCSocket::SetMode(mode, reinterpret_cast<TOwnerHandle>(this)); }
    void LogIn()
    {
        // The operator number returned by the authorisation is an input of the identification, so
        // the two cannot be swapped.
        int op = 0, comp = 0;
        bool admin = false;
        ASSERT_TRUE(TCRequest::RequestAuthorisation(QStringLiteral("admin"), QStringLiteral("123456"), op, admin)
                        .IsOK());
        ASSERT_TRUE(TCRequest::RequestIdentification(op, QStringLiteral("ARM1"), comp).IsOK());
    }
    // Sends a raw request and keeps its answer body.
    static TSockResult Raw(char code, const TBytes& body, unsigned char expected, TBytes* answer = nullptr)
    {
        TSmartPtr<TRqItem> item(new TRqItem(code, rioCaller));
        item->Stream.Write(body.data(), body.size());
        TSockResult r = TCSocket::DoRequest(item.get(), expected);
        // Copied out before the item leaves scope, because the answer bytes are reached through
        // the item.
        if (answer)
            answer->assign(item->AnsData, item->AnsData + item->AnsLength);
        return r;
    }
    // Used to leave out the pings of code 2, whose number and position depend on timing.
    std::vector<TTsFrame> FramesWithout(uint8_t code)
    {
        std::vector<TTsFrame> out;
        for (const TTsFrame& f : server_->ReceivedFrames())
            if (f.code != code)
                out.push_back(f);
        return out;
    }

    std::unique_ptr<TTestServer> server_;
};

TEST_F(ServerLinkTest, DocumentedConversationByteForByte)
{
    Serve();
    ASSERT_TRUE(On().IsOK());
    ASSERT_TRUE(TCRequest::RequestFirstPing().IsOK());
    int op = 0, comp = 0;
    bool admin = false;
    ASSERT_TRUE(TCRequest::RequestAuthorisation(QStringLiteral("admin"), QStringLiteral("123456"), op, admin).IsOK());
    EXPECT_EQ(op, 12);
    EXPECT_TRUE(admin);
    ASSERT_TRUE(TCRequest::RequestIdentification(op, QStringLiteral("ARM1"), comp).IsOK());
    EXPECT_EQ(comp, 3);
    TBytes deviceTypes, eventTypes, settings;
    // The expected answer code is the request code with the top bit set: 16 is 0x10, and 0x10 +
    // 0x80 = 0x90.
    ASSERT_TRUE(Raw(16, {0x01}, 0x90, &deviceTypes).IsOK());
    EXPECT_EQ(deviceTypes, Hex("01 00 00 00 01 03 00 64 00 01 05 00 00 00 65 00 04 03 00 00 00 41 42 43 66 00 "
                               "01 00 00 00 00"));
    ASSERT_TRUE(Raw(16, {0x06}, 0x90, &eventTypes).IsOK());
    ASSERT_TRUE(Raw(16, {0x07}, 0x90, &settings).IsOK());
    EXPECT_TRUE(eventTypes.empty());
    EXPECT_TRUE(settings.empty());
    ASSERT_TRUE(TCSocket::SetMode(smPolling, reinterpret_cast<TOwnerHandle>(this)).IsOK());
    // Waits up to 200 x 10 ms = 2 s for the seventh frame, the first poll after the switch to
    // smPolling.
    for (int i = 0; i < 200 && FramesWithout(2).size() < 7; ++i)
        std::this_thread::sleep_for(10ms);

    // Keep-alive pings may come in between; every frame takes the next sequence number.
    const auto all = server_->ReceivedFrames();
    // Checked on the unfiltered list, since dropping the pings would leave gaps in the numbers.
    // The first frame carries 1.
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].seq, i + 1);
    const auto frames = FramesWithout(2);
    // More than seven is fine: polling goes on while the test looks, and only the first seven
    // frames are compared.
    ASSERT_GE(frames.size(), 7u);
    const struct {
        uint8_t code;
        TBytes body;
    } expected[] = {
        {1, Hex("04 00 00 00 30 2E 38 33")},
        {3, Hex("05 00 00 00 61 64 6D 69 6E 20 00 00 00 45 31 30 41 44 43 33 39 34 39 42 41 35 39 41 42 42 45 35 "
                "36 45 30 35 37 46 32 30 46 38 38 33 45")},
        {4, Hex("0C 00 00 00 04 00 00 00 41 52 4D 31")},
        {16, Hex("01")},
        {16, Hex("06")},
        {16, Hex("07")},
        {17, {}},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(frames[i].code, expected[i].code) << i;
        EXPECT_EQ(frames[i].body, expected[i].body) << i;
    }
}

// One injected fault and the result the caller must get; code is 0 when the request is to succeed
// in spite of the fault.
struct TFaultCase {
    const char* name;
    const char* fault;
    TResultType type;
    int code;
};

TEST_F(ServerLinkTest, InjectedFaultsEndOnlyTheirExchange)
{
    // Each fault hits one request of code 32. An answer numbered one ahead means a lost packet,
    // while one numbered one behind still ends in success; an error sent by the server keeps its
    // own code, here 3.
    const TFaultCase cases[] = {
        {"wrong marker", "marker,req=32,times=1", rtError, erBadAnswer},
        {"sequence ahead", "seq+1,req=32,times=1", rtError, erLostPacket},
        {"sequence behind", "seq-1,req=32,times=1", rtOK, 0},
        {"split", "split,req=32,times=1", rtOK, 0},
        {"server error", "error,req=32,code=3,times=1", rtError, 3},
    };
    Serve();
    ASSERT_TRUE(On().IsOK());
    LogIn();
    for (const TFaultCase& c : cases) {
        server_->AddFault(TsParseFault(c.fault));
        int key = 0;
        const TSockResult r = TCRequest::RequestNewKey(TTblId(30), key);
        EXPECT_EQ(r.Type, c.type) << c.name;
        EXPECT_EQ(r.Error.Code, c.code) << c.name;
        // The key may be filled in only on success; otherwise it keeps its 0.
        EXPECT_EQ(key != 0, c.type == rtOK) << c.name;
        // Removes what is left of the fault, so the ping shows whether the same session still
        // works.
        server_->ClearFaults();
        EXPECT_TRUE(TCRequest::RequestPing().IsOK()) << c.name;
    }
    // None of these faults counts as a lost link, so the owner has received no message.
    EXPECT_TRUE(Posted().empty());
}

struct TLossCase {
    const char* name;
    const char* fault;  // null: the server closes the session itself
    int reason;
};

TEST_F(ServerLinkTest, LossesReachTheOwnerWithTheirReason)
{
    const TLossCase cases[] = {
        {"closed mid-answer", "close,req=32,bytes=10", 2},
        {"no answer", "noanswer,req=32", 3},
        {"server closes", nullptr, 2},
    };
    for (const TLossCase& c : cases) {
        // Shortens the wait for an answer, so the round with the silent server ends quickly. Set
        // before the link is switched on.
        TCSocket::Settings().AnswerTimeoutMs = 300;
        // Posted()[0] below must belong to this round and not to the previous one.
        ClearPosted();
        Serve();
        ASSERT_TRUE(On().IsOK()) << c.name;
        LogIn();
        int key = 0;
        if (c.fault) {
            server_->AddFault(TsParseFault(c.fault));
            EXPECT_EQ(TCRequest::RequestNewKey(TTblId(30), key).Type, rtNoLink) << c.name;
        } else {
            // No request is running here, so the link has to notice the closed session by itself.
            server_->CloseSessions();
        }
        ASSERT_TRUE(WaitPosted(WM_LINK_LOST)) << c.name;
        // The first parameter carries the reason, 2 for a closed session and 3 for a missing
        // answer; the second is 0 in these cases.
        EXPECT_EQ(Posted()[0].w, c.reason) << c.name;
        EXPECT_EQ(Posted()[0].l, 0) << c.name;
        // After the loss a new request fails at once with the same type; the link does not come
        // back until it is switched on again.
        EXPECT_EQ(TCRequest::RequestNewKey(TTblId(30), key).Type, rtNoLink) << c.name;
        // The lost link still has to be switched off before the next round can start it against a
        // new server.
        TCSocket::SetMode(smOff, nullptr);
        server_->Stop();
    }
}

TEST_F(ServerLinkTest, IdleScheduleAndChangePackets)
{
    Serve();
    ASSERT_TRUE(On().IsOK());
    LogIn();
    // Forgets the frames of the login, so that only idle traffic is measured.
    server_->ClearReceivedFrames();
    for (int i = 0; i < 1000 && server_->ReceivedFrames().size() < 3; ++i)
        std::this_thread::sleep_for(5ms);
    auto frames = server_->ReceivedFrames();
    ASSERT_GE(frames.size(), 3u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].code, 2);
        if (i) {  // an idle pause of 13 x 30 ms lies between two idle frames
            // 13 x 30 ms = 390 ms; the limit of 380 leaves 10 ms for rounding and timer jitter.
            EXPECT_GE(frames[i].atMs - frames[i - 1].atMs, 380);
        }
    }

    ASSERT_TRUE(TCSocket::SetMode(smPolling, reinterpret_cast<TOwnerHandle>(this)).IsOK());
    server_->ClearReceivedFrames();
    // Queued on the server side; the client gets it as the answer to one of its polls and then
    // posts the message awaited below.
    server_->QueueRawChange(Hex("14 00 00 00 00"));
    ASSERT_TRUE(WaitPosted(WM_CHANGES_QUEUED));
    // The popped item passes to the caller, hence the delete further down.
    TRqItem* change = TCSocket::PopChangeItem();
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(change->IsDataChangePacket());
    EXPECT_EQ(TBytes(change->AnsData, change->AnsData + change->AnsLength), Hex("14 00 00 00 00"));
    delete change;
    // The change came by a poll (a ping taken just before the switch may come first).
    frames = server_->ReceivedFrames();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const TTsFrame& f) { return f.code == 17; }));
}

// A progress window whose operator presses abort at the second look.
class TAbortingHost : public TProgressHost {
public:
    void Show(const UnicodeString&, int) override {}
    void Hide() override {}
    void SetProgress(int) override {}
    // Comparing with 2 makes the abort a single event: the first look and those from the third on
    // return false.
    bool CheckAbort(TCheckAbortOption) override { return ++checks == 2; }
    int checks = 0;
};

TEST_F(ServerLinkTest, AbortAndSwitchOffWhileRequestsDrain)
{
    // The delay of 300 ms holds each new-key request open long enough for the window to be asked
    // twice.
    Serve(true, {"delay,req=32,ms=300"});
    ASSERT_TRUE(On().IsOK());
    LogIn();
    TAbortingHost host;
    // The registration keeps the address of a local object, so it has to be undone before the test
    // ends.
    TProgressHost::Register(&host);
    int key = 0;
    EXPECT_EQ(TCRequest::RequestNewKey(TTblId(30), key).Type, rtCancel);
    TProgressHost::Unregister(&host);
    EXPECT_EQ(key, 0);
    // A cancelled request gives up its own result, not the link, so the next exchange must still
    // work.
    EXPECT_TRUE(TCRequest::RequestPing().IsOK());

    // Requests queued when the switch-off begins are still exchanged.
    std::vector<std::unique_ptr<TRqItem>> items;
    // Pushed straight onto the queue without waiting for answers, so requests are still open when
    // the switch-off starts. The vector keeps ownership and must outlive the exchange, as the
    // queue gets bare pointers.
    for (int i = 0; i < 3; ++i) {
        items.push_back(std::make_unique<TRqItem>(char(rqNewKey), rioCaller));
        items.back()->Stream.WriteValue(uint8_t(31));
        ASSERT_TRUE(TCSocket::RqQueue->Push(items.back().get()));
    }
    // Returns only when the queue is drained: the states are checked right after it with no
    // further wait.
    ASSERT_TRUE(TCSocket::SetMode(smOff, nullptr).IsOK());
    for (auto& item : items) {
        EXPECT_EQ(item->State, risDone);
        EXPECT_TRUE(TCSocket::CheckResult(item.get(), anNewKey).IsOK())
            << TCSocket::CheckResult(item.get(), anNewKey).GetText().toStdString();
    }
    // Neither a cancel nor an ordered switch-off is a loss, so nothing was posted to the owner.
    EXPECT_TRUE(Posted().empty());
}

}  // namespace
