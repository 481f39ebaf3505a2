/*
 * Runs parameter objects through the life they have in a session with an adapter. CreateOBDParam
 * makes one from a numeric code, SetSupported tells it which PIDs the car offers so that it can
 * settle on one, GetRequest then builds the command, and ParseReply turns the answer into stored
 * values and a text. The adapter cases sit in one table whose rows give the support masks, the
 * replies and the expected state, and a single loop replays each row on a new object. Order
 * matters in a row: the masks come first because they set Pid and Count, which decide where a
 * later reply is stored.
 */
#include "obd/Obdparam.h"

#include "ObdBytes.h"
#include "obd/Obdmeasure.h"
#include "obd/Obdtext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// clang-format off
const unsigned kFactoryCodes[] = {
    0x10001, 0x10002, 0x10003, 0x10004, 0x10005, 0x10006, 0x1000A, 0x1000B, 0x1000C, 0x1000D, 0x1000E,
    0x1000F, 0x10010, 0x10011, 0x10012, 0x10013, 0x10014, 0x1001C, 0x1001E, 0x1001F, 0x10021, 0x1002C,
    0x1002D, 0x1002E, 0x1002F, 0x10030, 0x10031, 0x10032, 0x10033, 0x1003C, 0x10041, 0x10042, 0x10043,
    0x10044, 0x10045, 0x10046, 0x1004C, 0x1004D, 0x1004E, 0x1004F, 0x10050, 0x10051, 0x90002, 0x90004,
    0x90006, 0x9000A, 0xFF0001, 0xFF0002, 0xFF0003, 0xFF0101,
};
// clang-format on

// The stored numbers of a parameter: the status number, or the doubles it keeps.
std::vector<double> Numbers(const TOBDParam& param)
{
    // BinaryOf gives the bytes of the stored form, so the checks see what would be saved and not
    // only what GetText shows.
    const TBytes bytes = BinaryOf(param);
    std::vector<double> out;
    // Kind 0 keeps one 32-bit number and kind 1 a row of doubles. Another kind, such as the texts
    // of kind 3, gives an empty vector.
    if (param.GetValueKind() == 0) {
        uint32_t v;
        // Copied with memcpy because the byte buffer has no alignment promise for a wider type. At
        // least 4 bytes must be there.
        std::memcpy(&v, bytes.data(), 4);
        // A double holds any 32-bit number exactly, so status values can share the vector with
        // measured ones.
        out.push_back(v);
    } else if (param.GetValueKind() == 1) {
        // The bound is tested as i + 8 so that a tail shorter than one double is never read.
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            double d;
            std::memcpy(&d, bytes.data() + i, 8);
            out.push_back(d);
        }
    }
    return out;
}

// The mask bit of a PID in the block that starts after basePid. The first PID has the highest bit:
// Bit(0x00, 0x0C) is 1 << 20, or 0x00100000, and Bit(0x20, 0x3C) is 1 << 4. The PID must lie 1 to
// 32 above basePid, since equal values would shift a 32-bit number by 32, which is undefined.
constexpr uint32_t Bit(int basePid, int pid)
{
    return 1u << (32 - (pid - basePid));
}

} // namespace

// A fresh object carries its code, a Count of 1 and no valid value. Codes outside the list must
// give a null pointer and not some nearby class.
TEST(ObdFactory, MakesFreshObjectsForItsCodesOnly)
{
    for (unsigned code : kFactoryCodes) {
        // The unique_ptr takes ownership of the new object, so each one is deleted before the next
        // code is tried.
        std::unique_ptr<TOBDParam> param(CreateOBDParam(code));
        ASSERT_TRUE(param) << std::hex << code;
        EXPECT_EQ(param->GetCode(), code);
        EXPECT_EQ(param->Count, 1);
        // The three adapter values FF0001 to FF0003 start with their own code as Pid, while the
        // others start at 0 until SetSupported picks a PID. FF0101 belongs to the second group
        // although its code also begins with FF.
        EXPECT_EQ(param->Pid, code >= 0xFF0001 && code <= 0xFF0003 ? int(code) : 0) << std::hex << code;
        EXPECT_FALSE(param->Valid);
    }
    // Gaps between known codes, both ends of the number range, and the rpm code with an extra bit
    // on top, which shows that the high byte takes part in the comparison.
    for (unsigned code : {0u, 0x10007u, 0x10047u, 0x50101u, 0x90008u, 0x1000Cu | 0x01000000u, 0xFF0004u,
                          0xFFFFFFFFu})
        EXPECT_EQ(std::unique_ptr<TOBDParam>(CreateOBDParam(code)), nullptr) << std::hex << code;

    // The casts check the concrete class, which GetCode alone would not reveal.
    std::unique_ptr<TOBDParam> fuel(CreateOBDParam(0xFF0101));
    EXPECT_NE(dynamic_cast<TOBDFuelCounter*>(fuel.get()), nullptr);
    std::unique_ptr<TOBDParam> vin(CreateOBDParam(0x90002));
    EXPECT_NE(dynamic_cast<TOBDVIN*>(vin.get()), nullptr);
}

// X is the whole reply read as one number, while A to D are its bytes counted from the left. For
// 015A64 X is 0x015A64, A is 01, B is 5A, C is 64 and D, having no digits, is 0. One to eight hex
// digits of either case are accepted; blanks, signs, a 0x prefix, a ninth digit and an empty text
// are refused.
TEST(ObdReply, HexNumberAndItsBytes)
{
    struct {
        const char* text;
        bool ok;
        // The defaults let the refused texts be listed with only their first two fields.
        uint32_t x = 0;
        uint8_t a = 0, b = 0, c = 0, d = 0;
    } const cases[] = {
        {"1AF8", true, 0x1AF8, 0x1A, 0xF8, 0, 0},
        {"1af8", true, 0x1AF8, 0x1A, 0xF8, 0, 0},
        {"83076504", true, 0x83076504, 0x83, 0x07, 0x65, 0x04},
        {"015A64", true, 0x015A64, 0x01, 0x5A, 0x64, 0},
        {"7", true, 7, 7, 0, 0, 0},
        {"1A F8", false}, {"", false}, {"0x1A", false}, {"123456789", false}, {"-1", false}, {"1G", false},
    };
    for (const auto& c : cases) {
        TOBDReply reply;
        ASSERT_EQ(ParseOBDReply(QString::fromLatin1(c.text), reply), c.ok) << c.text;
        // After a refusal the contents of reply are not part of the contract tested here.
        if (!c.ok)
            continue;
        EXPECT_EQ(reply.X, c.x) << c.text;
        EXPECT_EQ(reply.A(), c.a) << c.text;
        EXPECT_EQ(reply.B(), c.b) << c.text;
        EXPECT_EQ(reply.C(), c.c) << c.text;
        EXPECT_EQ(reply.D(), c.d) << c.text;
    }
}

namespace {

// The arguments of one SetSupported call: the mask covers the 32 PIDs that follow basePid in that
// service.
struct TSupport {
    uint8_t service, basePid;
    uint32_t mask;
};
// One ParseReply call. The text is bare hex digits for car data and plain text for the adapter's
// own answers such as 12.5V; pid says which request it answers, so a parameter spanning several
// PIDs can find the right slot.
struct TReplyIn {
    const char* text;
    int pid;
};

// One adapter exchange: SetSupported calls, then replies, then what the object holds.
struct TAdapterCase {
    // Printed by SCOPED_TRACE when a check fails, as the rows share the same source lines.
    const char* what;
    unsigned code;
    // Applied in the listed order, which some rows depend on. Coolant ends on PID 67 whether 05 or
    // 67 is announced first, but fuel pressure stays on 0A when 22 is announced later. A mask for
    // a foreign service or block leaves the rpm PID alone, and one that denies the rpm PID sets it
    // to 0.
    std::vector<TSupport> supported = {};
    std::vector<TReplyIn> replies = {};
    int pid = -1;                 // -1: not checked
    // How many PIDs the parameter spans. Fuel trims count an unbroken run from 06: mask 0xFEFFFFFF
    // lacks only the bit of 08, so the run is 06 and 07 and the count 2. With 07 alone there is no
    // run and the count is 0.
    int count = -1;
    int result = -1;              // of the last ParseReply; -1: not checked
    // Kept apart from result because the two can differ: a fuel trim for a PID outside the run
    // returns false and leaves an earlier valid value in force.
    int valid = -1;
    // Expected values after scaling. Rpm 1AF8 is 6904 / 4 = 1726; trim 73 is (115 - 128) * 100 /
    // 128 = -10.15625; catalyst 1130 is 4400 / 10 - 40 = 400. A parameter over several PIDs lists
    // the slots in PID order, so the trim for 07 is the second number. Oxygen sensors take two
    // numbers per slot.
    std::vector<double> numbers = {};  // empty: not checked
    const char* text = nullptr;
    // Which of the parameter's texts to compare; the monitors have several, for example the error
    // count at 4 and the lamp at 5.
    int textIndex = 0;
    const char* request = nullptr;
    // Expected length of the reply in bytes. It follows the chosen PID: coolant expects 1 byte on
    // 05 and 3 on 67. Zero is a real expectation here, hence -1 for not checked.
    int replySize = -1;
};

// The 17 characters are followed by two zero bytes, which must not reach the text.
const char* const kVinHex = "58544132313039393034333537363138320000";  // "XTA21099043576182"

// clang-format off
const TAdapterCase kAdapterCases[] = {
    {.what = "rpm supported", .code = 0x1000C, .supported = {{1, 0x00, 0x00100000}}, .pid = 0x0C,
     .request = "01 0C\r\n", .replySize = 2},
    {.what = "rpm not supported", .code = 0x1000C, .supported = {{1, 0x00, 0xFFEFFFFF}}, .pid = 0,
     .request = "01 00\r\n"},
    {.what = "another service or block changes nothing", .code = 0x1000C,
     .supported = {{1, 0x00, 0x00100000}, {9, 0x00, 0}, {1, 0x20, 0}}, .pid = 0x0C},
    {.what = "vin", .code = 0x90002, .supported = {{9, 0x00, 0x40000000}}, .pid = 0x02, .request = "09 02\r\n"},
    {.what = "fuel trims: a run of two", .code = 0x10006, .supported = {{1, 0x00, 0xFEFFFFFF}}, .pid = 0x06,
     .count = 2, .replySize = 1},
    {.what = "fuel trims: no run", .code = 0x10006, .supported = {{1, 0x00, 1u << 25}}, .pid = 0, .count = 0},
    {.what = "fuel trims: a value in its place", .code = 0x10006, .supported = {{1, 0x00, 0x07800000}},
     .replies = {{"73", 0x07}}, .count = 4, .result = 1, .numbers = {0, -10.15625, 0, 0}},
    {.what = "fuel trims: a PID outside the run", .code = 0x10006, .supported = {{1, 0x00, 0x06000000}},
     .replies = {{"80", 0x06}, {"90", 0x08}}, .result = 0, .valid = 1, .numbers = {0, 0}},
    {.what = "coolant: 67 after 05", .code = 0x10005,
     .supported = {{1, 0x00, Bit(0x00, 0x05)}, {1, 0x60, Bit(0x60, 0x67)}}, .pid = 0x67, .replySize = 3},
    {.what = "coolant: 05 after 67", .code = 0x10005,
     .supported = {{1, 0x60, Bit(0x60, 0x67)}, {1, 0x00, Bit(0x00, 0x05)}}, .pid = 0x67},
    {.what = "coolant: 05 kept without 67", .code = 0x10005,
     .supported = {{1, 0x00, Bit(0x00, 0x05)}, {1, 0x60, 0}}, .pid = 0x05, .replySize = 1},
    {.what = "coolant 05", .code = 0x10005, .supported = {{1, 0x00, Bit(0x00, 0x05)}}, .replies = {{"7B", 5}},
     .result = 1, .numbers = {83}, .text = "83"},
    {.what = "coolant 67, sensor 1", .code = 0x10005, .supported = {{1, 0x60, Bit(0x60, 0x67)}},
     .replies = {{"015A64", 0x67}}, .result = 1, .numbers = {50}},
    {.what = "coolant 67, sensor 2", .code = 0x10005, .supported = {{1, 0x60, Bit(0x60, 0x67)}},
     .replies = {{"025A64", 0x67}}, .result = 1, .numbers = {60}},
    {.what = "rpm reply", .code = 0x1000C, .replies = {{"1AF8", 0x0C}}, .result = 1, .valid = 1,
     .numbers = {1726}, .text = "1726.0"},
    {.what = "rpm reply with a blank keeps the value", .code = 0x1000C,
     .replies = {{"1AF8", 0x0C}, {"1A F8", 0x0C}}, .result = 0, .valid = 0, .numbers = {1726}, .text = ""},
    {.what = "egr error 00", .code = 0x1002D, .replies = {{"00", 0x2D}}, .result = 1, .numbers = {-100}},
    {.what = "egr error FF", .code = 0x1002D, .replies = {{"FF", 0x2D}}, .result = 1, .numbers = {99.21875}},
    {.what = "vapour pressure 32", .code = 0x10032, .supported = {{1, 0x20, Bit(0x20, 0x32)}},
     .replies = {{"FFFC", 0x32}}, .pid = 0x32, .result = 1, .numbers = {-1}, .text = "-1.00"},
    {.what = "vapour pressure 54 is kept", .code = 0x10032,
     .supported = {{1, 0x40, Bit(0x40, 0x54)}, {1, 0x20, Bit(0x20, 0x32)}}, .replies = {{"FFFC", 0x54}},
     .pid = 0x54, .numbers = {-4}},
    {.what = "fuel pressure 0A is kept", .code = 0x1000A,
     .supported = {{1, 0x00, Bit(0x00, 0x0A)}, {1, 0x20, Bit(0x20, 0x22)}}, .replies = {{"64", 0x0A}},
     .pid = 0x0A, .numbers = {300}, .replySize = 1},
    {.what = "fuel rail pressure 22", .code = 0x1000A,
     .supported = {{1, 0x20, Bit(0x20, 0x22) | Bit(0x20, 0x23)}}, .replies = {{"0064", 0x22}}, .pid = 0x22,
     .numbers = {7.9}, .replySize = 2},
    {.what = "fuel rail pressure 23", .code = 0x1000A, .supported = {{1, 0x20, Bit(0x20, 0x23)}},
     .replies = {{"0102", 0x23}}, .pid = 0x23, .numbers = {2580}},
    {.what = "relative throttle 5A", .code = 0x10045, .supported = {{1, 0x40, Bit(0x40, 0x5A)}},
     .replies = {{"FF", 0x5A}}, .pid = 0x5A, .numbers = {100}},
    {.what = "relative throttle 45 first", .code = 0x10045,
     .supported = {{1, 0x40, Bit(0x40, 0x45) | Bit(0x40, 0x5A)}}, .pid = 0x45},
    {.what = "oxygen sensors of 1D", .code = 0x10013, .supported = {{1, 0x00, Bit(0x00, 0x1D)}},
     .replies = {{"11", 0x1D}}, .pid = 0x1D, .numbers = {0x10011}, .text = "B1S1 B3S1 "},
    {.what = "oxygen sensors of 13 first", .code = 0x10013,
     .supported = {{1, 0x00, Bit(0x00, 0x13) | Bit(0x00, 0x1D)}}, .replies = {{"11", 0x13}}, .pid = 0x13,
     .numbers = {0x11}, .text = "B1S1 B2S1 "},
    {.what = "catalysts", .code = 0x1003C, .supported = {{1, 0x20, Bit(0x20, 0x3C) | Bit(0x20, 0x3D)}},
     .replies = {{"1130", 0x3D}}, .pid = 0x3C, .count = 2, .result = 1, .numbers = {0, 400}},
    {.what = "catalysts: outside", .code = 0x1003C, .replies = {{"1130", 0x3D}}, .count = 1, .result = 0,
     .valid = 0},
    {.what = "narrow oxygen sensors", .code = 0x10014,
     .supported = {{1, 0x00, Bit(0, 0x14) | Bit(0, 0x15) | Bit(0, 0x16)}}, .replies = {{"B480", 0x15}},
     .pid = 0x14, .count = 3, .result = 1, .numbers = {0, 0, 0.9, 0, 0, 0}, .replySize = 2},
    {.what = "wide oxygen sensors, voltage", .code = 0x10014,
     .supported = {{1, 0x20, Bit(0x20, 0x24) | Bit(0x20, 0x26)}}, .replies = {{"80001000", 0x25}},
     .pid = 0x24, .count = 2, .result = 1, .numbers = {0, 0, 0.5, 100}, .replySize = 4},
    {.what = "wide oxygen sensors, current", .code = 0x10014, .supported = {{1, 0x20, Bit(0x20, 0x34)}},
     .replies = {{"40008100", 0x34}}, .pid = 0x34, .count = 1, .numbers = {1, 50}},
    {.what = "narrow sensors kept over an empty block 20", .code = 0x10014,
     .supported = {{1, 0x00, Bit(0, 0x14)}, {1, 0x20, 0}}, .pid = 0x14, .count = 1},
    {.what = "no oxygen sensors", .code = 0x10014, .supported = {{1, 0x20, 0}}, .pid = 0, .count = 0},
    {.what = "oxygen sensor outside the count", .code = 0x10014, .supported = {{1, 0x00, Bit(0, 0x14)}},
     .replies = {{"B480", 0x15}}, .result = 0, .valid = 0},
    {.what = "maximum values", .code = 0x1004F, .supported = {{1, 0x40, Bit(0x40, 0x4F)}},
     .replies = {{"0102030A", 0x4F}}, .pid = 0x4F, .numbers = {1, 2, 3, 100}},
    {.what = "maximum air flow", .code = 0x10050, .replies = {{"FF000000", 0x50}}, .numbers = {2550}},
    {.what = "monitors keep the lamp byte lowest", .code = 0x10001, .replies = {{"83076504", 0x01}},
     .result = 1, .numbers = {0x04650783}, .text = "3", .textIndex = 4},
    {.what = "monitor lamp", .code = 0x10041, .replies = {{"83076504", 0x41}}, .text = "Горит", .textIndex = 5},
    {.what = "fault code", .code = 0x10002, .replies = {{"0133", 0x02}}, .numbers = {0x0133},
     .text = "Ошибка 0133"},
    {.what = "fuel system", .code = 0x10003, .replies = {{"0201", 0x03}}, .numbers = {0x0201}},
    {.what = "status with a bad reply", .code = 0x1001C, .replies = {{"01", 0x1C}, {"", 0x1C}}, .result = 0,
     .valid = 0, .numbers = {1}},
    {.what = "vin text", .code = 0x90002, .replies = {{kVinHex, 2}}, .result = 1, .valid = 1,
     .text = "XTA21099043576182"},
    {.what = "vin: at most 48 bytes", .code = 0x90002,
     .replies = {{"30313233343536373839303132333435363738393031323334353637383930313233343536373839"
                  "3031323334353637383930313233343536373839", 2}},
     .result = 1, .text = "012345678901234567890123456789012345678901234567"},
    {.what = "vin: a bad pair ends the text", .code = 0x90002, .replies = {{"4142ZZ43", 2}}, .result = 0,
     .valid = 0, .text = "AB"},
    {.what = "vin: a trailing digit is ignored", .code = 0x90002, .replies = {{"41424", 2}}, .result = 1,
     .text = "AB"},
    {.what = "vin: the text ends at a zero byte", .code = 0x90002, .replies = {{"41004243", 2}}, .text = "A"},
    {.what = "ecu name in the ANSI code page", .code = 0x9000A, .replies = {{"C1D1D3", 0x0A}}, .text = "БСУ"},
    {.what = "protocol", .code = 0xFF0002, .replies = {{"AUTO, ISO 15765-4 (CAN 11/500)", 0}}, .result = 1,
     .text = "ISO 15765-4 (CAN 11/500)", .request = "ATDP\r\n"},
    {.what = "protocol: AUTO alone", .code = 0xFF0002, .replies = {{"ISO 9141-2", 0}, {"AUTO", 0}},
     .result = 0, .valid = 0, .text = "ISO 9141-2"},
    {.what = "version", .code = 0xFF0003, .replies = {{"ELM327 v1.5", 0}}, .result = 1,
     .text = "ELM327 v1.5", .request = "ATI\r\n"},
    {.what = "version: other reply", .code = 0xFF0003, .replies = {{"ELM327 v2.1", 0}, {"?", 0}}, .result = 0,
     .valid = 0, .text = "ELM327 v2.1"},
    {.what = "supply voltage", .code = 0xFF0001, .supported = {{1, 0x00, 0xFFFFFFFF}},
     .replies = {{"12.5V", 0}}, .pid = 0xFF0001, .result = 1, .numbers = {12.5}, .request = "ATRV\r\n",
     .replySize = 0},
    {.what = "fuel counter is never asked", .code = 0xFF0101, .supported = {{1, 0x00, 0xFFFFFFFF}},
     .replies = {{"10", 0}}, .pid = 0, .result = 0, .valid = 0, .numbers = {0}, .request = "FF 00\r\n"},
};
// clang-format on

} // namespace

// Replays each table row on a fresh object and compares only the fields the row fills in.
TEST(ObdAdapter, SupportRequestsAndReplies)
{
    for (const TAdapterCase& c : kAdapterCases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TOBDParam> param(CreateOBDParam(c.code));
        ASSERT_TRUE(param);
        for (const TSupport& s : c.supported)
            param->SetSupported(s.service, s.basePid, s.mask);
        // Stays false when a row has no replies, so such a row must leave its result at -1 or 0.
        bool result = false;
        // Earlier replies only prepare the state; the result kept is that of the last one.
        for (const TReplyIn& r : c.replies)
            result = param->ParseReply(QString::fromUtf8(r.text), r.pid);
        // The three multi-value classes leave Valid alone for a PID outside their range.
        if (!c.replies.empty() && c.result != 0) {
            // Rows that expect a failure are left out, because Valid may still stem from an
            // earlier reply. With 80 at PID 06 and then 90 at the uncovered 08, the result is
            // false while Valid stays true.
            EXPECT_EQ(result, param->Valid);
        }
        if (c.pid >= 0) {
            EXPECT_EQ(param->Pid, c.pid);
        }
        if (c.count >= 0) {
            EXPECT_EQ(param->Count, c.count);
        }
        if (c.result >= 0) {
            EXPECT_EQ(result, c.result == 1);
        }
        if (c.valid >= 0) {
            EXPECT_EQ(param->Valid, c.valid == 1);
        }
        if (!c.numbers.empty()) {
            // The numbers are compared even if the last reply failed: after a bad second reply rpm
            // still stores 1726, although its text is empty.
            const std::vector<double> numbers = Numbers(*param);
            // Has to stop the test on a mismatch, since the loop below indexes both vectors with
            // the same i.
            ASSERT_EQ(numbers.size(), c.numbers.size());
            for (size_t i = 0; i < numbers.size(); ++i)
                EXPECT_NEAR(numbers[i], c.numbers[i], 1e-9) << i;
        }
        if (c.text) {
            // A failed reply does not blank the texts of the string parameters: the VIN reply
            // 4142ZZ43 returns false but leaves AB.
            EXPECT_EQ(param->GetText(c.textIndex), QString::fromUtf8(c.text));
        }
        if (c.request) {
            // Car requests are the service and the PID in hex, ended by CR LF. The adapter's own
            // values use AT commands instead, so the supply voltage asks ATRV and ignores the
            // support mask.
            EXPECT_EQ(param->GetRequest(), c.request);
        }
        if (c.replySize >= 0) {
            EXPECT_EQ(param->GetReplySize(), c.replySize);
        }
    }
}

// A PID above FF is written with four hex digits, so 0x1A2 becomes 01A2 and the leading zero is
// kept.
TEST(ObdAdapter, RequestOfATwoBytePid)
{
    TOBDRPM rpm;
    // Set directly, as the support masks in these tests only reach one-byte PIDs.
    rpm.Pid = 0x1A2;
    EXPECT_EQ(rpm.GetRequest(), "01 01A2\r\n");
}

// Pins the answers an object gives before SetSupported has chosen a PID. They can change
// afterwards: 0x1000A starts with a reply size of 2 and drops to 1 on PID 0A, and 0x10014 starts
// with 4 and drops to 2 for the narrow sensors.
TEST(ObdAdapter, ReplySizesCategoriesAndKindsOfFreshObjects)
{
    struct {
        unsigned code;
        // Kind is 0 for a status number, 1 for doubles and 3 for text. A reply size of 0 marks the
        // texts and the values with codes from FF0001 up, which have no fixed byte count.
        int replySize, category, kind;
    } const cases[] = {
        {0x10001, 4, 0x2000, 0}, {0x10041, 4, 0x2000, 0}, {0x10002, 2, 0, 0},      {0x10003, 2, 0x1000, 0},
        {0x10012, 1, 0, 0},      {0x10013, 1, 0, 0},      {0x1001C, 1, 0, 0},      {0x10030, 1, 0, 0},
        {0x10051, 1, 0, 0},      {0x1001E, 1, 0x2000, 0}, {0x10004, 1, 0x1000, 1}, {0x1000D, 1, 0x1000, 1},
        {0x1000E, 1, 0x1000, 1}, {0x10011, 1, 0x1000, 1}, {0x10045, 1, 0x1000, 1}, {0x1004C, 1, 0x1000, 1},
        {0x10006, 1, 0x1000, 1}, {0x1000C, 2, 0x1000, 1}, {0x10010, 2, 0x1000, 1}, {0x10043, 2, 0x1000, 1},
        {0x1000A, 2, 0x1000, 1}, {0x10005, 1, 0x2000, 1}, {0x1000B, 1, 0x2000, 1}, {0x1000F, 1, 0x2000, 1},
        {0x1002C, 1, 0x2000, 1}, {0x1002D, 1, 0x2000, 1}, {0x1002E, 1, 0x2000, 1}, {0x1002F, 1, 0x2000, 1},
        {0x10046, 1, 0x2000, 1}, {0x10033, 1, 0x2000, 1}, {0x10032, 2, 0x2000, 1}, {0x10042, 2, 0x2000, 1},
        {0x10044, 2, 0x2000, 1}, {0x1003C, 2, 0x2000, 1}, {0x1001F, 2, 0, 1},      {0x10021, 2, 0, 1},
        {0x10031, 2, 0, 1},      {0x1004D, 2, 0, 1},      {0x1004E, 2, 0, 1},      {0x1004F, 4, 0x2000, 1},
        {0x10050, 4, 0, 1},      {0x10014, 4, 0, 1},      {0x90002, 0, 0x20, 3},   {0x90004, 0, 0x20, 3},
        {0x90006, 0, 0x20, 3},   {0x9000A, 0, 0x20, 3},   {0xFF0002, 0, 0, 3},     {0xFF0003, 0, 0, 3},
        {0xFF0001, 0, 0x2000, 1}, {0xFF0101, 0, 0x2000, 1},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TOBDParam> param(CreateOBDParam(c.code));
        ASSERT_TRUE(param) << std::hex << c.code;
        EXPECT_EQ(param->GetReplySize(), c.replySize) << std::hex << c.code;
        EXPECT_EQ(param->GetCategory(), c.category) << std::hex << c.code;
        EXPECT_EQ(param->GetValueKind(), c.kind) << std::hex << c.code;
    }
}
