#pragma once
// Start with the desktop session: the user's XDG autostart entry (autostart/<name>.desktop below
// the XDG configuration folder).
#include "platform/Types.h"

// The entry's file name.
UnicodeString AutostartEntryFile(const UnicodeString& name);
// Whether the entry can be written or removed: the autostart folder exists writable, or can be made.
bool AutostartAccessible();
// Writes the entry that starts the given program (atomically); false when that fails.
bool WriteAutostartEntry(const UnicodeString& name, const UnicodeString& program);
// Removes the entry; true also when there was none.
bool RemoveAutostartEntry(const UnicodeString& name);
// The program named by an existing entry's Exec line (unquoted), empty when there is none.
UnicodeString ReadAutostartEntry(const UnicodeString& name);
// This process's own executable.
UnicodeString OwnExecutablePath();
