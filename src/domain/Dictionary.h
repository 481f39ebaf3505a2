#pragma once
#include "store/Dsusual.h"

#include <cstdint>

class TStrings;

// One driving-licence category: its code (Latin letters and digits), short and long text.
struct TVehicleTypeInfo {
    UnicodeString CatCode;
    UnicodeString CatName;
    UnicodeString CatDescr;
};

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

    // VALUE of every device type not deleted, the code as the item's object.
    void GetNamesList(TStrings* list) const;
};

class TTblDAutoMark : public TDictTbl {
public:
    TTblDAutoMark();
    ~TTblDAutoMark() override;

    TDAutoMark* CreateRecInstance(int32_t code) override;
    TDAutoMark* GetRecSafe(int32_t code) const override;

    // VALUE of every make not deleted, the code as the item's object.
    void GetNamesList(TStrings* list) const;
};

class TTblDAutoModel : public TDictTbl {
public:
    TTblDAutoModel();
    ~TTblDAutoModel() override;

    TDAutoModel* CreateRecInstance(int32_t code) override;
    TDAutoModel* GetRecSafe(int32_t code) const override;

    // VALUE of every model of the make that is not deleted, the code as the item's object.
    void GetNamesList(int32_t make, TStrings* list) const;
    int32_t GetMark(int32_t model) const;
    // The model's licence category code; empty when it has none.
    UnicodeString GetCategory(int32_t model) const;
    // The kind of vehicle the category's first (Latin) letter implies; empty for any other.
    UnicodeString GetCategoryType(int32_t model) const;

    static constexpr int CategoryCount = 17;
    static constexpr int NoCategoryIndex = 16;
    // The category table; the last row stands for a model without a category.
    static const TVehicleTypeInfo VehicleTypesInfo[CategoryCount];

    // "Code - name" of a row (the name alone for the row without a code); "Неверная категория " + index
    // for an index outside the table.
    static UnicodeString CatPlusName(int index);
    // CatPlusName of the first row whose code equals the code exactly; of 17 when none does.
    static UnicodeString CategoryName(const UnicodeString& code);
    static void Categories(TStrings* list);
    // The long text of a row 0..16.
    static UnicodeString CategoryDescr(int index);
};

class TTblDEventType : public TDictTbl {
public:
    TTblDEventType();
    ~TTblDEventType() override;

    TDEventType* CreateRecInstance(int32_t code) override;
    TDEventType* GetRecSafe(int32_t code) const override;

    // Whether the table holds the code, deleted or not.
    bool IsValid(int32_t code) const;
};
