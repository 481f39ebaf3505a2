/*
 * Maps parameter codes to decoder objects and supplies the conversions those decoders share. For
 * an ordinary PID, SetSupported has to run before GetRequest, because the request is built from
 * the Pid that the mask left in the object. An adapter reply passes through ParseOBDReply into a
 * TOBDReply, and a stored value passes through OBDCopyIn into a zero-filled buffer. Nothing here
 * keeps state between calls.
 */
#include "obd/Obdparam.h"

#include "obd/Obdmeasure.h"
#include "obd/Obdmultivalue.h"
#include "obd/Obdstatus.h"
#include "obd/Obdtext.h"
#include "obd/Xstring.h"

#include <cstring>

UnicodeString TOBDParam::GetRequest() const
{
    // Code 0x1000C gives service 01. The PID comes from Pid and not from the code's low half,
    // since a class may ask under another PID, as TOBDOxSensPresent does with 0x1D.
    return ByteToHex(static_cast<int>(GetCode() >> 16)) + u' ' + BytesToHex(Pid, Pid < 256 ? 1 : 2) +
           QStringLiteral("\r\n");
}

TOBDParam* CreateOBDParam(unsigned code)
{
    // The whole code selects the class, so PID 02 means different objects under service 01
    // (0x10002) and service 09 (0x90002).
    switch (code) {
    case 0x10001: return new TOBDMonitorStatusSinceCC;
    case 0x10002: return new TOBDFrezeDTC;
    case 0x10003: return new TOBDFuelStatus;
    case 0x10004: return new TOBDCalcEngineLoad;
    case 0x10005: return new TOBDTempCoolEngine;
    case 0x10006: return new TOBDTermFuelTrim;
    case 0x1000A: return new TOBDFuelPressure;
    case 0x1000B: return new TOBDIntakeManifPressure;
    case 0x1000C: return new TOBDRPM;
    case 0x1000D: return new TOBDSpeed;
    case 0x1000E: return new TOBDTimingAdvance;
    case 0x1000F: return new TOBDTempIntakeAir;
    case 0x10010: return new TOBDMAF;
    case 0x10011: return new TOBDThrottlePos;
    case 0x10012: return new TOBDCmdSecAirStat;
    case 0x10013: return new TOBDOxSensPresent;
    case 0x10014: return new TOBDOxSensStat;
    case 0x1001C: return new TOBDStandard;
    case 0x1001E: return new TOBDAuxInputStat;
    case 0x1001F: return new TOBDTimeSiceStart;
    case 0x10021: return new TOBDDistSiceMIL;
    case 0x1002C: return new TOBDCmdEGR;
    case 0x1002D: return new TOBDErrorEGR;
    case 0x1002E: return new TOBDCmdEvapPurge;
    case 0x1002F: return new TOBDFuelLevel;
    case 0x10030: return new TOBDCntWarmupSinceCC;
    case 0x10031: return new TOBDDistSinceCC;
    case 0x10032: return new TOBDEvapSystPressure;
    case 0x10033: return new TOBDBarPressure;
    case 0x1003C: return new TOBDTempCatalyst;
    case 0x10041: return new TOBDMonitorStatusCurrent;
    case 0x10042: return new TOBDCtrlVoltage;
    case 0x10043: return new TOBDAbsLoad;
    case 0x10044: return new TOBDCmdEquivRatio;
    case 0x10045: return new TOBDThrottlePosRel;
    case 0x10046: return new TOBDAmbientAirTemp;
    case 0x1004C: return new TOBDCmdThrottleAct;
    case 0x1004D: return new TOBDTimeSinceMIL;
    case 0x1004E: return new TOBDTimeSinceCC;
    case 0x1004F: return new TOBDMaxValRVCP;
    case 0x10050: return new TOBDMaxMAFRate;
    case 0x10051: return new TOBDTypeFuel;
    case 0x90002: return new TOBDVIN;
    case 0x90004: return new TOBDCalibrId;
    case 0x90006: return new TOBDCalibrVerify;
    case 0x9000A: return new TOBDECUName;
    case 0xFF0001: return new TOBDUPower;
    case 0xFF0002: return new TOBDProtocol;
    case 0xFF0003: return new TOBDVersion;
    case 0xFF0101: return new TOBDFuelCounter;
    default: return nullptr;
    }
}

bool OBDPidSupported(uint8_t basePid, uint32_t mask, int pid)
{
    const int offset = pid - basePid;  // 1..32 within the block
    // Keeps the shift below within 0..31; a larger or negative one would be undefined. PID 0x0C in
    // block 0x00 has offset 12 and is read from bit 20, and offset 32 is bit 0.
    if (offset < 1 || offset > 32)
        return false;
    return (mask >> (32 - offset)) & 1u;
}

void OBDSetSupportedSimple(TOBDParam& param, const TOBDParamInfo& info, uint8_t service, uint8_t basePid,
                           uint32_t mask)
{
    // A mask for another block leaves Pid as it was, so blocks can be fed in any order without one
    // erasing the result of another.
    if (info.service == 0 || service != info.service || basePid != info.block)
        return;
    param.Pid = OBDPidSupported(basePid, mask, info.pid) ? info.pid : 0;
}

bool ParseOBDReply(const UnicodeString& hexText, TOBDReply& reply)
{
    const int digits = static_cast<int>(hexText.size());
    // Eight digits fill x exactly, so the shifts below lose nothing. Every failure returns before
    // reply is touched.
    if (digits < 1 || digits > 8)
        return false;
    uint32_t x = 0;
    for (QChar c : hexText) {
        const char16_t u = c.unicode();
        int d;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (u >= u'A' && u <= u'F')
            d = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            d = u - u'a' + 10;
        else
            return false;
        x = x << 4 | static_cast<uint32_t>(d);
    }
    reply = TOBDReply();
    reply.X = x;
    const int bytes = (digits + 1) / 2;
    // An odd digit count is read as if a leading zero were there: "ABC" is 2 bytes, A 0x0A and B
    // 0xBC.
    for (int i = 0; i < bytes; ++i)
        reply.Bytes[i] = static_cast<uint8_t>(x >> (8 * (bytes - 1 - i)));
    return true;
}

UnicodeString OBDFormatNumber(const char* format, double value)
{
    // Qt's own printf writes numbers in the C locale, whatever the process's locale is.
    return UnicodeString::asprintf(format, value);
}

int OBDCopyIn(void* out, int capacity, const void* data, int size)
{
    // Clearing the full capacity makes the bytes of a short or null input read as 0 instead of
    // stack leftovers.
    std::memset(out, 0, static_cast<size_t>(capacity));
    const int n = size <= 0 || !data ? 0 : size < capacity ? size : capacity;
    if (n > 0)
        std::memcpy(out, data, static_cast<size_t>(n));
    return n;
}
