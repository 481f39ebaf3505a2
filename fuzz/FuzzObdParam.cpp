// Arbitrary (code, size, bytes) to the OBD decoders, then every text operation, the round trip
// through GetBinary, and the adapter side with the rest of the input as a reply.
//   byte 0      < 200: one of the decoded codes; otherwise bytes 1-4 give the code as they stand
//   next byte   the size passed to SetBinary, signed; the buffer holds min(size, 64) bytes exactly
//   next 7      adapter side: service, block, 4 mask bytes, reply PID
//   the rest    the value bytes, and as Latin-1 text the adapter reply
#include "obd/Obdarray.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const unsigned kCodes[] = {
    0x10001, 0x10002, 0x10003, 0x10004, 0x10005, 0x10006, 0x1000A, 0x1000B, 0x1000C, 0x1000D, 0x1000E,
    0x1000F, 0x10010, 0x10011, 0x10012, 0x10013, 0x10014, 0x1001C, 0x1001E, 0x1001F, 0x10021, 0x1002C,
    0x1002D, 0x1002E, 0x1002F, 0x10030, 0x10031, 0x10032, 0x10033, 0x1003C, 0x10041, 0x10042, 0x10043,
    0x10044, 0x10045, 0x10046, 0x1004C, 0x1004D, 0x1004E, 0x1004F, 0x10050, 0x10051, 0x90002, 0x90004,
    0x90006, 0x9000A, 0xFF0001, 0xFF0002, 0xFF0003, 0xFF0101,
};

struct TInput {
    const uint8_t* p;
    size_t left;

    uint8_t Byte()
    {
        if (left == 0)
            return 0;
        --left;
        return *p++;
    }
};

// Every text operation; the texts are read to the end so that a bad one shows.
size_t TouchTexts(const TOBDParam& param)
{
    size_t n = param.GetGroupTitle().size() + static_cast<size_t>(param.GetValueCount());
    for (int i = -1; i <= 17; ++i) {
        n += param.GetName(i).toUtf8().size();
        n += param.GetText(i).toUtf8().size();
        n += static_cast<size_t>(QString::fromUtf16(param.GetUnit(i)).size());
    }
    n += param.GetRequest().size();
    n += static_cast<size_t>(param.GetReplySize() + param.GetCategory() + param.GetValueKind());
    return n;
}

std::vector<uint8_t> Binary(const TOBDParam& param)
{
    const int size = param.GetValueSize();
    if (size < 0 || size > 4096)
        std::abort();
    std::vector<uint8_t> out(static_cast<size_t>(size));
    param.GetBinary(out.data());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TInput in{data, size};
    const uint8_t pick = in.Byte();
    unsigned code = kCodes[pick % (sizeof kCodes / sizeof kCodes[0])];
    if (pick >= 200) {
        code = 0;
        for (int i = 0; i < 4; ++i)
            code |= static_cast<unsigned>(in.Byte()) << (8 * i);
    }
    const int valueSize = static_cast<int8_t>(in.Byte());
    const uint8_t service = in.Byte();
    const uint8_t basePid = in.Byte();
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        mask = mask << 8 | in.Byte();
    const int replyPid = in.Byte();

    std::unique_ptr<TOBDParam> param(CreateOBDParam(code));
    if (!param)
        return 0;
    if (param->GetCode() != code)
        std::abort();

    // Exactly the bytes a stored value can hold: a read past min(size, 64) trips the sanitizer.
    const size_t held = static_cast<size_t>(valueSize < 0 ? 0 : valueSize > 64 ? 64 : valueSize);
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[held]);
    for (size_t i = 0; i < held; ++i)
        bytes[i] = i < in.left ? in.p[i] : 0;
    param->SetBinary(bytes.get(), valueSize);
    if (!param->Valid)
        std::abort();
    TouchTexts(*param);

    const std::vector<uint8_t> first = Binary(*param);
    if (first.size() <= 64) {
        std::unique_ptr<TOBDParam> again(CreateOBDParam(code));
        std::unique_ptr<uint8_t[]> copy(new uint8_t[first.size()]);
        if (!first.empty())
            std::memcpy(copy.get(), first.data(), first.size());
        again->SetBinary(copy.get(), static_cast<int>(first.size()));
        if (Binary(*again) != first || again->GetText(0) != param->GetText(0))
            std::abort();
    }

    std::unique_ptr<TOBDParam> adapter(CreateOBDParam(code));
    adapter->SetSupported(service, basePid, mask);
    const QString reply =
        QString::fromLatin1(reinterpret_cast<const char*>(in.p), static_cast<qsizetype>(in.left));
    if (adapter->ParseReply(reply, replyPid) != adapter->Valid)
        std::abort();
    TouchTexts(*adapter);
    Binary(*adapter);
    return 0;
}
