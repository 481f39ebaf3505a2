#include "domain/OtherInfo.h"

#include "platform/Exception.h"

#include <memory>

TDOtherInfo::TDOtherInfo() = default;
TDOtherInfo::~TDOtherInfo() = default;

TTblDOtherInfo::TTblDOtherInfo() : TPrimaryTbl(new TTblInfo(tiOtherInfo))
{
    TblInfo->Name = QStringLiteral("OTHER_INFO");
    TblInfo->Description = QStringLiteral("настроек");
    TblInfo->KeyName = QStringLiteral("CODE_OTHER_INFO");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_OTHER_INFO", 0, &TDOtherInfo::Code, 700, foMain));
    f.push_back(MakeFld<ftString>("VALUE", 256, &TDOtherInfo::VALUE, 701, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TDOtherInfo::Deleted, 702, foMain));
}

TTblDOtherInfo::~TTblDOtherInfo()
{
    delete TblInfo;
    TblInfo = nullptr;
}

TDOtherInfo* TTblDOtherInfo::CreateRecInstance(int32_t code)
{
    return NewRec<TDOtherInfo>(code, "TDOtherInfo", {.Lock = lkWrite});
}

TDOtherInfo* TTblDOtherInfo::GetRecSafe(int32_t code) const
{
    return dynamic_cast<TDOtherInfo*>(GetRec(code));
}
