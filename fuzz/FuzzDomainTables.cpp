// Arbitrary bytes as a table block of one of the client's real tables, chosen by the first byte:
// the nine primary tables, and the slave tables of people, addresses, events, moves and OBD values.
// Any input must read or raise Exception, and whatever stays must be consistent: every record is
// stored under its own code, protocol codes are never 0 and never go down, and what was read writes
// and reads back.
#include "domain/Computer.h"
#include "domain/Contract.h"
#include "domain/Dictionary.h"
#include "domain/Employee.h"
#include "domain/Event.h"
#include "domain/Move.h"
#include "domain/Obd.h"
#include "domain/OtherInfo.h"
#include "domain/Vehicle.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

void CheckKeys(const TTbl& tbl);

void CheckProtocol(const TProtTbl* tbl)
{
    if (!tbl)
        return;
    const TProtRecList& rows = tbl->GetRecords();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->Code == 0 || (i > 0 && rows[i]->Code < rows[i - 1]->Code))
            std::abort();
}

void CheckSlaves(const TRec* rec)
{
    if (const auto* v = dynamic_cast<const TVehicle*>(rec)) {
        if (v->PEOPLE)
            CheckKeys(*v->PEOPLE);
        if (v->ADDRESS)
            CheckKeys(*v->ADDRESS);
        CheckProtocol(v->EVENT);
        CheckProtocol(v->MOVE);
        CheckProtocol(v->OBD);
    } else if (const auto* c = dynamic_cast<const TContract*>(rec)) {
        if (c->PEOPLE)
            CheckKeys(*c->PEOPLE);
        if (c->ADDRESS)
            CheckKeys(*c->ADDRESS);
    }
}

void CheckKeys(const TTbl& tbl)
{
    for (const auto& [code, rec] : tbl.Records) {
        if (!rec || rec->Code != code)
            std::abort();
        CheckSlaves(rec);
    }
}

void RoundTrip(TTbl& tbl, const std::function<std::unique_ptr<TTbl>()>& make)
{
    TStream out;
    try {
        tbl.TableToStream(&out, foAll | foPassword);
    } catch (const Exception&) {
        return; // a record that holds its key alone cannot be written
    }
    if (out.Size() == 0)
        return;
    std::unique_ptr<TTbl> back = make();
    back->BufToTable(TBufCursor(out.Memory(), size_t(out.Size())), nullptr); // must not raise
    CheckKeys(*back);
}

void Keyed(const uint8_t* data, size_t size, std::function<std::unique_ptr<TTbl>()> make)
{
    std::unique_ptr<TTbl> tbl = make();
    TChangeList changes;
    try {
        if (tbl->BufToTable(TBufCursor(data, size), &changes) > size)
            std::abort();
    } catch (const Exception&) {
        // Malformed input: what was read before the error stays and must still be consistent.
    }
    CheckKeys(*tbl);
    RoundTrip(*tbl, make);
}

template <class T> void Protocol(const uint8_t* data, size_t size, TTblInfo* info)
{
    T tbl(info);
    try {
        if (tbl.BufToTable(TBufCursor(data, size)) > size)
            std::abort();
    } catch (const Exception&) {
    }
    CheckProtocol(&tbl);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The vehicle table owns the slave definitions while it lives.
    static TTblVehicle* owner = new TTblVehicle;
    (void)owner;
    const uint8_t which = data[0] % 14;
    ++data;
    --size;
    switch (which) {
    case 0: Keyed(data, size, [] { return std::make_unique<TTblVehicle>(); }); break;
    case 1: Keyed(data, size, [] { return std::make_unique<TTblComputer>(); }); break;
    case 2: Keyed(data, size, [] { return std::make_unique<TTblEmployee>(); }); break;
    case 3: Keyed(data, size, [] { return std::make_unique<TTblContract>(); }); break;
    case 4: Keyed(data, size, [] { return std::make_unique<TTblDAutoMark>(); }); break;
    case 5: Keyed(data, size, [] { return std::make_unique<TTblDAutoModel>(); }); break;
    case 6: Keyed(data, size, [] { return std::make_unique<TTblDDeviceType>(); }); break;
    case 7: Keyed(data, size, [] { return std::make_unique<TTblDEventType>(); }); break;
    case 8: Keyed(data, size, [] { return std::make_unique<TTblDOtherInfo>(); }); break;
    case 9:
        Keyed(data, size, [] { return std::make_unique<TTblPeople>(TTblVehicle::PeopleTblInfo); });
        break;
    case 10:
        Keyed(data, size,
                           [] { return std::make_unique<TTblAddress>(TTblVehicle::AddressTblInfo); });
        break;
    case 11: Protocol<TTblEvent>(data, size, TTblVehicle::EventTblInfo); break;
    case 12: Protocol<TTblMove>(data, size, TTblVehicle::MoveTblInfo); break;
    default: Protocol<TTblObd>(data, size, TTblVehicle::ObdTblInfo); break;
    }
    return 0;
}
