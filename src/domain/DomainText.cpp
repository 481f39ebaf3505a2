#include "domain/DomainText.h"

#include "common/StyleTable.h"
#include "common/Utilslib.h"
#include "platform/Cp1251.h"
#include "platform/TagText.h"
#include "platform/TextUtils.h"

bool SameTrimmedText(const AnsiString& a, const AnsiString& b)
{
    return Trim(FromCp1251(a)).compare(Trim(FromCp1251(b)), Qt::CaseInsensitive) == 0;
}

bool SameText(const AnsiString& a, const AnsiString& b)
{
    return FromCp1251(a).compare(FromCp1251(b), Qt::CaseInsensitive) == 0;
}

UnicodeString StyledText(const char* style, const UnicodeString& text)
{
    const TTextStyle s = TStyleTable::Get(UnicodeString::fromUtf8(style));
    return FormatTagTextColor(s.TextColor, QuoteTagText(text), &s.Font);
}

UnicodeString BlackTag()
{
    return FormatTagText(QStringLiteral("Black"), UnicodeString(), nullptr);
}
