#pragma once
// OBD parameters: the decoder of one OBD parameter code, its adapter-side operations and the factory.
//
// A parameter code is 0x00SSPPPP: SS the OBD-II service (0x01 current data, 0x05 oxygen-sensor
// tests, 0x09 vehicle information, 0xFF the system's own pseudo-parameters), PPPP the PID.
//
// Decoding a stored value: CreateOBDParam(code), SetBinary(bytes, byteCount) with the value's byte
// count, then the Get* operations. SetBinary reads at most byteCount bytes and never more than the
// 64 bytes a stored value holds; values it does not reach stay 0.
#include "platform/Types.h"

#include <cstdint>

class TOBDParam {
public:
    static constexpr int MaxValueSize = 64;  // bytes of a stored value

    TOBDParam() = default;
    TOBDParam(const TOBDParam&) = delete;
    TOBDParam& operator=(const TOBDParam&) = delete;
    virtual ~TOBDParam() = default;

    // Adapter side: hexText holds the reply's data bytes as hex digits without separators, pid
    // the PID it answers. Returns Valid.
    virtual bool ParseReply(const UnicodeString& hexText, int pid) = 0;
    virtual unsigned GetCode() const { return 0; }
    // Adapter side: picks Pid from the supported-PID mask of one block of a service.
    virtual void SetSupported(uint8_t service, uint8_t basePid, uint32_t mask) {}
    virtual const char16_t* GetUnit(int index) const { return u""; }
    virtual UnicodeString GetName(int index) const = 0;
    virtual int GetReplySize() const = 0;
    virtual int GetValueCount() const = 0;
    // Bytes GetBinary writes.
    virtual int GetValueSize() const = 0;
    virtual void GetBinary(void* out) const = 0;
    virtual UnicodeString GetText(int index) const = 0;
    // size: the bytes at data. Sets Valid, also for size 0.
    virtual void SetBinary(const void* data, int size) = 0;
    virtual int GetCategory() const { return 0; }
    // Service and PID as the adapter takes them: "01 0C\r\n".
    virtual UnicodeString GetRequest() const;
    virtual UnicodeString GetGroupTitle() const { return UnicodeString(); }
    // 0 a whole-number or status value, 1 real values, 3 text.
    virtual int GetValueKind() const = 0;

    int32_t Count = 1;   // values or sensors held; changed only by the multi-value classes
    int32_t Pid = 0;     // PID for the adapter request; 0 = not supported
    bool Valid = false;  // a value has been set
};

// A new parameter for one of the codes the system decodes, owned by the caller; null otherwise.
TOBDParam* CreateOBDParam(unsigned code);

// ---- helpers shared by the parameter classes ----

// Constants of one parameter class.
struct TOBDParamInfo {
    unsigned code;
    const char16_t* name;
    const char16_t* unit;
    const char* format;     // printf form of a double value; null where the class has its own rule
    uint8_t service;        // the one PID a simple class asks for: service, block, PID; 0 = none
    uint8_t block;
    uint8_t pid;
    int replySize;
    int category;
    int valueKind;
};

// pid's bit in the supported-PID mask of the block starting at basePid: bit 31 is basePid + 1.
bool OBDPidSupported(uint8_t basePid, uint32_t mask, int pid);

// Pid := info.pid or 0 when the call is for info's service and block; otherwise nothing.
void OBDSetSupportedSimple(TOBDParam& param, const TOBDParamInfo& info, uint8_t service, uint8_t basePid,
                           uint32_t mask);

// The data bytes of an adapter reply: X the whole number, A..D its bytes, first byte first.
struct TOBDReply {
    uint32_t X = 0;
    uint8_t Bytes[4] = {};

    int A() const { return Bytes[0]; }
    int B() const { return Bytes[1]; }
    int C() const { return Bytes[2]; }
    int D() const { return Bytes[3]; }
    int AB() const { return Bytes[0] << 8 | Bytes[1]; }
    int CD() const { return Bytes[2] << 8 | Bytes[3]; }
};

// Reads hexText as one hexadecimal number of at most 32 bits (1 to 8 digits, nothing else).
// The bytes count from the reply's first byte: "1AF8" gives A 0x1A, B 0xF8, C and D 0.
bool ParseOBDReply(const UnicodeString& hexText, TOBDReply& reply);

// printf-style text of one double, always with "." as the decimal mark.
UnicodeString OBDFormatNumber(const char* format, double value);

// Copies min(size, capacity) bytes (0 for a negative size) into out, which was zeroed first.
int OBDCopyIn(void* out, int capacity, const void* data, int size);
