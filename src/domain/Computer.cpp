#include "domain/Computer.h"

#include "platform/Exception.h"

#include <memory>
#include <string>

TComputer::TComputer() = default;
TComputer::~TComputer() = default;

TTblComputer::TTblComputer() : TPrimaryTbl(new TTblInfo(tiComputer))
{
    TblInfo->Name = QStringLiteral("COMPUTER");
    TblInfo->Description = QStringLiteral("компьютеров");
    TblInfo->KeyName = QStringLiteral("CODE_COMPUTER");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_COMPUTER", 0, &TComputer::Code, 2100, foMain));
    f.push_back(MakeFld<ftString>("NAME", 20, &TComputer::NAME, 2101, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TComputer::Deleted, 2103, foMain));
}

TTblComputer::~TTblComputer()
{
    delete TblInfo;
    TblInfo = nullptr;
}

TComputer* TTblComputer::CreateRecInstance(int32_t code)
{
    return NewRec<TComputer>(code, "TComputer", {.Lock = lkWrite});
}

TComputer* TTblComputer::GetRecSafe(int32_t code) const
{
    return FindRecSafe<TComputer>(code, "Несуществующий компьютер ");
}
