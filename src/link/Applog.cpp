/*
 * Sends each program event along two paths: to the system event log through one shared TAppLog,
 * and as a posted text copy to a window. WriteAppLog takes them in that order, and neither path
 * depends on the other, so events still reach the window before CreateAppLog or after
 * DeleteAppLog. A mutex guards the shared log, while the window handle is a separate atomic.
 */
#include "link/Applog.h"

#include "platform/Autostart.h"
#include "platform/Registry.h"

#include <QFileInfo>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

const UnicodeString AppLogSourceName = QStringLiteral("MirvaleAuto");
const UnicodeString EventCatalogFileName = QStringLiteral("EventCatalog.catalog");

namespace {

std::mutex g_logMutex;
TAppLog* g_log = nullptr;
std::atomic<TWindowHandle> g_target{nullptr};

const QString SourceKeyBase = QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\");

// The source's registration lives below the machine hive; without it (or without the right to
// write there) nothing is registered and the events are written all the same.
void RegisterSource(const UnicodeString& source, const UnicodeString& catalogFile)
{
    try {
        TRegistry reg;
        reg.RootKey = HKEY_LOCAL_MACHINE;
        if (!reg.OpenKey(SourceKeyBase + source, true))
            return;
        reg.WriteString(QStringLiteral("EventMessageFile"), catalogFile);
        reg.WriteInteger(QStringLiteral("TypesSupported"), 31);
    } catch (...) {
    }
}

void PostToTarget(uint32_t id, const UnicodeString& text)
{
    const TWindowHandle target = g_target.load();
    if (!target)
        return;
    // Room for the terminator is included: 5 characters take 12 bytes, of which 10 are copied and
    // the last 2 zeroed.
    const size_t bytes = (size_t(text.size()) + 1) * sizeof(char16_t);
    auto* copy = static_cast<char16_t*>(std::malloc(bytes));
    if (!copy)
        return;
    // constData, not utf16: utf16 reallocates a literal's static text inside the const string, a race
    // when both threads log the same constant
    std::memcpy(copy, text.constData(), bytes - sizeof(char16_t));
    copy[text.size()] = 0;
    // A successful post hands the copy to the receiver; after a failed one nobody else would free
    // it.
    if (!PostMessage(target, WM_APPLOG_EVENT, intptr_t(id), reinterpret_cast<intptr_t>(copy)))
        std::free(copy);
}

}  // namespace

TAppLog::TAppLog(const UnicodeString& source) : source_(source)
{
    const QString folder = QFileInfo(OwnExecutablePath()).absolutePath();
    RegisterSource(source_, QFileInfo(folder + u'/' + EventCatalogFileName).absoluteFilePath());
    handle_ = RegisterEventSource(source_);
    // Calls Write directly: WriteAppLog would lock g_logMutex again, which CreateAppLog already
    // holds. The same goes for the end event in the destructor.
    Write(evInformation, UnicodeString::fromUtf8("Начало работы"));
}

TAppLog::~TAppLog()
{
    Write(evInformation, UnicodeString::fromUtf8("Конец работы"));
    DeregisterEventSource(handle_);
}

uint16_t TAppLog::EventType(uint32_t id)
{
    // The shift leaves just the severity: 0x800000C9 gives 2, a warning, and 0xC0000065 gives 3,
    // an error.
    switch (id >> 30) {
    case 0: return EVENTLOG_SUCCESS;
    case 1: return EVENTLOG_INFORMATION_TYPE;
    case 2: return EVENTLOG_WARNING_TYPE;
    default: return EVENTLOG_ERROR_TYPE;
    }
}

void TAppLog::SetPath(const UnicodeString& folder)
{
    RegisterSource(source_, folder + u'/' + EventCatalogFileName);
}

void TAppLog::Write(uint32_t id, const UnicodeString& text)
{
    // The destructor also writes through here, and an exception leaving it would end the program.
    try {
        ReportEvent(handle_, EventType(id), 0, id, text);
    } catch (...) {
    }
}

void CreateAppLog(const UnicodeString& source)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_log)
        return;
    try {
        // If construction throws, g_log stays null and later calls skip the system log.
        g_log = new TAppLog(source);
    } catch (...) {
    }
}

void DeleteAppLog()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    TAppLog* log = g_log;
    g_log = nullptr;
    delete log;
}

void WriteAppLog(uint32_t id, const UnicodeString& text)
{
    {
        // The lock ends with this block, so posting never holds up other threads that log.
        std::lock_guard<std::mutex> lock(g_logMutex);
        if (g_log)
            g_log->Write(id, text);
    }
    try {
        PostToTarget(id, text);
    } catch (...) {
    }
}

void AppLogSetPath(const UnicodeString& folder)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_log)
        g_log->SetPath(folder);
}

// A null target turns posting off.
void AppLogSetMessageTarget(TWindowHandle target) { g_target.store(target); }
