#pragma once
// The table registry with the nine client tables. A client table is its definition class combined
// with IClient, through which an edit dialog fetches or creates a record by code without knowing the
// table's class.
#include "domain/Computer.h"
#include "domain/Contract.h"
#include "domain/Dictionary.h"
#include "domain/Employee.h"
#include "domain/OtherInfo.h"
#include "domain/Vehicle.h"
#include "store/Dsusual.h"

#include <vector>

class IClient {
public:
    // Deleting a client table through this interface deletes the whole table.
    virtual ~IClient();

    // The record of the code in the table this interface is part of. A missing one is created and
    // inserted when `create` is set, else it raises "Запись не существует " + code. Not part of a
    // table: "Недопустимый тип таблицы".
    TRec* GetClientRec(int code, bool create);
};

class TCTblVehicle : public TTblVehicle, public IClient {
public:
    ~TCTblVehicle() override;
    // A new person or address of that code in the vehicle's own slave table; a held code raises
    // the duplicate-record error.
    static TPeople* AddNewPeopleRec(TVehicle* vehicle, int code);
    static TAddressRec* AddNewAddressRec(TVehicle* vehicle, int code);
};

class TCTblComputer : public TTblComputer, public IClient {
public:
    ~TCTblComputer() override;
    // A record of the table's class, not inserted: a copy of the stored one, or a blank one. Owned by
    // the caller.
    TComputer* CreateNewRec(int code);
};

class TCTblEmployee : public TTblEmployee, public IClient {
public:
    ~TCTblEmployee() override;
    TEmployee* CreateNewRec(int code);
};

class TCTblContract : public TTblContract, public IClient {
public:
    ~TCTblContract() override;
    static TPeople* AddNewPeopleRec(TContract* contract, int code);
    static TAddressRec* AddNewAddressRec(TContract* contract, int code);
};

class TCTblDAutoMark : public TTblDAutoMark, public IClient {
public:
    ~TCTblDAutoMark() override;
};

class TCTblDAutoModel : public TTblDAutoModel, public IClient {
public:
    ~TCTblDAutoModel() override;
};

class TCTblDDeviceType : public TTblDDeviceType, public IClient {
public:
    ~TCTblDDeviceType() override;
};

class TCTblDEventType : public TTblDEventType, public IClient {
public:
    ~TCTblDEventType() override;
};

class TCTblDOtherInfo : public TTblDOtherInfo, public IClient {
public:
    ~TCTblDOtherInfo() override;
};

// Static members only; main thread only. The data container creates and deletes the tables; the
// registry does not own them. The pointers are null outside the container's Init..DeInit.
class TGenericData {
public:
    static void Init();
    static void DeInit();  // empties TableList

    // The client table of a table id; null for one of the nine before the container made it. Any
    // other id raises "Неизвестная таблица " + id.
    static TTbl* GetTable(TTblId id);

    // Ids of the primary tables in the order of their construction; every primary-table constructor
    // appends its id.
    static inline std::vector<TTblId>& TableList = PrimaryTableIds();

    static TTblVehicle* TblVehicle;
    static TTblComputer* TblComputer;
    static TTblEmployee* TblEmployee;
    static TTblContract* TblContract;
    static TTblDAutoMark* TblDAutoMark;
    static TTblDAutoModel* TblDAutoModel;
    static TTblDDeviceType* TblDDeviceType;
    static TTblDEventType* TblDEventType;
    static TTblDOtherInfo* TblDOtherInfo;
};
