/*
 * Checks the binary form of records against fixed bytes, and the server's store, fault rules and
 * row log through their results. Records are built field by field, written under a mask that
 * selects groups of fields, and compared as hex text so that a mismatch can be read. Reading is
 * tested both on good bytes and on damaged ones, which must throw. The tests share only the small
 * helpers at the top; each builds its own records, writers or store, so their order does not
 * matter.
 */
#include "TsDemoData.h"
#include "TsFaults.h"
#include "TsRecord.h"
#include "TsStore.h"

#include <gtest/gtest.h>

namespace {

TTsBytes Hex(const char* text) { return TsFromHex(text); }

TTsBytes Written(const TTsRecord& rec, int mask)
{
    TTsWriter w;
    TsWriteRecord(w, rec, mask);
    return w.Bytes();
}

// TsNewRecord already puts in the key field, so only the other two fields are set here.
TTsRecord DeviceTypeAbc()
{
    TTsRecord r = TsNewRecord(tsTDeviceType, 5);
    r.Set(101, TTsValue::Text("ABC"));
    r.Set(102, TTsValue::Int(0));
    return r;
}

} // namespace

TEST(TsRecordTest, DeviceTypeRecordIsTheDocumentedBytes)
{
    // Numbers are little-endian: table 1, three fields, then for each field its number, type and
    // value. 64 00 is field 100 of type 1 with the key 5; 65 00 is field 101 of type 4, a length
    // of 3 and the letters ABC.
    const TTsBytes golden =
        Hex("01 03 00 64 00 01 05 00 00 00 65 00 04 03 00 00 00 41 42 43 66 00 01 00 00 00 00");
    EXPECT_EQ(TsHex(Written(DeviceTypeAbc(), tsoOwn)), TsHex(golden));

    TTsReader r(golden);
    TTsRecord back = TsReadRecord(r, tsTDeviceType);
    // The reader must have used up every byte, so a field count that is too small would show here.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back.Key(), 5);
    EXPECT_EQ(back.TextOf(101), "ABC");
    EXPECT_EQ(back.IntOf(102, -1), 0);
}

TEST(TsRecordTest, VehicleWithOneEventIsTheDocumentedChangeBlock)
{
    // Vehicle 42 gets event 1001 "Тест" of type 13 at 2024-01-01 00:00 UTC.
    TTsRecord v = TsNewRecord(tsTVehicle, 42);
    v.Set(tsFVehName, TTsValue::Text(TsCp("Не для записи"))); // an own field, not in the mask below
    TTsRecord e = TsNewRecord(tsTEvent, 1001);
    e.Set(4001, TTsValue::Int(1));
    // The expected bytes hold the fields in the order they are set here, with 4006 ahead of 4002.
    e.Set(4006, TTsValue::Int(0));
    e.Set(4002, TTsValue::Text(TsCp("Тест")));
    // Dates are days since 1899-12-30, so 45292.0 is midnight of 2024-01-01. It goes out as an
    // eight-byte double, 00 00 00 00 80 1D E6 40.
    e.Set(4003, TTsValue::Dbl(45292.0, tsDateTime));
    e.Set(4005, TTsValue::Int(13, tsLink));
    TTsValue rows;
    rows.type = tsSlave;
    rows.rows.push_back(e);
    v.Set(tsFVehEvent, rows);

    TTsWriter w;
    // The table block starts with its row count, so the table number has to be written before it.
    w.U8(tsTVehicle);
    TsWriteTableBlock(w, {&v}, tsoEvent);
    EXPECT_EQ(TsHex(w.Bytes()),
              TsHex(Hex("14 01 00 00 00 14 02 00 D0 07 01 2A 00 00 00 03 08 09 01 00 00 00"
                        "28 06 00 A0 0F 01 E9 03 00 00 A1 0F 01 01 00 00 00 A6 0F 01 00 00 00 00"
                        "A2 0F 04 04 00 00 00 D2 E5 F1 F2 A3 0F 03 00 00 00 00 80 1D E6 40"
                        "A5 0F 07 0D 00 00 00")));
    // 5 bytes of table and count, 10 of vehicle header and key, 7 that open the event list and 53
    // for the event make 75.
    EXPECT_EQ(w.Size(), 75u);
}

TEST(TsRecordTest, WorkstationSetAloneIsTheDocumentedBlock)
{
    TTsRecord v = TsNewRecord(tsTVehicle, 42);
    v.Set(tsFVehName, TTsValue::Text("x"));
    v.Set(tsFVehComputers, TTsValue::Codes({7}));
    TTsWriter w;
    w.U8(tsTVehicle);
    // The mask leaves out the name but not the key. The set follows as field 2050 (02 08), type 6,
    // a count of 1 and the code 7.
    TsWriteTableBlock(w, {&v}, tsoComputers);
    EXPECT_EQ(TsHex(w.Bytes()),
              TsHex(Hex("14 01 00 00 00 14 02 00 D0 07 01 2A 00 00 00 02 08 06 01 00 00 00 07 00 00 00")));
}

TEST(TsRecordTest, PasswordOnlyWithItsOwnMaskAndEmptySlavesLeftOut)
{
    TTsRecord emp = TsNewRecord(tsTEmployee, 12);
    emp.Set(tsFEmplLogin, TTsValue::Text("admin"));
    emp.Set(tsFEmplPassword, TTsValue::Text("secret"));
    TTsBytes own = Written(emp, tsoOwn);
    TTsReader r(own);
    // The record holds a password, but without tsoPassword in the mask the field is not written at
    // all, not even as an empty text.
    EXPECT_EQ(TsReadRecord(r, tsTEmployee).Find(tsFEmplPassword), nullptr);
    TTsBytes reg = Written(emp, tsoOwn | tsoPassword);
    TTsReader r2(reg);
    EXPECT_EQ(TsReadRecord(r2, tsTEmployee).TextOf(tsFEmplPassword), "secret");

    TTsRecord v = TsNewRecord(tsTVehicle, 41);
    TTsValue empty;
    empty.type = tsSlave;
    v.Set(tsFVehPeople, empty);
    // An empty row list takes no field: the count is 1 and only the key 41 follows.
    EXPECT_EQ(TsHex(Written(v, tsoPeople)), TsHex(Hex("14 01 00 D0 07 01 29 00 00 00")));
}

TEST(TsRecordTest, ReaderRefusesWhatTheServerCannotStore)
{
    struct Case {
        const char* name;
        uint8_t table;
        const char* hex;
    };
    // The damage is in the bytes or in the table asked for. "Key not first" puts field 102 ahead
    // of 100, and the forged count FF FF FF 7F announces 2147483647 rows with no bytes behind
    // them.
    const Case cases[] = {
        {"another table", tsTCarMark, "01 01 00 64 00 01 05 00 00 00"},
        {"key not first", tsTDeviceType, "01 02 00 66 00 01 00 00 00 00 64 00 01 05 00 00 00"},
        {"key 0", tsTDeviceType, "01 01 00 64 00 01 00 00 00 00"},
        {"unknown field", tsTDeviceType, "01 02 00 64 00 01 05 00 00 00 67 00 01 00 00 00 00"},
        {"field of another type", tsTDeviceType, "01 02 00 64 00 01 05 00 00 00 66 00 04 00 00 00 00"},
        {"repeated field", tsTDeviceType,
         "01 03 00 64 00 01 05 00 00 00 66 00 01 00 00 00 00 66 00 01 00 00 00 00"},
        {"string beyond its size", tsTCarModel,
         "03 02 00 2C 01 01 05 00 00 00 30 01 04 07 00 00 00 41 41 41 41 41 41 41"},
        {"cut short", tsTDeviceType, "01 02 00 64 00 01 05 00 00 00 65 00 04 03 00 00 00 41"},
        {"no field at all", tsTDeviceType, "01 00 00"},
        {"slave block with a forged count", tsTVehicle, "14 02 00 D0 07 01 2A 00 00 00 03 08 09 FF FF FF 7F"},
        {"slave row of another table", tsTVehicle,
         "14 02 00 D0 07 01 2A 00 00 00 03 08 09 01 00 00 00 29 01 00 A0 0F 01 01 00 00 00"},
    };
    for (const Case& c : cases) {
        TTsBytes bytes = Hex(c.hex);
        TTsReader r(bytes);
        EXPECT_THROW(TsReadRecord(r, c.table), TTsFormatError) << c.name;
    }
}

TEST(TsRecordTest, StoreKeysLoginsAndNames)
{
    TTsStore store;
    TTsDemoOptions demo;
    demo.slaves = true;
    TsSeedDemoData(store, demo);
    // People keys are unique over every owner, and never handed out twice.
    int32_t p1 = store.NewKey(tsTPeople), p2 = store.NewKey(tsTPeople);
    // The seeded people rows must all have keys below p1, whichever vehicle owns them, or a new
    // row could repeat a key.
    EXPECT_GT(p1, 0);
    EXPECT_EQ(p2, p1 + 1);
    for (int32_t owner : {41, 42, 43, 44, 45})
        for (const auto& row : store.Get(tsTVehicle, owner)->Find(tsFVehPeople)->rows)
            EXPECT_LT(row.Key(), p1);
    // The demo vehicles end at 45, so the next key is 46.
    EXPECT_EQ(store.NewKey(tsTVehicle), 46);

    store.SetPassword(12, "123456");
    // The digest is the MD5 of the password in upper-case hex.
    EXPECT_EQ(TTsStore::Digest("123456"), "E10ADC3949BA59ABBE56E057F20F883E");
    // Blanks around the login and its letter case are ignored, but the digest must match in case:
    // the same digits in lower case give 0, which means no login.
    EXPECT_EQ(store.Authenticate(" ADMIN ", "E10ADC3949BA59ABBE56E057F20F883E"), 12);
    EXPECT_EQ(store.Authenticate("admin", "e10adc3949ba59abbe56e057f20f883e"), 0);
    EXPECT_EQ(store.Authenticate("operator", TTsStore::Digest("")), 0); // no password given: no login

    EXPECT_EQ(store.FindComputer(" arm1 "), 3);
    EXPECT_TRUE(store.ValueInUse(tsTComputer, TsCp("Arm2")));
    // With 7 as the third argument the name counts as free, so a row can keep its own name when it
    // is saved.
    EXPECT_FALSE(store.ValueInUse(tsTComputer, TsCp("ARM2"), 7));
    EXPECT_TRUE(store.ValueInUse(tsTContract, TsCp("ЯР-2024/001")));
    EXPECT_FALSE(store.ValueInUse(tsTContract, TsCp("яр-2024/001"))); // contract numbers match exactly
    EXPECT_TRUE(store.ValueInUse(tsTEmployee, TsCp("Admin")));
}

TEST(TsRecordTest, FaultSpecs)
{
    // The text runs to the end of the spec, so it may contain commas, unlike the other values.
    TTsFault f = TsParseFault("error,req=16,code=17,times=1,text=Нет, совсем нет");
    EXPECT_EQ(f.kind, TTsFaultKind::Error);
    EXPECT_EQ(f.request, 16);
    EXPECT_EQ(f.code, 17);
    EXPECT_EQ(f.text, TsCp("Нет, совсем нет"));
    // A request of another number does not use up the single time; the 16 that follows still hits.
    EXPECT_FALSE(f.Hit(2));
    EXPECT_TRUE(f.Hit(16));
    EXPECT_FALSE(f.Hit(16)); // times=1 used up

    // The star matches any request, and skip=2 lets the first two matches pass, here 2 and 17.
    // Without times the fault goes on hitting after that.
    TTsFault d = TsParseFault("delay,req=*,skip=2,ms=50");
    EXPECT_FALSE(d.Hit(2));
    EXPECT_FALSE(d.Hit(17));
    EXPECT_TRUE(d.Hit(3));
    EXPECT_TRUE(d.Hit(3));
    EXPECT_EQ(d.ms, 50);

    for (const char* bad : {"explode", "error,code=0", "delay,ms=abc", "close,colour=red", "split,req"})
        EXPECT_THROW(TsParseFault(bad), std::invalid_argument) << bad;
}

// An answer refers to the stored rows instead of copying them: rows appended while it is out must
// neither change nor free the bytes it still sends.
TEST(TsRecordTest, SharedRowSlicesStayAsTheyWereSent)
{
    TTsRowLog log(tsTMove);
    // The key also sets the time, one minute per key: key 1 is 00:01 on 2024-01-01.
    auto move = [](int32_t key) {
        TTsRecord m = TsNewRecord(tsTMove, key);
        m.Set(tsFMoveTime, TTsValue::Dbl(45292.0 + key / 1440.0, tsDateTime));
        return m;
    };
    log.Append(move(1));
    log.Append(move(2));
    TTsWriter copied;
    log.WriteBlockAfter(copied, 0);
    TTsWriter shared;
    shared.KeepShared();
    // A value ahead of the block shows that the slice position counts from the start of the
    // writer: 4 bytes for the 7 and 4 for the row count give 8.
    shared.I32(7);
    log.WriteBlockAfter(shared, 0);
    ASSERT_EQ(shared.Shared().size(), 1u);
    const TTsWriter::TShared slice = shared.Shared()[0];
    EXPECT_EQ(slice.at, 8u) << "after the 7 and the row count";
    // Drops the 7 and keeps the row count; with the slice appended this must equal the block
    // written by copying.
    TTsBytes sent(shared.Bytes().begin() + 4, shared.Bytes().end());
    sent.insert(sent.end(), slice.data, slice.data + slice.size);
    EXPECT_EQ(TsHex(sent), TsHex(copied.Bytes()));

    // Adds 2997 rows, enough to make the log grow well past its first storage while the slice
    // still points at the old rows.
    for (int32_t key = 3; key < 3000; ++key)
        log.Append(move(key));
    // The copied block begins with a four-byte row count that the slice does not contain.
    EXPECT_EQ(TsHex(slice.data, slice.size), TsHex(copied.Bytes().data() + 4, copied.Bytes().size() - 4));
    TTsWriter later;
    EXPECT_EQ(log.WriteBlockAfter(later, 0), 2999u);
}
