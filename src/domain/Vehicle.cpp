#include "domain/Vehicle.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <memory>
#include <string>

TTblEventInfo* TTblVehicle::EventTblInfo = nullptr;
TTblAddressInfo* TTblVehicle::AddressTblInfo = nullptr;
TTblObdInfo* TTblVehicle::ObdTblInfo = nullptr;
TTblPeopleInfo* TTblVehicle::PeopleTblInfo = nullptr;
TTblMoveInfo* TTblVehicle::MoveTblInfo = nullptr;

namespace {
// Vehicle tables alive; the shared slave definitions live while this is above 0.
int VehicleTables = 0;

template <class T> void DeleteShared(T*& info)
{
    delete info;
    info = nullptr;
}
} // namespace

TVehicle::TVehicle() : DATE_REGISTRATION(NowUTC())
{
    try {
        EVENT = new TTblEvent(TTblVehicle::EventTblInfo);
        ADDRESS = new TTblAddress(TTblVehicle::AddressTblInfo);
        OBD = new TTblObd(TTblVehicle::ObdTblInfo);
        PEOPLE = new TTblPeople(TTblVehicle::PeopleTblInfo);
        MOVE = new TTblMove(TTblVehicle::MoveTblInfo);
    } catch (...) {
        FreeSlaves();
        throw;
    }
}

TVehicle::~TVehicle()
{
    FreeSlaves();
}

void TVehicle::FreeSlaves()
{
    delete EVENT;
    EVENT = nullptr;
    delete ADDRESS;
    ADDRESS = nullptr;
    delete OBD;
    OBD = nullptr;
    delete PEOPLE;
    PEOPLE = nullptr;
    delete MOVE;
    MOVE = nullptr;
}

TTblVehicle::TTblVehicle() : TPrimaryTbl(new TTblInfo(tiVehicle))
{
    TblInfo->Name = QStringLiteral("OBJECT");
    TblInfo->Description = QStringLiteral("транспортных средств");
    TblInfo->KeyName = QStringLiteral("CODE_OBJECT");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_OBJECT", 0, &TVehicle::Code, 2000, foMain));
    f.push_back(MakeFld<ftLink>("CODE_DEVICE_TYPE", 0, &TVehicle::CODE_DEVICE_TYPE, 2001, foMain));
    f.push_back(MakeFld<ftString>("NAME", 100, &TVehicle::NAME, 2002, foMain));
    f.push_back(MakeFld<ftString>("INFO", 256, &TVehicle::INFO, 2003, foMain));
    f.push_back(MakeFld<ftString>("SERIAL_NUMBER", 20, &TVehicle::SERIAL_NUMBER, 2005, foMain));
    f.push_back(MakeFld<ftString>("FIRMWARE_VERSION", 20, &TVehicle::FIRMWARE_VERSION, 2006, foMain));
    f.push_back(MakeFld<ftLink>("CODE_ADDRESS", 0, &TVehicle::CODE_ADDRESS, 2007, foMain));
    f.push_back(MakeFld<ftLink>("CODE_CONTRACT", 0, &TVehicle::CODE_CONTRACT, 2008, foMain));
    f.push_back(MakeFld<ftDateTime>("DATE_REGISTRATION", 0, &TVehicle::DATE_REGISTRATION, 2009, foMain));
    f.push_back(MakeFld<ftLink>("CODE_AUTO_MODEL", 0, &TVehicle::CODE_AUTO_MODEL, 2010, foMain));
    f.push_back(MakeFld<ftString>("AUTO_COLOR", 24, &TVehicle::AUTO_COLOR, 2011, foMain));
    f.push_back(MakeFld<ftString>("AUTO_REG_NUMBER", 10, &TVehicle::AUTO_REG_NUMBER, 2012, foMain));
    f.push_back(MakeFld<ftString>("AUTO_VIN", 17, &TVehicle::AUTO_VIN, 2013, foMain));
    f.push_back(MakeFld<ftInt>("FUEL_TYPE", 0, &TVehicle::FUEL_TYPE, 2014, foMain));
    f.push_back(MakeFld<ftLink>("ANSWERABLE", 0, &TVehicle::ANSWERABLE, 2016, foMain));
    f.push_back(MakeFld<ftString>("SERVER_CMD", 2048, &TVehicle::SERVER_CMD, 2017, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TVehicle::Deleted, 2015, foMain));
    f.push_back(MakeFld<ftSlave>("EVENT", 0, &TVehicle::EVENT, 2051, foEvent));
    f.push_back(MakeFld<ftSlave>("ADDRESS", 0, &TVehicle::ADDRESS, 2052, foAddress));
    f.push_back(MakeFld<ftSlave>("OBD", 0, &TVehicle::OBD, 2053, foObd));
    f.push_back(MakeFld<ftSlave>("PEOPLE", 0, &TVehicle::PEOPLE, 2054, foPeople));
    f.push_back(MakeFld<ftSlave>("MOVE", 0, &TVehicle::MOVE, 2055, foMove));
    f.push_back(MakeFld<ftCodes>("CODE_COMPUTER", 0, &TVehicle::CODE_COMPUTER, 2050, foComputer));

    if (!EventTblInfo)
        EventTblInfo = new TTblEventInfo;
    if (!AddressTblInfo)
        AddressTblInfo = new TTblAddressInfo;
    if (!ObdTblInfo)
        ObdTblInfo = new TTblObdInfo;
    if (!PeopleTblInfo)
        PeopleTblInfo = new TTblPeopleInfo;
    if (!MoveTblInfo)
        MoveTblInfo = new TTblMoveInfo;
    ++VehicleTables;
}

TTblVehicle::~TTblVehicle()
{
    // Every vehicle frees its slave tables while their definitions still exist.
    Clear();
    // A second vehicle table (never made by the client itself) keeps the shared definitions alive.
    if (--VehicleTables == 0) {
        DeleteShared(EventTblInfo);
        DeleteShared(AddressTblInfo);
        DeleteShared(ObdTblInfo);
        DeleteShared(PeopleTblInfo);
        DeleteShared(MoveTblInfo);
    }
    delete TblInfo;
    TblInfo = nullptr;
}

TVehicle* TTblVehicle::CreateRecInstance(int32_t code)
{
    // A copy of a stored vehicle carries all five slave tables, the protocols included.
    return NewRec<TVehicle>(code, "TVehicle", {.Lock = lkWrite});
}

TVehicle* TTblVehicle::GetSafeVehicle(int32_t code, bool fromDevice) const
{
    TLockCtr lock(Sync, 1);
    auto* rec = dynamic_cast<TVehicle*>(GetRec(code));
    if (!rec) {
        if (fromDevice)
            throw Exception("Сообщение от несуществующего транспортного средства " + std::to_string(code));
        throw Exception("Несуществующее транспортное средство " + std::to_string(code));
    }
    return rec;
}

TVehicle* TTblVehicle::GetRecSafe(int32_t code) const
{
    return GetSafeVehicle(code, false);
}
