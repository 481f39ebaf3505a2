/*
 * Reduces each status reply to one 32-bit number and turns that number into display text.
 * ParseReply reads the digits and lets the virtual StoredValue arrange them into Value; SetBinary
 * fills the same Value from storage, so GetText works alike for both sources. The bit layout
 * chosen in StoredValue is therefore also the storage format, and changing it would alter the
 * meaning of values already stored. The objects refer to the constant records below instead of
 * copying them, which works because those records live as long as the program.
 */
#include "obd/Obdstatus.h"

#include "obd/Xstring.h"

#include <QtEndian>

namespace {

// code, name, unit, format, service, block, pid, reply size, category, value kind
constexpr TOBDParamInfo kMonitorSinceCC{0x10001, u"", u"", nullptr, 0x01, 0x00, 0x01, 4, 0x2000, 0};
constexpr TOBDParamInfo kMonitorCurrent{0x10041, u"", u"", nullptr, 0x01, 0x40, 0x41, 4, 0x2000, 0};
constexpr TOBDParamInfo kFrezeDTC{0x10002, u"Ошибка мониторинга", u"", nullptr, 0x01, 0x00, 0x02, 2, 0, 0};
constexpr TOBDParamInfo kFuelStatus{0x10003, u"Состояние топливной системы", u"", nullptr,
                                    0x01, 0x00, 0x03, 2, 0x1000, 0};
constexpr TOBDParamInfo kCmdSecAirStat{0x10012, u"Состояние вторичного воздуха", u"", nullptr,
                                       0x01, 0x00, 0x12, 1, 0, 0};
// Service 0 means no single PID: this class chooses between two of them in its own SetSupported.
constexpr TOBDParamInfo kOxSensPresent{0x10013, u"Наличие датчиков кислорода", u"", nullptr,
                                       0, 0, 0, 1, 0, 0};
constexpr TOBDParamInfo kStandard{0x1001C, u"ODB стандарт", u"", nullptr, 0x01, 0x00, 0x1C, 1, 0, 0};
constexpr TOBDParamInfo kAuxInputStat{0x1001E, u"Состояние дополнительного входа", u"", nullptr,
                                      0x01, 0x00, 0x1E, 1, 0x2000, 0};
constexpr TOBDParamInfo kCntWarmupSinceCC{0x10030, u"Кол-во прогревов после сброса неисправности",
                                          u"", nullptr, 0x01, 0x20, 0x30, 1, 0, 0};
constexpr TOBDParamInfo kTypeFuel{0x10051, u"Тип топлива", u"", nullptr, 0x01, 0x40, 0x51, 1, 0, 0};

uint8_t ByteOf(uint32_t v, int k)
{
    // Byte 0 is the least significant, and k must stay within 0..3. ByteOf(0x00E10783, 1) is 0x07.
    return static_cast<uint8_t>(v >> (8 * k));
}

// Names of the set bits among the first `count` bits of `bits`, joined by ", ".
UnicodeString BitList(unsigned bits, const char16_t* const* names, int count)
{
    // Bit i selects names[i], so the order of a name table is the bit order. Bits 0x05 with
    // kContinuousTests list its first and third names; no set bits give an empty text.
    UnicodeString text;
    for (int i = 0; i < count; ++i) {
        if (!(bits >> i & 1u))
            continue;
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += UnicodeString::fromUtf16(names[i]);
    }
    return text;
}

const char16_t* const kOneOffTests[8] = {
    u"Катализатор", u"Разогрев катализатора", u"Испарительная система", u"Вторичный воздух",
    u"Кондиционер", u"Датчик кислорода", u"Разогрев датчика кислорода", u"Рециркуляция выхлопа",
};
const char16_t* const kContinuousTests[3] = {u"Пропуск зажигания", u"Топливная система",
                                             u"Комплексный компонент"};
// Indexed like the switch in TOBDMonitorStatus::GetText; the two must be reordered together.
const char16_t* const kMonitorNames[6] = {
    u"Выполняющиеся однократные тесты", u"Поддерживаемые однократные тесты",
    u"Поддерживаемые непрерывные тесты", u"Выполняющиеся непрерывные тесты",
    u"Количество ошибок мониторинга", u"Лампа неисправности",
};

const char16_t* const kFuelSystem[5] = {
    u"Разомкнутый цикл (еще не готов)",
    u"Замкнутый цикл, датчик кислорода исп. для обратной связи",
    u"Разомкнутый цикл из-за условий движения (торможение двигателем)",
    u"Разомкнутый цикл из-за неисправности",
    u"Замкнутый цикл, зафиксирована ошибка",
};

UnicodeString FuelSystemText(uint8_t byte)
{
    // The lowest set bit decides when several are set: 0x02 gives the second text, and 0x06 gives
    // it too. A byte of 0, or one with only bits 5 to 7 set, matches nothing and falls through to
    // the unknown text.
    for (int bit = 0; bit < 5; ++bit)
        if (byte >> bit & 1u)
            return UnicodeString::fromUtf16(kFuelSystem[bit]);
    return QStringLiteral("Неизвестно");
}

// The row is the sensor layout and the column is the bit number. Each name carries its own
// trailing space, which serves as the separator when names are joined.
const char16_t* const kOxSensors[2][8] = {
    {u"B1S1 ", u"B1S2 ", u"B1S3 ", u"B1S4 ", u"B2S1 ", u"B2S2 ", u"B2S3 ", u"B2S4 "},
    {u"B1S1 ", u"B1S2 ", u"B2S1 ", u"B2S2 ", u"B3S1 ", u"B3S2 ", u"B4S1 ", u"B4S2 "},
};

const char16_t* const kStandards[13] = {
    u"OBD-II (California ARB)", u"OBD (Federal EPA)", u"OBD, OBD-II", u"OBD-I", u"Not OBD compliant",
    u"EOBD", u"EOBD, OBD-II", u"EOBD and OBD", u"EOBD, OBD, OBD-II", u"JOBD", u"JOBD, OBD-II",
    u"JOBD, EOBD", u"JOBD, EOBD, OBD-II",
};

const char16_t* const kFuelTypes[22] = {
    u"Бензин",
    u"Метанол",
    u"Этанол",
    u"Дизель",
    u"Пропан-бутановая смесь",
    u"Метан",
    u"Пропан",
    u"Электричество",
    u"Битопливный автомобиль, работает на бензине",
    u"Битопливный автомобиль, работает на метаноле",
    u"Битопливный автомобиль, работает на этаноле",
    u"Битопливный автомобиль, работает на пропан-бутане",
    u"Битопливный автомобиль, работает на метане",
    u"Битопливный автомобиль, работает на пропане",
    u"Битопливный автомобиль, работает на электричестве",
    u"Газоэлектрический битопливный автомобиль",
    u"Бензиновый гибрид",
    u"Этаноловый гибрид",
    u"Дизельный гибрид",
    u"Электрический гибрид",
    u"Гибрид на смешанном топливе",
    u"Гибрид с регенерацией",
};

} // namespace

// ---- TOBDStatusParam ----

bool TOBDStatusParam::ParseReply(const UnicodeString& hexText, int pid)
{
    TOBDReply reply;
    // A bad reply clears Valid but leaves the previous Value in place, so Valid has to be checked
    // before Value is used.
    if (!ParseOBDReply(hexText, reply)) {
        Valid = false;
        return false;
    }
    Value = StoredValue(reply, pid);
    Valid = true;
    return true;
}

void TOBDStatusParam::SetSupported(uint8_t service, uint8_t basePid, uint32_t mask)
{
    OBDSetSupportedSimple(*this, Info, service, basePid, mask);
}

UnicodeString TOBDStatusParam::GetName(int) const
{
    return UnicodeString::fromUtf16(Info.name);
}

void TOBDStatusParam::GetBinary(void* out) const
{
    qToLittleEndian<uint32_t>(Value, out);
}

void TOBDStatusParam::SetBinary(const void* data, int size)
{
    uint8_t bytes[4];
    // Stored data shorter than 4 bytes loses only its high bytes, which become 0: the single byte
    // 05 gives Value 5.
    OBDCopyIn(bytes, sizeof bytes, data, size);
    Value = qFromLittleEndian<uint32_t>(bytes);
    Valid = true;
}

// ---- monitors ----

UnicodeString TOBDMonitorStatus::GetName(int index) const
{
    if (index < 0 || index > 5)
        return UnicodeString();
    return UnicodeString::fromUtf16(kMonitorNames[index]);
}

UnicodeString TOBDMonitorStatus::GetText(int index) const
{
    // Separates a value that was not read from one with no bits set, although both show an empty
    // list for the test values.
    if (!Valid)
        return UnicodeString();
    // Reply "8307E100" is kept as 0x00E10783. Its lowest byte 0x83 means lamp on and 3 errors.
    // Byte 1, 0x07, lists all three continuous tests as supported in its low bits and none in bits
    // 4 to 6. Byte 2, 0xE1, lists one-off tests 0, 5, 6 and 7, and byte 3 lists none.
    switch (index) {
    case 0: return BitList(ByteOf(Value, 3), kOneOffTests, 8);
    case 1: return BitList(ByteOf(Value, 2), kOneOffTests, 8);
    case 2: return BitList(ByteOf(Value, 1) & 0x07u, kContinuousTests, 3);
    case 3: return BitList(ByteOf(Value, 1) >> 4 & 0x07u, kContinuousTests, 3);
    case 4: return NumToStr(static_cast<int>(Value & 0x7Fu));
    case 5: return Value & 0x80u ? QStringLiteral("Горит") : QStringLiteral("Нет");
    default: return UnicodeString();
    }
}

UnicodeString TOBDMonitorStatus::GetGroupTitle() const
{
    return Info.code == kMonitorCurrent.code ? QStringLiteral("Мониторинг текущего цикла")
                                             : QStringLiteral("Мониторинг с момента сброса неисправности");
}

// Built from the separate bytes and not from X, because the place of A within X depends on the
// reply length. This way the lamp and count stay in bits 0 to 7 even for a short reply.
uint32_t TOBDMonitorStatus::StoredValue(const TOBDReply& reply, int) const
{
    // A (lamp, error count) lowest, D (tests not yet complete) highest.
    return static_cast<uint32_t>(reply.A()) | static_cast<uint32_t>(reply.B()) << 8 |
           static_cast<uint32_t>(reply.C()) << 16 | static_cast<uint32_t>(reply.D()) << 24;
}

TOBDMonitorStatusSinceCC::TOBDMonitorStatusSinceCC() : TOBDMonitorStatus(kMonitorSinceCC) {}
TOBDMonitorStatusCurrent::TOBDMonitorStatusCurrent() : TOBDMonitorStatus(kMonitorCurrent) {}

// ---- single status values ----

TOBDFrezeDTC::TOBDFrezeDTC() : TOBDStatusParam(kFrezeDTC) {}

UnicodeString TOBDFrezeDTC::GetText(int) const
{
    // Zero means there is no code to show. It is also the initial Value, so a new object yields an
    // empty text without a check of Valid.
    if (Value == 0)
        return UnicodeString();
    return QStringLiteral("Ошибка ") + BytesToHex(static_cast<int>(Value), 2);
}

TOBDFuelStatus::TOBDFuelStatus() : TOBDStatusParam(kFuelStatus) {}

int TOBDFuelStatus::GetValueCount() const
{
    // In a two-byte reply the low byte belongs to bank 2, and 0 there means there is no second
    // bank to show. "0200" gives one value and "0202" gives two.
    return ByteOf(Value, 0) != 0 ? 2 : 1;
}

UnicodeString TOBDFuelStatus::GetName(int index) const
{
    UnicodeString name = UnicodeString::fromUtf16(Info.name);
    // The bank suffix appears only when there are two values to tell apart, so the name depends on
    // Value and can change after a new reply.
    if (GetValueCount() == 2)
        name += index == 0 ? QStringLiteral(" банка 1") : QStringLiteral(" банка 2");
    return name;
}

UnicodeString TOBDFuelStatus::GetText(int index) const
{
    if (!Valid || index < 0 || index > 1)
        return UnicodeString();
    // Value holds the reply as one number with its first byte on top, hence index 0 reads byte 1
    // and index 1 reads byte 0.
    return FuelSystemText(ByteOf(Value, index == 0 ? 1 : 0));
}

TOBDCmdSecAirStat::TOBDCmdSecAirStat() : TOBDStatusParam(kCmdSecAirStat) {}

UnicodeString TOBDCmdSecAirStat::GetText(int) const
{
    if (!Valid)
        return UnicodeString();
    // The tests run from the lowest bit up and the first match wins, so 6 gives the text for bit
    // 1. A nonzero value with none of the three bits, such as 8, is reported as unknown, while 0
    // stays empty.
    if (Value & 1u)
        return QStringLiteral("Выше первого каталитического нейтрализатора");
    if (Value & 2u)
        return QStringLiteral("Переработаный от входа первого каталитического нейтрализатора");
    if (Value & 4u)
        return QStringLiteral("Атмосферный");
    if (Value != 0)
        return QStringLiteral("Неизвестно");
    return UnicodeString();
}

TOBDOxSensPresent::TOBDOxSensPresent() : TOBDStatusParam(kOxSensPresent) {}

void TOBDOxSensPresent::SetSupported(uint8_t service, uint8_t basePid, uint32_t mask)
{
    if (service != 0x01 || basePid != 0x00)
        return;
    // Both PIDs lie in block 0x00, and 0x13 is preferred when both are supported. A mask of
    // 0x00000008 has only the bit of 0x1D, so Pid becomes 0x1D.
    Pid = OBDPidSupported(basePid, mask, 0x13) ? 0x13 : OBDPidSupported(basePid, mask, 0x1D) ? 0x1D : 0;
}

UnicodeString TOBDOxSensPresent::GetText(int) const
{
    if (!Valid)
        return UnicodeString();
    // The same bits name different sensors in each layout: 0x0C is B1S3 and B1S4 in the first, but
    // 0x1000C is B2S1 and B2S2 in the second.
    const auto& names = kOxSensors[Value & 0x10000u ? 1 : 0];
    UnicodeString text;
    for (int bit = 0; bit < 8; ++bit)
        if (Value >> bit & 1u)
            text += UnicodeString::fromUtf16(names[bit]);
    return text;
}

uint32_t TOBDOxSensPresent::StoredValue(const TOBDReply& reply, int pid) const
{
    // The layout mark sits above the one data byte, so it cannot collide with sensor bits, and it
    // travels with Value through GetBinary and SetBinary. Without it a stored value could not tell
    // which PID it came from.
    return pid == 0x1D ? reply.X | 0x10000u : reply.X;
}

TOBDStandard::TOBDStandard() : TOBDStatusParam(kStandard) {}

UnicodeString TOBDStandard::GetText(int) const
{
    if (!Valid)
        return UnicodeString();
    // Values count from 1 and the table from 0: 6 reads kStandards[5], "EOBD". The check also
    // keeps 0 from wrapping to a huge index, since Value is unsigned.
    if (Value >= 1 && Value <= 13)
        return UnicodeString::fromUtf16(kStandards[Value - 1]);
    return QStringLiteral("Неизвестно");
}

TOBDAuxInputStat::TOBDAuxInputStat() : TOBDStatusParam(kAuxInputStat) {}

UnicodeString TOBDAuxInputStat::GetText(int) const
{
    if (!Valid)
        return UnicodeString();
    // Only bit 0 matters; the other bits are ignored.
    return Value & 1u ? QStringLiteral("Отбор мощности включен") : QStringLiteral("Отбор мощности выключен");
}

TOBDCntWarmupSinceCC::TOBDCntWarmupSinceCC() : TOBDStatusParam(kCntWarmupSinceCC) {}

UnicodeString TOBDCntWarmupSinceCC::GetText(int) const
{
    if (!Valid)
        return UnicodeString();
    return UnicodeString::asprintf("%d", static_cast<int>(Value));
}

TOBDTypeFuel::TOBDTypeFuel() : TOBDStatusParam(kTypeFuel) {}

UnicodeString TOBDTypeFuel::GetText(int) const
{
    // The bounds must match the 22 entries of kFuelTypes; 4 reads entry 3. Anything outside them,
    // including the initial 0, gives an empty text.
    if (Value >= 1 && Value <= 22)
        return UnicodeString::fromUtf16(kFuelTypes[Value - 1]);
    return UnicodeString();
}
