#pragma once
#include "domain/Vehicle.h"
#include "store/Dsusual.h"

#include <cstdint>

// Short list of the vehicles of one contract, filled for a contract dialog. Its records are
// full vehicles, so it may exist only while the vehicle table does.
class TPTblVehicleLite : public TPseudoTbl {
public:
    TPTblVehicleLite();
    ~TPTblVehicleLite() override;

    TVehicle* CreateRecInstance(int32_t code) override;
    TVehicle* GetRecSafe(int32_t code) const override;

    // AUTO_REG_NUMBER, or "ТС не найдено" for a code not held or a deleted vehicle.
    UnicodeString GetRegNum(int32_t code) const;
    UnicodeString GetFullName(int32_t code) const;
    // Every code but the system object's; deleted ones only when asked for.
    void GetCodes(TCodes* codes, bool withDeleted) const;
};
