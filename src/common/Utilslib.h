#pragma once
#include "common/Graphics.h"
#include "platform/FormatSettings.h"
#include "platform/Types.h"

#include <cstdint>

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
