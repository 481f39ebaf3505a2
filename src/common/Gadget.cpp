/*
 * Gathers tolerance tests, system error texts, float conversions and the cutting of separated
 * lists, on which the phone code rests. CheckPhones cuts typed text into items with CutFirstItem,
 * which eats the text from the front, and has CheckPhone turn each into digits plus an optional
 * backslash and extension. FormatPhones cuts the stored form the same way and lays each number
 * into a display pattern. Both report through ok, but a failed CheckPhones returns the reason,
 * while a failed FormatPhones returns what it could format.
 */
#include "common/Gadget.h"

#include "platform/DateTime.h"
#include "platform/SysError.h"
#include "platform/TextUtils.h"

#include <cmath>

bool IsZero(double eps, double x)
{
    return std::fabs(x) < eps;
}

bool IsNullDate(double eps, double date)
{
    return IsZero(eps, date - EmptyDate);
}

double SafeDiv(double a, double b)
{
    // A divisor of 0.000001 already counts as zero and gives 0.0 instead of a huge quotient;
    // SafeDiv(4, 10) gives 2.5.
    return IsZero(DivTolerance, a) ? 0.0 : b / a;
}

UnicodeString GetSysErrorText(int code, bool keepLineEnd)
{
    UnicodeString text;
    const int lookupError = SysErrorMessage(code, text);
    if (lookupError != 0)
        return QStringLiteral("FormatMessage() error: ") + QString::number(lookupError);
    // Messages keep the CR LF that callers either show or cut.
    text = text.left(1021) + QStringLiteral("\r\n");
    if (!keepLineEnd && text.size() > 2)
        text.chop(2);
    return text;
}

Extended StrToFloatAnySep(const UnicodeString& text)
{
    UnicodeString s = Trim(text);
    // Only the first such character is replaced, by the separator StrToFloat is given here; in
    // "12,5" that is index 2. A second one stays as typed and is left to StrToFloat.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if ((c >= u'0' && c <= u'9') || c == u'-')
            continue;
        s[i] = DecimalSeparator();
        break;
    }
    return StrToFloat(s);
}

UnicodeString FloatToStrDot(const UnicodeString& format, Extended value)
{
    UnicodeString s = format.isEmpty() ? FloatToStr(value) : FormatFloat(format, value);
    s.replace(u',', u'.');
    return s;
}

UnicodeString& AppendIntToList(UnicodeString& list, int value)
{
    if (!list.isEmpty())
        list += u',';
    list += QString::number(value);
    return list;
}

UnicodeString CutFirstItem(UnicodeString& list)
{
    // The separator goes with the item: "a;b,c" returns "a" and leaves "b,c". Without a separator
    // the whole list is the item and the list becomes empty, which is what ends the callers'
    // loops.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i] == u',' || list[i] == u';') {
            UnicodeString item = list.left(i);
            list.remove(0, i + 1);
            return item;
        }
    }
    UnicodeString item = list;
    list.clear();
    return item;
}

// Each longer marker must stand before its own beginnings. If "Д" came first, "ДОБ.12" would leave
// "ОБ.12" as the extension, which fails the digit test.
const std::array<UnicodeString, 12> PhoneExtMarkers = {
    QStringLiteral("ДОБ."), QStringLiteral("ДОБ"), QStringLiteral("DOB."), QStringLiteral("DOB"),
    QStringLiteral("ДБ."),  QStringLiteral("ДБ"),  QStringLiteral("DB."),  QStringLiteral("DB"),
    QStringLiteral("Д."),   QStringLiteral("Д"),   QStringLiteral("D."),   QStringLiteral("D"),
};

namespace {
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// "Введён недопустимый символ " with the whole character at i, both halves of a surrogate pair
UnicodeString BadCharText(const UnicodeString& s, qsizetype i)
{
    const qsizetype n = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate() ? 2 : 1;
    return QStringLiteral("Введён недопустимый символ ") + s.mid(i, n);
}

// One typed item to its stored form; false and the reason in `out` when it breaks a rule.
bool CheckPhone(UnicodeString item, UnicodeString& out)
{
    // The markers are upper case, so the item must be too before the search.
    item = item.toUpper();
    item.remove(u' ');
    item.remove(u'(');
    item.remove(u')');
    item.remove(u'-');

    UnicodeString number = item;
    UnicodeString ext;
    // The first marker in table order that occurs decides, not the leftmost one. "8 (495)
    // 765-43-21 доб. 12" is "84957654321ДОБ.12" by now and splits into "84957654321" and "12".
    for (const UnicodeString& marker : PhoneExtMarkers) {
        const qsizetype at = item.indexOf(marker);
        if (at >= 0) {
            number = item.left(at);
            ext = item.mid(at + marker.size());
            break;
        }
    }

    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar c = number[i];
        if (IsDigit(c) || (c == u'+' && i == 0))
            continue;
        if (c == u'+') {
            out = QStringLiteral("Символ \"+\" может находиться только в начале номера");
            return false;
        }
        out = BadCharText(number, i);
        return false;
    }

    // Only digits and one leading "+" get this far, so once the "+" is gone the size is the digit
    // count. The "+" is not stored.
    if (number.startsWith(u'+')) {
        number.remove(0, 1);
        if (number.size() < 11 || number.size() > 13) {
            out = QStringLiteral("Неверно указан код страны: должен быть от 1 до 999");
            return false;
        }
    } else if (number.size() < 10 || number.size() > 13) {
        out = QStringLiteral("В номере должно быть от 10 до 13 цифр");
        return false;
    }

    const QString bad8 = QStringLiteral("Коды страны 80-89 и 800-899 недопустимы");
    // The length tests above leave at least ten digits, so number[0] exists. With eleven, a
    // leading 0 or 8 is dropped: "84957654321" becomes "4957654321", while "74957654321" stays
    // whole.
    switch (number.size()) {
    case 11:
        if (number[0] == u'0' || number[0] == u'8')
            number.remove(0, 1);
        break;
    case 12:
        if (number.startsWith(QStringLiteral("00")) || number.startsWith(QStringLiteral("08")))
            number.remove(0, 2);
        if (number[0] == u'8') {
            out = bad8;
            return false;
        }
        break;
    case 13:
        if (number[0] == u'8') {
            out = bad8;
            return false;
        }
        break;
    default:
        break;
    }

    for (qsizetype i = 0; i < ext.size(); ++i) {
        if (!IsDigit(ext[i])) {
            out = BadCharText(ext, i);
            return false;
        }
    }
    out = ext.isEmpty() ? number : number + u'\\' + ext;
    return true;
}
}

UnicodeString CheckPhones(const UnicodeString& typed, bool& ok)
{
    ok = true;
    UnicodeString rest = typed;
    UnicodeString result;
    // One bad item rejects the whole input, and its reason replaces the numbers already collected.
    // An empty item between two commas fails too, by its length, but a comma at the very end
    // leaves nothing to cut and is accepted.
    while (!rest.isEmpty()) {
        UnicodeString stored;
        if (!CheckPhone(CutFirstItem(rest), stored)) {
            ok = false;
            return stored;
        }
        if (!result.isEmpty())
            result += u',';
        result += stored;
    }
    if (result.isEmpty()) {
        ok = false;
        return QStringLiteral("Не введено ни одного номера");
    }
    return result;
}

UnicodeString FormatPhones(const UnicodeString& stored, bool& ok)
{
    static const QString pattern = QStringLiteral("(###)###-####");
    ok = true;
    UnicodeString rest = stored;
    UnicodeString result;
    while (!rest.isEmpty()) {
        const UnicodeString item = CutFirstItem(rest);
        const qsizetype slash = item.indexOf(u'\\');
        const UnicodeString number = slash >= 0 ? item.left(slash) : item;
        const UnicodeString ext = slash >= 0 ? item.mid(slash + 1) : UnicodeString();

        UnicodeString text;
        qsizetype left = number.size();   // characters of the number not yet placed
        bool usable = true;
        // The pattern is filled from its right end, so the last ten digits take the "#" places and
        // surplus leading digits remain in left. "74957654321" gives "(495)765-4321" with left at
        // 1, and the "7" is put in front afterwards.
        for (qsizetype i = pattern.size() - 1; i >= 0; --i) {
            if (pattern[i] != u'#') {
                text.prepend(pattern[i]);
            } else if (left > 0) {
                text.prepend(number[--left]);
            } else {
                text.prepend(u'?');
                usable = false;
            }
        }
        if (!usable) {
            ok = false;
            continue;
        }
        text.prepend(number.left(left));
        if (!result.isEmpty())
            result += QStringLiteral(", ");
        result += text;
        if (!ext.isEmpty())
            result += QStringLiteral(" доб ") + ext;
    }
    if (result.isEmpty())
        ok = false;
    return result;
}
