#pragma once
// The server's own view of records: a catalogue of the tables it serves and a generic record of
// (field id, typed value) entries, read from and written to the binary record format. It does not
// share the client's codec on purpose, so that a fault there shows up against this server.
#include "TsWire.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

enum TTsFldType : uint8_t {
    tsInt = 1,
    tsDouble = 2,
    tsDateTime = 3,
    tsString = 4,
    tsCodes = 6,
    tsLink = 7,
    tsInt64 = 8,
    tsSlave = 9,
    tsBinData = 10,
};

// Option bits of field groups (also the masks of writing).
enum : int {
    tsoOwn = 1,
    tsoEvent = 2,
    tsoMove = 4,
    tsoObd = 8,
    tsoPeople = 16,
    tsoComputers = 32,
    tsoAddress = 64,
    tsoNew = 0x1000,
    tsoPassword = 0x2000,
};

// Table ids.
enum : uint8_t {
    tsTDeviceType = 1,
    tsTCarMark = 2,
    tsTCarModel = 3,
    tsTEventType = 6,
    tsTOtherInfo = 7,
    tsTVehicle = 20,
    tsTComputer = 21,
    tsTContract = 22,
    tsTEmployee = 23,
    tsTPeople = 30,
    tsTAddress = 31,
    tsTEvent = 40,
    tsTMove = 41,
    tsTObd = 42,
    tsTLightVehicle = 100,
};

// Field ids the server itself looks at.
enum : int16_t {
    tsFVehCode = 2000,
    tsFVehName = 2002,
    tsFVehContract = 2008,
    tsFVehModel = 2010,
    tsFVehRegNumber = 2012,
    tsFVehDeleted = 2015,
    tsFVehComputers = 2050,
    tsFVehEvent = 2051,
    tsFVehAddress = 2052,
    tsFVehObd = 2053,
    tsFVehPeople = 2054,
    tsFVehMove = 2055,
    tsFCompName = 2101,
    tsFCompDeleted = 2103,
    tsFContrNumber = 2214,
    tsFContrDeleted = 2216,
    tsFContrAddress = 2250,
    tsFContrPeople = 2251,
    tsFEmplLogin = 2306,
    tsFEmplPassword = 2307,
    tsFEmplAdmin = 2308,
    tsFEmplDeleted = 2309,
    tsFEventTime = 4003,
    tsFMoveTime = 4102,
    tsFObdTime = 4202,
};

struct TTsFieldDef {
    int16_t id;
    uint8_t type;
    int size;        // characters of a string, codes of a set; 0 = no limit
    int option;
    uint8_t slave;   // table id of a slave field's rows
    const char* name;
};

struct TTsTableDef {
    uint8_t id;
    const char* name;
    std::vector<TTsFieldDef> fields; // the key first, then the writing order
    int16_t deletedField;            // 0 when the table has none

    const TTsFieldDef* Field(int16_t id) const;
};

// Null for a table the server does not know.
const TTsTableDef* TsTableDef(uint8_t table);

struct TTsRecord;

// Events, moves and OBD values of one vehicle: append-only, ascending key, kept encoded, so that a
// day of moves for a thousand vehicles stays small and goes out as a slice of bytes.
class TTsRowLog {
public:
    explicit TTsRowLog(uint8_t table) : table_(table) {}
    uint8_t Table() const { return table_; }
    size_t Count() const { return keys_.size(); }
    int32_t LastKey() const { return keys_.empty() ? 0 : keys_.back(); }
    size_t EncodedSize() const { return data_->size(); }
    // The row's key must be above LastKey.
    void Append(const TTsRecord& row);
    // A table block of the rows whose key is above `after`; nothing at all when there is none.
    size_t WriteBlockAfter(TTsWriter& w, int32_t after) const;
    std::vector<TTsRecord> Rows() const;

private:
    uint8_t table_;
    // Shared with the answers that send slices of it: a row appended while one is out goes to a copy.
    std::shared_ptr<TTsBytes> data_ = std::make_shared<TTsBytes>();
    std::vector<int32_t> keys_;
    std::vector<uint32_t> offsets_;
};

struct TTsValue {
    uint8_t type = tsInt;
    int64_t i = 0;              // int, link, int64
    double d = 0;               // double, date-time
    std::string s;              // string (cp1251); binary block: its 65 bytes
    std::vector<int32_t> codes; // code set, ascending
    std::vector<TTsRecord> rows; // slave rows, ascending code
    std::shared_ptr<TTsRowLog> log; // a stored vehicle's protocol rows (instead of `rows`)

    static TTsValue Int(int64_t v, uint8_t type = tsInt);
    static TTsValue Dbl(double v, uint8_t type = tsDouble);
    static TTsValue Text(std::string cp1251);
    static TTsValue Codes(std::vector<int32_t> codes);
};

struct TTsField {
    int16_t id;
    TTsValue value;
};

struct TTsRecord {
    uint8_t table = 0;
    std::vector<TTsField> fields; // the key first

    int32_t Key() const;
    const TTsValue* Find(int16_t id) const;
    TTsValue* Find(int16_t id);
    void Set(int16_t id, TTsValue value); // replaces or appends
    void Remove(int16_t id);
    int64_t IntOf(int16_t id, int64_t otherwise = 0) const;
    std::string TextOf(int16_t id) const;
};

// Builds a record of a catalogue table: key first, the rest added with Set.
TTsRecord TsNewRecord(uint8_t table, int32_t key);

// Reads one record of the given table. Strict: the table byte, the key entry first, field ids and
// types from the catalogue, string and set sizes, no repeated ids. Raises TTsFormatError.
TTsRecord TsReadRecord(TTsReader& reader, uint8_t table);
// int32 count, then that many records of the table.
std::vector<TTsRecord> TsReadTableBlock(TTsReader& reader, uint8_t table);

// Protocol rows to leave out per slave table: those with a key up to the value.
struct TTsRowsAfter {
    int32_t event = 0, move = 0, obd = 0;
    int32_t For(uint8_t table) const { return table == tsTEvent ? event : table == tsTMove ? move : obd; }
};

// Writes the record with the fields of the mask (the key always) in catalogue order; a slave field
// without rows is left out. PASSWORD is written only with tsoPassword in the mask.
void TsWriteRecord(TTsWriter& w, const TTsRecord& rec, int mask, const TTsRowsAfter& after = {});
// Nothing at all for no records, else count + records.
void TsWriteTableBlock(TTsWriter& w, const std::vector<const TTsRecord*>& recs, int mask);
