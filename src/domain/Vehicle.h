#pragma once
#include "domain/Address.h"
#include "domain/Event.h"
#include "domain/Move.h"
#include "domain/Obd.h"
#include "domain/People.h"
#include "store/Dsusual.h"

#include <cstdint>

class TPTblVehicleLite;

// A monitored object with its own fields, workstation set and five slave tables.
class TVehicle : public TRec {
public:
    TVehicle();
    ~TVehicle() override;

    TTblAddress* GetTblAddress() const { return ADDRESS; }
    TTblPeople* GetTblPeople() const { return PEOPLE; }

    // Own fields, workstation set, addresses and people of the other vehicle. The events, moves and
    // OBD values stay: rows that arrived while an edited copy was open must not be lost.
    void CopyFrom(const TVehicle& other);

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

    // Slave blocks of fields 2051-2055 inside a vehicle record.
    bool SlaveTblToStream(TBaseRec* rec, TStream* stream, const TFldDef& def, TLastCode* last,
                          TRequestType type) const override;
    size_t BufToSlaveTable(const TBufCursor& buf, TBaseRec* rec, TFldId id, int32_t* changes) override;
    // Count-prefixed block of the vehicles a workstation may see (the system object alone for the
    // operator code -1); nothing at all when there is none.
    void VehiclesToStream(TStream* stream, int32_t operatorCode, int32_t computerCode, int32_t mask,
                          TLastCode* last, TRequestType type) const;

    // Texts and values; a missing or deleted vehicle gives the documented neutral value.
    UnicodeString GetRegNum(int32_t code) const;
    UnicodeString GetFullName(int32_t code) const;
    TDateTime GetRegistrationDate(int32_t code) const;
    AnsiString GetServCmd(int32_t code) const;
    int32_t GetContractCode(int32_t code) const;
    TCodes GetComps(int32_t code) const;
    bool CompInList(int32_t computerCode, int32_t code) const;

    // Lists and checks.
    void GetCodes(TCodes* codes, bool withDeleted) const; // never the system object
    bool CheckVehicleExist(int32_t code) const;
    bool CheckUniqueRegNum(int32_t code, const AnsiString& regNumber) const;
    int32_t GetCodeBySerNumb(const AnsiString& serialNumber) const;
    int32_t GetContractsForComp(int32_t operatorCode, int32_t computerCode, TCodes* contracts) const;
    void GetContractVehicles(TPTblVehicleLite* lite, int32_t contractCode) const;
    int32_t GetOwner(int32_t code) const;
    int32_t GetOwner(const TVehicle* vehicle) const;
    bool HasDrivers(const TVehicle* vehicle) const;
    void DeleteLocalVehicle(int32_t code);
    void CollectKladrAdresses(TKladrCodes* codes) const;

    // Track, event and OBD queries of one vehicle. Move and event bounds come in local time.
    // GetLastGPSData: false when the vehicle has no moves (the item is then left as it is).
    bool GetLastGPSData(int32_t code, TMoveItem& item) const;
    void GetMovesFilterAll(int32_t code, TMoveList* items, TDateTime from, TDateTime to) const;
    // from and to are given back in UTC, from raised to DATE_REGISTRATION; stops are folded by the
    // stop events 13 (begins) and 12 (ends).
    void GetMovesFilter(int32_t code, TMoveList* items, TDateTime& from, TDateTime& to,
                        TMoveCount* counters) const;
    TProtRecList GetEventsFilter(int32_t code, TDateTime from, TDateTime to) const;
    TProtRecList GetEventsFilter(int32_t code, int32_t days) const;
    TProtRecList GetEventsFull(int32_t code) const;
    TEventRec* GetNextEvent(int32_t code, int32_t eventCode) const;
    TDateTime GetFirstSystemDate() const;
    TOBDActual GetOBDActualData(int32_t code, int32_t parameter) const;
    TOBDActualMap GetOBDAllActualData(int32_t code) const;
    // Bounds in UTC, as stored.
    TProtRecList GetOBDFilter(int32_t code, TDateTime from, TDateTime to, const TCodes* parameters) const;

    // Slave definitions shared by every vehicle and contract; they live as long as the vehicle table.
    static TTblEventInfo* EventTblInfo;
    static TTblAddressInfo* AddressTblInfo;
    static TTblObdInfo* ObdTblInfo;
    static TTblPeopleInfo* PeopleTblInfo;
    static TTblMoveInfo* MoveTblInfo;
};
