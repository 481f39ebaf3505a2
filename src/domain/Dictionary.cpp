#include "domain/Dictionary.h"

#include "platform/Exception.h"

#include <memory>
#include <string>

TDAutoMark::~TDAutoMark() = default;
TDDeviceType::~TDDeviceType() = default;
TDEventType::~TDEventType() = default;
TDAutoModel::TDAutoModel() = default;
TDAutoModel::~TDAutoModel() = default;

// The definition is freed by TDictTbl.
TTblDDeviceType::TTblDDeviceType() : TDictTbl(new TTblInfo(tiDeviceType))
{
    TblInfo->Name = QStringLiteral("DEVICE_TYPE");
    TblInfo->Description = QStringLiteral("типов устройств");
    TblInfo->KeyName = QStringLiteral("CODE_DEVICE_TYPE");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_DEVICE_TYPE", 0, &TDDeviceType::Code, 100, foMain));
    f.push_back(MakeFld<ftString>("VALUE", 64, &TDDeviceType::VALUE, 101, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TDDeviceType::Deleted, 102, foMain));
}

TTblDDeviceType::~TTblDDeviceType() = default;

TDDeviceType* TTblDDeviceType::CreateRecInstance(int32_t code)
{
    return NewRec<TDDeviceType>(code, "TDDeviceType", {.Lock = lkWrite});
}

TDDeviceType* TTblDDeviceType::GetRecSafe(int32_t code) const
{
    return FindRecSafe<TDDeviceType>(code, "Несуществующий тип устройства ");
}

// The definition is freed by TDictTbl.
TTblDAutoMark::TTblDAutoMark() : TDictTbl(new TTblInfo(tiAutoMark))
{
    TblInfo->Name = QStringLiteral("AUTO_MARK");
    TblInfo->Description = QStringLiteral("марок автомобилей");
    TblInfo->KeyName = QStringLiteral("CODE_AUTO_MARK");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_AUTO_MARK", 0, &TDAutoMark::Code, 200, foMain));
    f.push_back(MakeFld<ftString>("VALUE", 64, &TDAutoMark::VALUE, 201, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TDAutoMark::Deleted, 202, foMain));
}

TTblDAutoMark::~TTblDAutoMark() = default;

TDAutoMark* TTblDAutoMark::CreateRecInstance(int32_t code)
{
    return NewRec<TDAutoMark>(code, "TDAutoMark", {.Lock = lkWrite});
}

TDAutoMark* TTblDAutoMark::GetRecSafe(int32_t code) const
{
    return FindRecSafe<TDAutoMark>(code, "Несуществующая марка автомобиля ");
}

// The definition is freed by TDictTbl.
TTblDAutoModel::TTblDAutoModel() : TDictTbl(new TTblInfo(tiAutoModel))
{
    TblInfo->Name = QStringLiteral("AUTO_MODEL");
    TblInfo->Description = QStringLiteral("моделей автомобилей");
    TblInfo->KeyName = QStringLiteral("CODE_AUTO_MODEL");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_AUTO_MODEL", 0, &TDAutoModel::Code, 300, foMain));
    f.push_back(MakeFld<ftLink>("CODE_AUTO_MARK", 0, &TDAutoModel::CODE_AUTO_MARK, 301, foMain));
    f.push_back(MakeFld<ftString>("VALUE", 64, &TDAutoModel::VALUE, 302, foMain));
    f.push_back(MakeFld<ftString>("CATEGORY", 6, &TDAutoModel::CATEGORY, 304, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TDAutoModel::Deleted, 303, foMain));
}

TTblDAutoModel::~TTblDAutoModel() = default;

TDAutoModel* TTblDAutoModel::CreateRecInstance(int32_t code)
{
    return NewRec<TDAutoModel>(code, "TDAutoModel", {.Lock = lkWrite});
}

TDAutoModel* TTblDAutoModel::GetRecSafe(int32_t code) const
{
    return FindRecSafe<TDAutoModel>(code, "Несуществующая модель автомобиля ");
}

// The definition is freed by TDictTbl.
TTblDEventType::TTblDEventType() : TDictTbl(new TTblInfo(tiEventType))
{
    TblInfo->Name = QStringLiteral("EVENT_TYPE");
    TblInfo->Description = QStringLiteral("типов событий");
    TblInfo->KeyName = QStringLiteral("CODE_EVENT_TYPE");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_EVENT_TYPE", 0, &TDEventType::Code, 600, foMain));
    f.push_back(MakeFld<ftString>("VALUE", 64, &TDEventType::VALUE, 601, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TDEventType::Deleted, 602, foMain));
}

TTblDEventType::~TTblDEventType() = default;

TDEventType* TTblDEventType::CreateRecInstance(int32_t code)
{
    return NewRec<TDEventType>(code, "TDEventType", {.Lock = lkWrite});
}

TDEventType* TTblDEventType::GetRecSafe(int32_t code) const
{
    return FindRecSafe<TDEventType>(code, "Несуществующий тип события ");
}
