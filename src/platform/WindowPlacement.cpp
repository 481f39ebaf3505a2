/*
 * Turns a control's place among its owners into a registry key, writes its geometry under that key
 * and later applies it again. Saving and loading share nothing but the key text and the five value
 * names below, so both need the same key. Loading collects the values first, then applies
 * position, size and form state in that order.
 */
#include "platform/WindowPlacement.h"

#include "platform/Exception.h"
#include "platform/Registry.h"

#include <QWidget>
#include <algorithm>
#include <optional>

namespace {

const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kState = QStringLiteral("State");

TForm* firstFormOwner(const QObject* c)
{
    // The search starts at the owner, so a form is never its own prefix.
    for (QObject* o = GetOwner(c); o; o = GetOwner(o))
        if (auto* f = qobject_cast<TForm*>(o))
            return f;
    return nullptr;
}

// Stored values are taken within Qt's widget limits: a hand-edited store must not push
// geometry arithmetic (left + width) past the int range.
int position(const TRegistry& reg, const QString& name)
{
    // Negative coordinates stay, since a screen can lie left of or above the primary one.
    return std::clamp(reg.ReadInteger(name), -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

int extent(const TRegistry& reg, const QString& name)
{
    // A negative stored size becomes 0.
    return std::clamp(reg.ReadInteger(name), 0, QWIDGETSIZE_MAX);
}

} // namespace

UnicodeString PlacementKey(const QWidget* control, const UnicodeString& base)
{
    if (!control)
        return {};
    const TForm* form = firstFormOwner(control);
    if (!form)
        return base + "\\" + control->objectName();
    const QWidget* parent = GetParentControl(control);
    // Base "A", form "Main", parent "Panel" and control "List" give "A\Main\Panel_List"; the
    // parent's name keeps equally named controls in different panels apart.
    QString key = base + "\\" + form->objectName() + "\\";
    if (parent)
        key += parent->objectName() + "_";
    return key + control->objectName();
}

void SavePlacementAt(QWidget* control, const UnicodeString& key)
{
    if (!control || key.isEmpty())
        return;
    try {
        TRegistry reg;
        if (!reg.OpenKey(key, true))
            return;
        if (auto* form = qobject_cast<TForm*>(control)) {
            // The normal rectangle, also for a minimised or maximised form.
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
    } catch (const Exception&) {
    }
}

void LoadPlacementAt(QWidget* control, const UnicodeString& key, bool positionOnly,
                     const TApplyWindowState& applyState)
{
    if (!control || key.isEmpty())
        return;
    // Everything is read before anything is applied, so a damaged key changes nothing.
    std::optional<int> left, top, width, height, state;
    try {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(key))
            return;
        // A missing value stays unset, which differs from a stored 0: the control later keeps its
        // present value for it.
        auto take = [&reg](const QString& name, std::optional<int>& v, int (*read)(const TRegistry&,
                                                                                  const QString&)) {
            if (reg.ValueExists(name))
                v = read(reg, name);
        };
        take(kLeft, left, position);
        take(kTop, top, position);
        if (!positionOnly) {
            take(kWidth, width, extent);
            take(kHeight, height, extent);
            // The mask leaves 0 to 255, so a stored -1 becomes 255 and is caught by the range
            // check below.
            if (reg.ValueExists(kState))
                state = reg.ReadInteger(kState) & 0xFF;
        }
    } catch (const Exception&) {
        return;
    }
    // The geometry comes before the state, so a form has its stored rectangle before it is
    // maximised.
    control->move(left.value_or(control->x()), top.value_or(control->y()));
    if (positionOnly)
        return;
    control->resize(width.value_or(control->width()), height.value_or(control->height()));
    auto* form = qobject_cast<TForm*>(control);
    if (!form || !state)
        return;
    TWindowState ws = TWindowState(*state);
    // The number itself is tested, so anything beyond the last known state also opens normal.
    if (*state == wsMinimized || *state > wsMaximized)
        ws = wsNormal;
    // An empty std::function tests false here; calling it would throw.
    if (applyState)
        applyState(form, ws);
    else
        form->SetWindowState(ws);
}
