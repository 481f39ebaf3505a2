// Arbitrary bytes as a vehicle's day of GPS moves, stop events and fuel-counter readings, read through
// the vehicle table as the server's rows would be, then the movement statistics and the whole report
// text under report settings taken from the input. No input may crash or raise; the fuel is either
// "no data" or not negative.
//   byte 0: settings (NotWorkingTime, Weekend, Holiday, Stopping 0-2, StoppingTime 0-4), byte 1: move type;
//   then rows of 20 bytes: kind (0 move, 1 stop event, 2 fuel reading), minute of the day (int16),
//   a flag byte, two doubles (position, or litres and nothing).
#include "WireBytes.h"

#include "domain/Vehicle.h"
#include "link/Clientsettings.h"
#include "map/Movestat.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr double Day = 45723.0;   // 2025-03-07, UTC
constexpr size_t RowSize = 20;

void Feed(TTblVehicle& table, TVehicle* v, TFldId field, const std::vector<Bytes>& rows)
{
    if (rows.empty())
        return;
    const Bytes block = WireBlock(rows);
    table.BufToSlaveTable(TBufCursor(block.data(), block.size()), v, field, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool init = [] {
        setenv("TZ", "MSK-3", 1);
        SetTestClock(Day + 3);
        return true;
    }();
    (void)init;
    if (size < 2)
        return 0;
    int s = data[0];
    TCSettings settings{UnicodeString()};
    settings.NotWorkingTime = s % 3;
    s /= 3;
    settings.Weekend = s % 3;
    s /= 3;
    settings.Holiday = s % 3;
    s /= 3;
    settings.Stopping = s % 3;
    settings.StoppingTime = data[1] % 5;
    const bool filtered = (data[1] & 0x80) != 0;

    TTblVehicle table;
    auto* v = static_cast<TVehicle*>(table.AddNewRec(1));
    v->AUTO_REG_NUMBER = "A<1";
    std::vector<Bytes> moves, events, readings;
    int32_t code = 1;
    for (size_t at = 2; at + RowSize <= size; at += RowSize, ++code) {
        const uint8_t* row = data + at;
        int16_t minute;
        std::memcpy(&minute, row + 1, 2);
        double a, b;
        std::memcpy(&a, row + 4, 8);
        std::memcpy(&b, row + 12, 8);
        const double time = Day + minute / 1440.0;
        switch (row[0] % 3) {
        case 0:
            moves.push_back(WireMove(code, time, a, b, row[3] & 0x7F, row[3] & 0x80 ? 0x21 : 1));
            break;
        case 1:
            events.push_back(WireEvent(code, time, row[3] & 1 ? 12 : 13));
            break;
        default: {
            Bytes value(8);
            std::memcpy(value.data(), &a, 8);
            readings.push_back(TWireRec(42).Int(4200, code).Time(4202, time).Link(4203, 0xFF0101)
                                   .Bin(4204, row[3] % 17, value).Done());
            break;
        }
        }
    }
    Feed(table, v, 2055, moves);
    Feed(table, v, 2051, events);
    Feed(table, v, 2053, readings);

    const TMoveStatContext context{&settings, &table, QStringLiteral("<op>")};
    const TDateTime from = UTCToLocal(Day), to = UTCToLocal(Day + 1);
    TMoveList list;
    TDateTime f = from, t = to;
    if (filtered) {
        TMoveCount counters;
        table.GetMovesFilter(1, &list, f, t, &counters);
    } else {
        table.GetMovesFilterAll(1, &list, f, t);
        f = LocalToUTC(f);
        t = LocalToUTC(t);
    }
    TMoveStat total(context, -1, QStringLiteral(" "), LocalToUTC(from), LocalToUTC(to));
    TMoveStat stat(context, 1, QStringLiteral("<TAB>"), f, t);
    UnicodeString text = MakeMoveReportHeader(context, TCodes{1}, filtered, from, to);
    text += stat.GetVehicleReport(false, &list);
    stat.AddToTotal(total);
    text += total.GetTotalReport(false);
    const double fuel = stat.Fuel->GetFuel();
    if (fuel < 0 && fuel != -1.0)
        std::abort();
    if (stat.Stop->Count < 0 || text.isEmpty())
        std::abort();
    return 0;
}
