/*
 * Holds the one registered notice host in an atomic pointer and forwards texts to it; with no host
 * registered the text is dropped.
 */
#include "platform/Notice.h"

#include <atomic>

namespace {
std::atomic<TNoticeHost*> g_host{nullptr};
}

TNoticeHost* TNoticeHost::Instance() { return g_host.load(); }

void TNoticeHost::Register(TNoticeHost* host) { g_host.store(host); }

void TNoticeHost::Unregister(TNoticeHost* host)
{
    // Clears the slot only while it still holds this host, so a late call cannot remove a newer
    // one.
    TNoticeHost* expected = host;
    g_host.compare_exchange_strong(expected, nullptr);
}

void ShowNotice(const UnicodeString& text, int icon)
{
    if (TNoticeHost* host = TNoticeHost::Instance())
        host->ShowText(text, icon, 0, 0, false);
}
