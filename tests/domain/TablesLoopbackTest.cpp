// All nine client tables loaded through the client's own link and request functions from the test
// server, in the container's order, compared field by field with the server's demo data and then
// asked what the demo is known to hold.
#include "domain/Computer.h"
#include "domain/Contract.h"
#include "domain/Dictionary.h"
#include "domain/Employee.h"
#include "domain/OtherInfo.h"
#include "domain/Vehicle.h"
#include "link/Clientrequest.h"

#include "ServerRecords.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using serverrecords::ExpectSameRecord;

// The link's state is static and shared by the whole process, so SetUp configures it fully and
// TearDown puts the mode, poster and endpoint source back.
class TablesLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TCSocket::Init();
        TCSocket::Settings() = TLinkSettings{};
        // Notifications are swallowed, so the fixture's address can stand in as an owner handle
        // below without anything being posted to it.
        TCSocket::SetPoster([](TOwnerHandle, unsigned, intptr_t, intptr_t) {});
        TTsOptions options;
        // Port 0 lets the system pick a free port, which is why the real number is asked for only
        // after Start has succeeded.
        options.port = 0;
        options.keepFrames = true;
        options.passwords = {{"admin", "123456"}};
        server_ = std::make_unique<TTestServer>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        const uint16_t port = server_->Port();
        // The port is captured by value, so the source does not depend on the local variable after
        // SetUp returns.
        TCSocket::SetEndpointSource([port] { return TLinkEndpoint{QStringLiteral("127.0.0.1"), port}; });
        ASSERT_TRUE(TCSocket::SetMode(smOn, reinterpret_cast<TOwnerHandle>(this)).IsOK());
        int op = 0, comp = 0;
        bool admin = false;
        // The steps build on each other: authorisation fills op, and identification needs it to
        // obtain the workstation code.
        ASSERT_TRUE(TCRequest::RequestAuthorisation(QStringLiteral("admin"), QStringLiteral("123456"), op, admin)
                        .IsOK());
        ASSERT_TRUE(TCRequest::RequestIdentification(op, QStringLiteral("ARM1"), comp).IsOK());
        // The visibility rule in the test is written for workstation 3, so any other code would
        // make its expectations meaningless.
        ASSERT_EQ(comp, 3);
    }
    void TearDown() override
    {
        // The link is switched off before the server stops. This also runs after a failed SetUp,
        // hence the test for a null server below.
        TCSocket::SetMode(smOff, nullptr);
        TCSocket::DeInit();
        TCSocket::SetPoster(nullptr);
        TCSocket::SetEndpointSource(nullptr);
        if (server_)
            server_->Stop();
    }
    TTsStore::TTable ServerTable(uint8_t id)
    {
        TTsStore::TTable copy;
        // Copied inside the callback, so the caller compares against a snapshot and keeps no
        // reference into the store.
        server_->WithStore([&](TTsStore& store) { copy = store.Table(id); });
        return copy;
    }

    std::unique_ptr<TTestServer> server_;
};

TEST_F(TablesLoopbackTest, AllNineTablesLoadAndMatchTheServersData)
{
    // The vehicle table first: it holds the slave definitions the contracts use.
    TTblVehicle vehicles;
    TTblComputer computers;
    TTblEmployee employees;
    TTblContract contracts;
    TTblDAutoMark marks;
    TTblDAutoModel models;
    TTblDDeviceType deviceTypes;
    TTblDEventType eventTypes;
    TTblDOtherInfo settings;
    const std::vector<std::pair<uint8_t, TPrimaryTbl*>> order = {
        {20, &vehicles}, {21, &computers}, {23, &employees}, {22, &contracts}, {2, &marks},
        {3, &models},    {1, &deviceTypes}, {6, &eventTypes}, {7, &settings},
    };
    // Drops the login frames of SetUp, leaving those caused by the table requests.
    server_->ClearReceivedFrames();
    for (const auto& [id, table] : order) {
        const TSockResult r = TCRequest::RequestTable(table);
        ASSERT_TRUE(r.IsOK()) << int(id) << ": " << r.GetText().toStdString();
    }
    std::vector<uint8_t> requested;
    // Frames with code 16 and a one-byte body are the table requests, the byte being the table
    // number. The comparison below then proves both the order and that no table was asked for
    // twice.
    for (const TTsFrame& f : server_->ReceivedFrames())
        if (f.code == 16 && f.body.size() == 1)
            requested.push_back(f.body[0]);
    EXPECT_EQ(requested, (std::vector<uint8_t>{20, 21, 23, 22, 2, 3, 1, 6, 7}));

    for (const auto& [id, table] : order) {
        const TTsStore::TTable rows = ServerTable(id);
        size_t expected = 0;
        for (const auto& [code, rec] : rows) {
            if (id == 20) {
                // What workstation 3 may see: an empty set or one that holds 3.
                const TTsValue* set = rec.Find(tsFVehComputers);
                // For example, a vehicle with the set {7} is hidden from this workstation, while
                // {3, 7}, an empty set or no set at all leaves it visible.
                const bool elsewhere = set && !set->codes.empty()
                                       && std::find(set->codes.begin(), set->codes.end(), 3) == set->codes.end();
                if (elsewhere) {
                    EXPECT_EQ(table->GetRec(code), nullptr) << "vehicle " << code << " belongs elsewhere";
                    continue;
                }
            }
            // Counts only the rows the client should hold; hidden vehicles have left the loop by
            // now.
            ++expected;
            const std::string where = "table " + std::to_string(id) + " code " + std::to_string(code);
            const TRec* mine = table->GetRec(code);
            ASSERT_NE(mine, nullptr) << where;
            ExpectSameRecord(rec, *table, mine, where);
        }
        // Guards against an empty server table, for which the loop would compare nothing and still
        // pass.
        EXPECT_GT(expected, 0u) << int(id);
        // The loop finds missing rows; this finds surplus ones.
        EXPECT_EQ(table->Records.size(), expected) << int(id);
    }

    // Spot checks of what the demo is known to hold.
    EXPECT_EQ(contracts.GetContractedInfo(contracts.GetRecSafe(1), false),
              QString::fromUtf8("Кузнецов Олег Викторович"));
    EXPECT_EQ(contracts.GetRecSafe(2)->ADDRESS->Records.size(), 1u);
    EXPECT_EQ(employees.GetName(12), QString::fromUtf8("Петров Иван Сергеевич"));
    // The password must not reach the client for any employee, whatever the server holds.
    for (const auto& [code, rec] : employees.Records)
        EXPECT_TRUE(static_cast<TEmployee*>(rec)->PASSWORD.empty()) << code;
    EXPECT_EQ(computers.GetCodeByName(QStringLiteral("arm2")), 7);
    EXPECT_EQ(settings.GetParam(128), QStringLiteral("0"));
    EXPECT_EQ(models.GetCategoryType(4), QString::fromUtf8("Грузовой автомобиль"));
    // Vehicle 45 is restricted yet loaded, so its set must contain 3; this keeps the visible side
    // of the rule covered.
    EXPECT_FALSE(vehicles.GetRecSafe(45)->CODE_COMPUTER.empty());
}

} // namespace
