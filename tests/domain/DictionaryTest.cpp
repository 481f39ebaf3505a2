// Dictionary lists and model queries, the licence-category table and the service settings.
#include "domain/Dictionary.h"
#include "domain/OtherInfo.h"
#include "EntityTestSupport.h"
#include "platform/Exception.h"
#include "platform/Strings.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using entitytest::ErrorOf;
using entitytest::Items;
using entitytest::U;

// Adds a model row under the given code. The texts are stored as raw bytes, so Cyrillic has to be
// passed in cp1251 and not as UTF-8. The cast relies on this table creating TDAutoModel rows.
TDAutoModel* AddModel(TTblDAutoModel& t, int code, int make, const char* value, const char* category,
                      int deleted = 0)
{
    auto* m = static_cast<TDAutoModel*>(t.AddNewRec(code));
    m->CODE_AUTO_MARK = make;
    m->VALUE = value;
    m->CATEGORY = category;
    m->Deleted = deleted;
    return m;
}

TEST(Categories, RowTextsAndBadIndexes)
{
    // Rows 0 to 15 are real categories and 16 is the "unknown" row, whose text has no code in
    // front. An index on either side of 0..16 gives an error text with the index in it and does
    // not raise.
    const struct {
        int index;
        const char* text;
    } cases[] = {
        {0, "M - мопеды и лёгкие квадроциклы"},
        {3, "B - автомобили с макс. массой не больше 3500 кг (сидячих мест не больше 8)"},
        {15, "Tb - троллейбусы"},
        {16, "Неизвестно"},
        {17, "Неверная категория 17"},
        {-1, "Неверная категория -1"},
        {100, "Неверная категория 100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTblDAutoModel::CatPlusName(c.index), U(c.text)) << c.index;
}

TEST(Categories, NameByCodeIsExact)
{
    // The comparison is case-sensitive because "Tm" and "Tb" are written in mixed case. An
    // unmatched code is reported as index 17, one past the last row, while the empty code matches
    // the "unknown" row 16.
    const struct {
        const char* code;
        const char* text;
    } cases[] = {
        {"B", "B - автомобили с макс. массой не больше 3500 кг (сидячих мест не больше 8)"},
        {"C1E", "C1E - автомобили кат. C1 с прицепом (макс масса больше 750 кг)"},
        {"Tm", "Tm - трамваи"},
        {"b", "Неверная категория 17"},
        {"TM", "Неверная категория 17"},
        {"ZZ", "Неверная категория 17"},
        {"", "Неизвестно"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTblDAutoModel::CategoryName(U(c.code)), U(c.text)) << c.code;
}

TEST(Categories, ListAndLongTexts)
{
    TStringList list;
    // A leftover item shows that the list is cleared before it is filled; otherwise the count
    // below would be 18.
    list.Add(QStringLiteral("old"));
    TTblDAutoModel::Categories(&list);
    // Sixteen categories and the closing "unknown" row.
    ASSERT_EQ(list.Count(), 17);
    EXPECT_EQ(list.Strings(1), U("A - мотоциклы"));
    EXPECT_EQ(list.Strings(16), U("Неизвестно"));
    // Zero means that every BeginUpdate had its EndUpdate; a list left in update would stay silent
    // to its listeners.
    EXPECT_EQ(list.UpdateCount(), 0);

    // Lines are joined by CR LF: row 3 has five, row 12 three, single-line rows none.
    EXPECT_EQ(TTblDAutoModel::CategoryDescr(3).count(QStringLiteral("\r\n")), 4);
    EXPECT_EQ(TTblDAutoModel::CategoryDescr(12).count(QStringLiteral("\r\n")), 2);
    EXPECT_TRUE(TTblDAutoModel::CategoryDescr(13).endsWith(U(";\r\nсочлененные автобусы")));
    EXPECT_EQ(TTblDAutoModel::CategoryDescr(15), U("Троллейбусы"));
    // The "unknown" row has a name but no long text.
    EXPECT_TRUE(TTblDAutoModel::CategoryDescr(16).isEmpty());
    EXPECT_TRUE(TTblDAutoModel::CategoryDescr(8).contains(U("не превышает 12 000 килограммов")));
}

TEST(AutoModels, CategoryTypeByTheFirstLatinLetter)
{
    // Only the first letter counts, so BE is a car like B and D1E a bus like D. The letter must be
    // a Latin capital: a lower-case "b", a Cyrillic look-alike, an unlisted letter and an empty
    // category all give an empty type, not an error.
    TTblDAutoModel t;
    const struct {
        const char* category;
        const char* type;
    } cases[] = {
        {"BE", "Легковой автомобиль"}, {"A1", "Мотоцикл"},  {"C", "Грузовой автомобиль"},
        {"D1E", "Автобус"},            {"M", "Мопед"},      {"Tm", "Трамвайтроллейбус"},
        {"\xC2", ""},  // Cyrillic capital Ve, which looks like B
        {"b", ""},                     {"", ""},            {"X", ""},
    };
    // Codes follow the case order from 1, so "BE" is model 1 and the empty category model 9, which
    // the checks after the loop use.
    int code = 1;
    for (const auto& c : cases) {
        AddModel(t, code, 1, "m", c.category);
        EXPECT_EQ(t.GetCategoryType(code), U(c.type)) << c.category;
        ++code;
    }
    EXPECT_EQ(t.GetCategory(1), QStringLiteral("BE"));
    EXPECT_EQ(t.GetCategory(9), QString());
}

TEST(AutoModels, ListsOfOneMakeAndLookups)
{
    // Rows go in as 4, 2, 3, 7. For make 1 the list leaves out model 4 of make 2 and the deleted
    // model 3, and gives 2 and 7 in code order, with the model code as each item's object.
    TTblDAutoModel t;
    AddModel(t, 4, 2, "Next", "B");
    AddModel(t, 2, 1, "\xC2\xE5\xF1\xF2\xE0", "B");  // "Веста"
    AddModel(t, 3, 1, "Old", "B", 1);
    AddModel(t, 7, 1, "Largus", "B");
    TStringList list;
    list.Add(QStringLiteral("stale"));
    t.GetNamesList(1, &list);
    EXPECT_EQ(Items(list), U("Веста=2|Largus=7"));
    EXPECT_EQ(list.UpdateCount(), 0);
    // A make without models is not an error: the list is just emptied of the previous names.
    t.GetNamesList(5, &list);
    EXPECT_EQ(list.Count(), 0);

    // Lookups by code ignore the deleted flag, unlike the lists, so data that refers to a removed
    // model can still be shown. Only a code without a row raises.
    EXPECT_EQ(t.GetMark(4), 2);
    EXPECT_EQ(t.GetMark(3), 1) << "a deleted model still answers";
    EXPECT_EQ(ErrorOf([&] { t.GetMark(99); }), U("Несуществующая модель автомобиля 99"));
    EXPECT_EQ(ErrorOf([&] { t.GetCategory(99); }), U("Несуществующая модель автомобиля 99"));
    EXPECT_EQ(ErrorOf([&] { t.GetCategoryType(99); }), U("Несуществующая модель автомобиля 99"));

    // A row of another class met by a scan fails in the table's words, and the list's update ends.
    t.Records.emplace(9, new TDAutoMark);
    EXPECT_EQ(ErrorOf([&] { t.GetNamesList(1, &list); }), U("Несуществующая модель автомобиля 9"));
    // The update has to end on the error path as well, or the list would stay locked after the
    // exception.
    EXPECT_EQ(list.UpdateCount(), 0);
}

TEST(Dictionaries, MakeAndDeviceListsLeaveOutDeletedRows)
{
    TTblDAutoMark marks;
    TTblDDeviceType devices;
    // The codes are added out of order, while both lists come out by code.
    for (int code : {3, 1, 2}) {
        static_cast<TDictRec*>(marks.AddNewRec(code))->VALUE = "M" + std::to_string(code);
        static_cast<TDictRec*>(devices.AddNewRec(code))->VALUE = "D" + std::to_string(code);
    }
    // Marking keeps the row in the table and only hides it from the list.
    marks.MarkAsDeleted(2);
    devices.MarkAsDeleted(1);
    TStringList list;
    marks.GetNamesList(&list);
    EXPECT_EQ(Items(list), QStringLiteral("M1=1|M3=3"));
    // The same list is used again, so the makes must be gone before the devices are added.
    devices.GetNamesList(&list);
    EXPECT_EQ(Items(list), QStringLiteral("D2=2|D3=3"));
}

TEST(EventTypes, IsValidCountsDeletedRows)
{
    // Valid means that the table holds a row for the code, deleted or not; only a code without a
    // row is invalid.
    TTblDEventType t;
    t.AddNewRec(12);
    t.MarkAsDeleted(12);
    EXPECT_TRUE(t.IsValid(12));
    EXPECT_FALSE(t.IsValid(13));
}

TEST(ServiceSettings, RowThenDefaultThenError)
{
    TTblDOtherInfo t;
    // With no row stored, the built-in default answers.
    EXPECT_EQ(t.GetParam(128), QStringLiteral("0"));
    EXPECT_EQ(ErrorOf([&] { t.GetParam(5); }), U("Неизвестный параметр 5"));
    EXPECT_EQ(ErrorOf([&] { t.GetParam(0); }), U("Неизвестный параметр 0")) << "0 closes the defaults";

    // A stored row comes before the default: parameter 128 changes from "0" to the row's text.
    auto* row = static_cast<TDOtherInfo*>(t.AddNewRec(128));
    row->VALUE = "\xE4\xE0";  // "да"
    row->Deleted = 1;
    EXPECT_EQ(t.GetParam(128), U("да")) << "a deleted row counts like any other";
    // A row is enough by itself: 5 has no default and raised above, but now answers.
    static_cast<TDOtherInfo*>(t.AddNewRec(5))->VALUE = "x";
    EXPECT_EQ(t.GetParam(5), QStringLiteral("x"));
}

TEST(ServiceSettings, MissingRowIsNullAndCannotBeMarkedDeleted)
{
    TTblDOtherInfo t;
    // GetRecSafe reports a missing row by null, so its callers must check; MarkAsDeleted raises
    // for the same code.
    EXPECT_EQ(t.GetRecSafe(7), nullptr);
    EXPECT_EQ(ErrorOf([&] { t.MarkAsDeleted(7); }), U("Запись не существует 7"));
    t.AddNewRec(7);
    // The row stays reachable after marking; only its flag changes.
    t.MarkAsDeleted(7);
    EXPECT_TRUE(t.GetRecSafe(7)->IsDeleted());
}

} // namespace
