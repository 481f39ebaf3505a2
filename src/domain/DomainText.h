#pragma once
// Name comparison shared by the entity tables.
#include "platform/Types.h"

// Whether two Windows-1251 texts are equal after trimming blanks and control characters on both
// sides, letter case ignored (Cyrillic included).
bool SameTrimmedText(const AnsiString& a, const AnsiString& b);
// The same without trimming.
bool SameText(const AnsiString& a, const AnsiString& b);

