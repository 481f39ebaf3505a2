/*
 * Finds the per-user folder, with the environment variable taking precedence; paths are tidied as
 * text only.
 */
#include "platform/ConfigFolder.h"

#include <QDir>
#include <QStandardPaths>

UnicodeString XdgConfigHome()
{
    // The generic location has no application name in it, so callers append their own subfolder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

UnicodeString UserConfigFolder()
{
    const QString own = qEnvironmentVariable(ConfigFolderVariable);
    if (!own.isEmpty())
        return QDir::cleanPath(own);
    const QString base = XdgConfigHome();
    if (base.isEmpty())
        return UnicodeString();
    return QDir::cleanPath(base + QStringLiteral("/Orvant/MirvaleAuto"));
}
