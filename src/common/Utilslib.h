#pragma once
#include "common/Graphics.h"
#include "platform/FormatSettings.h"
#include "platform/Registry.h"
#include "platform/Types.h"

#include <cstdint>
#include <functional>

// General helpers: great-circle distance, tag text builders, text and byte functions.

// Haversine distance in kilometres on a sphere of radius 6371 km; arguments in degrees.
double GetEarthDistance(double lat1, double lon1, double lat2, double lon2);

// "<b><i><u>" for the font's styles (none for a null font), "<COLOR=" colour ">", the text, and
// the styles closed in reverse order. The colour tag is never closed.
// The text goes in as markup: a record field or operator input must pass through QuoteTagText
// (platform/TagText.h) first, so that a "<" of its own is drawn and never taken for a tag.
UnicodeString FormatTagText(const UnicodeString& colour, const UnicodeString& text, const TFont* font);
// The same with the colour as a signed decimal integer.
UnicodeString FormatTagTextColor(TColor colour, const UnicodeString& text, const TFont* font);

// Twins of the Gadget functions.
Extended StringToFloat(const UnicodeString& text);
UnicodeString FloatToString(Extended value, const UnicodeString& format);
UnicodeString ErrorToText(int code, bool keepLineEnd);
UnicodeString LastTextError(bool keepLineEnd);   // of errno
UnicodeString WSALastTextError();                // of errno, line end kept

// Share of the substrings of length 1..maxLength of each string found in the other, 0..1.
Extended Similarity(int maxLength, const char* a, const char* b);
// "*" any run, "?" and "_" one character, everything else itself (case-sensitive).
bool LikeText(const char* text, const char* pattern);
UnicodeString DelAllNoDigits(const UnicodeString& text);
UnicodeString DelLastSlash(const UnicodeString& text);
// Address-classifier abbreviation ("ул") to its full word ("улица"), else lower-cased as it is.
UnicodeString ShortGeoLabelToFull(const UnicodeString& abbreviation);
// Pairs of hex digits into bytes until a pair is no hex or maxCount bytes are written.
int HexStringToBin(const UnicodeString& text, std::uint8_t* buffer, int maxCount);
AnsiString Base64Encode(const std::uint8_t* bytes, unsigned count, bool urlSafe);
// Dotted form of an IPv4 address held in network byte order.
UnicodeString IntToIPAddressString(std::uint32_t address);

// A list of checkable items, each carrying an integer; the check list box adapts to it.
class ICheckList {
public:
    virtual ~ICheckList() = default;
    virtual int Count() const = 0;
    virtual int ItemValue(int index) const = 0;
    virtual bool Checked(int index) const = 0;
    virtual void SetChecked(int index, bool checked) = 0;
};

// Values of the checked items in item order, joined by ",".
UnicodeString CheckListBoxToString(const ICheckList& list);
// Unchecks all, then checks the items whose values the comma (or blank) separated text names.
void CheckListBoxFromString(ICheckList& list, const UnicodeString& text);

// A tracking-device type code and its model name.
class TTypeUOO {
public:
    explicit TTypeUOO(std::uint32_t code = 0) : Code(code) {}
    UnicodeString GetName() const;   // "? ? ?" for an unknown code

    std::uint32_t Code;
};

// ---- Registry values ----
// Free functions drop every registry error: a write is simply not kept, a read gives the default
// (also for a missing key or a value of the other type). Writes create the key.
void SaveIntParam(const UnicodeString& key, const UnicodeString& name, int value,
                  THKey root = HKEY_CURRENT_USER);
void SaveStrParam(const UnicodeString& key, const UnicodeString& name, const UnicodeString& value,
                  THKey root = HKEY_CURRENT_USER);
int GetIntParam(const UnicodeString& key, const UnicodeString& name, int defaultValue,
                THKey root = HKEY_CURRENT_USER);
UnicodeString GetStrParam(const UnicodeString& key, const UnicodeString& name,
                          const UnicodeString& defaultValue, THKey root = HKEY_CURRENT_USER);

// One key below HKEY_CURRENT_USER; registry errors reach the caller.
class TRegUtil {
public:
    explicit TRegUtil(const UnicodeString& key) : Key(key) {}
    void SaveIntParam(const UnicodeString& name, int value) const;
    void SaveStrParam(const UnicodeString& name, const UnicodeString& value) const;
    int GetIntParam(const UnicodeString& name, int defaultValue) const;
    UnicodeString GetStrParam(const UnicodeString& name, const UnicodeString& defaultValue) const;

    UnicodeString Key;
};

// ---- System ----
// Creates the folder (not its parents) with mode 02775: owner and group may write, files made in
// it keep its group; nobody else may write. True when the folder was created.
bool CreateDirWithEveryoneAccess(const UnicodeString& path);
// Always true here: every supported system is past that version.
bool IsWin2000();
// Root, or a member of the administrators' group ("sudo", "wheel" or "admin").
bool IsAdminWindowsUser();
// Sets the system clock to a local time, converted with that time's own UTC offset. False when
// the system refuses (no right to set the clock) or the time cannot be represented.
bool SetWindowsTime(TDateTime localTime);
// The clock setter SetWindowsTime calls (seconds since 1970, UTC); null restores the system's.
void SetSystemClockSetter(std::function<bool(std::int64_t unixSeconds)> setter);
