#pragma once
#include "store/Dsprottbl.h"

#include <cstdint>

// Definition of the EVENT slave table (table 40), shared by the event tables of all vehicles.
class TTblEventInfo : public TTblInfo {
public:
    TTblEventInfo();
};

// One event of a vehicle; the protocol record's time is TIME_EVENT.
class TEventRec : public TProtRec {
public:
    explicit TEventRec(int32_t code = 0);
    ~TEventRec() override;

    AnsiString TEXT;
    int32_t NUMBER = 0;
    int32_t EXT_NUMBER = 0;
    int32_t CODE_EVENT_TYPE = 0;  // event type dictionary; 13 and 12 begin and end a stop
};

// Events of one vehicle, oldest first; the system object's events are the system protocol.
class TTblEvent : public TProtTbl {
public:
    explicit TTblEvent(TTblInfo* info);
    ~TTblEvent() override;

    TEventRec* CreateRecInstance(int32_t code) override;

    // The oldest event, or null.
    TEventRec* GetFirstEvent() const;
    // The newest event with the code, or null.
    TEventRec* GetEventByCode(int32_t code) const;
    // Events with from <= time <= to, oldest first; the bounds are local time unless utc is set.
    TProtRecList GetEventsFilter(TDateTime from, TDateTime to, bool utc) const;
};
