/*
 * Passes progress display calls on to the one registered host and does without when there is none.
 * Each TSplash remembers whether it has shown the window, so that its destructor hides it only in
 * that case.
 */
#include "platform/Splash.h"

#include <atomic>

namespace {
// Written and read on the GUI thread only; atomic so a stray read elsewhere is still defined.
std::atomic<TProgressHost*> g_host{nullptr};
}

TProgressHost* TProgressHost::Instance() { return g_host.load(); }

void TProgressHost::Register(TProgressHost* host) { g_host.store(host); }

void TProgressHost::Unregister(TProgressHost* host)
{
    // The exchange succeeds only if this host is still the registered one.
    TProgressHost* expected = host;
    g_host.compare_exchange_strong(expected, nullptr);
}

TSplash::TSplash(const UnicodeString& text, int flags)
{
    if (!text.isEmpty())
        Show(text, flags);
}

TSplash::~TSplash() { Hide(); }

void TSplash::Show(const UnicodeString& text, int flags)
{
    TProgressHost* host = TProgressHost::Instance();
    if (!host)
        return;
    // Set only once a host is there, so a guard that showed nothing does not hide a window shown
    // by another.
    shown_ = true;
    host->Show(text, flags);
}

void TSplash::Hide()
{
    TProgressHost* host = TProgressHost::Instance();
    if (host && shown_) {
        host->Hide();
        shown_ = false;
    }
}

void TSplash::SetProgress(int percent)
{
    if (TProgressHost* host = TProgressHost::Instance())
        host->SetProgress(percent);
}

bool TSplash::CheckAbort(TCheckAbortOption option)
{
    TProgressHost* host = TProgressHost::Instance();
    // Without a host nobody can ask to abort, so the work goes on.
    return host ? host->CheckAbort(option) : false;
}
