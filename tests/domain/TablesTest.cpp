// Table definitions field for field, the record factories and lookups, and the lifetime of the
// shared slave definitions.
#include "domain/Computer.h"
#include "domain/Contract.h"
#include "domain/Dictionary.h"
#include "domain/Employee.h"
#include "domain/OtherInfo.h"
#include "domain/Vehicle.h"
#include "domain/VehicleLite.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// "id,name,type,size,option" per field, in definition order, as the tables' field lists give them.
QString Describe(const TTblInfo& info)
{
    // One "id,name,type,size,option" entry goes in for each field, with the type and option enums
    // turned to int so that a mismatch prints as readable numbers. The first field of COMPUTER,
    // for example, becomes "2100,CODE_COMPUTER,1,0,1".
    QStringList parts;
    for (const TFldDef& f : info.Fields)
        parts << QStringLiteral("%1,%2,%3,%4,%5").arg(f.Id).arg(f.Name).arg(int(f.Type)).arg(f.Size)
                     .arg(int(f.Option));
    // The entries stay in the order of info.Fields, so two swapped definitions fail the comparison
    // just as a changed size does.
    return parts.join(u'|');
}

// One expected definition. The texts are UTF-8 literals that the test turns into QString before
// comparing.
struct TDefCase {
    const char* table;
    // A function and not a pointer: the cases are listed before the suite has built its tables, so
    // the address can be looked up only when the test body runs.
    std::function<const TTblInfo*()> info;
    int id;
    const char* name;
    const char* description;
    const char* key;
    const char* fields;
};

// GoogleTest finds this by argument type and prints the table name; without it a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const TDefCase& c, std::ostream* os) { *os << c.table; }

// All definition cases read one shared set of tables, since they only look at the field lists and
// change nothing.
class DefinitionTest : public ::testing::TestWithParam<TDefCase> {
protected:
    // Built once, before the first case. It must be gone again after the last one: a vehicle table
    // left alive here would keep the slave definitions set, and SlaveDefinitions expects to find
    // them null when run in the same process.
    static void SetUpTestSuite() { tables = new Tables; }
    static void TearDownTestSuite()
    {
        delete tables;
        tables = nullptr;
    }

public:
    // Public because the case lambdas below stand outside the class and read it through T::tables.
    // Members are destroyed in reverse order, so vehicles goes last and the slave definitions
    // outlast the other tables.
    struct Tables {
        TTblVehicle vehicles;  // first: it makes the slave definitions
        TTblComputer computers;
        TTblEmployee employees;
        TTblContract contracts;
        TTblDDeviceType deviceTypes;
        TTblDAutoMark marks;
        TTblDAutoModel models;
        TTblDEventType eventTypes;
        TTblDOtherInfo settings;
        TPTblVehicleLite lite;
    };
    // Static so that the captureless lambdas can reach it; null outside the life of the suite.
    static Tables* tables;
};
DefinitionTest::Tables* DefinitionTest::tables = nullptr;

// Compares the table's own data first, then the whole field list as one string, then the rule that
// the first field is the integer key.
TEST_P(DefinitionTest, FieldForField)
{
    const TDefCase& c = GetParam();
    const TTblInfo* info = c.info();
    // Stops here on null, because the next lines read through the pointer.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(int(info->Id), c.id);
    EXPECT_EQ(info->Name, QString::fromUtf8(c.name));
    EXPECT_EQ(info->Description, QString::fromUtf8(c.description));
    EXPECT_EQ(info->KeyName, QString::fromUtf8(c.key));
    EXPECT_EQ(Describe(*info), QString::fromUtf8(c.fields));
    // front() on an empty list is undefined, so an empty definition has to end the test before the
    // key checks.
    ASSERT_FALSE(info->Fields.empty());
    EXPECT_EQ(info->Fields.front().Name, info->KeyName);
    EXPECT_EQ(info->Fields.front().Type, ftInt);
}

using T = DefinitionTest;
// The order within each string is the definition order, not the id order: in OBJECT, 2015 follows
// 2017 and 2050 comes last. VehicleLite has the same table name and field ids as Vehicle but its
// own table id, 100. The space at the end of PASSPORT_GIVEN is part of the expected name, so
// trimming it fails the People case. The last lambda makes the table the test name, so those names
// must be unique and hold letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Tables, DefinitionTest, ::testing::Values(
    TDefCase{"Vehicle", [] { return T::tables->vehicles.TblInfo; }, 20, "OBJECT", "транспортных средств",
        "CODE_OBJECT",
        "2000,CODE_OBJECT,1,0,1|2001,CODE_DEVICE_TYPE,7,0,1|2002,NAME,4,100,1|2003,INFO,4,256,1|"
        "2005,SERIAL_NUMBER,4,20,1|2006,FIRMWARE_VERSION,4,20,1|2007,CODE_ADDRESS,7,0,1|"
        "2008,CODE_CONTRACT,7,0,1|2009,DATE_REGISTRATION,3,0,1|2010,CODE_AUTO_MODEL,7,0,1|"
        "2011,AUTO_COLOR,4,24,1|2012,AUTO_REG_NUMBER,4,10,1|2013,AUTO_VIN,4,17,1|2014,FUEL_TYPE,1,0,1|"
        "2016,ANSWERABLE,7,0,1|2017,SERVER_CMD,4,2048,1|2015,DELETED,1,0,1|2051,EVENT,9,0,2|"
        "2052,ADDRESS,9,0,64|2053,OBD,9,0,8|2054,PEOPLE,9,0,16|2055,MOVE,9,0,4|2050,CODE_COMPUTER,6,0,32"},
    TDefCase{"Computer", [] { return T::tables->computers.TblInfo; }, 21, "COMPUTER", "компьютеров",
        "CODE_COMPUTER", "2100,CODE_COMPUTER,1,0,1|2101,NAME,4,20,1|2103,DELETED,1,0,1"},
    TDefCase{"Contract", [] { return T::tables->contracts.TblInfo; }, 22, "CONTRACT", "контрактов",
        "CODE_CONTRACT",
        "2200,CODE_CONTRACT,1,0,1|2201,DATE_DEAL,3,0,1|2217,DATE_START,3,0,1|2214,CONTRACT_NUMBER,4,18,1|"
        "2202,COMPANY_NAME,4,128,1|2203,PHONE,4,40,1|2205,CODE_ADDRESS,7,0,1|2210,ACCOUNT,4,20,1|"
        "2206,ACCOUNT_BANK,4,60,1|2211,CORR_ACCOUNT,4,20,1|2207,CORR_BANK,4,60,1|2208,BIK,4,10,1|"
        "2209,INN,4,12,1|2212,OKPO,4,12,1|2213,OKONH,4,12,1|2215,INFO,4,256,1|2216,DELETED,1,0,1|"
        "2250,ADDRESS,9,0,64|2251,PEOPLE,9,0,16"},
    TDefCase{"Employee", [] { return T::tables->employees.TblInfo; }, 23, "EMPLOYEE", "персонала",
        "CODE_EMPLOYEE",
        "2300,CODE_EMPLOYEE,1,0,1|2301,NAME,4,20,1|2302,LAST_NAME,4,20,1|2303,THIRD_NAME,4,20,1|"
        "2304,TITLE,4,20,1|2305,PHONE,4,40,1|2306,LOGIN,4,15,1|2307,PASSWORD,4,32,8192|"
        "2308,ADMINACCESS,1,0,1|2309,DELETED,1,0,1"},
    TDefCase{"DeviceType", [] { return T::tables->deviceTypes.TblInfo; }, 1, "DEVICE_TYPE", "типов устройств",
        "CODE_DEVICE_TYPE", "100,CODE_DEVICE_TYPE,1,0,1|101,VALUE,4,64,1|102,DELETED,1,0,1"},
    TDefCase{"AutoMark", [] { return T::tables->marks.TblInfo; }, 2, "AUTO_MARK", "марок автомобилей",
        "CODE_AUTO_MARK", "200,CODE_AUTO_MARK,1,0,1|201,VALUE,4,64,1|202,DELETED,1,0,1"},
    TDefCase{"AutoModel", [] { return T::tables->models.TblInfo; }, 3, "AUTO_MODEL", "моделей автомобилей",
        "CODE_AUTO_MODEL",
        "300,CODE_AUTO_MODEL,1,0,1|301,CODE_AUTO_MARK,7,0,1|302,VALUE,4,64,1|304,CATEGORY,4,6,1|"
        "303,DELETED,1,0,1"},
    TDefCase{"EventType", [] { return T::tables->eventTypes.TblInfo; }, 6, "EVENT_TYPE", "типов событий",
        "CODE_EVENT_TYPE", "600,CODE_EVENT_TYPE,1,0,1|601,VALUE,4,64,1|602,DELETED,1,0,1"},
    TDefCase{"OtherInfo", [] { return T::tables->settings.TblInfo; }, 7, "OTHER_INFO", "настроек",
        "CODE_OTHER_INFO", "700,CODE_OTHER_INFO,1,0,1|701,VALUE,4,256,1|702,DELETED,1,0,1"},
    TDefCase{"VehicleLite", [] { return T::tables->lite.TblInfo; }, 100, "OBJECT", "транспортных средств",
        "CODE_OBJECT",
        "2000,CODE_OBJECT,1,0,1|2002,NAME,4,100,1|2010,CODE_AUTO_MODEL,7,0,1|2012,AUTO_REG_NUMBER,4,10,1|"
        "2015,DELETED,1,0,1"},
    TDefCase{"People", [] { return (const TTblInfo*)TTblVehicle::PeopleTblInfo; }, 30, "PEOPLE", "людей",
        "CODE_PEOPLE",
        "3000,CODE_PEOPLE,1,0,1|3001,FIRST_NAME,4,20,1|3002,LAST_NAME,4,20,1|3003,THIRD_NAME,4,20,1|"
        "3005,INFO,4,256,1|3004,STATUS,1,0,1|3006,WORK_PHONE,4,40,1|3007,HOME_PHONE,4,40,1|"
        "3008,MOBILE_PHONE,4,40,1|3011,CODE_ADDRESS,7,0,1|3009,CODE_OBJECT,7,0,1|3010,CODE_CONTRACT,7,0,1|"
        "3013,PASSPORT,4,20,1|3014,PASSPORT_GIVEN ,4,128,1|3012,DELETED,1,0,1"},
    TDefCase{"Address", [] { return (const TTblInfo*)TTblVehicle::AddressTblInfo; }, 31, "ADDRESS", "адресов",
        "CODE_ADDRESS",
        "3100,CODE_ADDRESS,1,0,1|3101,STREET_KLADR,8,0,1|3102,BUILDING_NUMBER,4,20,1|3103,BOX_NUMBER,4,10,1|"
        "3104,PORCH,4,10,1|3105,FLOOR_NUM,4,10,1|3106,LOCK_CODE,4,50,1|3107,ALTER_ADR,4,512,1|3108,X,2,0,1|"
        "3109,Y,2,0,1|3111,DELETED,1,0,1"},
    TDefCase{"Event", [] { return (const TTblInfo*)TTblVehicle::EventTblInfo; }, 40, "EVENT", "протокола",
        "CODE_EVENT",
        "4000,CODE_EVENT,1,0,1|4001,NUMBER,1,0,1|4006,EXT_NUMBER,1,0,1|4002,TEXT,4,256,1|"
        "4003,TIME_EVENT,3,0,1|4005,CODE_EVENT_TYPE,7,0,1"},
    TDefCase{"Move", [] { return (const TTblInfo*)TTblVehicle::MoveTblInfo; }, 41, "MOVE", "передвижений",
        "CODE_MOVE",
        "4100,CODE_MOVE,1,0,1|4102,MOVE_TIME,3,0,1|4103,X,2,0,1|4104,Y,2,0,1|4105,SPEED,2,0,1|"
        "4106,DIRECTION,2,0,1|4107,HEIGHT,2,0,1|4108,MISTAKE,2,0,1|4110,FLAGS,1,0,1"},
    TDefCase{"Obd", [] { return (const TTblInfo*)TTblVehicle::ObdTblInfo; }, 42, "OBD", "значений параметров",
        "CODE_OBD", "4200,CODE_OBD,1,0,1|4202,INFO_TIME,3,0,1|4203,PARAMETER_TYPE,7,0,1|4204,VALUE,10,64,1"}),
    [](const ::testing::TestParamInfo<TDefCase>& p) { return std::string(p.param.table); });

// Walks the full vehicle definition and not the light one, so a field added to the vehicle is
// expected to be unknown to the light table until it is named in the list below.
TEST(LightVehicleTable, AnswersTheVehicleIdsItHoldsAndNullForTheRest)
{
    TTblVehicle vehicles;
    TPTblVehicleLite lite;
    EXPECT_EQ(lite.GetID(), 100);
    EXPECT_EQ(lite.GetDescription(), vehicles.GetDescription());
    for (const TFldDef& full : vehicles.TblInfo->Fields) {
        const TFldDef* short_ = lite.GetFldDef(full.Id, 0);
        // The five ids of the light definition: key, name, model, registration number and deleted
        // flag.
        const bool held = full.Id == 2000 || full.Id == 2002 || full.Id == 2010 || full.Id == 2012 ||
                          full.Id == 2015;
        // A field that is not held must give null and not throw; the loop then moves on, as there
        // is nothing to compare.
        if (!held) {
            EXPECT_EQ(short_, nullptr) << full.Id;
            continue;
        }
        // For the held fields name, type and size must match the full table. The option is
        // compared in FieldForField, not here.
        ASSERT_NE(short_, nullptr) << full.Id;
        EXPECT_EQ(short_->Name, full.Name);
        EXPECT_EQ(short_->Type, full.Type);
        EXPECT_EQ(short_->Size, full.Size);
    }
}

// Registration happens in the constructors, so building the tables in a known order gives a known
// tail of the id list.
TEST(PrimaryTables, RegisterTheirIdsButTheLightTableDoesNot)
{
    // Taken by reference: a copy would not see the ids added below.
    auto& ids = PrimaryTableIds();
    // Tables built by earlier tests may already be in the list, so only what is added from here on
    // is compared.
    const size_t before = ids.size();
    {
        // The block ends the tables' lives before the check, so the test also needs the ids to
        // stay registered once their tables are gone.
        TTblVehicle vehicles;
        TTblDDeviceType a;
        TTblDAutoMark b;
        TTblDAutoModel c;
        TTblDEventType d;
        TTblDOtherInfo e;
        TPTblVehicleLite lite;
    }
    // Six ids for seven tables, in order of construction: the light table, built last, adds none.
    const std::vector<TTblId> added(ids.begin() + before, ids.end());
    EXPECT_EQ(added, (std::vector<TTblId>{tiVehicle, tiDeviceType, tiAutoMark, tiAutoModel, tiEventType,
                                          tiOtherInfo}));
}

// code 0 at creation, and a code the table does not hold.
struct TFactoryCase {
    const char* table;
    // Makes a fresh table for each run. For People and Address it also delays reading the shared
    // definition until the fixture's vehicle table has set it.
    std::function<std::unique_ptr<TTbl>()> make;
    const char* createText;
    const char* missingText;  // followed by the code; empty: GetRecSafe gives null
};

void PrintTo(const TFactoryCase& c, std::ostream* os) { *os << c.table; }

class FactoryTest : public ::testing::TestWithParam<TFactoryCase> {
protected:
    // Unused by name but needed: it sets the slave definitions that the People, Address, Contract
    // and Vehicle cases depend on. As a fixture member it outlives the table made in the test
    // body.
    TTblVehicle vehicles;
};

// The same contract for each record table: code 0 is refused, a missing code is reported in the
// table's own words or as null, a stored code is copied and an unknown one gives a new record.
TEST_P(FactoryTest, TextsAndCopies)
{
    const TFactoryCase& c = GetParam();
    std::unique_ptr<TTbl> tbl = c.make();
    // The call is expected to throw, so the delete is reached only when the check fails and a
    // record did come back.
    EXPECT_EQ(MessageOf([&] { delete tbl->CreateRecInstance(0); }),
              QStringLiteral("Не задан первичный ключ при создании ") + QString::fromUtf8(c.createText));
    // Tests the first character, so an empty text picks the null branch. OtherInfo is the one case
    // that takes it.
    if (*c.missingText)
        EXPECT_EQ(MessageOf([&] { tbl->GetRecSafe(77); }), QString::fromUtf8(c.missingText) + "77");
    else
        EXPECT_EQ(tbl->GetRecSafe(77), nullptr);

    // A stored code gives an independent copy of the stored record.
    TRec* stored = tbl->AddNewRec(5);
    // A new record has Deleted 0, so setting 1 lets the checks below tell a real copy from a
    // record that merely carries the right code.
    stored->Deleted = 1;
    // The lookup returns the stored record itself, and the deleted flag does not hide it.
    EXPECT_EQ(tbl->GetRecSafe(5), stored);
    // The caller owns what CreateRecInstance returns, unlike the records from AddNewRec and
    // GetRecSafe, which stay with the table.
    std::unique_ptr<TBaseRec> copy(tbl->CreateRecInstance(5));
    auto* copied = dynamic_cast<TRec*>(copy.get());
    ASSERT_NE(copied, nullptr);
    // If the factory handed out the stored record, the unique_ptr would delete it from under the
    // table.
    EXPECT_NE(copied, stored);
    // Compares the dynamic types: a copy made as a plain TRec would pass the cast above but lose
    // the derived fields.
    EXPECT_EQ(typeid(*copied), typeid(*stored));
    EXPECT_EQ(copied->Code, 5);
    EXPECT_EQ(copied->Deleted, 1);
    // Code -50 is not stored, so this takes the other path: a new record with the code asked for.
    // Negative codes are accepted here; zero is the one refused.
    std::unique_ptr<TBaseRec> fresh(tbl->CreateRecInstance(-50));
    EXPECT_EQ(fresh->Code, -50);
}

// VehicleLite names TVehicle when the key is missing, just as Vehicle does, but reports a missing
// row in words of its own.
INSTANTIATE_TEST_SUITE_P(Tables, FactoryTest, ::testing::Values(
    TFactoryCase{"Vehicle", [] { return std::make_unique<TTblVehicle>(); }, "TVehicle",
                 "Несуществующее транспортное средство "},
    TFactoryCase{"Computer", [] { return std::make_unique<TTblComputer>(); }, "TComputer",
                 "Несуществующий компьютер "},
    TFactoryCase{"Contract", [] { return std::make_unique<TTblContract>(); }, "TContract",
                 "Несуществующий договор "},
    TFactoryCase{"Employee", [] { return std::make_unique<TTblEmployee>(); }, "TEmployee",
                 "Несуществующий сотрудник "},
    TFactoryCase{"People", [] { return std::make_unique<TTblPeople>(TTblVehicle::PeopleTblInfo); }, "TPeople",
                 "Несуществующий человек "},
    TFactoryCase{"Address", [] { return std::make_unique<TTblAddress>(TTblVehicle::AddressTblInfo); },
                 "TAddress", "Несуществующий адрес "},
    TFactoryCase{"AutoMark", [] { return std::make_unique<TTblDAutoMark>(); }, "TDAutoMark",
                 "Несуществующая марка автомобиля "},
    TFactoryCase{"AutoModel", [] { return std::make_unique<TTblDAutoModel>(); }, "TDAutoModel",
                 "Несуществующая модель автомобиля "},
    TFactoryCase{"DeviceType", [] { return std::make_unique<TTblDDeviceType>(); }, "TDDeviceType",
                 "Несуществующий тип устройства "},
    TFactoryCase{"EventType", [] { return std::make_unique<TTblDEventType>(); }, "TDEventType",
                 "Несуществующий тип события "},
    TFactoryCase{"OtherInfo", [] { return std::make_unique<TTblDOtherInfo>(); }, "TDOtherInfo", ""},
    TFactoryCase{"VehicleLite", [] { return std::make_unique<TPTblVehicleLite>(); }, "TVehicle",
                 "Несуществующее псевдо-транспортное средство "}),
    [](const ::testing::TestParamInfo<TFactoryCase>& p) { return std::string(p.param.table); });

// Event, move and OBD tables are built on a definition passed in, so the vehicle table has to be
// declared first: it creates the definitions and, being destroyed last, keeps them alive for the
// other three.
TEST(ProtocolFactories, CreateTheirOwnRecords)
{
    TTblVehicle vehicles;
    TTblEvent events(TTblVehicle::EventTblInfo);
    TTblMove moves(TTblVehicle::MoveTblInfo);
    TTblObd obd(TTblVehicle::ObdTblInfo);
    EXPECT_EQ(MessageOf([&] { delete events.CreateRecInstance(0); }),
              QStringLiteral("Не задан первичный ключ при создании TEventRec"));
    EXPECT_EQ(MessageOf([&] { delete moves.CreateRecInstance(0); }),
              QStringLiteral("Не задан первичный ключ при создании TMove"));
    EXPECT_EQ(MessageOf([&] { delete obd.CreateRecInstance(0); }),
              QStringLiteral("Не задан первичный ключ при создании TObd"));
    // No cast is needed here or for the event below: the factory's return type already fits the
    // specific record.
    std::unique_ptr<TOBD> value(obd.CreateRecInstance(3));
    EXPECT_EQ(value->Code, 3);
    EXPECT_EQ(value->Time, 0.0);
    EXPECT_EQ(value->VALUE.Count, 0);
    // The value buffer starts out filled with the character '0' and not with zero bytes; index 63
    // is the last of its 64 places.
    EXPECT_EQ(value->VALUE.Data[63], '0');
    std::unique_ptr<TEventRec> event(events.CreateRecInstance(4));
    EXPECT_EQ(event->Code, 4);
    EXPECT_TRUE(event->TEXT.empty());
}

// No vehicle table is needed, because a workstation record can be built without the slave
// definitions.
TEST(Workstations, CopyKeepsOnlyTheTableFields)
{
    TTblComputer computers;
    auto* stored = static_cast<TComputer*>(computers.AddNewRec(3));
    stored->NAME = "WS";
    // EmployeeCode is not among the fields of COMPUTER (code, name, deleted), so the copy must
    // come back with the default 0 instead of 12.
    stored->EmployeeCode = 12;
    std::unique_ptr<TComputer> copy(computers.CreateRecInstance(3));
    EXPECT_EQ(copy->NAME, "WS");
    EXPECT_EQ(copy->EmployeeCode, 0);
    EXPECT_EQ(copy->Connection, nullptr);
}

// GetValue differs from a plain lookup in two ways: it converts the stored text and it throws when
// the row is missing.
TEST(Dictionaries, ValueOfAMissingRowFailsInTheTablesOwnWords)
{
    TTblDEventType types;
    // The row holds single-byte text, five bytes for five letters; GetValue is what turns it into
    // a QString.
    static_cast<TDictRec*>(types.AddNewRec(12))->VALUE = "\xCA\xEE\xED\xE5\xF6";
    EXPECT_EQ(types.GetValue(12), QStringLiteral("Конец"));
    EXPECT_EQ(MessageOf([&] { types.GetValue(13); }), QStringLiteral("Несуществующий тип события 13"));
}

// The row is added first, so the refusal cannot come from a missing record: GetRecSafe rejects
// code -1 even when the table holds it, and with a different text.
TEST(Contracts, SystemContractIsRefused)
{
    // A contract record builds address and people tables in its constructor, so AddNewRec would
    // throw without the definitions this table sets up.
    TTblVehicle vehicles;
    TTblContract contracts;
    contracts.AddNewRec(-1);
    EXPECT_EQ(MessageOf([&] { contracts.GetRecSafe(-1); }),
              QStringLiteral("Попытка обращения к системному договору"));
}

// The copy has to be deep: the same rows in both slave tables, but as separate objects that can be
// changed without touching the stored contract.
TEST(Contracts, CopyCarriesItsAddressesAndPeople)
{
    TTblVehicle vehicles;
    TTblContract contracts;
    auto* stored = static_cast<TContract*>(contracts.AddNewRec(6));
    stored->CONTRACT_NUMBER = "N-6";
    static_cast<TAddressRec*>(stored->ADDRESS->AddNewRec(4))->ALTER_ADR = "Street";
    static_cast<TPeople*>(stored->PEOPLE->AddNewRec(5))->STATUS = psContracted;

    std::unique_ptr<TContract> copy(contracts.CreateRecInstance(6));
    EXPECT_EQ(copy->CONTRACT_NUMBER, "N-6");
    ASSERT_NE(copy->ADDRESS->GetRec(4), nullptr);
    // Equal pointers would mean that two tables own one record, and the erase further down would
    // take it from both.
    EXPECT_NE(copy->ADDRESS->GetRec(4), stored->ADDRESS->GetRec(4));
    EXPECT_EQ(copy->GetTblAddress()->GetRecSafe(4)->ALTER_ADR, "Street");
    ASSERT_NE(copy->PEOPLE->GetRec(5), nullptr);
    EXPECT_EQ(copy->GetTblPeople()->GetRecSafe(5)->STATUS, psContracted);

    // The copy is edited on its own.
    copy->ADDRESS->EraseRec(4);
    EXPECT_NE(stored->ADDRESS->GetRec(4), nullptr);
}

// The flag changes the wording only: false gives the general text, true says that a message came
// from the unknown vehicle. The code asked for ends both texts.
TEST(Vehicles, GetSafeVehicleNamesTheSource)
{
    TTblVehicle vehicles;
    EXPECT_EQ(MessageOf([&] { vehicles.GetSafeVehicle(0, false); }),
              QStringLiteral("Несуществующее транспортное средство 0"));
    EXPECT_EQ(MessageOf([&] { vehicles.GetSafeVehicle(8, true); }),
              QStringLiteral("Сообщение от несуществующего транспортного средства 8"));
}

// Appends one event the way rows arrive: as a table block.
void AppendEvent(TTblEvent& events, int32_t code)
{
    // The code doubles as the time, so a later check can tell from Time which row it has: event 11
    // carries 11.0.
    TEventRec rec(code);
    rec.TEXT = "E";
    rec.Time = code;
    TStream s;
    // A table block starts with its row count as a 32-bit number. The typed variable fixes that
    // width.
    const int32_t one = 1;
    s.WriteValue(one);
    events.RecToStream(&rec, &s, foMain, nullptr, rtAll);
    // The cursor points into the stream's own memory, so the stream must live and stay unchanged
    // until the read is done.
    events.BufToTable(TBufCursor(s.Memory(), size_t(s.Size())));
}

// Beyond the record's own fields, a copy must bring the workstation set and the rows of its slave
// tables, the events included, as separate objects.
TEST(Vehicles, CopyCarriesEverySlaveTable)
{
    TTblVehicle vehicles;
    auto* stored = static_cast<TVehicle*>(vehicles.AddNewRec(9));
    stored->NAME = "Truck";
    stored->CODE_COMPUTER = {2, 3};
    stored->ADDRESS->AddNewRec(4);
    stored->PEOPLE->AddNewRec(5);
    AppendEvent(*stored->EVENT, 10);
    AppendEvent(*stored->EVENT, 11);

    std::unique_ptr<TVehicle> copy(vehicles.CreateRecInstance(9));
    EXPECT_EQ(copy->NAME, "Truck");
    EXPECT_EQ(copy->CODE_COMPUTER, (TCodes{2, 3}));
    ASSERT_NE(copy->ADDRESS->GetRec(4), nullptr);
    EXPECT_NE(copy->ADDRESS->GetRec(4), stored->ADDRESS->GetRec(4));
    ASSERT_NE(copy->PEOPLE->GetRec(5), nullptr);
    // Stops the test on a wrong count, since the lines below index rows 0 and 1.
    ASSERT_EQ(copy->EVENT->GetCount(), 2u);
    EXPECT_NE(copy->EVENT->GetRecords()[0], stored->EVENT->GetRecords()[0]);
    EXPECT_EQ(static_cast<TEventRec*>(copy->EVENT->GetRecords()[1])->TEXT, "E");
    // Also shows that the order of the events is kept: the second row is the one added second,
    // with code and time 11.
    EXPECT_EQ(copy->EVENT->GetRecords()[1]->Time, 11.0);
    EXPECT_EQ(stored->EVENT->GetCount(), 2u);

    // A table copied onto itself keeps its rows.
    stored->EVENT->CopyFromTable(stored->EVENT);
    *stored->ADDRESS = *stored->ADDRESS;
    // A self-copy that cleared the target first would leave no rows, and one that merely appended
    // would leave four.
    EXPECT_EQ(stored->EVENT->GetCount(), 2u);
    EXPECT_NE(stored->ADDRESS->GetRec(4), nullptr);
}

// Checks what the record constructors fill in, with the clock pinned so that dates taken from the
// current time can be compared exactly.
TEST(Records, ConstructorDefaults)
{
    SetTestClock(45300.25);
    {
        // Kept in an inner block and declared before the records, so that the definitions exist
        // while v and c build their slave tables and are still there when these are destroyed.
        TTblVehicle vehicles;
        TVehicle v;
        EXPECT_EQ(v.DATE_REGISTRATION, 45300.25);
        EXPECT_EQ(v.Code, 0);
        EXPECT_EQ(v.Deleted, 0);
        EXPECT_TRUE(v.CODE_COMPUTER.empty());
        ASSERT_NE(v.EVENT, nullptr);
        // The pointers themselves are compared: each slave table refers to the one shared
        // definition, not to a copy of it.
        EXPECT_EQ(v.EVENT->TblInfo, TTblVehicle::EventTblInfo);
        EXPECT_EQ(v.OBD->TblInfo, TTblVehicle::ObdTblInfo);
        EXPECT_EQ(v.MOVE->TblInfo, TTblVehicle::MoveTblInfo);
        EXPECT_EQ(v.GetTblAddress()->TblInfo, TTblVehicle::AddressTblInfo);
        EXPECT_EQ(v.GetTblPeople()->TblInfo, TTblVehicle::PeopleTblInfo);
        TContract c;
        EXPECT_EQ(c.DATE_DEAL, 45300.25);
        EXPECT_EQ(c.DATE_START, 45300.25);
        EXPECT_EQ(c.GetTblAddress()->TblInfo, TTblVehicle::AddressTblInfo);
        EXPECT_EQ(c.GetTblPeople()->TblInfo, TTblVehicle::PeopleTblInfo);
    }
    ResetTestClock();
    // The vehicle table is gone by now; workstation and model records have no slave tables and can
    // be built without it.
    TComputer comp;
    EXPECT_EQ(comp.Connection, nullptr);
    EXPECT_EQ(comp.EmployeeCode, 0);
    TDAutoModel model;
    EXPECT_EQ(model.CODE_AUTO_MARK, 0);
    EXPECT_TRUE(model.CATEGORY.empty());
    EXPECT_EQ(TOBD::ValueMaxSize, 64);
}

// The five definitions are static pointers, set by the first vehicle table and cleared with the
// last. The test follows them from null to shared, back to null, and up again.
TEST(SlaveDefinitions, LiveExactlyWhileAVehicleTableDoes)
{
    // Holds only if no other vehicle table is alive in the process at this point.
    EXPECT_EQ(TTblVehicle::EventTblInfo, nullptr);
    EXPECT_EQ(TTblVehicle::AddressTblInfo, nullptr);
    EXPECT_EQ(TTblVehicle::ObdTblInfo, nullptr);
    EXPECT_EQ(TTblVehicle::PeopleTblInfo, nullptr);
    EXPECT_EQ(TTblVehicle::MoveTblInfo, nullptr);
    // Without them a vehicle or contract record cannot build its slave tables.
    EXPECT_EQ(MessageOf([] { TVehicle v; }), QStringLiteral("Не задан описатель полей таблицы"));
    EXPECT_EQ(MessageOf([] { TContract c; }), QStringLiteral("Не задан описатель полей таблицы"));

    {
        // Only the first definition there: the event table already made must not leak.
        TTblEventInfo onlyEvents;
        // Set by hand, with no vehicle table, so that the constructor gets past the first slave
        // table and fails at a later one.
        TTblVehicle::EventTblInfo = &onlyEvents;
        EXPECT_EQ(MessageOf([] { TVehicle v; }), QStringLiteral("Не задан описатель полей таблицы"));
        // onlyEvents lives on the stack. Left in place, the pointer would dangle after the block,
        // and the next vehicle table would take the definitions for already made.
        TTblVehicle::EventTblInfo = nullptr;
    }

    // Held by pointer so that the test can choose the moment it is destroyed.
    auto first = std::make_unique<TTblVehicle>();
    TTblEventInfo* events = TTblVehicle::EventTblInfo;
    ASSERT_NE(events, nullptr);
    ASSERT_NE(TTblVehicle::MoveTblInfo, nullptr);
    {
        // A second table reuses them, and its end does not pull them from under the first.
        TTblVehicle second;
        EXPECT_EQ(TTblVehicle::EventTblInfo, events);
    }
    // Still the same address after the second table's end: not freed and built anew while the
    // first table uses it.
    EXPECT_EQ(TTblVehicle::EventTblInfo, events);
    // The new vehicle has slave tables that refer to the shared definitions, so the reset below
    // also covers the destruction of a table that still has rows.
    first->AddNewRec(1);
    first.reset();
    EXPECT_EQ(TTblVehicle::EventTblInfo, nullptr);
    EXPECT_EQ(TTblVehicle::AddressTblInfo, nullptr);
    EXPECT_EQ(TTblVehicle::ObdTblInfo, nullptr);
    EXPECT_EQ(TTblVehicle::PeopleTblInfo, nullptr);
    EXPECT_EQ(TTblVehicle::MoveTblInfo, nullptr);

    // Creating the definitions is not a one-time step: once they were released, a new vehicle
    // table has to make them again.
    TTblVehicle again;
    EXPECT_NE(TTblVehicle::EventTblInfo, nullptr);
}

} // namespace

// Assignment has to duplicate the records but leave the lock alone. A plain memberwise copy would
// leave both tables pointing at one lock and one set of records, and both would then release them.
TEST(PrimaryTables, AssignmentCopiesRecordsAndKeepsEachTableItsOwnLock)
{
    // Both tables are held by pointer so that a can be destroyed while b is still in use.
    auto a = std::make_unique<TTblComputer>();
    auto b = std::make_unique<TTblComputer>();
    static_cast<TComputer*>(a->AddNewRec(3))->NAME = "ARM1";
    // Remembered before the assignment, to prove afterwards that b kept this very lock and did not
    // get a new one.
    TMultiReadExclusiveWriteSynchronizer* const lockOfB = b->Sync;
    *b = *a;
    EXPECT_EQ(b->Sync, lockOfB);
    EXPECT_NE(b->Sync, a->Sync);
    ASSERT_NE(b->GetRec(3), nullptr);
    EXPECT_NE(b->GetRec(3), a->GetRec(3));
    EXPECT_EQ(static_cast<TComputer*>(b->GetRec(3))->NAME, "ARM1");
    a.reset(); // b's records and lock outlive a
    EXPECT_EQ(static_cast<TComputer*>(b->GetRec(3))->NAME, "ARM1");
    // Clearing after a is gone works on b's own records, so a record still shared with a would
    // show up here at the latest.
    b->Clear();
}

TEST(Addresses, CopyCarriesTheWholeStreetCode)
{
    TTblVehicle vehicles;  // owns the shared slave definitions
    TTblAddress addresses(TTblVehicle::AddressTblInfo);
    // AddNewRec gives the base type; going back through GetRecSafe with the new code gives the
    // typed record without a cast.
    TAddressRec* stored = addresses.GetRecSafe(addresses.AddNewRec(3)->Code);
    // A street code needs all 64 bits: both halves differ from zero and from each other.
    stored->STREET_KLADR = 77000000000713400LL;
    stored->X = 37.6;
    std::unique_ptr<TAddressRec> copy(addresses.CreateRecInstance(3));
    EXPECT_EQ(copy->STREET_KLADR, 77000000000713400LL);
    EXPECT_EQ(copy->X, 37.6);
    // Table assignment is a second way of copying beside CreateRecInstance, so the full code is
    // checked there as well.
    TTblAddress other(TTblVehicle::AddressTblInfo);
    other = addresses;
    EXPECT_EQ(other.GetRecSafe(3)->STREET_KLADR, 77000000000713400LL);
}
