/*
 * Turns a vehicle code and a time into one OBD record per parameter, with every value computed
 * from those two inputs, so the same call gives the same rows again. The numbers are worked out
 * first, then encoded to little-endian bytes by the helpers, wrapped into fixed 65-byte blocks and
 * stored with the reading time and the parameter code. No state is kept between calls.
 */
#include "TsDemoObd.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace {

using TValue = std::vector<uint8_t>;

// Shifting takes the bytes out by value, so the result is lowest byte first whatever the byte
// order of the machine.
TValue U32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

TValue Doubles(std::initializer_list<double> values)
{
    TValue out;
    for (double d : values) {
        // The double's bit pattern is copied into an integer of the same size, because shifts work
        // only on integers and a pointer cast would break the aliasing rules.
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        for (int i = 0; i < 8; ++i)
            out.push_back(uint8_t(bits >> (8 * i)));
    }
    return out;
}

// ASCII text as UTF-16LE with its closing zero.
TValue Text(const std::string& ascii)
{
    TValue out;
    for (char c : ascii) {
        out.push_back(uint8_t(c));
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// Packs the bytes behind their count of hex digits, two per byte: a uint32 gives 8, a double 16,
// and a 17-character VIN with its closing zero 36 bytes, so 72. Anything past 64 bytes is cut off,
// which keeps the count at 128 or less, the limit TsReadRecord accepts.
TTsValue Block(const TValue& bytes)
{
    TTsValue v;
    v.type = tsBinData;
    v.s.assign(65, '\0');
    const size_t n = bytes.size() < 64 ? bytes.size() : 64;
    v.s[0] = char(uint8_t(2 * n));
    std::memcpy(&v.s[1], bytes.data(), n);
    return v;
}

} // namespace

std::vector<TTsRecord> TsDemoObdRows(int32_t vehicle, TDateTime time, const std::string& vin)
{
    // A day's rhythm: the engine warms up and the speed follows the minute of the hour.
    const double hours = std::fmod(time * 24.0, 24.0);
    // The sine runs one full turn an hour: phase is 0 on the hour, 1 at minute 15 and -1 at minute
    // 45.
    const double minutes = std::fmod(time * 1440.0, 60.0);
    const double phase = std::sin(minutes / 60.0 * 2 * std::numbers::pi);
    // The remainder of a negative code is negative in C++, so 10 is added and the remainder taken
    // again: -3 gives 7, and -100 gives 0.
    const int n = static_cast<int>(((vehicle % 10) + 10) % 10);  // 0..9 per vehicle
    // Vehicle 43 at minute 15 has n = 3, so its speed is 45 + 25 + 3 = 73 and its rpm 850 + 73 *
    // 32 + 0.75 = 3186.75.
    const double speed = std::round(45.0 + 25.0 * phase + n);
    const double rpm = 850.0 + speed * 32.0 + 0.25 * n;
    // Starts at 40 at midnight UTC, gains 6 an hour and stays at 90 from 08:20. Two values in the
    // list below switch when the rounded figure reaches 70, shortly before 05:00.
    const double coolant = std::round(std::fmin(90.0, 40.0 + hours * 6.0));
    // Litres used since the start of 2024, 7.5 an hour, different for each vehicle.
    const double fuel = std::fmax(0.0, 1200.0 + 150.0 * n + (time - 45292.0) * 24.0 * 7.5);

    std::string ownVin = vin;
    // The prefix has 8 characters and the number is padded to 9, which makes the 17 of a VIN:
    // vehicle 43 gets XTA21099000000043. The modulo keeps larger codes to nine digits, and
    // negative codes all share number 0.
    if (ownVin.empty()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "XTA21099%09d", vehicle < 0 ? 0 : vehicle % 1000000000);
        ownVin = buf;
    }

    // The rows come out in the order of this list. The encoder chosen for a code fixes its stored
    // form, so it has to match what the client reads for that parameter. Shifts bind tighter than
    // the bitwise or: on vehicle 43 the first value is 0x01250781, stored as 81 07 25 01. That
    // vehicle is the one with a stored error, and several values here test for it, so they should
    // be changed together.
    const std::vector<std::pair<uint32_t, TValue>> values = {
        // monitors: lamp off, one stored code on vehicle 43; misfire, fuel system and component
        // tests supported; catalyst, evaporative system and oxygen sensor tests supported
        {0x10001, U32((vehicle == 43 ? 0x81u : 0x00u) | 0x0007u << 8 | 0x25u << 16 | 0x01u << 24)},
        {0x10041, U32(0x00u | 0x0007u << 8 | 0x25u << 16 | 0x00u << 24)},
        {0x10002, U32(vehicle == 43 ? 0x0133u : 0u)},
        {0x10003, U32(coolant >= 70.0 ? 0x0200u : 0x0100u)},
        {0x10012, U32(0x04)},
        {0x10013, U32(0x11)},
        {0x1001C, U32(6)},
        {0x1001E, U32(0)},
        {0x10030, U32(uint32_t(12 + n))},
        {0x10051, U32(vehicle == 43 ? 4u : 1u)},
        {0x10004, Doubles({25.0 + 30.0 * (phase + 1.0) / 2.0})},
        {0x10005, Doubles({coolant})},
        {0x1000A, Doubles({300.0})},
        {0x1000B, Doubles({35.0 + 20.0 * (phase + 1.0)})},
        {0x1000C, Doubles({rpm})},
        {0x1000D, Doubles({speed})},
        {0x1000E, Doubles({12.5 + 2.0 * phase})},
        {0x1000F, Doubles({std::round(coolant / 3.0)})},
        {0x10010, Doubles({rpm / 250.0})},
        {0x10011, Doubles({14.9 + 10.0 * (phase + 1.0)})},
        {0x1001F, Doubles({std::round(minutes * 60.0)})},
        {0x10021, Doubles({vehicle == 43 ? 37.0 : 0.0})},
        {0x1002C, Doubles({10.2})},
        {0x1002D, Doubles({-1.6})},
        {0x1002E, Doubles({20.0})},
        {0x1002F, Doubles({std::fmax(5.0, 80.0 - hours * 2.5)})},
        {0x10031, Doubles({1520.0 + 10.0 * n})},
        {0x10032, Doubles({-12.25})},
        {0x10033, Doubles({99.0})},
        {0x10042, Doubles({14.1 + 0.01 * n})},
        {0x10043, Doubles({28.24})},
        {0x10044, Doubles({1.0})},
        {0x10045, Doubles({9.8 + 8.0 * (phase + 1.0)})},
        {0x10046, Doubles({-7.0})},
        {0x1004C, Doubles({11.0})},
        {0x1004D, Doubles({vehicle == 43 ? 42.0 : 0.0})},
        {0x1004E, Doubles({4350.0})},
        {0x10050, Doubles({2550.0})},
        {0xFF0001, Doubles({12.5 + 1.5 * (coolant >= 70.0)})},
        {0xFF0101, Doubles({fuel})},
        // fuel trims of both banks, catalysts, two narrow-band oxygen sensors, maximum values
        {0x10006, Doubles({-2.3, 4.7, 0.8, -1.6})},
        {0x1003C, Doubles({412.5, 398.0, 351.5, 340.0})},
        {0x10014, Doubles({0.455 + 0.1 * phase, -3.9, 0.7, 1.5})},
        {0x1004F, Doubles({1.5, 1.2, 20.0, 2550.0})},
        {0x90002, Text(ownVin)},
        {0x90004, Text("JMB*36761500")},
        {0x90006, Text("1A2B3C4D")},
        {0x9000A, Text("ECM-EngineControl")},
        {0xFF0002, Text("ISO 15765-4 (CAN 11/500)")},
        {0xFF0003, Text("ELM327 v1.5")},
    };

    std::vector<TTsRecord> rows;
    rows.reserve(values.size());
    for (const auto& [code, bytes] : values) {
        // Every row gets key 1, so the caller has to give each its own key before storing them
        // side by side.
        TTsRecord row = TsNewRecord(tsTObd, 1);
        row.Set(tsFObdTime, TTsValue::Dbl(time, tsDateTime));
        // The link type must agree with the catalogue entry of field 4203, as TsWriteRecord leaves
        // out a field whose type differs.
        row.Set(4203, TTsValue::Int(code, tsLink));
        row.Set(4204, Block(bytes));
        rows.push_back(std::move(row));
    }
    return rows;
}
