#pragma once
#include "platform/Types.h"

// Small text helpers of the OBD parameter classes.

// The low 8 bits of value as two upper-case hex digits ("0C", "FF").
UnicodeString ByteToHex(int value);
// The low count bytes of value as 2 * count upper-case hex digits, most significant first.
UnicodeString BytesToHex(int value, int count);
UnicodeString NumToStr(int value);
bool StartsWith(const UnicodeString& text, const UnicodeString& prefix);
