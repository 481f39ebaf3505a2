/*
 * Keeps registrations of views per table and calls them back when records change. A notification
 * works on a snapshot of the registry, so callbacks may register or deregister without upsetting
 * the loop. Removed registrations are flagged and stay allocated while a walk is under way,
 * because a snapshot may still point to them.
 */
#include "data/Clientviewer.h"

#include <algorithm>

TViewerMap* TCViewer::Viewers = nullptr;
int TCViewer::walking_ = 0;
std::vector<TViewerInfo*> TCViewer::gone_;

// Marks a notification walk; registrations removed meanwhile are freed when the outermost walk ends.
class TCViewer::TWalk {
public:
    TWalk() { ++walking_; }
    ~TWalk()
    {
        // A nested walk only lowers the count, say from 2 to 1; the outer walk's snapshot may
        // still hold these pointers.
        if (--walking_ == 0) {
            for (TViewerInfo* info : gone_)
                delete info;
            gone_.clear();
        }
    }
    TWalk(const TWalk&) = delete;
    TWalk& operator=(const TWalk&) = delete;
};

void TCViewer::Init()
{
    if (!Viewers)
        Viewers = new TViewerMap;
}

void TCViewer::DeInit()
{
    if (!Viewers)
        return;
    // Goes through Release so that shutting down from inside a callback leaves the running
    // snapshots readable.
    for (auto& [id, info] : *Viewers)
        Release(info);
    delete Viewers;
    Viewers = nullptr;
}

void TCViewer::Release(TViewerInfo* info)
{
    if (walking_ > 0) {
        info->Gone = true;
        gone_.push_back(info);
    } else {
        delete info;
    }
}

void TCViewer::RegisterViewer(TTblId tableId, IViewer* viewer, int32_t mask, int32_t code)
{
    if (!Viewers)
        return;
    // A multimap inserts equal keys after the existing ones, which keeps the registration order.
    Viewers->emplace(tableId, new TViewerInfo{viewer, code, mask});
}

void TCViewer::DeregisterViewer(TTblId tableId, IViewer* viewer)
{
    if (!Viewers)
        return;
    auto [first, last] = Viewers->equal_range(tableId);
    for (auto it = first; it != last; ++it) {
        if (it->second->Viewer == viewer) {
            TViewerInfo* info = it->second;
            Viewers->erase(it);
            Release(info);
            // Erasing has invalidated the iterator, so the loop must not go on. A view registered
            // twice needs two calls.
            return;
        }
    }
}

std::vector<TViewerInfo*> TCViewer::Snapshot(TTblId tableId, bool allTables)
{
    std::vector<TViewerInfo*> list;
    if (allTables) {
        list.reserve(Viewers->size());
        for (auto& [id, info] : *Viewers)
            list.push_back(info);
    } else {
        auto [first, last] = Viewers->equal_range(tableId);
        for (auto it = first; it != last; ++it)
            list.push_back(it->second);
    }
    return list;
}

void TCViewer::Start(TTblId tableId, const TChangeItem* items, size_t count)
{
    if (!Viewers || count == 0)
        return;
    TWalk walk;
    for (TViewerInfo* info : Snapshot(tableId, false)) {
        // Gone is tested before each item: a view that deregisters on the first of three items
        // misses the other two, and its pointer is not used again.
        for (size_t i = 0; i < count && !info->Gone; ++i)
            if (Matches(*info, items[i]))
                info->Viewer->OnDataChange(tableId, items[i]);
    }
}

void TCViewer::NotifyViewersStart(TTblId tableId, const TChangeItem* item)
{
    if (item)
        Start(tableId, item, 1);
}

void TCViewer::NotifyViewersStart(TTblId tableId, const TChangeList* items)
{
    if (items)
        Start(tableId, items->data(), items->size());
}

void TCViewer::NotifyViewersEnd()
{
    if (!Viewers)
        return;
    // Opened before the snapshot is taken, so nothing in the list can be freed while End runs.
    TWalk walk;
    End(Snapshot(tiNone, true));
}

void TCViewer::End(const std::vector<TViewerInfo*>& registrations)
{
    for (TViewerInfo* info : registrations)
        if (!info->Gone)
            info->Viewer->OnEndUpdate();
}

void TCViewer::Notify(TTblId tableId, const TChangeItem* items, size_t count)
{
    if (!Viewers)
        return;
    // The end phase covers the registrations of the notification's start: a view registered by a
    // callback is first called by the next notification.
    TWalk walk;
    const std::vector<TViewerInfo*> registrations = Snapshot(tiNone, true);
    try {
        // With no items Start does nothing, but the end phase still runs, so views get OnEndUpdate
        // alone.
        Start(tableId, items, count);
    } catch (...) {
        End(registrations);
        throw;
    }
    End(registrations);
}

void TCViewer::NotifyViewers(TTblId tableId, const TChangeItem* item)
{
    Notify(tableId, item, item ? 1 : 0);
}

void TCViewer::NotifyViewers(TTblId tableId, const TChangeList* items)
{
    Notify(tableId, items ? items->data() : nullptr, items ? items->size() : 0);
}
