/*
 * Converts numbers and dates to text by picture strings, and text back to numbers. FormatFloat
 * picks a section of the format, Analyse counts its placeholders, ToDecimal and RoundDigits reduce
 * the value to the digits needed, and Render walks the same section again to place them. Because
 * the rounding is done on decimal digits beforehand, Render only copies. FormatDateTime walks its
 * format once and calls itself for the built-in formats. Both number directions share the
 * process-wide separators, which start from the system locale; month and day names are fixed and
 * do not follow it.
 */
#include "platform/FormatSettings.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct Separators {
    std::atomic<char16_t> decimal{u'.'};
    std::atomic<char16_t> thousand{u','};
    // Only the first UTF-16 unit of each separator is kept; an empty one falls back to '.' or ','.
    void Load(const QLocale& locale)
    {
        const QString d = locale.decimalPoint();
        const QString t = locale.groupSeparator();
        decimal = d.isEmpty() ? u'.' : d[0].unicode();
        thousand = t.isEmpty() ? u',' : t[0].unicode();
    }
};

// Loaded from the system locale on first use and never freed, so it can still be read while static
// objects are being destroyed.
Separators& Current()
{
    static Separators* s = [] {
        auto* p = new Separators;
        p->Load(QLocale::system());
        return p;
    }();
    return *s;
}

const char16_t* const LongMonths[12] = {
    u"Январь", u"Февраль", u"Март", u"Апрель", u"Май", u"Июнь",
    u"Июль", u"Август", u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
const char16_t* const ShortMonths[12] = {
    u"янв", u"фев", u"мар", u"апр", u"май", u"июн", u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};

// The week starts on Sunday: day 1 of LongDayName and ShortDayName is index 0 here.
const char16_t* const LongDays[7] = {
    u"воскресенье", u"понедельник", u"вторник", u"среда", u"четверг", u"пятница", u"суббота"};
const char16_t* const ShortDays[7] = {u"Вс", u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб"};

const QString ShortDateFormat = QStringLiteral("dd.mm.yyyy");
const QString LongDateFormat = QStringLiteral("d mmmm yyyy 'г.'");
const QString ShortTimeFormat = QStringLiteral("h:nn");
const QString LongTimeFormat = QStringLiteral("h:nn:ss");

void AppendDateTime(QString& out, const QString& format, TDateTime value, int depth);

// A non-negative finite value as 0.d1d2d3... x 10^Exponent; Digits has no trailing zeros and is
// empty for zero. Eighteen digits are taken first and then rounded half up, which is how the
// extended-precision conversion of the class library behaves.
struct DecimalRec {
    int Exponent = 0;
    std::string Digits;
};

// Prints one digit before the point and 17 after it, then drops the point. The exponent goes up by
// one because the record puts the point before the first digit: 1234.5 prints as 1.2345...e+03 and
// becomes Digits "12345", Exponent 4. The sign is lost here, so callers take it from the value.
DecimalRec ToDecimal(Extended value)
{
    DecimalRec r;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
    std::string s(buf, res.ptr);
    const auto e = s.find('e');
    r.Digits = s.substr(0, 1) + s.substr(2, e - 2);
    r.Exponent = std::stoi(s.substr(e + 1)) + 1;
    while (!r.Digits.empty() && r.Digits.back() == '0')
        r.Digits.pop_back();
    if (r.Digits.empty())
        r.Exponent = 0;
    return r;
}

// Keeps at most `keep` leading digits, rounding the rest half up.
void RoundDigits(DecimalRec& r, int keep)
{
    if (keep >= int(r.Digits.size()))
        return;
    // Here the value lies too far below the last place kept to reach half of it: 0.04 under "0"
    // has Exponent -1, so keep is -1 and the result is zero.
    if (keep < 0) {
        r = DecimalRec{};
        return;
    }
    // With keep 0 the first digit alone decides: 0.5 under "0" turns into "1" with the exponent
    // raised, which is 1, while 0.4 turns into zero.
    const bool up = r.Digits[size_t(keep)] >= '5';
    r.Digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        // The carry runs left through the nines. "1296" cut to 3 gives "130", stored as "13" with
        // the exponent unchanged; "996" cut to 2 runs off the front and gives "1" with the
        // exponent one higher.
        while (i >= 0 && r.Digits[size_t(i)] == '9') {
            r.Digits[size_t(i)] = '0';
            --i;
        }
        if (i < 0) {   // all nines: 0.999 -> 0.1 x 10 more
            r.Digits = "1";
            ++r.Exponent;
        } else {
            ++r.Digits[size_t(i)];
        }
    }
    // Restores the rule of ToDecimal that there are no trailing zeros and that zero is the empty
    // string; callers test for zero by Digits.empty().
    while (!r.Digits.empty() && r.Digits.back() == '0')
        r.Digits.pop_back();
    if (r.Digits.empty())
        r.Exponent = 0;
}

char DigitAt(const DecimalRec& r, int index)
{
    return index >= 0 && index < int(r.Digits.size()) ? r.Digits[size_t(index)] : '0';
}

QString SpecialText(Extended value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Shortest text with at most `precision` significant digits. Rounding comes before the choice of
// notation, since a carry can change it: 999999999999999.9 at 15 digits becomes 1 with Exponent 16
// and is written "1E15". Zero returns before the sign is added, so a negative zero has no minus.
QString GeneralText(Extended value, int precision)
{
    if (!std::isfinite(value))
        return SpecialText(value);
    DecimalRec r = ToDecimal(value);
    RoundDigits(r, precision);
    if (r.Digits.empty())
        return QStringLiteral("0");
    const QChar sep = DecimalSeparator();
    QString out;
    if (value < 0)
        out += u'-';
    const int n = int(r.Digits.size());
    // Exponent -4 is the last one in plain notation: 0.00001234 stays as it is, while 0.000001234
    // becomes "1.234E-6" (with '.' as separator).
    if (r.Exponent > precision || r.Exponent < -4) {
        out += QChar(r.Digits[0]);
        if (n > 1) {
            out += sep;
            out += QString::fromLatin1(r.Digits.c_str() + 1);
        }
        // The text has one digit before the point and the record has none, hence one less.
        const int e = r.Exponent - 1;
        out += u'E';
        if (e < 0)
            out += u'-';
        out += QString::number(std::abs(e));
        return out;
    }
    if (r.Exponent <= 0) {
        out += u'0';
        out += sep;
        out += QString(-r.Exponent, u'0');
        out += QString::fromLatin1(r.Digits.c_str());
        return out;
    }
    for (int i = 0; i < r.Exponent; ++i)
        out += QChar(DigitAt(r, i));
    if (n > r.Exponent) {
        out += sep;
        out += QString::fromLatin1(r.Digits.c_str() + r.Exponent);
    }
    return out;
}

// Splits at semicolons outside quotes. The quotes stay in the text, because Analyse and Render
// have to recognise the literals again. There is at least one section, even for an empty format.
std::vector<QString> SplitSections(const QString& format)
{
    std::vector<QString> sections(1);
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

struct Picture {
    int intCount = 0;       // placeholders before the decimal point
    int minInt = 0;         // of them, from the first "0" on
    int decCount = 0;       // placeholders after the point
    int minDec = 0;         // up to the last "0" after the point
    bool thousands = false;
    bool scientific = false;
    int expDigits = 0;
};

// Counts the placeholders of one section without looking at a value. "#,##0.0#" gives intCount 4,
// minInt 1, decCount 2, minDec 1 and thousands set. Quoted text is skipped by the same rule as in
// Render; if the two differed, digits would land on the wrong placeholders.
Picture Analyse(const QString& section)
{
    Picture p;
    bool point = false;
    int firstZero = -1;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            // Once the exponent mark is found, zeros count as exponent digits, up to four, and no
            // longer as places of the number.
            quote = c;
        } else if (p.scientific) {
            if (c == u'0' && p.expDigits < 4)
                ++p.expDigits;
        } else if (c == u'0' || c == u'#') {
            if (point) {
                ++p.decCount;
                if (c == u'0')
                    p.minDec = p.decCount;
            } else {
                if (c == u'0' && firstZero < 0)
                    firstZero = p.intCount;
                ++p.intCount;
            }
        } else if (c == u'.') {
            point = true;
        } else if (c == u',') {
            p.thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size()
                   && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            p.scientific = true;
            ++i;
        }
    }
    // Zeros are forced from the first "0" to the point, even where "#" follows: "#0##" has its
    // first zero at index 1, so minInt is 3.
    if (firstZero >= 0)
        p.minInt = p.intCount - firstZero;
    return p;
}

// Digits taken before the point in exponent form: one per placeholder there, none for a picture
// such as ".00E+00", whose digits all go behind the point (123 -> ".12E+03").
int ScientificLead(const Picture& p)
{
    return p.intCount == 0 && p.decCount > 0 ? 0 : std::max(p.intCount, 1);
}

// Writes the section with the digits in place of its placeholders. It expects r to be rounded for
// this picture already, as further digits are simply cut off. With "0.00E+00", 1234.5 arrives as
// "123" with Exponent 4, takes one leading digit, leaves exponent 4 - 1 = 3 and gives "1.23E+03".
QString Render(const QString& section, const Picture& p, const DecimalRec& r, bool minus)
{
    // Digits of the integer part, of the fraction and the exponent text.
    QString intDigits, fracDigits, expText;
    int intDigitsFromRec = 0;
    if (p.scientific) {
        intDigitsFromRec = ScientificLead(p);
        for (int i = 0; i < intDigitsFromRec; ++i)
            intDigits += QChar(DigitAt(r, i));
        if (p.intCount == 0)
            intDigits.clear();
        for (int i = 0; i < p.decCount; ++i)
            fracDigits += QChar(DigitAt(r, intDigitsFromRec + i));
    } else {
        for (int i = 0; i < r.Exponent; ++i)
            intDigits += QChar(DigitAt(r, i));
        for (int i = 0; i < p.decCount; ++i)
            fracDigits += QChar(DigitAt(r, r.Exponent + i));
    }
    // Padding for forced zeros: 7 under "000" becomes "007". A value below 1 has no integer digits
    // at this point, so "#" alone shows none.
    while (intDigits.size() < p.minInt)
        intDigits.prepend(u'0');
    // Zeros that only a "#" asked for are removed again: 1.5 under "0.0#" has the fraction "50"
    // and keeps "5".
    while (fracDigits.size() > p.minDec && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    if (p.scientific) {
        const int e = r.Digits.empty() ? 0 : r.Exponent - intDigitsFromRec;
        expText = QString::number(std::abs(e)).rightJustified(p.expDigits, u'0');
        expText.prepend(e < 0 ? QStringLiteral("-") : QString());
    }

    const QChar dsep = DecimalSeparator();
    const QChar tsep = ThousandSeparator();
    QString out;
    if (minus)
        out += u'-';
    // Positive when the number is longer than the picture: 1234 under "0" gives 3, and the first
    // placeholder writes these three digits before its own. Negative when it is shorter: 5 under
    // "#,##0" gives -3, so the first three placeholders write nothing and the last one takes the
    // 5.
    const int extra = int(intDigits.size()) - p.intCount;   // digits beyond the placeholders
    int intSeen = 0, fracSeen = 0;
    bool point = false;
    QChar quote;
    auto putInt = [&](int index) {
        out += intDigits[index];
        // Groups are counted from the right end of the digits, wherever the comma stood in the
        // picture: in 1234 the digit 1 has three to its right and is followed by the separator.
        const int right = int(intDigits.size()) - 1 - index;
        if (p.thousands && right > 0 && right % 3 == 0)
            out += tsep;
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if ((c == u'0' || c == u'#') && !point) {
            if (intSeen == 0)
                for (int k = 0; k < extra; ++k)
                    putInt(k);
            // placeholders after the exponent ("0E+00 #") have no digit of their own
            const int index = extra + intSeen;
            if (index >= 0 && index < intDigits.size())
                putInt(index);
            ++intSeen;
        } else if ((c == u'0' || c == u'#') && point) {
            if (fracSeen < fracDigits.size())
                out += fracDigits[fracSeen];
            ++fracSeen;
        } else if (c == u'.' && !point) {
            point = true;
            // A picture without places before the point still shows the whole integer part: 12.5
            // under ".00" gives "12.50".
            if (intSeen == 0 && extra > 0)
                for (int k = 0; k < extra; ++k)
                    putInt(k);
            // The separator goes when no decimals are left, so 3 under "0.##" is "3".
            if (!fracDigits.isEmpty())
                out += dsep;
        } else if (c == u',') {
            // the group separator flag, placed by the digits
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size()
                   && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            out += c;
            // "E+" shows the sign in both directions, "E-" only a minus, which is already part of
            // expText.
            if (section[i + 1] == u'+' && !expText.startsWith(u'-'))
                out += u'+';
            out += expText;
            ++i;
            // The exponent zeros were used as the width of expText and must not be printed as
            // well.
            while (i + 1 < section.size() && section[i + 1] == u'0')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QChar DecimalSeparator() { return QChar(Current().decimal.load()); }
QChar ThousandSeparator() { return QChar(Current().thousand.load()); }
// Takes effect for formatting and parsing alike, so text written with the former decimal separator
// may no longer be read.
void SetFormatLocale(const QLocale& locale) { Current().Load(locale); }
void ResetFormatLocale() { Current().Load(QLocale::system()); }

UnicodeString LongMonthName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromUtf16(LongMonths[month - 1]) : QString();
}

UnicodeString ShortMonthName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromUtf16(ShortMonths[month - 1]) : QString();
}

UnicodeString LongDayName(int day)
{
    return day >= 1 && day <= 7 ? QString::fromUtf16(LongDays[day - 1]) : QString();
}

UnicodeString ShortDayName(int day)
{
    return day >= 1 && day <= 7 ? QString::fromUtf16(ShortDays[day - 1]) : QString();
}

namespace {
void AppendDateTime(QString& out, const QString& format, TDateTime value, int depth)
{
    if (depth > 2)   // the built-in formats refer to each other at most once
        return;
    int year, month, day, hour, minute, second, msec;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);

    // a 12-hour clock when the format holds an am/pm marker
    const QString lower = format.toLower();
    const bool twelve = lower.contains(QStringLiteral("am/pm")) || lower.contains(QStringLiteral("a/p"))
                        || lower.contains(QStringLiteral("ampm"));
    // The width is a minimum; longer numbers are not cut.
    auto num = [&](int v, int width) { out += QString::number(v).rightJustified(width, u'0'); };

    QChar lastToken;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format[i];
        QChar token = c.toUpper();
        // An "m" whose last preceding letter token is an hour means minutes. In "hh:mm dd.mm" the
        // first "mm" follows H and gives minutes, the second follows D and gives the month;
        // punctuation between them does not matter.
        if (token == u'M' && lastToken == u'H')
            token = u'N';
        if (token >= u'A' && token <= u'Z')
            lastToken = token;
        qsizetype count = 1;
        auto run = [&] {
            // Compares with the letter in the format and not with the token, which may have become
            // N for a run of "m".
            while (i + count < n && format[i + count].toUpper() == c.toUpper())
                ++count;
        };
        if (c == u'\'' || c == u'"') {
            // A literal without its closing quote runs to the end of the format.
            const qsizetype end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        // The markers are tested ahead of the switch, where their "m" would be read as a month.
        // The output copies the case used in the format, except for "ampm", which gives capitals.
        if (lower.mid(i, 5) == QStringLiteral("am/pm")) {
            const QString s = format.mid(i, 5);
            out += hour < 12 ? s.left(2) : s.mid(3, 2);
            i += 5;
            continue;
        }
        if (lower.mid(i, 3) == QStringLiteral("a/p")) {
            out += hour < 12 ? format[i] : format[i + 2];
            i += 3;
            continue;
        }
        if (lower.mid(i, 4) == QStringLiteral("ampm")) {
            out += hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 4;
            continue;
        }
        switch (token.unicode()) {
        case u'Y':
            run();
            count <= 2 ? num(year % 100, 2) : num(year, 4);
            break;
        case u'M':
            run();
            if (count == 1)
                num(month, 1);
            else if (count == 2)
                num(month, 2);
            else if (count == 3)
                out += ShortMonthName(month);
            else
                out += LongMonthName(month);
            break;
        case u'D':
            run();
            if (count == 1 || count == 2)
                num(day, int(count));
            else if (count == 3)
                out += ShortDayName(DayOfWeek(value));
            else if (count == 4)
                out += LongDayName(DayOfWeek(value));
            else if (count == 5)
                AppendDateTime(out, ShortDateFormat, value, depth + 1);
            else
                AppendDateTime(out, LongDateFormat, value, depth + 1);
            break;
        case u'H': {
            run();
            int h = hour;
            if (twelve) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            num(h, count >= 2 ? 2 : 1);
            break;
        }
        case u'N':
            run();
            num(minute, count >= 2 ? 2 : 1);
            break;
        case u'S':
            run();
            num(second, count >= 2 ? 2 : 1);
            break;
        case u'Z':
            run();
            num(msec, count >= 3 ? 3 : 1);
            break;
        case u'T':
            run();
            AppendDateTime(out, count == 1 ? ShortTimeFormat : LongTimeFormat, value, depth + 1);
            break;
        case u'C':
            AppendDateTime(out, ShortDateFormat, value, depth + 1);
            // Exactly at midnight only the date is written.
            if (hour || minute || second || msec) {
                out += u' ';
                AppendDateTime(out, LongTimeFormat, value, depth + 1);
            }
            break;
        case u'/':
            // The date separator is fixed and does not come from the locale.
            out += u'.';
            break;
        default:
            out += c;
            break;
        }
        i += count;
    }
}
}

UnicodeString FormatDateTime(const UnicodeString& format, TDateTime value)
{
    QString out;
    // An empty format means "c": the short date, then the time unless it is midnight.
    AppendDateTime(out, format.isEmpty() ? QStringLiteral("c") : format, value, 0);
    return out;
}

// Checks the text by hand and copies it to ASCII with '.' as the point, so that from_chars can
// read it whatever the locale. Only plain spaces around the number are allowed, and group
// separators are refused. `value` is written on success only.
bool TryStrToFloat(const UnicodeString& text, Extended& value)
{
    const QChar sep = DecimalSeparator();
    qsizetype i = 0, n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    while (n > i && text[n - 1] == u' ')
        --n;
    std::string ascii;
    auto digits = [&] {
        int count = 0;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            ascii += char(text[i].unicode());
            ++i;
            ++count;
        }
        return count;
    };
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        // A leading plus is accepted but not copied, since from_chars does not take one there.
        if (text[i] == u'-')
            ascii += '-';
        ++i;
    }
    int mantissa = digits();
    if (i < n && text[i] == sep) {
        ascii += '.';
        ++i;
        mantissa += digits();
    }
    // One digit on either side of the separator is enough: with ',' as separator, "5," and ",5"
    // pass, while "," alone fails.
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            ascii += char(text[i++].unicode());
        if (digits() == 0)
            return false;
    }
    if (i != n)
        return false;
    Extended v = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    // Also refuses numbers out of range, such as "1e9999".
    if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size())
        return false;
    value = v;
    return true;
}

Extended StrToFloat(const UnicodeString& text)
{
    Extended v = 0;
    if (!TryStrToFloat(text, v))
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

UnicodeString FloatToStr(Extended value)
{
    return GeneralText(value, 15);
}

// Up to three sections serve positive, negative and zero values; a missing or empty second or
// third one falls back to the first. Infinities and NaN are answered first, because ToDecimal
// needs a finite value.
UnicodeString FormatFloat(const UnicodeString& format, Extended value)
{
    if (!std::isfinite(value))
        return SpecialText(value);
    const std::vector<QString> sections = SplitSections(format);
    auto has = [&](size_t k) { return sections.size() > k && !sections[k].isEmpty(); };
    size_t chosen = 0;
    if (value < 0 && has(1))
        chosen = 1;
    else if (value == 0 && has(2))
        chosen = 2;
    // An empty first section, which includes an empty format, and magnitudes from 1e18 on use the
    // general notation of FloatToStr.
    if (sections[chosen].isEmpty() || std::fabs(value) >= 1e18L)
        return GeneralText(value, 15);

    // Rounds to the last place the picture shows: 1234.567 under "0.00" keeps 4 + 2 = 6 digits and
    // becomes 1234.57. It starts from the unrounded value, so it can be run again for another
    // section.
    auto prepare = [&](const QString& section, DecimalRec& r) {
        const Picture p = Analyse(section);
        r = ToDecimal(value);
        if (p.scientific)
            RoundDigits(r, ScientificLead(p) + p.decCount);
        else
            RoundDigits(r, r.Exponent + p.decCount);
        return p;
    };
    DecimalRec r;
    Picture p = prepare(sections[chosen], r);
    // A value that rounds away to nothing uses the zero section: 0.001 under "0.00;-0.00;'nil'"
    // gives "nil".
    if (r.Digits.empty() && chosen != 2 && has(2)) {
        chosen = 2;
        p = prepare(sections[chosen], r);
    }
    // A negative section writes its own sign, so a minus is added for the first section only. It
    // is left out when the digits rounded to zero: -0.001 under "0.00" gives "0.00".
    const bool minus = value < 0 && chosen == 0 && !r.Digits.empty();
    return Render(sections[chosen], p, r, minus);
}
