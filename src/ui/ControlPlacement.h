#pragma once
#include "platform/Types.h"

class QWidget;
class TcxTreeList;

// Window, panel and column-layout placement in the per-user registry, below the program's key.
// The key of a control: base key + "\" + the first form among its owners + "\" +
// [its parent's name + "_"] + its name; without a form among the owners base key + "\" + its name.
UnicodeString GetPlacementKey(const QWidget* control);
void SaveControlPlacement(QWidget* control);
void LoadControlPlacement(QWidget* control, bool positionOnly);
void SaveColumnsLayout(TcxTreeList* list);
void LoadColumnsLayout(TcxTreeList* list);
