/*
 * Compares Windows-1251 strings by decoding both to Unicode first, which lets Qt fold the case of
 * Cyrillic letters.
 */
#include "domain/DomainText.h"

#include "platform/Cp1251.h"
#include "platform/TextUtils.h"

bool SameTrimmedText(const AnsiString& a, const AnsiString& b)
{
    return Trim(FromCp1251(a)).compare(Trim(FromCp1251(b)), Qt::CaseInsensitive) == 0;
}

bool SameText(const AnsiString& a, const AnsiString& b)
{
    return FromCp1251(a).compare(FromCp1251(b), Qt::CaseInsensitive) == 0;
}

