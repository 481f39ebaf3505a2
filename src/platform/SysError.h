#pragma once
#include "platform/Types.h"

// The system's message text for an errno code, in the locale's language, without a line end.
// Returns 0 and sets text, or returns the lookup's own error (EINVAL for an unknown code).
int SysErrorMessage(int code, UnicodeString& text);

// errno of the calling thread.
int LastSysError();
