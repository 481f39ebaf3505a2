/*
 * Runs the event loop for one window while the GUI thread waits, and keeps the rest of the program
 * from being re-entered. Pump sets the window and the pumping flag, and the application-wide event
 * filter then lets an event through, drops it or queues a copy. The first queued copy posts a
 * release event to the filter itself; once that arrives outside a pump, Deliver sends the queue in
 * order. The state has no lock and belongs to the GUI thread.
 */
#include "platform/EventPump.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <memory>
#include <typeinfo>

namespace {

bool IsOperatorInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Whether obj belongs to the given top-level window.
bool IsInside(QObject* obj, QWidget* window)
{
    if (!window)
        return false;
    for (QObject* o = obj; o; o = o->parent()) {
        if (o == window)
            return true;
        // The nearest widget or window decides. A dialog parented to the window is a top-level of
        // its own, so w->window() differs and it counts as outside.
        if (auto* w = qobject_cast<QWidget*>(o))
            return w->window() == window;
        // Native input reaches the QWindow before Qt passes it on to a widget, so the window's
        // handle has to match as well.
        if (auto* win = qobject_cast<QWindow*>(o))
            return win == window->windowHandle();
    }
    return false;
}

bool BelongsToWindow(QObject* obj)
{
    for (QObject* o = obj; o; o = o->parent())
        if (qobject_cast<QWidget*>(o) || qobject_cast<QWindow*>(o))
            return true;
    return false;
}

class TPumpFilter : public QObject {
public:
    TPumpFilter() : releaseType_(QEvent::Type(QEvent::registerEventType())) {}

    // The application object must exist before the first call, as the filter is installed on it
    // and becomes its child.
    static TPumpFilter& Get()
    {
        static TPumpFilter* filter = [] {
            auto* f = new TPumpFilter;
            f->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(f);
            return f;
        }();
        return *filter;
    }

    void Pump(QWidget* window)
    {
        // Saved and put back so that a nested pump leaves the outer one in force. The QPointer
        // turns null if the outer window is destroyed meanwhile.
        QPointer<QWidget> prevWindow = window_;
        const bool prevPumping = pumping_;
        window_ = window;
        pumping_ = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        window_ = prevWindow;
        pumping_ = prevPumping;
    }

    void Deliver()
    {
        while (!held_.empty()) {
            // Taken out of the queue before sending, so a handler that gets back into Deliver does
            // not send it twice.
            THeld h = std::move(held_.front());
            held_.pop_front();
            if (!h.receiver)
                continue;
            // sendEvent runs through the filter again; without this mark a user event would be
            // queued once more while others still wait behind it.
            passThrough_ = h.event.get();
            QCoreApplication::sendEvent(h.receiver, h.event.get());
            passThrough_ = nullptr;
        }
    }

    int Count() const { return int(held_.size()); }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        // The release event is itself of a user type and would otherwise land in the queue it is
        // meant to empty.
        if (ev == passThrough_ || obj == this)
            return false;
        const QEvent::Type type = ev->type();
        if (!pumping_) {
            // Keep the order behind messages that are still held.
            if (!held_.empty() && type >= QEvent::User)
                return Hold(obj, ev);
            return false;
        }
        if (IsInside(obj, window_))
            return false;
        if (IsOperatorInput(type))
            return true;
        if (type >= QEvent::User)
            return Hold(obj, ev);
        // Timers of objects with no widget or window above them keep running during the wait.
        if (type == QEvent::Timer && BelongsToWindow(obj)) {
            const int id = static_cast<QTimerEvent*>(ev)->timerId();
            for (const THeld& h : held_)
                if (h.receiver == obj && h.event->type() == QEvent::Timer
                    && static_cast<QTimerEvent*>(h.event.get())->timerId() == id)
                    return true;  // one pending tick per timer is enough
            return Hold(obj, ev);
        }
        return false;
    }

    bool event(QEvent* ev) override
    {
        if (ev->type() != releaseType_)
            return QObject::event(ev);
        // Cleared first, or ScheduleRelease would take the release as still posted and do nothing.
        releasePosted_ = false;
        if (pumping_)
            ScheduleRelease();  // still waiting: try again from the next loop
        else
            Deliver();
        return true;
    }

private:
    struct THeld {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    bool Hold(QObject* obj, QEvent* ev)
    {
        // Qt keeps ownership of the event it is dispatching, so the queue needs a copy of its own.
        std::unique_ptr<QEvent> copy(ev->clone());
        // A custom event without its own clone() would lose its data; it is let through instead.
        if (!copy || typeid(*copy) != typeid(*ev))
            return false;
        held_.push_back({QPointer<QObject>(obj), std::move(copy)});
        ScheduleRelease();
        return true;
    }

    void ScheduleRelease()
    {
        if (releasePosted_)
            return;
        releasePosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(releaseType_), Qt::LowEventPriority);
    }

    const QEvent::Type releaseType_;
    QPointer<QWidget> window_;
    bool pumping_ = false;
    bool releasePosted_ = false;
    QEvent* passThrough_ = nullptr;
    std::deque<THeld> held_;
};

}  // namespace

namespace EventPump {

void ProcessWindowEvents(QWidget* window) { TPumpFilter::Get().Pump(window); }

void DeliverHeld() { TPumpFilter::Get().Deliver(); }

int HeldCount() { return TPumpFilter::Get().Count(); }

}  // namespace EventPump
