#pragma once
// Widget half of unit Visualgadget: combo, tree-list and window helpers and the two-line cells.
#include "common/Visualgadget.h"
#include "platform/TreeList.h"

class QComboBox;
class QWidget;

// Selects the first item equal to the text (case-sensitive); no match keeps the selection.
void SelectComboItem(QComboBox* combo, const UnicodeString& text);
// Clears the list inside one update, with the progress window showing the text meanwhile
// (nothing is shown for an empty text).
void ClearTreeList(TcxTreeList* list, const UnicodeString& text);
// Gives the window its own task-bar button.
void SetAppWindowStyle(QWidget* window);

// Two-line cell: the part before U+000B at the top of the cell, the part after it below it in the
// smaller font (ScaleFontHeight). A text without the separator is drawn centred in one line.
bool DrawTwoLineCell(const TcxCellPaint& cell);
// Makes DrawTwoLineCell the default drawing of every tree list.
void InstallTwoLineCells();
