/*
 * Helpers for combo boxes, tree lists and top-level windows, and the painter for cells of one or
 * two lines. InstallTwoLineCells registers DrawTwoLineCell as the default painter; that splits the
 * text, picks the fonts and leaves the horizontal placement of each line to drawLine and
 * GetTextLeft.
 */
#include "common/VisualgadgetWidgets.h"

#include "platform/Components.h"
#include "platform/Splash.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QPainter>
#include <QWindow>

void SelectComboItem(QComboBox* combo, const UnicodeString& text)
{
    if (!combo)
        return;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

void ClearTreeList(TcxTreeList* list, const UnicodeString& text)
{
    TSplash splash(text, 0);
    if (!list)
        return;
    // The update ends also when clearing throws.
    struct Update {
        TcxTreeList* l;
        ~Update() { l->EndUpdate(); }
    };
    list->BeginUpdate();
    // Made after BeginUpdate, so EndUpdate runs only for an update that has begun. It is destroyed
    // before the splash, so the update ends while the progress window still exists.
    Update guard{list};
    list->Clear();
}

void SetAppWindowStyle(QWidget* window)
{
    if (!window)
        return;
    // A window with a transient parent or of the tool kind gets no task-bar entry.
    // Changing the flags hides a shown window: it is shown again, as the style change leaves it.
    const bool shown = window->isVisible();
    window->setWindowFlag(Qt::Tool, false);
    window->setWindowFlag(Qt::Window, true);
    window->setAttribute(Qt::WA_NativeWindow);
    // Asking for the id forces the native window into being; before that windowHandle may return
    // null and the transient parent could not be cleared.
    window->winId();
    if (QWindow* w = window->windowHandle())
        w->setTransientParent(nullptr);
    window->setProperty("mirvaleAppWindow", true);
    if (shown && !window->isVisible()) {
        window->show();
        if (QWindow* w = window->windowHandle())
            w->setTransientParent(nullptr);
    }
}

namespace {

void drawLine(QPainter* p, const QFont& f, const QString& text, const QRect& r, int top, int alignment)
{
    const QFontMetrics fm(f);
    int width = fm.horizontalAdvance(text);
    const TRect cell{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    const int x = GetTextLeft(width, cell, std::uint8_t(alignment));
    p->setFont(f);
    // drawText takes the baseline, hence the ascent added to the top.
    p->drawText(x, top + fm.ascent(), text);
}

} // namespace

bool DrawTwoLineCell(const TcxCellPaint& c)
{
    QPainter* p = c.Painter;
    p->save();
    p->setClipRect(c.Rect);
    p->setPen(c.TextColor);
    const QRect r = c.Rect.adjusted(1, 0, -1, 0);
    if (!c.Text.contains(QChar(CellLineSeparator))) {
        const QFontMetrics fm(c.Font);
        drawLine(p, c.Font, c.Text, r, r.top() + (r.height() - fm.height()) / 2, c.Alignment);
        p->restore();
        return true;
    }
    // FontHeight is negative here: -14 gives a line height of 15, so the second line starts 15
    // pixels below the top, in a font of height -11.
    const int h = 1 - FontHeight(c.Font); // line height
    drawLine(p, c.Font, SplitCellText(c.Text, true), r, r.top(), c.Alignment);
    const QString second = SplitCellText(c.Text, false);
    if (!second.isEmpty()) {
        QFont small = c.Font;
        SetFontHeight(small, ScaleFontHeight(FontHeight(c.Font)));
        drawLine(p, small, second, r, r.top() + h, c.Alignment);
    }
    p->restore();
    return true;
}

void InstallTwoLineCells()
{
    TcxTreeList::SetDefaultCellPainter(DrawTwoLineCell);
}
