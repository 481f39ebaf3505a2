// Arbitrary bytes as a block of the vehicle table, with the slave blocks of its events, addresses,
// OBD values, people and moves. Any input must either read or raise Exception; what was read must
// write out, read back and write out again to the same bytes.
#include "domain/Vehicle.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t Everything = foAll;

// Every record with all its fields and every protocol row (request type 0 after last codes 0).
bool WriteAll(const TTblVehicle& tbl, TStream& out)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TTblVehicle tbl;
    TChangeList changes;
    try {
        const size_t used = tbl.BufToTable(TBufCursor(data, size), &changes);
        if (used > size)
            std::abort();
    } catch (const Exception&) {
        // Malformed input: what was read before the error stays and must still be consistent.
    }
    TStream first;
    if (!WriteAll(tbl, first))
        return 0;
    TTblVehicle back;
    back.BufToTable(TBufCursor(first.Memory(), size_t(first.Size())), nullptr); // must not raise
    TStream second;
    if (!WriteAll(back, second) || second.Size() != first.Size()
        || std::memcmp(first.Memory(), second.Memory(), size_t(first.Size())) != 0)
        std::abort();
    return 0;
}
