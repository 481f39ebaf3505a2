#include "domain/Contract.h"

#include "domain/Vehicle.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <memory>
#include <string>

TContract::TContract() : DATE_DEAL(NowUTC()), DATE_START(NowUTC())
{
    // The slave tables use the definitions shared through the vehicle table.
    std::unique_ptr<TTblAddress> address(new TTblAddress(TTblVehicle::AddressTblInfo));
    PEOPLE = new TTblPeople(TTblVehicle::PeopleTblInfo);
    ADDRESS = address.release();
}

TContract::~TContract()
{
    delete ADDRESS;
    delete PEOPLE;
}

TTblContract::TTblContract() : TPrimaryTbl(new TTblInfo(tiContract))
{
    TblInfo->Name = QStringLiteral("CONTRACT");
    TblInfo->Description = QStringLiteral("контрактов");
    TblInfo->KeyName = QStringLiteral("CODE_CONTRACT");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_CONTRACT", 0, &TContract::Code, 2200, foMain));
    f.push_back(MakeFld<ftDateTime>("DATE_DEAL", 0, &TContract::DATE_DEAL, 2201, foMain));
    f.push_back(MakeFld<ftDateTime>("DATE_START", 0, &TContract::DATE_START, 2217, foMain));
    f.push_back(MakeFld<ftString>("CONTRACT_NUMBER", 18, &TContract::CONTRACT_NUMBER, 2214, foMain));
    f.push_back(MakeFld<ftString>("COMPANY_NAME", 128, &TContract::COMPANY_NAME, 2202, foMain));
    f.push_back(MakeFld<ftString>("PHONE", 40, &TContract::PHONE, 2203, foMain));
    f.push_back(MakeFld<ftLink>("CODE_ADDRESS", 0, &TContract::CODE_ADDRESS, 2205, foMain));
    f.push_back(MakeFld<ftString>("ACCOUNT", 20, &TContract::ACCOUNT, 2210, foMain));
    f.push_back(MakeFld<ftString>("ACCOUNT_BANK", 60, &TContract::ACCOUNT_BANK, 2206, foMain));
    f.push_back(MakeFld<ftString>("CORR_ACCOUNT", 20, &TContract::CORR_ACCOUNT, 2211, foMain));
    f.push_back(MakeFld<ftString>("CORR_BANK", 60, &TContract::CORR_BANK, 2207, foMain));
    f.push_back(MakeFld<ftString>("BIK", 10, &TContract::BIK, 2208, foMain));
    f.push_back(MakeFld<ftString>("INN", 12, &TContract::INN, 2209, foMain));
    f.push_back(MakeFld<ftString>("OKPO", 12, &TContract::OKPO, 2212, foMain));
    f.push_back(MakeFld<ftString>("OKONH", 12, &TContract::OKONH, 2213, foMain));
    f.push_back(MakeFld<ftString>("INFO", 256, &TContract::INFO, 2215, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TContract::Deleted, 2216, foMain));
    f.push_back(MakeFld<ftSlave>("ADDRESS", 0, &TContract::ADDRESS, 2250, foAddress));
    f.push_back(MakeFld<ftSlave>("PEOPLE", 0, &TContract::PEOPLE, 2251, foPeople));
}

TTblContract::~TTblContract()
{
    // The records' slave tables go while the shared definitions still exist.
    Clear();
    delete TblInfo;
    TblInfo = nullptr;
}

TContract* TTblContract::CreateRecInstance(int32_t code)
{
    return NewRec<TContract>(code, "TContract");
}

TContract* TTblContract::GetRecSafe(int32_t code) const
{
    if (code == -1)
        throw Exception("Попытка обращения к системному договору");
    return FindRecSafe<TContract>(code, "Несуществующий договор ");
}
