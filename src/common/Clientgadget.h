#pragma once
#include "platform/Types.h"

// Registration numbers and VINs as the operator types them, turned into their stored form: Latin
// letters only. Russian plates use the twelve Cyrillic letters that look like Latin ones.

// c upper-cased; a Russian letter becomes the Latin letter on the same key of the standard layouts
// ("Ю" gives ".").
QChar CyrToLatByKey(QChar c);
// c upper-cased; one of the twelve look-alike Russian letters becomes its Latin twin.
QChar CyrToLatLookAlike(QChar c);
// CyrToLatByKey when the workstation setting LangChange is on, else CyrToLatLookAlike; the setting is
// read at every call through the registered source.
QChar FixRegNumChar(QChar c);
// Whether the setting is on; the data container registers it. Without a source it is off.
using TLangChangeSource = bool (*)();
void SetLangChangeSource(TLangChangeSource source);

// True when the upper-cased text occurs in the Russian capitals "А".."Я" with "Ё".
bool IsCyrillicLetter(const UnicodeString& text);

// The stored form of a registration number (Windows-1251 in, Latin out), or empty when the text is
// not acceptable. partial only checks the characters; otherwise one of the plate templates must fit.
AnsiString NormalizeRegNumber(const AnsiString& text, bool partial);
// The stored form of a 17-character VIN, or empty.
AnsiString NormalizeVIN(const AnsiString& text);
