// Change application against a bare decode: a packet of 1,000 vehicle changes, each with new events
// and GPS moves, applied by TCData::BufToChanges with 10 registered views, against TTbl::BufToTable of
// the same bytes into a vehicle table in the same state. Both start from the same 1,000 stored
// vehicles in every round; the figure is the ratio of the medians.
//
//   changes_bench [rounds=11] [vehicles=1000] [events=5] [moves=20]
#include "data/Clientdata.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "link/MsgHandle.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Builds a packet by appending raw values in the machine's byte order, without padding. It checks
// nothing, so the counts a caller writes must match what follows them.
class TWriter {
public:
    // The argument's type decides how many bytes go out, which is why callers cast: int32_t(1)
    // takes four bytes, uint8_t(20) one.
    template <class T> void Put(T v)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), p, p + sizeof v);
    }
    // The three-byte head of a field: two for its number, one for its type.
    void Field(uint16_t id, uint8_t type)
    {
        Put(id);
        Put(type);
    }
    // Seven bytes in all. The type can differ while the value stays four bytes wide, as for field
    // 4005 with type 7.
    void Int(uint16_t id, int32_t v, uint8_t type = 1)
    {
        Field(id, type);
        Put(v);
    }
    void Dbl(uint16_t id, double v, uint8_t type = 2)
    {
        Field(id, type);
        Put(v);
    }
    // The length goes before the text, with no terminating zero: "Vehicle 7" takes 3 + 4 + 9 = 16
    // bytes.
    void Str(uint16_t id, const std::string& s)
    {
        Field(id, 4);
        Put(int32_t(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    // The second value is the number of fields that follow, so adding a field to a record means
    // raising it at the call.
    void Record(uint8_t table, int16_t fields)
    {
        Put(table);
        Put(fields);
    }
    TBytes out;
};

// A vehicle block; with rows, each vehicle carries its workstation set and new events and moves.
TBytes VehicleBlock(int vehicles, int events, int moves, bool rows)
{
    TWriter w;
    w.Put(uint8_t(20));
    w.Put(int32_t(vehicles));
    // These run on across vehicles, so no code repeats in the packet: with 5 events each, vehicle
    // 2 has events 6 to 10.
    int32_t eventCode = 1, moveCode = 1;
    for (int v = 1; v <= vehicles; ++v) {
        // The five fields are 2000, 2002, 2050, 2051 and 2055; without rows the record ends after
        // the first two.
        w.Record(20, rows ? 5 : 2);
        w.Int(2000, v);
        w.Str(2002, "Vehicle " + std::to_string(v));
        if (!rows)
            continue;
        // A set holding one code, 3, the same number main assigns to ComputerCode.
        w.Field(2050, 6);
        w.Put(int32_t(1));
        w.Put(int32_t(3));
        // A nested table: the number of rows, then the rows, each with its own record head. An
        // event comes to 59 bytes and a move to 94.
        w.Field(2051, 9);
        w.Put(int32_t(events));
        for (int e = 0; e < events; ++e) {
            w.Record(40, 6);
            w.Int(4000, eventCode++);
            w.Int(4001, 1);
            w.Int(4006, 0);
            w.Str(4002, "Event text");
            w.Dbl(4003, 45292.0 + e / 1440.0, 3);
            w.Int(4005, 13, 7);
        }
        w.Field(2055, 9);
        w.Put(int32_t(moves));
        for (int m = 0; m < moves; ++m) {
            w.Record(41, 9);
            w.Int(4100, moveCode++);
            w.Dbl(4102, 45292.0 + m / 1440.0, 3);
            w.Dbl(4103, 57.62 + m * 1e-4);
            w.Dbl(4104, 39.88 + m * 1e-4);
            w.Dbl(4105, 42.0);
            w.Dbl(4106, 90.0);
            w.Dbl(4107, 120.0);
            w.Dbl(4108, 5.0);
            w.Int(4110, 1);
        }
    }
    return w.out;
}

// Gives every notification the cost of one record lookup, and counts the hits so that main can
// tell whether the views were really called.
class TCountingViewer final : public IViewer {
public:
    void OnDataChange(TTblId, TChangeItem item) override
    {
        // As a list view does: find the row of the record.
        found += TGenericData::TblVehicle->GetRec(item.Code) != nullptr;
    }
    void OnEndUpdate() override { ++ends; }
    QObject* GetControl() override { return nullptr; }
    long found = 0, ends = 0;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Puts a table back to the plain stored vehicles, outside the timed stretch. The first byte of
// base, the table number, is skipped because BufToTable is called on a table already chosen and
// starts at the record count.
void Reset(TTbl* table, const TBytes& base)
{
    table->Clear();
    table->BufToTable(TBufCursor(base.data() + 1, base.size() - 1), nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
    const int vehicles = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int events = argc > 3 ? std::atoi(argv[3]) : 5;
    const int moves = argc > 4 ? std::atoi(argv[4]) : 20;

    QTemporaryDir home;
    // Set before TCData::Init, so that settings looked up through these variables lead to the
    // temporary folder.
    qputenv("MIRVALE_CONFIG_DIR", (home.path() + "/config").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/xdg").toUtf8());
    long errors = 0;
    // The handlers are lambdas without captures; a static pointer lets them reach the local
    // counter.
    static long* errorCount = &errors;
    SetExceptionHandlers([](const Exception*) { ++*errorCount; }, [](const Exception*) {});
    TCData::Init();
    TCData::ComputerCode = 3;
    TCData::SetMode(wmServer);
    TCountingViewer views[10];
    for (TCountingViewer& v : views)
        TCViewer::RegisterViewer(tiVehicle, &v, foAll, 0);

    // Both blocks use the codes 1 to vehicles, so each record of the packet meets a stored vehicle
    // after a reset.
    const TBytes base = VehicleBlock(vehicles, 0, 0, false);
    const TBytes packet = VehicleBlock(vehicles, events, moves, true);
    TTblVehicle bare;
    std::vector<double> applyMs, decodeMs;
    using Clock = std::chrono::steady_clock;
    for (int r = 0; r < rounds; ++r) {
        Reset(&bare, base);
        // New in every round, so the bare decode does not add to the changes of earlier rounds.
        TChangeList changes;
        auto t0 = Clock::now();
        bare.BufToTable(TBufCursor(packet.data() + 1, packet.size() - 1), &changes);
        auto t1 = Clock::now();
        decodeMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());

        Reset(TGenericData::TblVehicle, base);
        t0 = Clock::now();
        // Takes the packet whole, with the leading table number that the bare decode skips.
        TCData::BufToChanges(char(0x90), reinterpret_cast<const char*>(packet.data()), int(packet.size()));
        t1 = Clock::now();
        applyMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    // The last vehicle of the packet stands for the rest: if its rows are all there, the reading
    // got to the end.
    const auto* sample = static_cast<const TVehicle*>(TGenericData::TblVehicle->GetRec(vehicles));
    // The last of the ten views must have found each vehicle once per round: 11 rounds of 1,000
    // make 11,000. A missed or doubled notification fails the run before any figure is printed.
    if (errors != 0 || !sample || sample->EVENT->GetCount() != size_t(events)
        || sample->MOVE->GetCount() != size_t(moves) || views[9].found != long(rounds) * vehicles) {
        std::fprintf(stderr, "the packet was not applied as expected\n");
        return 1;
    }
    const double apply = Median(applyMs), decode = Median(decodeMs);
    std::printf("packet: %d vehicles x (%d events + %d moves), %zu bytes, 10 views, %d rounds\n", vehicles,
                events, moves, packet.size(), rounds);
    std::printf("BufToTable alone      median %8.2f ms\n", decode);
    std::printf("BufToChanges          median %8.2f ms\n", apply);
    // 15 ms against 10 ms prints 1.50. The goal is just shown; exceeding it does not change the
    // exit code.
    std::printf("ratio (goal <= 2.0)   %8.2f\n", apply / decode);
    // The viewers are shut down before the data they look into.
    TCViewer::DeInit();
    TCData::DeInit();
    return 0;
}
