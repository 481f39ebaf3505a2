#pragma once
#include "platform/Types.h"

// MD5 (RFC 1321) of the bytes as 32 upper-case hexadecimal digits. Callers pass the text in
// Windows-1251, as the login request and the employee check do.
AnsiString GetMD5Hash(const AnsiString& data);
