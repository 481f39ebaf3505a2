// The data container without a server: the orders of Init and DeInit, repeated runs, the tables'
// registration, the workstation settings and Clear.
#include "DataFixture.h"

#include "domain/Kladr.h"
#include "link/Clientsettings.h"
#include "link/Iniparam.h"
#include "link/Regutils.h"

namespace {

using ContainerTest = DataFixture;

TEST_F(ContainerTest, InitMakesEveryPartAndDeInitLeavesAFreshContainer)
{
    EXPECT_EQ(parts_.Calls, (std::vector<std::string>{"styles+", "popup+", "obd+"}));
    // The order matters as well as the content: a full load requests the tables in this order.
    EXPECT_EQ(TGenericData::TableList, (std::vector<TTblId>{tiVehicle, tiComputer, tiEmployee, tiContract,
                                                            tiAutoMark, tiAutoModel, tiDeviceType,
                                                            tiEventType, tiOtherInfo}));
    EXPECT_NE(TCData::IniParam, nullptr);
    EXPECT_NE(TCData::Settings, nullptr);
    EXPECT_NE(TCData::TblDKladr, nullptr);
    EXPECT_NE(TCViewer::Viewers, nullptr);
    EXPECT_EQ(TCData::WorkMode, wmNone);
    EXPECT_TRUE(bool(TMsgHandle::OnChangesQueued)); // 0x0E00 takes the queued changes

    // Values other than the defaults are set first, so the checks after DeInit show a real reset
    // and not fields that were never touched.
    TCData::OperatorCode = 12;
    TCData::ComputerCode = 3;
    TCData::WorkMode = wmServer;
    // Forgets the calls made by Init, leaving only those of the release, which must come in the
    // reverse order.
    parts_.Calls.clear();
    TCData::DeInit();
    EXPECT_EQ(parts_.Calls, (std::vector<std::string>{"obd-", "popup-", "styles-"}));
    EXPECT_TRUE(TGenericData::TableList.empty());
    // The ids are listed by hand because TableList is already empty here and a loop over it would
    // check nothing.
    for (TTblId id : {tiVehicle, tiComputer, tiEmployee, tiContract, tiAutoMark, tiAutoModel, tiDeviceType,
                      tiEventType, tiOtherInfo})
        EXPECT_EQ(TGenericData::GetTable(id), nullptr);
    EXPECT_EQ(TCData::IniParam, nullptr);
    EXPECT_EQ(TCData::Settings, nullptr);
    EXPECT_EQ(TCData::TblDKladr, nullptr);
    EXPECT_EQ(TCData::CStyle, nullptr);
    EXPECT_EQ(TCViewer::Viewers, nullptr);
    EXPECT_EQ(TCData::GetOperator(), 0);
    EXPECT_EQ(TCData::GetComputer(), 0);
    EXPECT_EQ(TCData::WorkMode, wmNone);
    EXPECT_FALSE(TCData::IsAdmin());
    EXPECT_FALSE(bool(TMsgHandle::OnChangesQueued));

    // A released container starts again as a new one (TearDown releases the second run).
    TCData::Init();
    EXPECT_EQ(TGenericData::TableList.size(), 9u);
}

TEST_F(ContainerTest, SecondInitWithoutDeInitRaisesAndChangesNothing)
{
    TTblVehicle* vehicles = TGenericData::TblVehicle;
    EXPECT_THROW(TCData::Init(), Exception);
    // The same table object and still 9 entries, not 18, show that the second Init raised before
    // it created or registered anything.
    EXPECT_EQ(TGenericData::TblVehicle, vehicles);
    EXPECT_EQ(TGenericData::TableList.size(), 9u);
}

TEST_F(ContainerTest, SettingsComeFromTheRegistryStore)
{
    // The fixture has already run Init, and this test changes the stored settings behind it. The
    // container is therefore released, the value written, and Init run again to read it.
    TCData::DeInit();
    WriteRegStr(QStringLiteral("System"), QStringLiteral("ClientSettings"), QStringLiteral("FontHeight=-20"));
    TCData::Init();
    EXPECT_EQ(TCData::Settings->FontHeight, -20);
}

TEST_F(ContainerTest, ClearEmptiesTablesAndTheClassifierOnlyWhenAsked)
{
    // Fills a main table with a nested person record, a dictionary table and the computers, so
    // that clearing is checked for more than one kind of table.
    auto* vehicle = static_cast<TVehicle*>(TGenericData::TblVehicle->AddNewRec(41));
    TCTblVehicle::AddNewPeopleRec(vehicle, 5);
    TGenericData::TblDAutoMark->AddNewRec(2);
    TGenericData::TblComputer->AddNewRec(3);
    // The street list is put in by hand, so no classifier files are needed.
    TCData::TblDKladr->Streets.emplace(7600000100000, std::make_unique<TKladrList>());
    // Has no log because the view is only counted, never expected to be called.
    TRecordingViewer view("A", nullptr);
    TCViewer::RegisterViewer(tiVehicle, &view, foAll, 0);

    TCData::Clear(false);
    EXPECT_TRUE(TGenericData::TblVehicle->Records.empty());
    EXPECT_TRUE(TGenericData::TblDAutoMark->Records.empty());
    EXPECT_TRUE(TGenericData::TblComputer->Records.empty());
    EXPECT_EQ(TCData::TblDKladr->Streets.size(), 1u);
    // Clear removes records only: the registered view and the 9 registered tables stay, so the
    // container can be loaded again without another Init.
    EXPECT_EQ(TCViewer::Viewers->size(), 1u);
    EXPECT_EQ(TGenericData::TableList.size(), 9u);

    // The flag decides over the classifier alone; the tables are emptied with either value.
    TCData::Clear(true);
    EXPECT_TRUE(TCData::TblDKladr->Streets.empty());
}

} // namespace
