/*
 * Converts registration numbers and VINs from Windows-1251 to Latin text one byte at a time and
 * returns empty as soon as a character is not allowed. The Russian letters of a number, and every
 * character of a VIN, pass through FixRegNumChar, which chooses between two mapping tables by the
 * registered setting. A full number must then also fit a template.
 */
#include "common/Clientgadget.h"

#include "platform/Cp1251.h"

#include <atomic>

namespace {

// "a" a letter, "d" a digit, "x" anything; tried in this order.
const char* const kRegNumTemplates[] = {
    "adddaadd", "adddaaddd", "adddddd", "addddddd", "aaddddd", "aadddddd", "aaddddddd", "aadddadd",
    "aadddaddd", "dddadd", "dddaddd", "ddddadd", "ddddaddd", "ddddaadd", "ddddaaddd", "",
};

const QString kPlateLetters = QStringLiteral("ABEKMHOPCTYX");
const QString kVinLetters = QStringLiteral("ABCDEFGHJKLMNPRSTUVWXYZ");
const QString kCyrillicCapitals = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
const QString kLookAlikeFrom = QStringLiteral("АВЕКМНОРСТУХ");
const QString kLookAlikeTo = QStringLiteral("ABEKMHOPCTYX");
const QString kKeyFrom = QStringLiteral("ФИСВУАПРШОЛДЬТЩЗЙКЫЕГМЦЧНЯЮ");
const QString kKeyTo = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ.");

std::atomic<TLangChangeSource> g_langChange{nullptr};

// The two strings pair up by position and need equal length. "в" becomes "В", which is at index 1
// of the look-alike table and gives "B", but at index 3 of the key table and gives "D".
QChar MapUpper(QChar c, const QString& from, const QString& to)
{
    const QChar upper = c.toUpper();
    const qsizetype at = from.indexOf(upper);
    return at < 0 ? upper : to[at];
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

QChar CyrToLatByKey(QChar c) { return MapUpper(c, kKeyFrom, kKeyTo); }

QChar CyrToLatLookAlike(QChar c) { return MapUpper(c, kLookAlikeFrom, kLookAlikeTo); }

void SetLangChangeSource(TLangChangeSource source) { g_langChange.store(source); }

QChar FixRegNumChar(QChar c)
{
    TLangChangeSource source = g_langChange.load();
    return source && source() ? CyrToLatByKey(c) : CyrToLatLookAlike(c);
}

bool IsCyrillicLetter(const UnicodeString& text)
{
    // An empty text would be found in any string, so it is excluded first. Several letters pass
    // only as a run of the alphabet, such as "АБ".
    return !text.isEmpty() && kCyrillicCapitals.contains(text.toUpper());
}

AnsiString NormalizeRegNumber(const AnsiString& text, bool partial)
{
    AnsiString converted;
    converted.reserve(text.size());
    for (char byte : text) {
        QChar c(Cp1251ToUnicode(static_cast<unsigned char>(byte)));
        if (IsCyrillicLetter(QString(c)))
            c = FixRegNumChar(c);
        // Spaces, dashes and the "." made from "Ю" are not letters and fail the digit test.
        if (c.isLetter() ? !kPlateLetters.contains(c) : !IsDigit(c))
            return {};
        converted += char(c.unicode());  // plate letters and digits are ASCII
    }
    if (partial)
        return converted;
    // Length and kinds must both match: "A123BC77" fits "adddaadd", while "A123BC" has the length
    // of "dddadd" only and fails at its first character.
    for (const char* t : kRegNumTemplates) {
        const std::string_view pattern = t;
        if (pattern.empty())
            break;
        if (pattern.size() != converted.size())
            continue;
        bool fits = true;
        for (size_t i = 0; i < pattern.size() && fits; ++i) {
            const bool digit = IsDigit(QChar(converted[i]));
            fits = pattern[i] == 'x' || (pattern[i] == 'd' ? digit : !digit);
        }
        if (fits)
            return converted;
    }
    return {};
}

AnsiString NormalizeVIN(const AnsiString& text)
{
    if (text.size() != 17)
        return {};
    AnsiString converted;
    converted.reserve(17);
    for (char byte : text) {
        const QChar c = FixRegNumChar(QChar(Cp1251ToUnicode(static_cast<unsigned char>(byte))));
        // The letters I, O and Q are not in the list, so a Russian "О" mapped to "O" rejects the
        // VIN.
        if (!IsDigit(c) && !kVinLetters.contains(c))
            return {};
        converted += char(c.unicode());
    }
    return converted;
}
