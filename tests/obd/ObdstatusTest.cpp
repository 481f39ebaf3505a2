/*
 * Checks how status parameters turn a stored 32-bit number into names and Russian texts. Most
 * tests skip the adapter: Decode builds an object straight from stored bytes, and the getters are
 * then asked by index. The number alone can decide the text, the name and even how many values
 * there are. The later tests cover objects that have not received a value and the byte form
 * itself, including input that is too short or too long.
 */
#include "obd/Obdstatus.h"

#include "ObdBytes.h"

#include <gtest/gtest.h>

namespace {

// One getter call on one stored number. A parameter with several values gets a row for each index
// of interest.
struct TStatusCase {
    unsigned code;
    // The number as stored, not as sent by the car. For the monitors that puts the lamp byte
    // lowest: 0x83 has its top bit set for the lamp, and the remaining 7 bits give 3 errors.
    uint32_t value;
    // Selects one value of the parameter. The monitors have indexes 0 to 5, and both -1 and 6 must
    // give an empty name and text.
    int index;
    // May depend on the number. For the fuel system the high byte is bank 1 and the low byte bank
    // 2: 0x0201 names both banks, while 0x0200 has an empty low byte and the name carries no bank.
    const char* name;
    // For the bit-coded states the lowest known bit that is set wins. Secondary air 0x07 reads as
    // bit 0, 0x06 as bit 1 and 0x04 as bit 2. In fuel state 0x1820 the high byte 0x18 has bits 3
    // and 4, so bit 3 gives the text; the low byte 0x20 has no known bit and reads as unknown.
    const char* text;
};

// clang-format off
const TStatusCase kStatusCases[] = {
    {0x10002, 0x0133, 0, "Ошибка мониторинга", "Ошибка 0133"},
    {0x10002, 0x7F0133, 0, "Ошибка мониторинга", "Ошибка 0133"},          // the low 16 bits only
    {0x10002, 0, 0, "Ошибка мониторинга", ""},
    {0x10003, 0x0200, 0, "Состояние топливной системы",
        "Замкнутый цикл, датчик кислорода исп. для обратной связи"},
    {0x10003, 0x0201, 0, "Состояние топливной системы банка 1",
        "Замкнутый цикл, датчик кислорода исп. для обратной связи"},
    {0x10003, 0x0201, 1, "Состояние топливной системы банка 2", "Разомкнутый цикл (еще не готов)"},
    {0x10003, 0x1820, 0, "Состояние топливной системы банка 1", "Разомкнутый цикл из-за неисправности"},
    {0x10003, 0x1820, 1, "Состояние топливной системы банка 2", "Неизвестно"},   // none of bits 0-4
    {0x10003, 0x1000, 0, "Состояние топливной системы", "Замкнутый цикл, зафиксирована ошибка"},
    {0x10003, 0x0400, 0, "Состояние топливной системы",
        "Разомкнутый цикл из-за условий движения (торможение двигателем)"},
    {0x10012, 0x07, 0, "Состояние вторичного воздуха", "Выше первого каталитического нейтрализатора"},
    {0x10012, 0x06, 0, "Состояние вторичного воздуха",
        "Переработаный от входа первого каталитического нейтрализатора"},
    {0x10012, 0x04, 0, "Состояние вторичного воздуха", "Атмосферный"},
    {0x10012, 0x08, 0, "Состояние вторичного воздуха", "Неизвестно"},
    {0x10012, 0, 0, "Состояние вторичного воздуха", ""},
    {0x10013, 0x00000011, 0, "Наличие датчиков кислорода", "B1S1 B2S1 "},
    {0x10013, 0x00010011, 0, "Наличие датчиков кислорода", "B1S1 B3S1 "},
    {0x10013, 0x000100FF, 0, "Наличие датчиков кислорода",
        "B1S1 B1S2 B2S1 B2S2 B3S1 B3S2 B4S1 B4S2 "},
    {0x10013, 0, 0, "Наличие датчиков кислорода", ""},
    {0x1001C, 1, 0, "ODB стандарт", "OBD-II (California ARB)"},
    {0x1001C, 13, 0, "ODB стандарт", "JOBD, EOBD, OBD-II"},
    {0x1001C, 14, 0, "ODB стандарт", "Неизвестно"},
    {0x1001C, 0, 0, "ODB стандарт", "Неизвестно"},
    {0x1001E, 0x01, 0, "Состояние дополнительного входа", "Отбор мощности включен"},
    {0x1001E, 0x02, 0, "Состояние дополнительного входа", "Отбор мощности выключен"},
    {0x10030, 17, 0, "Кол-во прогревов после сброса неисправности", "17"},
    {0x10030, 0xFFFFFFFF, 0, "Кол-во прогревов после сброса неисправности", "-1"},   // "%d", signed
    {0x10051, 1, 0, "Тип топлива", "Бензин"},
    {0x10051, 12, 0, "Тип топлива", "Битопливный автомобиль, работает на пропан-бутане"},
    {0x10051, 22, 0, "Тип топлива", "Гибрид с регенерацией"},
    {0x10051, 23, 0, "Тип топлива", ""},
    {0x10051, 0, 0, "Тип топлива", ""},
    // monitors: lamp and error count in the lowest byte, continuous tests in byte 1 (supported in
    // bits 0-2, running in bits 4-6), supported one-off tests in byte 2, running ones in byte 3
    {0x10001, 0x00000083, 4, "Количество ошибок мониторинга", "3"},
    {0x10001, 0x00000083, 5, "Лампа неисправности", "Горит"},
    {0x10001, 0x0000007F, 4, "Количество ошибок мониторинга", "127"},
    {0x10041, 0x81000000, 0, "Выполняющиеся однократные тесты", "Катализатор, Рециркуляция выхлопа"},
    {0x10041, 0x00FF0000, 1, "Поддерживаемые однократные тесты",
        "Катализатор, Разогрев катализатора, Испарительная система, Вторичный воздух, Кондиционер, "
        "Датчик кислорода, Разогрев датчика кислорода, Рециркуляция выхлопа"},
    {0x10041, 0x00005A00, 2, "Поддерживаемые непрерывные тесты", "Топливная система"},
    {0x10041, 0x00005A00, 3, "Выполняющиеся непрерывные тесты", "Пропуск зажигания, Комплексный компонент"},
    {0x10001, 0x00008800, 2, "Поддерживаемые непрерывные тесты", ""},              // bits 3 and 7 mean nothing
    {0x10001, 0x00008800, 3, "Выполняющиеся непрерывные тесты", ""},
    {0x10001, 0, 0, "Выполняющиеся однократные тесты", ""},
    {0x10001, 0, 3, "Выполняющиеся непрерывные тесты", ""},
    {0x10001, 0, 4, "Количество ошибок мониторинга", "0"},
    {0x10001, 0, 5, "Лампа неисправности", "Нет"},
    {0x10001, 0xFFFFFFFF, 6, "", ""},
    {0x10001, 0xFFFFFFFF, -1, "", ""},
};
// clang-format on

} // namespace

// In the monitor rows, 0x5A00 puts 0x5A in byte 1, that is bits 1, 3, 4 and 6. Bit 1 is a
// supported test, bits 4 and 6 are running ones, and bit 3 is ignored.
TEST(ObdStatus, NamesAndTextsOfStoredValues)
{
    for (const TStatusCase& c : kStatusCases) {
        // Le32 lays the number out as the four stored bytes that Decode reads.
        auto param = Decode(c.code, Le32(c.value));
        ASSERT_TRUE(param);
        // The hex format stays on for the whole message, so index -1 shows as ffffffff.
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " V=" << c.value << " index " << c.index);
        EXPECT_EQ(param->GetName(c.index), QString::fromUtf8(c.name));
        EXPECT_EQ(param->GetText(c.index), QString::fromUtf8(c.text));
        // States are words or plain counts, so the unit is empty at each index, even one out of
        // range.
        EXPECT_EQ(Unit(*param, c.index), "");
    }
}

// The fuel system has a second value only when its low byte is not zero. The monitors report six
// values even for a stored 0, and their two codes are told apart by the group title.
TEST(ObdStatus, ValueCountsAndGroupTitles)
{
    EXPECT_EQ(Decode(0x10003, Le32(0x0200))->GetValueCount(), 1);
    EXPECT_EQ(Decode(0x10003, Le32(0x0201))->GetValueCount(), 2);
    auto sinceCC = Decode(0x10001, Le32(0));
    auto current = Decode(0x10041, Le32(0));
    EXPECT_EQ(sinceCC->GetValueCount(), 6);
    EXPECT_EQ(current->GetValueCount(), 6);
    EXPECT_EQ(sinceCC->GetGroupTitle(), "Мониторинг с момента сброса неисправности");
    EXPECT_EQ(current->GetGroupTitle(), "Мониторинг текущего цикла");
    EXPECT_EQ(Decode(0x10012, Le32(1))->GetGroupTitle(), "");
}

// Only the fault code and the fuel type give a text before a value is set, by their own rules.
TEST(ObdStatus, FreshObjectsShowNothing)
{
    // Covers each index the object reports. The stored number is 0 here too, yet the monitors must
    // not show the error count 0 they would show for a decoded 0.
    for (unsigned code : {0x10001u, 0x10041u, 0x10002u, 0x10003u, 0x10012u, 0x10013u, 0x1001Cu, 0x1001Eu,
                          0x10030u, 0x10051u}) {
        std::unique_ptr<TOBDParam> param(CreateOBDParam(code));
        for (int i = 0; i < param->GetValueCount(); ++i)
            EXPECT_EQ(param->GetText(i), "") << std::hex << code << " " << i;
    }
    // With a valid 14 the same class answers that the standard is unknown; without Valid it must
    // stay silent.
    TOBDStandard standard;
    standard.Value = 14;
    EXPECT_EQ(standard.GetText(0), "");  // not valid yet
    // The fuel type looks only at Value, so it gives its text although Valid was never set.
    TOBDTypeFuel fuel;
    fuel.Value = 4;
    EXPECT_EQ(fuel.GetText(0), "Дизель");
}

// The lowest byte comes first: 33 01 00 00 is 0x0133. Writing the object out again must give the
// same four bytes.
TEST(ObdStatus, StoredFormIsFourLittleEndianBytes)
{
    auto dtc = Decode(0x10002, {0x33, 0x01, 0x00, 0x00});
    EXPECT_EQ(dtc->GetText(0), "Ошибка 0133");
    EXPECT_EQ(dtc->GetValueSize(), 4);
    EXPECT_EQ(BinaryOf(*dtc), (TBytes{0x33, 0x01, 0x00, 0x00}));

    // Fewer bytes: only those are read and the rest of the number is 0; more: only the first 4.
    EXPECT_EQ(Decode(0x10002, {0x33, 0x01})->GetText(0), "Ошибка 0133");
    // One byte is enough for small codes, as the missing higher bytes count as 0.
    EXPECT_EQ(Decode(0x10051, {0x04})->GetText(0), "Дизель");
    EXPECT_EQ(Decode(0x10051, {0x04, 0, 0, 0, 0xFF, 0xFF})->GetText(0), "Дизель");
    // Empty input still makes a valid object holding 0. Bit 0 is clear, so the text says switched
    // off, where a fresh object would show nothing.
    auto empty = Decode(0x1001E, {});
    EXPECT_TRUE(empty->Valid);
    EXPECT_EQ(empty->GetText(0), "Отбор мощности выключен");
}
