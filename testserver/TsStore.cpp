/*
 * Keeps the tables in nested maps, by table id and then by key, and answers the lookups the
 * request handlers build on. Text is held in cp1251 and passes through Unicode only for conversion
 * and case folding; logins and workstation names are compared folded. Keys come from a counter per
 * table that starts above the highest key found in the data. Password digests sit in a map of
 * their own under the employee's key, so Put does not touch them and SetPassword has to be called
 * separately.
 */
#include "TsStore.h"

#include "platform/Cp1251.h"

#include <QCryptographicHash>

#include <algorithm>

std::string TsCp(const std::string& utf8)
{
    return ToCp1251(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

std::string TsUtf8(const std::string& cp1251)
{
    return FromCp1251(cp1251).toStdString();
}

// Strips spaces and tabs only; text made of nothing else becomes empty.
std::string TsTrim(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    return text.substr(b, e - b);
}

// Folds in Unicode, because toLower on a QString knows Cyrillic letters while the single cp1251
// bytes carry no case.
std::string TsFold(const std::string& cp1251)
{
    return ToCp1251(FromCp1251(TsTrim(cp1251)).toLower());
}

const TTsStore::TTable* TTsStore::FindTable(uint8_t table) const
{
    auto it = tables_.find(table);
    return it == tables_.end() ? nullptr : &it->second;
}

TTsRecord* TTsStore::Get(uint8_t table, int32_t code)
{
    auto t = tables_.find(table);
    if (t == tables_.end())
        return nullptr;
    auto r = t->second.find(code);
    return r == t->second.end() ? nullptr : &r->second;
}

const TTsRecord* TTsStore::Get(uint8_t table, int32_t code) const
{
    // The cast is harmless because the other overload only searches and never creates a table or
    // record.
    return const_cast<TTsStore*>(this)->Get(table, code);
}

void TTsStore::Put(TTsRecord rec)
{
    int32_t key = rec.Key();
    tables_[rec.table][key] = std::move(rec);
}

// Highest key in use, or 0. Slave rows have no table of their own here, so vehicles and contracts
// are searched: with people 7 in a vehicle and 12 in a contract the result is 12. Both plain rows
// and logs are looked at.
int32_t TTsStore::MaxCode(uint8_t table) const
{
    int32_t max = 0;
    if (table == tsTPeople || table == tsTAddress || table == tsTEvent || table == tsTMove || table == tsTObd) {
        int16_t ownerFields[] = {tsFVehPeople, tsFVehAddress, tsFVehEvent, tsFVehMove, tsFVehObd,
                                 tsFContrPeople, tsFContrAddress};
        for (uint8_t owner : {tsTVehicle, tsTContract}) {
            const TTable* t = FindTable(owner);
            if (!t)
                continue;
            for (const auto& [code, rec] : *t)
                for (int16_t f : ownerFields)
                    if (const TTsValue* v = rec.Find(f)) {
                        for (const auto& row : v->rows)
                            if (row.table == table)
                                max = std::max(max, row.Key());
                        if (v->log && v->log->Table() == table)
                            max = std::max(max, v->log->LastKey());
                    }
        }
        return max;
    }
    if (const TTable* t = FindTable(table))
        if (!t->empty())
            max = std::max(max, t->rbegin()->first);
    return max;
}

// The scan for the highest key runs once per table, at the first request. If it finds 12, the
// counter starts at 13, returns that and stands at 14.
int32_t TTsStore::NewKey(uint8_t table)
{
    auto it = nextKey_.find(table);
    if (it == nextKey_.end())
        it = nextKey_.emplace(table, MaxCode(table) + 1).first;
    int32_t key = it->second++;
    // Records put in by hand after the counter started must not be handed out again.
    while (Get(table, key))
        key = it->second++;
    return key;
}

std::string TTsStore::Digest(const std::string& cp1251Password)
{
    QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(cp1251Password),
                                               QCryptographicHash::Md5);
    return hash.toHex().toUpper().toStdString();
}

void TTsStore::SetPassword(int32_t employee, const std::string& cp1251Password)
{
    digests_[employee] = Digest(cp1251Password);
}

// Deleted employees are found too; Authenticate turns them away. A blank login returns at once, or
// it would match a record without a login.
int32_t TTsStore::FindEmployeeByLogin(const std::string& cp1251Login) const
{
    std::string folded = TsFold(cp1251Login);
    if (folded.empty())
        return 0;
    if (const TTable* t = FindTable(tsTEmployee))
        for (const auto& [code, rec] : *t)
            if (TsFold(rec.TextOf(tsFEmplLogin)) == folded)
                return code;
    return 0;
}

int32_t TTsStore::Authenticate(const std::string& cp1251Login, const std::string& digest) const
{
    int32_t code = FindEmployeeByLogin(cp1251Login);
    if (!code)
        return 0;
    const TTsRecord* rec = Get(tsTEmployee, code);
    if (rec->IntOf(tsFEmplDeleted) != 0)
        return 0;
    // An employee without a stored digest cannot log in. The comparison is exact, so hex digits in
    // lower case do not match.
    auto d = digests_.find(code);
    if (d == digests_.end() || d->second != digest)
        return 0;
    return code;
}

int32_t TTsStore::FindComputer(const std::string& cp1251Name) const
{
    std::string folded = TsFold(cp1251Name);
    if (folded.empty())
        return 0;
    if (const TTable* t = FindTable(tsTComputer))
        for (const auto& [code, rec] : *t)
            if (rec.IntOf(tsFCompDeleted) == 0 && TsFold(rec.TextOf(tsFCompName)) == folded)
                return code;
    return 0;
}

bool TTsStore::HasOperators() const
{
    // Only positive keys count, so employee -1 alone still leaves the first registration open.
    if (const TTable* t = FindTable(tsTEmployee))
        for (const auto& [code, rec] : *t)
            if (code > 0 && rec.IntOf(tsFEmplDeleted) == 0)
                return true;
    return false;
}

bool TTsStore::ValueInUse(uint8_t table, const std::string& value, int32_t except) const
{
    // Tables other than workstations and employees fall through to the contract number, so callers
    // must pass one of these three.
    int16_t field = table == tsTComputer ? tsFCompName : table == tsTEmployee ? tsFEmplLogin : tsFContrNumber;
    bool exact = table == tsTContract;
    std::string wanted = exact ? value : TsFold(value);
    if (const TTable* t = FindTable(table))
        for (const auto& [code, rec] : *t) {
            if (code == except)
                continue;
            std::string have = rec.TextOf(field);
            if ((exact ? have : TsFold(have)) == wanted)
                return true;
        }
    return false;
}
