/*
 * Loads the two classifier files on first use and answers lookups, address texts and selection
 * lists from memory. ReadFile runs the shared row loop and hands each kept row to a callback,
 * which files it under its code in Cities or in a street list. Places are loaded in one pass,
 * streets just for the cities asked for, one list per city code in Streets. The getters and
 * fillers start the load they need, so callers need no preparatory call; a load that was aborted
 * or failed is tried again at the next request. Clear drops both caches.
 */
#include "domain/Kladr.h"

#include "domain/Dbfreader.h"
#include "platform/Exception.h"
#include "platform/Notice.h"
#include "platform/Splash.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <string_view>

namespace {

const char* const kCityFile = "KLADR.DBF";
const char* const kStreetFile = "STREET.DBF";
constexpr int kCityDigits = 11;
constexpr int kStreetDigits = 15;
// The abort check lets the event loop run, which costs far more than reading a row: it runs on the
// first row and then once every so many rows, still many times a second.
constexpr int32_t kAbortCheckRows = 64;

UnicodeString ProgramFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Qt can give the program's folder only once an application object exists. Before that, the
    // Linux link to the running executable is resolved and its directory is taken.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// Decimal integer with an optional sign, as the class library's integer conversion reads it.
int ParseActuality(const AnsiString& text)
{
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // Empty text and a lone sign are errors here, not zero. ReadFile passes at most two
    // characters, so the value below cannot overflow.
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw Exception(UnicodeString("'") + UnicodeString::fromLatin1(text.data(), qsizetype(text.size())) +
                        "' is not a valid integer value");
    int value = 0;
    for (char c : s)
        value = value * 10 + (c - '0');
    return negative ? -value : value;
}

// The classifier digits; false when they are no number.
bool ParseDigits(std::string_view s, int64_t& value)
{
    if (s.empty())
        return false;
    // The callers' limit of 15 digits keeps the value far inside 64 bits; there is no overflow
    // check for longer text.
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Clears items and brackets their fill, so that the list announces one change, also when it raises.
class TFillGuard {
public:
    explicit TFillGuard(TStrings* items) : items_(items)
    {
        items_->BeginUpdate();
        items_->Clear();
    }
    ~TFillGuard() { items_->EndUpdate(); }
    TFillGuard(const TFillGuard&) = delete;
    TFillGuard& operator=(const TFillGuard&) = delete;

private:
    TStrings* items_;
};

} // namespace

UnicodeString TDKladr::GetName(bool nameFirst) const
{
    return nameFirst ? Name + u' ' + Socr : Socr + u' ' + Name;
}

// Reads the texts from the row the reader stands on, so it has to be called inside the row
// callback, before the loop moves on. IsSubject keeps its default of 0, and ReadCity sets it
// afterwards.
TDKladr TTblDKladr::TRow::Entry(int64_t code) const
{
    TDKladr e;
    e.Code = code;
    e.Name = Reader->GetString(Name);
    e.Socr = Reader->GetString(Socr);
    e.Index = Reader->GetString(Index);
    e.IsActual = IsActual;
    return e;
}

TTblDKladr::TTblDKladr() = default;

TTblDKladr::~TTblDKladr() { Clear(); }

// Destroys the entries themselves: references obtained earlier from GetCity or GetStreet dangle
// after this call.
void TTblDKladr::Clear()
{
    Streets.clear();
    Cities.clear();
    CitiesLoaded = false;
}

UnicodeString TTblDKladr::Folder() const
{
    if (!folder_.isEmpty())
        return folder_;
    return ProgramFolder() + QStringLiteral("/../KLADR/");
}

TTblDKladr::TReadEnd TTblDKladr::ReadFile(const UnicodeString& text, const UnicodeString& fileName, int digits,
                                          const std::function<void(const TRow&)>& onRow,
                                          const UnicodeString& errorText)
{
    TSplash splash(text, sfAbortButton | sfProgressBar);
    splash.SetProgress(0);
    const UnicodeString path = Folder() + fileName;
    TDBFReader reader;
    reader.Open(path, true);
    try {
        const TDBFField* code = reader.FieldByName(QStringLiteral("CODE"));
        TRow row;
        row.Reader = &reader;
        row.Name = reader.FieldByName(QStringLiteral("NAME"));
        row.Socr = reader.FieldByName(QStringLiteral("SOCR"));
        row.Index = reader.FieldByName(QStringLiteral("INDEX"));
        // A file of fewer than 100 rows still moves the bar, one step per row.
        const int32_t step = std::max<int32_t>(1, reader.RecordCount / 100);
        int32_t done = 0;
        int32_t shown = 0;
        while (reader.RecNo < reader.RecordCount) {
            if (done % kAbortCheckRows == 0 && splash.CheckAbort(caoSplashOnly)) {
                splash.Hide();
                return TReadEnd::Aborted;
            }
            ++done;
            if (done / step > shown) {
                ++shown;
                splash.SetProgress(shown);
            }
            const AnsiString codeText = reader.GetAnsiString(code);
            // The two characters behind the classifier digits hold the actuality. A city code
            // "7700000000000" splits into the 11 digits 77000000000 and "00". A code with nothing
            // behind its digits gives empty text, which raises in the parser and ends the whole
            // read.
            const AnsiString actualText =
                codeText.size() > size_t(digits) ? codeText.substr(size_t(digits), 2) : AnsiString();
            const int actuality = ParseActuality(actualText);
            // Rows marked 1 to 50 are dropped before their digits are even parsed. 0 is kept as
            // actual; anything else, such as 51, is kept but marked not actual, so that the
            // fillers can leave it out on request.
            if (actuality < 1 || actuality > 50) {
                if (!ParseDigits(std::string_view(codeText).substr(0, size_t(digits)), row.Number))
                    throw Exception(QStringLiteral("Ошибка в файле ") + path);
                row.IsActual = actuality == 0;
                onRow(row);
            }
            reader.Next();
        }
    } catch (const Exception&) {
        ShowNotice(errorText, IDI_HAND);
        return TReadEnd::Failed;
    }
    return TReadEnd::Done;
}

// After an abort or an error the cities read so far stay in the map while the flag stays false.
// The caller goes on with that partial map, and the next request reads from the start, overwriting
// equal codes.
void TTblDKladr::ReadCity()
{
    if (CitiesLoaded)
        return;
    const TReadEnd end = ReadFile(
        QStringLiteral("Загрузка списка городов..."), kCityFile, kCityDigits,
        [this](const TRow& row) {
            // City rows carry no street digits, so four zeros are appended to make both files'
            // codes comparable: 77000000000 becomes 770000000000000. Such a code, with nothing but
            // zeros after the subject digits, marks the subject itself.
            TDKladr entry = row.Entry(row.Number * KLADR_STREET_DIVIDER);
            entry.IsSubject = IsSubjectCity(entry.Code) ? 1 : 0;
            // Files are ordered by code: the end is the usual place.
            Cities.insert_or_assign(Cities.end(), entry.Code, std::move(entry));
        },
        QStringLiteral("Произошла ошибка при загрузке списка городов"));
    CitiesLoaded = end == TReadEnd::Done;
}

// Accepts a street code as well as a city code, as both are reduced to the city. A city without
// streets gets an empty list after a full read, which spares reading the file again for it.
void TTblDKladr::ReadStreet(int64_t code)
{
    if (!CitiesLoaded)
        ReadCity();
    TSplash splash(QStringLiteral("Загрузка списка улиц..."), sfAbortButton | sfProgressBar);
    splash.SetProgress(0);
    const int64_t city = GetCityCode(code);
    if (Streets.count(city)) {
        splash.Hide();
        return;
    }
    auto list = std::make_unique<TKladrList>();
    const TReadEnd end = ReadFile(
        QStringLiteral("Загрузка списка улиц..."), kStreetFile, kStreetDigits,
        [&](const TRow& row) {
            // A street row already has all 15 digits, so its number serves as the full code
            // unchanged.
            if (GetCityCode(row.Number) == city)
                list->insert_or_assign(list->end(), row.Number, row.Entry(row.Number));
        },
        QStringLiteral("Произошла ошибка при загрузке списка улиц: ") + QString::number(code));
    // A list cut short by an abort or an error is not kept: the next use reads the file again.
    if (end == TReadEnd::Done)
        Streets.emplace(city, std::move(list));
}

// Loads several cities in one pass over the street file. The codes must have zero street digits,
// because they are compared unreduced with the city part of each row. A city for which no row is
// found gets no entry in Streets.
void TTblDKladr::ReadStreet(const std::set<int64_t>& cityCodes)
{
    if (cityCodes.empty())
        return;
    if (!CitiesLoaded)
        ReadCity();
    TSplash splash(QStringLiteral("Загрузка списка улиц..."), sfAbortButton | sfProgressBar);
    splash.SetProgress(0);
    std::set<int64_t> wanted;
    for (int64_t c : cityCodes)
        if (!Streets.count(c))
            wanted.insert(c);
    if (!wanted.empty()) {
        // Lists are gathered apart from the cache and moved into it only after a complete read, so
        // a partial list never looks like a loaded one.
        std::map<int64_t, std::unique_ptr<TKladrList>> read;
        const TReadEnd end = ReadFile(
            QStringLiteral("Загрузка списка улиц..."), kStreetFile, kStreetDigits,
            [&](const TRow& row) {
                const int64_t city = GetCityCode(row.Number);
                if (!wanted.count(city))
                    return;
                auto& list = read[city];
                if (!list)
                    list = std::make_unique<TKladrList>();
                list->insert_or_assign(list->end(), row.Number, row.Entry(row.Number));
            },
            QStringLiteral("Произошла ошибка при загрузке списка улиц"));
        if (end == TReadEnd::Done)
            for (auto& [city, list] : read)
                Streets.emplace(city, std::move(list));
    }
    splash.Hide();
}

// Any code within the city will do, as the street digits are cut off. The reference points into
// Cities and lasts until Clear.
const TDKladr& TTblDKladr::GetCity(int64_t code)
{
    if (!CitiesLoaded)
        ReadCity();
    const int64_t city = GetCityCode(code);
    auto it = Cities.find(city);
    if (it == Cities.end())
        throw Exception(QStringLiteral("Объект с кодом ") + QString::number(city) +
                        QStringLiteral(" не найден."));
    return it->second;
}

const TDKladr& TTblDKladr::GetStreet(int64_t code)
{
    const int64_t city = GetCityCode(code);
    // An aborted or failed read leaves no list, so the first exception below covers that case as
    // well as missing streets. An empty list leads to the second one.
    ReadStreet(city);
    auto list = Streets.find(city);
    if (list == Streets.end())
        throw Exception(QStringLiteral("Для объекта с кодом ") + QString::number(city) +
                        QStringLiteral(" улицы отсутствуют."));
    auto it = list->second->find(code);
    if (it == list->second->end())
        throw Exception(QStringLiteral("Улица с кодом ") + QString::number(code) +
                        QStringLiteral(" не найдена."));
    return it->second;
}

// Builds "123456 г Москва, ул Мира", or the same without the leading index, which is the street's.
// A code whose street or city is not found raises instead of giving a partial address.
UnicodeString TTblDKladr::GetAddress(int64_t code, bool withIndex)
{
    if (!CitiesLoaded)
        ReadCity();
    const TDKladr& street = GetStreet(code);
    const TDKladr& city = GetCity(code);
    UnicodeString text;
    if (withIndex)
        text += street.Index;
    if (!text.isEmpty())
        text += u' ';
    text += city.GetName(false);
    if (!text.isEmpty())
        text += QStringLiteral(", ");
    text += street.GetName(false);
    return text;
}

UnicodeString TTblDKladr::FillSubjects(TStrings* items, int64_t code, bool onlyActual)
{
    if (!CitiesLoaded)
        ReadCity();
    TSplash splash(QStringLiteral("Получение списка регионов..."), 0);
    UnicodeString result;
    TFillGuard fill(items);
    for (const auto& [key, entry] : Cities) {
        if (entry.IsSubject != 1 || (onlyActual && !entry.IsActual))
            continue;
        const UnicodeString text = entry.GetName(true);
        items->AddObject(text, GetPartialSubjectCode(entry.Code));
        // Only the subject digits are compared, so a city or street code selects its region too.
        if (code != 0 && OnThisSubject(code, entry.Code))
            result = text;
    }
    return result;
}

UnicodeString TTblDKladr::FillCities(uint32_t subject, TStrings* items, int64_t code, bool onlyActual)
{
    if (!CitiesLoaded)
        ReadCity();
    TSplash splash(QStringLiteral("Получение списка городов..."), 0);
    // A street code thus selects the city it belongs to.
    if (code != 0)
        code = GetCityCode(code);
    const int64_t subjectCode = GetCodeAddress(subject, 0, 0);
    UnicodeString result;
    TFillGuard fill(items);
    // Subjects 77 and 78 are cities themselves, so their own entry is offered first, with partial
    // code 0. It is listed even when not actual, and GetCity raises if it is absent, after the
    // list has been cleared.
    if (IsSpecialSubjectCity(subject)) {
        const TDKladr& own = GetCity(subjectCode);
        const UnicodeString text = own.GetName(true);
        items->AddObject(text, GetPartialCityCode(own.Code));
        if (code != 0 && GetCityCode(own.Code) == code)
            result = text;
    }
    // The subject's entries are one run of the ordered map.
    for (auto it = Cities.lower_bound(subjectCode); it != Cities.end() && OnThisSubject(it->first, subjectCode);
         ++it) {
        const TDKladr& entry = it->second;
        // The run begins with the subject's own entry; skipping it keeps the regions out of the
        // city list and avoids a second line for 77 and 78.
        if (entry.IsSubject == 1 || (onlyActual && !entry.IsActual))
            continue;
        const UnicodeString text = entry.GetName(true);
        items->AddObject(text, GetPartialCityCode(entry.Code));
        if (code != 0 && GetCityCode(entry.Code) == code)
            result = text;
    }
    return result;
}

UnicodeString TTblDKladr::FillStreets(uint32_t subject, uint32_t city, TStrings* items, int64_t code,
                                      bool onlyActual)
{
    // Subject 50 and partial city 1000001 give 500010000010000, the key under which the streets
    // are cached.
    const int64_t cityCode = GetCodeAddress(subject, city, 0);
    ReadStreet(cityCode);
    TSplash splash(QStringLiteral("Получение списка улиц..."), sfAbortButton);
    // From here on code holds the four street digits alone. A plain city code becomes 0 and
    // selects nothing.
    if (code != 0)
        code = GetPartialStreetCode(code);
    UnicodeString result;
    TFillGuard fill(items);
    auto list = Streets.find(cityCode);
    // Without a loaded list the items stay cleared and the result is empty; nothing is raised,
    // unlike in GetStreet.
    if (list == Streets.end())
        return result;
    for (const auto& [key, entry] : *list->second) {
        // An abort keeps the streets added so far, and the result may already be set.
        if (splash.CheckAbort(caoSplashOnly)) {
            splash.Hide();
            break;
        }
        if (onlyActual && !entry.IsActual)
            continue;
        const uint32_t object = GetPartialStreetCode(entry.Code);
        const UnicodeString text = entry.GetName(true);
        items->AddObject(text, object);
        if (code != 0 && code == object)
            result = text;
    }
    return result;
}
