/*
 * Stands in for the browser under the control of a test: Post only appends to posted, BecomeReady
 * reports the page as loaded, and Event passes in a message as if the page had sent it. SetEvents
 * must come before both, since events starts null.
 */
#pragma once
// A page that records the commands it is given, for tests of the map components without a browser.
#include "platform/MapChannel.h"

#include <QJsonArray>
#include <QStringList>
#include <vector>

struct TPostedCommand {
    QString Function;
    QJsonValue Args;
};

class TFakeMapPage : public IMapPage {
public:
    IMapPageEvents* events = nullptr;
    bool ready = false;
    int loads = 0;
    std::vector<TPostedCommand> posted;

    void SetEvents(IMapPageEvents* e) override { events = e; }
    void LoadPage() override { ++loads; }
    void UnloadPage() override { ready = false; }
    bool IsPageReady() const override { return ready; }
    void Post(const QString& f, const QJsonValue& a) override { posted.push_back({f, a}); }

    void BecomeReady()
    {
        // Set first, so a listener asking IsPageReady() from inside PageReady gets true.
        ready = true;
        events->PageReady();
    }
    QStringList Functions() const
    {
        QStringList out;
        for (const auto& c : posted)
            out << c.Function;
        return out;
    }
    void Event(const QJsonObject& e) { events->PageEvent(e); }
};
