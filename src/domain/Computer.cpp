/*
 * Keeps the registered workstations and finds them by code, name or logged-in employee. The
 * queries hold Sync for reading and the setters hold it for writing. Searches and lists go through
 * ForEach, which takes no lock itself, so its caller must already hold one. Its callback returns
 * true to go on and false to stop.
 */
#include "domain/Computer.h"

#include "domain/DomainText.h"
#include "platform/Cp1251.h"
#include "platform/Exception.h"
#include "platform/Strings.h"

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

// The definition was made for this table alone, so it is deleted here. The pointer is cleared
// because the base destructors still run after this body.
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

template <class F> void TTblComputer::ForEach(F f) const
{
    for (const auto& [code, rec] : Records) {
        // The cast gives null for a null pointer as well as for a record of another class, so both
        // raise the error.
        auto* computer = dynamic_cast<const TComputer*>(rec);
        if (!computer)
            throw Exception("Несуществующий компьютер " + std::to_string(code));
        if (!f(*computer))
            return;
    }
}

UnicodeString TTblComputer::GetName(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    return FromCp1251(GetRecSafe(code)->NAME);
}

void TTblComputer::GetNames(TStrings* list) const
{
    TStringsUpdate update(list);
    list->Clear();
    TLockCtr lock(Sync, lkRead);
    ForEach([list](const TComputer& c) {
        if (!c.IsDeleted())
            list->AddObject(FromCp1251(c.NAME), c.Code);
        return true;
    });
}

std::map<int32_t, UnicodeString> TTblComputer::GetCodeNameMap() const
{
    TLockCtr lock(Sync, lkRead);
    std::map<int32_t, UnicodeString> names;
    ForEach([&names](const TComputer& c) {
        // Records come in ascending code, so the end is the right hint and each insertion is
        // cheap.
        if (!c.IsDeleted())
            names.emplace_hint(names.end(), c.Code, FromCp1251(c.NAME));
        return true;
    });
    return names;
}

bool TTblComputer::CheckUniqueName(const AnsiString& name) const
{
    TLockCtr lock(Sync, lkRead);
    bool unique = true;
    ForEach([&](const TComputer& c) {
        // A match sets false and stops the walk with the same value, so a later record cannot turn
        // it back to true.
        unique = !SameTrimmedText(c.NAME, name);
        return unique;
    });
    return unique;
}

int32_t TTblComputer::GetCodeByName(const UnicodeString& name) const
{
    TLockCtr lock(Sync, lkRead);
    const AnsiString wanted = ToCp1251(name);
    int32_t found = 0;
    ForEach([&](const TComputer& c) {
        // Spaces count here, unlike in CheckUniqueName: "ARM1 " does not find "ARM1".
        if (!c.IsDeleted() && SameText(c.NAME, wanted))
            found = c.Code;
        return found == 0;
    });
    return found;
}

// EmployeeCode is 0 before any login and -1 after deregistration, so asking for 0 or -1 finds a
// workstation with nobody logged in. Pass only real employee codes.
AnsiString TTblComputer::CheckBusyEmpl(int32_t employee) const
{
    TLockCtr lock(Sync, lkRead);
    AnsiString name;
    bool found = false;
    ForEach([&](const TComputer& c) {
        found = c.EmployeeCode == employee;
        if (found)
            name = c.NAME;
        return !found;
    });
    return name;
}

void TTblComputer::SetConnection(int32_t code, TThread* connection)
{
    TLockCtr lock(Sync, lkWrite);
    GetRecSafe(code)->Connection = connection;
}

TThread* TTblComputer::GetConnection(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    return GetRecSafe(code)->Connection;
}

void TTblComputer::SetEmployee(int32_t code, int32_t employee)
{
    TLockCtr lock(Sync, lkWrite);
    GetRecSafe(code)->EmployeeCode = employee;
}

int32_t TTblComputer::GetEmployee(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    return GetRecSafe(code)->EmployeeCode;
}

// Both fields change under one write lock, so no reader holding the lock sees only one of them
// reset. The connection is forgotten, not deleted, since the record does not own it.
void TTblComputer::Deregister(int32_t code)
{
    TLockCtr lock(Sync, lkWrite);
    TComputer* computer = GetRecSafe(code);
    computer->EmployeeCode = -1;
    computer->Connection = nullptr;
}
