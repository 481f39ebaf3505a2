#pragma once
#include "platform/Types.h"

#include <QLocale>

// The process's regional settings, as the class library's number and date routines use them.
//
// Decimal and thousand separators are the system locale's (LC_ALL / LC_NUMERIC / LANG), read once;
// a Russian locale gives the decimal comma that the operators' machines have. Tests pin a locale
// with SetFormatLocale.
//
// Month names are always Russian and come from our own table (nominative "Январь", short "янв"
// without a dot); Qt's locale data differs in both case and form.

using Extended = long double;   // the class library's extended-precision float

QChar DecimalSeparator();
QChar ThousandSeparator();
void SetFormatLocale(const QLocale& locale);
void ResetFormatLocale();       // back to the system locale

// month 1..12; anything else gives an empty text
UnicodeString LongMonthName(int month);
UnicodeString ShortMonthName(int month);
// day 1 (Sunday) ..7 (Saturday), as DayOfWeek counts: "воскресенье", "Вс"
UnicodeString LongDayName(int day);
UnicodeString ShortDayName(int day);

// Text to float with DecimalSeparator(): optional blanks, sign, digits, one separator, digits,
// optional exponent (E or e, sign, digits). No group separators. Throws Exception
// "'<text>' is not a valid floating point value" on anything else.
Extended StrToFloat(const UnicodeString& text);
bool TryStrToFloat(const UnicodeString& text, Extended& value);

// General form: up to 15 significant digits, trailing zeros dropped, exponent form ("1.5E-7",
// "1E20") below 0.00001 or from 16 integer digits on (1E15); DecimalSeparator() as the decimal mark.
UnicodeString FloatToStr(Extended value);

// Date-time formatting with the class library's pattern letters (case-insensitive):
// d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after an hour), yy yyyy, h hh, n nn,
// s ss, z zzz, t tt, c, am/pm a/p ampm, "/" date and ":" time separator, quoted literals.
// Dates are Russian like the month names: "/" is ".", ddddd is dd.mm.yyyy, t is h:nn, tt h:nn:ss.
UnicodeString FormatDateTime(const UnicodeString& format, TDateTime value);

// Picture formatting with "0", "#", ".", ",", "E+", "E-", quoted literals and up to three
// sections "positive;negative;zero". Halves round away from zero.
UnicodeString FormatFloat(const UnicodeString& format, Extended value);
