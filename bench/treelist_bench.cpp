// Tree-list speed: filling a list of many rows in one update, hiding half of them, sorting,
// selecting all and scrolling through the list on the offscreen platform.
//   treelist_bench [rows]
#include "BenchArgs.h"

#include "common/VisualgadgetWidgets.h"
#include "platform/TreeList.h"

#include <QApplication>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

} // namespace

// Each step is timed once and works on the list as the step before left it, so reordering them
// changes what is measured.
int main(int argc, char** argv)
{
    std::vector<TBenchArg> args{{"rows", "rows in the list", 1, 10000000, 100000}};
    ParseBenchArgs(argc, argv, "Tree-list fill, filter, sort, select and scroll speed.", args);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = int(args[0].value);
    InstallTwoLineCells();
    TcxTreeList list;
    // Needed for the select-all step further down.
    list.SetMultiSelect(true);
    auto* name = list.CreateColumn("clName");
    auto* code = list.CreateColumn("clCode");
    auto* text = list.CreateColumn("clText");
    list.resize(800, 600);
    list.show();

    auto t = Clock::now();
    list.BeginUpdate();
    for (int i = 0; i < rows; ++i) {
        TcxTreeListNode* n = list.Add();
        n->SetTexts(name->Index(), QStringLiteral("Vehicle %1").arg(i));
        // Scatters the codes so that the later sort has real work. With the default 100000 rows
        // they are all distinct: rows 0, 1 and 2 get 0, 7919 and 15838, and row 13 wraps round to
        // 2947.
        n->SetValues(code->Index(), (i * 7919) % rows);
        n->SetTexts(text->Index(), QStringLiteral("Event\vline %1").arg(i));
    }
    list.EndUpdate();
    // Inside the timing, so work the list defers to the event loop counts as filling.
    app.processEvents();
    std::printf("fill %d rows: %.1f ms\n", rows, Ms(t));

    t = Clock::now();
    // Paints at once, where update() would only queue a paint event outside the timed span.
    list.viewport()->repaint();
    std::printf("paint one screen: %.1f ms\n", Ms(t));

    t = Clock::now();
    QScrollBar* bar = list.verticalScrollBar();
    const int steps = 200;
    // Both ends are included, giving 201 positions, hence the division by steps + 1 in the
    // average.
    for (int s = 0; s <= steps; ++s) {
        // Multiplies before dividing, as s / steps alone would be 0 in integers until the last
        // step. A maximum of 1000 gives 250 at step 50.
        bar->setValue(bar->maximum() * s / steps);
        list.viewport()->repaint();
    }
    std::printf("scroll through in %d repainted steps: %.1f ms (%.2f ms a step)\n", steps, Ms(t),
                Ms(t) / (steps + 1));

    t = Clock::now();
    list.BeginUpdate();
    // Hides the even indexes, so an odd count loses one more than it keeps: of 5 rows, 0, 2 and 4
    // go.
    for (int i = 0; i < rows; i += 2)
        list.Items(i)->SetVisible(false);
    list.EndUpdate();
    std::printf("hide every second row: %.1f ms\n", Ms(t));

    t = Clock::now();
    // No events are processed afterwards, so only work done within the call is timed.
    code->SetSortOrder(soAscending);
    std::printf("sort %d rows by a number: %.1f ms\n", rows, Ms(t));

    t = Clock::now();
    list.SelectAll();
    std::printf("select all shown (%d): %.1f ms\n", list.SelectionCount(), Ms(t));

    t = Clock::now();
    list.Clear();
    std::printf("clear: %.1f ms\n", Ms(t));
    return 0;
}
