#pragma once
// Basic types shared by every layer.
//  UnicodeString - UTF-16 text of the user interface and the text functions.
//  AnsiString    - Windows-1251 bytes, as records and the wire hold text.
//  TDateTime     - days since 30 December 1899 as a double.
#include <QString>
#include <cstdint>
#include <string>

using UnicodeString = QString;
using AnsiString = std::string;
using TDateTime = double;
