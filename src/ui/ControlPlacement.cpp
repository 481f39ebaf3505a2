/*
 * Stores window placement and tree-list column layouts in the registry, under the key that
 * GetPlacementKey derives from a control. Saving and loading of columns meet only in the value
 * names, made of column name, "@" and attribute, so a renamed column no longer finds its stored
 * layout.
 */
#include "ui/ControlPlacement.h"

#include "platform/Components.h"
#include "platform/Exception.h"
#include "platform/TreeList.h"
#include "link/Regutils.h"
#include "platform/Registry.h"
#include "platform/WindowPlacement.h"

#include <algorithm>
#include <vector>

UnicodeString GetPlacementKey(const QWidget* control)
{
    return PlacementKey(control, RegBaseKey);
}

void SaveControlPlacement(QWidget* control)
{
    SavePlacementAt(control, GetPlacementKey(control));
}

void LoadControlPlacement(QWidget* control, bool positionOnly)
{
    LoadPlacementAt(control, GetPlacementKey(control), positionOnly, [](TForm* form, TWindowState state) {
        if (state == wsMaximized && !ApplicationMainForm())
            form->SetShowMaximizedOnShow(true); // the main window opens maximized over its normal bounds
        else
            form->SetWindowState(state);
    });
}

void SaveColumnsLayout(TcxTreeList* list)
{
    if (!list)
        return;
    const UnicodeString key = GetPlacementKey(list);
    if (key.isEmpty())
        return;
    TRegistry reg;
    if (!reg.OpenKey(key, true))
        return;
    // Old column values go first, so a column hidden or removed since the last save leaves nothing
    // behind. Other values under the key, such as a placement, are kept.
    for (const QString& name : reg.GetValueNames())
        if (name.contains(QLatin1String("@Width")) || name.contains(QLatin1String("@ColIndex"))
            || name.contains(QLatin1String("@Sort")))
            reg.DeleteValue(name);
    for (int i = 0; i < list->ColumnCount(); ++i) {
        const TcxTreeListColumn* col = list->ColumnAtItemIndex(i);
        // A hidden column gets no values, so the next load leaves it as the form built it.
        if (!col || !col->Visible())
            continue;
        // A column named cxNumber that is 110 wide is written as "cxNumber@Width" with the value
        // 110.
        if (col->Sizing)
            reg.WriteInteger(col->Name() + "@Width", col->Width());
        reg.WriteInteger(col->Name() + "@ColIndex", col->ItemIndex());
        if (col->Sorting)
            reg.WriteInteger(col->Name() + "@Sort", int(col->SortOrder()));
    }
}

void LoadColumnsLayout(TcxTreeList* list)
{
    if (!list)
        return;
    const UnicodeString key = GetPlacementKey(list);
    if (key.isEmpty())
        return;
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(key))
        return;
    // Positions are applied from the leftmost on, so the saved order comes back whatever order
    // the store lists its values in.
    std::vector<std::pair<int, TcxTreeListColumn*>> positions;
    for (const QString& name : reg.GetValueNames()) {
        const int value = reg.ReadInteger(name);
        // "cxNumber@Width" splits at position 8 into the column name "cxNumber" and the attribute
        // "Width". Values without "@" or with an unknown column name are passed over.
        const int at = name.indexOf('@');
        if (at < 0)
            continue;
        TcxTreeListColumn* col = list->ColumnByName(name.left(at));
        if (!col)
            continue;
        const QString attr = name.mid(at + 1);
        if (attr == QLatin1String("Width")) {
            if (col->Sizing)
                col->SetWidth(value);
        } else if (attr == QLatin1String("ColIndex")) {
            if (list->ColumnMoving())
                positions.emplace_back(value, col);
        } else if (attr == QLatin1String("Sort")) {
            // The range is checked before the cast, so a stray number in the registry cannot
            // become an invalid sort order.
            if (col->Sorting && list->ColumnSorting && value >= soNone && value <= soDescending)
                col->SetSortOrder(TcxSortOrder(value));
        }
    }
    // Saved indexes A=2, B=0, C=1 are applied as B, C, A, so each column lands to the right of
    // those already placed. Only the index is compared; equal ones keep the order in which they
    // were read.
    std::stable_sort(positions.begin(), positions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, col] : positions)
        col->SetItemIndex(index);
}
