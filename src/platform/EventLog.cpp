/*
 * Turns a reported event into a system log entry. ReportEvent takes the source from its handle and
 * passes the event to the installed sink, if there is one; otherwise it goes to the journal or,
 * where that is not built in or not running, to syslog. The sink pointer is atomic, while the
 * process-wide syslog identifier is guarded by a mutex. A handle must not be used after
 * DeregisterEventSource.
 */
#include "platform/EventLog.h"

#include <QFileInfo>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <syslog.h>

#ifdef MIRVALE_HAVE_JOURNAL
#include <systemd/sd-journal.h>
#endif

namespace {

std::atomic<TEventLogSink*> g_sink{nullptr};
std::mutex g_syslogMutex;
QByteArray g_syslogIdent;   // openlog keeps the pointer

// Shared with the generated message catalog.
constexpr const char* MessageIdPrefix = MIRVALE_MESSAGE_ID_PREFIX;

struct TSource {
    UnicodeString Name;
    QByteArray Ident;
};

int Priority(uint16_t type)
{
    switch (type) {
    case EVENTLOG_ERROR_TYPE: return LOG_ERR;
    case EVENTLOG_WARNING_TYPE: return LOG_WARNING;
    case EVENTLOG_INFORMATION_TYPE: return LOG_INFO;
    default: return LOG_NOTICE;
    }
}

bool JournalRuns() { return QFileInfo::exists(QStringLiteral("/run/systemd/journal/socket")); }

bool ToSystemLog(const TSource& source, uint16_t type, uint16_t category, uint32_t id, const UnicodeString& text)
{
    const QByteArray message = text.toUtf8();
    char idText[16];
    std::snprintf(idText, sizeof idText, "0x%08X", unsigned(id));
#ifdef MIRVALE_HAVE_JOURNAL
    if (JournalRuns()) {
        return sd_journal_send("MESSAGE=%s", message.constData(), "PRIORITY=%d", Priority(type),
                               "SYSLOG_IDENTIFIER=%s", source.Ident.constData(),
                               "MESSAGE_ID=%s", EventMessageId(id).constData(),
                               "MIRVALE_EVENT_ID=%s", idText, "MIRVALE_CATEGORY=%u", unsigned(category),
                               "MIRVALE_TEXT1=%s", message.constData(), nullptr)
               == 0;
    }
#endif
    std::lock_guard<std::mutex> lock(g_syslogMutex);
    // The log is closed before the identifier changes, as syslog still points into the old buffer.
    // The lock is held until syslog() returns, so another source cannot swap the identifier in
    // between.
    if (g_syslogIdent != source.Ident) {
        closelog();
        g_syslogIdent = source.Ident;
        openlog(g_syslogIdent.constData(), LOG_PID, LOG_USER);
    }
    syslog(Priority(type), "[%s] %s", idText, message.constData());
    return true;
}

}  // namespace

void SetEventLogSink(TEventLogSink* sink) { g_sink.store(sink); }

// Lower case and zero-padded: id 0x2A ends in "0000002a". The buffer holds the 8 digits and the
// terminator.
QByteArray EventMessageId(uint32_t id)
{
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", unsigned(id));
    return QByteArray(MessageIdPrefix) + hex;
}

TEventSourceHandle RegisterEventSource(const UnicodeString& source)
{
    auto* s = new TSource;
    s->Name = source;
    s->Ident = source.toUtf8();
    return s;
}

void DeregisterEventSource(TEventSourceHandle handle) { delete static_cast<TSource*>(handle); }

bool ReportEvent(TEventSourceHandle handle, uint16_t type, uint16_t category, uint32_t id,
                 const UnicodeString& text)
{
    if (!handle)
        return false;
    const auto* source = static_cast<const TSource*>(handle);
    // Loaded once into a local, so a sink removed by another thread cannot turn null between the
    // test and the call.
    if (TEventLogSink* sink = g_sink.load()) {
        sink->Report(TEventRecord{source->Name, type, category, id, text});
        return true;
    }
    return ToSystemLog(*source, type, category, id, text);
}
