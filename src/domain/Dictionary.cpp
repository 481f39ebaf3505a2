/*
 * Defines four code-to-name dictionaries (device types, car makes, car models, event types) and a
 * fixed table of driving-licence categories. Each constructor fills a definition that ties column
 * names and numeric field ids to members of the row class. The name lists hold a read lock while
 * FillNames walks Records, and the queries about one model hold the same lock around GetRecSafe. A
 * model points to its make through CODE_AUTO_MARK. The category functions work on static data
 * alone and take no lock.
 */
#include "domain/Dictionary.h"

#include "platform/Cp1251.h"
#include "platform/Exception.h"
#include "platform/Strings.h"

#include <memory>
#include <string>

TDAutoMark::~TDAutoMark() = default;
TDDeviceType::~TDDeviceType() = default;
TDEventType::~TDEventType() = default;
TDAutoModel::TDAutoModel() = default;
TDAutoModel::~TDAutoModel() = default;

// The definition is freed by TDictTbl.
TTblDDeviceType::TTblDDeviceType() : TDictTbl(new TTblInfo(tiDeviceType))
{
    TblInfo->Name = QStringLiteral("DEVICE_TYPE");
    TblInfo->Description = QStringLiteral("типов устройств");
    TblInfo->KeyName = QStringLiteral("CODE_DEVICE_TYPE");
    auto& f = TblInfo->Fields;
    // Each entry ties a column to a member of the row class and gives it a numeric field id. The
    // four tables here start their ids at 100, 200, 300 and 600, so no id occurs twice among them.
    f.push_back(MakeFld<ftInt>("CODE_DEVICE_TYPE", 0, &TDDeviceType::Code, 100, foMain));
    f.push_back(MakeFld<ftString>("VALUE", 64, &TDDeviceType::VALUE, 101, foMain));
    // Deletion is a column of its own, and a row marked deleted can still be in Records; that is
    // why FillNames has to test for it.
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TDDeviceType::Deleted, 102, foMain));
}

TTblDDeviceType::~TTblDDeviceType() = default;

// The return type is narrowed to the row class, so a caller holding the concrete table needs no
// cast.
TDDeviceType* TTblDDeviceType::CreateRecInstance(int32_t code)
{
    return NewRec<TDDeviceType>(code, "TDDeviceType", {.Lock = lkWrite});
}

TDDeviceType* TTblDDeviceType::GetRecSafe(int32_t code) const
{
    return FindRecSafe<TDDeviceType>(code, "Несуществующий тип устройства ");
}

// The definition is freed by TDictTbl.
TTblDAutoMark::TTblDAutoMark() : TDictTbl(new TTblInfo(tiAutoMark))
{
    TblInfo->Name = QStringLiteral("AUTO_MARK");
    TblInfo->Description = QStringLiteral("марок автомобилей");
    TblInfo->KeyName = QStringLiteral("CODE_AUTO_MARK");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_AUTO_MARK", 0, &TDAutoMark::Code, 200, foMain));
    f.push_back(MakeFld<ftString>("VALUE", 64, &TDAutoMark::VALUE, 201, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TDAutoMark::Deleted, 202, foMain));
}

TTblDAutoMark::~TTblDAutoMark() = default;

TDAutoMark* TTblDAutoMark::CreateRecInstance(int32_t code)
{
    return NewRec<TDAutoMark>(code, "TDAutoMark", {.Lock = lkWrite});
}

// The message prefix is the one GetNamesList passes to FillNames, so a failed lookup and a row of
// the wrong class are worded alike. It ends in a blank because the code is appended to it.
TDAutoMark* TTblDAutoMark::GetRecSafe(int32_t code) const
{
    return FindRecSafe<TDAutoMark>(code, "Несуществующая марка автомобиля ");
}

// The definition is freed by TDictTbl.
TTblDAutoModel::TTblDAutoModel() : TDictTbl(new TTblInfo(tiAutoModel))
{
    TblInfo->Name = QStringLiteral("AUTO_MODEL");
    TblInfo->Description = QStringLiteral("моделей автомобилей");
    TblInfo->KeyName = QStringLiteral("CODE_AUTO_MODEL");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_AUTO_MODEL", 0, &TDAutoModel::Code, 300, foMain));
    // Holds the code of a row in the makes table and is declared as a link, not a plain integer.
    // GetNamesList filters on it and GetMark returns it.
    f.push_back(MakeFld<ftLink>("CODE_AUTO_MARK", 0, &TDAutoModel::CODE_AUTO_MARK, 301, foMain));
    f.push_back(MakeFld<ftString>("VALUE", 64, &TDAutoModel::VALUE, 302, foMain));
    // CATEGORY has id 304 but stands before DELETED with 303, so the list is not sorted by id and
    // must not be searched as if it were.
    f.push_back(MakeFld<ftString>("CATEGORY", 6, &TDAutoModel::CATEGORY, 304, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TDAutoModel::Deleted, 303, foMain));
}

TTblDAutoModel::~TTblDAutoModel() = default;

TDAutoModel* TTblDAutoModel::CreateRecInstance(int32_t code)
{
    return NewRec<TDAutoModel>(code, "TDAutoModel", {.Lock = lkWrite});
}

// GetMark, GetCategory and GetCategoryType dereference the result unchecked, so they depend on it
// never being null.
TDAutoModel* TTblDAutoModel::GetRecSafe(int32_t code) const
{
    return FindRecSafe<TDAutoModel>(code, "Несуществующая модель автомобиля ");
}

// The definition is freed by TDictTbl.
TTblDEventType::TTblDEventType() : TDictTbl(new TTblInfo(tiEventType))
{
    TblInfo->Name = QStringLiteral("EVENT_TYPE");
    TblInfo->Description = QStringLiteral("типов событий");
    TblInfo->KeyName = QStringLiteral("CODE_EVENT_TYPE");
    auto& f = TblInfo->Fields;
    f.push_back(MakeFld<ftInt>("CODE_EVENT_TYPE", 0, &TDEventType::Code, 600, foMain));
    f.push_back(MakeFld<ftString>("VALUE", 64, &TDEventType::VALUE, 601, foMain));
    f.push_back(MakeFld<ftInt>("DELETED", 0, &TDEventType::Deleted, 602, foMain));
}

TTblDEventType::~TTblDEventType() = default;

TDEventType* TTblDEventType::CreateRecInstance(int32_t code)
{
    return NewRec<TDEventType>(code, "TDEventType", {.Lock = lkWrite});
}

TDEventType* TTblDEventType::GetRecSafe(int32_t code) const
{
    return FindRecSafe<TDEventType>(code, "Несуществующий тип события ");
}

// Name lists and queries ------------------------------------------------------------------------

namespace {

// Walks the rows of a dictionary in ascending code and adds VALUE of those the filter keeps.
template <class Rec, class Keep>
void FillNames(const TTbl& table, const char* notFound, TStrings* list, Keep keep)
{
    // Created before Clear so that it spans the clearing and the additions; its destructor also
    // runs when a row below throws.
    TStringsUpdate update(list);
    list->Clear();
    for (const auto& [code, rec] : table.Records) {
        // The cast gives null for a null pointer as well as for a row of another class. Either
        // ends the walk with an exception naming the code, and the list then holds only the names
        // added before it.
        auto* row = dynamic_cast<const Rec*>(rec);
        if (!row)
            throw Exception(notFound + std::to_string(code));
        // The deletion test comes first, so the filter is asked only about live rows. The code
        // travels as the item's object, which lets a chosen name be traced back to its row.
        if (!row->IsDeleted() && keep(*row))
            list->AddObject(FromCp1251(row->VALUE), code);
    }
}

// The generic parameter lets one filter serve each of the row classes.
const auto KeepAll = [](const auto&) { return true; };

// The narrow literals here hold UTF-8, while the stored VALUE and CATEGORY are Windows-1251 and go
// through FromCp1251. Mixing up the two conversions would garble Cyrillic.
UnicodeString U(const char* utf8)
{
    return UnicodeString::fromUtf8(utf8);
}

} // namespace

void TTblDDeviceType::GetNamesList(TStrings* list) const
{
    // FillNames does no locking itself, so the lock must be held here until the walk is over.
    TLockCtr lock(Sync, lkRead);
    FillNames<TDDeviceType>(*this, "Несуществующий тип устройства ", list, KeepAll);
}

void TTblDAutoMark::GetNamesList(TStrings* list) const
{
    TLockCtr lock(Sync, lkRead);
    FillNames<TDAutoMark>(*this, "Несуществующая марка автомобиля ", list, KeepAll);
}

// The make is not looked up: a code that no model refers to simply gives an empty list. With make
// 7, a live model whose CODE_AUTO_MARK is 7 is listed and one with 8 is not.
void TTblDAutoModel::GetNamesList(int32_t make, TStrings* list) const
{
    TLockCtr lock(Sync, lkRead);
    FillNames<TDAutoModel>(*this, "Несуществующая модель автомобиля ", list,
                           [make](const TDAutoModel& m) { return m.CODE_AUTO_MARK == make; });
}

int32_t TTblDAutoModel::GetMark(int32_t model) const
{
    TLockCtr lock(Sync, lkRead);
    // The return value is formed before the lock's destructor runs, so the row is not read outside
    // the lock.
    return GetRecSafe(model)->CODE_AUTO_MARK;
}

UnicodeString TTblDAutoModel::GetCategory(int32_t model) const
{
    TLockCtr lock(Sync, lkRead);
    return FromCp1251(GetRecSafe(model)->CATEGORY);
}

UnicodeString TTblDAutoModel::GetCategoryType(int32_t model) const
{
    TLockCtr lock(Sync, lkRead);
    // This is a reference into the row, valid only under the lock; the results below are built
    // from literals and do not depend on it.
    const AnsiString& category = GetRecSafe(model)->CATEGORY;
    // Must come before category[0], since an empty category has no first letter.
    if (category.empty())
        return UnicodeString();
    // Only the first letter counts and case matters: "C", "C1E" and "CE" all give the lorry text,
    // "Tm" and "Tb" share the 'T' case, and a lower-case "b" gives an empty string.
    switch (category[0]) {
    case 'A': return U("Мотоцикл");
    case 'B': return U("Легковой автомобиль");
    case 'C': return U("Грузовой автомобиль");
    case 'D': return U("Автобус");
    case 'M': return U("Мопед");
    case 'T': return U("Трамвайтроллейбус");
    default: return UnicodeString();
    }
}

bool TTblDEventType::IsValid(int32_t code) const
{
    TLockCtr lock(Sync, lkRead);
    // Uses GetRec, not GetRecSafe, because a missing code is an ordinary answer here and not an
    // error.
    return GetRec(code) != nullptr;
}

// Licence categories ---------------------------------------------------------------------------

namespace {

// Joins the lines with CR LF between them and none at the end: "a" and "b" give "a\r\nb". The
// separator depends on the text so far being non-empty, so empty strings at the start add no
// break.
UnicodeString Lines(std::initializer_list<const char*> lines)
{
    UnicodeString text;
    for (const char* line : lines) {
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += U(line);
    }
    return text;
}

} // namespace

// A row's position is its index for CatPlusName, CategoryDescr and the list filled by Categories,
// so inserting or moving a row changes what existing indexes mean. The row without a code must
// stay at NoCategoryIndex, 16. When adding a row, raise CategoryCount too: too many rows do not
// compile, while too few silently leave empty ones at the end. The texts are built by function
// calls at start-up, so static initialisers in other source files cannot count on them.
const TVehicleTypeInfo TTblDAutoModel::VehicleTypesInfo[TTblDAutoModel::CategoryCount] = {
    {U("M"), U("мопеды и лёгкие квадроциклы"), U("Мопеды и лёгкие квадроциклы")},
    {U("A"), U("мотоциклы"), U("Мотоциклы")},
    {U("A1"), U("мотоциклы с объёмом ДВС не больше 125 куб. см и мощностью не больше 11 кВт"),
     Lines({"Мотоциклы с рабочим объемом двигателя внутреннего сгорания, не превышающим 125 кубических "
            "сантиметров,",
            "и максимальной мощностью, не превышающей 11 киловатт"})},
    {U("B"), U("автомобили с макс. массой не больше 3500 кг (сидячих мест не больше 8)"),
     Lines({"Автомобили (за исключением транспортных средств категории A), разрешенная максимальная масса "
            "которых не превышает 3500 килограммов",
            "и число сидячих мест которых, помимо сиденья водителя, не превышает восьми;",
            "автомобили категории B, сцепленные с прицепом, разрешенная максимальная масса которого не "
            "превышает 750 килограммов;",
            "автомобили категории B, сцепленные с прицепом, разрешенная максимальная масса которого превышает "
            "750 килограммов, но не превышает массы автомобиля без нагрузки,",
            "при условии, что общая разрешенная максимальная масса такого состава транспортных средств не "
            "превышает 3500 килограммов"})},
    {U("B1"), U("трициклы и квадрициклы"), U("Трициклы и квадрициклы")},
    {U("BE"), U("автомобили кат. B с прицепом (макс. масса больше 750 кг)"),
     Lines({"Автомобили категории B, сцепленные с прицепом, разрешенная максимальная масса которого превышает "
            "750 килограммов",
            "и превышает массу автомобиля без нагрузки;",
            "автомобили категории B, сцепленные с прицепом, разрешенная максимальная масса которого превышает "
            "750 килограммов,",
            "при условии, что общая разрешенная максимальная масса такого состава транспортных средств "
            "превышает 3500 килограммов"})},
    {U("C"), U("автомобили (кроме кат. D) с макс. массой больше 3500 кг"),
     Lines({"Автомобили, за исключением автомобилей категории D, разрешенная максимальная масса которых "
            "превышает 3500 килограммов;",
            "автомобили категории C, сцепленные с прицепом, разрешенная максимальная масса которого не "
            "превышает 750 килограммов"})},
    {U("C1"), U("автомобили (кроме кат. D) с макс. массой 3500 - 7500 кг"),
     Lines({"Автомобили, за исключением автомобилей категории D, разрешенная максимальная масса которых "
            "превышает 3500 килограммов, но не превышает 7500 килограммов;",
            "автомобили подкатегории C1, сцепленные с прицепом, разрешенная максимальная масса которого не "
            "превышает 750 килограммов"})},
    {U("C1E"), U("автомобили кат. C1 с прицепом (макс масса больше 750 кг)"),
     Lines({"Автомобили подкатегории C1, сцепленные с прицепом, разрешенная максимальная масса которого "
            "превышает 750 килограммов,",
            "но не превышает массы автомобиля без нагрузки, при условии, что общая разрешенная максимальная "
            "масса такого состава транспортных средств не превышает 12 000 килограммов"})},
    {U("CE"), U("автомобили кат. C с прицепом (макс масса больше 750 кг)"),
     U("Автомобили категории C, сцепленные с прицепом, разрешенная максимальная масса которого превышает "
       "750 килограммов")},
    {U("D"), U("автомобили для перевозки пассажиров (сидячих мест больше 8)"),
     Lines({"Автомобили, предназначенные для перевозки пассажиров и имеющие более восьми сидячих мест, помимо "
            "сиденья водителя;",
            "автомобили категории D, сцепленные с прицепом, разрешенная максимальная масса которого не "
            "превышает 750 килограммов"})},
    {U("D1"), U("автомобили для перевозки пассажиров (сидячих мест от 8 до 16)"),
     Lines({"Автомобили, предназначенные для перевозки пассажиров и имеющие более восьми, но не более "
            "шестнадцати сидячих мест, помимо сиденья водителя;",
            "автомобили подкатегории D1, сцепленные с прицепом, разрешенная максимальная масса которого не "
            "превышает 750 килограммов"})},
    {U("D1E"), U("автомобили кат. D1 с прицепом (макс. масса больше 750 кг)"),
     Lines({"Автомобили подкатегории D1, сцепленные с прицепом, который не предназначен для перевозки "
            "пассажиров,",
            "разрешенная максимальная масса которого превышает 750 килограммов, но не превышает массы "
            "автомобиля без нагрузки,",
            "при условии, что общая разрешенная максимальная масса такого состава транспортных средств не "
            "превышает 12 000 килограммов"})},
    {U("DE"), U("автомобили кат. D с прицепом (макс. масса больше 750 кг)"),
     Lines({"Автомобили категории D, сцепленные с прицепом, разрешенная максимальная масса которого превышает "
            "750 килограммов;",
            "сочлененные автобусы"})},
    {U("Tm"), U("трамваи"), U("Трамваи")},
    {U("Tb"), U("троллейбусы"), U("Троллейбусы")},
    {UnicodeString(), U("Неизвестно"), UnicodeString()},
};

// Index 4 gives "B1 - трициклы и квадрициклы", 16 gives "Неизвестно" alone, and -1 or 17 gives the
// error text with that number.
UnicodeString TTblDAutoModel::CatPlusName(int index)
{
    if (index < 0 || index >= CategoryCount)
        return QStringLiteral("Неверная категория ") + QString::number(index);
    const TVehicleTypeInfo& row = VehicleTypesInfo[index];
    if (row.CatCode.isEmpty())
        return row.CatName;
    return row.CatCode + QStringLiteral(" - ") + row.CatName;
}

UnicodeString TTblDAutoModel::CategoryName(const UnicodeString& code)
{
    // The comparison is exact, so "b" does not find "B". An empty code matches the last row and
    // gives "Неизвестно".
    for (int i = 0; i < CategoryCount; ++i)
        if (VehicleTypesInfo[i].CatCode == code)
            return CatPlusName(i);
    // CategoryCount is one past the last row, so CatPlusName takes its error branch and the text
    // ends in 17.
    return CatPlusName(CategoryCount);
}

void TTblDAutoModel::Categories(TStrings* list)
{
    TStringsUpdate update(list);
    list->Clear();
    // Item i is row i, the row without a code included, so an item's position can be passed
    // straight to CategoryDescr.
    for (int i = 0; i < CategoryCount; ++i)
        list->Add(CatPlusName(i));
}

UnicodeString TTblDAutoModel::CategoryDescr(int index)
{
    // An index outside the table and the last row both give an empty text, so the result does not
    // tell them apart.
    if (index < 0 || index >= CategoryCount)
        return UnicodeString();
    return VehicleTypesInfo[index].CatDescr;
}
