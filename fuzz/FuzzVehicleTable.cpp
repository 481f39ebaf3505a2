// Arbitrary bytes as a block of the vehicle table (with the slave blocks of its events, addresses,
// OBD values, people and moves), of the contract table (with its addresses and people) and of the
// employee table (with the password field). Every input goes to all three. Any input must either read
// or raise Exception; no password may be taken from it; what was read must write out, read back and
// write out again to the same bytes; read while they arrive, they must give the same records and error.
#include "domain/Contract.h"
#include "domain/Employee.h"
#include "domain/Vehicle.h"
#include "platform/DateTime.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Every field group, the password included, and every protocol row (request type 0 after last codes 0).
constexpr int32_t Everything = foAll | foPassword;

bool WriteAll(const TPrimaryTbl& tbl, TStream& out)
{
    const int32_t count = int32_t(tbl.Records.size());
    out.Write(&count, 4);
    for (const auto& [code, rec] : tbl.Records) {
        TLastCode last;
        try {
            tbl.RecToStream(rec, &out, Everything, &last, rtAll);
        } catch (const Exception&) {
            return false;
        }
    }
    return count > 0;
}

void CheckNoPassword(const TPrimaryTbl& tbl)
{
    for (const auto& [code, rec] : tbl.Records)
        if (auto* e = dynamic_cast<const TEmployee*>(rec); e && !e->PASSWORD.empty())
            std::abort();
}

// The same bytes read while they arrive, in steps of `step` bytes, then whole: the same records and the
// same error as when they are read at once.
template <class Tbl>
void CheckPiecewise(const uint8_t* data, size_t size, const Tbl& once, const QString& error)
{
    Tbl tbl;
    QString raised;
    try {
        TTblBlockReader reader(tbl, nullptr);
        const size_t step = size ? 1 + data[size - 1] % 97 : 1;
        const char* begin = reinterpret_cast<const char*>(data);
        bool done = false;
        for (size_t n = 0; n < size && !done; n += step)
            done = reader.Read(begin, n, false);
        reader.Read(begin, size, true);
    } catch (const Exception& e) {
        raised = e.Message();
    }
    TStream a, b;
    const bool wroteA = WriteAll(once, a), wroteB = WriteAll(tbl, b);
    if (raised != error || wroteA != wroteB || a.Size() != b.Size()
        || std::memcmp(a.Memory(), b.Memory(), size_t(a.Size())) != 0)
        std::abort();
}

template <class Tbl> void RoundTrip(const uint8_t* data, size_t size)
{
    Tbl tbl;
    TChangeList changes;
    QString error;
    try {
        const size_t used = tbl.BufToTable(TBufCursor(data, size), &changes);
        if (used > size)
            std::abort();
    } catch (const Exception& e) {
        // Malformed input: what was read before the error stays and must still be consistent.
        error = e.Message();
    }
    CheckNoPassword(tbl);
    CheckPiecewise(data, size, tbl, error);
    TStream first;
    if (!WriteAll(tbl, first))
        return;
    Tbl back;
    back.BufToTable(TBufCursor(first.Memory(), size_t(first.Size())), nullptr); // must not raise
    TStream second;
    if (!WriteAll(back, second) || second.Size() != first.Size()
        || std::memcmp(first.Memory(), second.Memory(), size_t(first.Size())) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The contracts' slave definitions belong to the vehicle table class: one lives throughout.
    static TTblVehicle* definitions = new TTblVehicle;
    (void)definitions;
    // A new vehicle is registered "now": a clock that stands still gives two readings the same record.
    static const bool pinned = (SetTestClock(45292.0), true);
    (void)pinned;
    RoundTrip<TTblVehicle>(data, size);
    RoundTrip<TTblContract>(data, size);
    RoundTrip<TTblEmployee>(data, size);
    return 0;
}
