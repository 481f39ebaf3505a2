#pragma once
#include "store/Dsusual.h"

#include <cstdint>

// Rows of the four dictionaries; TDictRec (code, Deleted, VALUE) comes with TDictTbl.
class TDAutoMark : public TDictRec {
public:
    ~TDAutoMark() override;
};

class TDDeviceType : public TDictRec {
public:
    ~TDDeviceType() override;
};

class TDEventType : public TDictRec {
public:
    ~TDEventType() override;
};

class TDAutoModel : public TDictRec {
public:
    TDAutoModel();
    ~TDAutoModel() override;

    int32_t CODE_AUTO_MARK = 0;
    AnsiString CATEGORY;  // licence category code
};

class TTblDDeviceType : public TDictTbl {
public:
    TTblDDeviceType();
    ~TTblDDeviceType() override;

    TDDeviceType* CreateRecInstance(int32_t code) override;
    TDDeviceType* GetRecSafe(int32_t code) const override;
};

class TTblDAutoMark : public TDictTbl {
public:
    TTblDAutoMark();
    ~TTblDAutoMark() override;

    TDAutoMark* CreateRecInstance(int32_t code) override;
    TDAutoMark* GetRecSafe(int32_t code) const override;
};

class TTblDAutoModel : public TDictTbl {
public:
    TTblDAutoModel();
    ~TTblDAutoModel() override;

    TDAutoModel* CreateRecInstance(int32_t code) override;
    TDAutoModel* GetRecSafe(int32_t code) const override;
};

class TTblDEventType : public TDictTbl {
public:
    TTblDEventType();
    ~TTblDEventType() override;

    TDEventType* CreateRecInstance(int32_t code) override;
    TDEventType* GetRecSafe(int32_t code) const override;
};
