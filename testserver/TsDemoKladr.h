#pragma once
// The demo address classifier: regions, the demo city Yaroslavl with its streets, a few entries that are
// no longer actual (actuality 51 and above, kept; 01 to 50, left out when read) and deleted rows.
// The classifier generator writes KLADR.DBF and STREET.DBF from these rows, and the demo addresses of
// the test server carry the street codes below, so that they resolve.
// Codes: SS RRR GGG PPP [UUUU] followed by two actuality digits. Texts in UTF-8.
#include <cstdint>

struct TTsKladrRow {
    const char* Code;
    const char* Name;
    const char* Socr;
    const char* Index;
    bool Deleted;
};

inline constexpr TTsKladrRow kTsKladrCities[] = {
    {"3700000000000", "Ивановская", "обл", "", false},
    {"3700000100000", "Иваново", "г", "153000", false},
    {"4400000000000", "Костромская", "обл", "", false},
    {"4400000100000", "Кострома", "г", "156000", false},
    {"7600000000000", "Ярославская", "обл", "", false},
    {"7600000100000", "Ярославль", "г", "150000", false},
    {"7600000200000", "Переславль-Залесский", "г", "152020", false},
    {"7600000300000", "Рыбинск", "г", "152900", false},
    {"7600000300051", "Щербаков", "г", "152900", false},      // the city's old name: not actual
    {"7601700000000", "Ярославский", "р-н", "", false},
    {"7601700002500", "Карабиха", "д", "150522", false},
    {"7601700002601", "Карабиха-1", "д", "150522", false},    // actuality 01: left out
    {"7601700003000", "Красные Ткачи", "п", "150540", true},  // deleted
    {"7700000000000", "Москва", "г", "", false},
    {"7800000000000", "Санкт-Петербург", "г", "", false},
    {"7800000000151", "Ленинград", "г", "", false},           // not actual
    {"7800000100000", "Зеленоград", "г", "", true},           // deleted
    {"9900000000051", "Байконур", "г", "468320", false},      // a subject that is not actual
};

inline constexpr TTsKladrRow kTsKladrStreets[] = {
    {"76000001000000100", "Свободы", "ул", "150000", false},
    {"76000001000000200", "Кирова", "ул", "150000", false},
    {"76000001000000201", "Кирова", "пер", "150000", false},   // actuality 01: left out
    {"76000001000000300", "Ленина", "пр-кт", "150003", false},
    {"76000001000000451", "Сталина", "ул", "150003", false},  // not actual
    {"76000001000000500", "Первомайская", "ул", "150000", true},  // deleted
    {"76000001000012300", "Советская", "ул", "150000", false},
    {"76000001000045600", "Московский", "пр-кт", "150030", false},
    {"76000001000078900", "Революционная", "ул", "", false},   // no postal index
    {"76000003000000100", "Крестовая", "ул", "152900", false},
    {"77000000000000100", "Тверская", "ул", "125009", false},
    {"78000000000000100", "Невский", "пр-кт", "191025", false},
};

// Street codes of the demo addresses (the 15 classifier digits).
inline constexpr int64_t kTsDemoStreetSovetskaya = 760000010000123LL;
inline constexpr int64_t kTsDemoStreetMoskovsky = 760000010000456LL;
