/*
 * Exercises the widget helpers against real Qt objects: exact combo selection, clearing a tree
 * list under a progress display, detaching a window from its owner, and painting a two-line cell.
 * The fixture sets up the application object before each test. Painting is judged by pixels:
 * draw() renders a cell into an image and inkRows() reduces that image to the rows holding dark
 * pixels, so that line positions and letter heights can be compared.
 */
#include "common/VisualgadgetWidgets.h"
#include "platform/Components.h"
#include "platform/Splash.h"
#include "support/TestApp.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Records the show and hide calls in order; progress steps leave no trace, and an abort is never
// reported.
struct FakeProgress : TProgressHost {
    std::vector<QString> log;
    void Show(const UnicodeString& text, int flags) override { log.push_back("show " + text); }
    void Hide() override { log.push_back("hide"); }
    void SetProgress(int) override {}
    bool CheckAbort(TCheckAbortOption) override { return false; }
};

class VisualgadgetWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
};

TEST_F(VisualgadgetWidgetsTest, SelectComboItemMatchesExactly)
{
    QComboBox cb;
    cb.addItems({"Москва", "москва", "Тверь"});
    // Starting on the third item makes each move visible. A match that ignored case would stop at
    // index 0 instead of 1.
    cb.setCurrentIndex(2);
    SelectComboItem(&cb, "москва");
    EXPECT_EQ(cb.currentIndex(), 1);
    SelectComboItem(&cb, "МОСКВА");
    EXPECT_EQ(cb.currentIndex(), 1); // no match: unchanged
    SelectComboItem(&cb, "Москва");
    EXPECT_EQ(cb.currentIndex(), 0);
}

TEST_F(VisualgadgetWidgetsTest, ClearTreeListShowsProgressForItsText)
{
    FakeProgress progress;
    TProgressHost::Register(&progress);
    TcxTreeList list;
    list.CreateColumn("c");
    for (int i = 0; i < 10; ++i)
        list.Add()->SetSelected(true);
    ClearTreeList(&list, "Очистка...");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.SelectionCount(), 0);
    // Clearing must also leave the list's update state balanced, or the list would stay locked
    // against repainting.
    EXPECT_FALSE(list.IsUpdating());
    EXPECT_EQ(progress.log, (std::vector<QString>{"show Очистка...", "hide"}));
    progress.log.clear();
    list.Add();
    ClearTreeList(&list, "");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(progress.log.empty());
    // The host holds a pointer to this local object, so it has to be unregistered before the
    // object goes out of scope.
    TProgressHost::Unregister(&progress);
}

TEST_F(VisualgadgetWidgetsTest, AppWindowStyleDropsTheTransientParent)
{
    QWidget owner;
    owner.show();
    QWidget dialog(&owner, Qt::Dialog);
    SetAppWindowStyle(&dialog);
    // The native window, and with it windowHandle(), exists only once the dialog has been shown.
    dialog.show();
    ASSERT_NE(dialog.windowHandle(), nullptr);
    EXPECT_EQ(dialog.windowHandle()->transientParent(), nullptr);
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::Tool));

    // A window that is already shown stays shown.
    QWidget shown(&owner, Qt::Dialog);
    // Changing the window flags of a visible widget hides it in Qt, so restyling after show() is a
    // case of its own.
    shown.show();
    SetAppWindowStyle(&shown);
    EXPECT_TRUE(shown.isVisible());
    ASSERT_NE(shown.windowHandle(), nullptr);
    EXPECT_EQ(shown.windowHandle()->transientParent(), nullptr);
}

// Rows of the image that hold text pixels.
std::vector<int> inkRows(const QImage& img)
{
    std::vector<int> rows;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                rows.push_back(y);
                // One dark pixel is enough, so a row is listed once and the rows come out
                // ascending: front() is the top of the ink and back() its bottom.
                break;
            }
    return rows;
}

QImage draw(const QString& text, const QFont& f)
{
    // 31 is the row height that GetRowHeight(false, -14) gives for this font.
    QImage img(120, 31, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TcxCellPaint c{&p, QRect(0, 0, 120, 31), text, f, Qt::black, 0, nullptr, nullptr};
    EXPECT_TRUE(DrawTwoLineCell(c));
    return img;
}

TEST_F(VisualgadgetWidgetsTest, SecondLineIsDrawnBelowInTheSmallerFont)
{
    const QFont f = MakeFont("Tahoma", -14);
    const auto both = inkRows(draw(QString("HHH") + QChar(0x0B) + "HHH", f));
    // The separator with nothing after it keeps the first line at its two-line position, which
    // gives a reference without the second line's ink.
    const auto first = inkRows(draw(QString("HHH") + QChar(0x0B), f));
    const auto one = inkRows(draw("HHH", f));
    ASSERT_FALSE(first.empty());
    ASSERT_GT(both.size(), first.size());
    // The second line starts below the first one, at top + 15.
    EXPECT_LT(first.back(), 15);
    EXPECT_GE(both.back(), 15);
    // Its capitals are lower: the font is 5/6 of the first line's.
    const int firstHeight = first.back() - first.front() + 1;
    int secondTop = 0;
    // The first inked row past the first line's bottom is the top of the second line.
    for (int y : both)
        if (y > first.back()) {
            secondTop = y;
            break;
        }
    EXPECT_LT(both.back() - secondTop + 1, firstHeight);
    // A single-line text sits in the middle of the cell.
    EXPECT_GT(one.front(), first.front());
}

} // namespace
