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
};
