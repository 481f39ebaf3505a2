#pragma once
#include "common/Graphics.h"
#include "platform/Types.h"

#include <cstdint>

// Cell drawing helpers of the tree lists: two-line cells split at a vertical tab, the smaller
// font of the second line, text placement and row heights.

constexpr char16_t CellLineSeparator = u'\v';

// height * 5 / 6, truncated toward zero (-14 gives -11)
int ScaleFontHeight(int height);
// x at which a text of that width is drawn in the cell: alignment 1 right, 2 centre, else left
int GetTextLeft(int& textWidth, const TRect& cell, std::uint8_t alignment);
// the part before (first) or after the first separator; the whole text when there is none
UnicodeString SplitCellText(const UnicodeString& text, bool first);
// Default row height for the workstation setting FontHeight (negative, -14 by default):
// 7 - FontHeight for single-line rows, 3 - 2 * FontHeight for the two-line protocol rows.
// The caller passes TCData::Settings' FontHeight.
int GetRowHeight(bool singleLine, int fontHeight);
