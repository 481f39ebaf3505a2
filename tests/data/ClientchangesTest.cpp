// Change packets written by hand: what reaches the tables and the views, in which order, and how
// every fault ends in one handed-on error.
#include "DataFixture.h"

#include "support/Hex.h"
#include "link/ClientSocket.h"
#include "support/TestApp.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>

namespace {

using TBytes = std::vector<uint8_t>;

// Vehicle 42 gets the event 1001 "Тест" of type 13 at 2024-01-01 00:00 UTC.
const char* const kVehicleEvent =
    "14 01 00 00 00 14 02 00 D0 07 01 2A 00 00 00 03 08 09 01 00 00 00"
    "28 06 00 A0 0F 01 E9 03 00 00 A1 0F 01 01 00 00 00 A6 0F 01 00 00 00 00"
    "A2 0F 04 04 00 00 00 D2 E5 F1 F2 A3 0F 03 00 00 00 00 80 1D E6 40 A5 0F 07 0D 00 00 00";
// Vehicle 42 leaves every workstation but 7.
const char* const kVehicleOnly7 =
    "14 01 00 00 00 14 02 00 D0 07 01 2A 00 00 00 02 08 06 01 00 00 00 07 00 00 00";
// Vehicle 42 with an empty workstation set: visible everywhere.
const char* const kVehicleEverywhere =
    "14 01 00 00 00 14 02 00 D0 07 01 2A 00 00 00 02 08 06 00 00 00 00";
// Workstation 5 named "ARM5".
const char* const kComputer5 =
    "15 01 00 00 00 15 02 00 34 08 01 05 00 00 00 35 08 04 04 00 00 00 41 52 4D 35";
// A block of table 99, which the client does not have.
const char* const kUnknownTable = "63 00 00 00 00";
// Two vehicle records: 43 named "ABC", then one that carries the workstations' table id.
const char* const kMalformedVehicles =
    "14 02 00 00 00 14 02 00 D0 07 01 2B 00 00 00 D2 07 04 03 00 00 00 41 42 43 15 01 00 34 08 01 01 00 00 00";

// Joins the blocks in the given order with nothing between them; a packet body is just its blocks
// end to end.
TBytes Packet(std::initializer_list<const char*> blocks)
{
    TBytes out;
    for (const char* b : blocks) {
        const TBytes bytes = Hex(b);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// Drops the last n bytes of its own copy. n must not exceed the size, since the unsigned
// subtraction would wrap to a huge length.
TBytes Cut(TBytes bytes, size_t n)
{
    bytes.resize(bytes.size() - n);
    return bytes;
}

class ChangesTest : public DataFixture {
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        // This is workstation 3, so a vehicle restricted to workstation 7 is not visible here
        // unless a test changes the code.
        TCData::ComputerCode = 3;
        TCData::SetMode(wmServer);
        // The vehicle view is registered before the computer view, and the expected logs list the
        // two "end" lines in that same order.
        TCViewer::RegisterViewer(tiVehicle, &vehicles_, foAll, 0);
        TCViewer::RegisterViewer(tiComputer, &computers_, foAll, 0);
    }
    // Hands the body straight to the decoder, bypassing the queue and the checks TakeChanges makes
    // before it applies an item.
    static void Apply(const TBytes& body, uint8_t code = 0x90)
    {
        TCData::BufToChanges(char(code), reinterpret_cast<const char*>(body.data()), int(body.size()));
    }
    static TVehicle* Vehicle(int32_t code)
    {
        return static_cast<TVehicle*>(TGenericData::TblVehicle->GetRec(code));
    }
    // A change answer as the link queues it.
    static TRqItem* Answer(const TBytes& body, uint8_t code = 0x90, TRqItemOwner owner = rioCaller)
    {
        // With the default owner the item is given up once it is queued and taken; an item made
        // with rioLink stays with the test, which has to delete it.
        auto* item = new TRqItem(char(rqChanges), owner);
        item->AnsCode = code;
        item->AnsLength = uint32_t(body.size());
        // malloc(0) may return null, so an empty body still gets one byte and AnsData is a real
        // block.
        item->AnsData = static_cast<uint8_t*>(std::malloc(body.empty() ? 1 : body.size()));
        if (!body.empty())
            std::memcpy(item->AnsData, body.data(), body.size());
        return item;
    }

    // Both views write to one log, so the order of calls between them can be checked. It is
    // declared before them because they keep its address, and is therefore destroyed after them.
    TCallLog log_;
    TRecordingViewer vehicles_{"V", &log_};
    TRecordingViewer computers_{"C", &log_};
};

TEST_F(ChangesTest, NewVehicleWithItsEventIsAddedAndNotified)
{
    Apply(Packet({kVehicleEvent}));
    EXPECT_TRUE(HandledErrors().empty());
    // The event arrives inside the vehicle's record, so there is one line for the vehicle and none
    // for the event. The end phase reaches both views, even though no computer changed.
    EXPECT_EQ(log_, (TCallLog{"V 20:42/3", "V end", "C end"}));
    TVehicle* v = Vehicle(42);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->EVENT->GetCount(), 1u);
    const auto* e = static_cast<const TEventRec*>(v->EVENT->GetRecords().front());
    EXPECT_EQ(e->Code, 1001);
    // The text keeps the single-byte form it has in the packet: the same four bytes D2 E5 F1 F2.
    EXPECT_EQ(e->TEXT, AnsiString("\xD2\xE5\xF1\xF2"));
    // The events of a record are appended, not merged: the same packet again gives a second row.
    Apply(Packet({kVehicleEvent}));
    EXPECT_EQ(v->EVENT->GetCount(), 2u);
}

TEST_F(ChangesTest, VehicleLeavingThisWorkstationIsNotifiedThenRemoved)
{
    // The vehicle must exist first, otherwise its absence at the end would not show a removal.
    Apply(Packet({kVehicleEverywhere}));
    ASSERT_NE(Vehicle(42), nullptr);
    log_.clear();
    bool presentWhenNotified = false;
    // Looks the record up while the view is being told. The flag starts false, so it turns true
    // only if the callback ran and still found the vehicle.
    vehicles_.OnChange = [&](TTblId, TChangeItem item) {
        presentWhenNotified = Vehicle(item.Code) != nullptr;
    };
    Apply(Packet({kVehicleOnly7}));
    EXPECT_EQ(log_, (TCallLog{"V 20:42/33", "V end", "C end"}));
    EXPECT_TRUE(presentWhenNotified);
    EXPECT_EQ(Vehicle(42), nullptr);

    // Visible everywhere again, and on a set that holds this workstation.
    Apply(Packet({kVehicleEverywhere}));
    EXPECT_NE(Vehicle(42), nullptr);
    // The same packet that removed the vehicle for workstation 3 keeps it for workstation 7.
    TCData::ComputerCode = 7;
    Apply(Packet({kVehicleOnly7}));
    EXPECT_NE(Vehicle(42), nullptr);
    EXPECT_TRUE(HandledErrors().empty());
}

TEST_F(ChangesTest, EachBlockIsNotifiedBeforeTheNextIsRead)
{
    // Starts true so that the check below fails if the callback never runs.
    bool computerReadEarly = true;
    vehicles_.OnChange = [&](TTblId, TChangeItem) {
        computerReadEarly = TGenericData::TblComputer->GetRec(5) != nullptr;
    };
    Apply(Packet({kVehicleEverywhere, kComputer5}));
    EXPECT_FALSE(computerReadEarly);
    // Each block brings its own change line and its own end phase, giving three lines for each of
    // the two blocks.
    EXPECT_EQ(log_, (TCallLog{"V 20:42/33", "V end", "C end", "C 21:5/1", "V end", "C end"}));
    ASSERT_NE(TGenericData::TblComputer->GetRec(5), nullptr);
    EXPECT_EQ(static_cast<TComputer*>(TGenericData::TblComputer->GetRec(5))->NAME, "ARM5");
}

// Runs each fault from an empty container. Blocks finished before the fault stay applied and told,
// the faulty block tells the views nothing, and later blocks are not read. In the first case
// computer 5 is reported, table 99 stops the packet, and vehicle 42 behind it never appears.
TEST_F(ChangesTest, FaultsEndThePacketWithOneHandedOnError)
{
    struct Case {
        const char* name;
        TBytes body;
        uint8_t code;
        TCallLog calls;
        QString error;
    } cases[] = {
        {"unknown table in the second block", Packet({kComputer5, kUnknownTable, kVehicleEverywhere}), 0x90,
         {"C 21:5/1", "V end", "C end"}, QStringLiteral("Неизвестная таблица 99")},
        {"malformed block", Packet({kMalformedVehicles, kComputer5}), 0x90, {},
         QStringLiteral("Код таблицы не совпадает")},
        {"answer code other than 0x90", Packet({kComputer5}), 0xF1, {},
         QStringLiteral("Неизвестный тип запроса 241")},
        {"block cut short", Cut(Packet({kComputer5}), 2), 0x90, {},
         QStringLiteral("Ошибка в формате")},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the records of the previous case but leaves the views registered, so they go on
        // logging.
        TCData::Clear(false);
        log_.clear();
        HandledErrors().clear();
        Apply(c.body, c.code);
        EXPECT_EQ(log_, c.calls);
        // Has to be an assertion that ends the test, because front() on an empty list is
        // undefined.
        ASSERT_EQ(HandledErrors().size(), 1u);
        EXPECT_EQ(HandledErrors().front(), c.error);
        EXPECT_EQ(Vehicle(42), nullptr); // nothing after the fault was read
    }
    // The malformed block keeps the record it read before the fault, untold.
    TCData::Clear(false);
    Apply(Packet({kMalformedVehicles}));
    ASSERT_NE(Vehicle(43), nullptr);
    EXPECT_EQ(Vehicle(43)->NAME, "ABC");
}

TEST_F(ChangesTest, ViewThatRaisesIsHandedOnAndTheEndPhaseStillRuns)
{
    // The exception leaves the view in the middle of the change phase. The expected log still has
    // both end lines, but the computer in the second block is not read.
    vehicles_.OnChange = [](TTblId, TChangeItem) { throw Exception(QStringLiteral("вид")); };
    Apply(Packet({kVehicleOnly7, kComputer5}));
    EXPECT_EQ(log_, (TCallLog{"V 20:42/33", "V end", "C end"}));
    EXPECT_EQ(HandledErrors(), (std::vector<QString>{QStringLiteral("вид")}));
    EXPECT_EQ(TGenericData::TblComputer->GetRec(5), nullptr);
}

TEST_F(ChangesTest, EmptyBodyChangesNothing)
{
    // An empty vector may pass a null pointer with size 0. Not even the end phase runs, since no
    // block was applied.
    Apply({});
    EXPECT_TRUE(log_.empty());
    EXPECT_TRUE(HandledErrors().empty());
}

TEST_F(ChangesTest, TakeChangesAppliesOnlyInServerModeAndFreesWhatItTakes)
{
    TCData::TakeChanges(); // an empty queue
    EXPECT_TRUE(log_.empty());

    TCData::SetMode(wmSystem);
    TCSocket::PushChangeItem(Answer(Packet({kComputer5})));
    // Outside server mode the queue is still emptied, but nothing reaches the tables or the views.
    TCData::TakeChanges();
    EXPECT_TRUE(log_.empty());
    EXPECT_TRUE(TGenericData::TblComputer->Records.empty());
    EXPECT_EQ(TCSocket::PopChangeItem(), nullptr);

    TCData::SetMode(wmServer);
    TRqItem* kept = Answer(Packet({kVehicleEverywhere}), 0x90, rioLink); // left to its owner
    TCSocket::PushChangeItem(Answer(Packet({kComputer5})));
    // Given directly to BufToChanges this code raises an error; taken from the queue it is skipped
    // without one.
    TCSocket::PushChangeItem(Answer(Packet({kComputer5}), 0xF1)); // not a change packet: dropped
    TCSocket::PushChangeItem(kept);
    TCData::TakeChanges();
    // The two valid packets are applied in the order they were queued, with the dropped one
    // between them leaving no trace.
    EXPECT_EQ(log_, (TCallLog{"C 21:5/1", "V end", "C end", "V 20:42/33", "V end", "C end"}));
    EXPECT_TRUE(HandledErrors().empty());
    // The item with rioLink is marked done instead of freed, so reading it here and deleting it
    // afterwards is valid.
    EXPECT_EQ(kept->State, risDone);
    delete kept;

    // The release discards whatever is still queued, unapplied.
    TCSocket::PushChangeItem(Answer(Packet({kComputer5})));
    log_.clear();
    // The views leave the registry before DeInit, which takes the registry down with the
    // container.
    TCViewer::DeregisterViewer(tiVehicle, &vehicles_);
    TCViewer::DeregisterViewer(tiComputer, &computers_);
    TCData::DeInit();
    // The container is started again because the fixture's TearDown releases one more run.
    TCData::Init();
    EXPECT_TRUE(TGenericData::TblComputer->Records.empty());
}

TEST_F(ChangesTest, TheMessageWindowTakesTheChangesOnItsMessage)
{
    // Posted messages travel as Qt events, so the application object has to exist before the
    // window and the posts.
    TestCoreApp();
    TMsgHandle window;
    TCSocket::PushChangeItem(Answer(Packet({kComputer5})));
    ASSERT_TRUE(PostMessage(window.GetMsgHandle(), WM_CHANGES_QUEUED, 0, 0));
    ASSERT_TRUE(PostMessage(window.GetMsgHandle(), WM_CHANGES_QUEUED, 0, 0)); // finds the queue drained
    // Delivers both messages on this thread before returning, so the checks need no event loop and
    // no waiting.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log_, (TCallLog{"C 21:5/1", "V end", "C end"}));
    EXPECT_EQ(TCSocket::PopChangeItem(), nullptr);
}

} // namespace
