/*
 * Turns adapter replies into single physical values and hands them out as text or as eight bytes.
 * ParseReply decodes the hex text into reply bytes, passes them to the class's Compute and keeps
 * the result in Value, with Valid telling whether it may be shown. Names, formats and fixed PIDs
 * come from the constant records at the top, which the objects refer to and do not copy. Where a
 * quantity can come from several PIDs, SetSupported has to pick Pid before a reply is parsed,
 * because reply length or scaling can depend on it. Supply voltage and fuel counter bypass the hex
 * path.
 */
#include "obd/Obdmeasure.h"

#include <QLocale>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// code, name, unit, format, service, block, pid, reply size, category, value kind
constexpr TOBDParamInfo kCalcEngineLoad{0x10004, u"Расчетная нагрузка на двигатель", u"%", "%.1f",
                                        0x01, 0x00, 0x04, 1, 0x1000, 1};
// Service, block and PID are 0 because SetSupported picks the PID at run time. The reply size is
// not used either: GetReplySize is overridden to follow the chosen PID.
constexpr TOBDParamInfo kTempCoolEngine{0x10005, u"Температура охлаждающей жидкости", u"град", "%.0f",
                                        0, 0, 0, 1, 0x2000, 1};
// Again no fixed PID. The 2 bytes fit PIDs 22 and 23, while 0A answers with one, so GetReplySize
// is overridden here too.
constexpr TOBDParamInfo kFuelPressure{0x1000A, u"Давление топлива", u"кПа", "%.2f", 0, 0, 0, 2, 0x1000, 1};
constexpr TOBDParamInfo kIntakeManifPressure{0x1000B, u"Давление во впускном коллекторе", u"кПа", "%.0f",
                                             0x01, 0x00, 0x0B, 1, 0x2000, 1};
constexpr TOBDParamInfo kRPM{0x1000C, u"Обороты двигателя", u"об/мин", "%.1f",
                             0x01, 0x00, 0x0C, 2, 0x1000, 1};
constexpr TOBDParamInfo kSpeed{0x1000D, u"Скорость автомобиля", u"км/ч", "%.0f",
                               0x01, 0x00, 0x0D, 1, 0x1000, 1};
constexpr TOBDParamInfo kTimingAdvance{0x1000E, u"Угол опережения зажигания", u"град", "%.1f",
                                       0x01, 0x00, 0x0E, 1, 0x1000, 1};
constexpr TOBDParamInfo kTempIntakeAir{0x1000F, u"Температура всасываемого воздуха", u"град", "%.0f",
                                       0x01, 0x00, 0x0F, 1, 0x2000, 1};
constexpr TOBDParamInfo kMAF{0x10010, u"Массовый расход воздуха", u"г/сек", "%.2f",
                             0x01, 0x00, 0x10, 2, 0x1000, 1};
constexpr TOBDParamInfo kThrottlePos{0x10011, u"Абсолютное положение дроссельной заслонки", u"%", "%.1f",
                                     0x01, 0x00, 0x11, 1, 0x1000, 1};
constexpr TOBDParamInfo kTimeSiceStart{0x1001F, u"Время с момента запуска двигателя", u"сек", "%.0f",
                                       0x01, 0x00, 0x1F, 2, 0, 1};
constexpr TOBDParamInfo kDistSiceMIL{0x10021, u"Дистанция с зажженной лампой 'Двигатель'", u"км", "%.0f",
                                     0x01, 0x20, 0x21, 2, 0, 1};
constexpr TOBDParamInfo kCmdEGR{0x1002C, u"Расчетное значение EGR", u"%", "%.1f",
                                0x01, 0x20, 0x2C, 1, 0x2000, 1};
constexpr TOBDParamInfo kErrorEGR{0x1002D, u"Ошибка EGR", u"%", "%.1f", 0x01, 0x20, 0x2D, 1, 0x2000, 1};
constexpr TOBDParamInfo kCmdEvapPurge{0x1002E, u"Расчетная чистота испарителя", u"%", "%.1f",
                                      0x01, 0x20, 0x2E, 1, 0x2000, 1};
constexpr TOBDParamInfo kFuelLevel{0x1002F, u"Уровень топлива", u"%", "%.1f", 0x01, 0x20, 0x2F, 1, 0x2000, 1};
constexpr TOBDParamInfo kDistSinceCC{0x10031, u"Дистанция после сброса неисправности", u"км", "%.0f",
                                     0x01, 0x20, 0x31, 2, 0, 1};
// Two PIDs can supply this value and both send two bytes, so the size given here holds for either
// and GetReplySize stays as inherited.
constexpr TOBDParamInfo kEvapSystPressure{0x10032, u"Давление в испарительной системе", u"Па", "%.2f",
                                          0, 0, 0, 2, 0x2000, 1};
constexpr TOBDParamInfo kBarPressure{0x10033, u"Атмосферное давление", u"кПа", "%.1f",
                                     0x01, 0x20, 0x33, 1, 0x2000, 1};
constexpr TOBDParamInfo kCtrlVoltage{0x10042, u"Напряжение контрольного модуля", u"В", "%.3f",
                                     0x01, 0x40, 0x42, 2, 0x2000, 1};
constexpr TOBDParamInfo kAbsLoad{0x10043, u"Абсолютное значение нагрузки", u"%", "%.2f",
                                 0x01, 0x40, 0x43, 2, 0x1000, 1};
constexpr TOBDParamInfo kCmdEquivRatio{0x10044, u"Расчетное значение лямбда", u"", "%.3f",
                                       0x01, 0x40, 0x44, 2, 0x2000, 1};
constexpr TOBDParamInfo kThrottlePosRel{0x10045, u"Нормализованое положение дроссельной заслонки",
                                        u"%", "%.1f", 0, 0, 0, 1, 0x1000, 1};
constexpr TOBDParamInfo kAmbientAirTemp{0x10046, u"Температура окружающего воздуха", u"град", "%.0f",
                                        0x01, 0x40, 0x46, 1, 0x2000, 1};
constexpr TOBDParamInfo kCmdThrottleAct{0x1004C, u"Управление приводом дроссельной заслонки", u"%", "%.1f",
                                        0x01, 0x40, 0x4C, 1, 0x1000, 1};
constexpr TOBDParamInfo kTimeSinceMIL{0x1004D, u"Время с зажигания лампы 'Двигатель'", u"мин", "%.0f",
                                      0x01, 0x40, 0x4D, 2, 0, 1};
constexpr TOBDParamInfo kTimeSinceCC{0x1004E, u"Время с момента сброса неисправности", u"мин", "%.0f",
                                     0x01, 0x40, 0x4E, 2, 0, 1};
// Four bytes are expected in the reply although Compute reads only the first of them.
constexpr TOBDParamInfo kMaxMAFRate{0x10050, u"Максимальный расход воздуха", u"г/с", "%.0f",
                                    0x01, 0x40, 0x50, 4, 0, 1};
// Not a vehicle PID, hence no service and no reply bytes. The constructor puts the code itself
// into Pid.
constexpr TOBDParamInfo kUPower{0xFF0001, u"Напряжение сети", u"В", "%.2f", 0, 0, 0, 0, 0x2000, 1};
constexpr TOBDParamInfo kFuelCounter{0xFF0101, u"Суммарный расход топлива", u"л", "%.2f",
                                     0, 0, 0, 0, 0x2000, 1};

// Scales one byte so that 255 is exactly 100 %: 128 gives about 50.2. The factor 100.0 makes the
// arithmetic floating point; with integers the fraction would be lost.
double Percent(int a)
{
    return a * 100.0 / 255.0;
}

} // namespace

// ---- TOBDMeasureParam ----

bool TOBDMeasureParam::ParseReply(const UnicodeString& hexText, int)
{
    // The pid argument is not used: Compute goes by the member Pid, so the text must be the reply
    // to that PID. On a failed decode Value keeps the last good number and only Valid drops, which
    // makes GetText return an empty string.
    TOBDReply reply;
    if (!ParseOBDReply(hexText, reply)) {
        Valid = false;
        return false;
    }
    Value = Compute(reply);
    Valid = true;
    return true;
}

// The mask answers for the 32 PIDs that follow basePid, so block 0x20 covers 21 to 40 (hex).
// Classes with one fixed PID leave the decision to the shared helper, which gets the PID from
// Info; classes with alternatives override this method.
void TOBDMeasureParam::SetSupported(uint8_t service, uint8_t basePid, uint32_t mask)
{
    OBDSetSupportedSimple(*this, Info, service, basePid, mask);
}

UnicodeString TOBDMeasureParam::GetName(int) const
{
    return UnicodeString::fromUtf16(Info.name);
}

// Writes 8 bytes whether or not Valid is set, so out needs that much room. Copying the bits into
// an integer first lets the byte order be fixed without reading a double through a pointer of
// another type.
void TOBDMeasureParam::GetBinary(void* out) const
{
    uint64_t bits;
    std::memcpy(&bits, &Value, sizeof bits);
    qToLittleEndian<uint64_t>(bits, out);
}

// Text needs Valid, so a parameter that has had no good reply shows as empty and not as 0.
UnicodeString TOBDMeasureParam::GetText(int) const
{
    return Valid ? OBDFormatNumber(Info.format, Value) : UnicodeString();
}

// Counterpart of GetBinary. The local buffer starts uninitialised and OBDCopyIn is told both its
// length and that of the data. The value counts as valid afterwards whatever the size was.
void TOBDMeasureParam::SetBinary(const void* data, int size)
{
    uint8_t bytes[8];
    OBDCopyIn(bytes, sizeof bytes, data, size);
    const uint64_t bits = qFromLittleEndian<uint64_t>(bytes);
    std::memcpy(&Value, &bits, sizeof Value);
    Valid = true;
}

// ---- plain measures ----

TOBDCalcEngineLoad::TOBDCalcEngineLoad() : TOBDMeasureParam(kCalcEngineLoad) {}
// The first data byte is the load, with 255 as full scale.
double TOBDCalcEngineLoad::Compute(const TOBDReply& r) const { return Percent(r.A()); }

TOBDIntakeManifPressure::TOBDIntakeManifPressure() : TOBDMeasureParam(kIntakeManifPressure) {}
double TOBDIntakeManifPressure::Compute(const TOBDReply& r) const { return r.A(); }

TOBDRPM::TOBDRPM() : TOBDMeasureParam(kRPM) {}
// The two bytes count quarter turns: 1A F8 is 6904, which gives 1726 rpm. Dividing by 4.0 keeps
// the quarters.
double TOBDRPM::Compute(const TOBDReply& r) const { return r.AB() / 4.0; }

TOBDSpeed::TOBDSpeed() : TOBDMeasureParam(kSpeed) {}
double TOBDSpeed::Compute(const TOBDReply& r) const { return r.A(); }

TOBDTimingAdvance::TOBDTimingAdvance() : TOBDMeasureParam(kTimingAdvance) {}
// Half degrees shifted by 64, so that the byte can express a negative angle: 128 is 0 degrees and
// 148 is 10.
double TOBDTimingAdvance::Compute(const TOBDReply& r) const { return r.A() / 2.0 - 64.0; }

TOBDTempIntakeAir::TOBDTempIntakeAir() : TOBDMeasureParam(kTempIntakeAir) {}
// The byte is offset by 40 to reach below freezing: 65 means 25 degrees, 30 means -10.
double TOBDTempIntakeAir::Compute(const TOBDReply& r) const { return r.A() - 40.0; }

TOBDMAF::TOBDMAF() : TOBDMeasureParam(kMAF) {}
// Hundredths of a gram per second: 1234 gives 12.34.
double TOBDMAF::Compute(const TOBDReply& r) const { return r.AB() / 100.0; }

TOBDThrottlePos::TOBDThrottlePos() : TOBDMeasureParam(kThrottlePos) {}
double TOBDThrottlePos::Compute(const TOBDReply& r) const { return Percent(r.A()); }

TOBDTimeSiceStart::TOBDTimeSiceStart() : TOBDMeasureParam(kTimeSiceStart) {}
double TOBDTimeSiceStart::Compute(const TOBDReply& r) const { return r.AB(); }

TOBDDistSiceMIL::TOBDDistSiceMIL() : TOBDMeasureParam(kDistSiceMIL) {}
double TOBDDistSiceMIL::Compute(const TOBDReply& r) const { return r.AB(); }

TOBDCmdEGR::TOBDCmdEGR() : TOBDMeasureParam(kCmdEGR) {}
double TOBDCmdEGR::Compute(const TOBDReply& r) const { return Percent(r.A()); }

TOBDErrorEGR::TOBDErrorEGR() : TOBDMeasureParam(kErrorEGR) {}
// Centred on 128, unlike the plain percentages: 128 is no error, 192 is +50 % and 64 is -50 %.
// Percent would lose the sign.
double TOBDErrorEGR::Compute(const TOBDReply& r) const { return (r.A() - 128) * 100.0 / 128.0; }

TOBDCmdEvapPurge::TOBDCmdEvapPurge() : TOBDMeasureParam(kCmdEvapPurge) {}
double TOBDCmdEvapPurge::Compute(const TOBDReply& r) const { return Percent(r.A()); }

TOBDFuelLevel::TOBDFuelLevel() : TOBDMeasureParam(kFuelLevel) {}
double TOBDFuelLevel::Compute(const TOBDReply& r) const { return Percent(r.A()); }

TOBDDistSinceCC::TOBDDistSinceCC() : TOBDMeasureParam(kDistSinceCC) {}
double TOBDDistSinceCC::Compute(const TOBDReply& r) const { return r.AB(); }

TOBDBarPressure::TOBDBarPressure() : TOBDMeasureParam(kBarPressure) {}
double TOBDBarPressure::Compute(const TOBDReply& r) const { return r.A(); }

TOBDCtrlVoltage::TOBDCtrlVoltage() : TOBDMeasureParam(kCtrlVoltage) {}
// The two bytes are millivolts: 13800 gives 13.8 V, and the format shows all three decimals.
double TOBDCtrlVoltage::Compute(const TOBDReply& r) const { return r.AB() / 1000.0; }

TOBDAbsLoad::TOBDAbsLoad() : TOBDMeasureParam(kAbsLoad) {}
// Divides a two-byte number by 255, so 255 is 100 % and 510 is already 200 %. Percent has the same
// scale but is kept for single bytes.
double TOBDAbsLoad::Compute(const TOBDReply& r) const { return r.AB() * 100.0 / 255.0; }

TOBDCmdEquivRatio::TOBDCmdEquivRatio() : TOBDMeasureParam(kCmdEquivRatio) {}
// 32768 stands for a ratio of exactly 1, so 29491 is about 0.9.
double TOBDCmdEquivRatio::Compute(const TOBDReply& r) const { return r.AB() / 32768.0; }

TOBDAmbientAirTemp::TOBDAmbientAirTemp() : TOBDMeasureParam(kAmbientAirTemp) {}
// Same offset of 40 as the intake air temperature.
double TOBDAmbientAirTemp::Compute(const TOBDReply& r) const { return r.A() - 40.0; }

TOBDCmdThrottleAct::TOBDCmdThrottleAct() : TOBDMeasureParam(kCmdThrottleAct) {}
double TOBDCmdThrottleAct::Compute(const TOBDReply& r) const { return Percent(r.A()); }

TOBDTimeSinceMIL::TOBDTimeSinceMIL() : TOBDMeasureParam(kTimeSinceMIL) {}
double TOBDTimeSinceMIL::Compute(const TOBDReply& r) const { return r.AB(); }

TOBDTimeSinceCC::TOBDTimeSinceCC() : TOBDMeasureParam(kTimeSinceCC) {}
double TOBDTimeSinceCC::Compute(const TOBDReply& r) const { return r.AB(); }

TOBDMaxMAFRate::TOBDMaxMAFRate() : TOBDMeasureParam(kMaxMAFRate) {}
// The byte counts tens of grams per second: 25 gives 250.
double TOBDMaxMAFRate::Compute(const TOBDReply& r) const { return 10.0 * r.A(); }

// ---- measures with alternative PIDs ----

TOBDTempCoolEngine::TOBDTempCoolEngine() : TOBDMeasureParam(kTempCoolEngine) {}

// Block 00 decides on 05 unless 67 is already chosen, and block 60 may put 67 in its place. Masks
// of other blocks change nothing, so an earlier choice survives them.
void TOBDTempCoolEngine::SetSupported(uint8_t service, uint8_t basePid, uint32_t mask)
{
    if (service != 0x01)
        return;
    // PID 67 wins over 05 whichever block is reported first.
    if (basePid == 0x00 && Pid != 0x67)
        Pid = OBDPidSupported(basePid, mask, 0x05) ? 0x05 : 0;
    else if (basePid == 0x60) {
        // Without 67 in this block a choice of 05 from block 00 is kept. Any other value, such as
        // 67 from an earlier mask, is dropped to 0, meaning no PID.
        if (OBDPidSupported(basePid, mask, 0x67))
            Pid = 0x67;
        else if (Pid != 0x05)
            Pid = 0;
    }
}

// Has to agree with Compute, which reads up to the third byte for PID 67 and just the first
// otherwise.
int TOBDTempCoolEngine::GetReplySize() const
{
    return Pid == 0x67 ? 3 : 1;
}

// Both PIDs use the offset of 40; they differ in where the temperature byte lies. Bit 0 of A
// selects B. With 67 and bytes 01 7B 00 the result is 123 - 40 = 83 degrees; with 02 00 82 it is
// taken from C, 130 - 40 = 90.
double TOBDTempCoolEngine::Compute(const TOBDReply& r) const
{
    // PID 67: A tells which sensors are present, B sensor 1, C sensor 2.
    if (Pid == 0x67)
        return (r.A() & 1 ? r.B() : r.C()) - 40.0;
    // PID 05 has the temperature in its first byte.
    return r.A() - 40.0;
}

TOBDFuelPressure::TOBDFuelPressure() : TOBDMeasureParam(kFuelPressure) {}

// The first block that offers a source wins. Once 0A is chosen, block 20 is ignored, and once 22
// or 23 is chosen, block 00 is ignored.
void TOBDFuelPressure::SetSupported(uint8_t service, uint8_t basePid, uint32_t mask)
{
    if (service != 0x01)
        return;
    // A Pid below 0x20 is either 0 or 0A here, so a repeated mask of block 00 can still set or
    // clear 0A but never displaces a rail pressure. Within block 20, PID 22 is preferred to 23.
    if (basePid == 0x00 && Pid < 0x20)
        Pid = OBDPidSupported(basePid, mask, 0x0A) ? 0x0A : 0;
    else if (basePid == 0x20 && Pid != 0x0A)
        Pid = OBDPidSupported(basePid, mask, 0x22) ? 0x22 : OBDPidSupported(basePid, mask, 0x23) ? 0x23 : 0;
}

int TOBDFuelPressure::GetReplySize() const
{
    return Pid == 0x0A ? 1 : 2;
}

// Each PID has its own scale, all ending in kPa. A raw 100 is 300 kPa for 0A, a raw 1000 is 79 kPa
// for 22 and 10000 kPa for 23. Pid must therefore still be the one the request was made with.
double TOBDFuelPressure::Compute(const TOBDReply& r) const
{
    if (Pid == 0x0A)
        return 3.0 * r.A();
    if (Pid == 0x22)
        return 0.079 * r.AB();
    return 10.0 * r.AB();
}

TOBDEvapSystPressure::TOBDEvapSystPressure() : TOBDMeasureParam(kEvapSystPressure) {}

// PIDs 32 and 54 lie in different blocks, so each branch checks that the other has not been chosen
// yet. The first one found stays.
void TOBDEvapSystPressure::SetSupported(uint8_t service, uint8_t basePid, uint32_t mask)
{
    if (service != 0x01)
        return;
    if (basePid == 0x20 && Pid != 0x54)
        Pid = OBDPidSupported(basePid, mask, 0x32) ? 0x32 : 0;
    else if (basePid == 0x40 && Pid != 0x32)
        Pid = OBDPidSupported(basePid, mask, 0x54) ? 0x54 : 0;
}

double TOBDEvapSystPressure::Compute(const TOBDReply& r) const
{
    // The pressure is signed. Narrowing to 16 bits and reading them as signed turns FFFC into -4;
    // without this it would come out as 65532.
    const int s = static_cast<int16_t>(static_cast<uint16_t>(r.AB()));
    // PID 32 counts quarters of a pascal and 54 whole pascals, so a raw -4 is -1 Pa for the first
    // and -4 Pa for the second.
    return Pid == 0x32 ? s / 4.0 : s;
}

TOBDThrottlePosRel::TOBDThrottlePosRel() : TOBDMeasureParam(kThrottlePosRel) {}

void TOBDThrottlePosRel::SetSupported(uint8_t service, uint8_t basePid, uint32_t mask)
{
    if (service != 0x01 || basePid != 0x40)
        return;
    // Both PIDs belong to block 40, so one mask settles the choice and no earlier choice has to be
    // protected. 45 is taken first, and 5A only without it. Both use the same scale.
    Pid = OBDPidSupported(basePid, mask, 0x45) ? 0x45 : OBDPidSupported(basePid, mask, 0x5A) ? 0x5A : 0;
}

double TOBDThrottlePosRel::Compute(const TOBDReply& r) const { return Percent(r.A()); }

// ---- the system's own measures ----

TOBDUPower::TOBDUPower() : TOBDMeasureParam(kUPower)
{
    Pid = static_cast<int32_t>(kUPower.code);
}

bool TOBDUPower::ParseReply(const UnicodeString& text, int)
{
    // The adapter answers "12.5V": a number with "." whatever the locale, then the unit.
    UnicodeString number = text.trimmed();
    // Only a capital V is removed. The second trim below takes a space before the unit, so "12.5
    // V" reads like "12.5V".
    if (number.endsWith(u'V'))
        number.chop(1);
    // The C locale fixes the decimal point, and rejecting group separators keeps "1,250" from
    // being read as 1250.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(number.trimmed(), &ok);
    // A text that is no number, or one that parses as infinity or NaN, becomes 0. Here, unlike in
    // the base class, a failure also overwrites the old value.
    Value = ok && std::isfinite(value) ? value : 0.0;
    // A reading of 0 V counts as no reading, so ParseReply returns false for it as well.
    Valid = Value != 0.0;
    return Valid;
}

// An adapter command in place of a service and PID, so the answer is plain text and not hex bytes.
UnicodeString TOBDUPower::GetRequest() const
{
    return QStringLiteral("ATRV\r\n");
}

// Required because Compute is pure virtual. ParseReply above does not call it.
double TOBDUPower::Compute(const TOBDReply&) const { return Value; }

TOBDFuelCounter::TOBDFuelCounter() : TOBDMeasureParam(kFuelCounter) {}

// There is no reply to read, so a call changes neither Value nor Valid.
bool TOBDFuelCounter::ParseReply(const UnicodeString&, int)
{
    return false;
}

// Leaves out the Valid test of the base class, so a new counter shows its starting zero.
UnicodeString TOBDFuelCounter::GetText(int) const
{
    return OBDFormatNumber(Info.format, Value);
}

double TOBDFuelCounter::Compute(const TOBDReply&) const { return Value; }
