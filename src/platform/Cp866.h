#pragma once
#include "platform/Types.h"

#include <string_view>

// DOS Cyrillic code page 866 (the OEM code page of a Russian system), both ways. Bytes below 0x80 are
// ASCII. Characters without an 866 form become '?'.
UnicodeString FromCp866(std::string_view bytes);
AnsiString ToCp866(const UnicodeString& text);
// Unicode code point of one 866 byte.
char16_t Cp866ToUnicode(unsigned char byte);
