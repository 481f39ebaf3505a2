#pragma once
#include "store/Dsusual.h"

#include <cstdint>
#include <map>

class TStrings;
class TThread;

// A registered workstation.
class TComputer : public TRec {
public:
    TComputer();
    ~TComputer() override;

    AnsiString NAME;               // registered name by which the workstation identifies itself
    TThread* Connection = nullptr; // connection serving it on the server's side; not owned
    int32_t EmployeeCode = 0;      // logged-in employee; -1 after deregistration
};

class TTblComputer : public TPrimaryTbl {
public:
    TTblComputer();
    ~TTblComputer() override;

    TComputer* CreateRecInstance(int32_t code) override;
    TComputer* GetRecSafe(int32_t code) const override;

    UnicodeString GetName(int32_t code) const;
    // NAME of every workstation not deleted, the code as the item's object.
    void GetNames(TStrings* list) const;
    std::map<int32_t, UnicodeString> GetCodeNameMap() const;
    // False when any workstation, deleted ones too, has this name (trimmed, letter case ignored).
    bool CheckUniqueName(const AnsiString& name) const;
    // The first workstation not deleted with this name, letter case ignored; 0 when none.
    int32_t GetCodeByName(const UnicodeString& name) const;
    // NAME of the first workstation, deleted ones too, where the employee is logged in; empty when none.
    AnsiString CheckBusyEmpl(int32_t employee) const;

    // Registration of connections, as a server keeps it; the client does not use them.
    void SetConnection(int32_t code, TThread* connection);
    TThread* GetConnection(int32_t code) const;
    void SetEmployee(int32_t code, int32_t employee);
    int32_t GetEmployee(int32_t code) const;
    void Deregister(int32_t code);

private:
    // The records in ascending code; a record of another class raises the table's not-found text.
    template <class F> void ForEach(F f) const;
};
