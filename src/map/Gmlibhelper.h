#pragma once
// File functions of the utility library that the map uses.
#include "platform/Types.h"

// Drops what the map's browser has cached, at most once per process unless force is set (the
// mark is set first, so a failed purge is not repeated unforced). Never raises.
void ClearGoogleTempFiles(bool force);

// Deletes every plain file (no folder, no symbolic link) that the mask's file-name part matches in
// the mask's folder; a file that cannot be deleted is skipped. Never raises.
void DeleteFilesByMask(const UnicodeString& mask);
