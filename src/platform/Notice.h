#pragma once
#include "platform/Types.h"

// System icons a notice can show (0 = none).
constexpr int IDI_APPLICATION = 0x7F00;
constexpr int IDI_HAND = 0x7F01;
constexpr int IDI_QUESTION = 0x7F02;
constexpr int IDI_EXCLAMATION = 0x7F03;
constexpr int IDI_ASTERISK = 0x7F04;

// What the notification popup offers to code that must not depend on the widget layer (the domain,
// the data container). The popup registers itself here; without one, notices go nowhere.
class TNoticeHost {
public:
    virtual ~TNoticeHost() = default;
    virtual void ShowText(const UnicodeString& text, int icon, int countdown, int number, bool noAnchor) = 0;

    // The one popup of the process, or null.
    static TNoticeHost* Instance();
    static void Register(TNoticeHost* host);
    static void Unregister(TNoticeHost* host);
};

// A tagged notice through the registered popup, countdown 0, number 0, anchored; nothing without one.
void ShowNotice(const UnicodeString& text, int icon);
