/*
 * Holds the vehicles, each owning five slave tables for events, addresses, OBD readings, people
 * and GPS moves, and serves the queries on them. The vehicle table creates the slave definitions,
 * which must exist before a vehicle is built and outlive the last one. Query methods take the read
 * lock, find the vehicle and pass the work to its slave table; binary input and output are routed
 * by field id. The filtered track goes further: the move table's result is combined with the stop
 * events, so that each recognised stop becomes one item.
 */
#include "domain/Vehicle.h"

#include "common/Gadget.h"
#include "domain/VehicleLite.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/TextUtils.h"
#include "store/Dsslaveblock.h"

#include <memory>
#include <string>

// These stay null until the first vehicle table is constructed. TVehicle hands them to its slave
// tables, so a vehicle table has to exist before a vehicle is created.
TTblEventInfo* TTblVehicle::EventTblInfo = nullptr;
TTblAddressInfo* TTblVehicle::AddressTblInfo = nullptr;
TTblObdInfo* TTblVehicle::ObdTblInfo = nullptr;
TTblPeopleInfo* TTblVehicle::PeopleTblInfo = nullptr;
TTblMoveInfo* TTblVehicle::MoveTblInfo = nullptr;

namespace {
// Vehicle tables alive; the shared slave definitions live while this is above 0.
int VehicleTables = 0;

// Taking the pointer by reference lets the shared static become null again, which is what makes
// the next vehicle table's constructor build a new definition.
template <class T> void DeleteShared(T*& info)
{
    delete info;
    info = nullptr;
}
} // namespace

// A new vehicle counts as registered now, in UTC, until a stored date replaces this;
// GetMovesFilter uses the date as the earliest start of a track.
TVehicle::TVehicle() : DATE_REGISTRATION(NowUTC())
{
    try {
        EVENT = new TTblEvent(TTblVehicle::EventTblInfo);
        ADDRESS = new TTblAddress(TTblVehicle::AddressTblInfo);
        OBD = new TTblObd(TTblVehicle::ObdTblInfo);
        PEOPLE = new TTblPeople(TTblVehicle::PeopleTblInfo);
        MOVE = new TTblMove(TTblVehicle::MoveTblInfo);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the tables
        // already made are freed here. This needs the slave pointers to start out null.
        FreeSlaves();
        throw;
    }
}

TVehicle::~TVehicle()
{
    FreeSlaves();
}

// Each pointer is nulled after its delete, so a repeated call does nothing.
void TVehicle::FreeSlaves()
{
    delete EVENT;
    EVENT = nullptr;
    delete ADDRESS;
    ADDRESS = nullptr;
    delete OBD;
    OBD = nullptr;
    delete PEOPLE;
    PEOPLE = nullptr;
    delete MOVE;
    MOVE = nullptr;
}

TTblVehicle::TTblVehicle() : TPrimaryTbl(new TTblInfo(tiVehicle))
{
    TblInfo->Name = QStringLiteral("OBJECT");
    TblInfo->Description = QStringLiteral("транспортных средств");
    TblInfo->KeyName = QStringLiteral("CODE_OBJECT");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_OBJECT", 0, &TVehicle::Code, 2000, foMain));
    f.push_back(MakeFld<ftLink>("CODE_DEVICE_TYPE", 0, &TVehicle::CODE_DEVICE_TYPE, 2001, foMain));
    f.push_back(MakeFld<ftString>("NAME", 100, &TVehicle::NAME, 2002, foMain));
    f.push_back(MakeFld<ftString>("INFO", 256, &TVehicle::INFO, 2003, foMain));
    f.push_back(MakeFld<ftString>("SERIAL_NUMBER", 20, &TVehicle::SERIAL_NUMBER, 2005, foMain));
    f.push_back(MakeFld<ftString>("FIRMWARE_VERSION", 20, &TVehicle::FIRMWARE_VERSION, 2006, foMain));
    f.push_back(MakeFld<ftLink>("CODE_ADDRESS", 0, &TVehicle::CODE_ADDRESS, 2007, foMain));
    f.push_back(MakeFld<ftLink>("CODE_CONTRACT", 0, &TVehicle::CODE_CONTRACT, 2008, foMain));
    f.push_back(MakeFld<ftDateTime>("DATE_REGISTRATION", 0, &TVehicle::DATE_REGISTRATION, 2009, foMain));
    f.push_back(MakeFld<ftLink>("CODE_AUTO_MODEL", 0, &TVehicle::CODE_AUTO_MODEL, 2010, foMain));
    f.push_back(MakeFld<ftString>("AUTO_COLOR", 24, &TVehicle::AUTO_COLOR, 2011, foMain));
    f.push_back(MakeFld<ftString>("AUTO_REG_NUMBER", 10, &TVehicle::AUTO_REG_NUMBER, 2012, foMain));
    f.push_back(MakeFld<ftString>("AUTO_VIN", 17, &TVehicle::AUTO_VIN, 2013, foMain));
    f.push_back(MakeFld<ftInt>("FUEL_TYPE", 0, &TVehicle::FUEL_TYPE, 2014, foMain));
    f.push_back(MakeFld<ftLink>("ANSWERABLE", 0, &TVehicle::ANSWERABLE, 2016, foMain));
    f.push_back(MakeFld<ftString>("SERVER_CMD", 2048, &TVehicle::SERVER_CMD, 2017, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TVehicle::Deleted, 2015, foMain));
    // The ids 2051 to 2055 select the slave table in SlaveTblToStream and BufToSlaveTable, and the
    // last argument is the same constant the reader passes on. A new slave table needs an entry
    // here and a case in both switches.
    f.push_back(MakeFld<ftSlave>("EVENT", 0, &TVehicle::EVENT, 2051, foEvent));
    f.push_back(MakeFld<ftSlave>("ADDRESS", 0, &TVehicle::ADDRESS, 2052, foAddress));
    f.push_back(MakeFld<ftSlave>("OBD", 0, &TVehicle::OBD, 2053, foObd));
    f.push_back(MakeFld<ftSlave>("PEOPLE", 0, &TVehicle::PEOPLE, 2054, foPeople));
    f.push_back(MakeFld<ftSlave>("MOVE", 0, &TVehicle::MOVE, 2055, foMove));
    f.push_back(MakeFld<ftCodes>("CODE_COMPUTER", 0, &TVehicle::CODE_COMPUTER, 2050, foComputer));

    if (!EventTblInfo)
        EventTblInfo = new TTblEventInfo;
    if (!AddressTblInfo)
        AddressTblInfo = new TTblAddressInfo;
    if (!ObdTblInfo)
        ObdTblInfo = new TTblObdInfo;
    if (!PeopleTblInfo)
        PeopleTblInfo = new TTblPeopleInfo;
    if (!MoveTblInfo)
        MoveTblInfo = new TTblMoveInfo;
    // Counted last: if an allocation above throws, the destructor will not run, and the count must
    // not include this table.
    ++VehicleTables;
}

TTblVehicle::~TTblVehicle()
{
    // Every vehicle frees its slave tables while their definitions still exist.
    Clear();
    // A second vehicle table (never made by the client itself) keeps the shared definitions alive.
    if (--VehicleTables == 0) {
        DeleteShared(EventTblInfo);
        DeleteShared(AddressTblInfo);
        DeleteShared(ObdTblInfo);
        DeleteShared(PeopleTblInfo);
        DeleteShared(MoveTblInfo);
    }
    delete TblInfo;
    TblInfo = nullptr;
}

TVehicle* TTblVehicle::CreateRecInstance(int32_t code)
{
    // A copy of a stored vehicle carries all five slave tables, the protocols included.
    return NewRec<TVehicle>(code, "TVehicle", {.Lock = lkWrite});
}

// fromDevice changes just the wording of the exception. The lock ends on return, so the methods
// that go on using the pointer take their own lock first; the lock is therefore entered twice and
// has to allow nesting.
TVehicle* TTblVehicle::GetSafeVehicle(int32_t code, bool fromDevice) const
{
    TLockCtr lock(Sync, 1);
    auto* rec = dynamic_cast<TVehicle*>(GetRec(code));
    if (!rec) {
        if (fromDevice)
            throw Exception("Сообщение от несуществующего транспортного средства " + std::to_string(code));
        throw Exception("Несуществующее транспортное средство " + std::to_string(code));
    }
    return rec;
}

TVehicle* TTblVehicle::GetRecSafe(int32_t code) const
{
    return GetSafeVehicle(code, false);
}

// Records and the wire -------------------------------------------------------------------

namespace {

constexpr int32_t SystemObjectCode = -100;
constexpr int32_t StopEndsEvent = 12;
constexpr int32_t StopBeginsEvent = 13;
constexpr int32_t StopItemFlag = 0x20;

[[noreturn]] void ThrowNotAVehicle(int32_t code)
{
    throw Exception("Несуществующее транспортное средство " + std::to_string(code));
}

TVehicle* AsVehicle(TBaseRec* rec)
{
    // A null record also fails the cast and is reported with code 0.
    auto* vehicle = dynamic_cast<TVehicle*>(rec);
    if (!vehicle)
        ThrowNotAVehicle(rec ? rec->Code : 0);
    return vehicle;
}

const TVehicle* AsVehicle(const TRec* rec)
{
    // The cast to TBaseRec* selects the other overload; without it this function would call
    // itself. Constness is restored by the return type, and the record is not modified.
    return AsVehicle(static_cast<TBaseRec*>(const_cast<TRec*>(rec)));
}

// False for a missing row, a deleted one and a record that is not a vehicle, so callers may use
// static_cast after it.
bool IsLive(const TRec* rec)
{
    return rec && !rec->IsDeleted() && dynamic_cast<const TVehicle*>(rec);
}

} // namespace

// Copies field by field, so a new vehicle field must be added here as well. EVENT, OBD and MOVE
// are not touched: the target keeps its own protocols.
void TVehicle::CopyFrom(const TVehicle& other)
{
    Code = other.Code;
    Deleted = other.Deleted;
    CODE_DEVICE_TYPE = other.CODE_DEVICE_TYPE;
    NAME = other.NAME;
    INFO = other.INFO;
    SERIAL_NUMBER = other.SERIAL_NUMBER;
    FIRMWARE_VERSION = other.FIRMWARE_VERSION;
    CODE_ADDRESS = other.CODE_ADDRESS;
    CODE_CONTRACT = other.CODE_CONTRACT;
    DATE_REGISTRATION = other.DATE_REGISTRATION;
    CODE_AUTO_MODEL = other.CODE_AUTO_MODEL;
    AUTO_COLOR = other.AUTO_COLOR;
    AUTO_REG_NUMBER = other.AUTO_REG_NUMBER;
    AUTO_VIN = other.AUTO_VIN;
    FUEL_TYPE = other.FUEL_TYPE;
    ANSWERABLE = other.ANSWERABLE;
    SERVER_CMD = other.SERVER_CMD;
    // The tables are assigned through the pointers and the pointers stay put, so both vehicles go
    // on owning and freeing their own. Copying a vehicle onto itself skips this part.
    if (&other != this) {
        CODE_COMPUTER = other.CODE_COMPUTER;
        *ADDRESS = *other.ADDRESS;
        *PEOPLE = *other.PEOPLE;
    }
}

// The three protocol tables are written relative to a last code, each taking its own member of
// last; a null last is passed on as null. Addresses and people have no last code. An id outside
// the five raises an exception.
bool TTblVehicle::SlaveTblToStream(TBaseRec* rec, TStream* stream, const TFldDef& def, TLastCode* last,
                                   TRequestType type) const
{
    TVehicle* v = AsVehicle(rec);
    switch (def.Id) {
    case 2051:
        return TSlaveBlock::WriteProtocol(*v->EVENT, stream, last ? &last->Event : nullptr, type);
    case 2052:
        return TSlaveBlock::WriteKeyed(*v->ADDRESS, stream);
    case 2053:
        return TSlaveBlock::WriteProtocol(*v->OBD, stream, last ? &last->Obd : nullptr, type);
    case 2054:
        return TSlaveBlock::WriteKeyed(*v->PEOPLE, stream);
    case 2055:
        return TSlaveBlock::WriteProtocol(*v->MOVE, stream, last ? &last->Move : nullptr, type);
    default:
        throw Exception("Неизвестный тип подтаблицы " + std::to_string(def.Id));
    }
}

size_t TTblVehicle::BufToSlaveTable(const TBufCursor& buf, TBaseRec* rec, TFldId id, int32_t* changes)
{
    // Reading changes a slave table in place, so it excludes the queries that hold the read lock.
    TLockCtr lock(Sync, lkWrite);
    TVehicle* v = AsVehicle(rec);
    switch (id) {
    case 2051:
        return TSlaveBlock::ReadProtocol(buf, *v->EVENT, foEvent, changes);
    case 2052:
        return TSlaveBlock::ReadKeyed(buf, *v->ADDRESS, foAddress, changes);
    case 2053:
        return TSlaveBlock::ReadProtocol(buf, *v->OBD, foObd, changes);
    case 2054:
        return TSlaveBlock::ReadKeyed(buf, *v->PEOPLE, foPeople, changes);
    case 2055:
        return TSlaveBlock::ReadProtocol(buf, *v->MOVE, foMove, changes);
    default:
        throw Exception("Неизвестный тип подтаблицы " + std::to_string(id));
    }
}

// Writes a count followed by the records. The count is not known beforehand, so four bytes are
// reserved and filled in at the end.
void TTblVehicle::VehiclesToStream(TStream* stream, int32_t operatorCode, int32_t computerCode, int32_t mask,
                                   TLastCode* last, TRequestType type) const
{
    TLockCtr lock(Sync, lkRead);
    const int64_t start = stream->Position();
    const int32_t zero = 0;
    stream->Write(&zero, 4);
    int32_t count = 0;
    // Operator -1 gets the system object alone, and nothing at all if that row is absent.
    if (operatorCode == -1) {
        if (TRec* rec = GetRec(SystemObjectCode)) {
            if (!dynamic_cast<TVehicle*>(rec))
                throw Exception("Произошла ошибка при получении системного объекта");
            RecToStream(rec, stream, mask, last, type);
            ++count;
        }
    } else {
        for (const auto& [code, rec] : Records) {
            const TVehicle* v = AsVehicle(rec);
            // An empty computer list means the vehicle goes to every computer. Deleted vehicles
            // are not filtered out here, so they are sent as well.
            if (v->CODE_COMPUTER.empty() || v->CODE_COMPUTER.count(computerCode)) {
                RecToStream(rec, stream, mask, last, type);
                ++count;
            }
        }
    }
    if (count == 0) {
        // Nothing to send: not even a count.
        stream->SetSize(start);
        stream->SetPosition(start);
        return;
    }
    // With a start of 10 and three records ending at 210, the 3 is written at 10 and the position
    // returns to 210, so that later output follows the records and does not overwrite them.
    const int64_t end = stream->Position();
    stream->SetPosition(start);
    stream->WriteValue(count);
    stream->SetPosition(end);
}

// Texts and values -----------------------------------------------------------------------

UnicodeString TTblVehicle::GetRegNum(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    const TRec* rec = GetRec(code);
    // A missing or deleted vehicle gives a text to display here, and GetRegistrationDate gives 0;
    // the getters built on GetRecSafe raise an exception for a missing code instead.
    if (!IsLive(rec))
        return QStringLiteral("ТС не найдено");
    return FromCp1251(static_cast<const TVehicle*>(rec)->AUTO_REG_NUMBER);
}

UnicodeString TTblVehicle::GetFullName(int32_t code) const
{
    return GetRegNum(code);
}

TDateTime TTblVehicle::GetRegistrationDate(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    const TRec* rec = GetRec(code);
    return IsLive(rec) ? static_cast<const TVehicle*>(rec)->DATE_REGISTRATION : 0.0;
}

AnsiString TTblVehicle::GetServCmd(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    const TVehicle* v = GetRecSafe(code);
    // A missing code has already raised in GetRecSafe; a deleted vehicle gives an empty value.
    // GetContractCode and GetComps follow the same rule.
    return v->IsDeleted() ? AnsiString() : v->SERVER_CMD;
}

int32_t TTblVehicle::GetContractCode(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    const TVehicle* v = GetRecSafe(code);
    return v->IsDeleted() ? 0 : v->CODE_CONTRACT;
}

TCodes TTblVehicle::GetComps(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    const TVehicle* v = GetRecSafe(code);
    return v->IsDeleted() ? TCodes() : v->CODE_COMPUTER;
}

bool TTblVehicle::CompInList(int32_t computerCode, int32_t code) const
{
    // GetComps returns a copy, so no lock is needed for the test. An empty list admits every
    // computer, as in VehiclesToStream.
    const TCodes comps = GetComps(code);
    return comps.empty() || comps.count(computerCode) != 0;
}

// Lists and checks -----------------------------------------------------------------------

void TTblVehicle::GetCodes(TCodes* codes, bool withDeleted) const
{
    TLockCtr lock(Sync, lkRead);
    codes->clear();
    // The system object is left out even when deleted vehicles are wanted, since it is not a real
    // vehicle.
    for (const auto& [code, rec] : Records)
        if (code != SystemObjectCode && (withDeleted || !rec->IsDeleted()))
            codes->insert(codes->end(), code);
}

bool TTblVehicle::CheckVehicleExist(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    return IsLive(GetRec(code));
}

bool TTblVehicle::CheckUniqueRegNum(int32_t code, const AnsiString& regNumber) const
{
    TLockCtr lock(Sync, lkRead);
    // Lower-casing is done on Unicode text so that Cyrillic letters compare equal in either case;
    // outer blanks do not count.
    const UnicodeString wanted = Trim(FromCp1251(regNumber)).toLower();
    for (const auto& [key, rec] : Records) {
        const auto* v = dynamic_cast<const TVehicle*>(rec);
        if (!v)
            throw Exception("Несуществующее транспортное средство");
        // The vehicle being checked may keep its own number. Deleted vehicles do take part, so
        // their numbers remain occupied.
        if (key == code)
            continue;
        if (Trim(FromCp1251(v->AUTO_REG_NUMBER)).toLower() == wanted)
            return false;
    }
    return true;
}

int32_t TTblVehicle::GetCodeBySerNumb(const AnsiString& serialNumber) const
{
    const AnsiString wanted = Trim(serialNumber);
    // Without this exit a blank number would match the first vehicle that has no serial number.
    if (wanted.empty())
        return 0;
    TLockCtr lock(Sync, lkRead);
    for (const auto& [code, rec] : Records) {
        const TVehicle* v = AsVehicle(rec);
        // The comparison is case-sensitive, and if two live vehicles share a number the lower code
        // wins.
        if (!v->IsDeleted() && Trim(v->SERIAL_NUMBER) == wanted)
            return code;
    }
    return 0;
}

// The result counts vehicles, while contracts collects distinct codes: three matching vehicles
// under two contracts return 3 and leave two codes in the set. Operator -1 gets an empty set and
// 0.
int32_t TTblVehicle::GetContractsForComp(int32_t operatorCode, int32_t computerCode, TCodes* contracts) const
{
    TLockCtr lock(Sync, lkRead);
    contracts->clear();
    if (operatorCode == -1)
        return 0;
    int32_t count = 0;
    for (const auto& [code, rec] : Records) {
        const TVehicle* v = AsVehicle(rec);
        if (v->CODE_COMPUTER.empty() || v->CODE_COMPUTER.count(computerCode)) {
            contracts->insert(v->CODE_CONTRACT);
            ++count;
        }
    }
    return count;
}

void TTblVehicle::GetContractVehicles(TPTblVehicleLite* lite, int32_t contractCode) const
{
    if (!lite)
        throw Exception("Не инициализирована псевдо-таблица!");
    TLockCtr lock(Sync, lkRead);
    for (const auto& [code, rec] : Records) {
        const TVehicle* v = AsVehicle(rec);
        if (v->CODE_CONTRACT != contractCode)
            continue;
        // Just the fields assigned below are taken over. The rest keep their constructor values:
        // the slave tables are new and DATE_REGISTRATION is the time of the copy.
        auto copy = std::make_unique<TVehicle>();
        copy->Code = v->Code;
        copy->NAME = v->NAME;
        copy->CODE_AUTO_MODEL = v->CODE_AUTO_MODEL;
        copy->AUTO_REG_NUMBER = v->AUTO_REG_NUMBER;
        // A deleted vehicle must not come out looking live.
        copy->Deleted = v->Deleted;
        // One search serves both the duplicate test and the insertion. On a duplicate the
        // exception leaves the vehicles added before it in lite.
        auto it = lite->Records.lower_bound(code);
        if (it != lite->Records.end() && it->first == code)
            throw Exception("Record with code " + std::to_string(code) + " already exists");
        lite->Records.emplace_hint(it, code, copy.get());
        // Ownership is given up after the insertion has succeeded, so an exception before this
        // point still frees the copy.
        copy.release();
    }
}

int32_t TTblVehicle::GetOwner(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    return GetOwner(GetRecSafe(code));
}

// Takes no lock itself, so the caller must hold one while passing a stored vehicle. Deleted people
// are searched too, and with several owners the lowest code is returned; 0 means none.
int32_t TTblVehicle::GetOwner(const TVehicle* vehicle) const
{
    if (!vehicle)
        return 0;
    TCodes people;
    vehicle->PEOPLE->GetCodes(&people, true);
    for (int32_t code : people)
        if (vehicle->PEOPLE->GetStatus(code) & psOwner)
            return code;
    return 0;
}

bool TTblVehicle::HasDrivers(const TVehicle* vehicle) const
{
    if (!vehicle)
        return false;
    TCodes people;
    // Deleted people count as drivers here too, in line with GetOwner.
    vehicle->PEOPLE->GetCodes(&people, true);
    for (int32_t code : people)
        if (vehicle->PEOPLE->GetStatus(code) & psDriver)
            return true;
    return false;
}

void TTblVehicle::DeleteLocalVehicle(int32_t code)
{
    // Other methods use pointers to stored vehicles while holding the read lock, so removal waits
    // for the write lock.
    TLockCtr lock(Sync, lkWrite);
    EraseRec(code);
}

void TTblVehicle::CollectKladrAdresses(TKladrCodes* codes) const
{
    TLockCtr lock(Sync, lkRead);
    for (const auto& [code, rec] : Records) {
        const TVehicle* v = AsVehicle(rec);
        // The same set is passed to every live vehicle and is not cleared here.
        if (!v->IsDeleted())
            v->ADDRESS->CollectKladrAdresses(codes);
    }
}

// Track, event and OBD queries ------------------------------------------------------------

bool TTblVehicle::GetLastGPSData(int32_t code, TMoveItem& item) const
{
    TLockCtr lock(Sync, lkRead);
    const TVehicle* v = GetRecSafe(code);
    v->MOVE->GetLastGPSData(item);
    // False tells the caller that item was left unchanged because the vehicle has no points.
    return v->MOVE->GetCount() > 0;
}

void TTblVehicle::GetMovesFilterAll(int32_t code, TMoveList* items, TDateTime from, TDateTime to) const
{
    TLockCtr lock(Sync, lkRead);
    const TVehicle* v = GetRecSafe(code);
    // The bounds are local time and are converted in passing; unlike GetMovesFilter, this neither
    // returns the converted values nor limits them by the registration date.
    v->MOVE->GetFilter(items, LocalToUTC(from), LocalToUTC(to));
}

namespace {

// Folds the stop events of a window into the filtered track: the items between a stop-begins
// and a stop-ends event become one stop item. One forward walk over the items and the events.
void FoldStops(TMoveList& items, const TProtRecList& events, const TTblEvent& allEvents, TDateTime from,
               TDateTime to, TMoveCount* counters)
{
    // Unknown lasts until the first stop event. A repeated event of the kind that set the current
    // state is ignored.
    enum { Unknown, Moving, Standing } state = Unknown;
    TMoveList out;
    out.reserve(items.size());
    size_t next = 1;          // first item not yet placed
    bool atEnd = false;       // the cursor has passed the last item
    // The track must not be empty; GetMovesFilter returns before the call if it is.
    out.push_back(items[0]);  // the cursor is always the last item placed
    // Merges the following items into the cursor, up to and including limit, or to the end of the
    // track when all is set. Each merge is counted in StopMerged.
    auto foldUpTo = [&](TDateTime limit, bool all) {
        while (next < items.size() && (all || items[next].Time <= limit)) {
            MergeMoveItems(out.back(), items[next]);
            ++counters->StopMerged;
            ++next;
        }
    };
    for (const TProtRec* rec : events) {
        if (atEnd)
            break;
        const auto* e = static_cast<const TEventRec*>(rec);
        // A stop end seen first, in the Unknown state, means the window opened during a stop, so
        // the items from the first one on are folded.
        if (e->CODE_EVENT_TYPE == StopEndsEvent && state != Moving) {
            foldUpTo(e->Time, false);
            TMoveItem& p = out.back();
            // A cursor later than the event lies outside the stop and is not marked. A cursor that
            // absorbed nothing has no end time yet and takes the event's time.
            if (p.Time < e->Time) {
                if (IsZero(DivTolerance, p.EndTime))
                    p.EndTime = e->Time;
                p.FLAGS |= StopItemFlag;
            }
            state = Moving;
        } else if (e->CODE_EVENT_TYPE == StopBeginsEvent && state != Standing) {
            // If the cursor is already later than the event, it serves as the stop item itself.
            if (!(out.back().Time > e->Time)) {
                // Items up to the event are kept, and the first one after it becomes the cursor.
                // With items at 10:00, 10:05, 10:10, 10:15 and 10:20 and a stop from 10:07 to
                // 10:17, 10:05 is kept, 10:10 becomes the stop item, 10:15 is later folded into it
                // and 10:20 stays separate.
                while (next < items.size() && !(items[next].Time > e->Time))
                    out.push_back(items[next++]);
                if (next < items.size())
                    out.push_back(items[next++]);
                else
                    atEnd = true;
            }
            state = Standing;
        }
    }
    // No stop event changed the state inside the window, so the newest one at or before its start
    // decides. If there is none, the state stays Unknown and is handled below like Standing.
    if (state == Unknown) {
        const TProtRecList& rows = allEvents.GetRecords();
        for (size_t i = rows.size(); i-- > 0;) {
            const auto* e = static_cast<const TEventRec*>(rows[i]);
            const bool stopEvent = e->CODE_EVENT_TYPE == StopEndsEvent || e->CODE_EVENT_TYPE == StopBeginsEvent;
            if (stopEvent && e->Time <= from) {
                state = e->CODE_EVENT_TYPE == StopEndsEvent ? Moving : Standing;
                break;
            }
        }
    }
    // A stop still open at the end of the window swallows the remaining items and, if there were
    // none, lasts until to. When atEnd is set, no item follows the stop's beginning, so there is
    // nothing to mark.
    if (!atEnd && state != Moving) {
        foldUpTo(to, true);
        TMoveItem& p = out.back();
        if (IsZero(DivTolerance, p.EndTime))
            p.EndTime = to;
        p.FLAGS |= StopItemFlag;
    }
    // Items after the last stop end are carried over unchanged; after a full fold this range is
    // empty.
    out.insert(out.end(), items.begin() + ptrdiff_t(next), items.end());
    items.swap(out);
}

} // namespace

// The bounds come in as local time and go back to the caller as the UTC range actually used, even
// if the track turns out empty.
void TTblVehicle::GetMovesFilter(int32_t code, TMoveList* items, TDateTime& from, TDateTime& to,
                                 TMoveCount* counters) const
{
    TLockCtr lock(Sync, lkRead);
    const TVehicle* v = GetRecSafe(code);
    from = LocalToUTC(from);
    to = LocalToUTC(to);
    // Compared after the conversion because the registration date is UTC. At UTC+3, a local start
    // of 12:00 becomes 09:00; for a vehicle registered at 10:30 UTC the track starts at 10:30.
    if (from < v->DATE_REGISTRATION)
        from = v->DATE_REGISTRATION;
    v->MOVE->GetFilterNew(items, from, to, counters);
    if (items->empty())
        return;
    // The bounds are already UTC, hence true here, where the public event query passes local
    // bounds with false.
    FoldStops(*items, v->EVENT->GetEventsFilter(from, to, true), *v->EVENT, from, to, counters);
    // Set after folding, so it counts the items the caller receives; an empty track leaves it as
    // it was.
    counters->Items = int32_t(items->size());
}

TProtRecList TTblVehicle::GetEventsFilter(int32_t code, TDateTime from, TDateTime to) const
{
    TLockCtr lock(Sync, lkRead);
    // The event table converts the local bounds to UTC itself.
    return GetRecSafe(code)->EVENT->GetEventsFilter(from, to, false);
}

TProtRecList TTblVehicle::GetEventsFilter(int32_t code, int32_t days) const
{
    const TDateTime now = Now();
    // One reading of the clock serves both bounds, so the window is exactly days long; TDateTime
    // counts in days, which allows the plain subtraction.
    return GetEventsFilter(code, now - days, now);
}

TProtRecList TTblVehicle::GetEventsFull(int32_t code) const
{
    return GetEventsFilter(code, 0.0, Now());
}

TEventRec* TTblVehicle::GetNextEvent(int32_t code, int32_t eventCode) const
{
    TLockCtr lock(Sync, lkRead);
    return static_cast<TEventRec*>(GetRecSafe(code)->EVENT->GetRecAfterCode(eventCode));
}

TDateTime TTblVehicle::GetFirstSystemDate() const
{
    TLockCtr lock(Sync, lkRead);
    // The system object has to exist, otherwise GetRecSafe raises; 0 means that it has no events.
    const TEventRec* first = GetRecSafe(SystemObjectCode)->EVENT->GetFirstEvent();
    return first ? first->Time : 0.0;
}

TOBDActual TTblVehicle::GetOBDActualData(int32_t code, int32_t parameter) const
{
    TLockCtr lock(Sync, lkRead);
    // The value is returned as a copy, so it stays usable after the lock ends.
    return GetRecSafe(code)->OBD->GetActualData(parameter);
}

TOBDActualMap TTblVehicle::GetOBDAllActualData(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    return GetRecSafe(code)->OBD->GetAllActualData();
}

TProtRecList TTblVehicle::GetOBDFilter(int32_t code, TDateTime from, TDateTime to,
                                       const TCodes* parameters) const
{
    TLockCtr lock(Sync, lkRead);
    // The bounds go through unconverted and must be UTC, unlike those of the event and move
    // queries. The list points to the table's own records, so it is valid only while they remain
    // there.
    return GetRecSafe(code)->OBD->GetFilter(parameters, from, to);
}
