#include "domain/Obd.h"

#include "platform/Exception.h"

TTblObdInfo::TTblObdInfo() : TTblInfo(tiObd)
{
    Name = QStringLiteral("OBD");
    Description = QStringLiteral("значений параметров");
    KeyName = QStringLiteral("CODE_OBD");
    auto& f = Fields;
    f.push_back(MakeFld<ftInt>("CODE_OBD", 0, &TOBD::Code, 4200, foMain));
    f.push_back(MakeFld<ftDateTime>("INFO_TIME", 0, &TOBD::Time, 4202, foMain));
    f.push_back(MakeFld<ftLink>("PARAMETER_TYPE", 0, &TOBD::PARAMETER_TYPE, 4203, foMain));
    f.push_back(MakeFld<ftBinData>("VALUE", TOBD::ValueMaxSize, &TOBD::VALUE, 4204, foMain));
}

TOBD::TOBD(int32_t code) : TProtRec(code) {}
TOBD::~TOBD() = default;

// The definition is shared and belongs to the vehicle table.
TTblObd::TTblObd(TTblInfo* info) : TProtTbl(info) {}

TTblObd::~TTblObd()
{
    ActualData.clear();
}

TOBD* TTblObd::CreateRecInstance(int32_t code)
{
    return NewRec<TOBD>(code, "TObd");
}
