#pragma once
#include "store/Dsusual.h"

#include <cstdint>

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
};
