/*
 * Decodes texts from adapter replies and from storage into Text, and writes Text back as
 * zero-terminated UTF-16LE. Service 09 replies arrive as hex digits and go through code page
 * conversion, whereas the adapter's own answers are plain text that is only checked and trimmed.
 * To store a value, ask GetValueSize first and give GetBinary a buffer of that size, with Text
 * unchanged in between.
 */
#include "obd/Obdtext.h"

#include "obd/Xstring.h"
#include "platform/Cp1251.h"

#include <QtEndian>

#include <algorithm>
#include <string>

namespace {

// code, name, unit, format, service, block, pid, reply size, category, value kind
constexpr TOBDParamInfo kVIN{0x90002, u"VIN", u"", nullptr, 0x09, 0x00, 0x02, 0, 0x20, 3};
constexpr TOBDParamInfo kCalibrId{0x90004, u"Идентификатор калибровки", u"", nullptr,
                                  0x09, 0x00, 0x04, 0, 0x20, 3};
constexpr TOBDParamInfo kCalibrVerify{0x90006, u"Идентификатор верификации калибровки", u"", nullptr,
                                      0x09, 0x00, 0x06, 0, 0x20, 3};
constexpr TOBDParamInfo kECUName{0x9000A, u"Название контроллера", u"", nullptr,
                                 0x09, 0x00, 0x0A, 0, 0x20, 3};
constexpr TOBDParamInfo kProtocol{0xFF0002, u"Протокол", u"", nullptr, 0, 0, 0, 0, 0, 3};
constexpr TOBDParamInfo kVersion{0xFF0003, u"Версия контроллера", u"", nullptr, 0, 0, 0, 0, 0, 3};

constexpr int kMaxReplyBytes = 48;

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

} // namespace

// ---- TOBDTextParam ----

void TOBDTextParam::SetSupported(uint8_t service, uint8_t basePid, uint32_t mask)
{
    OBDSetSupportedSimple(*this, Info, service, basePid, mask);
}

UnicodeString TOBDTextParam::GetName(int) const
{
    return UnicodeString::fromUtf16(Info.name);
}

int TOBDTextParam::GetValueSize() const
{
    // Two bytes per UTF-16 unit plus the closing zero: a text of 17 units needs 36 bytes.
    return 2 * static_cast<int>(Text.size()) + 2;
}

void TOBDTextParam::GetBinary(void* out) const
{
    auto* p = static_cast<uint8_t*>(out);
    for (QChar c : Text) {
        qToLittleEndian<uint16_t>(c.unicode(), p);
        p += 2;
    }
    p[0] = 0;
    p[1] = 0;
}

void TOBDTextParam::SetBinary(const void* data, int size)
{
    // The 64-byte limit allows at most 32 units; a negative size counts as 0.
    const int bytes = std::clamp(size, 0, MaxValueSize);
    const auto* p = static_cast<const uint8_t*>(data);
    Text.clear();
    // Takes whole pairs only, so the last byte of an odd size is ignored. A null pointer skips the
    // loop and leaves an empty but valid text.
    for (int i = 0; p && i + 1 < bytes; i += 2) {
        const char16_t c = qFromLittleEndian<uint16_t>(p + i);
        if (c == 0)
            break;
        Text += QChar(c);
    }
    Valid = true;
}

// ---- service 09 texts ----

bool TOBDInfoTextParam::ParseReply(const UnicodeString& hexText, int)
{
    Valid = true;
    std::string bytes;
    // Halving the digit count drops an unpaired last digit and keeps the index 2 * i + 1 inside
    // hexText.
    const int n = std::min(static_cast<int>(hexText.size()) / 2, kMaxReplyBytes);
    for (int i = 0; i < n; ++i) {
        const int high = HexDigit(hexText[2 * i].unicode());
        const int low = HexDigit(hexText[2 * i + 1].unicode());
        if (high < 0 || low < 0) {
            // The bytes read before the bad digit still become Text below; only Valid tells that
            // the reply was broken.
            Valid = false;
            break;
        }
        bytes.push_back(static_cast<char>(high << 4 | low));
    }
    Text = FromCp1251(std::string_view(bytes.c_str()));  // up to the first zero byte
    return Valid;
}

TOBDVIN::TOBDVIN() : TOBDInfoTextParam(kVIN) {}
TOBDCalibrId::TOBDCalibrId() : TOBDInfoTextParam(kCalibrId) {}
TOBDCalibrVerify::TOBDCalibrVerify() : TOBDInfoTextParam(kCalibrVerify) {}
TOBDECUName::TOBDECUName() : TOBDInfoTextParam(kECUName) {}

// ---- adapter texts ----

TOBDProtocol::TOBDProtocol() : TOBDTextParam(kProtocol)
{
    // A nonzero Pid marks the parameter as supported from the start. The record's service is 0, so
    // SetSupported leaves it alone, and GetRequest sends a fixed command without using it.
    Pid = static_cast<int32_t>(kProtocol.code);
}

bool TOBDProtocol::ParseReply(const UnicodeString& text, int)
{
    UnicodeString rest = text;
    // The order matters, since the comma is at the front only after "AUTO" is gone: "AUTO, ISO
    // 9141-2" becomes ", ISO 9141-2", then " ISO 9141-2", then loses the space. A bare "AUTO" ends
    // up empty and is rejected, with the old Text kept.
    if (StartsWith(rest, QStringLiteral("AUTO")))
        rest.remove(0, 4);
    if (StartsWith(rest, QStringLiteral(",")))
        rest.remove(0, 1);
    rest = rest.trimmed();
    if (rest.isEmpty()) {
        Valid = false;
        return false;
    }
    Text = rest;
    Valid = true;
    return true;
}

UnicodeString TOBDProtocol::GetRequest() const
{
    return QStringLiteral("ATDP\r\n");
}

TOBDVersion::TOBDVersion() : TOBDTextParam(kVersion)
{
    Pid = static_cast<int32_t>(kVersion.code);
}

bool TOBDVersion::ParseReply(const UnicodeString& text, int)
{
    // Any other answer, such as an echo or an error message, clears Valid and leaves the earlier
    // Text in place.
    Valid = StartsWith(text, QStringLiteral("ELM327"));
    if (Valid)
        Text = text;
    return Valid;
}

UnicodeString TOBDVersion::GetRequest() const
{
    return QStringLiteral("ATI\r\n");
}
