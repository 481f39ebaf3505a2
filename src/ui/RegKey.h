#pragma once
#include "platform/Types.h"

#include <QStringList>
#include <memory>

class QSettings;

// One open key of the per-user registry store, with the operations the placement functions need.
class TRegKey {
public:
    TRegKey();
    ~TRegKey();
    TRegKey(const TRegKey&) = delete;
    TRegKey& operator=(const TRegKey&) = delete;

    // Full key path with "\" separators. Without `create` a missing key does not open.
    bool Open(const UnicodeString& key, bool create);
    bool ValueExists(const UnicodeString& name) const;
    // An integer value; a value of another kind raises.
    int ReadInteger(const UnicodeString& name) const;
    void WriteInteger(const UnicodeString& name, int value);
    QStringList GetValueNames() const;
    void DeleteValue(const UnicodeString& name);

    // Where the store lives (tests point it at a folder of their own).
    static void SetStoreFile(const QString& path);

private:
    std::unique_ptr<QSettings> settings_;
};
