#include "TestServer.h"
#include "TsClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TTsBytes Hex(const char* text) { return TsFromHex(text); }

TTsBytes Body(std::initializer_list<int32_t> ints, uint8_t table = 0)
{
    TTsWriter w;
    if (table)
        w.U8(table);
    for (int32_t v : ints)
        w.I32(v);
    return w.Bytes();
}

TTsBytes TableBody(uint8_t table) { return TTsBytes{table}; }

TTsBytes LockBody(uint8_t table, int32_t code) { return Body({code}, table); }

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
    while (!r.AtEnd()) {
        uint8_t t = r.U8();
        for (auto& rec : TsReadTableBlock(r, t))
            out[t].push_back(std::move(rec));
    }
    return out;
}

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
    EXPECT_EQ(a.code, 0x90);
    TTsReader r(a.body);
    return a.body.empty() ? std::vector<TTsRecord>{} : TsReadTableBlock(r, table);
}

class TestServerTest : public ::testing::Test {
protected:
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
    void TearDown() override
    {
        if (server)
            server->Stop();
    }
    std::unique_ptr<TTsClient> Connect(int timeoutMs = 3000)
    {
        return std::make_unique<TTsClient>(server->Port(), timeoutMs);
    }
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
    o.demo = false;
    o.passwords = {{"admin", "123456"}};
    server->Stop();
    StartServer(o);
    server->WithStore([](TTsStore& st) {
        TTsRecord e = TsNewRecord(tsTEmployee, 12);
        e.Set(tsFEmplLogin, TTsValue::Text("admin"));
        e.Set(tsFEmplAdmin, TTsValue::Int(1));
        e.Set(tsFEmplDeleted, TTsValue::Int(0));
        st.Put(e);
        st.SetPassword(12, "123456");
        TTsRecord c = TsNewRecord(tsTComputer, 3);
        c.Set(tsFCompName, TTsValue::Text("ARM1"));
        st.Put(c);
        TTsRecord d = TsNewRecord(tsTDeviceType, 5);
        d.Set(101, TTsValue::Text("ABC"));
        d.Set(102, TTsValue::Int(0));
        st.Put(d);
    });
    auto c = Connect();
    struct Step {
        const char* request;
        const char* answer;
    };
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
        c->SendRaw(Hex(s.request));
        TTsAnswerFrame a = c->Read();
        ASSERT_TRUE(a.ok) << s.request;
        EXPECT_EQ(TsHex(a.raw), TsHex(Hex(s.answer))) << s.request;
    }
    // The login carried "admin " with a blank: logins are trimmed. The frames were all seen.
    EXPECT_EQ(server->ReceivedFrames().size(), std::size(steps));
}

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
    c->Seq() = 2;
    EXPECT_EQ(c->Call(1, TsStrBody("0.82")).ErrorCode(), 4);

    server->Stop();
    StartServer();
    auto d = Connect();
    d->Call(1, TsStrBody("0.83"));
    d->Call(3, TsLoginBody("admin", "123456"));
    d->Seq() = 3;
    d->SendRaw(Hex("5F 04 04 00 0C 00 00 00 0C 00 00 00 04 00 00 00 41 52 4D 39"));
    EXPECT_EQ(TsHex(d->Read().raw), TsHex(Hex("5C F1 04 00 08 00 00 00 13 00 00 00 00 00 00 00")));
}

TEST_F(TestServerTest, AccessRulesBeforeLoginAndIdentification)
{
    auto c = Connect();
    struct Case {
        const char* name;
        uint8_t code;
        TTsBytes body;
        int32_t error; // 0: answered without an error
    };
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
    EXPECT_EQ(TsHex(a.body), "07 00 00 00");

    TTsRecord e = TsNewRecord(tsTEmployee, 13);
    e.Set(2301, TTsValue::Text("x"));
    TTsRecord w = TsNewRecord(tsTComputer, 7);
    w.Set(tsFCompDeleted, TTsValue::Int(1));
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
    EXPECT_EQ(Keys(LoadTable(*arm1, tsTVehicle)), (std::vector<int32_t>{-100, 41, 42, 43, 45}));
    EXPECT_EQ(Keys(LoadTable(*arm2, tsTVehicle)), (std::vector<int32_t>{-100, 42, 43, 44}));

    arm2->Close();
    WaitSessions(1);
    auto system = Connect();
    ASSERT_TRUE(system->Open("system", "sys", "ARM2"));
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
