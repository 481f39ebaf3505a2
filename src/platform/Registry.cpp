/*
 * Keeps a tree of typed values in one JSON file and offers it through an open-key interface.
 * Opening a key loads the whole store into the object, and reads are answered from that copy.
 * Writes and deletions go through Impl::Change, which reloads the file, edits the open key's
 * values, saves and then replaces the copy. One mutex covers the file access of all TRegistry
 * objects in the process. A key must be opened before its values can be reached, and with OpenKey
 * if they are to be changed.
 */
#include "platform/Registry.h"

#include "platform/AtomicFile.h"
#include "platform/ConfigFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>

// Store layout: {"keys": [{"path": "Software\\Orvant\\...", "values": [{"name": .., "type": "dword"
// | "sz", "data": ..}, ...]}, ...]}. Arrays keep the order of first writes.

namespace {

std::mutex g_storeMutex;   // one writer at a time within the process

// Dropping empty parts gives each key one spelling apart from letter case: \A\\B and A\B both
// become A\B. A path made only of separators becomes empty, which stands for the root.
QString NormalKey(const QString& key)
{
    QStringList parts = key.split(u'\\', Qt::SkipEmptyParts);
    return parts.join(u'\\');
}

bool SamePath(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

struct TStore {
    QJsonArray keys;

    bool Load(const QString& file)
    {
        keys = QJsonArray();
        QFile f(file);
        // A store that does not exist yet loads as an empty one, so the first write can create it.
        if (!f.exists())
            return true;
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject())
            return false;   // never overwrite a store we cannot understand
        keys = doc.object().value(QStringLiteral("keys")).toArray();
        return true;
    }
    bool Save(const QString& file) const
    {
        const QString folder = QFileInfo(file).path();
        // The folder has to exist before the file can be written into it.
        if (!CreateFolderChain(folder, 0700))
            return false;
        QJsonObject root;
        root.insert(QStringLiteral("keys"), keys);
        return WriteFileAtomic(file, QJsonDocument(root).toJson(QJsonDocument::Indented));
    }
    int FindKey(const QString& path) const
    {
        for (int i = 0; i < keys.size(); ++i) {
            if (SamePath(keys[i].toObject().value(QStringLiteral("path")).toString(), path))
                return i;
        }
        return -1;
    }
    // Adds the key and its missing parents; returns its index.
    int AddKey(const QString& path)
    {
        const QStringList parts = path.split(u'\\');
        int index = -1;
        // Walks down from the topmost name: for A\B\C it looks up A, then A\B, then A\B\C, and
        // appends those that are missing. Parents thus come before their children, and index ends
        // on the full path.
        for (int n = 1; n <= parts.size(); ++n) {
            const QString sub = QStringList(parts.mid(0, n)).join(u'\\');
            index = FindKey(sub);
            if (index < 0) {
                QJsonObject k;
                k.insert(QStringLiteral("path"), sub);
                k.insert(QStringLiteral("values"), QJsonArray());
                keys.append(k);
                index = int(keys.size()) - 1;
            }
        }
        return index;
    }
};

}  // namespace

// State behind one TRegistry. The copy in store dates from the last open or the last successful
// change, so what another object writes meanwhile is not seen by reads until then.
struct TRegistry::Impl {
    TStore store;
    QString path;   // open key, normalised
    bool open = false;
    bool writable = false;

    QJsonArray Values() const
    {
        const int i = store.FindKey(path);
        return i < 0 ? QJsonArray() : store.keys[i].toObject().value(QStringLiteral("values")).toArray();
    }
    int FindValue(const QJsonArray& values, const QString& name) const
    {
        for (int i = 0; i < values.size(); ++i) {
            if (SamePath(values[i].toObject().value(QStringLiteral("name")).toString(), name))
                return i;
        }
        return -1;
    }
    QJsonObject Value(const QString& name) const
    {
        const QJsonArray values = Values();
        const int i = FindValue(values, name);
        // An empty object means that the value is missing. PutValue gives every value a name, type
        // and data, so a stored one is not empty.
        return i < 0 ? QJsonObject() : values[i].toObject();
    }
    // Applies change to the open key's values in a fresh copy of the store and writes it back.
    template <typename F>
    bool Change(F change)
    {
        // Load, edit and save share one lock; otherwise two writers could start from the same old
        // file and the later save would drop the earlier change.
        std::lock_guard<std::mutex> lock(g_storeMutex);
        TStore fresh;
        if (!fresh.Load(StoreFileName()))
            return false;
        int k = fresh.FindKey(path);
        // The key can be absent although it is open: it may have vanished from the file since, or
        // it is the root, which opens without an entry and gets one with an empty path here.
        if (k < 0)
            k = fresh.AddKey(path);
        QJsonObject key = fresh.keys[k].toObject();
        QJsonArray values = key.value(QStringLiteral("values")).toArray();
        // A callback that returns false ends the change before anything is saved.
        if (!change(values))
            return false;
        // The JSON objects above are copies, so the edited values must go back into the key and
        // the key back into the array.
        key.insert(QStringLiteral("values"), values);
        fresh.keys[k] = key;
        if (!fresh.Save(StoreFileName()))
            return false;
        // The copy is replaced only after the save succeeded, so after a failure reads still give
        // the previous values.
        store = fresh;
        return true;
    }
};

TRegistry::TRegistry() : d(std::make_unique<Impl>()) {}

TRegistry::~TRegistry() = default;

// An empty result means that there is no configuration folder; the open calls and KeyExists then
// return false.
UnicodeString TRegistry::StoreFileName()
{
    const QString folder = UserConfigFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/registry.json");
}

bool TRegistry::OpenKey(const UnicodeString& key, bool canCreate)
{
    // Closing first means that a failed open leaves no key open, not the previous one.
    CloseKey();
    const QString path = NormalKey(key);
    if (RootKey != HKEY_CURRENT_USER || StoreFileName().isEmpty())
        return false;
    std::lock_guard<std::mutex> lock(g_storeMutex);
    if (!d->store.Load(StoreFileName()))
        return false;
    // The root needs no entry of its own, so an empty path opens in an empty store too.
    if (!path.isEmpty() && d->store.FindKey(path) < 0) {
        if (!canCreate)
            return false;
        // A new key is saved at once and so exists even if no value is ever written to it.
        d->store.AddKey(path);
        if (!d->store.Save(StoreFileName()))
            return false;
    }
    d->path = path;
    d->open = true;
    d->writable = true;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const UnicodeString& key)
{
    CloseKey();
    const QString path = NormalKey(key);
    if (RootKey != HKEY_CURRENT_USER || StoreFileName().isEmpty())
        return false;
    std::lock_guard<std::mutex> lock(g_storeMutex);
    if (!d->store.Load(StoreFileName()) || (!path.isEmpty() && d->store.FindKey(path) < 0))
        return false;
    d->path = path;
    d->open = true;
    // With this unset, the write methods raise and DeleteValue returns false.
    d->writable = false;
    return true;
}

bool TRegistry::KeyExists(const UnicodeString& key)
{
    if (RootKey != HKEY_CURRENT_USER || StoreFileName().isEmpty())
        return false;
    std::lock_guard<std::mutex> lock(g_storeMutex);
    // A temporary store leaves the open key and its loaded copy untouched.
    TStore s;
    return s.Load(StoreFileName()) && s.FindKey(NormalKey(key)) >= 0;
}

void TRegistry::CloseKey()
{
    d->open = d->writable = false;
    d->path.clear();
}

UnicodeString TRegistry::CurrentPath() const { return d->path; }

bool TRegistry::ValueExists(const UnicodeString& name) const
{
    return d->open && !d->Value(name).isEmpty();
}

TRegDataType TRegistry::GetDataType(const UnicodeString& name) const
{
    // A closed key, a missing value and an unfamiliar type name all give rdUnknown, so ValueExists
    // is needed to tell them apart.
    if (!d->open)
        return TRegDataType::rdUnknown;
    const QString type = d->Value(name).value(QStringLiteral("type")).toString();
    if (type == QLatin1String("dword"))
        return TRegDataType::rdInteger;
    if (type == QLatin1String("sz"))
        return TRegDataType::rdString;
    return TRegDataType::rdUnknown;
}

QStringList TRegistry::GetValueNames() const
{
    QStringList names;
    if (!d->open)
        return names;
    for (const QJsonValue v : d->Values())
        names << v.toObject().value(QStringLiteral("name")).toString();
    return names;
}

int TRegistry::ReadInteger(const UnicodeString& name) const
{
    const QJsonObject v = d->open ? d->Value(name) : QJsonObject();
    if (v.isEmpty())
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (v.value(QStringLiteral("type")).toString() != QLatin1String("dword"))
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    // The file holds the unsigned 32-bit form, and the casts bring the sign back: 4294967295 reads
    // as -1.
    return int(uint32_t(v.value(QStringLiteral("data")).toInteger()));
}

UnicodeString TRegistry::ReadString(const UnicodeString& name) const
{
    const QJsonObject v = d->open ? d->Value(name) : QJsonObject();
    if (v.isEmpty())
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (v.value(QStringLiteral("type")).toString() != QLatin1String("sz"))
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v.value(QStringLiteral("data")).toString();
}

namespace {

// Replaces the value at index, or appends a new one when index is negative. A replaced value keeps
// its place and its first spelling: writing "size" over "Size" leaves the name "Size" but takes
// the new type and data.
void PutValue(QJsonArray& values, int index, const QString& name, const char* type, const QJsonValue& data)
{
    QJsonObject v;
    v.insert(QStringLiteral("name"), index < 0 ? name : values[index].toObject().value("name").toString());
    v.insert(QStringLiteral("type"), QLatin1String(type));
    v.insert(QStringLiteral("data"), data);
    if (index < 0)
        values.append(v);
    else
        values[index] = v;
}

}  // namespace

void TRegistry::WriteInteger(const UnicodeString& name, int value)
{
    const bool ok = d->open && d->writable && d->Change([&](QJsonArray& values) {
        // The index is looked up in the array passed in, which comes from the fresh file; one from
        // the loaded copy could be out of date. Going through uint32_t stores -1 as 4294967295.
        PutValue(values, d->FindValue(values, name), name, "dword", qint64(uint32_t(value)));
        return true;
    });
    if (!ok)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
}

void TRegistry::WriteString(const UnicodeString& name, const UnicodeString& value)
{
    const bool ok = d->open && d->writable && d->Change([&](QJsonArray& values) {
        // Writing a string over an integer value is allowed and changes its type, after which
        // ReadInteger raises for that name.
        PutValue(values, d->FindValue(values, name), name, "sz", value);
        return true;
    });
    if (!ok)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
}

bool TRegistry::DeleteValue(const UnicodeString& name)
{
    if (!d->open || !d->writable)
        return false;
    return d->Change([&](QJsonArray& values) {
        const int i = d->FindValue(values, name);
        // A missing name returns false without rewriting the file.
        if (i < 0)
            return false;
        values.removeAt(i);
        return true;
    });
}
