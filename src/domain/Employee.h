#pragma once
#include "store/Dsusual.h"

#include <cstdint>

class TStrings;

// An operator. The names NAME, LAST_NAME and THIRD_NAME live in TPeopleRec.
class TEmployee : public TPeopleRec {
public:
    TEmployee();
    ~TEmployee() override;

    // Wipes the typed password from memory; the record keeps none once it has been sent.
    void ClearPassword();

    AnsiString TITLE;
    AnsiString PHONE;
    AnsiString LOGIN;
    // A newly typed password on its way to the server, sent only with foPassword in the mask;
    // empty otherwise. Never read from the server.
    AnsiString PASSWORD;
    int32_t ADMINACCESS = 0;  // non-zero: administrator
};

class TTblEmployee : public TPrimaryTbl {
public:
    TTblEmployee();
    ~TTblEmployee() override;

    TEmployee* CreateRecInstance(int32_t code) override;
    TEmployee* GetRecSafe(int32_t code) const override;
    // The password never comes from the server: a PASSWORD entry in a block is skipped unread.
    const TFldDef* GetFldDef(TFldId id, unsigned hint) const override;

    // Wipes the password of the stored record, if the table holds the code.
    void ClearPassword(int32_t code);

    // The first employee not deleted whose login matches (letter case ignored) and whose password's
    // digest equals the given one exactly; 0 when none.
    int32_t AuthEmpl(const UnicodeString& login, const UnicodeString& digest) const;
    // The first employee not deleted whose full name equals the name exactly; 0 when none.
    int32_t GetCodeByName(const UnicodeString& name) const;
    // The first employee not deleted whose login equals the login exactly; 0 when none.
    int32_t GetCodeByLogin(const UnicodeString& login) const;
    // "Last First Third", each part trimmed; the login when that is empty.
    UnicodeString GetName(int32_t code) const;
    bool GetAdmin(int32_t code) const;
    // The lists hold the employees not deleted, the code as the item's object.
    void GetLogins(TStrings* list) const;
    void GetTitles(TStrings* list) const;
    void GetNamesList(TStrings* list) const;
    // False when any employee, deleted ones too, has this login (trimmed, letter case ignored).
    bool CheckUniqueLogin(const AnsiString& login) const;
    // True when the employee is an administrator and no other employee not deleted is one.
    bool CheckLastAdmin(int32_t code) const;
    // No employee but the system user and the deleted ones.
    bool IsEmpty() const;
    // The employee card: name, title (in brackets after the name, or before it with a colon), phones.
    UnicodeString GetMainInfo(int32_t code, bool titleInBrackets) const;

private:
    // The employees in ascending code until f answers false; another class raises the not-found text.
    template <class F> void ForEach(F f) const;
    UnicodeString NameOf(const TEmployee& e) const;
};
