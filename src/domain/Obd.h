#pragma once
#include "store/Dsprottbl.h"

#include <cstdint>
#include <map>

// Definition of the OBD slave table (table 42), shared by the OBD tables of all vehicles.
class TTblObdInfo : public TTblInfo {
public:
    TTblObdInfo();
};

// One OBD reading of a vehicle; the protocol record's time is INFO_TIME.
class TOBD : public TProtRec {
public:
    static constexpr int32_t ValueMaxSize = 64;

    explicit TOBD(int32_t code = 0);
    ~TOBD() override;

    int32_t PARAMETER_TYPE = 0;  // 0x00SSPPPP: service and PID
    TBinData VALUE;
};

// Latest value of one parameter.
struct TOBDActual {
    TDateTime Time = 0.0;
    TBinData Value;
};

// OBD readings of one vehicle, oldest first, with the latest value of every parameter.
class TTblObd : public TProtTbl {
public:
    explicit TTblObd(TTblInfo* info);
    ~TTblObd() override;

    TOBD* CreateRecInstance(int32_t code) override;

protected:
    std::map<int32_t, TOBDActual> ActualData;  // PARAMETER_TYPE -> latest value
};
