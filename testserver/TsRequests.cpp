// The requests of the protocol, handled under the server's lock.
#include "TestServer.h"

namespace {

// Own fields are split from the protocol rows so that Poll can send an unchanged vehicle with new
// rows only. A full load combines both masks.
constexpr int kVehicleOwnMask = tsoOwn | tsoComputers | tsoPeople | tsoAddress;
constexpr int kProtocolMask = tsoEvent | tsoMove | tsoObd;

// Body of the answers that carry a single key or code. The buffer is moved out of the writer,
// which ends here anyway.
TTsBytes Int32Body(int32_t v)
{
    TTsWriter w;
    w.I32(v);
    return std::move(w.Bytes());
}

// Tables that Lock, Unlock and Update accept; for others these requests answer error 17. People
// and addresses are not here because they travel as slave rows of a vehicle or contract.
bool EditableTable(uint8_t t)
{
    return t == tsTVehicle || t == tsTComputer || t == tsTContract || t == tsTEmployee;
}

// Mask for sending records of the tables other than vehicles. Contracts add their people and
// address rows. tsoPassword is in neither result, so the writer leaves passwords out.
int OwnerMask(uint8_t t)
{
    return t == tsTContract ? tsoOwn | tsoPeople | tsoAddress : tsoOwn;
}

// Gives 0 when the field is missing, has no log or the log is empty. As callers test for "greater
// than the last key sent", 0 then means nothing new.
int32_t MaxRowKey(const TTsRecord& v, int16_t field)
{
    const TTsValue* rows = v.Find(field);
    return rows && rows->log ? rows->log->LastKey() : 0;
}

// Merges an update into the stored record: fields present replace, slave rows are upserted by code.
void Merge(TTsRecord& into, const TTsRecord& from)
{
    // Starts at 1 because entry 0 is the key, which is already the same in both records.
    for (size_t k = 1; k < from.fields.size(); ++k) {
        const TTsField& f = from.fields[k];
        if (f.value.type != tsSlave) {
            into.Set(f.id, f.value);
            continue;
        }
        TTsValue* have = into.Find(f.id);
        if (!have) {
            into.Set(f.id, f.value);
            continue;
        }
        // Rows missing from the update stay stored: a merge adds and changes rows but removes
        // none.
        for (const TTsRecord& row : f.value.rows) {
            auto it = std::find_if(have->rows.begin(), have->rows.end(),
                                   [&](const TTsRecord& r) { return r.Key() == row.Key(); });
            if (it == have->rows.end()) {
                // Keeps the rows in ascending code. With 3 and 7 stored, an incoming 5 finds 7 as
                // the first greater key and goes in before it.
                auto at = std::upper_bound(have->rows.begin(), have->rows.end(), row.Key(),
                                           [](int32_t key, const TTsRecord& r) { return key < r.Key(); });
                have->rows.insert(at, row);
            } else {
                // The recursion works field by field, so fields the incoming row does not carry
                // keep their stored values.
                Merge(*it, row);
            }
        }
    }
}

} // namespace

TTestServer::TAnswer TTestServer::Error(int32_t code, const std::string& cp1251Text)
{
    return TAnswer{0xF1, TsErrorBody(code, cp1251Text)};
}

// The state is 1 after Login and 2 after Identify. Requests on tables and locks need 2, because
// what they do depends on the workstation as well as on the employee.
bool TTestServer::Allowed(const TSession* s, uint8_t code) const
{
    switch (code) {
    case 1: case 2: case 3:
        return true;
    case 4:
        return s->state >= 1;
    case 5: case 37:   // also the first operator's registration, while there is no operator
        return s->state >= 1 || !store_.HasOperators();
    case 16: case 17: case 21: case 22: case 32: case 33: case 34:
        return s->state >= 2;
    default:
        return true;   // unknown requests answer error 1
    }
}

// Handlers refuse a request by returning Error and reject a malformed body by throwing
// TTsFormatError, which is turned into error 16 here. The throws written out in Update and
// Register stand before their first change to the store, so a rejected record leaves nothing half
// saved; keep new checks there too.
TTestServer::TAnswer TTestServer::Handle(TSession* s, uint8_t code, const TTsBytes& body)
{
    // Nothing of a session's body is parsed before the session may make the request.
    if (!Allowed(s, code))
        return Error(5);
    TTsReader r(body);
    try {
        switch (code) {
        case 1: return FirstPing(s, r);
        case 2: r.ExpectEnd("ping"); return TAnswer{};
        case 3: return Login(s, r);
        case 4: return Identify(s, r);
        case 5: return Register(s, r);
        case 16: return LoadTable(s, r);
        case 17: return Poll(s, r);
        case 21: return Lock(s, r);
        case 22: return Unlock(s, r);
        case 32: return NewKey(s, r);
        case 33: return Update(s, r);
        case 34: return Delete(s, r);
        case 37: return CheckUnique(s, r);
        default: return Error(1);
        }
    } catch (const TTsFormatError& e) {
        if (options_.log)
            std::fprintf(options_.log, "session %d: request %u does not parse: %s\n", s->id, code, e.what());
        return Error(16);
    }
}

// The version is compared first, so a client of another version gets error 4 even when there are
// no operators. Error 80 tells a matching client that the first operator has still to be
// registered through Register.
TTestServer::TAnswer TTestServer::FirstPing(TSession*, TTsReader& r)
{
    std::string version = r.Str();
    r.ExpectEnd("first ping");
    if (version != TsCp(options_.version))
        return Error(4);
    if (!store_.HasOperators())
        return Error(80);
    return TAnswer{};
}

// Turns a login and password digest into state 1. The answer code is the request code with the top
// bit set: 3 gives 0x83, as 4 gives 0x84 in Identify.
TTestServer::TAnswer TTestServer::Login(TSession* s, TTsReader& r)
{
    std::string login = r.Str();
    std::string digest = r.Str();
    r.ExpectEnd("login");
    int32_t code = store_.Authenticate(login, digest);
    if (!code)
        return Error(18);
    // A new login on the same connection starts the session over: identify again.
    s->state = 1;
    s->employee = code;
    // Get cannot return null here, since Authenticate has just found this employee in the same
    // table. The flag is copied into the session, and Update and Register check that copy, not the
    // stored record.
    s->admin = store_.Get(tsTEmployee, code)->IntOf(tsFEmplAdmin) != 0;
    s->computer = 0;
    s->computerName.clear();
    s->pending.clear();
    s->pendingSet.clear();
    s->rawPending.clear();
    s->held.clear();
    TTsWriter w;
    w.I32(code);
    w.Bool(s->admin);
    return TAnswer{0x83, std::move(w.Bytes())};
}

// Binds the logged-in session to a workstation and raises it to state 2. The employee code must be
// the one Login answered with. A workstation serves one identified session at a time, so another
// live one on it gives error 6.
TTestServer::TAnswer TTestServer::Identify(TSession* s, TTsReader& r)
{
    int32_t employee = r.I32();
    std::string name = r.Str();
    r.ExpectEnd("identification");
    if (s->state < 1 || employee != s->employee)
        return Error(5);
    int32_t computer = store_.FindComputer(name);
    if (!computer)
        return Error(19);
    for (auto& other : sessions_) {
        if (other.get() == s || other->state != 2 || other->computer != computer)
            continue;
        // A change of operator closes the old connection just before identifying on the new one.
        if (!SessionDead(other.get()))
            return Error(6);
        // The dead session falls back to state 1 and loses its locks; otherwise records it was
        // editing would stay blocked for the new session.
        other->state = 1;
        other->computer = 0;
        ReleaseSessionLocks(other->id);
    }
    s->state = 2;
    s->computer = computer;
    // The stored spelling is taken, not the one received, because FindComputer ignores letter case
    // and outer blanks. Other users see this name in lock errors.
    s->computerName = store_.Get(tsTComputer, computer)->TextOf(tsFCompName);
    s->pending.clear();
    s->pendingSet.clear();
    s->held.clear();
    return TAnswer{0x84, Int32Body(computer)};
}

// Employee -1 sees the vehicle with key -100 and nothing else. For the others a missing or empty
// workstation set means visible everywhere. The binary search relies on the set being in ascending
// order: with codes 2 and 5, workstation 5 sees the vehicle and 3 does not.
bool TTestServer::Visible(const TSession* s, const TTsRecord& v) const
{
    if (s->employee == -1)
        return v.Key() == -100;
    const TTsValue* set = v.Find(tsFVehComputers);
    return !set || set->codes.empty()
           || std::binary_search(set->codes.begin(), set->codes.end(), s->computer);
}

// Compares the last stored key of the three logs with the last keys sent to this session. A
// vehicle the session does not hold gives false; Poll sends such a vehicle whole when it is
// changed and visible.
bool TTestServer::HasNewRows(const TSession* s, const TTsRecord& v) const
{
    auto it = s->held.find(v.Key());
    if (it == s->held.end())
        return false;
    return MaxRowKey(v, tsFVehEvent) > it->second.event || MaxRowKey(v, tsFVehMove) > it->second.move
           || MaxRowKey(v, tsFVehObd) > it->second.obd;
}

// Writes a vehicle and records how far its protocol rows have gone to this session. With the move
// mark at 40 and the log ending at 45, rows above 40 are written and the mark becomes 45. `full`
// first resets the marks to zero, so stored rows are sent from the start.
void TTestServer::WriteVehicle(TTsWriter& w, TSession* s, const TTsRecord& v, int mask, bool full)
{
    // The lookup creates a missing entry, and that entry is what marks the vehicle as held by the
    // client.
    TLastCode& last = s->held[v.Key()];
    if (full)
        last = TLastCode{};
    TsWriteRecord(w, v, mask, TTsRowsAfter{last.event, last.move, last.obd});
    // The marks move only after the record is written, since the writer needs the old ones, and
    // only for the logs in the mask. Advancing a log that was not sent would lose its rows for
    // this client.
    if (mask & tsoEvent)
        last.event = std::max(last.event, MaxRowKey(v, tsFVehEvent));
    if (mask & tsoMove)
        last.move = std::max(last.move, MaxRowKey(v, tsFVehMove));
    if (mask & tsoObd)
        last.obd = std::max(last.obd, MaxRowKey(v, tsFVehObd));
}

// Answers with the whole of one table as this session may see it. Vehicles come with their
// protocol rows and restart the session's held marks; light vehicles are cut-down copies for one
// contract; other tables go out as stored. No records means an empty body, not a zero count.
TTestServer::TAnswer TTestServer::LoadTable(TSession* s, TTsReader& r)
{
    uint8_t t = r.U8();
    int32_t contract = 0;
    // Only the light vehicle request carries a contract code after the table byte.
    if (t == tsTLightVehicle)
        contract = r.I32();
    r.ExpectEnd("table request");
    if (s->state < 2)
        return Error(5);
    static const std::set<uint8_t> served = {1, 2, 3, 6, 7, 20, 21, 22, 23, 100};
    if (!served.count(t))
        return Error(17);

    TTsWriter w;
    const TTsStore::TTable* table = store_.FindTable(t == tsTLightVehicle ? uint8_t(tsTVehicle) : t);
    if (t == tsTVehicle) {
        // The load replaces all the client has, so old marks are dropped. Vehicles that are no
        // longer visible must not remain as held, or Poll would go on treating them as present at
        // the client.
        s->held.clear();
        std::vector<const TTsRecord*> rows;
        if (table)
            for (const auto& [code, v] : *table)
                if (Visible(s, v))
                    rows.push_back(&v);
        if (!rows.empty()) {
            // The protocols go out as slices of their stored rows, sent from where they lie: the answer's
            // first byte leaves at once, and its hundred megabytes of moves are never copied here.
            w.KeepShared();
            w.I32(int32_t(rows.size()));
            for (const TTsRecord* v : rows)
                WriteVehicle(w, s, *v, kVehicleOwnMask | kProtocolMask, true);
        }
    } else if (t == tsTLightVehicle) {
        std::vector<TTsRecord> light;
        if (table)
            for (const auto& [code, v] : *table) {
                // IntOf gives 0 for a missing field, so contract 0 selects the vehicles that have
                // no contract.
                if (code == -100 || v.IntOf(tsFVehContract) != contract || !Visible(s, v))
                    continue;
                TTsRecord l = TsNewRecord(tsTLightVehicle, code);
                for (int16_t f : {tsFVehName, tsFVehModel, tsFVehRegNumber, tsFVehDeleted})
                    if (const TTsValue* value = v.Find(f))
                        l.Set(f, *value);
                light.push_back(std::move(l));
            }
        // Pointers are taken only once `light` is complete, because a push_back may move its
        // elements and leave earlier pointers dangling.
        std::vector<const TTsRecord*> rows;
        for (const auto& l : light)
            rows.push_back(&l);
        TsWriteTableBlock(w, rows, tsoOwn);
    } else {
        std::vector<const TTsRecord*> rows;
        if (table)
            for (const auto& [code, rec] : *table)
                rows.push_back(&rec);
        TsWriteTableBlock(w, rows, OwnerMask(t));
    }
    // What was loaded is current: changes queued for this table before the load are not sent again.
    if (t != tsTLightVehicle) {
        // Both collections hold the same pairs of table and code and must be trimmed together. A
        // light load is left out: it carries a few fields of one contract's vehicles, so queued
        // vehicle changes are still owed.
        auto& p = s->pending;
        p.erase(std::remove_if(p.begin(), p.end(), [&](const auto& c) {
            if (c.first != t)
                return false;
            s->pendingSet.erase(c);
            return true;
        }), p.end());
    }
    // The shared slices go along with the written bytes; without them an answer with vehicles
    // would lack its protocol rows.
    return TAnswer{0x90, std::move(w.Bytes()), std::move(w.Shared())};
}

// Sends what has changed since the last poll: dictionaries, employees and contracts from the
// queue, then vehicles that were queued or have new protocol rows. Records are read from the store
// now, so several changes to one record go out once, in their latest state.
TTestServer::TAnswer TTestServer::Poll(TSession* s, TTsReader& r)
{
    r.ExpectEnd("change poll");
    if (s->state < 2)
        return Error(5);
    // A raw body takes the whole answer, one per poll in queue order. The ordinary changes stay
    // pending until these have run out.
    if (!s->rawPending.empty()) {
        TTsBytes raw = std::move(s->rawPending.front());
        s->rawPending.erase(s->rawPending.begin());
        return TAnswer{0x90, std::move(raw)};
    }
    std::map<uint8_t, std::set<int32_t>> byTable;
    for (const auto& [t, code] : s->pending)
        byTable[t].insert(code);
    s->pending.clear();
    s->pendingSet.clear();

    TTsWriter w;
    // Dictionaries first, so that what the vehicles and contracts link to is there.
    for (uint8_t t : {tsTDeviceType, tsTCarMark, tsTCarModel, tsTEventType, tsTOtherInfo, tsTComputer,
                      tsTEmployee, tsTContract}) {
        std::vector<const TTsRecord*> rows;
        for (int32_t code : byTable[t])
            if (const TTsRecord* rec = store_.Get(t, code))
                rows.push_back(rec);
        if (rows.empty())
            continue;
        w.U8(t);
        TsWriteTableBlock(w, rows, OwnerMask(t));
    }

    // This copy grows by the held vehicles with new rows, while byTable keeps only the queued
    // ones; the difference later decides whether own fields are sent. The candidates are gathered
    // up front because the loop below adds to and erases from `held`.
    std::set<int32_t> vehicles = byTable[tsTVehicle];
    if (const TTsStore::TTable* table = store_.FindTable(tsTVehicle))
        for (const auto& [code, held] : s->held)
            if (auto v = table->find(code); v != table->end() && HasNewRows(s, v->second))
                vehicles.insert(code);
    size_t blockAt = w.Size();
    int32_t count = 0;
    for (int32_t code : vehicles) {
        const TTsRecord* v = store_.Get(tsTVehicle, code);
        if (!v)
            continue;
        bool visible = Visible(s, *v);
        bool held = s->held.count(code) != 0;
        if (!count) {
            w.U8(tsTVehicle);
            w.I32(0);
        }
        if (visible && held) {
            // A queued vehicle is sent with its own fields and its new rows. One that is here only
            // for its rows gets the protocol mask alone, so its other fields are not repeated.
            bool changed = byTable[tsTVehicle].count(code) != 0;
            WriteVehicle(w, s, *v, (changed ? kVehicleOwnMask : 0) | kProtocolMask, false);
        } else if (visible) {
            // Back on this workstation: the client had removed it, so it gets everything.
            WriteVehicle(w, s, *v, kVehicleOwnMask | kProtocolMask, true);
        } else if (held) {
            // The record with its new workstation set makes the client drop the vehicle.
            TsWriteRecord(w, *v, tsoOwn | tsoComputers);
            // Once forgotten here, the vehicle counts as new if it becomes visible again, and is
            // then sent in full.
            s->held.erase(code);
        } else {
            continue;
        }
        ++count;
    }
    if (count)
        w.PatchI32(blockAt + 1, count);
    else
        w.Bytes().resize(blockAt);
    // With nothing to report the answer is 0x91 with an empty body; changes use 0x90, the same
    // code as a table load.
    if (!w.Size())
        return TAnswer{0x91, {}};
    return TAnswer{0x90, std::move(w.Bytes())};
}

// Name shown to a user who meets this session's lock: the workstation, else the employee's login,
// else nothing. It is already cp1251, so callers add it after TsCp has converted the message;
// converting it again would read its bytes as UTF-8.
std::string TTestServer::HolderName(const TSession* s) const
{
    if (!s->computerName.empty())
        return s->computerName;
    const TTsRecord* e = store_.Get(tsTEmployee, s->employee);
    return e ? e->TextOf(tsFEmplLogin) : std::string();
}

// Locks a record for editing, or with code 0 hands out a key for a record yet to be created. That
// key is reserved and locked at once, but the store has no record until Update brings it with the
// new flag.
TTestServer::TAnswer TTestServer::Lock(TSession* s, TTsReader& r)
{
    uint8_t t = r.U8();
    int32_t code = r.I32();
    r.ExpectEnd("lock");
    if (s->state < 2)
        return Error(5);
    if (!EditableTable(t))
        return Error(17);
    if (code == 0) {
        int32_t key = store_.NewKey(t);
        reserved_[{t, key}] = s->id;
        locks_[{t, key}] = TTsLockHolder{s->id, HolderName(s)};
        return TAnswer{0x95, Int32Body(key)};
    }
    if (!store_.Get(t, code))
        return Error(16, TsCp("Запись " + std::to_string(code) + " не найдена"));
    auto it = locks_.find({t, code});
    // Locking again from the same session succeeds and just rewrites the holder.
    if (it != locks_.end() && it->second.session != s->id)
        return Error(32, TsCp("Запись блокирована другим АРМ: ") + it->second.name);
    locks_[{t, code}] = TTsLockHolder{s->id, HolderName(s)};
    return TAnswer{0x95, Int32Body(code)};
}

TTestServer::TAnswer TTestServer::Unlock(TSession* s, TTsReader& r)
{
    uint8_t t = r.U8();
    int32_t code = r.I32();
    // The last byte is optional; a body that ends before it means the record is not new.
    bool isNew = r.Left() ? r.U8() != 0 : false;
    r.ExpectEnd("unlock");
    if (s->state < 2)
        return Error(5);
    if (!EditableTable(t))
        return Error(17);
    auto it = locks_.find({t, code});
    // Another session's lock is left alone, yet the answer is still a success, so unlocking twice
    // does no harm.
    if (it != locks_.end() && it->second.session == s->id)
        locks_.erase(it);
    auto res = reserved_.find({t, code});
    // Dropping the reservation does not return the key: the store's counter only moves forward,
    // which leaves a gap in the keys.
    if (isNew && res != reserved_.end() && res->second == s->id)
        reserved_.erase(res);
    return TAnswer{};
}

// Serves the two kinds of slave row a client may add to a vehicle or contract. Keys of the
// editable tables come from Lock with code 0 instead.
TTestServer::TAnswer TTestServer::NewKey(TSession* s, TTsReader& r)
{
    uint8_t t = r.U8();
    r.ExpectEnd("new key");
    if (s->state < 2)
        return Error(5);
    if (t != tsTPeople && t != tsTAddress)
        return Error(17);
    return TAnswer{0xA0, Int32Body(store_.NewKey(t))};
}

// Saves a new or changed record. The checks run first: rights, key, reservation, lock, then the
// rules of the table. Only then is the record merged or put, the password set, the lock released
// and the change queued. A change may carry just some fields, as Merge leaves the others alone.
TTestServer::TAnswer TTestServer::Update(TSession* s, TTsReader& r)
{
    uint8_t t = r.U8();
    bool isNew = r.Bool();
    if (!EditableTable(t))
        return Error(17);
    TTsRecord rec = TsReadRecord(r, t);
    r.ExpectEnd("update");
    if (s->state < 2)
        return Error(5);
    if ((t == tsTComputer || t == tsTEmployee) && !s->admin)
        return Error(5, TsCp("Изменять сотрудников и АРМ может только администратор"));
    int32_t key = rec.Key();
    TTsRecord* stored = store_.Get(t, key);
    if (isNew) {
        if (stored || key <= 0)
            return Error(16, TsCp("Недопустимый код новой записи " + std::to_string(key)));
        // Only a reservation by another session blocks the key; a positive, free key that nobody
        // reserved is accepted.
        auto res = reserved_.find({t, key});
        if (res != reserved_.end() && res->second != s->id) {
            auto holder = locks_.find({t, key});
            return Error(32, TsCp("Запись блокирована другим АРМ: ")
                                 + (holder != locks_.end() ? holder->second.name : std::string()));
        }
    } else if (!stored) {
        return Error(16, TsCp("Запись " + std::to_string(key) + " не найдена"));
    }
    auto lock = locks_.find({t, key});
    if (lock != locks_.end() && lock->second.session != s->id)
        return Error(32, TsCp("Запись блокирована другим АРМ: ") + lock->second.name);

    std::string password;
    bool hasPassword = false;
    if (t == tsTVehicle) {
        // Stored protocol rows live in an append-only log, while Merge works on plain rows, so an
        // update must not bring any.
        for (int16_t f : {tsFVehEvent, tsFVehMove, tsFVehObd})
            if (rec.Find(f))
                throw TTsFormatError("a vehicle update carries protocol rows");
    } else if (t == tsTComputer) {
        // The name is trimmed inside the record, so the trimmed form is what gets stored. An
        // update without the field skips these checks.
        if (TTsValue* name = rec.Find(tsFCompName)) {
            name->s = TsTrim(name->s);
            if (name->s.empty())
                throw TTsFormatError("empty workstation name");
            // The record's own key is excepted, otherwise saving it with an unchanged name would
            // be refused.
            if (store_.ValueInUse(t, name->s, key))
                return Error(33, TsCp("АРМ с таким названием уже зарегистрировано: ") + name->s);
        }
    } else if (t == tsTContract) {
        const TTsValue* number = rec.Find(tsFContrNumber);
        // Contracts may share an empty number; only a filled one has to be unique.
        if (number && !number->s.empty() && store_.ValueInUse(t, number->s, key))
            return Error(33, TsCp("Договор с таким номером уже есть: ") + number->s);
    } else if (t == tsTEmployee) {
        if (TTsValue* login = rec.Find(tsFEmplLogin)) {
            login->s = TsTrim(login->s);
            if (login->s.empty())
                throw TTsFormatError("empty login");
            if (store_.ValueInUse(t, login->s, key))
                return Error(33, TsCp("Логин уже занят: ") + login->s);
        }
        // The password is taken out so that it never reaches the stored record. It is copied
        // before Remove because `p` points into that record.
        if (const TTsValue* p = rec.Find(tsFEmplPassword)) {
            password = p->s;
            hasPassword = true;
            rec.Remove(tsFEmplPassword);
        }
    }

    // Must be read before Merge, which overwrites the stored record in place.
    bool wasAdmin = stored && stored->IntOf(tsFEmplAdmin) != 0;
    if (stored) {
        Merge(*stored, rec);
    } else {
        const TTsTableDef* def = TsTableDef(t);
        if (!rec.Find(def->deletedField))
            rec.Set(def->deletedField, TTsValue::Int(0));
        store_.Put(std::move(rec));
        // The record was moved into the store, so `rec` is spent and the pointer has to be fetched
        // again for the admin check below.
        stored = store_.Get(t, key);
    }
    if (hasPassword)
        store_.SetPassword(key, password);
    if (lock != locks_.end())
        locks_.erase(lock);
    reserved_.erase({t, key});
    QueueChange(t, key);
    // The save is already complete at this point: error 81 reports that an employee has just
    // become an administrator, and does not mean that the update failed.
    if (t == tsTEmployee && !wasAdmin && stored->IntOf(tsFEmplAdmin) != 0)
        return Error(81);
    return TAnswer{};
}

// Marks a vehicle as deleted and queues the change. The record and its rows stay in the store, so
// Get still finds it. Vehicle -100 is refused, and so is one locked by another session.
TTestServer::TAnswer TTestServer::Delete(TSession* s, TTsReader& r)
{
    uint8_t t = r.U8();
    int32_t code = r.I32();
    r.ExpectEnd("delete");
    if (s->state < 2)
        return Error(5);
    if (t != tsTVehicle)
        return Error(17);
    TTsRecord* v = store_.Get(t, code);
    if (!v)
        return Error(16, TsCp("Объект " + std::to_string(code) + " не найден"));
    if (code == -100)
        return Error(16, TsCp("Системный объект удалить нельзя"));
    auto lock = locks_.find({t, code});
    if (lock != locks_.end() && lock->second.session != s->id)
        return Error(32, TsCp("Запись блокирована другим АРМ: ") + lock->second.name);
    if (lock != locks_.end())
        locks_.erase(lock);
    v->Set(tsFVehDeleted, TTsValue::Int(1));
    QueueChange(t, code);
    return TAnswer{};
}

// Adds the first operator, or a workstation on behalf of an administrator. The client sends key
// -50 as a placeholder, and a fresh key replaces it before the record is stored.
TTestServer::TAnswer TTestServer::Register(TSession* s, TTsReader& r)
{
    uint8_t t = r.U8();
    if (t != tsTComputer && t != tsTEmployee)
        return Error(17);
    TTsRecord rec = TsReadRecord(r, t);
    r.ExpectEnd("registration");
    if (rec.Key() != -50)
        throw TTsFormatError("registration of a record with key " + std::to_string(rec.Key()));
    if (t == tsTEmployee) {
        // Only the first operator registers himself, before anyone can log in.
        if (store_.HasOperators())
            return Error(5);
        std::string login = TsTrim(rec.TextOf(tsFEmplLogin));
        std::string password = rec.TextOf(tsFEmplPassword);
        if (login.empty() || password.empty())
            throw TTsFormatError("registration without login or password");
        if (store_.ValueInUse(t, login))
            return Error(33, TsCp("Логин уже занят: ") + login);
        rec.Remove(tsFEmplPassword);
        int32_t key = store_.NewKey(t);
        rec.fields.front().value.i = key;
        rec.Set(tsFEmplLogin, TTsValue::Text(login));
        // The first operator becomes an administrator whatever the record said; without one nobody
        // could register workstations or change employees.
        rec.Set(tsFEmplAdmin, TTsValue::Int(1));
        rec.Set(tsFEmplDeleted, TTsValue::Int(0));
        store_.Put(std::move(rec));
        store_.SetPassword(key, password);
        QueueChange(t, key);
        // As in Update, 81 comes after the operator has been stored.
        return Error(81);
    }
    // State 1 is enough, because Identify needs an existing workstation: an administrator must be
    // able to add the first one before identifying.
    if (s->state < 1 || !s->admin)
        return Error(5);
    std::string name = TsTrim(rec.TextOf(tsFCompName));
    if (name.empty())
        throw TTsFormatError("registration of a workstation without a name");
    if (store_.ValueInUse(t, name))
        return Error(33, TsCp("АРМ с таким названием уже зарегистрировано: ") + name);
    int32_t key = store_.NewKey(t);
    rec.fields.front().value.i = key;
    rec.Set(tsFCompName, TTsValue::Text(name));
    if (!rec.Find(tsFCompDeleted))
        rec.Set(tsFCompDeleted, TTsValue::Int(0));
    store_.Put(std::move(rec));
    QueueChange(t, key);
    return TAnswer{};
}

// Lets a client test a login, workstation name or contract number before sending the record. It
// uses the same ValueInUse as the save, but no key is excepted, so a record's own current value
// counts as used.
TTestServer::TAnswer TTestServer::CheckUnique(TSession* s, TTsReader& r)
{
    uint8_t t = r.U8();
    std::string value = r.Str();
    r.ExpectEnd("uniqueness check");
    // Before login only employee logins can be tested, and only while there are no operators,
    // which is what the first registration needs.
    if (s->state < 1 && !(t == tsTEmployee && !store_.HasOperators()))
        return Error(5);
    if (t != tsTComputer && t != tsTEmployee && t != tsTContract)
        return Error(17);
    if (store_.ValueInUse(t, value))
        return Error(33, TsCp("Значение уже используется: ") + value);
    return TAnswer{};
}
