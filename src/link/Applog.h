#pragma once
// The program's event log: events with their ids in the system log under the program's source.
#include "platform/EventLog.h"
#include "platform/MessageWindow.h"
#include "platform/Types.h"

#include <cstdint>

// Event ids: the two top bits are the severity (0 success, 1 information, 2 warning, 3 error),
// the low 16 bits the code. The message catalog holds a text for each.
enum : uint32_t {
    evSuccess = 0x00000002,
    evInformation = 0x40000001,
    evDataStructure = 0x800000C9,
    evError = 0xC0000000,
    evDBAccess = 0xC0000065,
    evException = 0xC0000066,
    evNetwork = 0xC0000067,
    evFileAccess = 0xC0000068,
    evSystem = 0xC0000069,
};

// Posted to the message target for every event written: wParam the id, lParam a malloc'ed
// zero-terminated UTF-16 copy of the text, which the receiver frees.
constexpr unsigned WM_APPLOG_EVENT = 0x8001;

extern const UnicodeString AppLogSourceName;     // "MirvaleAuto"
extern const UnicodeString EventCatalogFileName; // "EventCatalog.catalog", beside the program

class TAppLog {
public:
    // Registers the source and writes the start event.
    explicit TAppLog(const UnicodeString& source);
    // Writes the end event and deregisters the source.
    ~TAppLog();
    TAppLog(const TAppLog&) = delete;
    TAppLog& operator=(const TAppLog&) = delete;

    // Event type from the id's two top bits.
    static uint16_t EventType(uint32_t id);

    void SetPath(const UnicodeString& folder);
    void Write(uint32_t id, const UnicodeString& text);

private:
    UnicodeString source_;
    TEventSourceHandle handle_ = nullptr;
};

// None of these raises. WriteAppLog is safe from any thread; the others run on the main thread.
void CreateAppLog(const UnicodeString& source);
void DeleteAppLog();
void WriteAppLog(uint32_t id, const UnicodeString& text);
void AppLogSetPath(const UnicodeString& folder);
void AppLogSetMessageTarget(TWindowHandle target);
