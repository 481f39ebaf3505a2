/*
 * Keeps named integers in groups of one INI file through QSettings, standing in for registry keys.
 * Open picks the file and enters the group, and the other methods then work relative to it. Before
 * a successful Open, reads find nothing and writes do nothing.
 */
#include "ui/RegKey.h"

#include "platform/Exception.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString& storeFile()
{
    static QString f;
    return f;
}

// The default path is filled in on first use, so a path given to SetStoreFile earlier wins, and
// setting an empty path brings the default back. Keys already open keep their file.
QString fileName()
{
    if (storeFile().isEmpty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        storeFile() = dir + "/Orvant/MirvaleAuto-placement.ini";
    }
    return storeFile();
}

// QSettings separates groups with "/", so "\Software\App" becomes "Software/App"; leading
// separators go.
QString groupOf(const UnicodeString& key)
{
    QString g = key;
    g.replace('\\', '/');
    while (g.startsWith('/'))
        g.remove(0, 1);
    return g;
}

} // namespace

TRegKey::TRegKey() = default;

TRegKey::~TRegKey()
{
    if (settings_)
        settings_->sync();
}

void TRegKey::SetStoreFile(const QString& path)
{
    storeFile() = path;
}

bool TRegKey::Open(const UnicodeString& key, bool create)
{
    settings_ = std::make_unique<QSettings>(fileName(), QSettings::IniFormat);
    if (settings_->status() != QSettings::NoError) {
        settings_.reset();
        return false;
    }
    settings_->beginGroup(groupOf(key));
    // An INI file holds no empty groups, so a key exists only while it has a value or a subgroup.
    if (!create && settings_->childKeys().isEmpty() && settings_->childGroups().isEmpty()) {
        settings_.reset();
        return false;
    }
    return true;
}

bool TRegKey::ValueExists(const UnicodeString& name) const
{
    return settings_ && settings_->contains(name);
}

// A missing value and a key that is not open raise as well, since ok stays false; test with
// ValueExists first.
int TRegKey::ReadInteger(const UnicodeString& name) const
{
    bool ok = false;
    const int v = settings_ ? settings_->value(name).toInt(&ok) : 0;
    if (!ok)
        throw Exception(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v;
}

void TRegKey::WriteInteger(const UnicodeString& name, int value)
{
    if (settings_)
        settings_->setValue(name, value);
}

QStringList TRegKey::GetValueNames() const
{
    return settings_ ? settings_->childKeys() : QStringList();
}

void TRegKey::DeleteValue(const UnicodeString& name)
{
    if (settings_)
        settings_->remove(name);
}
