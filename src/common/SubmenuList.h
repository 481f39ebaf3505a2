#pragma once
#include "platform/Types.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class QMenu;

// Fills submenus with items made from a list of captions. A marker is an item of the submenu;
// the items made stand after it and are made anew each time the submenu opens.
class TSubmenuList : public QObject {
    Q_OBJECT
public:
    explicit TSubmenuList(QObject* parent = nullptr) : QObject(parent) {}
    ~TSubmenuList() override;

    const QStringList& Items() const { return items_; }
    void SetItems(const QStringList& items) { items_ = items; }

    using TSubmenuItemNotify = std::function<void(QObject* sender, QAction* item, int itemIndex)>;
    TSubmenuItemNotify OnItemClick;
    TSubmenuItemNotify OnItemSetParam;
    std::function<void(QObject* sender)> OnPrepareList;

    // The marker's index; raises for a marker that stands in no submenu.
    int RegisterMenuItem(QAction* marker);
    void UnregisterMenuItem(QAction* marker);
    // The first registered marker of the submenu the item opens, or null.
    QAction* GetStartForParent(const QAction* item) const;
    void Clear(QAction* marker);
    void FillSubmenu(QAction* marker);
    // The submenu of a marker opens (item is its parent), or one of the made items was chosen.
    void OnMenuItemClick(QAction* item);

private:
    struct TMarker {
        QAction* Marker;
        QMenu* Parent;
        QMetaObject::Connection Opened;
    };
    const TMarker* find(const QAction* marker) const;

    QStringList items_;
    std::vector<TMarker> markers_;
};
