#include "ui/ControlPlacement.h"

#include "platform/Components.h"
#include "platform/Exception.h"
#include "platform/TreeList.h"
#include "link/Regutils.h"
#include "platform/Registry.h"

#include <algorithm>

namespace {

const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kState = QStringLiteral("State");

TForm* firstFormOwner(const QObject* c)
{
    for (QObject* o = GetOwner(c); o; o = GetOwner(o))
        if (auto* f = qobject_cast<TForm*>(o))
            return f;
    return nullptr;
}

// Stored values are taken within Qt's widget limits: a hand-edited store must not push
// geometry arithmetic (left + width) past the int range.
int position(const TRegistry& reg, const QString& name)
{
    return std::clamp(reg.ReadInteger(name), -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

int extent(const TRegistry& reg, const QString& name)
{
    return std::clamp(reg.ReadInteger(name), 0, QWIDGETSIZE_MAX);
}

} // namespace

UnicodeString GetPlacementKey(const QWidget* control)
{
    if (!control)
        return {};
    const TForm* form = firstFormOwner(control);
    if (!form)
        return RegBaseKey + "\\" + control->objectName();
    const QWidget* parent = GetParentControl(control);
    QString key = RegBaseKey + "\\" + form->objectName() + "\\";
    if (parent)
        key += parent->objectName() + "_";
    return key + control->objectName();
}

void SaveControlPlacement(QWidget* control)
{
    const UnicodeString key = GetPlacementKey(control);
    if (key.isEmpty())
        return;
    TRegistry reg;
    if (!reg.OpenKey(key, true))
        return;
    if (auto* form = qobject_cast<TForm*>(control)) {
        // The normal rectangle, also for a minimized or maximized form.
        const QRect r = form->NormalBounds();
        reg.WriteInteger(kWidth, r.width());
        reg.WriteInteger(kHeight, r.height());
        reg.WriteInteger(kLeft, r.left());
        reg.WriteInteger(kTop, r.top());
        reg.WriteInteger(kState, int(form->WindowState()));
        return;
    }
    switch (GetAlign(control)) {
    case alLeft:
    case alRight:
        reg.WriteInteger(kWidth, control->width());
        break;
    case alTop:
    case alBottom:
        reg.WriteInteger(kHeight, control->height());
        break;
    default:
        break;
    }
}

void LoadControlPlacement(QWidget* control, bool positionOnly)
{
    const UnicodeString key = GetPlacementKey(control);
    if (key.isEmpty())
        return;
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(key))
        return;
    if (reg.ValueExists(kLeft))
        control->move(position(reg, kLeft), control->y());
    if (reg.ValueExists(kTop))
        control->move(control->x(), position(reg, kTop));
    if (positionOnly)
        return;
    if (reg.ValueExists(kWidth))
        control->resize(extent(reg, kWidth), control->height());
    if (reg.ValueExists(kHeight))
        control->resize(control->width(), extent(reg, kHeight));
    auto* form = qobject_cast<TForm*>(control);
    if (!form || !reg.ValueExists(kState))
        return;
    int state = reg.ReadInteger(kState) & 0xFF;
    if (state == wsMinimized || state > wsMaximized)
        state = wsNormal;
    if (state == wsMaximized && !ApplicationMainForm())
        form->SetShowMaximizedOnShow(true); // the main window opens maximized over its normal bounds
    else
        form->SetWindowState(TWindowState(state));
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
    for (const QString& name : reg.GetValueNames())
        if (name.contains(QLatin1String("@Width")) || name.contains(QLatin1String("@ColIndex"))
            || name.contains(QLatin1String("@Sort")))
            reg.DeleteValue(name);
    for (int i = 0; i < list->ColumnCount(); ++i) {
        const TcxTreeListColumn* col = list->ColumnAtItemIndex(i);
        if (!col || !col->Visible())
            continue;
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
            if (col->Sorting && list->ColumnSorting && value >= soNone && value <= soDescending)
                col->SetSortOrder(TcxSortOrder(value));
        }
    }
    std::stable_sort(positions.begin(), positions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, col] : positions)
        col->SetItemIndex(index);
}
