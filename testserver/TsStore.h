#pragma once
// The server's in-memory database: one map of records per table, keys handed out per table,
// and the operators' password digests kept apart from the records (never sent).
#include "TsRecord.h"

#include <map>
#include <string>
#include <vector>

class TTsStore {
public:
    using TTable = std::map<int32_t, TTsRecord>;

    TTable& Table(uint8_t table) { return tables_[table]; }
    const TTable* FindTable(uint8_t table) const;
    TTsRecord* Get(uint8_t table, int32_t code);
    const TTsRecord* Get(uint8_t table, int32_t code) const;
    void Put(TTsRecord rec);

    // A fresh positive key of the table, never handed out before. Keys of people and addresses
    // are unique across every vehicle and contract that holds them.
    int32_t NewKey(uint8_t table);

    // Upper-case hex MD5 over the cp1251 bytes of the password, as the login carries it.
    static std::string Digest(const std::string& cp1251Password);
    void SetPassword(int32_t employee, const std::string& cp1251Password);
    void ClearPassword(int32_t employee) { digests_.erase(employee); }
    // The employee whose trimmed login matches (letter case ignored) and whose digest equals; 0 if none.
    // Deleted employees cannot log in.
    int32_t Authenticate(const std::string& cp1251Login, const std::string& digest) const;
    int32_t FindEmployeeByLogin(const std::string& cp1251Login) const; // 0 if none

    // A workstation not marked deleted whose trimmed name matches, letter case ignored; 0 if none.
    int32_t FindComputer(const std::string& cp1251Name) const;

    // An operator other than the built-in system user, not marked deleted.
    bool HasOperators() const;

    // Whether a value of the table's unique field is in use by a record other than `except`:
    // workstation names and logins trimmed and letter case ignored, contract numbers exactly;
    // deleted records count.
    bool ValueInUse(uint8_t table, const std::string& cp1251Value, int32_t except = 0) const;

private:
    int32_t MaxCode(uint8_t table) const;

    std::map<uint8_t, TTable> tables_;
    std::map<uint8_t, int32_t> nextKey_;
    std::map<int32_t, std::string> digests_;
};

// Trimmed, letter case folded (Cyrillic too), for comparing names and logins.
std::string TsFold(const std::string& cp1251);
std::string TsTrim(const std::string& text);
// UTF-8 source text to cp1251 and back.
std::string TsCp(const std::string& utf8);
std::string TsUtf8(const std::string& cp1251);
