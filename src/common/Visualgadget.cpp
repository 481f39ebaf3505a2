/*
 * Works out text positions, text parts and heights for list cells by plain arithmetic, without
 * touching a widget.
 */
#include "common/Visualgadget.h"

#include <cstdint>

int ScaleFontHeight(int height)
{
    // 64 bits, so that height * 5 cannot overflow; the result always fits
    return int(std::int64_t(height) * 5 / 6);
}

int GetTextLeft(int& textWidth, const TRect& cell, std::uint8_t alignment)
{
    switch (alignment) {
    case 1: {
        const int d = cell.Right - cell.Left - textWidth - 1;
        // A text wider than the cell starts at the left edge, so its beginning stays visible.
        return d < 0 ? cell.Left : cell.Left + d;
    }
    case 2: {
        const int d = (cell.Right - cell.Left - textWidth) / 2;
        return d < 0 ? cell.Left : cell.Left + d;
    }
    default:
        return cell.Left + 1;
    }
}

UnicodeString SplitCellText(const UnicodeString& text, bool first)
{
    const qsizetype at = text.indexOf(QChar(CellLineSeparator));
    if (at < 0)
        return text;
    return first ? text.left(at) : text.mid(at + 1);
}

int GetRowHeight(bool singleLine, int fontHeight)
{
    // Font heights are negative, so subtracting enlarges the row: -14 gives 21 or 31.
    return singleLine ? 7 - fontHeight : 3 - 2 * fontHeight;
}
