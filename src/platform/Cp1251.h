#pragma once
#include "platform/Types.h"

#include <string_view>

// Windows-1251 code page, both ways. Characters without a 1251 form become '?'.
AnsiString ToCp1251(const UnicodeString& text);
UnicodeString FromCp1251(std::string_view bytes);
// Unicode code point of one 1251 byte.
char16_t Cp1251ToUnicode(unsigned char byte);
