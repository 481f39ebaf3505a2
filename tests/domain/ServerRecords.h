/*
 * Walks a server record's fields, finds the client's definition of each by id and compares the two
 * values according to their type. A slave field leads into a comparison of its rows, which calls
 * the record comparison again, so nested tables are covered to any depth. The location text grows
 * on the way down, for example "table 22 code 1 field 2251 key 9 field 3001". Fatal checks leave
 * only the function they stand in, so the callers carry on with the remaining fields and rows.
 */
#pragma once
// A record as the test server holds it against the client's record, field by field through the
// client's field bindings (never its codec), slave rows included.
#include "TsRecord.h"

#include "store/Dsprottbl.h"
#include "store/Dsusual.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace serverrecords {

// Declared ahead because the slave and record comparisons call each other.
inline void ExpectSameRecord(const TTsRecord& server, const TBaseTbl& tbl, const TBaseRec* rec,
                             const std::string& where);

// Rows of a slave field as the server keeps them.
inline std::vector<TTsRecord> RowsOf(const TTsValue& v)
{
    // A value with a log keeps its rows there; otherwise they are in the value itself. The caller
    // gets its own copy.
    return v.log ? v.log->Rows() : v.rows;
}

inline void ExpectSameSlave(const TTsValue& server, const TBaseTbl* slave, const std::string& where)
{
    ASSERT_NE(slave, nullptr) << where;
    const std::vector<TTsRecord> rows = RowsOf(server);
    // Protocol rows are matched by position, so their order counts. Other slave tables are matched
    // by key below, where order does not matter.
    if (const auto* prot = dynamic_cast<const TProtTbl*>(slave)) {
        // Protocols in arrival order, one row per row sent.
        ASSERT_EQ(prot->GetCount(), rows.size()) << where;
        for (size_t i = 0; i < rows.size(); ++i)
            ExpectSameRecord(rows[i], *slave, prot->GetRecords()[i], where + " row " + std::to_string(i));
        return;
    }
    const auto* keyed = dynamic_cast<const TTbl*>(slave);
    ASSERT_NE(keyed, nullptr) << where;
    // Equal counts plus a lookup of every server key also rule out extra client rows, provided the
    // server's keys are distinct.
    ASSERT_EQ(keyed->Records.size(), rows.size()) << where;
    for (const TTsRecord& row : rows) {
        const TRec* rec = keyed->GetRec(row.Key());
        ASSERT_NE(rec, nullptr) << where << " key " << row.Key();
        ExpectSameRecord(row, *slave, rec, where + " key " + std::to_string(row.Key()));
    }
}

inline void ExpectSameRecord(const TTsRecord& server, const TBaseTbl& tbl, const TBaseRec* rec,
                             const std::string& where)
{
    // Driven by the server's fields: one that only the client defines is not looked at.
    for (const TTsField& f : server.fields) {
        const std::string at = where + " field " + std::to_string(f.id);
        const TFldDef* def = tbl.TblInfo->SearchFldDef(f.id);
        ASSERT_NE(def, nullptr) << at;
        // Must be fatal, since the type chosen below decides how the client's memory is read.
        ASSERT_EQ(int(def->Type), int(f.value.type)) << at;
        switch (f.value.type) {
        case tsInt:
        case tsLink:
            EXPECT_EQ(def->Value<int32_t>(rec), f.value.i) << at;
            break;
        case tsInt64:
            EXPECT_EQ(def->Value<int64_t>(rec), f.value.i) << at;
            break;
        case tsDouble:
        case tsDateTime:
            EXPECT_EQ(def->Value<double>(rec), f.value.d) << at;
            break;
        case tsString:
            EXPECT_EQ(def->Value<AnsiString>(rec), f.value.s) << at;
            break;
        case tsCodes: {
            const TCodes& codes = def->Value<TCodes>(rec);
            EXPECT_EQ(std::vector<int32_t>(codes.begin(), codes.end()), f.value.codes) << at;
            break;
        }
        case tsBinData: {
            const TBinData& b = def->Value<TBinData>(rec);
            // Checked before the indexing below: byte 0 is the count and the data starts at byte
            // 1.
            ASSERT_EQ(f.value.s.size(), size_t(TBinData::WireSize)) << at;
            EXPECT_EQ(b.Count, uint8_t(f.value.s[0])) << at;
            EXPECT_EQ(std::memcmp(b.Data, f.value.s.data() + 1, TBinData::DataSize), 0) << at;
            break;
        }
        case tsSlave:
            ExpectSameSlave(f.value, def->Member.Slave(rec), at);
            break;
        default:
            // A type without a case is reported instead of passing uncompared.
            ADD_FAILURE() << at << " type " << int(f.value.type);
        }
    }
}

} // namespace serverrecords
