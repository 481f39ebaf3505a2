#pragma once
#include "platform/Components.h"
#include "platform/Types.h"

#include <functional>

class QWidget;

// Window and panel placements in the per-user registry: one key per control holding "Left",
// "Top", "Width", "Height" and, for a form, "State".

// base + "\" + the first form among the control's owners + "\" + [its parent's name + "_"] +
// its name; without a form among the owners base + "\" + its name; empty for no control.
UnicodeString PlacementKey(const QWidget* control, const UnicodeString& base);

// A form writes its normal rectangle and its state; a control aligned to a side writes the
// extent across that side; any other control writes nothing. Registry errors are dropped.
void SavePlacementAt(QWidget* control, const UnicodeString& key);

// Restores what the key holds; a stored minimised state opens normal. applyState, when given,
// sets a form's state in place of TForm::SetWindowState. Registry errors are dropped.
using TApplyWindowState = std::function<void(TForm*, TWindowState)>;
void LoadPlacementAt(QWidget* control, const UnicodeString& key, bool positionOnly,
                     const TApplyWindowState& applyState = {});
