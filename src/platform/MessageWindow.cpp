#include "platform/MessageWindow.h"

#include <QCoreApplication>
#include <mutex>
#include <vector>

namespace {

// Live windows; posting checks here under the lock, so a window cannot go away mid-post.
std::mutex g_windowsMutex;
std::vector<TMessageWindow*> g_windows;

// One event type for every message number: User + number would run past MaxUser for high numbers
// and wrap onto Qt's own types (DeferredDelete, Quit...), which the event queue holds back or drops.
QEvent::Type MessageEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

}  // namespace

TMessageEvent::TMessageEvent(unsigned msg, intptr_t wParam, intptr_t lParam)
    : QEvent(MessageEventType()), Msg(msg), WParam(wParam), LParam(lParam)
{
}

TMessageWindow::TMessageWindow(const UnicodeString& title, TWndProc proc) : title_(title), proc_(std::move(proc))
{
    setObjectName(title);
    std::lock_guard<std::mutex> lock(g_windowsMutex);
    g_windows.push_back(this);
}

TMessageWindow::~TMessageWindow()
{
    std::lock_guard<std::mutex> lock(g_windowsMutex);
    std::erase(g_windows, this);
    // events still queued for this object are discarded by QObject's destructor
}

bool TMessageWindow::event(QEvent* e)
{
    if (e->type() != MessageEventType())
        return QObject::event(e);
    if (auto* m = dynamic_cast<TMessageEvent*>(e)) {
        TMessage msg{m->Msg, m->WParam, m->LParam, 0};
        if (proc_)
            proc_(msg);
        else
            DefWindowProc(msg);
        return true;
    }
    return QObject::event(e);
}

void DefWindowProc(TMessage& msg) { msg.Result = 0; }

bool PostMessage(TWindowHandle window, unsigned msg, intptr_t wParam, intptr_t lParam)
{
    if (!window || msg > 0xFFFF)
        return false;
    std::lock_guard<std::mutex> lock(g_windowsMutex);
    for (TMessageWindow* w : g_windows) {
        if (w == window) {
            QCoreApplication::postEvent(w, new TMessageEvent(msg, wParam, lParam));
            return true;
        }
    }
    return false;
}

TWindowHandle FindMessageWindow(const UnicodeString& title)
{
    std::lock_guard<std::mutex> lock(g_windowsMutex);
    for (TMessageWindow* w : g_windows) {
        if (w->Title() == title)
            return w;
    }
    return nullptr;
}
