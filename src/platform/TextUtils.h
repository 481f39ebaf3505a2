#pragma once
#include "platform/Types.h"

// Trimming as the class library does it: every character up to U+0020 (blanks and control
// characters) goes at the ends; other white space (U+00A0, U+2003...) stays, unlike QString::trimmed.
UnicodeString Trim(const UnicodeString& text);
UnicodeString TrimLeft(const UnicodeString& text);
UnicodeString TrimRight(const UnicodeString& text);
// The same over Windows-1251 bytes (records and the wire): every byte up to 0x20 goes at the ends.
AnsiString Trim(const AnsiString& bytes);
