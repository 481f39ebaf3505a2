/*
 * Binds column names, ids and flags to record members through MakeFld and gives each description
 * to a table class that creates and finds records of the matching type. The owner table nests the
 * people table: every owner record holds a people table of its own, and all of these share one
 * description kept by TTestOwnerTbl. SlaveTblToStream and BufToSlaveTable lock the owner table and
 * pass the work on to the record's own People.
 */
#pragma once
// Small tables for the store's tests, fuzzer and benchmark: a dictionary shaped like the
// device types, and an owner table with a field of every type and a people slave table.
#include "store/Dsusual.h"

namespace testtables {

// Device-type dictionary, table 1: CODE 100, VALUE 101 (64), DELETED 102.
inline TTblInfo* MakeDictInfo()
{
    auto* info = new TTblInfo(tiDeviceType);
    info->Name = "DEVICE_TYPE";
    info->Description = QStringLiteral("типов устройств");
    info->KeyName = "CODE_DEVICE_TYPE";
    info->Fields.push_back(MakeFld<ftInt>("CODE_DEVICE_TYPE", 0, &TDictRec::Code, 100, foMain));
    info->Fields.push_back(MakeFld<ftString>("VALUE", 64, &TDictRec::VALUE, 101, foMain));
    info->Fields.push_back(MakeFld<ftInt>("DELETED", 0, &TDictRec::Deleted, 102, foMain));
    return info;
}

class TTestDictTbl : public TDictTbl {
public:
    TTestDictTbl() : TDictTbl(MakeDictInfo()) {}
    TBaseRec* CreateRecInstance(int32_t code) override
    {
        // The new record starts as a copy of the stored one when the code is known, so a caller
        // that then sets only some fields keeps the rest; otherwise it holds just its code and
        // defaults.
        auto* rec = new TDictRec(code);
        if (const TRec* stored = GetRec(code))
            CopyRec(stored, rec);
        return rec;
    }
    TDictRec* GetRecSafe(int32_t code) const override
    {
        // dynamic_cast gives null for a null pointer and for another record type alike, so both
        // end in the exception and the result is never null.
        auto* rec = dynamic_cast<TDictRec*>(GetRec(code));
        if (!rec)
            throw Exception(QStringLiteral("Несуществующий тип устройства ") + QString::number(code));
        return rec;
    }
};

// People slave table, id 30: CODE 3000, LAST_NAME 3001, FIRST_NAME 3002, THIRD_NAME 3003, DELETED 3004.
inline TTblInfo* MakePeopleInfo()
{
    auto* info = new TTblInfo(tiPeople);
    info->Name = "PEOPLE";
    info->Description = QStringLiteral("людей");
    info->KeyName = "CODE_PEOPLE";
    info->Fields.push_back(MakeFld<ftInt>("CODE_PEOPLE", 0, &TPeopleRec::Code, 3000, foMain));
    info->Fields.push_back(MakeFld<ftString>("LAST_NAME", 50, &TPeopleRec::LAST_NAME, 3001, foMain));
    info->Fields.push_back(MakeFld<ftString>("FIRST_NAME", 50, &TPeopleRec::FIRST_NAME, 3002, foMain));
    info->Fields.push_back(MakeFld<ftString>("THIRD_NAME", 50, &TPeopleRec::THIRD_NAME, 3003, foMain));
    info->Fields.push_back(MakeFld<ftInt>("DELETED", 0, &TPeopleRec::Deleted, 3004, foMain));
    return info;
}

class TTestPeopleTbl : public TTbl {
public:
    explicit TTestPeopleTbl(TTblInfo* info) : TTbl(info) {}
    // No stored record is looked up here, unlike in the other two tables, so a person starts
    // without earlier values even if the code exists.
    TBaseRec* CreateRecInstance(int32_t code) override { return new TPeopleRec(code); }
    TPeopleRec* GetRecSafe(int32_t code) const override
    {
        auto* rec = dynamic_cast<TPeopleRec*>(GetRec(code));
        if (!rec)
            throw Exception(QStringLiteral("Несуществующий человек ") + QString::number(code));
        return rec;
    }
};

class TTestOwnerRec : public TRec {
public:
    // The record owns its People table but only borrows peopleInfo, which other records share and
    // TTestOwnerTbl deletes; it must stay valid as long as the record.
    explicit TTestOwnerRec(int32_t code, TTblInfo* peopleInfo)
        : TRec(code), People(new TTestPeopleTbl(peopleInfo)) {}
    ~TTestOwnerRec() override { delete People; }

    AnsiString NAME;
    double LAT = 0.0;
    TDateTime TIME = 0.0;
    int32_t CODE_MARK = 0;
    int64_t KLADR = 0;
    TCodes GROUPS;
    TBinData BIN;
    AnsiString PASSWORD;
    TCodes CODE_COMPUTER;
    TTestPeopleTbl* People;
};

// Owner table, id 20, fields of every type in an order unlike their ids:
// 2000 key, 2001 NAME (20), 2003 TIME, 2002 LAT, 2005 CODE_MARK, 2006 KLADR, 2007 GROUPS (5),
// 2008 BIN (64), 2009 PASSWORD (foPassword), 2010 DELETED, 2050 CODE_COMPUTER, 2054 PEOPLE.
inline TTblInfo* MakeOwnerInfo()
{
    using R = TTestOwnerRec;
    auto* info = new TTblInfo(tiVehicle);
    info->Name = "OBJECT";
    info->Description = QStringLiteral("транспортных средств");
    info->KeyName = "CODE_OBJECT";
    info->Fields.push_back(MakeFld<ftInt>("CODE_OBJECT", 0, &R::Code, 2000, foMain));
    info->Fields.push_back(MakeFld<ftString>("NAME", 20, &R::NAME, 2001, foMain));
    // TIME (2003) stands before LAT (2002), so position and id disagree: code that took the fields
    // to be sorted by id would mix up these two.
    info->Fields.push_back(MakeFld<ftDateTime>("TIME", 0, &R::TIME, 2003, foMain));
    info->Fields.push_back(MakeFld<ftDouble>("LAT", 0, &R::LAT, 2002, foMain));
    info->Fields.push_back(MakeFld<ftLink>("CODE_MARK", 0, &R::CODE_MARK, 2005, foMain));
    info->Fields.push_back(MakeFld<ftInt64>("KLADR", 0, &R::KLADR, 2006, foMain));
    info->Fields.push_back(MakeFld<ftCodes>("GROUPS", 5, &R::GROUPS, 2007, foMain));
    info->Fields.push_back(MakeFld<ftBinData>("BIN", 64, &R::BIN, 2008, foMain));
    info->Fields.push_back(MakeFld<ftString>("PASSWORD", 32, &R::PASSWORD, 2009, foPassword));
    info->Fields.push_back(MakeFld<ftInt>("DELETED", 0, &R::Deleted, 2010, foMain));
    info->Fields.push_back(MakeFld<ftCodes>("CODE_COMPUTER", 0, &R::CODE_COMPUTER, 2050, foComputer));
    // This id must equal the 2054 tested in SlaveTblToStream and BufToSlaveTable, and foPeople is
    // the flag the latter reports.
    info->Fields.push_back(MakeFld<ftSlave>("PEOPLE", 0, &R::People, 2054, foPeople));
    return info;
}

class TTestOwnerTbl : public TPrimaryTbl {
public:
    TTestOwnerTbl() : TPrimaryTbl(MakeOwnerInfo()), PeopleInfo(MakePeopleInfo()) {}
    ~TTestOwnerTbl() override
    {
        // Clear comes first because stored records have people tables built on PeopleInfo;
        // deleting that description earlier would leave them with a dangling pointer.
        TPrimaryTbl::Clear();
        delete TblInfo;
        delete PeopleInfo;
    }
    TBaseRec* CreateRecInstance(int32_t code) override
    {
        auto* rec = new TTestOwnerRec(code, PeopleInfo);
        if (const TRec* stored = GetRec(code))
            CopyRec(stored, rec);
        return rec;
    }
    TTestOwnerRec* GetRecSafe(int32_t code) const override
    {
        auto* rec = dynamic_cast<TTestOwnerRec*>(GetRec(code));
        if (!rec)
            throw Exception(QStringLiteral("Несуществующий объект ") + QString::number(code));
        return rec;
    }
    bool SlaveTblToStream(TBaseRec* rec, TStream* stream, const TFldDef& def, TLastCode*,
                          TRequestType) const override
    {
        TLockCtr lock(Sync, lkRead);
        auto* owner = dynamic_cast<TTestOwnerRec*>(rec);
        if (!owner || def.Id != 2054)
            throw Exception("Недопустимое использование дочерней таблицы");
        // The people are written with foMain whatever the caller asked for, and the result is true
        // when TableToStream returns more than zero.
        return owner->People->TableToStream(stream, foMain) > 0;
    }
    size_t BufToSlaveTable(const TBufCursor& buf, TBaseRec* rec, TFldId id, int32_t* changes) override
    {
        TLockCtr lock(Sync, lkWrite);
        auto* owner = dynamic_cast<TTestOwnerRec*>(rec);
        if (!owner || id != 2054)
            throw Exception("Недопустимое использование дочерней таблицы");
        const size_t size = owner->People->BufToTable(buf, nullptr);
        // The flag is added with OR, so bits set earlier stay: foMain becomes foMain | foPeople.
        // It is raised after every completed parse, whether or not a person differs; a null
        // changes skips it.
        if (changes)
            *changes |= foPeople;
        return size;
    }

    TTblInfo* PeopleInfo;
};

} // namespace testtables
