// The server's catalogue and record format against the client's own table classes: the two are written
// apart, so a difference here is a fault on one side.
#include "TestServer.h"
#include "TsClient.h"

#include "domain/Computer.h"
#include "domain/Contract.h"
#include "domain/Dictionary.h"
#include "domain/Employee.h"
#include "domain/OtherInfo.h"
#include "domain/Vehicle.h"
#include "domain/VehicleLite.h"
#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One set of the client's tables, looked up by the server's table ids. Members are destroyed in
// reverse order, so vehicles, being first, outlives the other tables.
struct TClientTables {
    TTblVehicle vehicles; // first: the slave definitions live as long as it does
    TTblComputer computers;
    TTblContract contracts;
    TTblEmployee employees;
    TTblDDeviceType deviceTypes;
    TTblDAutoMark marks;
    TTblDAutoModel models;
    TTblDEventType eventTypes;
    TTblDOtherInfo otherInfo;

    // Gives the table object that records can be loaded into, or null for an id without one, which
    // includes the slave tables.
    TTbl* Table(uint8_t id)
    {
        switch (id) {
        case tsTVehicle: return &vehicles;
        case tsTComputer: return &computers;
        case tsTContract: return &contracts;
        case tsTEmployee: return &employees;
        case tsTDeviceType: return &deviceTypes;
        case tsTCarMark: return &marks;
        case tsTCarModel: return &models;
        case tsTEventType: return &eventTypes;
        case tsTOtherInfo: return &otherInfo;
        default: return nullptr;
        }
    }
    // Covers more ids than Table: the five slave tables have no object here, so their definitions
    // come from the static pointers of TTblVehicle. Other ids fall through to Table, and an
    // unknown one gives null.
    const TTblInfo* Info(uint8_t id)
    {
        switch (id) {
        case tsTPeople: return TTblVehicle::PeopleTblInfo;
        case tsTAddress: return TTblVehicle::AddressTblInfo;
        case tsTEvent: return TTblVehicle::EventTblInfo;
        case tsTMove: return TTblVehicle::MoveTblInfo;
        case tsTObd: return TTblVehicle::ObdTblInfo;
        default: return Table(id) ? Table(id)->TblInfo : nullptr;
        }
    }
};

// Each id here must have a case in Table, because the loading test uses the pointer it returns
// without a null check.
const uint8_t kMainTables[] = {tsTVehicle, tsTComputer, tsTContract, tsTEmployee, tsTDeviceType, tsTCarMark,
                               tsTCarModel, tsTEventType, tsTOtherInfo};

} // namespace

TEST(TsClientCodecTest, CatalogueEqualsTheClientsDefinitions)
{
    // Must exist before Info is asked for a slave table, and stay alive while the collected
    // pointers are used.
    TClientTables client;
    TPTblVehicleLite lite;
    const uint8_t slaves[] = {tsTPeople, tsTAddress, tsTEvent, tsTMove, tsTObd};
    std::vector<std::pair<uint8_t, const TTblInfo*>> tables;
    for (uint8_t id : kMainTables)
        tables.push_back({id, client.Info(id)});
    for (uint8_t id : slaves)
        tables.push_back({id, client.Info(id)});
    // The light vehicle table is not part of TClientTables, so its definition is taken from a
    // separate object.
    tables.push_back({tsTLightVehicle, lite.TblInfo});
    for (const auto& [id, info] : tables) {
        const TTsTableDef* mine = TsTableDef(id);
        // These are ASSERTs because the lines below dereference both pointers; a null would crash
        // the run instead of failing the test.
        ASSERT_NE(mine, nullptr) << int(id);
        ASSERT_NE(info, nullptr) << int(id);
        EXPECT_EQ(int(info->Id), int(id));
        // Equal counts are required before the loop, since k indexes both field lists. Fields are
        // paired by position, so the same fields in another order fail too.
        ASSERT_EQ(info->Fields.size(), mine->fields.size()) << "table " << int(id);
        for (size_t k = 0; k < mine->fields.size(); ++k) {
            const TTsFieldDef& a = mine->fields[k];
            const TFldDef& b = info->Fields[k];
            EXPECT_EQ(b.Id, a.id) << "table " << int(id) << " field #" << k;
            EXPECT_EQ(int(b.Type), int(a.type)) << "field " << a.id;
            EXPECT_EQ(b.Option, a.option) << "field " << a.id;
            EXPECT_EQ(b.Name.toStdString(), a.name) << "field " << a.id;
            // Sizes are compared for strings only; a different Size on another type of field
            // passes.
            if (a.type == tsString) {
                EXPECT_EQ(b.Size, a.size) << "field " << a.id;
            }
        }
    }
}

TEST(TsClientCodecTest, ClientReadsEveryTableTheServerSends)
{
    TTsOptions o;
    // Port 0 lets the system choose a free port, which server.Port() then reports, so parallel
    // runs do not collide.
    o.port = 0;
    o.passwords = {{"admin", "123456"}};
    TTestServer server(o);
    ASSERT_TRUE(server.Start());
    TTsClient c(server.Port());
    ASSERT_TRUE(c.Open("admin", "123456", "ARM1"));
    TClientTables client;
    for (uint8_t id : kMainTables) {
        TTsAnswerFrame a = c.Call(16, {id});
        ASSERT_EQ(a.code, 0x90) << int(id);
        TTsReader r(a.body);
        // The same body is decoded twice: the server's own reader supplies the expected record
        // count, then the client's table parses it from the first byte.
        size_t count = TsReadTableBlock(r, id).size();
        TTbl* t = client.Table(id);
        // The returned length must equal the whole body, so a record format that leaves bytes over
        // fails even when nothing throws.
        EXPECT_NO_THROW(EXPECT_EQ(t->BufToTable(TBufCursor(a.body.data(), a.body.size()), nullptr),
                                  a.body.size()))
            << int(id);
        EXPECT_EQ(t->Records.size(), count) << int(id);
    }
    // GetRec's result is cast down to the concrete record type, so the code must be looked up in
    // the matching table.
    auto* v = static_cast<TVehicle*>(client.vehicles.GetRec(41));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(FromCp1251(v->AUTO_REG_NUMBER), QString::fromUtf8("А123ВС76"));
    EXPECT_EQ(v->CODE_CONTRACT, 1);
    EXPECT_EQ(std::vector<int32_t>(v->CODE_COMPUTER.begin(), v->CODE_COMPUTER.end()), std::vector<int32_t>{3});
    auto* e = static_cast<TEmployee*>(client.employees.GetRec(12));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ADMINACCESS, 1);
    // The account logs in with a password, yet the employee record must reach the client with that
    // field empty.
    EXPECT_TRUE(e->PASSWORD.empty());

    // And the server takes what the client writes: an update of the vehicle with its workstation set.
    v->NAME = ToCp1251(QString::fromUtf8("Такси 14"));
    TStream s;
    // The update body starts with two single bytes, the table id and a zero, and the client's
    // serialised record follows.
    s.WriteValue(uint8_t(tsTVehicle));
    s.WriteValue(uint8_t(0));
    client.vehicles.RecToStream(v, &s, foMain | foComputer, nullptr, rtAll);
    TTsAnswerFrame a = c.Call(33, s.Bytes());
    EXPECT_EQ(a.code, 0xF0) << a.ErrorCode();
    // Fetches the changes over the same connection that made the update, so the sender must be
    // given its own change as well.
    TTsAnswerFrame changes = c.Call(17);
    ASSERT_EQ(changes.code, 0x90);
    TTsReader r(changes.body);
    // Reading the id moves r past it; unlike the answers to request 16, the table block starts one
    // byte into this body.
    ASSERT_EQ(r.U8(), tsTVehicle);
    EXPECT_NO_THROW(client.vehicles.BufToTable(TBufCursor(r.Here(), r.Left()), nullptr));
    // The record is looked up again by its code instead of through v, so the check does not depend
    // on the old pointer surviving BufToTable.
    EXPECT_EQ(FromCp1251(static_cast<TVehicle*>(client.vehicles.GetRec(41))->NAME),
              QString::fromUtf8("Такси 14"));
}
