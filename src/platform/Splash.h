#pragma once
#include "platform/Types.h"

// What the progress window offers to code that must not depend on the widget layer (the link, the
// data container). The window registers itself here; everything else goes through TSplash.

enum TCheckAbortOption {
    caoSplashOnly = 0,  // dispatch only the progress window's own messages
    caoAll = 1,         // let the application process everything pending
};

// Show flags.
enum : int {
    sfAbortButton = 1,
    sfProgressBar = 2,
    sfDelay100 = 4,
    sfDelay500 = 8,
};

class TProgressHost {
public:
    virtual ~TProgressHost() = default;
    virtual void Show(const UnicodeString& text, int flags) = 0;
    virtual void Hide() = 0;
    virtual void SetProgress(int percent) = 0;
    virtual bool CheckAbort(TCheckAbortOption option) = 0;

    // The one progress window of the process, or null.
    static TProgressHost* Instance();
    static void Register(TProgressHost* host);
    static void Unregister(TProgressHost* host);
};

// Scoped guard over the progress window; does nothing when there is none.
class TSplash {
public:
    TSplash(const UnicodeString& text, int flags);
    ~TSplash();
    TSplash(const TSplash&) = delete;
    TSplash& operator=(const TSplash&) = delete;

    void Show(const UnicodeString& text, int flags);
    void Hide();
    void SetProgress(int percent);
    bool CheckAbort(TCheckAbortOption option);

private:
    bool shown_ = false;
};
