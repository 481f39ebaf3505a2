#pragma once
// A fleet for the report benchmarks: each vehicle has a day of moves at one point a minute (driving,
// with a 30-minute stop every two hours framed by the device's stop events) and a fuel-counter
// reading every 10 minutes, from the day before to the day after.
#include "domain/Vehicle.h"
#include "platform/DateTime.h"

#include <cmath>
#include <cstring>

namespace benchfleet {

inline const TDateTime Day = EncodeDate(2025, 3, 4);   // a Tuesday, UTC

inline void FillVehicle(TTblVehicle& table, int32_t code)
{
    auto* v = static_cast<TVehicle*>(table.AddNewRec(code));
    v->DATE_REGISTRATION = 0;
    const int32_t points = 1440, period = 120, standing = 30;
    TTblMove moveWriter(TTblVehicle::MoveTblInfo);
    TTblEvent eventWriter(TTblVehicle::EventTblInfo);
    TTblObd obdWriter(TTblVehicle::ObdTblInfo);
    TStream moves, events, obd;
    moves.WriteValue(points);
    events.WriteValue(2 * (points / period));
    double lat = 55.75 + code * 0.001, lon = 37.6;
    int32_t eventCode = 1;
    for (int i = 0; i < points; ++i) {
        const int phase = i % period;
        const bool stand = phase >= period - standing;
        if (phase == period - standing || phase == 0) {
            TEventRec e(eventCode++);
            e.Time = Day + (i - 0.5) / 1440.0;
            e.CODE_EVENT_TYPE = stand ? 13 : 12;
            eventWriter.RecToStream(&e, &events, foMain, nullptr, rtAll);
        }
        TMove m(i + 1);
        m.Time = Day + i / 1440.0;
        if (!stand) {
            lat += 0.004 * std::sin(i * 0.01);
            lon += 0.006 * std::cos(i * 0.01);
            m.SPEED = 40;
        }
        m.X = lat;
        m.Y = lon;
        m.MISTAKE = 5;
        m.FLAGS = 1;
        moveWriter.RecToStream(&m, &moves, foMain, nullptr, rtAll);
    }
    const int32_t readings = 3 * 144;
    obd.WriteValue(readings);
    for (int i = 0; i < readings; ++i) {
        TOBD r(i + 1);
        r.Time = Day - 1 + i / 144.0;
        r.PARAMETER_TYPE = 0xFF0101;
        const double litres = 1000 + i * 1.5;
        r.VALUE.SetSize(16);
        std::memcpy(r.VALUE.Data, &litres, sizeof litres);
        obdWriter.RecToStream(&r, &obd, foMain, nullptr, rtAll);
    }
    table.BufToSlaveTable(TBufCursor(moves.Memory(), size_t(moves.Size())), v, 2055, nullptr);
    table.BufToSlaveTable(TBufCursor(events.Memory(), size_t(events.Size())), v, 2051, nullptr);
    table.BufToSlaveTable(TBufCursor(obd.Memory(), size_t(obd.Size())), v, 2053, nullptr);
}

} // namespace benchfleet
