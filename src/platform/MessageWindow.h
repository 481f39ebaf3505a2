#pragma once
// Hidden message windows: main-thread objects that other threads reach by posting numbered
// messages with two integer parameters. Messages arrive on the window's thread, in the order
// they were posted; a message posted to a window that no longer exists is dropped.
#include "platform/Types.h"

#include <QEvent>
#include <QObject>
#include <cstdint>
#include <functional>

using TWindowHandle = QObject*;

struct TMessage {
    unsigned Msg = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

// A posted message travels as an event of one registered type that carries its number (up to 0xFFFF).
class TMessageEvent : public QEvent {
public:
    TMessageEvent(unsigned msg, intptr_t wParam, intptr_t lParam);
    TMessageEvent* clone() const override { return new TMessageEvent(*this); }

    unsigned Msg;
    intptr_t WParam;
    intptr_t LParam;
};

using TWndProc = std::function<void(TMessage&)>;

class TMessageWindow : public QObject {
public:
    // Create on the thread that is to handle the messages.
    TMessageWindow(const UnicodeString& title, TWndProc proc);
    ~TMessageWindow() override;

    TWindowHandle Handle() { return this; }
    const UnicodeString& Title() const { return title_; }

    bool event(QEvent* e) override;

private:
    UnicodeString title_;
    TWndProc proc_;
};

// The system's handling of messages a window does not handle itself: nothing, result 0.
void DefWindowProc(TMessage& msg);

// From any thread. False (and nothing posted) when the window does not exist.
bool PostMessage(TWindowHandle window, unsigned msg, intptr_t wParam, intptr_t lParam);

// A message window of this process by its title, or null.
TWindowHandle FindMessageWindow(const UnicodeString& title);
