// Vehicles: the slave blocks of a vehicle record byte for byte, the lists and checks, and the
// track, event and OBD queries with their time zone conversions.
#include "WireBytes.h"

#include "domain/Vehicle.h"
#include "domain/VehicleLite.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

constexpr double T0 = 45292.0; // 2024-01-01 00:00 UTC
// Times are counted in days, so an hour and a minute are fractions of one: T0 + 8 * H + 5 * M is
// 08:05 on the first day.
constexpr double H = 1.0 / 24, M = 1.0 / 1440;
// Leaves out foMain, so a vehicle written with this mask carries its key and slave blocks but no
// other field of its own.
constexpr int32_t AllSlaves = foEvent | foAddress | foObd | foPeople | foMove;

// Gives the text of the platform exception, or a fixed string when nothing was thrown, so that a
// missing error shows as a plain mismatch. Exceptions of other types pass through to the test
// framework.
QString Message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("no exception");
}

// A complete address row. The fields follow the order of the address definition because tests
// compare the written stream with these bytes; 57.5 and 39.75 are exact in binary, so no rounding
// gets in the way.
Bytes AddressRow(int32_t code, int64_t street)
{
    return TWireRec(31).Int(3100, code).Int64(3101, street).Str(3102, "1").Str(3103, "").Str(3104, "")
        .Str(3105, "").Str(3106, "").Str(3107, "").Dbl(3108, 57.5).Dbl(3109, 39.75).Int(3111, 0).Done();
}

// Definition order again, not id order: 3005 comes before 3004, and the deleted flag 3012 comes
// last. The person is linked to address 5 and vehicle 41, which match GoldenVehicle.
Bytes PersonRow(int32_t code, int32_t status, int32_t deleted = 0)
{
    return TWireRec(30).Int(3000, code).Str(3001, "A").Str(3002, "B").Str(3003, "").Str(3005, "")
        .Int(3004, status).Str(3006, "").Str(3007, "").Str(3008, "").Link(3011, 5).Link(3009, 41)
        .Link(3010, 0).Str(3013, "").Str(3014, "").Int(3012, deleted).Done();
}

// Vehicle 41 with one row in each slave table, written with every slave bit and no own fields.
Bytes GoldenVehicle()
{
    // Serves as input and as expected output. The slave entries therefore stand in the order in
    // which the writer is expected to put them, 2051 to 2055.
    return TWireRec(20)
        .Int(2000, 41)
        .Slave(2051, WireBlock({WireEvent(7, T0 + 0.5, 13)}))
        .Slave(2052, WireBlock({AddressRow(5, 7600000100012300LL)}))
        .Slave(2053, WireBlock({WireObd(9, T0 + 0.25, 0x00FF0101, 0x5A)}))
        .Slave(2054, WireBlock({PersonRow(6, 3)}))
        .Slave(2055, WireBlock({WireMove(8, T0 + 0.5, 57.5, 39.75, 30)}))
        .Done();
}

class VehicleTest : public ::testing::Test {
protected:
    // Reads a one-record block into the table; gives the change bits reported.
    int32_t Load(const Bytes& record)
    {
        // A block is a row count followed by the rows, so even a single record has to be wrapped
        // before the table can read it.
        const Bytes block = WireBlock({record});
        TChangeList changes;
        // The reader returns the number of bytes it used; anything less than the block means that
        // data was left behind.
        EXPECT_EQ(vehicles.BufToTable(TBufCursor(block.data(), block.size()), &changes), block.size());
        return changes.empty() ? 0 : changes.back().Changes;
    }
    // Adds a row directly, without the wire format. The table owns the record; the pointer is for
    // setting further fields.
    TVehicle* Add(int32_t code, const char* reg = "", int deleted = 0)
    {
        auto* v = static_cast<TVehicle*>(vehicles.AddNewRec(code));
        v->AUTO_REG_NUMBER = reg;
        v->Deleted = deleted;
        return v;
    }
    // Sends rows through the slave reader into one slave table of v. They add to what is there, as
    // tests that feed the same table twice rely on.
    void Feed(TVehicle* v, TFldId field, const std::vector<Bytes>& rows)
    {
        const Bytes block = WireBlock(rows);
        vehicles.BufToSlaveTable(TBufCursor(block.data(), block.size()), v, field, nullptr);
    }

    TTblVehicle vehicles;
};

// A round trip: read the golden bytes, check one value in each slave table, then write the vehicle
// and expect the same bytes again.
TEST_F(VehicleTest, AllFiveSlaveBlocksReadAndWriteByteForByte)
{
    // foMain is reported too, although the record carries none of the vehicle's own fields beyond
    // the key.
    EXPECT_EQ(Load(GoldenVehicle()), foMain | AllSlaves);
    TVehicle* v = vehicles.GetRecSafe(41);
    ASSERT_EQ(v->EVENT->GetCount(), 1u);
    EXPECT_EQ(v->EVENT->GetFirstEvent()->CODE_EVENT_TYPE, 13);
    EXPECT_EQ(v->ADDRESS->GetRecSafe(5)->STREET_KLADR, 7600000100012300LL);
    EXPECT_EQ(v->PEOPLE->GetRecSafe(6)->STATUS, 3);
    EXPECT_EQ(v->OBD->GetActualData(0x00FF0101).Value.Data[0], 0x5A);
    EXPECT_DOUBLE_EQ(static_cast<const TMove*>(v->MOVE->GetRecords().at(0))->Y, 39.75);

    TStream stream;
    // Filled in by the first write with the codes of the last event, move and OBD row sent, and
    // handed to the second write as the starting point.
    TLastCode last;
    vehicles.RecToStream(v, &stream, AllSlaves, &last, rtAll);
    EXPECT_EQ(stream.Bytes(), GoldenVehicle());
    EXPECT_EQ(last.Event, 7);
    EXPECT_EQ(last.Move, 8);
    EXPECT_EQ(last.Obd, 9);

    // Asked again after those codes, the protocols have nothing new: their entries are taken back.
    TStream again;
    vehicles.RecToStream(v, &again, AllSlaves, &last, rtAfterLast);
    // Addresses and people are sent again in full, since the last codes apply to the three
    // protocol tables alone.
    EXPECT_EQ(again.Bytes(), TWireRec(20).Int(2000, 41)
                                 .Slave(2052, WireBlock({AddressRow(5, 7600000100012300LL)}))
                                 .Slave(2054, WireBlock({PersonRow(6, 3)}))
                                 .Done());
}

// Without a place to note the last codes, the event, move and OBD tables are left out even with
// rtAll, while addresses and people are still written.
TEST_F(VehicleTest, ProtocolSlavesWithoutLastCodesWriteNothing)
{
    Load(GoldenVehicle());
    TVehicle* v = vehicles.GetRecSafe(41);
    TStream stream;
    vehicles.RecToStream(v, &stream, AllSlaves, nullptr, rtAll);
    EXPECT_EQ(stream.Bytes(), TWireRec(20).Int(2000, 41)
                                  .Slave(2052, WireBlock({AddressRow(5, 7600000100012300LL)}))
                                  .Slave(2054, WireBlock({PersonRow(6, 3)}))
                                  .Done());
    TStream onlyEvents;
    // Events are the one thing asked for and they are left out, so only the key would remain. Such
    // a record is refused, not sent.
    EXPECT_EQ(Message([&] { vehicles.RecToStream(v, &onlyEvents, foEvent, nullptr, rtAll); }),
              "Попытка передачи только PK");
}

// The slave reader accepts a null change list. It refuses an unknown slave field, a record that is
// not a vehicle and rows of another table.
TEST_F(VehicleTest, SlaveReaderErrorsAndTheNullChangePointer)
{
    TVehicle* v = Add(41);
    const Bytes block = WireBlock({WireEvent(1, T0, 1)});
    const TBufCursor cur(block.data(), block.size());
    EXPECT_EQ(vehicles.BufToSlaveTable(cur, v, 2051, nullptr), block.size());
    EXPECT_EQ(v->EVENT->GetCount(), 1u);
    // 2056 is the first id after the five slave fields, which end at 2055.
    EXPECT_EQ(Message([&] { vehicles.BufToSlaveTable(cur, v, 2056, nullptr); }), "Неизвестный тип подтаблицы 2056");
    // A plain record with a valid code: the reader has to look at the type of the object, and
    // reports a wrong one as a missing vehicle.
    TRec other(5);
    EXPECT_EQ(Message([&] { vehicles.BufToSlaveTable(cur, &other, 2051, nullptr); }),
              "Несуществующее транспортное средство 5");
    // A move block handed in as the events.
    const Bytes moves = WireBlock({WireMove(1, T0, 1, 2, 3)});
    EXPECT_EQ(Message([&] { vehicles.BufToSlaveTable(TBufCursor(moves.data(), moves.size()), v, 2051, nullptr); }),
              "Код таблицы не совпадает");
}

TEST_F(VehicleTest, ARecordFailingAfterASecondKeyEntryKeepsItsCode)
{
    // The row exists beforehand, so the load below updates a stored record and does not create
    // one.
    Add(41);
    // The key again with another value, then a string that runs past the end.
    Bytes rec = TWireRec(20).Int(2000, 41).Int(2000, 99).Str(2002, "Car").Done();
    // Cuts the last byte before the record is wrapped, so the row count is intact and the failure
    // comes only at the string, after both key entries have been read.
    rec.resize(rec.size() - 1);
    const Bytes block = WireBlock({rec});
    EXPECT_EQ(Message([&] { vehicles.BufToTable(TBufCursor(block.data(), block.size()), nullptr); }),
              "Ошибка в формате");
    // A record whose Code had become 99 while it is still filed under 41 would break each later
    // lookup that relies on the two being equal.
    EXPECT_EQ(vehicles.GetRecSafe(41)->Code, 41);
}

// The callback runs once per record, with the position just after it. The first is 4 bytes of row
// count plus the first record; the second is the end of the block.
TEST_F(VehicleTest, TheReaderTellsHowFarItGotAfterEachRecord)
{
    const Bytes block = WireBlock({GoldenVehicle(), TWireRec(20).Int(2000, 42).Str(2002, "B").Done()});
    std::vector<size_t> reached;
    const auto* begin = reinterpret_cast<const char*>(block.data());
    vehicles.BufToTable(TBufCursor(block.data(), block.size()), nullptr,
                        [&](const char* pos) { reached.push_back(size_t(pos - begin)); });
    EXPECT_EQ(reached, (std::vector<size_t>{4 + GoldenVehicle().size(), block.size()}));
}

TEST_F(VehicleTest, EveryTruncationOfTheGoldenBlockIsAFormatError)
{
    const Bytes full = WireBlock({GoldenVehicle()});
    // Starts at 0, so a buffer with no bytes at all, not even a row count, has to be a format
    // error too.
    for (size_t n = 0; n < full.size(); ++n) {
        // A new table for each length, so that rows read from one prefix cannot influence the
        // next.
        TTblVehicle fresh;
        // An exactly sized copy, so that a read past the end is a read past the allocation.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[n ? n : 1]);
        std::memcpy(copy.get(), full.data(), n);
        EXPECT_EQ(Message([&] { fresh.BufToTable(TBufCursor(copy.get(), n), nullptr); }), "Ошибка в формате")
            << "prefix of " << n << " bytes";
    }
}

// Four kinds of vehicle: 41 limited to workstation 3, 45 the same but deleted, 43 open to all with
// a Cyrillic number, and the system vehicle -100.
TEST_F(VehicleTest, TextsAndWorkstationSets)
{
    Add(41, "A123BC")->CODE_COMPUTER = {3};
    Add(45, "М654", 1)->CODE_COMPUTER = {3};
    Add(43, "")->AUTO_REG_NUMBER = ToCp1251(QStringLiteral("Е789КХ76"));
    Add(-100);
    // A deleted vehicle gives the same text as one that does not exist, and no exception.
    EXPECT_EQ(vehicles.GetRegNum(45), "ТС не найдено");
    EXPECT_EQ(vehicles.GetFullName(99), "ТС не найдено");
    EXPECT_EQ(vehicles.GetRegNum(43), "Е789КХ76");
    EXPECT_TRUE(vehicles.CompInList(7, 43));   // empty set: every workstation
    EXPECT_FALSE(vehicles.CompInList(7, 41));
    EXPECT_TRUE(vehicles.CompInList(7, 45));   // deleted: its set reads empty
    EXPECT_EQ(Message([&] { vehicles.CompInList(7, 99); }), "Несуществующее транспортное средство 99");
    // The constructor sets a registration date, so this 0.0 comes from the deleted flag and not
    // from an empty field.
    EXPECT_EQ(vehicles.GetRegistrationDate(45), 0.0);

    TCodes codes;
    // The flag decides whether deleted vehicles are listed; -100 is left out both ways. The second
    // call replaces the list: 45 from the first is gone.
    vehicles.GetCodes(&codes, true);
    EXPECT_EQ(codes, (TCodes{41, 43, 45}));
    vehicles.GetCodes(&codes, false);
    EXPECT_EQ(codes, (TCodes{41, 43}));
}

// Registration numbers are compared without regard to case or outer blanks. Serial numbers also
// ignore outer blanks, but their case counts.
TEST_F(VehicleTest, UniqueRegistrationNumbersAndSerialNumbers)
{
    Add(41, " a123bc ");
    Add(45, "M654", 1);
    Add(46, "")->SERIAL_NUMBER = " SN-1 ";
    Add(47, "")->SERIAL_NUMBER = "SN-1";
    vehicles.GetRecSafe(41)->SERIAL_NUMBER = "sn-1";
    EXPECT_FALSE(vehicles.CheckUniqueRegNum(50, "A123BC"));
    EXPECT_TRUE(vehicles.CheckUniqueRegNum(41, "A123BC")); // never against itself
    EXPECT_FALSE(vehicles.CheckUniqueRegNum(50, "\tm654"));  // deleted ones count
    EXPECT_TRUE(vehicles.CheckUniqueRegNum(50, "B1"));
    // Both 46 and 47 match once trimmed; the lower code is returned.
    EXPECT_EQ(vehicles.GetCodeBySerNumb("SN-1 "), 46);  // case matters: 41 is no match
    // A blank number finds nothing, although vehicle 45 has no serial number and would equal it
    // after trimming.
    EXPECT_EQ(vehicles.GetCodeBySerNumb("  "), 0);
}

TEST_F(VehicleTest, WhatAWorkstationMaySee)
{
    Add(-100, "S")->CODE_CONTRACT = -1;
    TVehicle* a = Add(41, "A");
    a->CODE_COMPUTER = {3};
    a->CODE_CONTRACT = 1;
    Add(43, "E")->CODE_CONTRACT = 2;
    // Reads the stream back into a table of its own and lists the codes. An empty stream has to be
    // caught first: the reader treats a block without a row count as a format error.
    auto keys = [](const TStream& s) {
        std::vector<int32_t> codes;
        if (s.Size() == 0)
            return codes;
        const TBufCursor cur(s.Memory(), size_t(s.Size()));
        TTblVehicle back;
        back.BufToTable(cur, nullptr);
        for (const auto& [code, rec] : back.Records)
            codes.push_back(code);
        return codes;
    };
    TStream system, arm1, arm2;
    // With -1 as the second argument only the system vehicle is written, whatever the workstation.
    vehicles.VehiclesToStream(&system, -1, 3, foMain, nullptr, rtAll);
    vehicles.VehiclesToStream(&arm1, 12, 3, foMain, nullptr, rtAll);
    vehicles.VehiclesToStream(&arm2, 12, 7, foMain, nullptr, rtAll);
    EXPECT_EQ(keys(system), (std::vector<int32_t>{-100}));
    EXPECT_EQ(keys(arm1), (std::vector<int32_t>{-100, 41, 43}));
    // Workstation 7 does not get 41, whose set is {3}; -100 and 43 have empty sets and are open to
    // it.
    EXPECT_EQ(keys(arm2), (std::vector<int32_t>{-100, 43}));
    TTblVehicle empty;
    TStream none;
    empty.VehiclesToStream(&none, 12, 3, foMain, nullptr, rtAll);
    // With no vehicles to send, the stream stays empty and does not even carry a row count of 0.
    EXPECT_EQ(none.Size(), 0);

    // Starts with a stray 99 to show that the result replaces the list. Contract 1 is missing
    // because its one vehicle, 41, is closed to workstation 7; the return value is the number of
    // contracts found.
    TCodes contracts{99};
    EXPECT_EQ(vehicles.GetContractsForComp(12, 7, &contracts), 2);
    EXPECT_EQ(contracts, (TCodes{-1, 2}));
    EXPECT_EQ(vehicles.GetContractsForComp(-1, 7, &contracts), 0);
    EXPECT_TRUE(contracts.empty());
}

// Deleted vehicles of the contract are copied as well and keep their flag: 45 has its name in the
// light table, yet GetRegNum answers for it as not found.
TEST_F(VehicleTest, ContractVehiclesCarryTheirDeletedFlag)
{
    Add(41, "A1")->CODE_CONTRACT = 2;
    TVehicle* gone = Add(45, "M6", 1);
    gone->CODE_CONTRACT = 2;
    gone->NAME = "Сервис";
    Add(43, "E7")->CODE_CONTRACT = 1;
    TPTblVehicleLite lite;
    vehicles.GetContractVehicles(&lite, 2);
    TCodes codes;
    lite.GetCodes(&codes, true);
    EXPECT_EQ(codes, (TCodes{41, 45}));
    EXPECT_EQ(lite.GetRecSafe(45)->NAME, "Сервис");
    EXPECT_EQ(lite.GetRegNum(45), "ТС не найдено");
    EXPECT_EQ(lite.GetRegNum(41), "A1");
    // The target is not cleared first, so filling the same table twice fails at the first code
    // already there.
    EXPECT_EQ(Message([&] { vehicles.GetContractVehicles(&lite, 2); }), "Record with code 41 already exists");
    EXPECT_EQ(Message([&] { vehicles.GetContractVehicles(nullptr, 2); }), "Не инициализирована псевдо-таблица!");
}

TEST_F(VehicleTest, OwnersDriversAndStreets)
{
    Load(GoldenVehicle());
    TVehicle* v = vehicles.GetRecSafe(41);
    // Person 2 has the lowest code but status 4, so GetOwner passes over it and takes 4, which has
    // status 1.
    Feed(v, 2054, {PersonRow(2, 4), PersonRow(4, 1, 1)});
    EXPECT_EQ(vehicles.GetOwner(41), 4);  // the deleted person counts, and comes before 6
    EXPECT_TRUE(vehicles.HasDrivers(v));
    EXPECT_FALSE(vehicles.HasDrivers(nullptr));
    // The pointer overload accepts null and gives 0, the same as for no owner.
    EXPECT_EQ(vehicles.GetOwner(nullptr), 0);

    // The street of a deleted vehicle must be missing from the result below, while code 0 of a
    // live one is collected like any other.
    TVehicle* deleted = Add(45, "", 1);
    Feed(deleted, 2052, {AddressRow(8, 7700000000000001LL)});
    Feed(v, 2052, {AddressRow(3, 0)});
    TKladrCodes streets;
    vehicles.CollectKladrAdresses(&streets);
    EXPECT_EQ(streets, (TKladrCodes{0, 7600000100012300LL}));
}

// Models an edit: a copy is changed while new rows reach the stored vehicle. Writing the copy back
// must bring the edited fields and people but not roll the protocols back.
TEST_F(VehicleTest, CopyFromKeepsTheProtocolsThatArrived)
{
    Load(GoldenVehicle());
    TVehicle* stored = vehicles.GetRecSafe(41);
    std::unique_ptr<TVehicle> edited(vehicles.CreateRecInstance(41));
    EXPECT_EQ(edited->EVENT->GetCount(), 1u);
    edited->NAME = "Новое имя";
    edited->CODE_COMPUTER = {7};
    edited->PEOPLE->EraseRec(6);
    // Arrives after the copy was taken, so the stored vehicle has two moves and the copy one.
    // CopyFrom must leave the two.
    Feed(stored, 2055, {WireMove(20, T0 + 0.6, 1, 2, 3)});
    stored->CopyFrom(*edited);
    EXPECT_EQ(stored->NAME, "Новое имя");
    EXPECT_EQ(stored->CODE_COMPUTER, (TCodes{7}));
    EXPECT_EQ(stored->PEOPLE->GetRec(6), nullptr);
    EXPECT_EQ(stored->MOVE->GetCount(), 2u);
    // Removes the record from the table, so the stored pointer must not be used after this line.
    vehicles.DeleteLocalVehicle(41);
    EXPECT_FALSE(vehicles.CheckVehicleExist(41));
}

// Queries in a zone three hours east of UTC, on a pinned clock.
class VehicleQueryTest : public VehicleTest {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        savedTz_ = tz ? tz : "";
        setenv("TZ", "Europe/Moscow", 1);
        // The C library reads TZ again only on this call; without it the conversions could go on
        // using the old zone.
        tzset();
        SetTestClock(T0 + 1.0);
        v_ = Add(41, "A1");
        // Query bounds are raised to the registration date. The constructor's default is the
        // pinned clock, T0 + 1, which is later than the points and would leave the windows empty.
        v_->DATE_REGISTRATION = T0 - 10;
    }
    void TearDown() override
    {
        ResetTestClock();
        setenv("TZ", savedTz_.c_str(), 1);
        tzset();
    }
    // Standing points one a minute from T0 + 8 h to T0 + 8 h 10 min, far enough apart (20 m)
    // that the GPS filter keeps each as an item.
    void Points()
    {
        std::vector<Bytes> rows;
        // Eleven points, codes 100 to 110, with the last at 8:10 exactly, the end bound of the
        // stop cases.
        for (int i = 0; i <= 10; ++i)
            rows.push_back(WireMove(100 + i, T0 + 8 * H + i * M, 57.0 + i * 0.0002, 39.0, 0));
        Feed(v_, 2055, rows);
    }
    // Added to a UTC time to get the local bound that the track and event queries expect.
    static constexpr double Msk = 3 * H;
    std::string savedTz_;
    TVehicle* v_ = nullptr;
};

struct TStopCase {
    const char* name;
    std::vector<std::pair<double, int32_t>> events; // minute after 8:00 (UTC), type
    std::vector<int> stopItems;                     // items (by minute of their Time) carrying 0x20
    size_t items;
};

void PrintTo(const TStopCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter through the interface class because VehicleQueryTest is already a test
// fixture; TestWithParam would bring in a second Test base.
class StopPassCases : public VehicleQueryTest, public ::testing::WithParamInterface<TStopCase> {};

// Feeds the same points each time and varies only the events: type 13 begins a stop, 12 ends it,
// and others are ignored.
TEST_P(StopPassCases, FoldTheItemsBetweenTheStopEvents)
{
    Points();
    std::vector<Bytes> events;
    int code = 1;
    for (auto [minute, type] : GetParam().events)
        events.push_back(WireEvent(code++, T0 + 8 * H + minute * M, type));
    // Without events the slave table is left untouched, so the case runs on a vehicle that has no
    // protocol at all.
    if (!events.empty())
        Feed(v_, 2051, events);
    TMoveList items;
    TMoveCount count;
    // Named variables, because the query writes the bounds it used back into them.
    TDateTime from = T0 + 8 * H + Msk, to = T0 + 8 * H + 10 * M + Msk;  // local
    vehicles.GetMovesFilter(41, &items, from, to, &count);
    ASSERT_EQ(items.size(), GetParam().items);
    EXPECT_EQ(count.Items, int(items.size()));
    // Ten points lie in the window, so each item missing from the result was merged into a stop: 7
    // items mean 3 merged.
    EXPECT_EQ(count.StopMerged, 10 - int(items.size()));
    std::vector<int> stops;
    for (const TMoveItem& i : items)
        if (i.FLAGS & 0x20)
            stops.push_back(int(std::lround((i.Time - T0 - 8 * H) / M)));
    EXPECT_EQ(stops, GetParam().stopItems);
}

// BeginThenEnd traced: the stop runs from 1.5 to 5.5, so the points at 2, 3, 4 and 5 fold into the
// one at 2, leaving 0, 1, 2, 6, 7, 8 and 9, which makes 7 items. When the first event known is an
// end, the time before it counts as a stop; an end before the window means the vehicle was moving
// when it began.
INSTANTIATE_TEST_SUITE_P(Cases, StopPassCases, ::testing::Values(
    // The point at `to` is outside the window: 10 items before the stop pass.
    TStopCase{"NoStopEventMakesOneStop", {}, {0}, 1},
    TStopCase{"OnlyABeginStopsTheRest", {{3.5, 13}}, {4}, 5},
    TStopCase{"OnlyAnEndStopsTheStart", {{3.5, 12}}, {0}, 7},
    TStopCase{"BeginThenEnd", {{1.5, 13}, {5.5, 12}}, {2}, 7},
    TStopCase{"RepeatedAndOtherEventsChangeNothing", {{1.5, 13}, {2.5, 1}, {3.5, 13}, {5.5, 12}, {6.5, 12}},
              {2}, 7},
    TStopCase{"AnEndExactlyAtToCounts", {{0.5, 13}, {10, 12}}, {1}, 2},
    TStopCase{"AnEndBeforeTheWindowMeansMoving", {{-5, 12}}, {}, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VehicleQueryTest, BoundsComeBackInUtcAndNeverBeforeRegistration)
{
    Points();
    // Five minutes after the start asked for, so the lower bound has to move from 8:00 to 8:05
    // UTC.
    v_->DATE_REGISTRATION = T0 + 8 * H + 5 * M;
    TMoveList items;
    TMoveCount count;
    TDateTime from = T0 + 8 * H + Msk, to = T0 + 9 * H + Msk;
    vehicles.GetMovesFilter(41, &items, from, to, &count);
    EXPECT_DOUBLE_EQ(from, T0 + 8 * H + 5 * M);
    // The upper bound only loses the three hours of the zone; the tolerance covers the rounding of
    // that conversion.
    EXPECT_NEAR(to, T0 + 9 * H, 1e-9);
    ASSERT_EQ(items.size(), 1u);  // no stop event: one stop from registration to `to`
    EXPECT_NEAR(items[0].Time, T0 + 8 * H + 5 * M, 1e-9);

    TMoveList raw;
    // This query takes its bounds by value. It finds 8:02 and 8:03 but not 8:04, as the end is
    // excluded, and it does not raise the start to the registration date of 8:05.
    vehicles.GetMovesFilterAll(41, &raw, T0 + 8 * H + 2 * M + Msk, T0 + 8 * H + 4 * M + Msk);
    EXPECT_EQ(raw.size(), 2u);
}

// Two conventions side by side: event bounds are local time with both ends included, OBD bounds
// are taken as UTC with the end excluded.
TEST_F(VehicleQueryTest, EventsConvertTheirLocalBoundsOnceAndObdValuesNever)
{
    EXPECT_TRUE(vehicles.GetEventsFull(41).empty());
    TMoveItem item;
    // With no points yet the call returns false and the coordinate is still zero; the same call
    // succeeds once the points are fed below.
    EXPECT_FALSE(vehicles.GetLastGPSData(41, item));
    EXPECT_EQ(item.X, 0.0);
    Feed(v_, 2051, {WireEvent(1, T0 + 8 * H, 1), WireEvent(2, T0 + 9 * H, 1), WireEvent(3, T0 + 2.0, 1)});
    Feed(v_, 2053, {WireObd(1, T0 + 8 * H, 0x010C, 1), WireObd(2, T0 + 9 * H, 0x010D, 2)});
    // 11:00 to 12:00 Moscow time is 8:00 to 9:00 UTC, both ends included.
    EXPECT_EQ(vehicles.GetEventsFilter(41, T0 + 11 * H, T0 + 12 * H).size(), 2u);
    // Starting a minute later, at 8:01 UTC, drops the event at 8:00 and keeps the one at 9:00.
    EXPECT_EQ(vehicles.GetEventsFilter(41, T0 + 11 * H + M, T0 + 12 * H).size(), 1u);
    EXPECT_EQ(vehicles.GetEventsFull(41).size(), 2u);  // the one in the future is left out
    EXPECT_EQ(vehicles.GetEventsFilter(41, 1).size(), 2u);
    // Used unconverted, the window holds the value at 8:00 and stops short of 9:00. Shifted by
    // three hours it would be 5:00 to 6:00 and find nothing. A null list means no filter by
    // parameter.
    EXPECT_EQ(vehicles.GetOBDFilter(41, T0 + 8 * H, T0 + 9 * H, nullptr).size(), 1u);
    const TCodes rpm{0x010D};
    EXPECT_EQ(vehicles.GetOBDFilter(41, 0, T0 + 1, &rpm).size(), 1u);
    // The two values belong to different parameters, so both are current.
    EXPECT_EQ(vehicles.GetOBDAllActualData(41).size(), 2u);
    EXPECT_EQ(vehicles.GetOBDActualData(41, 0x010D).Time, T0 + 9 * H);
    EXPECT_EQ(Message([&] { vehicles.GetEventsFull(99); }), "Несуществующее транспортное средство 99");

    Points();
    EXPECT_TRUE(vehicles.GetLastGPSData(41, item));
    EXPECT_DOUBLE_EQ(item.Time, T0 + 8 * H + 10 * M);
}

// The system protocol is kept as the events of vehicle -100. Its first date has three outcomes: an
// exception without that vehicle, 0.0 without events, otherwise the time of the first event.
TEST_F(VehicleQueryTest, NextEventAndTheSystemProtocolsFirstDate)
{
    EXPECT_EQ(Message([&] { vehicles.GetFirstSystemDate(); }), "Несуществующее транспортное средство -100");
    TVehicle* system = Add(-100);
    EXPECT_EQ(vehicles.GetFirstSystemDate(), 0.0);
    Feed(system, 2051, {WireEvent(4, T0 - 3, 20)});
    EXPECT_EQ(vehicles.GetFirstSystemDate(), T0 - 3);
    Feed(v_, 2051, {WireEvent(1, T0 - 1, 1), WireEvent(2, T0 + 0.5, 1), WireEvent(3, T0 + 0.9, 1)});
    // The event after code 2 is 3; after the last one the answer is null, not an exception.
    EXPECT_EQ(vehicles.GetNextEvent(41, 2)->Code, 3);
    EXPECT_EQ(vehicles.GetNextEvent(41, 3), nullptr);
}

} // namespace
