/*
 * Keeps the staff table: its field definition, the login check, lookups by name or login, lists of
 * logins, titles and names, and the text of an employee's card. Most queries take a read lock and
 * walk Records through ForEach, which takes no lock itself and stops once the callback returns
 * false. NameOf supplies the displayed name, falling back to the login. The password sits in a
 * field group of its own, cannot be looked up by field id, and is overwritten in memory when
 * cleared or when its record is destroyed.
 */
#include "domain/Employee.h"

#include "common/Gadget.h"
#include "common/Md5wrapper.h"
#include "domain/CardText.h"
#include "domain/DomainText.h"
#include "platform/Cp1251.h"
#include "platform/Exception.h"
#include "platform/Strings.h"
#include "platform/TextUtils.h"

#include <memory>
#include <string>

namespace {

constexpr TFldId EmployeePasswordField = 2307;
constexpr int32_t SystemUserCode = -1;

} // namespace

TEmployee::TEmployee() = default;
TEmployee::~TEmployee()
{
    // Must run here, while PASSWORD still exists, so that its bytes are overwritten before the
    // string is released.
    ClearPassword();
}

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
    // This table frees its definition itself, unlike the dictionaries, where TDictTbl does it. The
    // pointer is nulled because the base destructor runs next and must not find a dangling one.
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

// Password ---------------------------------------------------------------------------------------

void TEmployee::ClearPassword()
{
    // Writing through volatile keeps the compiler from dropping the zeroing as stores that nobody
    // reads. It has to precede clear(), after which size() is 0 and the loop would do nothing.
    volatile char* p = PASSWORD.data();
    for (size_t i = 0; i < PASSWORD.size(); ++i)
        p[i] = 0;
    PASSWORD.clear();
    PASSWORD.shrink_to_fit();
}

const TFldDef* TTblEmployee::GetFldDef(TFldId id, unsigned hint) const
{
    // The password stays in TblInfo->Fields, but a lookup by its id gets null, as if there were no
    // such field.
    if (id == EmployeePasswordField)
        return nullptr;
    return TPrimaryTbl::GetFldDef(id, hint);
}

void TTblEmployee::ClearPassword(int32_t code)
{
    TLockCtr lock(Sync, lkWrite);
    // A code without a record gives a null cast and nothing happens; no exception is raised.
    if (auto* e = dynamic_cast<TEmployee*>(GetRec(code)))
        e->ClearPassword();
}

// Queries ----------------------------------------------------------------------------------------

template <class F> void TTblEmployee::ForEach(F f) const
{
    // The caller must hold the lock. A row of another class throws with its code, and a false
    // result from f ends the walk early.
    for (const auto& [code, rec] : Records) {
        auto* e = dynamic_cast<const TEmployee*>(rec);
        if (!e)
            throw Exception("Несуществующий сотрудник " + std::to_string(code));
        if (!f(*e))
            return;
    }
}

UnicodeString TTblEmployee::NameOf(const TEmployee& e) const
{
    const UnicodeString name = e.GetFullName();
    return name.isEmpty() ? FromCp1251(e.LOGIN) : name;
}

int32_t TTblEmployee::AuthEmpl(const UnicodeString& login, const UnicodeString& digest) const
{
    TLockCtr lock(Sync, lkRead);
    const AnsiString wanted = ToCp1251(login);
    const AnsiString wantedDigest = ToCp1251(digest);
    int32_t found = 0;
    ForEach([&](const TEmployee& e) {
        // The login ignores letter case but the digest must match exactly. PASSWORD is hashed here
        // for comparison with the caller's digest, and only for a live row whose login already
        // matched.
        if (!e.IsDeleted() && SameText(e.LOGIN, wanted) && GetMD5Hash(e.PASSWORD) == wantedDigest)
            found = e.Code;
        // Goes on until the first match; 0 is the answer when there is none.
        return found == 0;
    });
    return found;
}

int32_t TTblEmployee::GetCodeByName(const UnicodeString& name) const
{
    TLockCtr lock(Sync, lkRead);
    int32_t found = 0;
    ForEach([&](const TEmployee& e) {
        // Compares with the full name alone, not with NameOf, so an employee shown by login for
        // want of a name is not found by that text.
        if (!e.IsDeleted() && e.GetFullName() == name)
            found = e.Code;
        return found == 0;
    });
    return found;
}

int32_t TTblEmployee::GetCodeByLogin(const UnicodeString& login) const
{
    TLockCtr lock(Sync, lkRead);
    const AnsiString wanted = ToCp1251(login);
    int32_t found = 0;
    ForEach([&](const TEmployee& e) {
        // An exact comparison, unlike the one in AuthEmpl: "Ivan" does not find the login "ivan".
        if (!e.IsDeleted() && e.LOGIN == wanted)
            found = e.Code;
        return found == 0;
    });
    return found;
}

UnicodeString TTblEmployee::GetName(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    return NameOf(*GetRecSafe(code));
}

bool TTblEmployee::GetAdmin(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    return GetRecSafe(code)->ADMINACCESS != 0;
}

void TTblEmployee::GetLogins(TStrings* list) const
{
    TStringsUpdate update(list);
    list->Clear();
    TLockCtr lock(Sync, lkRead);
    ForEach([list](const TEmployee& e) {
        if (!e.IsDeleted())
            list->AddObject(FromCp1251(e.LOGIN), e.Code);
        return true;
    });
}

void TTblEmployee::GetTitles(TStrings* list) const
{
    TStringsUpdate update(list);
    list->Clear();
    TLockCtr lock(Sync, lkRead);
    ForEach([list](const TEmployee& e) {
        if (!e.IsDeleted())
            list->AddObject(FromCp1251(e.TITLE), e.Code);
        return true;
    });
}

void TTblEmployee::GetNamesList(TStrings* list) const
{
    TStringsUpdate update(list);
    list->Clear();
    TLockCtr lock(Sync, lkRead);
    for (const auto& [code, rec] : Records) {
        auto* e = dynamic_cast<const TEmployee*>(rec);
        // A row of another class is skipped here, whereas the lists built through ForEach throw on
        // one.
        if (e && !e->IsDeleted())
            list->AddObject(NameOf(*e), code);
    }
}

bool TTblEmployee::CheckUniqueLogin(const AnsiString& login) const
{
    TLockCtr lock(Sync, lkRead);
    bool unique = true;
    ForEach([&](const TEmployee& e) {
        // Deleted employees are compared too, so their logins stay taken. Blanks at the ends and
        // letter case are ignored: " Admin" clashes with "admin". No record is exempt, so an
        // employee's own current login also counts as taken.
        unique = !SameTrimmedText(e.LOGIN, login);
        return unique;
    });
    return unique;
}

bool TTblEmployee::CheckLastAdmin(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    // An employee without admin access cannot be the last administrator. With live administrators
    // 3 and 5 the answer for 3 is false; once 5 is deleted it becomes true.
    if (GetRecSafe(code)->ADMINACCESS == 0)
        return false;
    for (const auto& [other, rec] : Records) {
        auto* e = dynamic_cast<const TEmployee*>(rec);
        if (other != code && e && !e->IsDeleted() && e->ADMINACCESS != 0)
            return false;
    }
    return true;
}

bool TTblEmployee::IsEmpty() const
{
    TLockCtr lock(Sync, lkRead);
    for (const auto& [code, rec] : Records)
        if (code != SystemUserCode && !rec->IsDeleted())
            return false;
    return true;
}

UnicodeString TTblEmployee::GetMainInfo(int32_t code, bool titleInBrackets) const
{
    TLockCtr lock(Sync, lkRead);
    const TEmployee* e = GetRecSafe(code);
    // An empty title stays unstyled, because the isEmpty test below must see no markup.
    const UnicodeString title =
        e->TITLE.empty() ? UnicodeString() : CardStyled(QStringLiteral("csColTitle"), FromCp1251(e->TITLE));
    const UnicodeString name = CardStyled(QStringLiteral("csColName"), NameOf(*e));
    UnicodeString card;
    // Styling aside, title "Manager" and name "Ivan" give "Ivan (manager)" with titleInBrackets
    // and "Manager: Ivan" without; with no title the name stands alone.
    if (title.isEmpty())
        card = name;
    else if (titleInBrackets)
        card = name + CardStyled(QStringLiteral("csColTitle"), QStringLiteral(" (")) + title.toLower() + u')';
    else
        card = title + QStringLiteral(": ") + name;
    card += CardBlack();
    if (!e->PHONE.empty()) {
        bool ok = false;
        // Phones that FormatPhones does not accept are left out of the card, together with their
        // comma.
        const UnicodeString phones = FormatPhones(FromCp1251(e->PHONE), ok);
        if (ok)
            card += QStringLiteral(", ") + CardStyled(QStringLiteral("csColPhone"), phones);
    }
    card += CardBlack();
    return Trim(card);
}
