#pragma once
#include "store/Dsusual.h"

#include <cstdint>

// Index of a service parameter: the record code of its row.
using TOtherInfoIdx = int32_t;

// One service setting.
class TDOtherInfo : public TRec {
public:
    TDOtherInfo();
    ~TDOtherInfo() override;

    AnsiString VALUE;
};

class TTblDOtherInfo : public TPrimaryTbl {
public:
    TTblDOtherInfo();
    ~TTblDOtherInfo() override;

    TDOtherInfo* CreateRecInstance(int32_t code) override;
    // Null when the table holds no such row; raises nothing.
    TDOtherInfo* GetRecSafe(int32_t code) const override;

    // The parameter's text: its row (deleted or not), else the built-in default; an index with
    // neither raises "Неизвестный параметр " + index.
    UnicodeString GetParam(TOtherInfoIdx index) const;
};
