#pragma once
// The two directions between the map components and the page that draws them, free of the
// browser so that the components can be driven and tested without a display.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

class IMapPageEvents;

// C++ to page: commands are delivered in the order they were posted, each as a page function name
// with its JSON arguments; nothing is delivered before the page has reported that it is ready.
class IMapPage {
public:
    virtual ~IMapPage() = default;
    virtual void SetEvents(IMapPageEvents* events) = 0;
    virtual void LoadPage() = 0;
    virtual void UnloadPage() = 0;
    virtual bool IsPageReady() const = 0;
    virtual void Post(const QString& function, const QJsonValue& args) = 0;
};

// Page to C++. Events arrive parsed but unchecked: the receiver validates every field.
class IMapPageEvents {
public:
    virtual ~IMapPageEvents() = default;
    virtual void PageLoadStarted() = 0;
    virtual void PageReady() = 0;
    virtual void PageEvent(const QJsonObject& event) = 0;
    // The browser control is being destroyed: it must not be reached any more.
    virtual void PageDestroyed() = 0;
};
