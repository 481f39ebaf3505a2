#pragma once
// The system log as the program's event log: events go to the journal where one runs, else to
// syslog, under the source name as identifier. Tests install a sink of their own.
#include "platform/Types.h"

#include <cstdint>

// Event types as the event log knows them.
enum : uint16_t {
    EVENTLOG_SUCCESS = 0,
    EVENTLOG_ERROR_TYPE = 1,
    EVENTLOG_WARNING_TYPE = 2,
    EVENTLOG_INFORMATION_TYPE = 4,
};

struct TEventRecord {
    UnicodeString Source;
    uint16_t Type = 0;
    uint16_t Category = 0;
    uint32_t Id = 0;
    UnicodeString Text;     // the one insertion string
};

// Receives every reported event in place of the system log. Called from any thread.
class TEventLogSink {
public:
    virtual ~TEventLogSink() = default;
    virtual void Report(const TEventRecord& event) = 0;
};

// Null puts the system log back. The sink must outlive its installation.
void SetEventLogSink(TEventLogSink* sink);

// The journal's MESSAGE_ID of an event id: a fixed 96-bit prefix and the id's 8 hex digits. The
// message catalog beside the program is keyed the same way.
QByteArray EventMessageId(uint32_t id);

using TEventSourceHandle = void*;

// Null only when the source cannot be registered.
TEventSourceHandle RegisterEventSource(const UnicodeString& source);
void DeregisterEventSource(TEventSourceHandle handle);
// Safe from any thread; false when the event could not be reported.
bool ReportEvent(TEventSourceHandle handle, uint16_t type, uint16_t category, uint32_t id,
                 const UnicodeString& text);
