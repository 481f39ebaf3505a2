#pragma once
// A small fleet for the movement statistics: vehicles with registration dates, fuel-counter readings
// in their OBD tables, hand-made tracks, a pinned clock, time zone (UTC+3) and number format.
#include "../domain/WireBytes.h"

#include "common/StyleTable.h"
#include "domain/Vehicle.h"
#include "link/Clientsettings.h"
#include "map/Movestat.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace movestattest {

constexpr double H = 1.0 / 24, Min = 1.0 / 1440;
// Kilometres per degree of latitude on the sphere of the distance function: points on one meridian
// are placed by their distance along it.
constexpr double KmPerDegree = 6371.0 * 3.14159265358979323846 / 180.0;
constexpr double Lat0 = 55.0, Lon0 = 37.0;

inline QString U(const char* s) { return QString::fromUtf8(s); }

// Local date and time (the fixture's zone is UTC+3).
inline TDateTime L(int y, int mo, int d, int h, int mi = 0) { return EncodeDateTime(y, mo, d, h, mi, 0); }

inline TMoveItem Point(TDateTime localTime, double km)
{
    TMoveItem p;
    p.X = Lat0 + km / KmPerDegree;
    p.Y = Lon0;
    p.FLAGS = 1;
    p.Time = LocalToUTC(localTime);
    return p;
}

inline TMoveItem StopItem(TDateTime localBegin, TDateTime localEnd, double km)
{
    TMoveItem p = Point(localBegin, km);
    p.FLAGS = 1 | 0x20;
    p.EndTime = LocalToUTC(localEnd);
    return p;
}

// One stored reading of the fuel counter: the litres as a little-endian double, 16 digits.
inline Bytes FuelRow(int32_t code, TDateTime utc, double litres)
{
    Bytes value(8);
    std::memcpy(value.data(), &litres, 8);
    return TWireRec(42).Int(4200, code).Time(4202, utc).Link(4203, 0xFF0101).Bin(4204, 16, value).Done();
}

class MoveStatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        savedTz_ = tz ? tz : "";
        setenv("TZ", "MSK-3", 1);
        tzset();
        SetTestClock(EncodeDateTime(2025, 3, 12, 9, 30, 15));   // 12:30:15 local
        SetFormatLocale(QLocale::c());
        TTextStyle reg;
        reg.TextColor = 255;
        reg.Font.Set(fsBold, true);
        TStyleTable::Clear();
        TStyleTable::Set(QStringLiteral("csColRegNum"), reg);
        context.Settings = &settings;
        context.Vehicles = &vehicles;
        context.OperatorName = U("Иванов <Иван>");
    }
    void TearDown() override
    {
        ResetFormatLocale();
        ResetTestClock();
        TStyleTable::Clear();
        setenv("TZ", savedTz_.c_str(), 1);
        tzset();
    }

    TVehicle* Add(int32_t code, const char* reg, TDateTime registeredUtc)
    {
        auto* v = static_cast<TVehicle*>(vehicles.AddNewRec(code));
        v->AUTO_REG_NUMBER = reg;
        v->DATE_REGISTRATION = registeredUtc;
        return v;
    }
    // Readings as (UTC time, litres), oldest first.
    void Readings(TVehicle* v, const std::vector<std::pair<TDateTime, double>>& readings)
    {
        std::vector<Bytes> rows;
        for (const auto& [t, litres] : readings)
            rows.push_back(FuelRow(nextCode_++, t, litres));
        const Bytes block = WireBlock(rows);
        vehicles.BufToSlaveTable(TBufCursor(block.data(), block.size()), v, 2053, nullptr);
    }
    void SetReport(int nwt, int we, int hol, int stopping, int stoppingTime)
    {
        settings.NotWorkingTime = nwt;
        settings.Weekend = we;
        settings.Holiday = hol;
        settings.Stopping = stopping;
        settings.StoppingTime = stoppingTime;
    }

    TCSettings settings{UnicodeString()};   // working hours 09:00 to 18:00
    TTblVehicle vehicles;
    TMoveStatContext context;

private:
    std::string savedTz_;
    int32_t nextCode_ = 1;
};

}  // namespace movestattest
