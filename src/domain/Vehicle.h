#pragma once
#include "domain/Address.h"
#include "domain/Event.h"
#include "domain/Move.h"
#include "domain/Obd.h"
#include "domain/People.h"
#include "store/Dsusual.h"

#include <cstdint>

// A monitored object with its own fields, workstation set and five slave tables.
class TVehicle : public TRec {
public:
    TVehicle();
    ~TVehicle() override;

    TTblAddress* GetTblAddress() const { return ADDRESS; }
    TTblPeople* GetTblPeople() const { return PEOPLE; }

    int32_t CODE_DEVICE_TYPE = 0;
    AnsiString NAME;
    AnsiString INFO;
    AnsiString SERIAL_NUMBER;
    AnsiString FIRMWARE_VERSION;
    int32_t CODE_ADDRESS = 0;        // an address of the vehicle's own ADDRESS table
    int32_t CODE_CONTRACT = 0;       // -1: the system contract
    TDateTime DATE_REGISTRATION = 0.0;
    int32_t CODE_AUTO_MODEL = 0;
    AnsiString AUTO_COLOR;
    AnsiString AUTO_REG_NUMBER;
    AnsiString AUTO_VIN;
    int32_t FUEL_TYPE = 0;
    int32_t ANSWERABLE = 0;          // responsible employee
    AnsiString SERVER_CMD;           // device commands, one per line
    TCodes CODE_COMPUTER;            // empty: shown on every workstation
    TTblEvent* EVENT = nullptr;      // the slave tables are owned
    TTblObd* OBD = nullptr;
    TTblMove* MOVE = nullptr;
    TTblAddress* ADDRESS = nullptr;
    TTblPeople* PEOPLE = nullptr;

private:
    TVehicle(const TVehicle&) = delete;
    TVehicle& operator=(const TVehicle&) = delete;
    void FreeSlaves();
};

class TTblVehicle : public TPrimaryTbl {
public:
    TTblVehicle();
    ~TTblVehicle() override;

    TVehicle* CreateRecInstance(int32_t code) override;
    TVehicle* GetRecSafe(int32_t code) const override;
    TVehicle* GetSafeVehicle(int32_t code, bool fromDevice) const;

    // Slave definitions shared by every vehicle and contract; they live as long as the vehicle table.
    static TTblEventInfo* EventTblInfo;
    static TTblAddressInfo* AddressTblInfo;
    static TTblObdInfo* ObdTblInfo;
    static TTblPeopleInfo* PeopleTblInfo;
    static TTblMoveInfo* MoveTblInfo;
};
