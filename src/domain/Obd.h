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

using TOBDActualMap = std::map<int32_t, TOBDActual>;

// OBD readings of one vehicle, oldest first, with the latest value of every parameter.
class TTblObd : public TProtTbl {
public:
    explicit TTblObd(TTblInfo* info);
    ~TTblObd() override;

    TOBD* CreateRecInstance(int32_t code) override;

    // Appends a block of OBD values and makes each the latest value of its parameter.
    size_t BufToTable(const TBufCursor& buffer) override;
    // The parameter's latest value; an empty one (time 0) when none was received.
    TOBDActual GetActualData(int32_t parameter) const;
    TOBDActualMap GetAllActualData() const { return ActualData; }
    // Values with from <= time < to (UTC, as stored) of the listed parameters (all for null),
    // oldest first.
    TProtRecList GetFilter(const TCodes* parameters, TDateTime from, TDateTime to) const;

protected:
    TOBDActualMap ActualData;  // PARAMETER_TYPE -> latest value
};
