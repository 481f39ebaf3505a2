#pragma once
// Status parameters: one unsigned 32-bit Value, stored as 4 little-endian bytes.
#include "obd/Obdparam.h"

class TOBDStatusParam : public TOBDParam {
public:
    explicit TOBDStatusParam(const TOBDParamInfo& info) : Info(info) {}

    bool ParseReply(const UnicodeString& hexText, int pid) override;
    unsigned GetCode() const override { return Info.code; }
    void SetSupported(uint8_t service, uint8_t basePid, uint32_t mask) override;
    UnicodeString GetName(int index) const override;
    int GetReplySize() const override { return Info.replySize; }
    int GetValueCount() const override { return 1; }
    int GetValueSize() const override { return 4; }
    void GetBinary(void* out) const override;
    void SetBinary(const void* data, int size) override;
    int GetCategory() const override { return Info.category; }
    int GetValueKind() const override { return Info.valueKind; }

    uint32_t Value = 0;

protected:
    // The number the reply stands for, as Value keeps it.
    virtual uint32_t StoredValue(const TOBDReply& reply, int pid) const { return reply.X; }

    const TOBDParamInfo& Info;
};

// Readiness monitors, shown as six values. Value keeps the reply's first data byte (lamp and
// error count) in its least significant byte, the way the texts read it.
class TOBDMonitorStatus : public TOBDStatusParam {
public:
    using TOBDStatusParam::TOBDStatusParam;

    UnicodeString GetName(int index) const override;
    int GetValueCount() const override { return 6; }
    UnicodeString GetText(int index) const override;
    UnicodeString GetGroupTitle() const override;

protected:
    uint32_t StoredValue(const TOBDReply& reply, int pid) const override;
};

class TOBDMonitorStatusSinceCC : public TOBDMonitorStatus {
public:
    TOBDMonitorStatusSinceCC();
};

class TOBDMonitorStatusCurrent : public TOBDMonitorStatus {
public:
    TOBDMonitorStatusCurrent();
};

class TOBDFrezeDTC : public TOBDStatusParam {
public:
    TOBDFrezeDTC();
    UnicodeString GetText(int index) const override;
};

class TOBDFuelStatus : public TOBDStatusParam {
public:
    TOBDFuelStatus();
    UnicodeString GetName(int index) const override;
    int GetValueCount() const override;
    UnicodeString GetText(int index) const override;
};

class TOBDCmdSecAirStat : public TOBDStatusParam {
public:
    TOBDCmdSecAirStat();
    UnicodeString GetText(int index) const override;
};

// Bit 16 of Value marks the sensor layout of PID 1D (four banks of two sensors).
class TOBDOxSensPresent : public TOBDStatusParam {
public:
    TOBDOxSensPresent();
    void SetSupported(uint8_t service, uint8_t basePid, uint32_t mask) override;
    UnicodeString GetText(int index) const override;

protected:
    uint32_t StoredValue(const TOBDReply& reply, int pid) const override;
};

class TOBDStandard : public TOBDStatusParam {
public:
    TOBDStandard();
    UnicodeString GetText(int index) const override;
};

class TOBDAuxInputStat : public TOBDStatusParam {
public:
    TOBDAuxInputStat();
    UnicodeString GetText(int index) const override;
};

class TOBDCntWarmupSinceCC : public TOBDStatusParam {
public:
    TOBDCntWarmupSinceCC();
    UnicodeString GetText(int index) const override;
};

class TOBDTypeFuel : public TOBDStatusParam {
public:
    TOBDTypeFuel();
    UnicodeString GetText(int index) const override;
};
