#include "domain/Address.h"

#include "platform/Exception.h"

#include <memory>
#include <string>

TTblAddressInfo::TTblAddressInfo() : TTblInfo(tiAddress)
{
    Name = QStringLiteral("ADDRESS");
    Description = QStringLiteral("адресов");
    KeyName = QStringLiteral("CODE_ADDRESS");
    auto& f = Fields;
    f.push_back(MakeFld<ftInt>("CODE_ADDRESS", 0, &TAddressRec::Code, 3100, foMain));
    f.push_back(MakeFld<ftInt64>("STREET_KLADR", 0, &TAddressRec::STREET_KLADR, 3101, foMain));
    f.push_back(MakeFld<ftString>("BUILDING_NUMBER", 20, &TAddressRec::BUILDING_NUMBER, 3102, foMain));
    f.push_back(MakeFld<ftString>("BOX_NUMBER", 10, &TAddressRec::BOX_NUMBER, 3103, foMain));
    f.push_back(MakeFld<ftString>("PORCH", 10, &TAddressRec::PORCH, 3104, foMain));
    f.push_back(MakeFld<ftString>("FLOOR_NUM", 10, &TAddressRec::FLOOR_NUM, 3105, foMain));
    f.push_back(MakeFld<ftString>("LOCK_CODE", 50, &TAddressRec::LOCK_CODE, 3106, foMain));
    f.push_back(MakeFld<ftString>("ALTER_ADR", 512, &TAddressRec::ALTER_ADR, 3107, foMain));
    f.push_back(MakeFld<ftDouble>("X", 0, &TAddressRec::X, 3108, foMain));
    f.push_back(MakeFld<ftDouble>("Y", 0, &TAddressRec::Y, 3109, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TAddressRec::Deleted, 3111, foMain));
}

TAddressRec::TAddressRec() = default;
TAddressRec::~TAddressRec() = default;

// The definition is shared and belongs to the vehicle table.
TTblAddress::TTblAddress(TTblInfo* info) : TTbl(info) {}
TTblAddress::~TTblAddress() = default;

TAddressRec* TTblAddress::CreateRecInstance(int32_t code)
{
    return NewRec<TAddressRec>(code, "TAddress");
}

TAddressRec* TTblAddress::GetRecSafe(int32_t code) const
{
    return FindRecSafe<TAddressRec>(code, "Несуществующий адрес ");
}
