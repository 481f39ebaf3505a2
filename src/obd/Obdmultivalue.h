#pragma once
// Parameters of several doubles, stored one after the other as 8 little-endian bytes each.
#include "obd/Obdparam.h"

class TOBDValuesParam : public TOBDParam {
public:
    explicit TOBDValuesParam(const TOBDParamInfo& info) : Info(info) {}

    unsigned GetCode() const override { return Info.code; }
    int GetReplySize() const override { return Info.replySize; }
    int GetCategory() const override { return Info.category; }
    int GetValueKind() const override { return Info.valueKind; }

protected:
    // Reads the first `count` doubles of data into values, never past size; the rest become 0.
    static void ReadValues(double* values, int count, const void* data, int size);
    static void WriteValues(const double* values, int count, void* out);
    // printf form of values[index] when Valid and index lies inside the array.
    UnicodeString ValueText(const double* values, int capacity, int index, const char* format) const;

    const TOBDParamInfo& Info;
};

// Fuel trims of PIDs 06 to 09: short and long term of bank 1, then of bank 2. Count = values held.
class TOBDTermFuelTrim : public TOBDValuesParam {
public:
    TOBDTermFuelTrim();

    bool ParseReply(const UnicodeString& hexText, int pid) override;
    void SetSupported(uint8_t service, uint8_t basePid, uint32_t mask) override;
    const char16_t* GetUnit(int index) const override { return u"%"; }
    UnicodeString GetName(int index) const override;
    int GetValueCount() const override { return 1; }
    int GetValueSize() const override { return 8 * Count; }
    void GetBinary(void* out) const override;
    UnicodeString GetText(int index) const override;
    void SetBinary(const void* data, int size) override;

    double Values[4] = {};
};

// Catalyst temperatures of PIDs 3C to 3F: bank 1 and 2 of sensor 1, then of sensor 2.
class TOBDTempCatalyst : public TOBDValuesParam {
public:
    TOBDTempCatalyst();

    bool ParseReply(const UnicodeString& hexText, int pid) override;
    void SetSupported(uint8_t service, uint8_t basePid, uint32_t mask) override;
    const char16_t* GetUnit(int index) const override { return u"град"; }
    UnicodeString GetName(int index) const override;
    int GetValueCount() const override { return 1; }
    int GetValueSize() const override { return 8 * Count; }
    void GetBinary(void* out) const override;
    UnicodeString GetText(int index) const override;
    void SetBinary(const void* data, int size) override;

    double Values[4] = {};
};

// Oxygen sensors of PIDs 14 to 1B (voltage), 24 to 2B (wide range, voltage) or 34 to 3B (wide
// range, current): Count sensors, sensor s in Values[2s] (voltage or current) and Values[2s + 1]
// (trim).
class TOBDOxSensStat : public TOBDValuesParam {
public:
    TOBDOxSensStat();

    bool ParseReply(const UnicodeString& hexText, int pid) override;
    void SetSupported(uint8_t service, uint8_t basePid, uint32_t mask) override;
    const char16_t* GetUnit(int index) const override;
    UnicodeString GetName(int index) const override;
    int GetReplySize() const override { return Pid == 0x14 ? 2 : 4; }
    int GetValueCount() const override { return 2; }
    int GetValueSize() const override { return 16 * Count; }
    void GetBinary(void* out) const override;
    UnicodeString GetText(int index) const override;
    void SetBinary(const void* data, int size) override;

    double Values[16] = {};
};

// Maximum values of PID 4F: equivalence ratio, oxygen-sensor voltage and current, intake
// manifold pressure.
class TOBDMaxValRVCP : public TOBDValuesParam {
public:
    TOBDMaxValRVCP();

    bool ParseReply(const UnicodeString& hexText, int pid) override;
    void SetSupported(uint8_t service, uint8_t basePid, uint32_t mask) override;
    const char16_t* GetUnit(int index) const override;
    UnicodeString GetName(int index) const override;
    int GetValueCount() const override { return 4; }
    int GetValueSize() const override { return 32; }
    void GetBinary(void* out) const override;
    UnicodeString GetText(int index) const override;
    void SetBinary(const void* data, int size) override;

    double Values[4] = {};
};
