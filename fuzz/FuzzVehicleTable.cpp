// Arbitrary bytes as a table block of the vehicle, contract or employee table (picked by the first
// byte), slave blocks and the password field included. Any input must either read or raise
// Exception; no password may be taken from it; what was read must write and read back.
#include "domain/Contract.h"
#include "domain/Employee.h"
#include "domain/Vehicle.h"
#include "platform/Exception.h"

#include <cstdlib>
#include <memory>

namespace {

// The slave definitions live as long as a vehicle table does.
TTblVehicle& Vehicles()
{
    static TTblVehicle* vehicles = new TTblVehicle;
    return *vehicles;
}

std::unique_ptr<TPrimaryTbl> MakeTable(uint8_t which)
{
    switch (which % 3) {
    case 0: return std::make_unique<TTblVehicle>();
    case 1: return std::make_unique<TTblContract>();
    default: return std::make_unique<TTblEmployee>();
    }
}

void CheckNoPassword(const TPrimaryTbl& table)
{
    for (const auto& [code, rec] : table.Records)
        if (auto* e = dynamic_cast<const TEmployee*>(rec); e && !e->PASSWORD.empty())
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Vehicles();
    const uint8_t which = data[0];
    std::unique_ptr<TPrimaryTbl> table = MakeTable(which);
    try {
        const size_t used = table->BufToTable(TBufCursor(data + 1, size - 1), nullptr);
        if (used > size - 1)
            std::abort();
    } catch (const Exception&) {
        // Malformed input: what was read before the error stays and must still be consistent.
    }
    CheckNoPassword(*table);
    TStream out;
    try {
        table->TableToStream(&out, foAll | foPassword);
    } catch (const Exception&) {
        return 0; // a record that holds its key alone cannot be written
    }
    if (out.Size() == 0)
        return 0;
    std::unique_ptr<TPrimaryTbl> back = MakeTable(which);
    back->BufToTable(TBufCursor(out.Memory(), size_t(out.Size())), nullptr); // must not raise
    if (back->Records.size() != table->Records.size())
        std::abort();
    return 0;
}
