#pragma once
// A view that writes every call it gets into a shared log, so that tests can compare the order of
// calls across views with one expected list.
#include "data/Clientviewer.h"

#include <functional>
#include <string>
#include <vector>

using TCallLog = std::vector<std::string>;

class TRecordingViewer : public IViewer {
public:
    TRecordingViewer(std::string name, TCallLog* log) : Name(std::move(name)), Log(log) {}

    void OnDataChange(TTblId tableId, TChangeItem item) override
    {
        Log->push_back(Name + " " + std::to_string(int(tableId)) + ":" + std::to_string(item.Code) + "/"
                       + std::to_string(item.Changes));
        if (OnChange)
            OnChange(tableId, item);
    }
    void OnEndUpdate() override
    {
        Log->push_back(Name + " end");
        if (OnEnd)
            OnEnd();
    }
    QObject* GetControl() override { return nullptr; }

    std::string Name;
    TCallLog* Log;
    std::function<void(TTblId, TChangeItem)> OnChange;
    std::function<void()> OnEnd;
};
