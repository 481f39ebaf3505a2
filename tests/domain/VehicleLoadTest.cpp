// The client's tables loaded from the test server over loopback, slave blocks included, compared with
// the server's own demo data record by record. The server's codec is its own, so a fault on either
// side shows up here.
#include "ServerRecords.h"
#include "TestServer.h"
#include "TsClient.h"

#include "domain/Computer.h"
#include "domain/Contract.h"
#include "domain/Dictionary.h"
#include "domain/Employee.h"
#include "domain/OtherInfo.h"
#include "domain/Vehicle.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using serverrecords::ExpectSameRecord;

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
};

// In the order the data container loads them.
const uint8_t kTables[] = {tsTVehicle, tsTComputer, tsTEmployee, tsTContract, tsTDeviceType, tsTCarMark,
                           tsTCarModel, tsTEventType, tsTOtherInfo};

TEST(VehicleLoad, EveryTableArrivesAsTheServerHoldsIt)
{
    TTsOptions o;
    o.port = 0;
    o.passwords = {{"admin", "123456"}};
    TTestServer server(o);
    ASSERT_TRUE(server.Start());
    TTsClient c(server.Port());
    ASSERT_TRUE(c.Open("admin", "123456", "ARM1"));

    TClientTables client;
    for (uint8_t id : kTables) {
        TTsAnswerFrame a = c.Call(16, {id});
        ASSERT_EQ(a.code, 0x90) << int(id);
        TChangeList changes;
        ASSERT_EQ(client.Table(id)->BufToTable(TBufCursor(a.body.data(), a.body.size()), &changes), a.body.size())
            << int(id);
    }

    size_t moves = 0, stopEvents = 0;
    server.WithStore([&](TTsStore& store) {
        for (uint8_t id : kTables) {
            TTbl* tbl = client.Table(id);
            size_t expected = 0;
            for (const auto& [code, rec] : store.Table(id)) {
                if (id == tsTVehicle) {
                    const TTsValue* comps = rec.Find(tsFVehComputers);
                    if (comps && !comps->codes.empty()
                        && std::find(comps->codes.begin(), comps->codes.end(), 3) == comps->codes.end())
                        continue; // not for ARM1
                }
                ++expected;
                const TRec* mine = tbl->GetRec(code);
                ASSERT_NE(mine, nullptr) << "table " << int(id) << " code " << code;
                ExpectSameRecord(rec, *tbl, mine, "table " + std::to_string(id) + " code " + std::to_string(code));
            }
            EXPECT_EQ(tbl->Records.size(), expected) << "table " << int(id);
        }
    });

    // What the demo promises arrived: a day of moves, stop events and people on each vehicle.
    for (const auto& [code, rec] : client.vehicles.Records) {
        const auto* v = static_cast<const TVehicle*>(rec);
        moves += v->MOVE->GetCount();
        for (const TProtRec* e : v->EVENT->GetRecords())
            stopEvents += static_cast<const TEventRec*>(e)->CODE_EVENT_TYPE == 13;
        if (code > 0) {
            EXPECT_GT(v->PEOPLE->Records.size(), 0u) << code;
        }
    }
    EXPECT_EQ(moves, 4u * 1440);
    EXPECT_EQ(stopEvents, 4u * 4);
    EXPECT_GT(client.contracts.GetRecSafe(1)->PEOPLE->Records.size(), 0u);

    // The filtered day of vehicle 42: the morning at the depot, the two far ends, the return between
    // the trips and the evening are stop items.
    TMoveList items;
    TMoveCount count;
    TDateTime from = EncodeDate(2024, 1, 1), to = from + 1;
    client.vehicles.GetMovesFilter(42, &items, from, to, &count);
    EXPECT_LT(items.size(), 400u);
    const auto stops = std::count_if(items.begin(), items.end(), [](const TMoveItem& i) { return i.FLAGS & 0x20; });
    EXPECT_EQ(stops, 5);
    EXPECT_TRUE(items.back().FLAGS & 0x20);
    EXPECT_EQ(count.Total, 1440);
}

} // namespace
