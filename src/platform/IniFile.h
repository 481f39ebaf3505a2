#pragma once
#include "platform/Types.h"

#include <QStringList>

// A profile (ini) file as the system's profile functions treat it: "[section]" lines and
// "key=value" lines, section and key names without regard to letter case, the first match counts.
// Every write reads the file, changes one line and replaces the file atomically, so other
// sections and keys stay as they are. Text is UTF-8.
class TIniFile {
public:
    explicit TIniFile(const UnicodeString& fileName) : fileName_(fileName) {}

    const UnicodeString& FileName() const { return fileName_; }

    // The stored value (blanks around it and one pair of enclosing quotes removed), or the default
    // when the file, the section or the key is missing.
    UnicodeString ReadString(const UnicodeString& section, const UnicodeString& key,
                             const UnicodeString& def) const;
    // The value as a decimal integer; the default when it is missing or no integer.
    int ReadInteger(const UnicodeString& section, const UnicodeString& key, int def) const;

    // Throw Exception when the file cannot be written or the value holds a line break.
    // A new file is owner-only.
    void WriteString(const UnicodeString& section, const UnicodeString& key, const UnicodeString& value);
    void WriteInteger(const UnicodeString& section, const UnicodeString& key, int value);

private:
    UnicodeString fileName_;
};
