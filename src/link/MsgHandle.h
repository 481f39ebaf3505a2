#pragma once
// The hidden message window of the main thread and the process-wide exception hooks.
#include "platform/Exception.h"
#include "platform/MessageWindow.h"
#include "platform/WindowChannel.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>

constexpr unsigned WM_CHANGES_QUEUED = 0x0E00;     // change-poll answers are queued
constexpr unsigned WM_LINK_LOST = 0x0E01;          // wParam reason, lParam socket error
constexpr unsigned WM_SHOW_RUNNING_COPY = 0x0E02;  // a second copy asks this one to come forward

extern const UnicodeString MsgHandleTitle;         // "MirvaleAutoMessageHandle"

// The one window through which the link thread and other copies of the program reach the main
// thread. Create it on the main thread; post to it from any thread (PostMessage). Another copy of
// the program finds it by its title and may send it WM_SHOW_RUNNING_COPY only
// (ProcessWindowExists, PostMessageToProcess).
class TMsgHandle {
public:
    TMsgHandle();
    ~TMsgHandle();
    TMsgHandle(const TMsgHandle&) = delete;
    TMsgHandle& operator=(const TMsgHandle&) = delete;

    TWindowHandle GetMsgHandle() const;
    void WndProc(TMessage& msg);

    // What the three messages do, set by the parts that own the work: taking the queued changes,
    // the life cycle's loss handling (reason, socket error) and bringing the main window forward
    // (nothing while there is no main window). Unset handlers do nothing.
    static std::function<void()> OnChangesQueued;
    static std::function<void(int, int)> OnLinkLost;
    static std::function<void()> OnShowRunningCopy;

private:
    void Dispatch(TMessage& msg);

    std::unique_ptr<TMessageWindow> window_;
    std::unique_ptr<TWindowChannel> channel_;
};

// A hook gets the caught exception, or null when what was caught is no Exception.
using TExceptionHook = void (*)(const Exception*);

// Null hooks remove them. Set and cleared on the main thread while the link thread is not running.
void SetExceptionHandlers(TExceptionHook handleHook, TExceptionHook saveHook);
// Log and show (main thread only).
void HandleExceptionPtr(const Exception* e);
// Log only (any thread).
void SaveExceptionPtr(const Exception* e);
bool IsHandleExceptionSet();

// For catch blocks that hold the exception as std::current_exception(): an Exception is passed on
// as it is, any other std::exception as an Exception with its what() text, anything else as null.
void HandleExceptionPtr(std::exception_ptr e);
void SaveExceptionPtr(std::exception_ptr e);
void HandleExceptionPtr(std::nullptr_t);
void SaveExceptionPtr(std::nullptr_t);
