#pragma once
// Reaching a message window from another process of the same user: the window listens on a local
// socket named after its title in the user's runtime folder; another process connects and sends
// one message. Only the message numbers the window accepts from outside are posted to it; peers of
// other users are refused.
#include "platform/MessageWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

class TWindowChannel {
public:
    // On the window's thread. IsListening() tells whether the channel could be opened; it cannot
    // when a live process already listens under the same title.
    TWindowChannel(TMessageWindow* window, std::vector<unsigned> accepted);
    ~TWindowChannel();
    TWindowChannel(const TWindowChannel&) = delete;
    TWindowChannel& operator=(const TWindowChannel&) = delete;

    bool IsListening() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The socket of a title: $XDG_RUNTIME_DIR/MirvaleAuto/<title>.sock, or a private folder below /tmp
// when there is no runtime folder. Empty when no safe folder can be had.
UnicodeString WindowChannelPath(const UnicodeString& title);

// Whether a process listens under the title.
bool ProcessWindowExists(const UnicodeString& title);
// Sends one message to the window of another process; false when none listens or sending fails.
bool PostMessageToProcess(const UnicodeString& title, unsigned msg, int32_t wParam, int32_t lParam);
