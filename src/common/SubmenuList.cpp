/*
 * Keeps a run of generated items below a marker action in a menu. Registering a marker connects to
 * its menu's aboutToShow, so each opening rebuilds the run from items_ through FillSubmenu. Clicks
 * on the generated items and menu openings both arrive in OnMenuItemClick, which tells them apart
 * by the action it is given.
 */
#include "common/SubmenuList.h"

#include "platform/Exception.h"

#include <QAction>
#include <QMenu>

namespace {

QMenu* parentMenu(const QAction* action)
{
    for (QObject* o : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o))
            return menu;
    return nullptr;
}

} // namespace

TSubmenuList::~TSubmenuList()
{
    for (const TMarker& m : markers_)
        QObject::disconnect(m.Opened);
}

const TSubmenuList::TMarker* TSubmenuList::find(const QAction* marker) const
{
    for (const TMarker& m : markers_)
        if (m.Marker == marker)
            return &m;
    return nullptr;
}

// A marker that is already registered returns its index without a second connection, which would
// fill the menu twice per opening. Indexes of later markers drop by one when an earlier one is
// unregistered.
int TSubmenuList::RegisterMenuItem(QAction* marker)
{
    for (size_t i = 0; i < markers_.size(); ++i)
        if (markers_[i].Marker == marker)
            return int(i);
    QMenu* parent = marker ? parentMenu(marker) : nullptr;
    if (!parent)
        throw Exception("Попытка зарегистрировать TMenuItem " + (marker ? marker->objectName() : QString())
                        + ", не находящийся в подменю");
    TMarker m{marker, parent, {}};
    m.Opened = connect(parent, &QMenu::aboutToShow, this,
                       [this, parent] { OnMenuItemClick(parent->menuAction()); });
    markers_.push_back(m);
    return int(markers_.size() - 1);
}

void TSubmenuList::UnregisterMenuItem(QAction* marker)
{
    for (auto it = markers_.begin(); it != markers_.end(); ++it) {
        if (it->Marker != marker)
            continue;
        QObject::disconnect(it->Opened);
        // Has to come before the erase, since Clear looks the marker up in markers_.
        Clear(marker);
        markers_.erase(it);
        return;
    }
}

QAction* TSubmenuList::GetStartForParent(const QAction* item) const
{
    for (const TMarker& m : markers_)
        if (m.Parent->menuAction() == item)
            return m.Marker;
    return nullptr;
}

void TSubmenuList::Clear(QAction* marker)
{
    const TMarker* m = find(marker);
    if (!m)
        return;
    // Deletes from the end until the marker is the last action, so whatever stands below it goes,
    // including actions added by other code.
    for (;;) {
        const QList<QAction*> actions = m->Parent->actions();
        const qsizetype at = actions.indexOf(marker);
        if (at < 0 || at + 1 >= actions.size())
            return;
        QAction* last = actions.back();
        m->Parent->removeAction(last);
        delete last;
    }
}

void TSubmenuList::FillSubmenu(QAction* marker)
{
    const TMarker* m = find(marker);
    if (!m)
        return;
    // Runs before items_ is read, so the handler can still change the items. It must not register
    // or unregister markers, because m points into markers_.
    if (OnPrepareList)
        OnPrepareList(this);
    Clear(marker);
    QMenu* parent = m->Parent;
    for (int i = 0; i < items_.size(); ++i) {
        auto* item = new QAction(items_[i], parent);
        if (items_[i] == QLatin1String("-"))
            item->setSeparator(true);
        else
            connect(item, &QAction::triggered, this, [this, item] { OnMenuItemClick(item); });
        parent->addAction(item);
        // Separators count too, so i is the position in items_ and matches the index that
        // OnItemClick reports.
        if (OnItemSetParam)
            OnItemSetParam(this, item, i);
    }
}

void TSubmenuList::OnMenuItemClick(QAction* item)
{
    if (QAction* marker = GetStartForParent(item)) {
        FillSubmenu(marker);
        return;
    }
    for (const TMarker& m : markers_) {
        const QList<QAction*> actions = m.Parent->actions();
        const qsizetype at = actions.indexOf(item);
        const qsizetype markerAt = actions.indexOf(m.Marker);
        // With the actions Open, marker, A, B, a click on B gives 3 - 1 - 1 = 1. An item from
        // another menu has at = -1 and falls through to the next marker.
        if (at > markerAt && markerAt >= 0) {
            if (OnItemClick)
                OnItemClick(this, item, int(at - markerAt - 1));
            return;
        }
    }
}
