/*
 * Describes the fields of the vehicle event table and answers queries over one vehicle's events
 * held in memory. The table keeps its records in ascending time, and the queries depend on that
 * order: the oldest event is simply the front record, and a period is found by walking back from
 * the end. The returned records are pointers into the table, not copies.
 */
#include "domain/Event.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"

TTblEventInfo::TTblEventInfo() : TTblInfo(tiEvent)
{
    Name = QStringLiteral("EVENT");
    Description = QStringLiteral("протокола");
    KeyName = QStringLiteral("CODE_EVENT");
    auto& f = Fields;
    f.push_back(MakeFld<ftInt>("CODE_EVENT", 0, &TEventRec::Code, 4000, foMain));
    f.push_back(MakeFld<ftInt>("NUMBER", 0, &TEventRec::NUMBER, 4001, foMain));
    f.push_back(MakeFld<ftInt>("EXT_NUMBER", 0, &TEventRec::EXT_NUMBER, 4006, foMain));
    f.push_back(MakeFld<ftString>("TEXT", 256, &TEventRec::TEXT, 4002, foMain));
    f.push_back(MakeFld<ftDateTime>("TIME_EVENT", 0, &TEventRec::Time, 4003, foMain));
    f.push_back(MakeFld<ftLink>("CODE_EVENT_TYPE", 0, &TEventRec::CODE_EVENT_TYPE, 4005, foMain));
}

TEventRec::TEventRec(int32_t code) : TProtRec(code) {}
TEventRec::~TEventRec() = default;

// The definition is shared and belongs to the vehicle table.
TTblEvent::TTblEvent(TTblInfo* info) : TProtTbl(info) {}
TTblEvent::~TTblEvent() = default;

TEventRec* TTblEvent::CreateRecInstance(int32_t code)
{
    return NewRec<TEventRec>(code, "TEventRec");
}

TEventRec* TTblEvent::GetFirstEvent() const
{
    return Records.empty() ? nullptr : static_cast<TEventRec*>(Records.front());
}

TEventRec* TTblEvent::GetEventByCode(int32_t code) const
{
    auto it = GetIterByCode(code);
    return it == Records.end() ? nullptr : static_cast<TEventRec*>(*it);
}

TProtRecList TTblEvent::GetEventsFilter(TDateTime from, TDateTime to, bool utc) const
{
    if (!utc) {
        from = LocalToUTC(from);
        to = LocalToUTC(to);
    }
    size_t first = Records.size();
    // The walk starts at the newest record, so a recent period costs only the length of the tail.
    // It stops at the first record earlier than the lower bound; one exactly at the bound is still
    // included.
    while (first > 0 && !(Records[first - 1]->Time < from))
        --first;
    TProtRecList result;
    // The upper bound is tested per record, and a record exactly at it is kept.
    for (size_t i = first; i < Records.size(); ++i)
        if (Records[i]->Time <= to)
            result.push_back(Records[i]);
    return result;
}
