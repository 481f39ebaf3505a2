/*
 * Runs the server inside the test process and talks to it over real sockets, checking answer
 * codes, bodies, error numbers and the moment a connection ends. The fixture starts a server for
 * each test; a test that needs other options stops it and calls StartServer again before it
 * connects. Small helpers build request bodies and decode table blocks, while control commands and
 * faults change the server from the side. A poll (request 17) uses up the changes waiting for its
 * session, so the order of calls within a test matters. The server notices a closed connection
 * some time later, which is what WaitSessions bridges.
 */
#include "TestServer.h"
#include "TsClient.h"
#include "TsDemoObd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

TTsBytes Hex(const char* text) { return TsFromHex(text); }

// Table 0 means no leading table byte, so a body for table 0 cannot be built here. Body({41}, 20)
// gives 14 29 00 00 00.
TTsBytes Body(std::initializer_list<int32_t> ints, uint8_t table = 0)
{
    TTsWriter w;
    if (table)
        w.U8(table);
    for (int32_t v : ints)
        w.I32(v);
    return w.Bytes();
}

// The braces make a vector with one element; with parentheses it would be `table` zero bytes.
TTsBytes TableBody(uint8_t table) { return TTsBytes{table}; }

// Lock (21), unlock (22) and delete (34) share this layout. A lock with code 0 asks for the key of
// a new record.
TTsBytes LockBody(uint8_t table, int32_t code) { return Body({code}, table); }

// The table id appears twice, first for the request and then, after the isNew byte, as the start
// of the record itself. The garbage test relies on this when it copies body[0] to body[2].
TTsBytes UpdateBody(const TTsRecord& rec, int mask, bool isNew = false)
{
    TTsWriter w;
    w.U8(rec.table);
    w.Bool(isNew);
    TsWriteRecord(w, rec, mask);
    return w.Bytes();
}

// Table blocks of a change packet, by table id.
std::map<uint8_t, std::vector<TTsRecord>> Packet(const TTsAnswerFrame& a)
{
    std::map<uint8_t, std::vector<TTsRecord>> out;
    TTsReader r(a.body);
    // A packet has no count of its blocks; it ends where the bytes end. Blocks of the same table
    // are joined, and the map sorts by table id, so a test that cares about the order of blocks
    // has to read the body itself.
    while (!r.AtEnd()) {
        uint8_t t = r.U8();
        for (auto& rec : TsReadTableBlock(r, t))
            out[t].push_back(std::move(rec));
    }
    return out;
}

// Keeps the order of the rows, so comparing the result with a list checks the order as well as the
// set.
std::vector<int32_t> Keys(const std::vector<TTsRecord>& rows)
{
    std::vector<int32_t> keys;
    for (const auto& r : rows)
        keys.push_back(r.Key());
    return keys;
}

std::vector<TTsRecord> LoadTable(TTsClient& c, uint8_t table)
{
    TTsAnswerFrame a = c.Call(16, TableBody(table));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_EQ(a.code, 0x90);
    TTsReader r(a.body);
    // A table without rows is answered with an empty body, without even a zero count, so there is
    // no block to parse then.
    return a.body.empty() ? std::vector<TTsRecord>{} : TsReadTableBlock(r, table);
}

class TestServerTest : public ::testing::Test {
protected:
    // Port 0 lets the system choose a free port, which Connect then asks the server for.
    // keepFrames is needed by ReceivedFrames. The usual three accounts are filled in only when the
    // test gives none. A failed ASSERT here leaves this helper, not the test that called it.
    void StartServer(TTsOptions o = {})
    {
        o.port = 0;
        o.keepFrames = true;
        if (o.passwords.empty())
            o.passwords = {{"admin", "123456"}, {"operator", "qwerty"}, {"system", "sys"}};
        server = std::make_unique<TTestServer>(o);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    void SetUp() override { StartServer(); }
    // Runs after the clients local to a test are destroyed. Several tests have already stopped the
    // server themselves, so Stop has to stand a second call.
    void TearDown() override
    {
        if (server)
            server->Stop();
    }
    // The time-out turns a missing answer into a failed check after three seconds instead of a
    // hanging test.
    std::unique_ptr<TTsClient> Connect(int timeoutMs = 3000)
    {
        return std::make_unique<TTsClient>(server->Port(), timeoutMs);
    }
    // The default workstations of Admin and Operator differ because a workstation can have one
    // live session; with the same name the second Open would be refused.
    std::unique_ptr<TTsClient> Admin(const char* computer = "ARM1")
    {
        auto c = Connect();
        EXPECT_TRUE(c->Open("admin", "123456", computer));
        return c;
    }
    std::unique_ptr<TTsClient> Operator(const char* computer = "ARM2")
    {
        auto c = Connect();
        EXPECT_TRUE(c->Open("operator", "qwerty", computer));
        return c;
    }
    // Waits until the server has seen every connection close (it releases locks then).
    void WaitSessions(int n)
    {
        // Waits at most 200 * 5 ms, one second, and leaves as soon as the number is right.
        for (int i = 0; i < 200 && server->SessionCount() != n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(server->SessionCount(), n);
    }

    std::unique_ptr<TTestServer> server;
};

} // namespace

// The documented conversation, byte for byte, against tables holding exactly its data.
TEST_F(TestServerTest, DocumentedConversationByteForByte)
{
    TTsOptions o;
    // The byte-exact answers below depend on this small data set; the usual demo rows would make
    // the table answers longer.
    o.demoOptions.minimal = true;
    o.passwords = {{"admin", "123456"}};
    server->Stop();
    StartServer(o);
    auto c = Connect();
    struct Step {
        const char* request;
        const char* answer;
    };
    // The login body is 0x2D = 45 bytes: 4 + 5 for the name and 4 + 32 for the second string. The
    // table answer is 0x1F = 31 bytes: a count of 1, table id 1, three fields, then for each field
    // its id, a type byte and a value. Data answers carry the request code plus 0x80 (0x10 becomes
    // 0x90), a bare acknowledgement is 0xF0.
    const Step steps[] = {
        {"5F 02 01 00 00 00 00 00", "5C F0 01 00 00 00 00 00"},
        {"5F 01 02 00 08 00 00 00 04 00 00 00 30 2E 38 33", "5C F0 02 00 00 00 00 00"},
        {"5F 03 03 00 2D 00 00 00 05 00 00 00 61 64 6D 69 6E 20 00 00 00"
         "4531304144433339343942413539414242453536453035374632304638383345",
         "5C 83 03 00 05 00 00 00 0C 00 00 00 01"},
        {"5F 04 04 00 0C 00 00 00 0C 00 00 00 04 00 00 00 41 52 4D 31", "5C 84 04 00 04 00 00 00 03 00 00 00"},
        {"5F 10 05 00 01 00 00 00 01",
         "5C 90 05 00 1F 00 00 00 01 00 00 00 01 03 00 64 00 01 05 00 00 00 65 00 04 03 00 00 00 41 42 43 66"
         "00 01 00 00 00 00"},
        {"5F 10 06 00 01 00 00 00 06", "5C 90 06 00 00 00 00 00"},
        {"5F 10 07 00 01 00 00 00 07", "5C 90 07 00 00 00 00 00"},
        {"5F 11 08 00 00 00 00 00", "5C 91 08 00 00 00 00 00"},
    };
    for (const Step& s : steps) {
        // The frames bring their own sequence numbers, and the comparison covers the header too.
        // Comparing hex text instead of vectors makes a mismatch readable.
        c->SendRaw(Hex(s.request));
        TTsAnswerFrame a = c->Read();
        ASSERT_TRUE(a.ok) << s.request;
        EXPECT_EQ(TsHex(a.raw), TsHex(Hex(s.answer))) << s.request;
    }
    // Every frame was seen, in order, with its time.
    auto frames = server->ReceivedFrames();
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(frames.size(), std::size(steps));
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_LE(frames[i - 1].atMs, frames[i].atMs);
    EXPECT_EQ(frames[1].code, 1);
    EXPECT_EQ(TsHex(frames[1].body), "04 00 00 00 30 2E 38 33");
}

// An error answer has code 0xF1 and a body of an int32 number and a string. Here 50 00 00 00 is
// error 80 for a database without operators, followed by an empty text, eight bytes in all.
TEST_F(TestServerTest, DocumentedErrorAnswers)
{
    TTsOptions o;
    o.demoOptions.operators = false;
    server->Stop();
    StartServer(o);
    auto c = Connect();
    c->Seq() = 1;
    c->SendRaw(Hex("5F 01 02 00 08 00 00 00 04 00 00 00 30 2E 38 33"));
    EXPECT_EQ(TsHex(c->Read().raw), TsHex(Hex("5C F1 02 00 08 00 00 00 50 00 00 00 00 00 00 00")));
    // The raw frame above carried number 2 by itself, so the client's counter is brought to the
    // same value before Call goes on numbering.
    c->Seq() = 2;
    EXPECT_EQ(c->Call(1, TsStrBody("0.82")).ErrorCode(), 4);

    // The second half needs operators to log in with, hence a server with the default data.
    server->Stop();
    StartServer();
    auto d = Connect();
    d->Call(1, TsStrBody("0.83"));
    d->Call(3, TsLoginBody("admin", "123456"));
    d->Seq() = 3;
    // Employee 12 identifies from ARM9, a name that is not registered; 13 hex is error 19.
    d->SendRaw(Hex("5F 04 04 00 0C 00 00 00 0C 00 00 00 04 00 00 00 41 52 4D 39"));
    EXPECT_EQ(TsHex(d->Read().raw), TsHex(Hex("5C F1 04 00 08 00 00 00 13 00 00 00 00 00 00 00")));
}

// Takes one connection through three stages: not logged in, logged in, identified. At each stage
// it checks which requests are refused and with which number: 5 for not allowed now, 16 for a bad
// body or key, 17 for a table that does not take the request, 18 for a failed login, 33 for a
// value already in use.
TEST_F(TestServerTest, AccessRulesBeforeLoginAndIdentification)
{
    auto c = Connect();
    struct Case {
        const char* name;
        uint8_t code;
        TTsBytes body;
        int32_t error; // 0: answered without an error
    };
    // Both registrations use the key -50, which matches no stored row, so they are requests for a
    // new record.
    TTsRecord comp = TsNewRecord(tsTComputer, -50);
    comp.Set(tsFCompName, TTsValue::Text("ARM9"));
    TTsWriter reg;
    reg.U8(tsTComputer);
    TsWriteRecord(reg, comp, tsoOwn | tsoPassword);
    TTsRecord emp = TsNewRecord(tsTEmployee, -50);
    emp.Set(tsFEmplLogin, TTsValue::Text("first"));
    emp.Set(tsFEmplPassword, TTsValue::Text("pw"));
    TTsWriter regEmp;
    regEmp.U8(tsTEmployee);
    TsWriteRecord(regEmp, emp, tsoOwn | tsoPassword);
    TTsRecord veh = TsNewRecord(tsTVehicle, 41);
    veh.Set(tsFVehName, TTsValue::Text("x"));
    TTsWriter ident;
    ident.I32(12);
    ident.Str("ARM1");

    // A ping must have an empty body, so one extra byte gives 16. The login body of three bytes is
    // too short even for the length of its first string.
    const Case before[] = {
        {"ping", 2, {}, 0},
        {"ping with a body", 2, {1}, 16},
        {"unknown request", 0x30, {}, 1},
        {"identification", 4, ident.Bytes(), 5},
        {"table", 16, TableBody(20), 5},
        {"poll", 17, {}, 5},
        {"lock", 21, LockBody(20, 41), 5},
        {"unlock", 22, LockBody(20, 41), 5},
        {"new key", 32, TableBody(30), 5},
        {"update", 33, UpdateBody(veh, tsoOwn), 5},
        {"delete", 34, LockBody(20, 41), 5},
        {"unique check", 37, [] { TTsWriter w; w.U8(21); w.Str("ARM1"); return w.Bytes(); }(), 5},
        {"workstation registration", 5, reg.Bytes(), 5},
        {"operator registration while operators exist", 5, regEmp.Bytes(), 5},
        {"login that does not parse", 3, {1, 0, 0}, 16},
        {"wrong password", 3, TsLoginBody("admin", "12345"), 18},
        {"password of nobody", 3, TsLoginBody("operator", ""), 18},
    };
    // All cases share the connection, so this also shows that a refusal neither closes it nor
    // changes its state.
    for (const Case& k : before) {
        TTsAnswerFrame a = c->Call(k.code, k.body);
        ASSERT_TRUE(a.ok) << k.name;
        EXPECT_EQ(a.ErrorCode(), k.error) << k.name;
        if (!k.error) {
            EXPECT_EQ(a.code, 0xF0) << k.name;
        }
    }

    // Logged in, not identified; and as an ordinary operator.
    ASSERT_EQ(c->Call(3, TsLoginBody("operator", "qwerty")).code, 0x83);
    TTsWriter otherOperator;
    otherOperator.I32(12);
    otherOperator.Str("ARM2");
    // The session belongs to operator 13, so identifying as 12 is refused. The unique check now
    // gets past the access rule and answers that ARM1 is taken.
    const Case loggedIn[] = {
        {"table", 16, TableBody(1), 5},
        {"poll", 17, {}, 5},
        {"identification as someone else", 4, otherOperator.Bytes(), 5},
        {"workstation registration by a non-administrator", 5, reg.Bytes(), 5},
        {"unique check", 37, [] { TTsWriter w; w.U8(21); w.Str("ARM1"); return w.Bytes(); }(), 33},
    };
    for (const Case& k : loggedIn)
        EXPECT_EQ(c->Call(k.code, k.body).ErrorCode(), k.error) << k.name;

    TTsWriter ok;
    ok.I32(13);
    ok.Str("  arm2 "); // trimmed, letter case ignored
    TTsAnswerFrame a = c->Call(4, ok.Bytes());
    ASSERT_EQ(a.code, 0x84);
    // The answer is the key of the workstation; ARM2 has key 7.
    EXPECT_EQ(TsHex(a.body), "07 00 00 00");

    // Employee 13 is the session's own operator, and even that record may not be changed without
    // administrator rights.
    TTsRecord e = TsNewRecord(tsTEmployee, 13);
    e.Set(2301, TTsValue::Text("x"));
    TTsRecord w = TsNewRecord(tsTComputer, 7);
    w.Set(tsFCompDeleted, TTsValue::Int(1));
    // Errors 16 and 17 part here: vehicle 999 is in a table that can be locked but does not exist,
    // while table 2 cannot be locked at all. The table request {20, 0} names a valid table and
    // fails for its extra byte.
    const Case identified[] = {
        {"employee update by a non-administrator", 33, UpdateBody(e, tsoOwn), 5},
        {"workstation update by a non-administrator", 33, UpdateBody(w, tsoOwn), 5},
        {"unknown table", 16, TableBody(30), 17},
        {"light table without its contract", 16, TableBody(100), 16},
        {"lock of a dictionary", 21, LockBody(2, 1), 17},
        {"lock of nothing", 21, LockBody(20, 999), 16},
        {"new key of a main table", 32, TableBody(20), 17},
        {"delete of a contract", 34, LockBody(22, 1), 17},
        {"delete of the system object", 34, LockBody(20, -100), 16},
        {"table request with trailing bytes", 16, {20, 0}, 16},
    };
    for (const Case& k : identified)
        EXPECT_EQ(c->Call(k.code, k.body).ErrorCode(), k.error) << k.name;
}

TEST_F(TestServerTest, TablesFollowTheWorkstationAndNeverCarryPasswords)
{
    auto arm1 = Admin("ARM1");
    auto arm2 = Operator("ARM2");
    // Vehicles 42 and 43 are seen by both workstations, 41 and 45 by ARM1, 44 by ARM2. The record
    // with key -100 turns up in each list.
    EXPECT_EQ(Keys(LoadTable(*arm1, tsTVehicle)), (std::vector<int32_t>{-100, 41, 42, 43, 45}));
    EXPECT_EQ(Keys(LoadTable(*arm2, tsTVehicle)), (std::vector<int32_t>{-100, 42, 43, 44}));

    arm2->Close();
    // The next login uses ARM2 again, which is refused while the old session still counts as live.
    // One session, arm1, remains.
    WaitSessions(1);
    auto system = Connect();
    ASSERT_TRUE(system->Open("system", "sys", "ARM2"));
    // The system account has employee key -1 and, on the same workstation, sees none of the
    // vehicles the operator saw.
    EXPECT_EQ(system->employee, -1);
    EXPECT_EQ(Keys(LoadTable(*system, tsTVehicle)), (std::vector<int32_t>{-100}));

    for (const auto& e : LoadTable(*arm1, tsTEmployee))
        EXPECT_EQ(e.Find(tsFEmplPassword), nullptr) << e.Key();
    EXPECT_EQ(Keys(LoadTable(*arm1, tsTContract)), (std::vector<int32_t>{-1, 1, 2}));
    for (uint8_t t : {tsTDeviceType, tsTCarMark, tsTCarModel, tsTEventType, tsTOtherInfo, tsTComputer})
        EXPECT_FALSE(LoadTable(*arm1, t).empty()) << int(t);

    // The light table: the vehicles of one contract that this workstation sees.
    TTsAnswerFrame a = arm1->Call(16, Body({1}, tsTLightVehicle));
    ASSERT_EQ(a.code, 0x90);
    TTsReader r(a.body);
    auto light = TsReadTableBlock(r, tsTLightVehicle);
    EXPECT_EQ(Keys(light), (std::vector<int32_t>{41, 42}));
    EXPECT_EQ(light[0].TextOf(tsFVehRegNumber), TsCp("А123ВС76"));
    EXPECT_EQ(light[0].Find(tsFVehComputers), nullptr);
}

// Walks one lock through its ways of ending: unlock, a successful update by the holder, and the
// holder's connection closing. In between it checks that lock, update and delete by the other
// session are refused with 32 and that the text names the holder's workstation.
TEST_F(TestServerTest, LocksBelongToOneSessionUntilReleased)
{
    auto arm1 = Admin("ARM1");
    auto arm2 = Operator("ARM2");
    TTsAnswerFrame a = arm1->Call(21, LockBody(tsTVehicle, 42));
    ASSERT_EQ(a.code, 0x95);
    EXPECT_EQ(TsHex(a.body), "2A 00 00 00");
    EXPECT_EQ(arm1->Call(21, LockBody(tsTVehicle, 42)).code, 0x95); // the holder again

    a = arm2->Call(21, LockBody(tsTVehicle, 42));
    EXPECT_EQ(a.ErrorCode(), 32);
    EXPECT_EQ(a.ErrorText(), TsCp("Запись блокирована другим АРМ: ARM1"));
    TTsRecord v = TsNewRecord(tsTVehicle, 42);
    v.Set(tsFVehName, TTsValue::Text("x"));
    EXPECT_EQ(arm2->Call(33, UpdateBody(v, tsoOwn)).ErrorCode(), 32);
    EXPECT_EQ(arm2->Call(34, LockBody(tsTVehicle, 42)).ErrorCode(), 32);
    // The acknowledgement alone would look like a release, so the state is read from the server in
    // the next line.
    EXPECT_EQ(arm2->Call(22, LockBody(tsTVehicle, 42)).code, 0xF0); // not the holder: nothing released
    EXPECT_TRUE(server->IsLocked(tsTVehicle, 42));

    // Released by unlock...
    EXPECT_EQ(arm1->Call(22, LockBody(tsTVehicle, 42)).code, 0xF0);
    EXPECT_EQ(arm2->Call(21, LockBody(tsTVehicle, 42)).code, 0x95);
    // ...by a successful update of the holder...
    EXPECT_EQ(arm2->Call(33, UpdateBody(v, tsoOwn)).code, 0xF0);
    EXPECT_FALSE(server->IsLocked(tsTVehicle, 42));
    // ...and when the holder's connection closes.
    EXPECT_EQ(arm1->Call(21, LockBody(tsTContract, 1)).code, 0x95);
    EXPECT_EQ(arm2->Call(21, LockBody(tsTContract, 1)).ErrorCode(), 32);
    arm1->Close();
    // The lock goes when the server notices the close, not when the client makes it; without the
    // wait the next request could still be refused.
    WaitSessions(1);
    EXPECT_EQ(arm2->Call(21, LockBody(tsTContract, 1)).code, 0x95);

    // A lock held outside names its holder.
    server->HoldLock(tsTEmployee, 13, "ARM5");
    a = arm2->Call(21, LockBody(tsTEmployee, 13));
    EXPECT_EQ(a.ErrorText(), TsCp("Запись блокирована другим АРМ: ARM5"));
}

TEST_F(TestServerTest, NewRecordsTakeTheirKeyFromTheLock)
{
    auto arm1 = Admin("ARM1");
    auto arm2 = Operator("ARM2");
    TTsAnswerFrame a = arm1->Call(21, LockBody(tsTVehicle, 0));
    ASSERT_EQ(a.code, 0x95);
    TTsReader r(a.body);
    int32_t key = r.I32();
    // The highest vehicle key in the demo data is 45, so the first reservation gives 46.
    EXPECT_EQ(key, 46);
    a = arm2->Call(21, LockBody(tsTVehicle, 0));
    TTsReader r2(a.body);
    EXPECT_EQ(r2.I32(), 47); // never the same key twice

    // A new vehicle with a person and an address whose keys come from request 32.
    a = arm1->Call(32, TableBody(tsTPeople));
    ASSERT_EQ(a.code, 0xA0);
    TTsReader pr(a.body);
    int32_t person = pr.I32();
    EXPECT_GT(person, 0);
    TTsRecord v = TsNewRecord(tsTVehicle, key);
    v.Set(tsFVehName, TTsValue::Text(TsCp("Новый")));
    v.Set(tsFVehComputers, TTsValue::Codes({3}));
    TTsRecord p = TsNewRecord(tsTPeople, person);
    p.Set(3001, TTsValue::Text(TsCp("Пётр")));
    // Rows nested in a field: the person travels inside the vehicle record as a value of type
    // tsSlave with one row.
    TTsValue people;
    people.type = tsSlave;
    people.rows.push_back(p);
    v.Set(tsFVehPeople, people);
    // The three calls send the same body. The other session is stopped by the reservation, its
    // owner succeeds, and a repeat with isNew set fails because the key is stored by then.
    EXPECT_EQ(arm2->Call(33, UpdateBody(v, 0x1031, true)).ErrorCode(), 32); // reserved by ARM1
    EXPECT_EQ(arm1->Call(33, UpdateBody(v, 0x1031, true)).code, 0xF0);
    EXPECT_EQ(arm1->Call(33, UpdateBody(v, 0x1031, true)).ErrorCode(), 16); // exists now
    // Storing the new record also ended its reservation.
    EXPECT_FALSE(server->IsLocked(tsTVehicle, key));

    auto loaded = LoadTable(*arm1, tsTVehicle);
    auto it = std::find_if(loaded.begin(), loaded.end(), [&](const TTsRecord& x) { return x.Key() == key; });
    ASSERT_NE(it, loaded.end());
    EXPECT_EQ(it->TextOf(tsFVehName), TsCp("Новый"));
    ASSERT_NE(it->Find(tsFVehPeople), nullptr);
    EXPECT_EQ(it->Find(tsFVehPeople)->rows.at(0).TextOf(3001), TsCp("Пётр"));

    // Unlock of a new record drops its reservation; the key is not handed out again.
    a = arm2->Call(21, LockBody(tsTContract, 0));
    TTsReader cr(a.body);
    int32_t contract = cr.I32();
    TTsWriter unlock;
    unlock.U8(tsTContract);
    unlock.I32(contract);
    // Unlike the bodies of LockBody, this one ends with a byte of 1, for a record that was
    // reserved but not stored.
    unlock.U8(1);
    EXPECT_EQ(arm2->Call(22, unlock.Bytes()).code, 0xF0);
    a = arm2->Call(21, LockBody(tsTContract, 0));
    TTsReader cr2(a.body);
    // The dropped key leaves a gap: if the first reservation gave 3, this one gives 4.
    EXPECT_EQ(cr2.I32(), contract + 1);
}

TEST_F(TestServerTest, ChangesReachEverySessionThatSeesThem)
{
    auto arm1 = Admin("ARM1");
    auto arm2 = Operator("ARM2");
    // The loads set the starting point: what they carried counts as known to the session, so the
    // poll that follows has nothing to send.
    LoadTable(*arm1, tsTVehicle);
    LoadTable(*arm2, tsTVehicle);
    EXPECT_EQ(arm1->Call(17).code, 0x91);

    // 41 is ARM1's only: its maker gets the echo, ARM2 nothing.
    TTsRecord v = TsNewRecord(tsTVehicle, 41);
    v.Set(tsFVehName, TTsValue::Text(TsCp("Такси 13")));
    // The update carries one field, while the poll must bring the whole stored record, including
    // the registration number that was not in the request.
    ASSERT_EQ(arm1->Call(33, UpdateBody(v, tsoOwn | tsoComputers)).code, 0xF0);
    TTsAnswerFrame a = arm1->Call(17);
    ASSERT_EQ(a.code, 0x90);
    auto packet = Packet(a);
    ASSERT_EQ(Keys(packet[tsTVehicle]), std::vector<int32_t>{41});
    EXPECT_EQ(packet[tsTVehicle][0].TextOf(tsFVehName), TsCp("Такси 13"));
    EXPECT_EQ(packet[tsTVehicle][0].TextOf(tsFVehRegNumber), TsCp("А123ВС76")); // the whole record
    EXPECT_NE(packet[tsTVehicle][0].Find(tsFVehComputers), nullptr);
    EXPECT_EQ(arm1->Call(17).code, 0x91);
    EXPECT_EQ(arm2->Call(17).code, 0x91);

    // 42 leaves ARM1: ARM1 gets the record with its new set once, then nothing more about it.
    server->Command("computers 42 7");
    a = arm1->Call(17);
    packet = Packet(a);
    ASSERT_EQ(Keys(packet[tsTVehicle]), std::vector<int32_t>{42});
    EXPECT_EQ(packet[tsTVehicle][0].Find(tsFVehComputers)->codes, std::vector<int32_t>{7});
    EXPECT_EQ(Keys(Packet(arm2->Call(17))[tsTVehicle]), std::vector<int32_t>{42});
    v = TsNewRecord(tsTVehicle, 42);
    v.Set(2003, TTsValue::Text("info"));
    // ARM1 no longer sees 42, so this change must not reach it, while its maker on ARM2 gets the
    // echo.
    ASSERT_EQ(arm2->Call(33, UpdateBody(v, tsoOwn)).code, 0xF0);
    EXPECT_EQ(arm1->Call(17).code, 0x91);
    EXPECT_EQ(arm2->Call(17).code, 0x90);

    // Back on ARM1: sent in full.
    server->Command("computers 42");
    packet = Packet(arm1->Call(17));
    ASSERT_EQ(Keys(packet[tsTVehicle]), std::vector<int32_t>{42});
    EXPECT_EQ(packet[tsTVehicle][0].TextOf(2003), "info");
    EXPECT_TRUE(packet[tsTVehicle][0].Find(tsFVehComputers)->codes.empty());

    // Deletion is a record with DELETED 1, echoed to its maker.
    ASSERT_EQ(arm1->Call(34, LockBody(tsTVehicle, 43)).code, 0xF0);
    packet = Packet(arm1->Call(17));
    ASSERT_EQ(Keys(packet[tsTVehicle]), std::vector<int32_t>{43});
    EXPECT_EQ(packet[tsTVehicle][0].IntOf(tsFVehDeleted), 1);
    packet = Packet(arm2->Call(17)); // ARM2 also still has 42 coming
    ASSERT_EQ(Keys(packet[tsTVehicle]), (std::vector<int32_t>{42, 43}));
    EXPECT_EQ(packet[tsTVehicle][1].IntOf(tsFVehDeleted), 1);

    // Dictionaries and main tables before vehicles, each once; never a password.
    TTsRecord e = TsNewRecord(tsTEmployee, 13);
    e.Set(2304, TTsValue::Text(TsCp("Старший оператор")));
    e.Set(tsFEmplPassword, TTsValue::Text("new"));
    // The three updates run employee, vehicle, employee. ARM2 must get the employee once and
    // before the vehicle, so changes are gathered by record and ordered by table, not replayed one
    // by one.
    ASSERT_EQ(arm1->Call(33, UpdateBody(e, tsoOwn | tsoPassword)).code, 0xF0);
    ASSERT_EQ(arm1->Call(33, UpdateBody(v, tsoOwn)).code, 0xF0);
    ASSERT_EQ(arm1->Call(33, UpdateBody(e, tsoOwn)).code, 0xF0);
    a = arm2->Call(17);
    // Read block by block, because Packet would lose the order that is checked here.
    TTsReader r(a.body);
    EXPECT_EQ(r.U8(), tsTEmployee);
    auto employees = TsReadTableBlock(r, tsTEmployee);
    ASSERT_EQ(Keys(employees), std::vector<int32_t>{13});
    EXPECT_EQ(employees[0].Find(tsFEmplPassword), nullptr);
    EXPECT_EQ(r.U8(), tsTVehicle);
    EXPECT_EQ(Keys(TsReadTableBlock(r, tsTVehicle)), std::vector<int32_t>{42});
    EXPECT_TRUE(r.AtEnd());

    // The new password works, the old one does not.
    auto again = Connect();
    EXPECT_EQ(again->Call(3, TsLoginBody("operator", "qwerty")).ErrorCode(), 18);
    EXPECT_EQ(again->Call(3, TsLoginBody("operator", "new")).code, 0x83);
}

// Rows that come from devices, such as points and events, grow all the time, so a session gets
// each of them once, by the table load or by a later poll. People do not follow this rule and come
// again with the vehicle record.
TEST_F(TestServerTest, DeviceRowsGoOutOncePerSession)
{
    TTsOptions o;
    o.demoOptions.slaves = true;
    server->Stop();
    StartServer(o);
    auto arm1 = Admin("ARM1");
    auto loaded = LoadTable(*arm1, tsTVehicle);
    ASSERT_EQ(loaded.size(), 5u);
    // The load returns -100, 41, 42, 43 and 45 in this order, so index 2 is vehicle 42.
    const TTsRecord& v42 = loaded[2];
    ASSERT_EQ(v42.Key(), 42);
    ASSERT_NE(v42.Find(tsFVehMove), nullptr);
    EXPECT_EQ(v42.Find(tsFVehMove)->rows.size(), 1440u);  // a day, one point a minute
    // The expected number is computed with the demo's own generator, so it follows changes made
    // there.
    EXPECT_EQ(v42.Find(tsFVehObd)->rows.size(), 3 * TsDemoObdRows(42, 0.0).size());
    EXPECT_EQ(v42.Find(tsFVehEvent)->rows.size(), 16u);   // four trips of four events
    EXPECT_EQ(v42.Find(tsFVehPeople)->rows.size(), 2u);   // driver and owner
    EXPECT_EQ(arm1->Call(17).code, 0x91); // what the load carried is not sent again

    std::string reply = server->Command("event 42 3 Тревога");
    ASSERT_EQ(reply.substr(0, 3), "OK ");
    // The reply is "OK " followed by the key of the new event, so the number starts at position 3.
    int32_t key = std::stoi(reply.substr(3));
    auto packet = Packet(arm1->Call(17));
    ASSERT_EQ(packet[tsTVehicle].size(), 1u);
    // A copy, not a reference: packet is assigned again below, and the last step still needs this
    // record's event row.
    const TTsRecord rec = packet[tsTVehicle][0];
    EXPECT_EQ(rec.fields.size(), 2u); // the key and the new event only
    ASSERT_NE(rec.Find(tsFVehEvent), nullptr);
    ASSERT_EQ(rec.Find(tsFVehEvent)->rows.size(), 1u);
    EXPECT_EQ(rec.Find(tsFVehEvent)->rows[0].Key(), key);
    EXPECT_EQ(rec.Find(tsFVehEvent)->rows[0].TextOf(4002), TsCp("Тревога"));
    EXPECT_EQ(arm1->Call(17).code, 0x91);

    // A vehicle update does not repeat the rows either.
    TTsRecord v = TsNewRecord(tsTVehicle, 42);
    v.Set(2003, TTsValue::Text("x"));
    ASSERT_EQ(arm1->Call(33, UpdateBody(v, tsoOwn)).code, 0xF0);
    packet = Packet(arm1->Call(17));
    EXPECT_EQ(packet[tsTVehicle][0].Find(tsFVehEvent), nullptr);
    EXPECT_NE(packet[tsTVehicle][0].Find(tsFVehPeople), nullptr);

    // An update carrying device rows is refused.
    TTsValue rows;
    rows.type = tsSlave;
    // Sends back an unchanged row that the server itself delivered, so the refusal is about the
    // kind of row and not its content.
    rows.rows.push_back(rec.Find(tsFVehEvent)->rows[0]);
    v.Set(tsFVehEvent, rows);
    EXPECT_EQ(arm1->Call(33, UpdateBody(v, tsoOwn | tsoEvent)).ErrorCode(), 16);
}

// Starts without operators, where registration and the unique check are open before a login.
// Registering the first operator closes that door, and the rest goes on as that operator.
TEST_F(TestServerTest, FirstOperatorAndWorkstationRegistration)
{
    TTsOptions o;
    o.demoOptions.operators = false;
    server->Stop();
    StartServer(o);
    auto c = Connect();
    // 80 reports that no operators exist. The connection stays usable, and the check below is
    // allowed on it.
    ASSERT_EQ(c->Call(1, TsStrBody("0.83")).ErrorCode(), 80);
    TTsWriter check;
    check.U8(tsTEmployee);
    // The name is refused as taken although no operator has been registered yet.
    check.Str(TsCp("SYSTEM"));
    EXPECT_EQ(c->Call(37, check.Bytes()).ErrorCode(), 33);
    TTsWriter checkFree;
    checkFree.U8(tsTEmployee);
    checkFree.Str(TsCp("Главный"));
    EXPECT_EQ(c->Call(37, checkFree.Bytes()).code, 0xF0);

    TTsRecord e = TsNewRecord(tsTEmployee, -50);
    e.Set(2301, TTsValue::Text(TsCp("Анна")));
    e.Set(tsFEmplLogin, TTsValue::Text(TsCp("Главный")));
    e.Set(tsFEmplPassword, TTsValue::Text(TsCp("пароль")));
    // Sent as 0, but the login answer further down ends with 1: the first operator becomes an
    // administrator whatever the request says.
    e.Set(tsFEmplAdmin, TTsValue::Int(0));
    TTsWriter reg;
    reg.U8(tsTEmployee);
    TsWriteRecord(reg, e, tsoOwn | tsoPassword);
    // 81 comes as an error frame although the registration was carried out; the repeat is refused
    // because an operator now exists.
    EXPECT_EQ(c->Call(5, reg.Bytes()).ErrorCode(), 81);
    EXPECT_EQ(c->Call(5, reg.Bytes()).ErrorCode(), 5); // only the first one
    EXPECT_EQ(c->Call(37, checkFree.Bytes()).ErrorCode(), 5); // no more checks before a login
    EXPECT_EQ(c->Call(1, TsStrBody("0.83")).code, 0xF0);
    // The login was registered with a capital first letter and is accepted in lower case.
    TTsAnswerFrame a = c->Call(3, TsLoginBody("главный", "пароль"));
    ASSERT_EQ(a.code, 0x83);
    EXPECT_EQ(a.body.back(), 1); // made an administrator

    // The administrator registers this workstation; the name is trimmed and must be unique.
    TTsRecord w = TsNewRecord(tsTComputer, -50);
    w.Set(tsFCompName, TTsValue::Text(" ARM3 "));
    w.Set(tsFCompDeleted, TTsValue::Int(0));
    TTsWriter regW;
    regW.U8(tsTComputer);
    TsWriteRecord(regW, w, tsoOwn | tsoPassword);
    // A login as administrator is enough for this; the session has not identified a workstation
    // yet.
    EXPECT_EQ(c->Call(5, regW.Bytes()).code, 0xF0);
    // The second request is the same body, so its trimmed name now collides with the one just
    // stored.
    EXPECT_EQ(c->Call(5, regW.Bytes()).ErrorCode(), 33);
    TTsReader er(a.body);
    TTsWriter ident;
    // The login answer starts with the employee's key, which identification has to repeat.
    ident.I32(er.I32());
    ident.Str(" ARM3");
    a = c->Call(4, ident.Bytes());
    ASSERT_EQ(a.code, 0x84);
}

// Logging in is possible while ARM1 is taken; it is the identification that fails, with error 6,
// and the same connection may try again later.
TEST_F(TestServerTest, OneLiveSessionPerWorkstation)
{
    auto first = Admin("ARM1");
    auto second = Connect();
    ASSERT_EQ(second->Call(3, TsLoginBody("operator", "qwerty")).code, 0x83);
    TTsWriter ident;
    ident.I32(13);
    ident.Str("ARM1");
    EXPECT_EQ(second->Call(4, ident.Bytes()).ErrorCode(), 6);
    // A change of operator: the old socket closes and the new one identifies at once.
    first->Close();
    // There is no WaitSessions before this call: identification must succeed even if the server
    // has not yet noticed that the first socket closed.
    EXPECT_EQ(second->Call(4, ident.Bytes()).code, 0x84);
}

// Each fault names the request it applies to and, with times=1, is used up by one answer, so a
// block leaves normal behaviour for the next one. Pings (request 2) are used because their normal
// answer is an empty 0xF0 frame.
TEST_F(TestServerTest, FaultsShapeTheAnswers)
{
    auto c = Connect();
    server->AddFault(TsParseFault("error,req=2,code=2,times=1,text=Обслуживание"));
    TTsAnswerFrame a = c->Call(2);
    EXPECT_EQ(a.ErrorCode(), 2);
    EXPECT_EQ(a.ErrorText(), TsCp("Обслуживание"));
    EXPECT_EQ(c->Call(2).code, 0xF0); // used up

    server->AddFault(TsParseFault("marker,req=2,times=1"));
    a = c->Call(2);
    EXPECT_EQ(a.marker, 0xA5);

    server->AddFault(TsParseFault("seq+1,req=2,times=1"));
    a = c->Call(2);
    EXPECT_EQ(a.seq, c->Seq() + 1);

    server->AddFault(TsParseFault("seq-1,req=2,times=1"));
    // The answer with the previous number comes first and the right one follows it, so a second
    // Read is needed to clear the connection for the next step.
    a = c->Call(2);
    EXPECT_EQ(a.seq, c->Seq() - 1);
    a = c->Read();
    EXPECT_EQ(a.seq, c->Seq());
    EXPECT_EQ(a.code, 0xF0);

    server->AddFault(TsParseFault("split,req=2,times=1"));
    a = c->Call(2);
    // The answer arrives in parts, and the client must still end up with the same bytes as an
    // unsplit frame.
    EXPECT_EQ(TsHex(a.raw), TsHex(TsBuildFrame(0x5C, 0xF0, c->Seq(), {})));

    // A time-out of 600 ms keeps the wait for the missing answer short.
    auto quiet = Connect(600);
    server->AddFault(TsParseFault("noanswer,req=2,times=1"));
    EXPECT_FALSE(quiet->Call(2).ok); // the client's own time-out ends the wait
    EXPECT_EQ(quiet->Call(2).code, 0xF0); // the next request is answered
    quiet->Close();

    server->AddFault(TsParseFault("delay,req=2,ms=100,times=1"));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c->Call(2).code, 0xF0);
    // Only the lower bound is checked, since a busy machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

    server->AddFault(TsParseFault("close,req=2,bytes=3,times=1"));
    c->SendRaw(TsBuildFrame(0x5F, 2, ++c->Seq(), {}));
    // The connection ends after three of the eight header bytes, and exactly those must have
    // arrived.
    EXPECT_EQ(c->ReadAll().size(), 3u);
    // quiet was closed above and c was closed by the fault, so no session may be left before the
    // reset cases begin.
    WaitSessions(0);

    // A reset is a socket error at the client, not an orderly close.
    auto d = Connect(2000);
    server->AddFault(TsParseFault("reset,req=2,times=1"));
    d->SendRaw(TsBuildFrame(0x5F, 2, 1, {}));
    EXPECT_EQ(d->EndError(), ECONNRESET);
    auto e = Connect(2000);
    // connect can succeed before the server has accepted the socket. An answered ping proves that
    // the session exists, so the reset command below is sure to find it.
    EXPECT_EQ(e->Call(2).code, 0xF0);
    auto f = Connect(2000);
    EXPECT_EQ(f->Call(2).code, 0xF0);
    EXPECT_EQ(server->Command("reset"), "OK");
    EXPECT_EQ(e->EndError(), ECONNRESET);
    EXPECT_EQ(f->EndError(), ECONNRESET);
}

TEST_F(TestServerTest, BrokenFramesEndTheConnection)
{
    auto c = Connect();
    c->SendRaw(Hex("5E 02 01 00 00 00 00 00"));
    // The first byte is not the request marker 5F. The server closes without sending an error, so
    // reading to the end gives nothing.
    EXPECT_TRUE(c->ReadAll().empty());
    auto d = Connect();
    c->SendRaw(Hex("5F 10 01 00 FF FF FF FF")); // beyond the body limit
    EXPECT_TRUE(d->Call(2).ok);
    WaitSessions(1);
}

// Goes through the text commands in a fixed order. For refusals the first three characters are
// compared, which leaves the wording of the message free.
TEST_F(TestServerTest, ControlCommands)
{
    EXPECT_EQ(server->Command("sessions"), "OK 0 0");
    auto arm1 = Admin();
    LoadTable(*arm1, tsTVehicle);
    EXPECT_EQ(server->Command("sessions"), "OK 1 1");
    EXPECT_EQ(server->Command("raw 63"), "OK");
    // The raw bytes become the body of the next poll as they stand, even though 63 is not a
    // complete table block.
    TTsAnswerFrame a = arm1->Call(17);
    EXPECT_EQ(a.code, 0x90);
    EXPECT_EQ(TsHex(a.body), "63");
    EXPECT_EQ(server->Command("lock 20 41 ARM9"), "OK");
    // The command's lock counts against the session although nobody is connected as ARM9.
    EXPECT_EQ(arm1->Call(21, LockBody(tsTVehicle, 41)).ErrorCode(), 32);
    EXPECT_EQ(server->Command("unlockall"), "OK");
    EXPECT_EQ(arm1->Call(21, LockBody(tsTVehicle, 41)).code, 0x95);
    EXPECT_EQ(server->Command("computers 999 3").substr(0, 3), "ERR");
    EXPECT_EQ(server->Command("fault nonsense").substr(0, 3), "ERR");
    EXPECT_EQ(server->Command("launch").substr(0, 3), "ERR");
    EXPECT_EQ(server->Command("close ARM2").substr(0, 3), "ERR");
    // The name matches in another letter case. ARM2 above was refused because no such session is
    // connected.
    EXPECT_EQ(server->Command("close arm1"), "OK");
    EXPECT_TRUE(arm1->ReadAll().empty());
    // ARM1 can be used again, since the command has ended its session. The next close names no
    // workstation.
    auto again = Admin();
    EXPECT_EQ(server->Command("close"), "OK");
    EXPECT_TRUE(again->ReadAll().empty());
}

TEST_F(TestServerTest, ControlCommandsThatInjectBrokenPackets)
{
    auto arm1 = Admin();
    LoadTable(*arm1, tsTVehicle);
    EXPECT_EQ(server->Command("unknowntable 99"), "OK");
    // 99 is 0x63; the block is well formed and holds zero rows, so a client can be tested on the
    // table id alone.
    EXPECT_EQ(TsHex(arm1->Call(17).body), "63 00 00 00 00");
    // The block says table 20 (14) with 2 records. The first has two fields: D0 07 is 2000 with
    // the key 41, D2 07 is 2002 with a text of 13 (0D) bytes. The second starts with 15, which is
    // 21, where a vehicle record must start with 14.
    EXPECT_EQ(server->Command("malformed 41"), "OK");
    // Two vehicle records: 41 named "Неполный блок", then one that starts with table id 21.
    EXPECT_EQ(TsHex(arm1->Call(17).body),
              "14 02 00 00 00 14 02 00 D0 07 01 29 00 00 00 D2 07 04 0D 00 00 00 CD E5 EF EE EB ED FB E9 20 "
              "E1 EB EE EA 15 01 00 34 08 01 29 00 00 00");
    // Nothing of it was stored, so nothing more goes out.
    EXPECT_EQ(arm1->Call(17).code, 0x91);
    // Each command fails for a reason of its own, among them a key that does not exist, table 99,
    // and an id of 300, which does not fit in the one byte of a table id. Field 2000 is the
    // vehicle's key.
    for (const char* bad : {"touch 20 999", "set 20 41 2051 x", "set 20 41 2000 5", "set 99 1 1 x",
                            "set 20 999 2002 x", "person 999 0 X", "unknowntable 300", "malformed", "touch"})
        EXPECT_EQ(server->Command(bad).substr(0, 3), "ERR") << bad;
}

// An update changes the fields it carries and leaves the others alone, and names, logins and
// contract numbers must stay unique. The second part applies the same merge to people nested in a
// vehicle, matched by their own key.
TEST_F(TestServerTest, UpdatesMergeAndKeepValuesUnique)
{
    auto arm1 = Admin("ARM1");
    // Lists toggle DELETED without a lock.
    TTsRecord w = TsNewRecord(tsTComputer, 7);
    w.Set(tsFCompName, TTsValue::Text("ARM2"));
    w.Set(tsFCompDeleted, TTsValue::Int(1));
    EXPECT_EQ(arm1->Call(33, UpdateBody(w, tsoOwn)).code, 0xF0);
    auto other = Connect();
    ASSERT_EQ(other->Call(3, TsLoginBody("operator", "qwerty")).code, 0x83);
    TTsWriter ident;
    ident.I32(13);
    ident.Str("ARM2");
    EXPECT_EQ(other->Call(4, ident.Bytes()).ErrorCode(), 19); // deleted workstations are unknown
    // ARM1 exists, so this name is taken even in lower case. The record is the one for key 7, so
    // this is a clash with another row.
    w.Set(tsFCompName, TTsValue::Text("arm1"));
    EXPECT_EQ(arm1->Call(33, UpdateBody(w, tsoOwn)).ErrorCode(), 33);

    // Granting administrator rights answers 81; saving an administrator again does not.
    TTsRecord e = TsNewRecord(tsTEmployee, 13);
    e.Set(tsFEmplAdmin, TTsValue::Int(1));
    // Like the first registration, 81 is an error frame for a change that was made; the plain
    // acknowledgement of the repeat shows that the rights were stored.
    EXPECT_EQ(arm1->Call(33, UpdateBody(e, tsoOwn)).ErrorCode(), 81);
    EXPECT_EQ(arm1->Call(33, UpdateBody(e, tsoOwn)).code, 0xF0);
    e.Set(tsFEmplLogin, TTsValue::Text("ADMIN"));
    EXPECT_EQ(arm1->Call(33, UpdateBody(e, tsoOwn)).ErrorCode(), 33);

    TTsRecord c = TsNewRecord(tsTContract, 2);
    // Contract 2 asks for the number of contract 1. The unique check below must give the same
    // verdict as the update.
    c.Set(tsFContrNumber, TTsValue::Text(TsCp("ЯР-2024/001")));
    EXPECT_EQ(arm1->Call(33, UpdateBody(c, tsoOwn)).ErrorCode(), 33);
    TTsWriter unique;
    unique.U8(tsTContract);
    unique.Str(TsCp("ЯР-2024/001"));
    EXPECT_EQ(arm1->Call(37, unique.Bytes()).ErrorCode(), 33);

    // People inside a vehicle: a known code is updated field by field, a new one added in key order.
    TTsRecord v = TsNewRecord(tsTVehicle, 41);
    TTsValue people;
    people.type = tsSlave;
    TTsRecord p1 = TsNewRecord(tsTPeople, 500);
    p1.Set(3001, TTsValue::Text("A"));
    p1.Set(3002, TTsValue::Text("B"));
    people.rows = {p1};
    v.Set(tsFVehPeople, people);
    ASSERT_EQ(arm1->Call(33, UpdateBody(v, tsoOwn | tsoPeople)).code, 0xF0);
    TTsRecord p0 = TsNewRecord(tsTPeople, 400);
    p0.Set(3001, TTsValue::Text("C"));
    TTsRecord p1b = TsNewRecord(tsTPeople, 500);
    p1b.Set(3012, TTsValue::Int(1));
    // The rows are sent as 500, 400 and must come out sorted. Person 500 now carries just field
    // 3012, so its 3002 can still be "B" only if the rows were merged and not replaced.
    people.rows = {p1b, p0};
    v.Set(tsFVehPeople, people);
    ASSERT_EQ(arm1->Call(33, UpdateBody(v, tsoOwn | tsoPeople)).code, 0xF0);
    auto vehicles = LoadTable(*arm1, tsTVehicle);
    auto it = std::find_if(vehicles.begin(), vehicles.end(), [](const TTsRecord& x) { return x.Key() == 41; });
    ASSERT_NE(it, vehicles.end());
    // The demo's own person of the vehicle stays beside them.
    const auto& rows = it->Find(tsFVehPeople)->rows;
    const std::vector<int32_t> keys = Keys(rows);
    // Sorted order alone is checked, plus the presence of 400 and 500, because the demo's own
    // person has a key not fixed here.
    ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    const auto p500 = std::find(keys.begin(), keys.end(), 500);
    ASSERT_NE(p500, keys.end());
    ASSERT_NE(std::find(keys.begin(), keys.end(), 400), keys.end());
    // The position in keys equals the position in rows, since Keys adds one key for each row in
    // order.
    const TTsRecord& updated = rows[size_t(p500 - keys.begin())];
    EXPECT_EQ(updated.TextOf(3002), "B");
    EXPECT_EQ(updated.IntOf(3012), 1);
    EXPECT_EQ(it->TextOf(tsFVehRegNumber), TsCp("А123ВС76")); // untouched by the partial updates
}

TEST_F(TestServerTest, LargeVehicleTableLoads)
{
    TTsOptions o;
    o.demoOptions.syntheticVehicles = 20;
    o.demoOptions.syntheticMoves = 1440;
    server->Stop();
    StartServer(o);
    auto arm1 = Admin();
    auto vehicles = LoadTable(*arm1, tsTVehicle);
    // The five vehicles ARM1 normally sees plus the 20 synthetic ones, each with 1440 points.
    ASSERT_EQ(vehicles.size(), 25u);
    const TTsRecord& last = vehicles.back();
    EXPECT_EQ(last.Key(), 1020);
    ASSERT_NE(last.Find(tsFVehMove), nullptr);
    const auto& moves = last.Find(tsFVehMove)->rows;
    ASSERT_EQ(moves.size(), 1440u);
    // Starts at 1 to compare each point with the one before it. Both keys and times must rise
    // strictly, so duplicates fail too.
    for (size_t i = 1; i < moves.size(); ++i) {
        ASSERT_LT(moves[i - 1].Key(), moves[i].Key());
        ASSERT_LT(moves[i - 1].Find(tsFMoveTime)->d, moves[i].Find(tsFMoveTime)->d);
    }
}

TEST_F(TestServerTest, StopDoesNotWaitForDelayedAnswers)
{
    // Without times= the fault is not used up. The delay of 20 s is far above the 5 s allowed for
    // Stop, so a Stop that waits it out cannot pass.
    server->AddFault(TsParseFault("delay,req=2,ms=20000"));
    auto c = Connect();
    // Sent raw because Call would wait for the delayed answer.
    c->SendRaw(TsBuildFrame(0x5F, 2, 1, {}));
    WaitSessions(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let the session reach its delay
    auto start = std::chrono::steady_clock::now();
    server->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Logging must stay useful, so ordinary bodies appear in hex, but neither a password nor its
// digest may be found in any form.
TEST_F(TestServerTest, LogShowsFramesButNoCredentials)
{
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    TTsOptions o;
    o.log = log;
    server->Stop();
    StartServer(o);
    auto c = Admin();
    TTsRecord e = TsNewRecord(tsTEmployee, 13);
    e.Set(tsFEmplPassword, TTsValue::Text("topsecret"));
    ASSERT_EQ(c->Call(33, UpdateBody(e, tsoOwn | tsoPassword)).code, 0xF0);
    // Ends the sessions that write to the log, so the text is complete and the file can be closed
    // without anyone still using it.
    server->Stop();
    std::rewind(log);
    std::string text;
    for (int ch; (ch = std::fgetc(log)) != EOF;)
        text += char(ch);
    std::fclose(log);
    // The version request shows its body: 8 bytes, the length 4 and "0.83". Identification has
    // number 3, since Open sends version, login and identification in that order.
    EXPECT_NE(text.find("req 1 (0x01) seq 1 len 8 04 00 00 00 30 2E 38 33"), std::string::npos) << text;
    EXPECT_NE(text.find("req 4 (0x04) seq 3"), std::string::npos);
    // The log prints bodies as hex pairs, so each secret is searched both as plain characters and
    // in the spaced form that TsHex gives.
    const std::string digest = TTsStore::Digest("123456");
    const std::string digestHex = TsHex(reinterpret_cast<const uint8_t*>(digest.data()), digest.size());
    for (const std::string& secret : {digest, digestHex, std::string("topsecret"),
                                      TsHex(reinterpret_cast<const uint8_t*>("topsecret"), 9)})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

// Whatever a body holds, every request gets exactly one answer and the server stays up.
TEST_F(TestServerTest, GarbageBodiesAreAnsweredNeverFatal)
{
    auto c = Admin();
    // A fixed start value gives the same sequence in each run, so a failing round can be repeated.
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a short period, so the upper half is used.
        return state >> 16;
    };
    const uint8_t codes[] = {1, 3, 4, 5, 16, 17, 21, 22, 32, 33, 34, 37, 0x55};
    const uint8_t tables[] = {1, 2, 3, 6, 7, 20, 21, 22, 23, 30, 31, 40, 100, 255};
    int answered = 0;
    for (int round = 0; round < 600; ++round) {
        uint8_t code = codes[next() % std::size(codes)];
        // Lengths run from 0 to 63; about half of the bodies that are not empty then get a table
        // id from the list, to get past the first check.
        TTsBytes body(next() % 64);
        for (auto& b : body)
            b = uint8_t(next());
        if (!body.empty() && next() % 2)
            body[0] = tables[next() % std::size(tables)];
        // In an update, byte 2 is where the record begins with its table id. Random bytes would
        // match body[0] in one case of 256, and the record would seldom be read further.
        if (code == 33 && body.size() > 2 && next() % 2)
            body[2] = body[0]; // a record of the right table more often
        // The sequence check below would catch a second answer to an earlier request, because
        // everything after it would be off by one.
        TTsAnswerFrame a = c->Call(code, body);
        ASSERT_TRUE(a.ok) << "request " << int(code) << " body " << TsHex(body);
        ASSERT_EQ(a.seq, c->Seq());
        ++answered;
        // Such an answer changes who the session is, so the known state is restored before the
        // next round.
        if (a.code == 0x83 || a.code == 0x84) { // garbage that logged in or identified: start over
            ASSERT_TRUE(c->Open("admin", "123456", "ARM1"));
        }
    }
    EXPECT_EQ(answered, 600);
    EXPECT_EQ(c->Call(2).code, 0xF0);
}

// The order of checks shows in the number: 5 means the state was judged first, 16 that the body
// was read. The same bad bytes are sent before login, after login and after identification.
TEST_F(TestServerTest, RequestsOutOfStateAreRefusedBeforeTheirBodyIsRead)
{
    // Malformed bodies: a session that may not make the request learns that, not a format error.
    auto c = Connect();
    for (uint8_t code : {4, 16, 17, 21, 22, 32, 33, 34})
        EXPECT_EQ(c->Call(code, Hex("FF FF FF")).ErrorCode(), 5) << int(code);
    EXPECT_EQ(c->Call(5, Hex("FF")).ErrorCode(), 5);   // operators exist: no registration before login
    ASSERT_TRUE(c->Call(3, TsLoginBody("admin", "123456")).ok);
    for (uint8_t code : {16, 17, 33})
        EXPECT_EQ(c->Call(code, Hex("FF FF FF")).ErrorCode(), 5) << int(code);
    // Identification is the next permitted step after a login, so here the fault in the body is
    // reported.
    EXPECT_EQ(c->Call(4, Hex("FF")).ErrorCode(), 16);   // may identify: the body is read, and is bad
    auto d = Admin();
    EXPECT_EQ(d->Call(16, Hex("FF FF FF")).ErrorCode(), 16);
}

TEST_F(TestServerTest, SilentConnectionsEndAndSessionsAreCapped)
{
    server->Stop();
    TTsOptions o;
    // Short enough for the test, yet eight times the 50 ms pause between the pings below.
    o.idleTimeoutMs = 400;
    o.maxSessions = 2;
    StartServer(o);
    auto a = Connect();
    auto b = Connect();
    // The answered pings prove that both sessions are counted before the third client connects.
    ASSERT_TRUE(a->Call(2).ok);
    ASSERT_TRUE(b->Call(2).ok);
    auto third = Connect();
    EXPECT_FALSE(third->Call(2).ok);     // closed at once: two sessions live
    // 0 is an orderly close; a reset would give ECONNRESET.
    EXPECT_EQ(third->EndError(), 0);
    // b keeps talking; a says nothing and is closed well before the client's own 3 s time-out.
    for (int i = 0; i < 12; ++i) {
        // 12 * 50 ms is 600 ms, longer than the idle limit of 400 ms. b survives only because each
        // request starts its idle time anew.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(b->Call(2).ok) << i;
    }
    EXPECT_EQ(a->EndError(), 0);
    // The place of a is free once its session is gone; connecting earlier could meet the limit of
    // two again.
    WaitSessions(1);
    auto fourth = Connect();             // a place is free again
    EXPECT_TRUE(fourth->Call(2).ok);
}

TEST_F(TestServerTest, AnnouncedBodyCostsOnlyWhatArrives)
{
    // The second number in /proc/self/statm is the count of resident pages; times the page size
    // and divided by 2^20 it gives MiB. The server runs in this process, so its memory is
    // included.
    auto residentMb = [] {
        std::ifstream statm("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1 << 20);
    };
    const double before = residentMb();
    // Eight connections announce 60 MiB each and send a few bytes of it.
    std::vector<std::unique_ptr<TTsClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(Connect());
        // The length bytes 00 00 C0 03 are 0x03C00000 = 62914560, which is 60 MiB, while four
        // bytes of body follow. Buffers sized by the announcement would come to 480 MiB.
        clients.back()->SendRaw(Hex("5F 10 01 00 00 00 C0 03 14 01 02 03"));
    }
    double peak = 0;
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Sampled for 200 ms, so memory that is taken for a moment has a chance to be seen.
        peak = std::max(peak, residentMb() - before);
    }
    EXPECT_LT(peak, 64.0) << "MiB held for bodies that never came";
    // The rest of a body arriving late, in pieces, is read as one request.
    auto c = Admin();
    TTsBytes frame = TsBuildFrame(kTsRequestMarker, 16, uint16_t(c->Seq() + 1), TableBody(1));
    // The frame was built by hand with the next number, so the counter is advanced to match.
    c->Seq()++;
    // The header goes first and the single body byte 20 ms later, so the server has to wait
    // between the two.
    c->SendRaw(TTsBytes(frame.begin(), frame.begin() + 8));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    c->SendRaw(TTsBytes(frame.begin() + 8, frame.end()));
    TTsAnswerFrame a = c->Read();
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.code, 0x90);
}

// The server shares the descriptor limit of this process, so using up the descriptors here makes
// its accept fail. The test then expects a log line and, after the limit is lifted, service for
// the same connection.
TEST_F(TestServerTest, AcceptOutOfDescriptorsTriesAgain)
{
    server->Stop();
    int logPipe[2];
    // The log goes into a pipe, so the test can wait for the message while the server runs.
    ASSERT_EQ(::pipe(logPipe), 0);
    FILE* log = ::fdopen(logPipe[1], "w");
    ASSERT_NE(log, nullptr);
    TTsOptions o;
    o.log = log;
    StartServer(o);
    // Created before the descriptors run out, because afterwards no new socket could be opened.
    // connect needs no further descriptor.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(server->Port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    // Use up every descriptor the process may have, then connect: the server's accept fails.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    // A soft limit of 512 keeps the loop below short; min avoids raising one that is already
    // lower.
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> used;
    // dup takes the lowest free number each time until none is left.
    for (int fd; (fd = ::dup(client)) >= 0;)
        used.push_back(fd);
    // Confirms that the loop stopped at the limit and not for another reason.
    ASSERT_EQ(errno, EMFILE);
    // The system completes the handshake for a listening socket before accept is called, so this
    // succeeds while the server cannot take the connection.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::string seen;
    // Waits at most 300 * 10 ms, three seconds. The message may arrive in pieces, so the text is
    // gathered and searched as a whole.
    for (int i = 0; i < 300 && seen.find("accept failed") == std::string::npos; ++i) {
        pollfd p{logPipe[0], POLLIN, 0};
        // Polled first, because read on an empty pipe would block and the bound on the loop would
        // mean nothing.
        if (::poll(&p, 1, 10) == 1) {
            char buf[256];
            const ssize_t n = ::read(logPipe[0], buf, sizeof buf);
            if (n > 0)
                seen.append(buf, size_t(n));
        }
    }
    for (int fd : used)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_NE(seen.find("accept failed: Too many open files"), std::string::npos) << seen;

    // Once descriptors are free again, the waiting connection is taken and answered.
    const TTsBytes ping = Hex("5F 02 01 00 00 00 00 00");
    // Sent on the connection made during the shortage, so an answer proves that it was kept and
    // accepted later. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    ASSERT_EQ(::send(client, ping.data(), ping.size(), MSG_NOSIGNAL), ssize_t(ping.size()));
    uint8_t answer[8] = {};
    size_t got = 0;
    // TCP may deliver the eight bytes in parts, so they are collected until complete; a time-out,
    // a close or an error ends the loop and fails the size check.
    while (got < sizeof answer) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 3000) != 1)
            break;
        const ssize_t n = ::recv(client, answer + got, sizeof answer - got, 0);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    EXPECT_EQ(got, sizeof answer);
    EXPECT_EQ(answer[0], kTsAnswerMarker);
    EXPECT_EQ(answer[1], 0xF0);
    ::close(client);
    server->Stop();
    // Also closes the write end of the pipe. The read end goes last, since flushing into a pipe
    // without a reader would raise SIGPIPE.
    std::fclose(log);
    ::close(logPipe[0]);
}
