/*
 * Describes the tables of the protocol in a static catalogue and converts records between memory
 * and their binary form by it. Reading is strict and raises an error on whatever the catalogue
 * does not allow, while writing leaves out fields that are absent, mistyped or not asked for.
 * Records and table blocks call each other, because a field may hold the rows of a slave table.
 * Append-only row logs keep their rows already encoded, so an answer can share those bytes instead
 * of encoding them again.
 */
#include "TsRecord.h"

#include <algorithm>
#include <atomic>
#include <set>

namespace {

// The defaults describe a plain field of the record's own group without slave rows. A size of 0
// means that no length limit is checked.
TTsFieldDef F(int16_t id, uint8_t type, int size, const char* name, int option = tsoOwn, uint8_t slave = 0)
{
    return TTsFieldDef{id, type, size, option, slave, name};
}

// The first field of each table must be its key, as reading, writing and TsNewRecord rely on that
// position. The order of the list is also the order in which fields are written. The number
// closing each entry is the id of the table's DELETED field, or 0 where it has none.
std::vector<TTsTableDef> BuildCatalogue()
{
    std::vector<TTsTableDef> t;
    t.push_back({tsTDeviceType, "DEVICE_TYPE", {
        F(100, tsInt, 0, "CODE_DEVICE_TYPE"), F(101, tsString, 64, "VALUE"), F(102, tsInt, 0, "DELETED")}, 102});
    t.push_back({tsTCarMark, "AUTO_MARK", {
        F(200, tsInt, 0, "CODE_AUTO_MARK"), F(201, tsString, 64, "VALUE"), F(202, tsInt, 0, "DELETED")}, 202});
    t.push_back({tsTCarModel, "AUTO_MODEL", {
        F(300, tsInt, 0, "CODE_AUTO_MODEL"), F(301, tsLink, 0, "CODE_AUTO_MARK"), F(302, tsString, 64, "VALUE"),
        F(304, tsString, 6, "CATEGORY"), F(303, tsInt, 0, "DELETED")}, 303});
    t.push_back({tsTEventType, "EVENT_TYPE", {
        F(600, tsInt, 0, "CODE_EVENT_TYPE"), F(601, tsString, 64, "VALUE"), F(602, tsInt, 0, "DELETED")}, 602});
    t.push_back({tsTOtherInfo, "OTHER_INFO", {
        F(700, tsInt, 0, "CODE_OTHER_INFO"), F(701, tsString, 256, "VALUE"), F(702, tsInt, 0, "DELETED")}, 702});
    // The slave fields and the workstation codes each have an option of their own, so a caller's
    // mask decides which of these groups go out with a vehicle. The last argument of a slave field
    // names the table its rows are read with.
    t.push_back({tsTVehicle, "OBJECT", {
        F(2000, tsInt, 0, "CODE_OBJECT"), F(2001, tsLink, 0, "CODE_DEVICE_TYPE"), F(2002, tsString, 100, "NAME"),
        F(2003, tsString, 256, "INFO"), F(2005, tsString, 20, "SERIAL_NUMBER"),
        F(2006, tsString, 20, "FIRMWARE_VERSION"), F(2007, tsLink, 0, "CODE_ADDRESS"),
        F(2008, tsLink, 0, "CODE_CONTRACT"), F(2009, tsDateTime, 0, "DATE_REGISTRATION"),
        F(2010, tsLink, 0, "CODE_AUTO_MODEL"), F(2011, tsString, 24, "AUTO_COLOR"),
        F(2012, tsString, 10, "AUTO_REG_NUMBER"), F(2013, tsString, 17, "AUTO_VIN"),
        F(2014, tsInt, 0, "FUEL_TYPE"), F(2016, tsLink, 0, "ANSWERABLE"), F(2017, tsString, 2048, "SERVER_CMD"),
        F(2015, tsInt, 0, "DELETED"),
        F(2051, tsSlave, 0, "EVENT", tsoEvent, tsTEvent), F(2052, tsSlave, 0, "ADDRESS", tsoAddress, tsTAddress),
        F(2053, tsSlave, 0, "OBD", tsoObd, tsTObd), F(2054, tsSlave, 0, "PEOPLE", tsoPeople, tsTPeople),
        F(2055, tsSlave, 0, "MOVE", tsoMove, tsTMove),
        F(2050, tsCodes, 0, "CODE_COMPUTER", tsoComputers)}, 2015});
    t.push_back({tsTComputer, "COMPUTER", {
        F(2100, tsInt, 0, "CODE_COMPUTER"), F(2101, tsString, 20, "NAME"), F(2103, tsInt, 0, "DELETED")}, 2103});
    t.push_back({tsTContract, "CONTRACT", {
        F(2200, tsInt, 0, "CODE_CONTRACT"), F(2201, tsDateTime, 0, "DATE_DEAL"),
        F(2217, tsDateTime, 0, "DATE_START"), F(2214, tsString, 18, "CONTRACT_NUMBER"),
        F(2202, tsString, 128, "COMPANY_NAME"), F(2203, tsString, 40, "PHONE"),
        F(2205, tsLink, 0, "CODE_ADDRESS"), F(2210, tsString, 20, "ACCOUNT"),
        F(2206, tsString, 60, "ACCOUNT_BANK"), F(2211, tsString, 20, "CORR_ACCOUNT"),
        F(2207, tsString, 60, "CORR_BANK"), F(2208, tsString, 10, "BIK"), F(2209, tsString, 12, "INN"),
        F(2212, tsString, 12, "OKPO"), F(2213, tsString, 12, "OKONH"), F(2215, tsString, 256, "INFO"),
        F(2216, tsInt, 0, "DELETED"),
        F(2250, tsSlave, 0, "ADDRESS", tsoAddress, tsTAddress),
        F(2251, tsSlave, 0, "PEOPLE", tsoPeople, tsTPeople)}, 2216});
    // The password has its own option, so it is written only when the mask includes tsoPassword.
    t.push_back({tsTEmployee, "EMPLOYEE", {
        F(2300, tsInt, 0, "CODE_EMPLOYEE"), F(2301, tsString, 20, "NAME"), F(2302, tsString, 20, "LAST_NAME"),
        F(2303, tsString, 20, "THIRD_NAME"), F(2304, tsString, 20, "TITLE"), F(2305, tsString, 40, "PHONE"),
        F(2306, tsString, 15, "LOGIN"), F(2307, tsString, 32, "PASSWORD", tsoPassword),
        F(2308, tsInt, 0, "ADMINACCESS"), F(2309, tsInt, 0, "DELETED")}, 2309});
    t.push_back({tsTPeople, "PEOPLE", {
        F(3000, tsInt, 0, "CODE_PEOPLE"), F(3001, tsString, 20, "FIRST_NAME"),
        F(3002, tsString, 20, "LAST_NAME"), F(3003, tsString, 20, "THIRD_NAME"),
        F(3005, tsString, 256, "INFO"), F(3004, tsInt, 0, "STATUS"), F(3006, tsString, 40, "WORK_PHONE"),
        F(3007, tsString, 40, "HOME_PHONE"), F(3008, tsString, 40, "MOBILE_PHONE"),
        F(3011, tsLink, 0, "CODE_ADDRESS"), F(3009, tsLink, 0, "CODE_OBJECT"),
        F(3010, tsLink, 0, "CODE_CONTRACT"), F(3013, tsString, 20, "PASSPORT"),
        F(3014, tsString, 128, "PASSPORT_GIVEN "), F(3012, tsInt, 0, "DELETED")}, 3012});
    t.push_back({tsTAddress, "ADDRESS", {
        F(3100, tsInt, 0, "CODE_ADDRESS"), F(3101, tsInt64, 0, "STREET_KLADR"),
        F(3102, tsString, 20, "BUILDING_NUMBER"), F(3103, tsString, 10, "BOX_NUMBER"),
        F(3104, tsString, 10, "PORCH"), F(3105, tsString, 10, "FLOOR_NUM"), F(3106, tsString, 50, "LOCK_CODE"),
        F(3107, tsString, 512, "ALTER_ADR"), F(3108, tsDouble, 0, "X"), F(3109, tsDouble, 0, "Y"),
        F(3111, tsInt, 0, "DELETED")}, 3111});
    t.push_back({tsTEvent, "EVENT", {
        F(4000, tsInt, 0, "CODE_EVENT"), F(4001, tsInt, 0, "NUMBER"), F(4006, tsInt, 0, "EXT_NUMBER"),
        F(4002, tsString, 256, "TEXT"), F(4003, tsDateTime, 0, "TIME_EVENT"),
        F(4005, tsLink, 0, "CODE_EVENT_TYPE")}, 0});
    t.push_back({tsTMove, "MOVE", {
        F(4100, tsInt, 0, "CODE_MOVE"), F(4102, tsDateTime, 0, "MOVE_TIME"), F(4103, tsDouble, 0, "X"),
        F(4104, tsDouble, 0, "Y"), F(4105, tsDouble, 0, "SPEED"), F(4106, tsDouble, 0, "DIRECTION"),
        F(4107, tsDouble, 0, "HEIGHT"), F(4108, tsDouble, 0, "MISTAKE"), F(4110, tsInt, 0, "FLAGS")}, 0});
    t.push_back({tsTObd, "OBD", {
        F(4200, tsInt, 0, "CODE_OBD"), F(4202, tsDateTime, 0, "INFO_TIME"),
        F(4203, tsLink, 0, "PARAMETER_TYPE"), F(4204, tsBinData, 0, "VALUE")}, 0});
    // Reuses a subset of the vehicle's field ids, so an id identifies a field only together with
    // its table.
    t.push_back({tsTLightVehicle, "LIGHT_OBJECT", {
        F(2000, tsInt, 0, "CODE_OBJECT"), F(2002, tsString, 100, "NAME"), F(2010, tsLink, 0, "CODE_AUTO_MODEL"),
        F(2012, tsString, 10, "AUTO_REG_NUMBER"), F(2015, tsInt, 0, "DELETED")}, 2015});
    return t;
}

const std::vector<TTsTableDef>& Catalogue()
{
    // Built on first use; C++ makes that initialisation happen once even with several threads. The
    // list never changes afterwards, so pointers to its tables and fields stay valid while the
    // program runs.
    static const std::vector<TTsTableDef> catalogue = BuildCatalogue();
    return catalogue;
}

std::string Num(long long v) { return std::to_string(v); }

} // namespace

// Returns null for an id the table does not have, which TsReadRecord uses to refuse unknown
// fields.
const TTsFieldDef* TTsTableDef::Field(int16_t fieldId) const
{
    for (const auto& f : fields)
        if (f.id == fieldId)
            return &f;
    return nullptr;
}

const TTsTableDef* TsTableDef(uint8_t table)
{
    for (const auto& t : Catalogue())
        if (t.id == table)
            return &t;
    return nullptr;
}

// The type is stored as given. It has to match the field's catalogue type, or TsWriteRecord will
// leave the value out.
TTsValue TTsValue::Int(int64_t v, uint8_t type)
{
    TTsValue x;
    x.type = type;
    x.i = v;
    return x;
}

TTsValue TTsValue::Dbl(double v, uint8_t type)
{
    TTsValue x;
    x.type = type;
    x.d = v;
    return x;
}

TTsValue TTsValue::Text(std::string cp1251)
{
    TTsValue x;
    x.type = tsString;
    x.s = std::move(cp1251);
    return x;
}

// Sorts first because unique removes only neighbouring duplicates: {7, 3, 7} becomes {3, 7}.
TTsValue TTsValue::Codes(std::vector<int32_t> codes)
{
    TTsValue x;
    x.type = tsCodes;
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    x.codes = std::move(codes);
    return x;
}

// Takes the key by position, not by id, so the key field must stay first. A record without fields
// reports 0, a key TsReadRecord refuses.
int32_t TTsRecord::Key() const
{
    return fields.empty() ? 0 : int32_t(fields.front().value.i);
}

const TTsValue* TTsRecord::Find(int16_t id) const
{
    for (const auto& f : fields)
        if (f.id == id)
            return &f.value;
    return nullptr;
}

TTsValue* TTsRecord::Find(int16_t id)
{
    for (auto& f : fields)
        if (f.id == id)
            return &f.value;
    return nullptr;
}

// An existing field is replaced where it stands, which keeps the key in front; a new one goes to
// the end. Neither the id nor the type is checked against the catalogue here.
void TTsRecord::Set(int16_t id, TTsValue value)
{
    if (TTsValue* v = Find(id))
        *v = std::move(value);
    else
        fields.push_back({id, std::move(value)});
}

void TTsRecord::Remove(int16_t id)
{
    // remove_if moves the kept fields forward and erase drops the rest. An absent id changes
    // nothing.
    fields.erase(std::remove_if(fields.begin(), fields.end(), [id](const TTsField& f) { return f.id == id; }),
                 fields.end());
}

// The fallback is used only when the field is absent. The value's type is not looked at, so this
// suits only fields that hold integers.
int64_t TTsRecord::IntOf(int16_t id, int64_t otherwise) const
{
    const TTsValue* v = Find(id);
    return v ? v->i : otherwise;
}

// An absent field and an empty text give the same result; use Find to tell them apart.
std::string TTsRecord::TextOf(int16_t id) const
{
    const TTsValue* v = Find(id);
    return v ? v->s : std::string();
}

// Puts the key in as the first field, on which Key and the writer depend. An unknown table gets
// field id 0 for its key instead of an error.
TTsRecord TsNewRecord(uint8_t table, int32_t key)
{
    const TTsTableDef* def = TsTableDef(table);
    TTsRecord r;
    r.table = table;
    r.fields.push_back({def ? def->fields.front().id : int16_t(0), TTsValue::Int(key)});
    return r;
}

// Reads the table id, a 16-bit field count, then for each field its id, type and value. Any
// mismatch raises TTsFormatError with the reader left in the middle of the record, so the caller
// cannot simply go on reading from there.
TTsRecord TsReadRecord(TTsReader& r, uint8_t table)
{
    const TTsTableDef* def = TsTableDef(table);
    if (!def)
        throw TTsFormatError("unknown table " + Num(table));
    uint8_t id = r.U8();
    if (id != table)
        throw TTsFormatError("record of table " + Num(id) + " where table " + Num(table) + " was expected");
    int16_t n = r.I16();
    // The key is mandatory, so a record has at least one field.
    if (n < 1)
        throw TTsFormatError("record of table " + Num(table) + " with " + Num(n) + " fields");
    TTsRecord rec;
    rec.table = table;
    std::set<int16_t> seen;
    for (int k = 0; k < n; ++k) {
        int16_t fid = r.I16();
        uint8_t type = r.U8();
        const TTsFieldDef* fd = def->Field(fid);
        if (!fd)
            throw TTsFormatError("table " + Num(table) + " has no field " + Num(fid));
        // Both pointers lead into the same catalogue list, so comparing addresses is enough to
        // tell whether this is the key field.
        if (k == 0 && fd != &def->fields.front())
            throw TTsFormatError("record of table " + Num(table) + " does not start with its key");
        // Checked before the value is read, because the type decides how many bytes the value
        // takes; a wrong one would shift everything after it.
        if (fd->type != type)
            throw TTsFormatError("field " + Num(fid) + " of type " + Num(type) + ", expected " + Num(fd->type));
        if (!seen.insert(fid).second)
            throw TTsFormatError("field " + Num(fid) + " repeated");
        TTsValue v;
        v.type = type;
        switch (type) {
        case tsInt:
        case tsLink:
            v.i = r.I32();
            break;
        case tsInt64:
            v.i = r.I64();
            break;
        case tsDouble:
        case tsDateTime:
            v.d = r.F64();
            break;
        case tsString:
            v.s = r.Str();
            if (fd->size && int(v.s.size()) > fd->size)
                throw TTsFormatError("field " + Num(fid) + " longer than " + Num(fd->size) + " characters");
            break;
        case tsCodes: {
            int32_t count = r.I32();
            // Each code takes 4 bytes, so with 40 bytes left a count above 10 is refused before
            // the loop starts. Dividing what is left avoids the overflow that multiplying the
            // count could cause.
            if (count < 0 || size_t(count) > r.Left() / 4)
                throw TTsFormatError("code set of " + Num(count) + " codes");
            for (int32_t c = 0; c < count; ++c)
                v.codes.push_back(r.I32());
            // Puts the codes in the same ascending order as TTsValue::Codes; repeated codes are
            // kept.
            std::sort(v.codes.begin(), v.codes.end());
            break;
        }
        case tsSlave:
            // The nesting ends after one level, since none of the tables used as slaves has a
            // slave field itself. A catalogue change that made a table its own slave would remove
            // that bound.
            v.rows = TsReadTableBlock(r, fd->slave);
            break;
        case tsBinData: {
            // The block has a fixed length: one count byte and 64 data bytes, present even when
            // fewer are used. The count is in hex digits, so 128 stands for all 64 bytes. The cast
            // keeps values from 128 up from turning negative where char is signed.
            v.s.resize(65);
            r.Raw(v.s.data(), 65);
            if (uint8_t(v.s[0]) > 128)
                throw TTsFormatError("binary block of " + Num(uint8_t(v.s[0])) + " digits");
            break;
        }
        default:
            throw TTsFormatError("field " + Num(fid) + " of unknown type " + Num(type));
        }
        // Only zero is refused; negative keys are valid and used, such as -1 for the system user.
        if (k == 0 && v.i == 0)
            throw TTsFormatError("record of table " + Num(table) + " with key 0");
        rec.fields.push_back({fid, std::move(v)});
    }
    return rec;
}

// The count is checked before reserve, so a huge number cannot cause a huge allocation. The 10
// bytes are 1 for the table id, 2 for the field count, 2 for the field id, 1 for its type and 4
// for the key. A count of 0 gives an empty list.
std::vector<TTsRecord> TsReadTableBlock(TTsReader& r, uint8_t table)
{
    int32_t count = r.I32();
    // A record takes at least 10 bytes (id, N, one int entry); this bounds a forged count.
    if (count < 0 || size_t(count) > r.Left() / 10)
        throw TTsFormatError("table block of " + Num(count) + " records in " + Num(r.Left()) + " bytes");
    std::vector<TTsRecord> rows;
    rows.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        rows.push_back(TsReadRecord(r, table));
    return rows;
}

// Encodes the row once and adds it to the end of the shared buffer. Keys and offsets grow
// together, entry k of each belonging to row k. The strictly ascending keys are what lets
// WriteBlockAfter use a binary search; a row that breaks the order is refused before anything has
// changed.
void TTsRowLog::Append(const TTsRecord& row)
{
    if (row.table != table_ || row.Key() <= LastKey())
        throw std::logic_error("protocol rows must come in ascending key");
    TTsWriter w;
    TsWriteRecord(w, row, tsoOwn);
    keys_.push_back(row.Key());
    // An answer may still point into this buffer, and inserting could move or free its bytes. The
    // log therefore goes on with a copy and leaves the old buffer to its holders. Until the new
    // one is shared in turn, further rows are appended without copying.
    if (data_.use_count() > 1)
        data_ = std::make_shared<TTsBytes>(*data_);
    else  // the last answer that held it has let go: its reads come before these writes
        std::atomic_thread_fence(std::memory_order_acquire);
    // Must be taken before the insert, while the size is still the position where the new row will
    // start.
    offsets_.push_back(uint32_t(data_->size()));
    data_->insert(data_->end(), w.Bytes().begin(), w.Bytes().end());
}

// Writes the rows with keys above `after`. With keys 3, 5 and 8 and after = 5, the first index is
// 2 and one row goes out. When there are none, nothing is written, not even a zero count, so the
// caller has to find that out before it writes a field header.
size_t TTsRowLog::WriteBlockAfter(TTsWriter& w, int32_t after) const
{
    size_t first = size_t(std::upper_bound(keys_.begin(), keys_.end(), after) - keys_.begin());
    size_t count = keys_.size() - first;
    if (!count)
        return 0;
    w.I32(int32_t(count));
    // The rows lie one behind the other in key order, so all rows from the first wanted one are a
    // single stretch to the end of the buffer. Handing over data_ itself raises the use count that
    // Append checks.
    w.Share(data_, data_->data() + offsets_[first], data_->size() - offsets_[first]);
    return count;
}

// Decodes the whole buffer again on each call, so its cost grows with the log. The rows returned
// are independent copies.
std::vector<TTsRecord> TTsRowLog::Rows() const
{
    TTsReader r(*data_);
    std::vector<TTsRecord> rows;
    while (!r.AtEnd())
        rows.push_back(TsReadRecord(r, table_));
    return rows;
}

// Goes through the catalogue, not the record, so fields are written in a fixed order and ids the
// table does not know are dropped. The mask selects option groups, and `after` gives for each log
// table the key after which rows are still wanted. The record's table must be in the catalogue.
void TsWriteRecord(TTsWriter& w, const TTsRecord& rec, int mask, const TTsRowsAfter& after)
{
    const TTsTableDef* def = TsTableDef(rec.table);
    w.U8(rec.table);
    size_t countAt = w.Size();
    // Holds the place of the field count, which is known only once the loop has decided what to
    // leave out.
    w.I16(0);
    int16_t n = 0;
    bool first = true;
    for (const auto& fd : def->fields) {
        // The key is written whatever the mask says, because a reader refuses a record that does
        // not begin with it.
        bool wanted = first || (fd.option & mask) != 0;
        first = false;
        if (!wanted)
            continue;
        const TTsValue* v = rec.Find(fd.id);
        // A value of another type would be encoded in a form the reader does not expect, so it is
        // treated like an absent one.
        if (!v || v->type != fd.type)
            continue;
        // A slave field with nothing to send is left out completely. Both block writers write
        // nothing for an empty set, so a header written here would have no count behind it and the
        // reader would take the following bytes for one. This test has to agree with the choice
        // between log and rows made below.
        if (fd.type == tsSlave && v->rows.empty()
            && (!v->log || v->log->LastKey() <= after.For(v->log->Table())))
            continue;
        w.I16(fd.id);
        w.U8(fd.type);
        switch (fd.type) {
        case tsInt:
        case tsLink:
            w.I32(int32_t(v->i));
            break;
        case tsInt64:
            w.I64(v->i);
            break;
        case tsDouble:
        case tsDateTime:
            w.F64(v->d);
            break;
        case tsString:
            // Longer text is cut to the field's size, as TsReadRecord would refuse the whole
            // record for it.
            w.Str(fd.size && int(v->s.size()) > fd.size ? v->s.substr(0, size_t(fd.size)) : v->s);
            break;
        case tsCodes:
            w.I32(int32_t(v->codes.size()));
            for (int32_t c : v->codes)
                w.I32(c);
            break;
        case tsSlave: {
            // The log is used only when there are no plain rows; if both are present, the plain
            // rows are sent and the log is not.
            if (v->log && v->rows.empty()) {
                v->log->WriteBlockAfter(w, after.For(v->log->Table()));
                break;
            }
            // Collects pointers so that the rows are not copied; they are needed only until the
            // call below returns.
            std::vector<const TTsRecord*> rows;
            for (const auto& row : v->rows)
                rows.push_back(&row);
            // Slave rows carry their own fields whatever groups the owner was written with.
            TsWriteTableBlock(w, rows, tsoOwn);
            break;
        }
        case tsBinData: {
            std::string block = v->s;
            block.resize(65, '0');
            w.Raw(block.data(), 65);
            break;
        }
        }
        ++n;
    }
    // Counts the fields actually written: a record of five fields with two left out says 3.
    w.PatchI16(countAt, n);
}

// The row count comes first, then the records, as TsReadTableBlock expects. An empty list writes
// no bytes at all, so a caller that needs an explicit zero has to write it itself. The mask
// applies to every record alike.
void TsWriteTableBlock(TTsWriter& w, const std::vector<const TTsRecord*>& recs, int mask)
{
    if (recs.empty())
        return;
    w.I32(int32_t(recs.size()));
    for (const TTsRecord* r : recs)
        TsWriteRecord(w, *r, mask);
}
