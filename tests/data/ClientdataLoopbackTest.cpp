// The container against the test server over loopback: log-in and work modes, identification, the
// load of all tables with the street preload, and the whole road of a change from the server to the
// views.
#include "DataFixture.h"

#include "domain/Kladr.h"
#include "link/ClientSocket.h"
#include "link/Clientrequest.h"
#include "link/Iniparam.h"

#include "TsFaults.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

class LoopbackTest : public DataFixture {
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        QuietLink();
        TCData::TblDKladr->SetFolder(QStringLiteral(MIRVALE_DEMO_KLADR_DIR "/"));
    }
    void TearDown() override
    {
        // The link is switched off first so that no further change arrives. The views the tests
        // register are locals, already destroyed at this point, so the viewer registry goes next,
        // ahead of the base fixture's own release.
        TCSocket::SetMode(smOff, nullptr);
        TCViewer::DeInit();
        DataFixture::TearDown();
    }
    // The server, three logins known, with the faults given, and the link on to it.
    void Serve(const std::vector<const char*>& faults = {})
    {
        TTsOptions options;
        options.passwords = {{"admin", "123456"}, {"system", "system"}, {"operator", "qwerty"}};
        for (const char* f : faults)
            options.faults.push_back(TsParseFault(f));
        // The faults are part of the options, so they have to be known before the server starts.
        ASSERT_NO_FATAL_FAILURE(StartServer(options));
    }
    void Connect() { ASSERT_NO_FATAL_FAILURE(Load()); }
    static TVehicle* Vehicle(int32_t code)
    {
        return static_cast<TVehicle*>(TGenericData::TblVehicle->GetRec(code));
    }
};

TEST_F(LoopbackTest, LoginsSetTheWorkModeAndAFailedOneKeepsIt)
{
    Serve();
    // An empty result means success; a refused login returns a text instead.
    EXPECT_EQ(TCData::TryAuthorisation(QStringLiteral("operator"), QStringLiteral("qwerty")), QString());
    EXPECT_TRUE(TCData::ModeServer());
    EXPECT_EQ(TCData::GetOperator(), 13);
    EXPECT_FALSE(TCData::IsAdmin());

    // A refused login must not disturb the session in place: the mode, operator 13 and the missing
    // admin right all stay as the first login set them.
    EXPECT_FALSE(TCData::TryAuthorisation(QStringLiteral("admin"), QStringLiteral("wrong")).isEmpty());
    EXPECT_EQ(TCData::WorkMode, wmServer);
    EXPECT_EQ(TCData::GetOperator(), 13);
    EXPECT_FALSE(TCData::IsAdmin());

    EXPECT_EQ(TCData::TryAuthorisation(QStringLiteral("system"), QStringLiteral("system")), QString());
    // The system login replaces operator 13 with -1 and leaves server mode, yet identification
    // still yields workstation 3.
    EXPECT_EQ(TCData::GetOperator(), -1);
    EXPECT_TRUE(TCData::ModeSystem());
    EXPECT_FALSE(TCData::ModeServer());
    ASSERT_TRUE(TCData::TryIdentification().IsOK());
    EXPECT_EQ(TCData::GetComputer(), 3);
}

TEST_F(LoopbackTest, LoadReadsEveryTableAndPreloadsTheStreetsOfTheVehiclesCities)
{
    Serve();
    Connect();
    EXPECT_EQ(TCData::GetComputer(), 3);
    // Walks the registered tables, so a newly registered one is covered too; the id in the message
    // tells which one stayed empty.
    for (TTblId id : TGenericData::TableList)
        EXPECT_FALSE(static_cast<TPrimaryTbl*>(TGenericData::GetTable(id))->Records.empty()) << id;
    EXPECT_NE(Vehicle(41), nullptr);
    EXPECT_EQ(Vehicle(44), nullptr); // ARM2 only
    // The size is asserted because begin() is dereferenced next. Streets are kept by city, so a
    // single entry means one city was preloaded.
    ASSERT_EQ(TCData::TblDKladr->Streets.size(), 1u);
    EXPECT_EQ(TCData::TblDKladr->Streets.begin()->first, 760000010000000); // Yaroslavl
    EXPECT_TRUE(HandledErrors().empty());
}

TEST_F(LoopbackTest, LoadStopsAtTheFirstFailedTable)
{
    // Three table requests pass and the fourth fails. In registration order these are vehicles,
    // computers and employees, then contracts, which gets error 17. The fault fires once, so later
    // requests would succeed; the empty tables after contracts show that none was loaded after the
    // failure.
    Serve({"error,req=16,skip=3,times=1,code=17"});
    ASSERT_EQ(TCData::TryAuthorisation(QStringLiteral("admin"), QStringLiteral("123456")), QString());
    ASSERT_TRUE(TCData::TryIdentification().IsOK());
    const TSockResult r = TCData::LoadAllTables();
    EXPECT_FALSE(r.IsOK());
    EXPECT_EQ(r.Error.Code, 17);
    EXPECT_FALSE(TGenericData::TblVehicle->Records.empty());
    EXPECT_FALSE(TGenericData::TblComputer->Records.empty());
    EXPECT_FALSE(TGenericData::TblEmployee->Records.empty());
    EXPECT_TRUE(TGenericData::TblContract->Records.empty());
    EXPECT_TRUE(TGenericData::TblDAutoMark->Records.empty());
    EXPECT_TRUE(TGenericData::TblDOtherInfo->Records.empty());
    // The street preload belongs to a complete load and does not happen after a failed one.
    EXPECT_TRUE(TCData::TblDKladr->Streets.empty());
}

TEST_F(LoopbackTest, MissingClassifierIsShownOnceAndTheLoadSucceeds)
{
    // Replaces the folder chosen in SetUp, and has to come before the load that reads the
    // classifier.
    TCData::TblDKladr->SetFolder(Config().Path() + QStringLiteral("/nowhere/"));
    Serve();
    Connect();
    // The fault goes to the error handler rather than into the load's result, so Connect still
    // passes.
    EXPECT_EQ(HandledErrors().size(), 1u);
    EXPECT_TRUE(TCData::TblDKladr->Streets.empty());
}

TEST_F(LoopbackTest, ServerChangesReachTheViewsAndAVehicleLeavingIsGone)
{
    Serve();
    Connect();
    TCallLog log;
    // One shared log shows the order among the views. The first takes every vehicle change, the
    // second only events of vehicle 41, the third only computers.
    TRecordingViewer all("all", &log), events("events41", &log), computers("comp", &log);
    TCViewer::RegisterViewer(tiVehicle, &all, foAll, 0);
    TCViewer::RegisterViewer(tiVehicle, &events, foEvent, 41);
    TCViewer::RegisterViewer(tiComputer, &computers, foAll, 0);
    bool presentWhenNotified = false;
    all.OnChange = [&](TTblId, TChangeItem item) {
        if (item.Code == 42)
            presentWhenNotified = Vehicle(42) != nullptr;
    };
    // Polling starts after the views are registered, so no change can slip in before they listen.
    ASSERT_TRUE(TCSocket::SetMode(smPolling, Owner()).IsOK());
    // Runs one server command and waits until at least the expected number of lines has been
    // logged. The full comparison afterwards catches wrong, reordered or surplus lines.
    auto expect = [&](const std::string& command, const TCallLog& calls) {
        SCOPED_TRACE(command);
        log.clear();
        // Only the first two characters are compared, so a reply may carry more text after "OK".
        EXPECT_EQ(server_->Command(command).substr(0, 2), "OK");
        EXPECT_TRUE(ApplyUntil([&] { return log.size() >= calls.size(); }));
        EXPECT_EQ(log, calls);
    };

    // Counts are taken beforehand because the load already brings rows; each command must add
    // exactly one.
    const size_t events41 = Vehicle(41)->EVENT->GetCount();
    const size_t moves41 = Vehicle(41)->MOVE->GetCount();
    expect("event 41 13 Тест", {"all 20:41/3", "events41 20:41/3", "all end", "events41 end", "comp end"});
    EXPECT_EQ(Vehicle(41)->EVENT->GetCount(), events41 + 1);
    // A move is no event, so the second view gets no change line, but it still takes part in the
    // end phase.
    expect("move 41 57.62 39.88 42", {"all 20:41/5", "all end", "events41 end", "comp end"});
    EXPECT_EQ(Vehicle(41)->MOVE->GetCount(), moves41 + 1);
    expect("set 20 41 2002 Новое имя", {"all 20:41/113", "all end", "events41 end", "comp end"});
    // The name is sent as a Unicode literal and stored in single-byte Cyrillic, hence the escapes.
    EXPECT_EQ(Vehicle(41)->NAME, "\xCD\xEE\xE2\xEE\xE5 \xE8\xEC\xFF");
    expect("person 41 0 Петров", {"all 20:41/113", "all end", "events41 end", "comp end"});
    bool named = false;
    // The person is found by name, so the test does not depend on the code the new record was
    // given.
    for (const auto& [code, rec] : Vehicle(41)->PEOPLE->Records)
        named = named || static_cast<TPeople*>(rec)->LAST_NAME == "\xCF\xE5\xF2\xF0\xEE\xE2";
    EXPECT_TRUE(named);
    expect("set 21 7 2101 ARM7", {"comp 21:7/1", "all end", "events41 end", "comp end"});

    ASSERT_NE(Vehicle(42), nullptr);
    // This client is workstation 3, so restricting vehicle 42 to workstation 7 takes it away here.
    // The view is told while the record still exists.
    expect("computers 42 7", {"all 20:42/33", "all end", "events41 end", "comp end"});
    EXPECT_TRUE(presentWhenNotified);
    EXPECT_EQ(Vehicle(42), nullptr);

    // Faults end their packet with one shown error; the connection goes on.
    for (const char* command : {"malformed 41", "unknowntable 99"}) {
        SCOPED_TRACE(command);
        HandledErrors().clear();
        log.clear();
        EXPECT_EQ(server_->Command(command), "OK");
        // Waits on the error list, not the log, because no view is told about a faulty packet. The
        // list was cleared above, so the error has to come from this command.
        EXPECT_TRUE(ApplyUntil([&] { return !HandledErrors().empty(); }));
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(Vehicle(41)->NAME, "\xCD\xE5\xEF\xEE\xEB\xED\xFB\xE9 \xE1\xEB\xEE\xEA"); // kept, untold
    // A fresh copy of the record from the server replaces the name left by the malformed packet,
    // this time with a notification.
    expect("touch 20 41", {"all 20:41/113", "all end", "events41 end", "comp end"});
    EXPECT_EQ(Vehicle(41)->NAME, "\xCD\xEE\xE2\xEE\xE5 \xE8\xEC\xFF");
}

TEST_F(LoopbackTest, OwnSaveComesBackAsAChange)
{
    Serve();
    Connect();
    TCallLog log;
    TRecordingViewer computers("comp", &log);
    TCViewer::RegisterViewer(tiComputer, &computers, foAll, 0);
    ASSERT_TRUE(TCSocket::SetMode(smPolling, Owner()).IsOK());
    auto* arm2 = static_cast<TComputer*>(TGenericData::TblComputer->GetRec(7));
    ASSERT_NE(arm2, nullptr);
    // The record is edited in place, so its name alone proves little later on; the logged change
    // is what shows that the server sent the save back.
    arm2->NAME = "ARM2-NEW";
    ASSERT_TRUE(TCRequest::RequestUpdateRecord(TGenericData::TblComputer, 7, foMain).IsOK());
    EXPECT_TRUE(ApplyUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, (TCallLog{"comp 21:7/1", "comp end"}));
    EXPECT_EQ(static_cast<TComputer*>(TGenericData::TblComputer->GetRec(7))->NAME, "ARM2-NEW");
}

TEST_F(LoopbackTest, SystemUserDropsEveryPacket)
{
    // Atomic because the poster runs on another thread: the counter rises while this one only
    // sleeps.
    std::atomic<int> queued{0};
    // Stands in for the message that normally triggers the processing. It only counts, so the
    // packet stays queued until the test takes it itself.
    TCSocket::SetPoster([&](TOwnerHandle, unsigned msg, intptr_t, intptr_t) {
        if (msg == WM_CHANGES_QUEUED)
            ++queued;
    });
    Serve();
    ASSERT_EQ(TCData::TryAuthorisation(QStringLiteral("system"), QStringLiteral("system")), QString());
    ASSERT_TRUE(TCData::TryIdentification().IsOK());
    ASSERT_TRUE(TCData::LoadAllTables().IsOK());
    TCallLog log;
    TRecordingViewer all("all", &log);
    TCViewer::RegisterViewer(tiComputer, &all, foAll, 0);
    ASSERT_TRUE(TCSocket::SetMode(smPolling, Owner()).IsOK());
    ASSERT_EQ(server_->Command("set 21 3 2101 ARM-X"), "OK");
    // The answer that carries the change is queued, then taken off the queue unapplied.
    for (int i = 0; i < 1000 && queued == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_GT(queued, 0);
    TCData::TakeChanges();
    EXPECT_EQ(TCSocket::PopChangeItem(), nullptr);
    EXPECT_TRUE(log.empty());
    // The server accepted the new name, but the table still holds the one from the load.
    EXPECT_EQ(static_cast<TComputer*>(TGenericData::TblComputer->GetRec(3))->NAME, "ARM1");
    // The link goes off before the poster is removed. The poster refers to the local counter, so
    // no thread may still call it once the test returns.
    TCSocket::SetMode(smOff, nullptr);
    TCSocket::SetPoster(nullptr);
}

} // namespace
