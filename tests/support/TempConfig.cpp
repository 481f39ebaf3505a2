/*
 * Redirects the configuration variables into a temporary folder, with Put saving each old value
 * for the destructor to restore.
 */
#include "support/TempConfig.h"

#include "platform/ConfigFolder.h"

#include <QDir>
#include <QFile>

TTempConfig::TTempConfig(const QString& folder)
    : folder_(folder)
{
    // Without a folder no variable is touched, so the destructor has nothing to restore.
    if (!dir_.isValid())
        return;
    QDir().mkpath(RuntimeFolder());
    QFile::setPermissions(RuntimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Put(ConfigFolderVariable, Folder());
    Put("XDG_CONFIG_HOME", Path() + QStringLiteral("/xdg"));
    Put("XDG_RUNTIME_DIR", RuntimeFolder());
}

TTempConfig::~TTempConfig()
{
    for (const auto& [name, value] : before_) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
}

void TTempConfig::Put(const char* name, const QString& value)
{
    // An unset variable is kept as nullopt, apart from one set to empty.
    before_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    qputenv(name, value.toUtf8());
}
