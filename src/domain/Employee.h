#pragma once
#include "store/Dsusual.h"

#include <cstdint>

// An operator. The names NAME, LAST_NAME and THIRD_NAME live in TPeopleRec.
class TEmployee : public TPeopleRec {
public:
    TEmployee();
    ~TEmployee() override;

    AnsiString TITLE;
    AnsiString PHONE;
    AnsiString LOGIN;
    AnsiString PASSWORD;      // sent only with foPassword in the mask
    int32_t ADMINACCESS = 0;  // non-zero: administrator
};

class TTblEmployee : public TPrimaryTbl {
public:
    TTblEmployee();
    ~TTblEmployee() override;

    TEmployee* CreateRecInstance(int32_t code) override;
    TEmployee* GetRecSafe(int32_t code) const override;
};
