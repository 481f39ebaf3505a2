#include "domain/Employee.h"

#include "platform/Exception.h"

#include <memory>
#include <string>

TEmployee::TEmployee() = default;
TEmployee::~TEmployee() = default;

TTblEmployee::TTblEmployee() : TPrimaryTbl(new TTblInfo(tiEmployee))
{
    TblInfo->Name = QStringLiteral("EMPLOYEE");
    TblInfo->Description = QStringLiteral("персонала");
    TblInfo->KeyName = QStringLiteral("CODE_EMPLOYEE");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_EMPLOYEE", 0, &TEmployee::Code, 2300, foMain));
    // The employee's first name is NAME on the wire but FIRST_NAME in the record.
    f.push_back(MakeFld<ftString>("NAME", 20, &TEmployee::FIRST_NAME, 2301, foMain));
    f.push_back(MakeFld<ftString>("LAST_NAME", 20, &TEmployee::LAST_NAME, 2302, foMain));
    f.push_back(MakeFld<ftString>("THIRD_NAME", 20, &TEmployee::THIRD_NAME, 2303, foMain));
    f.push_back(MakeFld<ftString>("TITLE", 20, &TEmployee::TITLE, 2304, foMain));
    f.push_back(MakeFld<ftString>("PHONE", 40, &TEmployee::PHONE, 2305, foMain));
    f.push_back(MakeFld<ftString>("LOGIN", 15, &TEmployee::LOGIN, 2306, foMain));
    // Its own group, so that the usual masks never send the password.
    f.push_back(MakeFld<ftString>("PASSWORD", 32, &TEmployee::PASSWORD, 2307, foPassword));
    f.push_back(MakeFld<ftInt>("ADMINACCESS", 0, &TEmployee::ADMINACCESS, 2308, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TEmployee::Deleted, 2309, foMain));
}

TTblEmployee::~TTblEmployee()
{
    delete TblInfo;
    TblInfo = nullptr;
}

TEmployee* TTblEmployee::CreateRecInstance(int32_t code)
{
    return NewRec<TEmployee>(code, "TEmployee", {.Lock = lkWrite});
}

TEmployee* TTblEmployee::GetRecSafe(int32_t code) const
{
    return FindRecSafe<TEmployee>(code, "Несуществующий сотрудник ");
}
