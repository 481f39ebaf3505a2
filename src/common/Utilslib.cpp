/*
 * Collects mostly independent helpers for distances, text and markup, byte encodings, check lists,
 * registry values and a few system calls. Nearly all of them keep nothing between calls; the
 * exception is the clock setter, which SetSystemClockSetter stores and SetWindowsTime consults
 * before it falls back to clock_settime. The registry functions share one path, opening the key
 * and then reading or writing the value, but the free ones swallow an Exception while the TRegUtil
 * methods let it through. The functions for the last error read errno, so they belong directly
 * after the failing call, before other calls can overwrite it.
 */
#include "common/Utilslib.h"

#include "common/Gadget.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/SysError.h"

#include <QFile>
#include <grp.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

double GetEarthDistance(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double Pi = 3.141592653589793;
    constexpr long double OneBy180 = 1.0L / 180.0L;
    // worked out in extended precision, kept as double
    auto rad = [](double deg) { return double((long double)deg * Pi * OneBy180); };
    const double f1 = rad(lat1), l1 = rad(lon1), f2 = rad(lat2), l2 = rad(lon2);
    const double dPhi = std::fabs(f1 - f2);
    // Longitudes need no wrapping at the 180 degree meridian, because the sine of half the
    // difference is squared: 179 and -179 differ by 358 degrees, and the squared sine of 179
    // degrees equals that of 1 degree.
    const double dLambda = std::fabs(l1 - l2);
    // From (0, 0) to (0, 90) the first term is 0 and the second is 0.5; the arcsine of its root is
    // pi/4, doubled pi/2, and times 6371 that gives about 10007.5 km.
    const double h = std::pow(std::sin(dPhi / 2), 2)
                     + std::cos(f1) * std::cos(f2) * std::pow(std::sin(dLambda / 2), 2);
    // Rounding may push h just past 1 (antipodal points) or, for latitudes beyond +-90 from a
    // faulty device, just below 0; asin and sqrt would give NaN there.
    return std::fabs(6371.0 * (2.0 * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)))));
}

UnicodeString FormatTagText(const UnicodeString& colour, const UnicodeString& text, const TFont* font)
{
    const bool b = font && font->Has(fsBold);
    const bool i = font && font->Has(fsItalic);
    const bool u = font && font->Has(fsUnderline);
    UnicodeString s;
    if (b)
        s += QStringLiteral("<b>");
    if (i)
        s += QStringLiteral("<i>");
    if (u)
        s += QStringLiteral("<u>");
    s += QStringLiteral("<COLOR=") + colour + u'>' + text;
    if (u)
        s += QStringLiteral("</u>");
    if (i)
        s += QStringLiteral("</i>");
    if (b)
        s += QStringLiteral("</b>");
    return s;
}

UnicodeString FormatTagTextColor(TColor colour, const UnicodeString& text, const TFont* font)
{
    return FormatTagText(QString::number(colour), text, font);
}

Extended StringToFloat(const UnicodeString& text)
{
    return StrToFloatAnySep(text);
}

UnicodeString FloatToString(Extended value, const UnicodeString& format)
{
    return FloatToStrDot(format, value);
}

UnicodeString ErrorToText(int code, bool keepLineEnd)
{
    return GetSysErrorText(code, keepLineEnd);
}

UnicodeString LastTextError(bool keepLineEnd)
{
    return ErrorToText(LastSysError(), keepLineEnd);
}

UnicodeString WSALastTextError()
{
    return ErrorToText(LastSysError(), true);
}

namespace {
// Substrings of length len of `from` (each start position) and how many of them occur in `in`.
void CountSubstrings(const char* from, size_t fromLen, const char* in, size_t inLen, size_t len,
                     long long& total, long long& found)
{
    // The bound is written as a sum because the sizes are unsigned: fromLen - len would wrap round
    // for a len above fromLen. A substring that occurs twice in `from` is counted at both
    // positions.
    for (size_t p = 0; p + len <= fromLen; ++p) {
        ++total;
        for (size_t q = 0; q + len <= inLen; ++q) {
            if (std::memcmp(from + p, in + q, len) == 0) {
                ++found;
                // One hit settles this start position; counting further hits could push found
                // above total and the share above 1.
                break;
            }
        }
    }
}
}

Extended Similarity(int maxLength, const char* a, const char* b)
{
    if (maxLength <= 0 || !a || !b)
        return 0;
    const size_t la = std::strlen(a), lb = std::strlen(b);
    long long total = 0, found = 0;
    // Lengths beyond the shorter string are left out, so they do not lower the result. For "ab"
    // and "abc" with maxLength 2, length 1 finds 4 of 5 substrings and length 2 finds 2 of 3,
    // giving 6/8 = 0.75. The comparison is by bytes, so a multi-byte character counts as several
    // units.
    for (size_t len = 1; len <= size_t(maxLength) && len <= la && len <= lb; ++len) {
        CountSubstrings(b, lb, a, la, len, total, found);
        CountSubstrings(a, la, b, lb, len, total, found);
    }
    // total stays 0 when either string is empty, so two empty strings also give 0, not 1.
    return total == 0 ? Extended(0) : Extended(found) / Extended(total);
}

bool LikeText(const char* text, const char* pattern)
{
    // The rule is recursive (a "*" either ends here or takes one more character), which costs
    // exponential time on runs of stars. The same rule is run here as a set of pattern positions
    // advanced over the text once: time proportional to text length times pattern length.
    if (!text)
        return false;
    // A null pattern accepts every non-null text, whereas an empty pattern accepts only an empty
    // text.
    if (!pattern)
        return true;
    const size_t n = std::strlen(text), m = std::strlen(pattern);
    // Only a single star stands for nothing here, so "**" does not match an empty text; the final
    // return applies the same rule to what is left of the pattern.
    if (n == 0)
        return m == 0 || (m == 1 && pattern[0] == '*');
    // live[j] set means that the pattern from position j on may still match the text from the
    // current character on. The extra slot m stands for a pattern that is used up. Matching "abc"
    // with "a*c" goes from {0} to {1} after "a", to {1} after "b" and to {1, 3} after "c", and 3
    // is the end of the pattern.
    std::vector<char> live(m + 1, 0), next(m + 1, 0);
    // With text left: a lone "*" left matches the rest; a "*" also lets the next position try.
    auto close = [&](std::vector<char>& set) {
        // The ascending order matters: a position set at j + 1 is looked at in the very next step,
        // so one pass carries through several stars in a row.
        for (size_t j = 0; j < m; ++j) {
            if (!set[j] || pattern[j] != '*')
                continue;
            if (j == m - 1)
                return true;
            set[j + 1] = 1;
        }
        return false;
    };
    live[0] = 1;
    for (size_t i = 0; i < n; ++i) {
        if (close(live))
            return true;
        // After the swap, next holds the positions of an earlier character, which must not leak
        // into this step.
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (size_t j = 0; j < m; ++j) {
            if (!live[j])
                continue;
            const char c = pattern[j];
            // The star takes this character and stays where it is. The case where it ends here was
            // already added by close as position j + 1.
            if (c == '*')
                next[j] = 1;
            else if (c == '?' || c == '_' || c == text[i])
                next[j + 1] = 1;
            else
                continue;
            any = true;
        }
        // With no position left, further text cannot bring one back.
        if (!any)
            return false;
        live.swap(next);
    }
    // The text is used up: only an empty rest of the pattern or a lone "*" matches nothing.
    return live[m] || (m > 0 && live[m - 1] && pattern[m - 1] == '*');
}

UnicodeString DelAllNoDigits(const UnicodeString& text)
{
    UnicodeString s;
    // Compares with the ASCII digits only, so digits of other scripts are dropped as well.
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            s += c;
    return s;
}

UnicodeString DelLastSlash(const UnicodeString& text)
{
    // Takes off one backslash at most, and a final "/" stays.
    return text.endsWith(u'\\') ? text.left(text.size() - 1) : text;
}

UnicodeString ShortGeoLabelToFull(const UnicodeString& abbreviation)
{
    static const struct {
        const char16_t* shortName;
        const char16_t* fullName;
    } table[] = {
        {u"б-р", u"бульвар"}, {u"высел", u"выселок"}, {u"гск", u"гаражно-строительный кооператив"},
        {u"д", u"деревня"}, {u"днп", u"дачное некоммерческое партнерство"}, {u"дор", u"дорога"},
        {u"жт", u""}, {u"кв-л", u"квартал"}, {u"км", u"километр"},
        {u"лпх", u"личное подсобное хозяйство"}, {u"м", u""}, {u"мкр", u"микрорайон"},
        {u"н/п", u"населенный пункт"}, {u"наб", u"набережная"}, {u"нп", u"населенный пункт"},
        {u"п", u"поселок"}, {u"п/о", u""}, {u"п/р", u""}, {u"п/ст", u"полустанок"},
        {u"пер", u"переулок"}, {u"пл", u"площадь"}, {u"пл-ка", u"площадка"}, {u"платф", u"платформа"},
        {u"пр-кт", u"проспект"}, {u"рзд", u"разъезд"}, {u"с", u"село"}, {u"сл", u""},
        {u"снт", u"садоводческое некоммерческое товарищество"}, {u"ст", u"станица"},
        {u"стр", u"строение"}, {u"тер", u"территория"}, {u"туп", u"тупик"}, {u"ул", u"улица"},
        {u"уч-к", u"участок"}, {u"ф/х", u"фермерское хозяйство"}, {u"х", u"хлзяйство"}, {u"ш", u"шоссе"},
    };
    // Holds the row count fixed, so adding or removing a row means changing this number too.
    static_assert(std::size(table) == 37);
    // The short names in the table are lower case, so lowering the input makes the lookup ignore
    // case. The whole string must match: "УЛ" is found, but "ул." with its dot is not and comes
    // back as "ул.".
    const UnicodeString key = abbreviation.toLower();
    for (const auto& e : table)
        if (key == QString::fromUtf16(e.shortName))
            return QString::fromUtf16(e.fullName);
    return key;
}

int HexStringToBin(const UnicodeString& text, std::uint8_t* buffer, int maxCount)
{
    auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= u'0' && u <= u'9' ? u - u'0'
             : u >= u'a' && u <= u'f' ? u - u'a' + 10
             : u >= u'A' && u <= u'F' ? u - u'A' + 10 : -1;
    };
    int i = 0;
    // Needs two more characters for each byte, so an odd last digit is ignored: "1A2" writes the
    // byte 0x1A and returns 1.
    for (; i < maxCount && 2 * i + 2 <= text.size(); ++i) {
        const int hi = hex(text[2 * i]);
        const int lo = hex(text[2 * i + 1]);
        // Bytes written before the bad pair stay in the buffer; the returned count tells the
        // caller how many are valid.
        if (hi < 0 || lo < 0)
            break;
        buffer[i] = std::uint8_t(hi << 4 | lo);
    }
    return i;
}

AnsiString Base64Encode(const std::uint8_t* bytes, unsigned count, bool urlSafe)
{
    const char* alphabet = urlSafe
        ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
        : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    AnsiString out;
    // Rounds up to whole groups of three bytes with four characters each: 4 bytes give 6 / 3 * 4 =
    // 8 characters.
    out.reserve((count + 2) / 3 * 4);
    for (unsigned i = 0; i < count; i += 3) {
        const unsigned n = count - i < 3 ? count - i : 3;
        // Up to three bytes are packed from the top of a 24-bit group and read back as four 6-bit
        // indices, with "=" for an index that has no byte behind it. The single byte 0xFF gives
        // the indices 63 and 48, so "/w==", or "_w==" in the URL form, which keeps the padding.
        std::uint32_t group = std::uint32_t(bytes[i]) << 16;
        if (n > 1)
            group |= std::uint32_t(bytes[i + 1]) << 8;
        if (n > 2)
            group |= bytes[i + 2];
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += n > 1 ? alphabet[(group >> 6) & 63] : '=';
        out += n > 2 ? alphabet[group & 63] : '=';
    }
    return out;
}

UnicodeString IntToIPAddressString(std::uint32_t address)
{
    std::uint8_t b[4];
    std::memcpy(b, &address, 4);   // network order: the first octet comes first in memory
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

UnicodeString CheckListBoxToString(const ICheckList& list)
{
    UnicodeString s;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Checked(i))
            AppendIntToList(s, list.ItemValue(i));
    return s;
}

void CheckListBoxFromString(ICheckList& list, const UnicodeString& text)
{
    // Clearing first makes the text the complete new state; items checked before do not survive
    // unless it names them.
    for (int i = 0; i < list.Count(); ++i)
        list.SetChecked(i, false);
    QString normal = text;
    normal.replace(u',', u' ');
    for (const QString& part : normal.split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        int value = part.toInt(&ok);
        // A part that is not an integer counts as 0 and therefore checks the first item whose
        // value is 0, if there is one.
        if (!ok)
            value = 0;
        for (int i = 0; i < list.Count(); ++i) {
            if (list.ItemValue(i) == value) {
                list.SetChecked(i, true);
                // When several items carry the same value, only the first is checked.
                break;
            }
        }
    }
}

UnicodeString TTypeUOO::GetName() const
{
    static const struct {
        std::uint32_t code;
        const char16_t* name;
    } models[] = {
        {1, u"МА-1"}, {2, u"МА-2"}, {11, u"МА-GSM 11"}, {12, u"МА-GSM 12"},
        {21, u"МА-GPRS 21"}, {22, u"МА-GPRS 22"}, {23, u"МА-GPRS 23"}, {24, u"МА-GPRS 24"},
        {31, u"МА-Трек 31"}, {41, u"МА-OBD 41"}, {42, u"МА-OBD 42"}, {43, u"МА-OBD 43"},
        {51, u"МА-Спутник 51"}, {61, u"МА-Мини 61"}, {71, u"МА-Универсал 71"},
    };
    for (const auto& m : models)
        if (m.code == Code)
            return QString::fromUtf16(m.name);
    return QStringLiteral("? ? ?");
}

// ---- Registry values ----

void SaveIntParam(const UnicodeString& key, const UnicodeString& name, int value, THKey root)
{
    try {
        TRegistry reg;
        reg.RootKey = root;
        if (reg.OpenKey(key, true))
            reg.WriteInteger(name, value);
    } catch (const Exception&) {
    }
}

void SaveStrParam(const UnicodeString& key, const UnicodeString& name, const UnicodeString& value, THKey root)
{
    try {
        TRegistry reg;
        reg.RootKey = root;
        if (reg.OpenKey(key, true))
            reg.WriteString(name, value);
    } catch (const Exception&) {
    }
}

int GetIntParam(const UnicodeString& key, const UnicodeString& name, int defaultValue, THKey root)
{
    try {
        TRegistry reg;
        reg.RootKey = root;
        // Opened without the create flag, so reading never adds a key. A key that does not open, a
        // missing value and a caught error all end at the default below.
        if (reg.OpenKey(key, false) && reg.ValueExists(name))
            return reg.ReadInteger(name);
    } catch (const Exception&) {
    }
    return defaultValue;
}

UnicodeString GetStrParam(const UnicodeString& key, const UnicodeString& name, const UnicodeString& defaultValue,
                          THKey root)
{
    try {
        TRegistry reg;
        reg.RootKey = root;
        if (reg.OpenKey(key, false) && reg.ValueExists(name))
            return reg.ReadString(name);
    } catch (const Exception&) {
    }
    return defaultValue;
}

void TRegUtil::SaveIntParam(const UnicodeString& name, int value) const
{
    // RootKey is not set here, so the key is looked up below the root a new TRegistry starts with.
    TRegistry reg;
    // OpenKey can also report failure by returning false; this turns it into an exception, so that
    // a write that was not kept cannot pass unnoticed.
    if (!reg.OpenKey(Key, true))
        throw ERegistryException("Не удалось открыть ключ " + Key);
    reg.WriteInteger(name, value);
}

void TRegUtil::SaveStrParam(const UnicodeString& name, const UnicodeString& value) const
{
    TRegistry reg;
    if (!reg.OpenKey(Key, true))
        throw ERegistryException("Не удалось открыть ключ " + Key);
    reg.WriteString(name, value);
}

int TRegUtil::GetIntParam(const UnicodeString& name, int defaultValue) const
{
    TRegistry reg;
    // Only a key that does not open or a missing value gives the default; an exception from the
    // read itself reaches the caller.
    if (reg.OpenKey(Key, false) && reg.ValueExists(name))
        return reg.ReadInteger(name);
    return defaultValue;
}

UnicodeString TRegUtil::GetStrParam(const UnicodeString& name, const UnicodeString& defaultValue) const
{
    TRegistry reg;
    if (reg.OpenKey(Key, false) && reg.ValueExists(name))
        return reg.ReadString(name);
    return defaultValue;
}

// ---- System ----

namespace {

std::function<bool(std::int64_t)>& clockSetter()
{
    // Created on first use, so it is ready even when a static initialiser elsewhere installs a
    // setter.
    static std::function<bool(std::int64_t)> setter;
    return setter;
}

bool setSystemClock(std::int64_t unixSeconds)
{
    timespec ts{};
    ts.tv_sec = time_t(unixSeconds);
    // Catches a time_t too narrow for the value, which would otherwise set the clock to a wrong
    // time.
    if (std::int64_t(ts.tv_sec) != unixSeconds)
        return false;
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}

} // namespace

bool CreateDirWithEveryoneAccess(const UnicodeString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    // mkdir also fails for a path that already exists, so the result is then false and the mode of
    // the existing folder is left alone.
    if (::mkdir(name.constData(), 02775) != 0)
        return false;
    // mkdir's mode passes through the umask; the set-group bit may be dropped as well.
    ::chmod(name.constData(), 02775);
    return true;
}

bool IsWin2000()
{
    return true;
}

bool IsAdminWindowsUser()
{
    if (::geteuid() == 0)
        return true;
    std::vector<gid_t> groups(64);
    int n = ::getgroups(int(groups.size()), groups.data());
    // getgroups fails when the user is in more groups than the 64 slots hold; a call with size 0
    // then returns the number needed.
    if (n < 0) {
        n = ::getgroups(0, nullptr);
        if (n <= 0)
            return false;
        groups.resize(size_t(n));
        n = ::getgroups(n, groups.data());
        if (n < 0)
            return false;
    }
    // Cuts off the unused slots. They hold 0, and an administrators' group with id 0 would
    // otherwise match every user.
    groups.resize(size_t(n));
    for (const char* admin : {"sudo", "wheel", "admin"})
        if (const group* g = ::getgrnam(admin))
            if (std::find(groups.begin(), groups.end(), g->gr_gid) != groups.end())
                return true;
    return false;
}

bool SetWindowsTime(TDateTime localTime)
{
    if (!std::isfinite(localTime))
        return false;
    const TDateTime utc = LocalToUTC(localTime);
    const qint64 ms = DateTimeToUnixMs(utc);
    // Rounds down to the whole second before 1970 too, where plain division would round toward
    // zero: -1 ms gives -1 and -1001 ms gives -2.
    const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const auto& setter = clockSetter();
    return setter ? setter(seconds) : setSystemClock(seconds);
}

void SetSystemClockSetter(std::function<bool(std::int64_t unixSeconds)> setter)
{
    clockSetter() = std::move(setter);
}
