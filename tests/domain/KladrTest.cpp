// The address classifier over small classifier files written from rows: what is kept, the lookups and
// their texts, the lists for the address dialog, progress and abort, and errors in the files.
#include "DbfFiles.h"
#include "FakeHosts.h"

#include "domain/Kladr.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <vector>

namespace {

// Only Exception is caught, so an error of another type still ends the test as a failure. The
// marker "<no error>" lets one comparison tell a wrong message from a call that did not throw.
QString Error(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// Text and attached object are joined in list order, so a single comparison covers the rows, their
// codes and their sequence.
QStringList Texts(const TStrings& items)
{
    QStringList out;
    for (int i = 0; i < items.Count(); ++i)
        out << QStringLiteral("%1=%2").arg(items.Strings(i)).arg(items.Objects(i));
    return out;
}

// A city code is 13 digits: two for the subject, nine for the place inside it and two for the
// state of the row. State 00 is an actual row and 51 an old one that is still kept. The first
// eleven digits followed by four zeros make the 15-digit key, so "7600000100000" becomes
// 760000010000000.
const std::vector<TTsKladrRow> kCities = {
    {"7600000000000", "Ярославская", "обл", "", false},
    {"7600000100000", "Ярославль", "г", "150999", false},
    {"7600000300000", "Рыбинск", "г", "152900", false},
    {"7600000300051", "Щербаков", "г", "", false},      // a later row, same code: replaces
    {"7601700000000", "Ярославский", "р-н", "", false},
    {"7601700002500", "Карабиха", "д", "150522", false},
    {"7601700002650", "Карабиха-1", "д", "", false},     // 50: left out
    {"7601700003000", "Красные Ткачи", "п", "", true},   // deleted
    {"7700000000000", "Москва", "г", "", false},
    {"7700000100001", "Зеленоград", "г", "", false},     // 01: left out
    {"7800000000051", "Санкт-Петербург", "г", "", false},
    {"9900000000000", "Байконур", "г", "", false},
};

// A street code is 17 digits: the eleven of its city, four for the street and two for the state.
// "76000001000000351" is street 3 of Ярославль in state 51, with the key 760000010000003.
const std::vector<TTsKladrRow> kStreets = {
    {"76000001000000100", "Свободы", "ул", "150000", false},
    {"76000001000000200", "Кирова", "ул", "150001", false},
    {"76000001000000201", "Кирова", "пер", "", false},  // left out
    {"76000001000000351", "Ленина", "пр-кт", "", false},
    {"76000001000000400", "Первомайская", "ул", "", true},
    {"76000001000000500", "Революционная", "ул", "", false},  // no index
    {"76000003000000100", "Крестовая", "ул", "152900", false},
    {"77000000000000100", "Тверская", "ул", "125009", false},
    {"99000000000000100", "Ракетная", "ул", "", false},
};

// Keys have 15 digits and the last four are the street. They are zero in a city key, so a street
// key is the city key plus the street number, and kYaroslavl + 5 is street 5.
constexpr int64_t kYaroslavl = 760000010000000LL;
constexpr int64_t kRybinsk = 760000030000000LL;
constexpr int64_t kSvobody = 760000010000001LL;

// Every test starts with both files freshly written and nothing loaded, because SetUp only sets
// the folder and the first lookup or read opens the files. kladr is the last member, so it is
// destroyed before the folder and the two fakes.
class KladrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteCities(kCities);
        WriteStreets(kStreets);
        kladr.SetFolder(folder.Path());
    }
    // Writing again changes only the file. Cities already loaded into kladr stay as they are until
    // Clear.
    void WriteCities(const std::vector<TTsKladrRow>& rows)
    {
        folder.Write("KLADR.DBF", KladrDbf(TKladrFile::Cities, rows));
    }
    void WriteStreets(const std::vector<TTsKladrRow>& rows)
    {
        folder.Write("STREET.DBF", KladrDbf(TKladrFile::Streets, rows));
    }

    TDbfFolder folder;
    TFakeProgress progress;
    TFakeNotices notices;
    TTblDKladr kladr;
};

// Twelve rows give eight entries: states 50 and 01 and the deleted row drop out, and Щербаков
// takes the key of Рыбинск.
TEST_F(KladrTest, CitiesKeepActualAndOldRowsButNotRenamedOrDeletedOnes)
{
    kladr.ReadCity();
    ASSERT_TRUE(kladr.CitiesLoaded);
    QStringList kept;
    // The map is walked in key order, so the expected list also fixes the order. An empty index
    // leaves two spaces before the "s". Щербаков has none, which shows that the later row replaces
    // the whole entry and does not inherit 152900.
    for (const auto& [code, e] : kladr.Cities)
        kept << QStringLiteral("%1 %2 %3 s%4 a%5").arg(code).arg(e.GetName(true), e.Index).arg(e.IsSubject)
                    .arg(int(e.IsActual));
    EXPECT_EQ(kept, (QStringList{
        "760000000000000 Ярославская обл  s1 a1",
        "760000010000000 Ярославль г 150999 s0 a1",
        "760000030000000 Щербаков г  s0 a0",
        "760170000000000 Ярославский р-н  s0 a1",
        "760170000250000 Карабиха д 150522 s0 a1",
        "770000000000000 Москва г  s1 a1",
        "780000000000000 Санкт-Петербург г  s1 a0",
        "990000000000000 Байконур г  s1 a1",
    }));
    EXPECT_EQ(progress.Shown.front(), QStringLiteral("Загрузка списка городов..."));
    EXPECT_EQ(progress.Flags.front(), sfAbortButton | sfProgressBar);
    EXPECT_FALSE(progress.visible);
    EXPECT_TRUE(notices.Texts.empty());

    // Read once: a second call does not open the file.
    folder.Remove("KLADR.DBF");
    // A missing file makes a read throw, so this call can only pass if the loaded flag stops it
    // before the file is opened.
    kladr.ReadCity();
    EXPECT_EQ(kladr.Cities.size(), 8u);
}

TEST_F(KladrTest, AddressTextAndLookupErrors)
{
    // Nothing was read before this call: GetAddress loads the cities and the streets of this city
    // by itself.
    EXPECT_EQ(kladr.GetAddress(kSvobody, true), QString::fromUtf8("150000 г Ярославль, ул Свободы"));
    EXPECT_EQ(kladr.GetAddress(kSvobody, false), QString::fromUtf8("г Ярославль, ул Свободы"));
    // The index comes from the street row alone. Революционная has none, and the 150999 of its
    // city is not used in its place.
    EXPECT_EQ(kladr.GetAddress(kYaroslavl + 5, true), QString::fromUtf8("г Ярославль, ул Революционная"));
    // A street in state 51 still resolves, so old addresses keep their text.
    EXPECT_EQ(kladr.GetAddress(kYaroslavl + 3, false), QString::fromUtf8("г Ярославль, пр-кт Ленина"));

    EXPECT_EQ(Error([&] { kladr.GetStreet(kYaroslavl + 4); }),  // deleted
              QStringLiteral("Улица с кодом 760000010000004 не найдена."));
    // A city without street rows gets an empty list: the street is "not found".
    EXPECT_EQ(Error([&] { kladr.GetAddress(760170000250001LL, false); }),
              QStringLiteral("Улица с кодом 760170000250001 не найдена."));
    // The single-code read stores an empty list for a city without streets. That list marks the
    // city as read, and at() would throw if it were absent.
    EXPECT_EQ(kladr.Streets.at(760170000250000LL)->size(), 0u);
    // A street whose city is not in KLADR.DBF.
    EXPECT_EQ(kladr.GetStreet(990000000000001LL).Name, QString::fromUtf8("Ракетная"));
    // GetCity drops the street part before it looks, so the message names 990000000010000 and not
    // the code that was passed.
    EXPECT_EQ(Error([&] { kladr.GetCity(990000000000001LL + 10000); }),
              QStringLiteral("Объект с кодом 990000000010000 не найден."));
    EXPECT_TRUE(notices.Texts.empty());
}

TEST_F(KladrTest, SubjectAndCityListsCarryPartialCodesAndSelectThePresetOne)
{
    // Counts the fills a control would show: one per outermost update bracket, none outside one.
    class TCountingStrings : public TStrings {
    public:
        // The base class lowers the count first, so zero here means the outermost bracket has just
        // closed. Nested brackets therefore count as one fill.
        void EndUpdate() override
        {
            TStrings::EndUpdate();
            if (UpdateCount() == 0)
                ++Shown;
        }
        int AddObject(const UnicodeString& text, intptr_t object) override
        {
            // The comparison adds 1 for a row that arrives while no bracket is open and 0
            // otherwise.
            Outside += UpdateCount() == 0;
            return TStrings::AddObject(text, object);
        }
        int Shown = 0;
        int Outside = 0;
    } items;
    items.Add(QStringLiteral("stale"));
    // The stale row was put in without a bracket, so the counter starts again before the measured
    // fill. The row itself must be gone from the first list.
    items.Outside = 0;

    // The preset may be a full street code: only its subject, 76, is compared with the entries.
    // The last argument limits the list to actual rows, so Санкт-Петербург, in state 51, is absent
    // here and appears in the next fill.
    EXPECT_EQ(kladr.FillSubjects(&items, kSvobody, true), QString::fromUtf8("Ярославская обл"));
    EXPECT_EQ(Texts(items), (QStringList{"Ярославская обл=76", "Москва г=77", "Байконур г=99"}));
    EXPECT_EQ(items.Shown, 1);
    EXPECT_EQ(items.Outside, 0);
    EXPECT_EQ(kladr.FillSubjects(&items, 780000000000000LL, false), QString::fromUtf8("Санкт-Петербург г"));
    EXPECT_EQ(items.Count(), 4);
    // Code 0 matches no subject, and the returned text is empty although the list is filled.
    EXPECT_EQ(kladr.FillSubjects(&items, 0, false), QString());
    EXPECT_EQ(progress.Shown.back(), QStringLiteral("Получение списка регионов..."));
    EXPECT_EQ(progress.Flags.back(), 0);

    // Each object is the nine-digit middle of the key: 760170000250000 gives 017000025, stored as
    // 17000025. The subject's own entry, whose middle is zero, is not listed for 76.
    EXPECT_EQ(kladr.FillCities(76, &items, kSvobody, true), QString::fromUtf8("Ярославль г"));
    EXPECT_EQ(Texts(items),
              (QStringList{"Ярославль г=1000", "Ярославский р-н=17000000", "Карабиха д=17000025"}));
    // Street 7 does not exist in this city, but only the city part is compared, so the old name is
    // still selected.
    EXPECT_EQ(kladr.FillCities(76, &items, kRybinsk + 7, false), QString::fromUtf8("Щербаков г"));
    EXPECT_EQ(items.Count(), 4);
    EXPECT_EQ(progress.Shown.back(), QStringLiteral("Получение списка городов..."));

    // A city of federal rank lists itself first, object 0, whatever its actuality.
    EXPECT_EQ(kladr.FillCities(77, &items, 770000000000000LL, true), QString::fromUtf8("Москва г"));
    EXPECT_EQ(Texts(items), QStringList{"Москва г=0"});
    // Санкт-Петербург is an old row and the list asks for actual ones, yet it is listed. With
    // preset 0 nothing is selected.
    EXPECT_EQ(kladr.FillCities(78, &items, 0, true), QString());
    EXPECT_EQ(Texts(items), QStringList{"Санкт-Петербург г=0"});
    EXPECT_EQ(kladr.FillCities(99, &items, 990000000000000LL, true), QString());  // not special
    EXPECT_EQ(items.Count(), 0);
    // Its own entry is required.
    WriteCities({{"7800000100000", "Зеленогорск", "г", "", false}});
    // The cities are still in memory from the fills above. Without Clear the new file, which has a
    // town of subject 78 but no entry for 78 itself, would not be read.
    kladr.Clear();
    EXPECT_EQ(Error([&] { kladr.FillCities(78, &items, 0, true); }),
              QStringLiteral("Объект с кодом 780000000000000 не найден."));
    // After the exception no update bracket may be left open, or a control showing these items
    // would stay frozen.
    EXPECT_EQ(items.UpdateCount(), 0);
}

TEST_F(KladrTest, StreetListSelectsByStreetPart)
{
    TStrings items;
    // Subject and city are passed as the partial codes that the two other fills store as objects,
    // here 76 and 1000. The objects of this list are the street numbers, and the preset is matched
    // by its last four digits.
    EXPECT_EQ(kladr.FillStreets(76, 1000, &items, kYaroslavl + 2, true), QString::fromUtf8("Кирова ул"));
    EXPECT_EQ(Texts(items), (QStringList{"Свободы ул=1", "Кирова ул=2", "Революционная ул=5"}));
    // With the actual-only flag off Ленина joins the list and can be selected. The row in state 01
    // and the deleted one stay out either way.
    EXPECT_EQ(kladr.FillStreets(76, 1000, &items, kYaroslavl + 3, false), QString::fromUtf8("Ленина пр-кт"));
    EXPECT_EQ(items.Count(), 4);
    // A code without a street part selects nothing.
    EXPECT_EQ(kladr.FillStreets(76, 1000, &items, kYaroslavl, false), QString());
    EXPECT_EQ(progress.Shown.back(), QStringLiteral("Получение списка улиц..."));
    // Filling the street list offers the abort button, unlike the region list, whose flags are 0.
    EXPECT_EQ(progress.Flags.back(), sfAbortButton);
    EXPECT_FALSE(progress.visible);
}

TEST_F(KladrTest, CodeArithmetic)
{
    const int64_t code = 123456789012345LL;  // 12 345 678 901 2345 with a two-digit subject 12
    // The street digits are set to zero, not cut off, so the result is still a 15-digit key. The
    // subject code likewise keeps 12 and clears the thirteen digits after it.
    EXPECT_EQ(TTblDKladr::GetCityCode(code), 123456789010000LL);
    EXPECT_EQ(TTblDKladr::GetSubjectCode(code), 120000000000000LL);
    EXPECT_EQ(TTblDKladr::GetPartialSubjectCode(code), 12u);
    EXPECT_EQ(TTblDKladr::GetPartialCityCode(code), 345678901u);
    EXPECT_EQ(TTblDKladr::GetPartialStreetCode(code), 2345u);
    // This is the way back from the three partial codes: 12 * 10^13 + 345678901 * 10^4 + 2345
    // gives the starting code.
    EXPECT_EQ(TTblDKladr::GetCodeAddress(12, 345678901, 2345), code);
    // A key is of subject rank when everything after its first two digits is zero. The next key
    // has 1 in the city part and fails.
    EXPECT_TRUE(TTblDKladr::IsSubjectCity(770000000000000LL));
    EXPECT_FALSE(TTblDKladr::IsSubjectCity(770000000010000LL));
    // Only the first two digits are compared, so the second code need not exist.
    EXPECT_TRUE(TTblDKladr::OnThisSubject(760000010000001LL, 769999999999999LL));
    EXPECT_FALSE(TTblDKladr::OnThisSubject(760000010000001LL, 770000000000000LL));
    EXPECT_TRUE(TTblDKladr::IsSpecialSubjectCity(77));
    EXPECT_TRUE(TTblDKladr::IsSpecialSubjectCity(78));
    EXPECT_FALSE(TTblDKladr::IsSpecialSubjectCity(76));
}

// n rows of one kind: codes prefix + a running number of the given width + "00".
class TManyRows {
public:
    // The width has to fill up the code: "76" with nine digits and the state makes 13 for a city,
    // and an eleven-digit city with four digits and the state makes 17 for a street. Numbers start
    // at 1, since 0 is the part that stands for the city or subject itself.
    TManyRows(const char* prefix, int width, int n, const char* name, const char* socr)
    {
        for (int i = 0; i < n; ++i)
            codes_.push_back(QStringLiteral("%1%2").arg(prefix).arg(i + 1, width, 10, QChar('0')).toStdString() +
                             "00");
        // Rows are built in a second loop, once codes_ has stopped growing. Growth can move the
        // strings, and a pointer taken earlier with c_str() would then dangle.
        for (const auto& c : codes_)
            rows_.push_back({c.c_str(), name, socr, "", false});
    }
    const std::vector<TTsKladrRow>& Rows() const { return rows_; }

private:
    std::vector<std::string> codes_;
    std::vector<TTsKladrRow> rows_;
};

TEST_F(KladrTest, ProgressMovesPerBlockAlsoForSmallFiles)
{
    kladr.ReadCity();  // 11 live rows: every row is a block
    // With fewer than 100 rows a hundredth of the file would be zero rows in whole numbers, so the
    // smallest block is one row. The deleted row brings no step.
    EXPECT_EQ(progress.Progress, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    const TManyRows streets("76000001000", 4, 250, "Улица", "ул");
    WriteStreets(streets.Rows());
    // The cities are loaded by now, so after this reset only the street read adds values.
    progress.Progress.clear();
    kladr.ReadStreet(kYaroslavl);
    // 250 rows in blocks of 2; values above 100 are the window's to clamp.
    ASSERT_EQ(progress.Progress.size(), 2u + 125u);
    EXPECT_EQ(progress.Progress[0], 0);
    EXPECT_EQ(progress.Progress[1], 0);
    EXPECT_EQ(progress.Progress.back(), 125);
    EXPECT_EQ(kladr.Streets.at(kYaroslavl)->size(), 250u);
}

TEST_F(KladrTest, AbortedReadsKeepNoStreetListAndLeaveCitiesUnloaded)
{
    // The abort button is looked at on the first row and then every 64 rows.
    const TManyRows cities("76", 9, 150, "Город", "г");
    WriteCities(cities.Rows());
    // The second look comes at row 65, so exactly 64 rows are in the map when the read stops.
    // CitiesLoaded stays false, which keeps this partial map from being taken for the whole file.
    progress.AbortAt = 2;
    kladr.ReadCity();
    EXPECT_FALSE(kladr.CitiesLoaded);
    EXPECT_EQ(kladr.Cities.size(), 64u);  // the rows read before the abort stay
    EXPECT_FALSE(progress.visible);
    EXPECT_EQ(progress.checks, 2);

    const TManyRows streets("76000001000", 4, 150, "Улица", "ул");
    WriteCities(kCities);
    WriteStreets(streets.Rows());
    progress.checks = 0;
    // The small city file costs one look. Street rows 1 and 65 cost the second and third, so the
    // abort falls inside the street file.
    progress.AbortAt = 1 + 2;  // the whole city file, then the 65th street row
    kladr.ReadStreet(kSvobody);
    EXPECT_TRUE(kladr.CitiesLoaded);
    // A stored list counts as fully read, so the 64 streets collected so far must be dropped.
    // Otherwise the remaining ones would be missing until Clear.
    EXPECT_EQ(kladr.Streets.count(kYaroslavl), 0u);
    EXPECT_TRUE(notices.Texts.empty());

    // The next use reads the file again and gets every street.
    progress.AbortAt = -1;
    TStrings items;
    kladr.FillStreets(76, 1000, &items, 0, false);
    EXPECT_EQ(items.Count(), 150);

    // Listing looks at the button before each entry; an abort keeps the items added so far.
    progress.checks = 0;
    // The streets are already loaded, so all looks belong to the listing. The third one comes
    // before the third entry and leaves two.
    progress.AbortAt = 3;
    kladr.FillStreets(76, 1000, &items, kYaroslavl + 3, false);
    EXPECT_EQ(Texts(items), (QStringList{"Улица ул=1", "Улица ул=2"}));
}

TEST_F(KladrTest, ErrorsInsideAFileAreShownAndKeepNothingPartial)
{
    std::vector<TTsKladrRow> streets = kStreets;
    // The bad row stands after two good streets of the same city, so there is a partial list to
    // throw away when its code fails to convert.
    streets.insert(streets.begin() + 2, {"760000010000003XX", "Плохая", "ул", "", false});
    WriteStreets(streets);
    kladr.ReadStreet(kSvobody);
    EXPECT_EQ(notices.Texts, QStringList{"Произошла ошибка при загрузке списка улиц: 760000010000001"});
    EXPECT_EQ(kladr.Streets.count(kYaroslavl), 0u);
    // No list is stored for the city, so the message differs from the "not found" given when a
    // list exists but lacks the street.
    EXPECT_EQ(Error([&] { kladr.GetStreet(kSvobody); }),
              QStringLiteral("Для объекта с кодом 760000010000000 улицы отсутствуют."));

    notices.Texts.clear();
    // One bad row fails the whole pass: neither the streets read before it nor those of Рыбинск,
    // which come after it, are stored. The notice for a set of cities names no code.
    kladr.ReadStreet(std::set<int64_t>{kYaroslavl, kRybinsk});
    EXPECT_EQ(notices.Texts, QStringList{"Произошла ошибка при загрузке списка улиц"});
    EXPECT_TRUE(kladr.Streets.empty());

    // Classifier digits that are no number, and a file without one of the four fields.
    struct Case { std::vector<TTsKladrRow> rows; bool dropIndex; };
    const Case cases[] = {
        {{{"76000001X0000", "Город", "г", "", false}}, false},
        {{{"7600000100000", "Город", "г", "", false}}, true},
    };
    for (const auto& c : cases) {
        notices.Texts.clear();
        if (c.dropIndex) {
            TDbfWriter w({{"CODE", 'C', 13}, {"NAME", 'C', 10}, {"SOCR", 'C', 5}});
            w.AddRow({c.rows[0].Code, "x", "y"});
            folder.Write("KLADR.DBF", w.Bytes());
        } else {
            WriteCities(c.rows);
        }
        // Cities loaded earlier would make ReadCity return at once, and the broken file would not
        // be opened.
        kladr.Clear();
        kladr.ReadCity();
        EXPECT_FALSE(kladr.CitiesLoaded);
        // Errors found while reading rows or fields end in a notice, not an exception, so callers
        // have to look at CitiesLoaded.
        EXPECT_EQ(notices.Texts, QStringList{"Произошла ошибка при загрузке списка городов"});
    }
}

TEST_F(KladrTest, MissingOrBrokenFilesRaiseToTheCallerAndStoreNothing)
{
    folder.Remove("STREET.DBF");
    // Only the fact that an exception arrives is checked here, not its text. A file that cannot be
    // opened goes to the caller and gives no notice, unlike bad content inside a readable table.
    EXPECT_NE(Error([&] { kladr.GetAddress(kSvobody, true); }), QStringLiteral("<no error>"));
    EXPECT_TRUE(kladr.Streets.empty());
    EXPECT_FALSE(progress.visible);
    EXPECT_TRUE(notices.Texts.empty());

    folder.Write("STREET.DBF", "\x03 not a table");
    EXPECT_EQ(Error([&] { kladr.ReadStreet(std::set<int64_t>{kYaroslavl}); }),
              QStringLiteral("Неверный формат файла DBF"));
    EXPECT_TRUE(kladr.Streets.empty());

    // Once the file is back the same object reads it.
    WriteStreets(kStreets);
    // The failed reads stored no list for the city, so the lookup opens the file again and needs
    // no Clear.
    EXPECT_EQ(kladr.GetAddress(kSvobody, false), QString::fromUtf8("г Ярославль, ул Свободы"));

    folder.Remove("KLADR.DBF");
    kladr.Clear();
    EXPECT_NE(Error([&] { kladr.ReadCity(); }), QStringLiteral("<no error>"));
    EXPECT_FALSE(kladr.CitiesLoaded);
    EXPECT_FALSE(progress.visible);
}

TEST_F(KladrTest, StreetsOfManyCitiesInOnePassAndAfterClear)
{
    const int64_t karabiha = 760170000250000LL;
    // An empty set returns before the progress window is shown and before the cities are loaded.
    kladr.ReadStreet(std::set<int64_t>{});
    EXPECT_TRUE(progress.Shown.empty());
    EXPECT_FALSE(kladr.CitiesLoaded);

    kladr.ReadStreet(std::set<int64_t>{kYaroslavl, kRybinsk, karabiha});
    EXPECT_EQ(kladr.Streets.at(kYaroslavl)->size(), 4u);
    EXPECT_EQ(kladr.Streets.at(kRybinsk)->size(), 1u);
    // The set form stores lists only for cities that had rows. The single-code read further down
    // does store an empty one for the same city.
    EXPECT_EQ(kladr.Streets.count(karabiha), 0u);  // no rows: no list from the set form

    // Lists are not read again until the classifier is cleared.
    WriteStreets({{"76000001000000900", "Новая", "ул", "", false}});
    // The file now holds one other street, so a count of 4 shows that the stored list was used.
    kladr.ReadStreet(kYaroslavl);
    EXPECT_EQ(kladr.Streets.at(kYaroslavl)->size(), 4u);
    kladr.ReadStreet(karabiha);
    EXPECT_EQ(kladr.Streets.at(karabiha)->size(), 0u);

    kladr.Clear();
    EXPECT_FALSE(kladr.CitiesLoaded);
    EXPECT_TRUE(kladr.Cities.empty());
    TStrings items;
    kladr.FillStreets(76, 1000, &items, 0, true);
    EXPECT_EQ(Texts(items), QStringList{"Новая ул=9"});
}

} // namespace

namespace {

// The classifier the build installs for the demo: where the programs look for it, and what it holds.
TEST(DemoKladr, LiesWhereTheProgramsLookAndResolvesTheDemoAddresses)
{
    TTblDKladr byDefault;
    // The default folder is "../KLADR" seen from the directory of the running program. The link is
    // resolved to the real executable, and cleanPath folds the ".." so that both spellings compare
    // equal.
    EXPECT_EQ(QDir::cleanPath(byDefault.Folder()),
              QDir::cleanPath(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + "/../KLADR"));
    // A program built in build/src/<layer>/ finds the installed files through the same rule.
    EXPECT_EQ(QDir::cleanPath(QStringLiteral(MIRVALE_PROGRAM_DIR "/../KLADR")),
              QDir::cleanPath(QStringLiteral(MIRVALE_DEMO_KLADR_DIR)));

    TFakeProgress progress;
    TFakeNotices notices;
    TTblDKladr kladr;
    kladr.SetFolder(QStringLiteral(MIRVALE_DEMO_KLADR_DIR "/"));
    EXPECT_EQ(kladr.GetAddress(kTsDemoStreetSovetskaya, true),
              QString::fromUtf8("150000 г Ярославль, ул Советская"));
    EXPECT_EQ(kladr.GetAddress(kTsDemoStreetMoskovsky, true),
              QString::fromUtf8("150030 г Ярославль, пр-кт Московский"));
    TStrings items;
    EXPECT_EQ(kladr.FillSubjects(&items, kTsDemoStreetSovetskaya, true), QString::fromUtf8("Ярославская обл"));
    EXPECT_EQ(items.IndexOf(QString::fromUtf8("Байконур г")), -1);  // not actual
    // The actual-only flag is off here, so the rows missing below were left out when the file was
    // read, not by the filter of this list.
    EXPECT_EQ(kladr.FillCities(76, &items, 0, false).size(), 0);
    EXPECT_EQ(items.IndexOf(QString::fromUtf8("Карабиха-1 д")), -1);     // renamed: left out
    EXPECT_EQ(items.IndexOf(QString::fromUtf8("Красные Ткачи п")), -1);  // deleted
    EXPECT_NE(items.IndexOf(QString::fromUtf8("Щербаков г")), -1);      // old name, kept
    kladr.FillStreets(76, 1000, &items, 0, false);
    EXPECT_EQ(items.Count(), 7);  // nine rows, one renamed, one deleted
    EXPECT_TRUE(notices.Texts.isEmpty());
}

} // namespace
