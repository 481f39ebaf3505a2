/*
 * Decodes, names and stores parameters that hold several numbers under one code. Three of the
 * classes collect a value or a pair from each reply: SetSupported puts the first PID of the family
 * into Pid and the number of members into Count, and ParseReply uses the distance from the first
 * PID as array index, so the masks have to come first. The fourth class fills its four values from
 * a single reply. Valid is one flag for the whole array. When the first three load stored bytes,
 * Count follows from the length.
 */
#include "obd/Obdmultivalue.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// code, name, unit, format, service, block, pid, reply size, category, value kind
constexpr TOBDParamInfo kTermFuelTrim{0x10006, u"", u"%", "%.1f", 0, 0, 0, 1, 0x1000, 1};
// The name is empty because GetName builds it from the index and Count.
constexpr TOBDParamInfo kTempCatalyst{0x1003C, u"", u"град", "%.1f", 0, 0, 0, 2, 0x2000, 1};
// Format is null and reply size 0 since both vary: GetText picks a format by index and
// GetReplySize goes by Pid. Info.format must not be used for this class.
constexpr TOBDParamInfo kOxSensStat{0x10014, u"", u"", nullptr, 0, 0, 0, 0, 0, 1};
constexpr TOBDParamInfo kMaxValRVCP{0x1004F, u"", u"", "%.1f", 0x01, 0x40, 0x4F, 4, 0x2000, 1};

// Supported PIDs from `first` up to the first unsupported one, at most `limit`.
int SupportedRun(uint8_t basePid, uint32_t mask, int first, int limit)
{
    // Stopping at the first gap means every index below the result has a supported PID. With first
    // 06 and PIDs 06, 07 and 09 supported, the result is 2.
    int n = 0;
    while (n < limit && OBDPidSupported(basePid, mask, first + n))
        ++n;
    return n;
}

int SupportedCount(uint8_t basePid, uint32_t mask, int first, int count)
{
    // Looks at the whole range, so a gap does not end the count. The ranges used here lie within
    // one block, so one mask covers them.
    int n = 0;
    for (int pid = first; pid < first + count; ++pid)
        n += OBDPidSupported(basePid, mask, pid) ? 1 : 0;
    return n;
}

// Limits a stored length before it is divided into a count; a negative size becomes 0.
int Bytes(int size)
{
    return std::clamp(size, 0, TOBDParam::MaxValueSize);
}

} // namespace

// ---- TOBDValuesParam ----

void TOBDValuesParam::ReadValues(double* values, int count, const void* data, int size)
{
    // Room for 16 doubles, so count must not exceed 16. The largest user is the oxygen sensor
    // class with 8 pairs. A new class with more values needs a larger buffer.
    uint8_t bytes[8 * 16];
    OBDCopyIn(bytes, 8 * count, data, size);
    for (int i = 0; i < count; ++i) {
        const uint64_t bits = qFromLittleEndian<uint64_t>(bytes + 8 * i);
        std::memcpy(&values[i], &bits, sizeof bits);
    }
}

// The caller provides 8 * count bytes. Valid is not consulted, so the numbers are written as they
// stand.
void TOBDValuesParam::WriteValues(const double* values, int count, void* out)
{
    auto* p = static_cast<uint8_t*>(out);
    for (int i = 0; i < count; ++i) {
        uint64_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        qToLittleEndian<uint64_t>(bits, p + 8 * i);
    }
}

UnicodeString TOBDValuesParam::ValueText(const double* values, int capacity, int index,
                                         const char* format) const
{
    // The limit is the length of the array and not Count. As Valid covers all values, one good
    // reply makes the others show too, at 0 until their own replies come.
    if (!Valid || index < 0 || index >= capacity)
        return UnicodeString();
    return OBDFormatNumber(format, values[index]);
}

// ---- TOBDTermFuelTrim ----

TOBDTermFuelTrim::TOBDTermFuelTrim() : TOBDValuesParam(kTermFuelTrim) {}

bool TOBDTermFuelTrim::ParseReply(const UnicodeString& hexText, int pid)
{
    // With Count 2 only 06 and 07 pass, and with Count 0 nothing does. The last test protects the
    // four-element array whatever Count holds. A foreign PID leaves Valid alone, while an
    // unreadable reply below clears it for all trims.
    if (pid < 0x06 || pid > 0x06 + Count - 1 || pid - 0x06 >= 4)
        return false;
    TOBDReply reply;
    if (!ParseOBDReply(hexText, reply)) {
        Valid = false;
        return false;
    }
    // 128 means no correction: 140 gives 9.375 % and 116 gives -9.375 %.
    Values[pid - 0x06] = (reply.A() - 128) * 100.0 / 128.0;
    Valid = true;
    return true;
}

void TOBDTermFuelTrim::SetSupported(uint8_t service, uint8_t basePid, uint32_t mask)
{
    if (service != 0x01 || basePid != 0x00)
        return;
    // Pid and Count are set together; a mask without 06 clears both, even if later trims are
    // announced.
    Count = SupportedRun(basePid, mask, 0x06, 4);
    Pid = Count > 0 ? 0x06 : 0;
}

UnicodeString TOBDTermFuelTrim::GetName(int index) const
{
    // Bit 0 of the index tells long from short term and bit 1 the bank, following the order of the
    // PIDs: index 2 is the short term of bank 2. The bank is named only when a second one is
    // present.
    UnicodeString name = index & 1 ? QStringLiteral("Топливный баланс в длинном цикле")
                                   : QStringLiteral("Топливный баланс в коротком цикле");
    if (Count > 2)
        name += index & 2 ? QStringLiteral(" банка 2") : QStringLiteral(" банка 1");
    return name;
}

void TOBDTermFuelTrim::GetBinary(void* out) const
{
    // Writes just the values held, matching GetValueSize.
    WriteValues(Values, std::clamp(Count, 0, 4), out);
}

UnicodeString TOBDTermFuelTrim::GetText(int index) const
{
    return ValueText(Values, 4, index, Info.format);
}

void TOBDTermFuelTrim::SetBinary(const void* data, int size)
{
    // The stored length tells how many trims there are: 16 bytes give 2, and 20 bytes also give 2,
    // as a partial value is dropped. Clearing the array first keeps old numbers from remaining
    // behind the new ones.
    Count = std::min(Bytes(size) / 8, 4);
    std::fill(std::begin(Values), std::end(Values), 0.0);
    ReadValues(Values, Count, data, size);
    Valid = true;
}

// ---- TOBDTempCatalyst ----

TOBDTempCatalyst::TOBDTempCatalyst() : TOBDValuesParam(kTempCatalyst) {}

bool TOBDTempCatalyst::ParseReply(const UnicodeString& hexText, int pid)
{
    if (pid < 0x3C || pid > 0x3C + Count - 1 || pid - 0x3C >= 4)
        return false;
    TOBDReply reply;
    if (!ParseOBDReply(hexText, reply)) {
        Valid = false;
        return false;
    }
    // Tenths of a degree with an offset of 40: 4400 gives 400 degrees.
    Values[pid - 0x3C] = reply.AB() / 10.0 - 40.0;
    Valid = true;
    return true;
}

void TOBDTempCatalyst::SetSupported(uint8_t service, uint8_t basePid, uint32_t mask)
{
    if (service != 0x01 || basePid != 0x20)
        return;
    // 3C to 3F is the end of the family within block 20, so four is the limit.
    Count = SupportedRun(basePid, mask, 0x3C, 4);
    Pid = Count > 0 ? 0x3C : 0;
}

UnicodeString TOBDTempCatalyst::GetName(int index) const
{
    // Here bit 0 is the bank and bit 1 the sensor, so index 2 is sensor 2 of bank 1. A lone value
    // gets no suffix, and two values get only the bank.
    UnicodeString name = QStringLiteral("Температура катализатора");
    if (Count > 1)
        name += index & 1 ? QStringLiteral(" банк 2") : QStringLiteral(" банк 1");
    if (Count > 2)
        name += index & 2 ? QStringLiteral(" датчик 2") : QStringLiteral(" датчик 1");
    return name;
}

void TOBDTempCatalyst::GetBinary(void* out) const
{
    WriteValues(Values, std::clamp(Count, 0, 4), out);
}

UnicodeString TOBDTempCatalyst::GetText(int index) const
{
    return ValueText(Values, 4, index, Info.format);
}

void TOBDTempCatalyst::SetBinary(const void* data, int size)
{
    Count = std::min(Bytes(size) / 8, 4);
    std::fill(std::begin(Values), std::end(Values), 0.0);
    ReadValues(Values, Count, data, size);
    Valid = true;
}

// ---- TOBDOxSensStat ----

TOBDOxSensStat::TOBDOxSensStat() : TOBDValuesParam(kOxSensStat) {}

bool TOBDOxSensStat::ParseReply(const UnicodeString& hexText, int pid)
{
    // Pid is the first PID of the family in use, so with Pid 24 a reply to 26 is for sensor index
    // 2. If no family is chosen, every reply is turned away.
    const int i = pid - Pid;
    if ((Pid != 0x14 && Pid != 0x24 && Pid != 0x34) || i < 0 || i >= Count || i >= 8)
        return false;
    TOBDReply reply;
    if (!ParseOBDReply(hexText, reply)) {
        Valid = false;
        return false;
    }
    if (Pid == 0x14) {
        // Steps of 5 mV: 90 is 0.45 V. The second byte is a trim centred on 128.
        Values[2 * i] = reply.A() * 0.005;
        Values[2 * i + 1] = (reply.B() - 128) * 100.0 / 128.0;
    } else {
        // C and D hold the sensor signal: a raw 8192 is 1 V in the 24 family. In the 34 family
        // 32768 is 0 mA and 33024 is 1 mA.
        Values[2 * i] = Pid == 0x24 ? reply.CD() / 8192.0 : reply.CD() / 256.0 - 128.0;
        // A and B hold a ratio in which 32768 is 1, stored here as 100 %.
        Values[2 * i + 1] = reply.AB() * 100.0 / 32768.0;
    }
    Valid = true;
    return true;
}

void TOBDOxSensStat::SetSupported(uint8_t service, uint8_t basePid, uint32_t mask)
{
    if (service != 0x01)
        return;
    // Block 00 is heeded only while no wide-range family is chosen, so the result does not depend
    // on which block comes first.
    if (basePid == 0x00 && Pid < 0x20) {
        Count = SupportedRun(basePid, mask, 0x14, 8);
        Pid = Count > 0 ? 0x14 : 0;
    } else if (basePid == 0x20) {
        const int wideVoltage = SupportedCount(basePid, mask, 0x24, 8);
        const int wideCurrent = SupportedCount(basePid, mask, 0x34, 8);
        // Wide-range voltage goes before wide-range current, and either replaces the 14 family.
        // Only if neither is present does an earlier 14 remain.
        if (wideVoltage > 0) {
            Pid = 0x24;
            Count = wideVoltage;
        } else if (wideCurrent > 0) {
            Pid = 0x34;
            Count = wideCurrent;
        } else if (Pid != 0x14) {
            Pid = 0;
            Count = 0;
        }
    }
}

const char16_t* TOBDOxSensStat::GetUnit(int index) const
{
    if (index & 1)
        return u"%";
    return Pid == 0x34 ? u"мА" : u"В";
}

// Even indexes are the signal and odd ones the trim, so index 5 is the trim of sensor 3. A single
// sensor gets no number.
UnicodeString TOBDOxSensStat::GetName(int index) const
{
    UnicodeString name;
    if (index & 1)
        name = QStringLiteral("Отсечка датчика кислорода");
    else
        name = Pid == 0x34 ? QStringLiteral("Ток датчика кислорода")
                           : QStringLiteral("Напряжение датчика кислорода");
    if (Count > 1)
        name += u' ' + QString::number(index / 2 + 1);
    return name;
}

void TOBDOxSensStat::GetBinary(void* out) const
{
    WriteValues(Values, 2 * std::clamp(Count, 0, 8), out);
}

UnicodeString TOBDOxSensStat::GetText(int index) const
{
    // Four decimals for the signal, because one step of the 24 family is only about 0.00012 V.
    return ValueText(Values, 16, index, index & 1 ? "%.1f" : "%.4f");
}

void TOBDOxSensStat::SetBinary(const void* data, int size)
{
    // A sensor takes 16 bytes, so only whole pairs are kept: 40 bytes give 2 sensors.
    Count = std::min(Bytes(size) / 16, 8);
    std::fill(std::begin(Values), std::end(Values), 0.0);
    ReadValues(Values, 2 * Count, data, size);
    Valid = true;
}

// ---- TOBDMaxValRVCP ----

TOBDMaxValRVCP::TOBDMaxValRVCP() : TOBDValuesParam(kMaxValRVCP) {}

bool TOBDMaxValRVCP::ParseReply(const UnicodeString& hexText, int)
{
    TOBDReply reply;
    if (!ParseOBDReply(hexText, reply)) {
        Valid = false;
        return false;
    }
    // The first three bytes are taken as they are and the fourth counts tens of kilopascals: 25
    // gives 250.
    Values[0] = reply.A();
    Values[1] = reply.B();
    Values[2] = reply.C();
    Values[3] = 10.0 * reply.D();
    Valid = true;
    return true;
}

void TOBDMaxValRVCP::SetSupported(uint8_t service, uint8_t basePid, uint32_t mask)
{
    OBDSetSupportedSimple(*this, Info, service, basePid, mask);
}

const char16_t* TOBDMaxValRVCP::GetUnit(int index) const
{
    // Index 0 is a ratio and falls to the default, which has no unit.
    switch (index) {
    case 1: return u"В";
    case 2: return u"мА";
    case 3: return u"кПа";
    default: return u"";
    }
}

UnicodeString TOBDMaxValRVCP::GetName(int index) const
{
    switch (index) {
    case 0: return QStringLiteral("Макс значение лямбда");
    case 1: return QStringLiteral("Макс. напряжение датчика кислорода");
    case 2: return QStringLiteral("Макс. ток датчика кислорода");
    case 3: return QStringLiteral("Макс давление во впускном коллекторе");
    default: return UnicodeString();
    }
}

void TOBDMaxValRVCP::GetBinary(void* out) const
{
    // Always 32 bytes, since Count plays no part in this class.
    WriteValues(Values, 4, out);
}

UnicodeString TOBDMaxValRVCP::GetText(int index) const
{
    return ValueText(Values, 4, index, Info.format);
}

void TOBDMaxValRVCP::SetBinary(const void* data, int size)
{
    // Reads the bytes that are there, at most the four values.
    ReadValues(Values, 4, data, size);
    Valid = true;
}
