/*
 * Keeps the program's settings as integers and strings under one base key, with a subkey for each
 * section, and switches its autostart entry. Booleans have no storage of their own and pass
 * through the integer functions. Writers ask for a missing section to be created, while the typed
 * readers open it read-only and fall back to the default. Autostart is handled by the platform
 * functions rather than by a value under the base key.
 */
#include "link/Regutils.h"

#include "platform/Autostart.h"
#include "platform/Exception.h"
#include "platform/Registry.h"

const UnicodeString RegBaseKey = QStringLiteral("\\Software\\Orvant\\MirvaleAuto");
const UnicodeString RegKeyDelimiter = QStringLiteral("\\");
const UnicodeString RegSystemSection = QStringLiteral("System");
const UnicodeString RegClientSettings = QStringLiteral("ClientSettings");
const UnicodeString RegSearch = QStringLiteral("Search");
const UnicodeString RegLogins = QStringLiteral("Logins");
const UnicodeString RegActiveVehicles = QStringLiteral("ActiveVehicles");
const UnicodeString RegActiveVehiclesDelimiter = QStringLiteral(";");
const UnicodeString RegLastLogin = QStringLiteral("LastLogin");
const UnicodeString RegLastRegion = QStringLiteral("LastRegion");
const UnicodeString RegColumnsVisible = QStringLiteral("ColumnsVisible");
const UnicodeString RegInstallDir = QStringLiteral("MirvaleAutoDir");
const UnicodeString AutoRunValueName = QStringLiteral("MirvaleAuto");

namespace {

// "System" becomes "\Software\Orvant\MirvaleAuto\System".
UnicodeString SectionKey(const UnicodeString& section) { return RegBaseKey + RegKeyDelimiter + section; }

}  // namespace

void WriteRegInt(const UnicodeString& section, const UnicodeString& name, int value)
{
    TRegistry reg;
    if (reg.OpenKey(SectionKey(section), true))
        reg.WriteInteger(name, value);
}

int ReadRegInt(const UnicodeString& section, const UnicodeString& name, int def)
{
    TRegistry reg;
    // Both the section and the value must be there; a caller cannot tell a stored value equal to
    // def from an absent one.
    if (reg.OpenKeyReadOnly(SectionKey(section)) && reg.ValueExists(name))
        return reg.ReadInteger(name);
    return def;
}

void WriteRegStr(const UnicodeString& section, const UnicodeString& name, const UnicodeString& value)
{
    TRegistry reg;
    if (reg.OpenKey(SectionKey(section), true))
        reg.WriteString(name, value);
}

UnicodeString ReadRegStr(const UnicodeString& section, const UnicodeString& name, const UnicodeString& def)
{
    TRegistry reg;
    if (reg.OpenKeyReadOnly(SectionKey(section)) && reg.ValueExists(name))
        return reg.ReadString(name);
    return def;
}

void WriteRegBool(const UnicodeString& section, const UnicodeString& name, bool value)
{
    WriteRegInt(section, name, value ? 1 : 0);
}

bool ReadRegBool(const UnicodeString& section, const UnicodeString& name)
{
    // Any nonzero integer reads as true, and a missing value reads as false.
    return ReadRegInt(section, name, 0) != 0;
}

UnicodeString GetAutoRunPath()
{
    TRegistry reg;
    if (!reg.OpenKey(RegBaseKey, true))
        return UnicodeString();
    const UnicodeString dir = reg.ValueExists(RegInstallDir) ? reg.ReadString(RegInstallDir) : UnicodeString();
    // No separator is added, so the stored folder has to end with one: "/opt/m/" gives
    // "/opt/m/Bin/MirvaleAuto".
    return dir.isEmpty() ? UnicodeString() : dir + QStringLiteral("Bin/MirvaleAuto");
}

void SetAutoRun(bool on)
{
    if (!AutostartAccessible())
        throw Exception("Нет доступа к реестру");
    // The entry points at the running executable; the folder behind GetAutoRunPath plays no part
    // here.
    const bool done = on ? WriteAutostartEntry(AutoRunValueName, OwnExecutablePath())
                         : RemoveAutostartEntry(AutoRunValueName);
    if (!done)
        throw Exception("Нет доступа к реестру");
}

UnicodeString CheckAutoRunAccess()
{
    // Same test as in SetAutoRun, but answered with a text, so a caller can ask before trying.
    if (AutostartAccessible())
        return UnicodeString();
    return UnicodeString::fromUtf8("Доступ к реестру отсутствует, параметры автозагрузки изменить нельзя");
}
