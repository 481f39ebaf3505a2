#pragma once
#include "platform/Strings.h"
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

class TDBFField;
class TDBFReader;

// One entry of the address classifier: a subject, district, city, locality or street.
class TDKladr {
public:
    int64_t Code = 0;
    UnicodeString Name;
    UnicodeString Socr;   // abbreviation of the kind ("г", "ул")
    UnicodeString Index;  // postal index
    int32_t IsSubject = 0;
    bool IsActual = false;

    // "Name Socr" when nameFirst, else "Socr Name".
    UnicodeString GetName(bool nameFirst) const;
};

using TKladrList = std::map<int64_t, TDKladr>;

// The Russian address classifier, read from KLADR.DBF (subjects to localities) and STREET.DBF (streets)
// in the folder ../KLADR/ beside the program's folder.
// A code has the decimal digits SS RRR GGG PPP UUUU: subject, district, city, locality, street.
class TTblDKladr {
public:
    static constexpr int KLADR_SUBJECT_LEN = 2;
    static constexpr int KLADR_CITY_LEN = 11;
    static constexpr int KLADR_STREET_LEN = 4;
    static constexpr int KLADR_ACTUAL_LEN = 2;
    static constexpr int KLADR_ACTUAL_DIVIDER = 100;
    static constexpr int64_t KLADR_SUBJECT_DIVIDER = 10000000000000LL;
    static constexpr int64_t KLADR_STREET_DIVIDER = 10000;
    static constexpr uint32_t MOSCOW_REGION_CODE = 77;
    static constexpr uint32_t PETERSBURG_REGION_CODE = 78;

    TTblDKladr();
    ~TTblDKladr();
    TTblDKladr(const TTblDKladr&) = delete;
    TTblDKladr& operator=(const TTblDKladr&) = delete;

    void Clear();
    void ReadCity();
    void ReadStreet(int64_t code);
    void ReadStreet(const std::set<int64_t>& cityCodes);

    const TDKladr& GetCity(int64_t code);
    const TDKladr& GetStreet(int64_t code);
    UnicodeString GetAddress(int64_t code, bool withIndex);

    // Each fills items with one entry per line, the partial code as the object, and returns the text
    // of the item that code designates (empty when none).
    UnicodeString FillSubjects(TStrings* items, int64_t code, bool onlyActual);
    UnicodeString FillCities(uint32_t subject, TStrings* items, int64_t code, bool onlyActual);
    UnicodeString FillStreets(uint32_t subject, uint32_t city, TStrings* items, int64_t code, bool onlyActual);

    static int64_t GetCityCode(int64_t code) { return code / KLADR_STREET_DIVIDER * KLADR_STREET_DIVIDER; }
    static int64_t GetSubjectCode(int64_t code) { return code / KLADR_SUBJECT_DIVIDER * KLADR_SUBJECT_DIVIDER; }
    static bool IsSubjectCity(int64_t code) { return code % KLADR_SUBJECT_DIVIDER == 0; }
    static bool OnThisSubject(int64_t a, int64_t b) { return GetSubjectCode(a) == GetSubjectCode(b); }
    static bool IsSpecialSubjectCity(uint32_t subject)
    {
        return subject == MOSCOW_REGION_CODE || subject == PETERSBURG_REGION_CODE;
    }
    static uint32_t GetPartialSubjectCode(int64_t code) { return uint32_t(code / KLADR_SUBJECT_DIVIDER); }
    static uint32_t GetPartialCityCode(int64_t code)
    {
        return uint32_t(code % KLADR_SUBJECT_DIVIDER / KLADR_STREET_DIVIDER);
    }
    static uint32_t GetPartialStreetCode(int64_t code) { return uint32_t(code % KLADR_STREET_DIVIDER); }
    static int64_t GetCodeAddress(uint32_t subject, uint32_t city, uint32_t street)
    {
        // Unsigned arithmetic: an absurd partial code wraps instead of overflowing.
        return int64_t(uint64_t(subject) * uint64_t(KLADR_SUBJECT_DIVIDER) +
                       uint64_t(city) * uint64_t(KLADR_STREET_DIVIDER) + street);
    }

    // The folder of the two files, ending with a separator: the program's folder + "/../KLADR/" unless set.
    UnicodeString Folder() const;
    void SetFolder(const UnicodeString& folder) { folder_ = folder; }

    bool CitiesLoaded = false;
    TKladrList Cities;
    std::map<int64_t, std::unique_ptr<TKladrList>> Streets;

private:
    // One kept row of a file as the reading loop hands it on.
    struct TRow {
        int64_t Number = 0;  // the classifier digits
        bool IsActual = false;
        const TDBFReader* Reader = nullptr;
        const TDBFField* Name = nullptr;
        const TDBFField* Socr = nullptr;
        const TDBFField* Index = nullptr;
        TDKladr Entry(int64_t code) const;
    };
    enum class TReadEnd { Done, Aborted, Failed };

    // Reads one file row by row under the progress window. Opening errors reach the caller; an error
    // inside the loop is shown as errorText and ends the loop with Failed.
    TReadEnd ReadFile(const UnicodeString& text, const UnicodeString& fileName, int digits,
                      const std::function<void(const TRow&)>& onRow, const UnicodeString& errorText);
    UnicodeString folder_;
};
