#include "domain/VehicleLite.h"

#include "platform/Exception.h"

#include <memory>
#include <string>

// Five fields of the vehicle table under its field ids, bound to the same TVehicle members.
TPTblVehicleLite::TPTblVehicleLite() : TPseudoTbl(new TTblInfo(tiVehicleLite))
{
    TblInfo->Name = QStringLiteral("OBJECT");
    TblInfo->Description = QStringLiteral("транспортных средств");
    TblInfo->KeyName = QStringLiteral("CODE_OBJECT");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_OBJECT", 0, &TVehicle::Code, 2000, foMain));
    f.push_back(MakeFld<ftString>("NAME", 100, &TVehicle::NAME, 2002, foMain));
    f.push_back(MakeFld<ftLink>("CODE_AUTO_MODEL", 0, &TVehicle::CODE_AUTO_MODEL, 2010, foMain));
    f.push_back(MakeFld<ftString>("AUTO_REG_NUMBER", 10, &TVehicle::AUTO_REG_NUMBER, 2012, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TVehicle::Deleted, 2015, foMain));
}

TPTblVehicleLite::~TPTblVehicleLite()
{
    Clear();
    delete TblInfo;
    TblInfo = nullptr;
}

TVehicle* TPTblVehicleLite::CreateRecInstance(int32_t code)
{
    return NewRec<TVehicle>(code, "TVehicle", {.CountKey = false});
}

TVehicle* TPTblVehicleLite::GetRecSafe(int32_t code) const
{
    return FindRecSafe<TVehicle>(code, "Несуществующее псевдо-транспортное средство ");
}
