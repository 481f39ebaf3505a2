/*
 * Declares the parameters that hold one number each. The base class does the parsing, storing and
 * formatting, and a derived class supplies its constant record and a Compute that turns reply
 * bytes into the physical value. The classes near the end override more: four choose among
 * alternative PIDs, and two take their value from outside the vehicle's replies. Valid and Pid
 * come from TOBDParam and are shared by these steps: support masks settle Pid, a parsed reply sets
 * Value and Valid, and text is made from both.
 */
#pragma once
// Measure parameters: one double Value, the physical value in the unit of the class, stored as
// 8 little-endian bytes.
#include "obd/Obdparam.h"

// To add a measure with one fixed PID, a constructor naming its record and a Compute are enough;
// the record supplies the rest.
class TOBDMeasureParam : public TOBDParam {
public:
    // Keeps a reference, so info must outlive the object. The constant records in the source file
    // last for the whole run; a temporary would leave the reference dangling.
    explicit TOBDMeasureParam(const TOBDParamInfo& info) : Info(info) {}

    bool ParseReply(const UnicodeString& hexText, int pid) override;
    unsigned GetCode() const override { return Info.code; }
    void SetSupported(uint8_t service, uint8_t basePid, uint32_t mask) override;
    // The index is ignored here, as there is only one value and one unit.
    const char16_t* GetUnit(int index) const override { return Info.unit; }
    UnicodeString GetName(int index) const override;
    int GetReplySize() const override { return Info.replySize; }
    int GetValueCount() const override { return 1; }
    // Must match what GetBinary writes and SetBinary reads: one double.
    int GetValueSize() const override { return 8; }
    void GetBinary(void* out) const override;
    UnicodeString GetText(int index) const override;
    void SetBinary(const void* data, int size) override;
    int GetCategory() const override { return Info.category; }
    int GetValueKind() const override { return Info.valueKind; }

    // Starts at 0 and keeps its last number after a failed reply, so check Valid before using it.
    double Value = 0.0;

protected:
    // The physical value of a reply, for the PID in Pid.
    virtual double Compute(const TOBDReply& reply) const = 0;

    // Shared and read only; nothing in an object can change its name, format or reply size.
    const TOBDParamInfo& Info;
};

// Runs from 0 to 100 % in steps of about 0.39.
class TOBDCalcEngineLoad : public TOBDMeasureParam {
public:
    TOBDCalcEngineLoad();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// One byte without scaling: whole kilopascals from 0 to 255.
class TOBDIntakeManifPressure : public TOBDMeasureParam {
public:
    TOBDIntakeManifPressure();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Quarter turns in two bytes reach up to 16383.75 rpm.
class TOBDRPM : public TOBDMeasureParam {
public:
    TOBDRPM();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// One byte limits the speed to 255 km/h.
class TOBDSpeed : public TOBDMeasureParam {
public:
    TOBDSpeed();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Signed by means of an offset: -64 to 63.5 degrees in half-degree steps.
class TOBDTimingAdvance : public TOBDMeasureParam {
public:
    TOBDTimingAdvance();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Reaches from -40 to 215 degrees in whole degrees.
class TOBDTempIntakeAir : public TOBDMeasureParam {
public:
    TOBDTempIntakeAir();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Two bytes give up to 655.35 g/s.
class TOBDMAF : public TOBDMeasureParam {
public:
    TOBDMAF();
protected:
    double Compute(const TOBDReply& reply) const override;
};

class TOBDThrottlePos : public TOBDMeasureParam {
public:
    TOBDThrottlePos();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Ends at 65535 seconds, a little over 18 hours.
class TOBDTimeSiceStart : public TOBDMeasureParam {
public:
    TOBDTimeSiceStart();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Whole kilometres, up to 65535.
class TOBDDistSiceMIL : public TOBDMeasureParam {
public:
    TOBDDistSiceMIL();
protected:
    double Compute(const TOBDReply& reply) const override;
};

class TOBDCmdEGR : public TOBDMeasureParam {
public:
    TOBDCmdEGR();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Can be negative, from -100 to about 99.2 %, whereas the commanded value in TOBDCmdEGR starts at
// 0.
class TOBDErrorEGR : public TOBDMeasureParam {
public:
    TOBDErrorEGR();
protected:
    double Compute(const TOBDReply& reply) const override;
};

class TOBDCmdEvapPurge : public TOBDMeasureParam {
public:
    TOBDCmdEvapPurge();
protected:
    double Compute(const TOBDReply& reply) const override;
};

class TOBDFuelLevel : public TOBDMeasureParam {
public:
    TOBDFuelLevel();
protected:
    double Compute(const TOBDReply& reply) const override;
};

class TOBDDistSinceCC : public TOBDMeasureParam {
public:
    TOBDDistSinceCC();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Whole kilopascals, so the decimal shown in its text is 0.
class TOBDBarPressure : public TOBDMeasureParam {
public:
    TOBDBarPressure();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Millivolt steps up to 65.535 V.
class TOBDCtrlVoltage : public TOBDMeasureParam {
public:
    TOBDCtrlVoltage();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Not capped at 100 %: the two bytes allow up to 25700.
class TOBDAbsLoad : public TOBDMeasureParam {
public:
    TOBDAbsLoad();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// A ratio without a unit, from 0 to just under 2.
class TOBDCmdEquivRatio : public TOBDMeasureParam {
public:
    TOBDCmdEquivRatio();
protected:
    double Compute(const TOBDReply& reply) const override;
};

class TOBDAmbientAirTemp : public TOBDMeasureParam {
public:
    TOBDAmbientAirTemp();
protected:
    double Compute(const TOBDReply& reply) const override;
};

class TOBDCmdThrottleAct : public TOBDMeasureParam {
public:
    TOBDCmdThrottleAct();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Counts minutes, not seconds as TOBDTimeSiceStart does; 65535 is about 45 days.
class TOBDTimeSinceMIL : public TOBDMeasureParam {
public:
    TOBDTimeSinceMIL();
protected:
    double Compute(const TOBDReply& reply) const override;
};

class TOBDTimeSinceCC : public TOBDMeasureParam {
public:
    TOBDTimeSinceCC();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Steps of 10 g/s, up to 2550.
class TOBDMaxMAFRate : public TOBDMeasureParam {
public:
    TOBDMaxMAFRate();
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Coolant temperature from PID 05 (one byte) or PID 67 (two sensors, three bytes).
class TOBDTempCoolEngine : public TOBDMeasureParam {
public:
    TOBDTempCoolEngine();
    // Expects the masks of blocks 00 and 60, in either order.
    void SetSupported(uint8_t service, uint8_t basePid, uint32_t mask) override;
    // Follows Pid, so the result can change after a call of SetSupported.
    int GetReplySize() const override;
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Fuel pressure from PID 0A, or the fuel rail pressure of PID 22 or 23.
class TOBDFuelPressure : public TOBDMeasureParam {
public:
    TOBDFuelPressure();
    // Expects blocks 00 and 20. Their order matters when both offer a source.
    void SetSupported(uint8_t service, uint8_t basePid, uint32_t mask) override;
    // One byte for 0A, otherwise two.
    int GetReplySize() const override;
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Evaporative system vapour pressure from PID 32 or 54.
class TOBDEvapSystPressure : public TOBDMeasureParam {
public:
    TOBDEvapSystPressure();
    // Expects blocks 20 and 40. The reply size needs no override, as both PIDs send two bytes.
    void SetSupported(uint8_t service, uint8_t basePid, uint32_t mask) override;
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Relative throttle position from PID 45 or 5A.
class TOBDThrottlePosRel : public TOBDMeasureParam {
public:
    TOBDThrottlePosRel();
    // Uses block 40 alone.
    void SetSupported(uint8_t service, uint8_t basePid, uint32_t mask) override;
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Supply voltage as the adapter reads it ("ATRV", reply "12.5V").
class TOBDUPower : public TOBDMeasureParam {
public:
    // Sets Pid at once, because no support mask announces this value.
    TOBDUPower();
    // Takes plain text and not hex; zero is treated as a failure.
    bool ParseReply(const UnicodeString& text, int pid) override;
    UnicodeString GetRequest() const override;
protected:
    double Compute(const TOBDReply& reply) const override;
};

// Total fuel used, counted by the system itself: never asked of the adapter. Shown also before a
// value is set.
class TOBDFuelCounter : public TOBDMeasureParam {
public:
    // Value gets its total directly or through SetBinary, as parsing never supplies one.
    TOBDFuelCounter();
    bool ParseReply(const UnicodeString& hexText, int pid) override;
    UnicodeString GetText(int index) const override;
protected:
    double Compute(const TOBDReply& reply) const override;
};
