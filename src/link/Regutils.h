#pragma once
// Per-user registry values of the program and its start with the desktop session.
// Every call opens its own registry object, does one thing and closes it.
#include "platform/Types.h"

extern const UnicodeString RegBaseKey;          // "\Software\Orvant\MirvaleAuto"
extern const UnicodeString RegKeyDelimiter;     // "\"
extern const UnicodeString RegSystemSection;    // "System"
extern const UnicodeString RegClientSettings;   // "ClientSettings"
extern const UnicodeString RegSearch;           // "Search"
extern const UnicodeString RegLogins;           // "Logins"
extern const UnicodeString RegActiveVehicles;   // "ActiveVehicles"
extern const UnicodeString RegActiveVehiclesDelimiter;  // ";"
extern const UnicodeString RegLastLogin;        // "LastLogin", followed by the server name
extern const UnicodeString RegLastRegion;       // "LastRegion"
extern const UnicodeString RegColumnsVisible;   // "ColumnsVisible"
extern const UnicodeString RegInstallDir;       // "MirvaleAutoDir"
extern const UnicodeString AutoRunValueName;    // "MirvaleAuto", also the autostart entry's name

// A key that cannot be opened makes the writers do nothing and the readers return the default.
// A stored value of the other type raises ERegistryException, as a failed write does.
void WriteRegInt(const UnicodeString& section, const UnicodeString& name, int value);
int ReadRegInt(const UnicodeString& section, const UnicodeString& name, int def);
void WriteRegStr(const UnicodeString& section, const UnicodeString& name, const UnicodeString& value);
UnicodeString ReadRegStr(const UnicodeString& section, const UnicodeString& name, const UnicodeString& def);
void WriteRegBool(const UnicodeString& section, const UnicodeString& name, bool value);
bool ReadRegBool(const UnicodeString& section, const UnicodeString& name);

// "MirvaleAutoDir" + "Bin/MirvaleAuto", or empty when the install folder value is empty or missing.
UnicodeString GetAutoRunPath();
// On: the autostart entry "MirvaleAuto.desktop" that starts this program's own executable;
// off: the entry removed. Raises "Нет доступа к реестру" when the autostart folder is out of reach.
void SetAutoRun(bool on);
// Empty when autostart can be changed, else the refusal text.
UnicodeString CheckAutoRunAccess();
