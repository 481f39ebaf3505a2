#pragma once
// The view registry: windows and frames that show table data register per table, with a mask of the
// changes they care about and optionally one record code, and are told of every change.
#include "store/Dsbase.h"

#include <map>
#include <vector>

class QObject;

// What a view implements. Deleting a view through this interface is not allowed.
class IViewer {
public:
    // One changed record of a table the view registered for.
    virtual void OnDataChange(TTblId tableId, TChangeItem item) = 0;
    // The end of one notification batch; every registered view gets it.
    virtual void OnEndUpdate() = 0;
    // The form or frame that implements the interface.
    virtual QObject* GetControl() = 0;

protected:
    ~IViewer() = default;
};

// One registration.
struct TViewerInfo {
    IViewer* Viewer = nullptr;  // not owned
    int32_t FilterCode = 0;     // 0 or negative: every record; positive: that record only
    int32_t Mask = foAll;       // foAll matches every item, any other mask needs a common bit
    bool Gone = false;          // deregistered while a notification was walking the registry
};

using TViewerMap = std::multimap<TTblId, TViewerInfo*>;

// Static members only; main thread only. Outside Init..DeInit every operation does nothing.
//
// Views may register and deregister from inside their callbacks: a view that deregisters is not
// called again in the walk under way, one that registers is first called by the next notification.
class TCViewer {
public:
    static void Init();
    static void DeInit();

    static void RegisterViewer(TTblId tableId, IViewer* viewer, int32_t mask, int32_t code);
    // Removes the first registration of the view for the table; nothing when there is none.
    static void DeregisterViewer(TTblId tableId, IViewer* viewer);

    // OnDataChange of the matching registrations of the table, view by view in registration order,
    // each view getting all its items in list order. An exception from a view ends the phase.
    static void NotifyViewersStart(TTblId tableId, const TChangeItem* item);
    static void NotifyViewersStart(TTblId tableId, const TChangeList* items);
    // OnEndUpdate of every registration, by ascending table id, then in registration order.
    static void NotifyViewersEnd();
    // Start, then end also when the start phase raised; the exception is passed on after the end.
    static void NotifyViewers(TTblId tableId, const TChangeItem* item);
    static void NotifyViewers(TTblId tableId, const TChangeList* items);

    static bool Matches(const TViewerInfo& info, const TChangeItem& item)
    {
        return (info.FilterCode <= 0 || info.FilterCode == item.Code)
               && (info.Mask == foAll || (info.Mask & item.Changes) != 0);
    }

    static TViewerMap* Viewers;

private:
    class TWalk;
    static std::vector<TViewerInfo*> Snapshot(TTblId tableId, bool allTables);
    static void Start(TTblId tableId, const TChangeItem* items, size_t count);
    static void End(const std::vector<TViewerInfo*>& registrations);
    static void Notify(TTblId tableId, const TChangeItem* items, size_t count);
    static void Release(TViewerInfo* info);

    static int walking_;                      // notification walks under way (they may nest)
    static std::vector<TViewerInfo*> gone_;   // registrations removed during a walk, freed after it
};
