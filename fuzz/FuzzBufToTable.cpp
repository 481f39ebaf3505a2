// Arbitrary bytes as a table block of a table with a field of every type and a slave table.
// Any input must either read or raise Exception; what was read must write and read back.
#include "TestTables.h"

#include <cstdlib>

namespace {

// Every record is stored under its own code, in the owner table and in each people table.
void CheckKeys(const TTbl& tbl)
{
    for (const auto& [code, rec] : tbl.Records) {
        if (!rec || rec->Code != code)
            std::abort();
        if (const auto* owner = dynamic_cast<const testtables::TTestOwnerRec*>(rec))
            CheckKeys(*owner->People);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    testtables::TTestOwnerTbl tbl;
    TChangeList changes;
    try {
        const size_t used = tbl.BufToTable(TBufCursor(data, size), &changes);
        if (used > size)
            std::abort();
    } catch (const Exception&) {
        // Malformed input: what was read before the error stays and must still be consistent.
    }
    CheckKeys(tbl);
    TStream out;
    try {
        tbl.TableToStream(&out, foAll | foPassword);
    } catch (const Exception&) {
        return 0; // a record that holds its key alone cannot be written
    }
    if (out.Size() == 0)
        return 0; // nothing was read
    testtables::TTestOwnerTbl back;
    back.BufToTable(TBufCursor(out.Memory(), size_t(out.Size())), nullptr); // must not raise
    CheckKeys(back);
    return 0;
}
