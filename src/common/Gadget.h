#pragma once
#include "platform/FormatSettings.h"
#include "platform/Types.h"

#include <array>

// Small shared helpers: tolerance tests, the empty-date test, system error texts,
// locale-independent float texts, comma lists and phone lists.

constexpr double DivTolerance = 0.00001;

// |x| < eps, strictly; false for NaN.
// ORDER: the tolerance comes FIRST, the value second: IsZero(DivTolerance, x). Both are doubles,
// so a swapped call IsZero(x, DivTolerance) compiles and silently answers "is 0.00001 smaller
// than x", true for every x above the tolerance and false for zero itself.
bool IsZero(double eps, double x);
// the date lies within eps of EmptyDate; the tolerance comes first here as well
bool IsNullDate(double eps, double date);
// b / a, or 0.0 when the divisor a is zero within DivTolerance
double SafeDiv(double a, double b);

// The system's text for an errno code. It ends with CR LF as system messages do; keepLineEnd
// false cuts those two characters (only from a text longer than two). An unknown code gives
// "FormatMessage() error: " and the lookup's own error number. Safe on any thread.
UnicodeString GetSysErrorText(int code, bool keepLineEnd);

// Reads "12.5", "12,5", " 12,5 " alike: the first character that is neither a digit nor "-"
// is taken for the decimal separator. Throws Exception when the rest is no number.
Extended StrToFloatAnySep(const UnicodeString& text);
// FormatFloat (or the general form for an empty format) with every "," turned into ".".
UnicodeString FloatToStrDot(const UnicodeString& format, Extended value);

// "," + value, or just the value for an empty list.
UnicodeString& AppendIntToList(UnicodeString& list, int value);
// Removes and returns the first item of a list separated by "," or ";".
UnicodeString CutFirstItem(UnicodeString& list);

// Markers before a phone extension, in the order they are looked for.
extern const std::array<UnicodeString, 12> PhoneExtMarkers;

// Typed phone list -> stored form ("4951234567,4957654321\12"); on failure ok is false and the
// result is the reason.
UnicodeString CheckPhones(const UnicodeString& typed, bool& ok);
// Stored form -> "(495)123-4567 доб 12, 7(495)765-4321"; numbers under ten digits are left out
// and make ok false.
UnicodeString FormatPhones(const UnicodeString& stored, bool& ok);
