#pragma once
// The per-user registry: keys with typed values (32-bit integers and strings), kept in one file
// below the user's configuration folder (UserConfigFolder() + "/registry.json").
//
// Key paths use "\" between names and are compared without regard to letter case, as are value
// names. A value keeps its type: reading an integer value as a string (or the other way round)
// raises, as the platform's registry class does. Every change rewrites the file atomically.
// There is no machine hive: keys below HKEY_LOCAL_MACHINE never open.
#include "platform/Exception.h"
#include "platform/Types.h"

#include <QStringList>
#include <memory>

enum class THKey { CurrentUser, LocalMachine };
constexpr THKey HKEY_CURRENT_USER = THKey::CurrentUser;
constexpr THKey HKEY_LOCAL_MACHINE = THKey::LocalMachine;

enum class TRegDataType { rdUnknown, rdString, rdInteger };

class ERegistryException : public Exception {
public:
    explicit ERegistryException(const UnicodeString& message) : Exception(message) {}
};

class TRegistry {
public:
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    THKey RootKey = HKEY_CURRENT_USER;

    // Opens the key (relative to the root; a leading "\" is allowed), creating it and its parents
    // when canCreate is set. False when it does not exist or the store cannot be read or written.
    bool OpenKey(const UnicodeString& key, bool canCreate);
    bool OpenKeyReadOnly(const UnicodeString& key);
    bool KeyExists(const UnicodeString& key);
    void CloseKey();
    UnicodeString CurrentPath() const;

    bool ValueExists(const UnicodeString& name) const;
    TRegDataType GetDataType(const UnicodeString& name) const;
    QStringList GetValueNames() const;   // in the order they were first written

    // Raise ERegistryException for a missing value or one of another type.
    int ReadInteger(const UnicodeString& name) const;
    UnicodeString ReadString(const UnicodeString& name) const;
    // Raise ERegistryException when no key is open writable or the store cannot be written.
    void WriteInteger(const UnicodeString& name, int value);
    void WriteString(const UnicodeString& name, const UnicodeString& value);
    bool DeleteValue(const UnicodeString& name);

    // Where the store lives (for tests and diagnostics).
    static UnicodeString StoreFileName();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
