/*
 * Checks the decoders that hold a single double: their names, units, rounded texts and stored
 * bytes. A table gives one row per code, and the same table runs once under the C locale and once
 * under a Russian one, since the texts must keep a decimal point in both. The voltage decoder is
 * also fed text replies through ParseReply(). The last test stands outside the locale runs and
 * covers values that are cut short, empty or too long.
 */
#include "obd/Obdmeasure.h"

#include "ObdBytes.h"
#include "platform/FormatSettings.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

namespace {

// One expected decoding. The strings are UTF-8 and are converted before they are compared.
struct TMeasureCase {
    unsigned code;
    const char* name;
    const char* unit;
    double value;
    // Fixes the number of decimals for the code as well as the rounding: 300.126 gives "300.13"
    // with two, 89.6 gives "90" with none.
    const char* text;
};

// clang-format off
const TMeasureCase kMeasureCases[] = {
    {0x10004, "Расчетная нагрузка на двигатель", "%", 33.33, "33.3"},
    {0x10005, "Температура охлаждающей жидкости", "град", 89.6, "90"},
    {0x1000A, "Давление топлива", "кПа", 300.126, "300.13"},
    {0x1000B, "Давление во впускном коллекторе", "кПа", 101.0, "101"},
    {0x1000C, "Обороты двигателя", "об/мин", 1500.26, "1500.3"},
    {0x1000D, "Скорость автомобиля", "км/ч", 62.4, "62"},
    {0x1000E, "Угол опережения зажигания", "град", -3.5, "-3.5"},
    {0x1000F, "Температура всасываемого воздуха", "град", -12.0, "-12"},
    {0x10010, "Массовый расход воздуха", "г/сек", 4.5678, "4.57"},
    {0x10011, "Абсолютное положение дроссельной заслонки", "%", 14.9, "14.9"},
    {0x1001F, "Время с момента запуска двигателя", "сек", 725.0, "725"},
    {0x10021, "Дистанция с зажженной лампой 'Двигатель'", "км", 12.0, "12"},
    {0x1002C, "Расчетное значение EGR", "%", 50.2, "50.2"},
    {0x1002D, "Ошибка EGR", "%", -100.0, "-100.0"},
    {0x1002E, "Расчетная чистота испарителя", "%", 0.04, "0.0"},
    {0x1002F, "Уровень топлива", "%", 75.29, "75.3"},
    {0x10031, "Дистанция после сброса неисправности", "км", 15321.0, "15321"},
    {0x10032, "Давление в испарительной системе", "Па", -1.0, "-1.00"},
    {0x10033, "Атмосферное давление", "кПа", 99.0, "99.0"},
    {0x10042, "Напряжение контрольного модуля", "В", 14.2006, "14.201"},
    {0x10043, "Абсолютное значение нагрузки", "%", 25.098, "25.10"},
    {0x10044, "Расчетное значение лямбда", "", 0.99997, "1.000"},
    {0x10045, "Нормализованое положение дроссельной заслонки", "%", 12.56, "12.6"},
    {0x10046, "Температура окружающего воздуха", "град", 21.0, "21"},
    {0x1004C, "Управление приводом дроссельной заслонки", "%", 8.0, "8.0"},
    {0x1004D, "Время с зажигания лампы 'Двигатель'", "мин", 0.0, "0"},
    {0x1004E, "Время с момента сброса неисправности", "мин", 4350.0, "4350"},
    {0x10050, "Максимальный расход воздуха", "г/с", 2550.0, "2550"},
    {0xFF0001, "Напряжение сети", "В", 12.5, "12.50"},
    {0xFF0101, "Суммарный расход топлива", "л", 12345.678, "12345.68"},
};
// clang-format on

class ObdMeasure : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // A Russian user writes a decimal comma; the decoders must not.
        std::setlocale(LC_ALL, GetParam());
        // The C library, Qt and the program's own format settings each keep a locale, so all three
        // are switched; a decoder that used any one of them would show a comma.
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
        SetFormatLocale(QLocale(QString::fromLatin1(GetParam())));
    }
    void TearDown() override
    {
        // These settings belong to the whole process, so they are put back for the tests that run
        // afterwards.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
        ResetFormatLocale();
    }
};

} // namespace

TEST_P(ObdMeasure, NamesUnitsAndTexts)
{
    for (const TMeasureCase& c : kMeasureCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        auto param = Decode(c.code, LeDoubles({c.value}));
        ASSERT_TRUE(param);
        EXPECT_EQ(param->GetName(0), QString::fromUtf8(c.name));
        // A decoder with one value ignores the index, so 3 gives the same name as 0.
        EXPECT_EQ(param->GetName(3), QString::fromUtf8(c.name));
        EXPECT_EQ(Unit(*param), QString::fromUtf8(c.unit));
        EXPECT_EQ(param->GetText(0), QString::fromUtf8(c.text));
        EXPECT_EQ(param->GetValueCount(), 1);
        EXPECT_EQ(param->GetGroupTitle(), "");
        EXPECT_EQ(param->GetValueSize(), 8);
        // The bytes keep the full value, not the rounded text: 33.33 is shown as "33.3" but given
        // back as 33.33.
        EXPECT_EQ(BinaryOf(*param), LeDoubles({c.value}));
    }
}

// A decoder without a value normally shows an empty text. The fuel counter starts from zero and
// shows it, so a caller cannot take its text as a sign that a value was set.
TEST_P(ObdMeasure, OnlyTheFuelCounterIsShownBeforeAValueIsSet)
{
    EXPECT_EQ(std::unique_ptr<TOBDParam>(CreateOBDParam(0x1000C))->GetText(0), "");
    EXPECT_EQ(std::unique_ptr<TOBDParam>(CreateOBDParam(0xFF0101))->GetText(0), "0.00");
}

TEST_P(ObdMeasure, VoltageReplyIsReadWithAPoint)
{
    // The V may be missing, and blanks or a carriage return around the reply are dropped. A comma
    // is refused both as a decimal sign and between thousands, and so are zero and nan, although
    // they can be read as numbers.
    struct {
        const char* reply;
        bool valid;
        double value;
    } const cases[] = {
        {"12.5V", true, 12.5}, {"12.5", true, 12.5}, {" 11.9V\r", true, 11.9}, {"12,5V", false, 0.0},
        {"0.0V", false, 0.0},  {"V", false, 0.0},    {"", false, 0.0},         {"1,200V", false, 0.0},
        {"nanV", false, 0.0},
    };
    for (const auto& c : cases) {
        TOBDUPower power;
        // A value from an earlier reply: after a refused one it must be 0, not the old 3.0.
        power.Value = 3.0;
        EXPECT_EQ(power.ParseReply(QString::fromLatin1(c.reply), 0), c.valid) << c.reply;
        EXPECT_EQ(power.Valid, c.valid) << c.reply;
        EXPECT_DOUBLE_EQ(power.Value, c.value) << c.reply;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ObdMeasure, ::testing::Values("C", "ru_RU"));

// A stored value shorter than a double is read as far as it goes; the block's filler never is.
TEST(ObdMeasureBytes, ReadsNoMoreThanItIsGiven)
{
    // 12.5 is 00 00 00 00 00 00 29 40.
    auto whole = Decode(0xFF0001, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x29, 0x40});
    EXPECT_EQ(whole->GetText(0), "12.50");

    auto cut = Decode(0xFF0001, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x29});
    // The missing top byte counts as 0, which leaves a number so small that its text would be
    // "0.00". The exact bits are compared instead, through the base class that holds Value.
    EXPECT_EQ(static_cast<TOBDMeasureParam&>(*cut).Value, std::bit_cast<double>(uint64_t(0x0029000000000000)));
    // A value is given back at full length even if fewer bytes came in.
    EXPECT_EQ(BinaryOf(*cut), (TBytes{0, 0, 0, 0, 0, 0, 0x29, 0}));

    // Setting zero bytes still counts as setting a value: the text is "0.0", where an untouched
    // decoder shows an empty one.
    auto none = Decode(0x1000C, {});
    EXPECT_TRUE(none->Valid);
    EXPECT_EQ(none->GetText(0), "0.0");

    // Only the first 8 of these 16 bytes are used.
    TBytes longer = LeDoubles({1.0, 2.0});
    EXPECT_EQ(Decode(0x1000C, longer)->GetText(0), "1.0");

    TOBDRPM rpm;
    // A negative size must be taken as no bytes at all, so the null pointer is not read.
    rpm.SetBinary(nullptr, -5);
    EXPECT_TRUE(rpm.Valid);
    EXPECT_EQ(rpm.Value, 0.0);
}
