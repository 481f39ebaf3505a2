/*
 * Holds vehicles as full TVehicle records but describes just five of their fields, bound by member
 * pointer. CreateRecInstance makes the records, and the text and code queries read them from the
 * inherited storage. Deleted records stay in that storage, so each query decides for itself
 * whether to hide them.
 */
#include "domain/VehicleLite.h"

#include "platform/Cp1251.h"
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
    // Records go while their table definition still exists. The pointer is then nulled because the
    // base destructor runs next and must not meet a freed definition.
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

UnicodeString TPTblVehicleLite::GetRegNum(int32_t code) const
{
    const auto* v = dynamic_cast<const TVehicle*>(GetRec(code));
    // The cast passes a null record on as null, so this test covers both a missing and a deleted
    // vehicle.
    if (!v || v->IsDeleted())
        return QStringLiteral("ТС не найдено");
    return FromCp1251(v->AUTO_REG_NUMBER);
}

UnicodeString TPTblVehicleLite::GetFullName(int32_t code) const
{
    return GetRegNum(code);
}

void TPTblVehicleLite::GetCodes(TCodes* codes, bool withDeleted) const
{
    // Earlier contents are dropped, so two calls do not add up.
    codes->clear();
    for (const auto& [code, rec] : Records)
        if (code != -100 && (withDeleted || !rec->IsDeleted()))
            codes->insert(codes->end(), code);
}
