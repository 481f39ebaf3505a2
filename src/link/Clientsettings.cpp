/*
 * Keeps the client's settings as "name=value" lines and converts them to and from typed values.
 * TCSettings parses a text through a temporary TSettings, whose typed reads all go through the
 * string lookup, and builds the text again from a fresh one. A value that is missing, empty or
 * refused by its conversion ends up as the default, so one bad line does not stop the others from
 * loading. The line list is the only state that the reads and writes of a TSettings share.
 */
#include "link/Clientsettings.h"

#include "common/Gadget.h"
#include "link/Applog.h"
#include "link/Configutils.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

// Times of day are fractions of a day: 0.375 * 24 is 9:00 and 0.75 * 24 is 18:00.
const TDateTime TCSettings::DefWorkTimeFrom = 0.375;
const TDateTime TCSettings::DefWorkTimeTo = 0.75;

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Decimal integer with optional sign, blanks allowed around it; the class library's error otherwise.
int StrToInt(const UnicodeString& text)
{
    bool ok = false;
    // toInt also fails on a number outside the int range, so "3000000000" is refused and not
    // wrapped.
    const int v = Trim(text).toInt(&ok, 10);
    if (!ok)
        throw Exception(u'\'' + text + QStringLiteral("' is not a valid integer value"));
    return v;
}

// The variant for callers that go on after a bad text: it returns false, and toInt has then set
// value to 0.
bool TryStrToInt(const UnicodeString& text, int& value)
{
    bool ok = false;
    value = Trim(text).toInt(&ok, 10);
    return ok;
}

// StrToFloatAnySep takes the first character that is neither a digit nor "-" for the decimal
// separator, so the writer's exponent forms ("1E-7", "1.5E20") would fail or read wrong. Texts with
// an exponent are read with the platform's conversion after the separator is made the system's.
double ReadNumberAnyRange(const UnicodeString& text)
{
    const UnicodeString s = Trim(text);
    if (s.contains(u'E') || s.contains(u'e')) {
        UnicodeString t = s;
        // Only the first point or comma is changed: where the system separator is a comma,
        // "1.5E20" becomes "1,5E20".
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t[i] == u'.' || t[i] == u',') {
                t[i] = DecimalSeparator();
                break;
            }
        }
        Extended v = 0;
        // A text refused here falls through to StrToFloatAnySep, which gets the original text and
        // not the altered copy.
        if (TryStrToFloat(t, v))
            return double(v);
    }
    return double(StrToFloatAnySep(text));
}

// A value past the range of a double would be kept as infinity and written back as "INF", which no
// read takes: the next start would fail on the stored text. It is refused like any other non-number.
double ReadNumber(const UnicodeString& text)
{
    const double v = ReadNumberAnyRange(text);
    if (!std::isfinite(v))
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

// "name=value" -> name; no "=" -> no name
bool LineName(const QString& line, QString& name)
{
    // The first "=" splits the line, so a value may contain more of them. The name is not trimmed:
    // "Circled =1" is stored under "Circled " and a lookup of "Circled" misses it.
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    name = line.left(eq);
    return true;
}

// One stored value of the wrong kind must not cost every other setting (nor end the start-up):
// it takes its default, and the event log says which value was refused.
template <class T>
T ReadOrDefault(const TSettings& s, const char* name, T def,
                T (TSettings::*read)(const UnicodeString&, T) const)
{
    const UnicodeString key = QString::fromLatin1(name);
    try {
        // A missing or empty value yields def inside the reader and logs nothing. Only a text that
        // fails to convert gets to the handler, and an exception of a type other than Exception
        // passes through to the caller.
        return (s.*read)(key, def);
    } catch (const Exception& e) {
        WriteAppLog(evDataStructure, QStringLiteral("ClientSettings, ") + key + QStringLiteral(": ")
                                         + e.Message() + QStringLiteral("; взято значение по умолчанию"));
        return def;
    }
}

// Shortest text that reads back to exactly the value, as the reader takes it: "." and "E".
UnicodeString RoundTripText(double value)
{
    char buf[64];
    // to_chars ignores the locale, so the separator is a point on every system, and 64 characters
    // are ample for the shortest form of a double. The value has to be finite, which WriteFloat
    // checks beforehand.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    std::string t(buf, r.ptr);
    const size_t e = t.find('e');
    if (e != std::string::npos) {
        // The exponent is brought to the form without "+" and leading zeros: "1e-07" becomes
        // "1E-7" and "1.5e+20" becomes "1.5E20".
        std::string exp = t.substr(e + 1);
        const bool negative = !exp.empty() && exp[0] == '-';
        if (!exp.empty() && (exp[0] == '-' || exp[0] == '+'))
            exp.erase(0, 1);
        // The limit of size() - 1 keeps one digit when the exponent is all zeros;
        // find_first_not_of then returns npos and the whole exponent would be erased.
        exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
        t = t.substr(0, e) + 'E' + (negative ? "-" : "") + exp;
    }
    return QString::fromLatin1(t.c_str());
}

}  // namespace

// --- TSettings ---

TSettings::TSettings(const UnicodeString& text)
{
    // line breaks are CR LF, LF or CR; a break at the very end ends the last line
    QString line;
    // Tells an unfinished last line from a finished one: "a=1" without a break is still added
    // after the loop, while "a=1" with a break does not produce a second, empty line.
    bool pending = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines_ << line;
            line.clear();
            pending = false;
            // The LF of a CR LF pair is stepped over; taken as a break of its own it would add an
            // empty line after each real one.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            line += c;
            pending = true;
        }
    }
    if (pending)
        lines_ << line;
}

TSettings::~TSettings() = default;

// Returns the first line whose name matches without regard to case, or -1. Lines without "=" stay
// in the list but are never matched.
int TSettings::IndexOfName(const UnicodeString& name) const
{
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        QString n;
        if (LineName(lines_[i], n) && n.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

UnicodeString TSettings::ReadString(const UnicodeString& name, const UnicodeString& def) const
{
    const int i = IndexOfName(name);
    if (i < 0)
        return def;
    // Everything after the first "=" is the value, so "a=b=c" reads as "b=c" for "a". An empty
    // value counts as absent, which the typed reads rely on when they pass an empty default and
    // test for an empty result.
    const QString value = lines_[i].mid(lines_[i].indexOf(u'=') + 1);
    return value.isEmpty() ? def : value;
}

void TSettings::WriteString(const UnicodeString& name, const UnicodeString& value)
{
    const int i = IndexOfName(name);
    // The old line is removed and the new one appended, so a rewritten setting moves to the end of
    // the text.
    if (i >= 0)
        lines_.removeAt(i);
    lines_ << name + u'=' + value;
}

int TSettings::ReadInteger(const UnicodeString& name, int def) const
{
    const UnicodeString s = ReadString(name, UnicodeString());
    // A value of blanks alone is not empty, so it goes to StrToInt and throws instead of giving
    // def.
    return s.isEmpty() ? def : StrToInt(s);
}

void TSettings::WriteInteger(const UnicodeString& name, int value) { WriteString(name, QString::number(value)); }

double TSettings::ReadFloat(const UnicodeString& name, double def) const
{
    const UnicodeString s = ReadString(name, UnicodeString());
    return s.isEmpty() ? def : ReadNumber(s);
}

void TSettings::WriteFloat(const UnicodeString& name, double value)
{
    // Fifteen digits (the general form) keep the usual texts short, but cannot hold every double
    // ("1.79769313486232E308" is past the range): such values are written with as many digits as
    // they need. A value that no text reads back is refused rather than stored unreadable.
    if (!std::isfinite(value))
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(value));
    UnicodeString text = FloatToStrDot(UnicodeString(), value);
    bool same = false;
    try {
        // The text is tested with the same reader that will load it later. For 1/3, fifteen digits
        // give 0.333333333333333, which is a different double, so the sixteen-digit
        // 0.3333333333333333 is stored. A refusal by the reader also leaves same false and leads
        // to the longer form.
        same = ReadNumber(text) == value;
    } catch (const Exception&) {
    }
    WriteString(name, same ? text : RoundTripText(value));
}

// Dates and times are stored as plain numbers, so 9:00 is written as "0.375" and follows the
// number rules above.
TDateTime TSettings::ReadDateTime(const UnicodeString& name, TDateTime def) const { return ReadFloat(name, def); }

void TSettings::WriteDateTime(const UnicodeString& name, TDateTime value) { WriteFloat(name, value); }

// Any non-zero integer counts as true. A word such as "true" is not an integer and throws, which
// ReadOrDefault turns into the default.
bool TSettings::ReadBool(const UnicodeString& name, bool def) const { return ReadInteger(name, def ? 1 : 0) != 0; }

void TSettings::WriteBool(const UnicodeString& name, bool value) { WriteString(name, value ? "1" : "0"); }

void TSettings::ReadSetInt(const UnicodeString& name, std::set<int>& values) const
{
    values.clear();
    const TWordExtractor words(ReadString(name, UnicodeString()), QStringLiteral(","));
    for (int i = 0; i < words.GetCount(); ++i) {
        int v = 0;
        // An unreadable word is entered as 0 and not dropped: "5,x,7" gives the set 0, 5, 7.
        // Duplicates merge in the set.
        if (!TryStrToInt(words[i], v))
            v = 0;
        values.insert(v);
    }
}

void TSettings::WriteSetInt(const UnicodeString& name, const std::set<int>& values)
{
    WriteString(name, CodesToString(&values));
}

void TSettings::ReadListDbl(const UnicodeString& name, std::vector<double>& values) const
{
    values.clear();
    // Items are split at ";" so that a decimal comma inside a number does not break it in two.
    const TWordExtractor words(ReadString(name, UnicodeString()), QStringLiteral(";"));
    for (int i = 0; i < words.GetCount(); ++i) {
        try {
            values.push_back(ReadNumber(words[i]));
        } catch (const Exception&) {
            // The list ends at the first unreadable item and keeps what came before it: "1;x;3"
            // gives only 1. Going on would shift the later values to wrong positions.
            return;
        }
    }
}

void TSettings::WriteListDbl(const UnicodeString& name, const std::vector<double>& values)
{
    QStringList parts;
    // Two decimals are kept, so a value such as 1.239 comes back as 1.24; WriteFloat is the one
    // that preserves a double exactly.
    for (double v : values)
        parts << FormatFloat(QStringLiteral("0.00"), v);
    WriteString(name, parts.join(u';'));
}

UnicodeString TSettings::GetText() const
{
    QString text;
    for (const QString& line : lines_)
        text += line + CrLf;
    // One more break follows the last line's own. Parsed again, it adds an empty line, which has
    // no "=" and so does not affect any lookup.
    return text + CrLf;
}

UnicodeString TSettings::GetDelimitedText(QChar delimiter) const
{
    // A single empty line would join to an empty text, the same as no lines at all. The pair of
    // quotes keeps the two apart when SetDelimitedText reads them.
    if (lines_.size() == 1 && lines_[0].isEmpty())
        return QStringLiteral("\"\"");
    QStringList items;
    for (const QString& line : lines_) {
        bool quote = false;
        for (const QChar c : line) {
            // Blanks, control characters, quotes and the delimiter would each end or alter an
            // unquoted item on reading. Inner quotes are doubled, so a "b" is written as "a
            // ""b""".
            if (c.unicode() <= u' ' || c == u'"' || c == delimiter) {
                quote = true;
                break;
            }
        }
        if (quote) {
            QString q = line;
            q.replace(u'"', QStringLiteral("\"\""));
            items << u'"' + q + u'"';
        } else {
            items << line;
        }
    }
    return items.join(delimiter);
}

void TSettings::SetDelimitedText(const UnicodeString& text, QChar delimiter)
{
    lines_.clear();
    // the class library scans a zero-terminated text: a NUL ends it (and no rule below consumes one)
    const qsizetype nul = text.indexOf(QChar(0));
    const qsizetype n = nul < 0 ? text.size() : nul;
    // Codes 1 to 32 count as blanks, so tabs and line breaks around items are skipped as well as
    // spaces. The bounds test comes first, which lets callers pass an index at the end.
    auto blank = [&](qsizetype i) { return i < n && text[i].unicode() >= 1 && text[i].unicode() <= u' '; };
    qsizetype i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        // Inside quotes a doubled quote stands for one character and a single one closes the item.
        // Without a closing quote the item runs to the end of the text.
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            // An unquoted item ends at a blank as well as at the delimiter, so with a comma "a
            // b,c" gives three items: a, b and c.
            while (i < n && text[i].unicode() > u' ' && text[i] != delimiter)
                ++i;
            item = text.mid(start, i - start);
        }
        lines_ << item;
        while (blank(i))
            ++i;
        if (i < n && text[i] == delimiter) {
            // A delimiter in the last position announces one more item, which the outer loop would
            // not reach: "a," gives "a" and an empty item.
            if (i + 1 == n)
                lines_ << QString();
            // The first step passes the delimiter itself, the following ones the blanks after it.
            // Two delimiters in a row leave the index on the second, so an empty item is added
            // between them.
            do
                ++i;
            while (blank(i));
        }
    }
}

// --- TCSettings ---

TCSettings::TCSettings(const UnicodeString& text)
{
    WorkTimeFrom = 0;
    WorkTimeTo = 0;
    // An empty text is valid here: no name is found and every setting takes its default, the two
    // times included.
    SetCompParams(text);
}

// Assigns each setting whether or not the text names it, so a partial text resets the others to
// their defaults and does not keep their current values. The names must stay equal to those in
// GetCompParams, or a saved value would be lost on the next load.
void TCSettings::SetCompParams(const UnicodeString& text)
{
    const TSettings s(text);
    ShowSysCode = ReadOrDefault(s, "ShowSysCode", DefShowSysCode, &TSettings::ReadBool);
    LangChange = ReadOrDefault(s, "LangChange", DefLangChange, &TSettings::ReadBool);
    MainProtDays = ReadOrDefault(s, "MainProtDays", DefMainProtDays, &TSettings::ReadInteger);
    MapLineType = ReadOrDefault(s, "MapLineType", DefMapLineType, &TSettings::ReadInteger);
    MinInterval = ReadOrDefault(s, "MinInterval", DefMinInterval, &TSettings::ReadInteger);
    FontHeight = ReadOrDefault(s, "FontHeight", DefFontHeight, &TSettings::ReadInteger);
    Stopping = ReadOrDefault(s, "Stopping", DefStopping, &TSettings::ReadInteger);
    StoppingTime = ReadOrDefault(s, "StoppingTime", DefStoppingTime, &TSettings::ReadInteger);
    NotWorkingTime = ReadOrDefault(s, "NotWorkingTime", DefNotWorkingTime, &TSettings::ReadInteger);
    WorkTimeFrom = ReadOrDefault(s, "WorkTimeFrom", DefWorkTimeFrom, &TSettings::ReadDateTime);
    WorkTimeTo = ReadOrDefault(s, "WorkTimeTo", DefWorkTimeTo, &TSettings::ReadDateTime);
    Weekend = ReadOrDefault(s, "Weekend", DefWeekend, &TSettings::ReadInteger);
    Holiday = ReadOrDefault(s, "Holiday", DefHoliday, &TSettings::ReadInteger);
    CaseSense = ReadOrDefault(s, "CaseSense", DefCaseSense, &TSettings::ReadBool);
    Circled = ReadOrDefault(s, "Circled", DefCircled, &TSettings::ReadBool);
    SearchAllWords = ReadOrDefault(s, "SearchAllWords", DefSearchAllWords, &TSettings::ReadInteger);
    SearchFullWord = ReadOrDefault(s, "SearchFullWord", DefSearchFullWord, &TSettings::ReadInteger);
    SearchStartType = ReadOrDefault(s, "SearchStartType", DefSearchStartType, &TSettings::ReadInteger);
    SearchResult = ReadOrDefault(s, "SearchResult", DefSearchResult, &TSettings::ReadInteger);
}

UnicodeString TCSettings::GetCompParams() const
{
    // Starting with no lines, the result holds just the settings written below, in this order; a
    // line with some other name that SetCompParams was given is not carried over.
    TSettings s{UnicodeString()};
    s.WriteBool("ShowSysCode", ShowSysCode);
    s.WriteBool("LangChange", LangChange);
    s.WriteInteger("MainProtDays", MainProtDays);
    s.WriteInteger("MapLineType", MapLineType);
    s.WriteInteger("MinInterval", MinInterval);
    s.WriteInteger("FontHeight", FontHeight);
    s.WriteInteger("Stopping", Stopping);
    s.WriteInteger("StoppingTime", StoppingTime);
    s.WriteInteger("NotWorkingTime", NotWorkingTime);
    // The time writes throw if the field is infinite or not a number. Values loaded by
    // SetCompParams cannot be, since ReadNumber refuses those.
    s.WriteDateTime("WorkTimeFrom", WorkTimeFrom);
    s.WriteDateTime("WorkTimeTo", WorkTimeTo);
    s.WriteInteger("Weekend", Weekend);
    s.WriteInteger("Holiday", Holiday);
    s.WriteBool("CaseSense", CaseSense);
    s.WriteBool("Circled", Circled);
    s.WriteInteger("SearchAllWords", SearchAllWords);
    s.WriteInteger("SearchFullWord", SearchFullWord);
    s.WriteInteger("SearchStartType", SearchStartType);
    s.WriteInteger("SearchResult", SearchResult);
    return s.GetText();
}

namespace {

// Minutes are padded to two digits and hours are not: 0.375 gives "9 часов 00 минут". Seconds and
// milliseconds are decoded but left out, without rounding the minutes up.
UnicodeString TimePart(TDateTime value)
{
    int h, m, sec, ms;
    DecodeTime(value, h, m, sec, ms);
    return QString::number(h) + QStringLiteral(" часов") + (m < 10 ? QStringLiteral(" 0") : QStringLiteral(" "))
           + QString::number(m) + QStringLiteral(" минут");
}

}  // namespace

// With the default times the text is "с 9 часов 00 минут до 18 часов 00 минут".
UnicodeString TCSettings::WorkingTimeStr() const
{
    return QStringLiteral("с ") + TimePart(WorkTimeFrom) + QStringLiteral(" до ") + TimePart(WorkTimeTo);
}
