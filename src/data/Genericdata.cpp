/*
 * Holds the pointers to the nine shared tables and finds a table by its id, and gives client
 * tables common ways to fetch or add records. The pointers start as null and are filled and freed
 * by the data container, so a lookup depends on its Init having run.
 */
#include "data/Genericdata.h"

#include "platform/Exception.h"

TTblVehicle* TGenericData::TblVehicle = nullptr;
TTblComputer* TGenericData::TblComputer = nullptr;
TTblEmployee* TGenericData::TblEmployee = nullptr;
TTblContract* TGenericData::TblContract = nullptr;
TTblDAutoMark* TGenericData::TblDAutoMark = nullptr;
TTblDAutoModel* TGenericData::TblDAutoModel = nullptr;
TTblDDeviceType* TGenericData::TblDDeviceType = nullptr;
TTblDEventType* TGenericData::TblDEventType = nullptr;
TTblDOtherInfo* TGenericData::TblDOtherInfo = nullptr;

IClient::~IClient() = default;

TRec* IClient::GetClientRec(int code, bool create)
{
    // IClient is no table itself, so the cast crosses to the table side of the same object and
    // gives null if there is none.
    auto* table = dynamic_cast<TTbl*>(this);
    if (!table)
        throw Exception(QStringLiteral("Недопустимый тип таблицы"));
    if (TRec* rec = table->GetRec(code))
        return rec;
    // With create false a missing code is an error; with create true it gets a new record. An
    // existing record is returned in both cases.
    if (!create)
        throw Exception(QStringLiteral("Запись не существует ") + QString::number(code));
    return table->AddNewRec(code);
}

TCTblVehicle::~TCTblVehicle() = default;
TCTblComputer::~TCTblComputer() = default;
TCTblEmployee::~TCTblEmployee() = default;
TCTblContract::~TCTblContract() = default;
TCTblDAutoMark::~TCTblDAutoMark() = default;
TCTblDAutoModel::~TCTblDAutoModel() = default;
TCTblDDeviceType::~TCTblDDeviceType() = default;
TCTblDEventType::~TCTblDEventType() = default;
TCTblDOtherInfo::~TCTblDOtherInfo() = default;

TPeople* TCTblVehicle::AddNewPeopleRec(TVehicle* vehicle, int code)
{
    // The record goes into the people table of this one vehicle, so the vehicle must not be null.
    return static_cast<TPeople*>(vehicle->GetTblPeople()->AddNewRec(code));
}

TAddressRec* TCTblVehicle::AddNewAddressRec(TVehicle* vehicle, int code)
{
    return static_cast<TAddressRec*>(vehicle->GetTblAddress()->AddNewRec(code));
}

TPeople* TCTblContract::AddNewPeopleRec(TContract* contract, int code)
{
    // The contract's own people table takes the record, not that of a vehicle.
    return static_cast<TPeople*>(contract->GetTblPeople()->AddNewRec(code));
}

TAddressRec* TCTblContract::AddNewAddressRec(TContract* contract, int code)
{
    return static_cast<TAddressRec*>(contract->GetTblAddress()->AddNewRec(code));
}

TComputer* TCTblComputer::CreateNewRec(int code)
{
    return CreateRecInstance(code);
}

TEmployee* TCTblEmployee::CreateNewRec(int code)
{
    return CreateRecInstance(code);
}

void TGenericData::Init()
{
}

void TGenericData::DeInit()
{
    // Empties only the list; the nine pointers are deleted and reset by the container before it
    // calls this.
    TableList.clear();
}

TTbl* TGenericData::GetTable(TTblId id)
{
    // A known id returns null while its table does not exist, so callers must test the result; an
    // id outside the nine raises instead.
    switch (id) {
    case tiVehicle: return TblVehicle;
    case tiComputer: return TblComputer;
    case tiEmployee: return TblEmployee;
    case tiContract: return TblContract;
    case tiAutoMark: return TblDAutoMark;
    case tiAutoModel: return TblDAutoModel;
    case tiDeviceType: return TblDDeviceType;
    case tiEventType: return TblDEventType;
    case tiOtherInfo: return TblDOtherInfo;
    default: break;
    }
    throw Exception(QStringLiteral("Неизвестная таблица ") + QString::number(int(id)));
}
