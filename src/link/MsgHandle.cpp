/*
 * Turns messages reaching the main thread's hidden window into calls of the static handlers, and
 * forwards caught exceptions to two replaceable hooks. An exception escaping a message handler
 * goes to the handle hook, so both halves meet in WndProc. The hooks are process-wide and sit in
 * atomics; while one is unset, reports to it are dropped.
 */
#include "link/MsgHandle.h"

#include <atomic>

const UnicodeString MsgHandleTitle = QStringLiteral("MirvaleAutoMessageHandle");

std::function<void()> TMsgHandle::OnChangesQueued;
std::function<void(int, int)> TMsgHandle::OnLinkLost;
std::function<void()> TMsgHandle::OnShowRunningCopy;

TMsgHandle::TMsgHandle()
    : window_(std::make_unique<TMessageWindow>(MsgHandleTitle, [this](TMessage& msg) { WndProc(msg); }))
{
    channel_ = std::make_unique<TWindowChannel>(window_.get(), std::vector<unsigned>{WM_SHOW_RUNNING_COPY});
}

TMsgHandle::~TMsgHandle()
{
    // The channel was given a raw pointer to the window, so it must go first.
    channel_.reset();
    window_.reset();
}

TWindowHandle TMsgHandle::GetMsgHandle() const { return window_->Handle(); }

void TMsgHandle::WndProc(TMessage& msg)
{
    // A handler's exception must not unwind through the event loop (that would end the program):
    // it is reported like any other caught one.
    try {
        Dispatch(msg);
    } catch (...) {
        msg.Result = 0;
        HandleExceptionPtr(std::current_exception());
    }
}

void TMsgHandle::Dispatch(TMessage& msg)
{
    switch (msg.Msg) {
    case WM_CHANGES_QUEUED:
        if (OnChangesQueued)
            OnChangesQueued();
        msg.Result = 0;
        break;
    case WM_LINK_LOST:
        if (OnLinkLost)
            OnLinkLost(int(msg.WParam), int(msg.LParam));
        msg.Result = 0;
        break;
    case WM_SHOW_RUNNING_COPY:
        if (OnShowRunningCopy)
            OnShowRunningCopy();
        msg.Result = 0;
        break;
    default:
        DefWindowProc(msg);
    }
}

// --- exception hooks ---

namespace {

std::atomic<TExceptionHook> g_handleHook{nullptr};
std::atomic<TExceptionHook> g_saveHook{nullptr};

void Call(TExceptionHook hook, const Exception* e)
{
    if (!hook)
        return;
    try {
        hook(e);
    } catch (...) {
        // a report must never raise out of a catch block
    }
}

void CallWith(TExceptionHook hook, std::exception_ptr p)
{
    if (!hook)
        return;
    // Rethrowing a null exception_ptr is undefined behaviour, so it is reported as null directly.
    if (!p) {
        Call(hook, nullptr);
        return;
    }
    try {
        std::rethrow_exception(p);
    } catch (const Exception& e) {
        Call(hook, &e);
    } catch (const std::exception& e) {
        // The wrapper lives only until the hook returns, so a hook must not keep the pointer.
        const Exception wrapped(e.what());
        Call(hook, &wrapped);
    } catch (...) {
        Call(hook, nullptr);
    }
}

}  // namespace

void SetExceptionHandlers(TExceptionHook handleHook, TExceptionHook saveHook)
{
    // These are two separate stores: a thread reporting in between could meet one new hook and one
    // old.
    g_handleHook.store(handleHook);
    g_saveHook.store(saveHook);
}

void HandleExceptionPtr(const Exception* e) { Call(g_handleHook.load(), e); }
void SaveExceptionPtr(const Exception* e) { Call(g_saveHook.load(), e); }
bool IsHandleExceptionSet() { return g_handleHook.load() != nullptr; }

void HandleExceptionPtr(std::exception_ptr e) { CallWith(g_handleHook.load(), e); }
void SaveExceptionPtr(std::exception_ptr e) { CallWith(g_saveHook.load(), e); }
// A literal nullptr converts equally well to both parameter kinds above; this exact overload
// settles the ambiguity.
void HandleExceptionPtr(std::nullptr_t) { Call(g_handleHook.load(), nullptr); }
void SaveExceptionPtr(std::nullptr_t) { Call(g_saveHook.load(), nullptr); }
