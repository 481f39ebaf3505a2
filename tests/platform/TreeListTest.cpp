#include "platform/Colors.h"
#include "platform/TreeList.h"
#include "support/TestApp.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class TreeListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        list = std::make_unique<TcxTreeList>();
        list->setObjectName("TlList");
        name = list->CreateColumn("clName", "Имя");
        code = list->CreateColumn("clCode", "Код");
        list->resize(400, 300);
    }

    TcxTreeListNode* add(const QString& n, int c)
    {
        TcxTreeListNode* node = list->Add();
        node->SetTexts(name->Index(), n);
        node->SetValues(code->Index(), c);
        return node;
    }

    void showList()
    {
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }

    void click(TcxTreeListNode* n, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QRect r = list->visualRect(list->IndexOfNode(n));
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
    }

    std::vector<QString> shownNames()
    {
        std::vector<QString> r;
        for (int i = 0; i < list->VisibleCount(); ++i)
            r.push_back(list->VisibleItems(i)->Texts(name->Index()));
        return r;
    }

    std::unique_ptr<TcxTreeList> list;
    TcxTreeListColumn* name = nullptr;
    TcxTreeListColumn* code = nullptr;
};

TEST_F(TreeListTest, ModelStaysConsistentThroughEveryChange)
{
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto* a = add("a", 3);
    add("b", 1);
    auto* c = add("c", 2);
    c->AddChild()->SetTexts(0, "c1");
    a->SetVisible(false);
    code->SetSortOrder(soAscending);
    add("d", 0);
    c->Delete();
    list->BeginUpdate();
    for (int i = 0; i < 50; ++i)
        add(QString::number(i), i);
    list->EndUpdate();
    a->SetVisible(true);
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
}

// Bulk deletion and cell updates: the model stays sound, a deleted selected row leaves the selection
// with one change, and a cell update tells the view once per row without a reset.
TEST_F(TreeListTest, BulkDeletionAndCellUpdates)
{
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<TcxTreeListNode*> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back(add(QString::number(i), i % 2));
    rows[1]->AddChild()->SetTexts(0, "child");
    rows[1]->SetSelected(true);
    rows[2]->SetSelected(true);
    int changes = 0;
    QObject::connect(list.get(), &TcxTreeList::SelectionChanged, [&] { ++changes; });
    list->DeleteNodes([&](const TcxTreeListNode* n) { return n->Values(code->Index()).toInt() == 1; });
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->VisibleCount(), 3);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(list->SelectionCount(), 1);
    EXPECT_EQ(list->Selections(0), rows[2]);

    int changed = 0, resets = 0;
    QObject::connect(list->model(), &QAbstractItemModel::dataChanged, [&] { ++changed; });
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    list->BeginCellUpdate();
    for (TcxTreeListNode* n : {rows[4], rows[0], rows[2]}) {
        n->SetTexts(name->Index(), "x");
        n->SetValues(code->Index(), 9);
    }
    rows[4]->Delete(); // gone before the update ends: nothing is told of it
    EXPECT_EQ(changed, 0);
    list->EndCellUpdate();
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(resets, 1); // the deletion's own
    EXPECT_EQ(list->SelectionCount(), 1);
    EXPECT_EQ(rows[0]->Texts(name->Index()), "x");

    // Rows appended in a cell update arrive as one insertion at the end; one deleted meanwhile never.
    std::vector<std::pair<int, int>> inserted;
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    list->BeginCellUpdate();
    add("n1", 5);
    TcxTreeListNode* gone = add("n2", 6);
    add("n3", 7);
    gone->Delete();
    list->EndCellUpdate();
    EXPECT_EQ(resets, 2);
    list->BeginCellUpdate();
    add("n4", 8);
    add("n5", 9);
    EXPECT_TRUE(inserted.empty());
    list->EndCellUpdate();
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{4, 5}}));
    EXPECT_EQ(list->VisibleCount(), 6);
    EXPECT_EQ(list->VisibleItems(5)->Texts(name->Index()), "n5");
    EXPECT_EQ(resets, 2);

    // A sorted list takes rows that keep its order as an insertion, and sorts anew for one that does not.
    code->SetSortOrder(soAscending);
    const int resorted = resets;
    list->BeginCellUpdate();
    add("n6", 10);
    add("n7", 11);
    list->EndCellUpdate();
    EXPECT_EQ(resets, resorted);
    EXPECT_EQ(list->VisibleItems(7)->Texts(name->Index()), "n7");
    list->BeginCellUpdate();
    add("n8", 12);
    add("early", -1);
    list->EndCellUpdate();
    EXPECT_EQ(resets, resorted + 1);
    EXPECT_EQ(list->VisibleItems(0)->Texts(name->Index()), "early");
    EXPECT_EQ(list->VisibleItems(9)->Texts(name->Index()), "n8");
}

TEST_F(TreeListTest, ColumnsMadeOrChangedInAnUpdateKeepTheirLook)
{
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    add("a", 1);
    list->BeginUpdate();
    auto* phone = list->CreateColumn("clPhone", "Телефон");
    phone->SetWidth(77);
    name->SetWidth(66);
    code->SetItemIndex(0);
    list->Add()->SetTexts(phone->Index(), "123");
    list->EndUpdate();
    showList();
    EXPECT_EQ(list->model()->columnCount(), 3);
    EXPECT_EQ(list->header()->sectionSize(phone->Index()), 77);
    EXPECT_EQ(phone->Width(), 77);
    EXPECT_EQ(list->header()->sectionSize(name->Index()), 66);
    EXPECT_EQ(list->ColumnAtItemIndex(0), code);
    EXPECT_EQ(list->ColumnAtItemIndex(2), phone);
    EXPECT_EQ(list->model()->headerData(phone->Index(), Qt::Horizontal).toString(), "Телефон");
    // The rows made before the column keep their cells; the new column's cell starts empty.
    TcxTreeListNode* first = list->Items(0);
    EXPECT_EQ(first->Texts(name->Index()), "a");
    EXPECT_EQ(first->Values(code->Index()).toInt(), 1);
    EXPECT_FALSE(first->Values(phone->Index()).isValid());
    first->SetTexts(phone->Index(), "456");
    EXPECT_EQ(first->Texts(phone->Index()), "456");
    EXPECT_EQ(first->Texts(name->Index()), "a");
    EXPECT_EQ(list->Items(1)->Texts(phone->Index()), "123");
}

TEST_F(TreeListTest, SelectionIsReportedInTheOrderTheRowsWereSelected)
{
    list->SetMultiSelect(true);
    std::vector<TcxTreeListNode*> n;
    for (int i = 0; i < 5; ++i)
        n.push_back(add(QString("row%1").arg(i), i));
    showList();
    click(n[3]);
    click(n[1], Qt::ControlModifier);
    click(n[4], Qt::ControlModifier);
    ASSERT_EQ(list->SelectionCount(), 3);
    EXPECT_EQ(list->Selections(0), n[3]);
    EXPECT_EQ(list->Selections(1), n[1]);
    EXPECT_EQ(list->Selections(2), n[4]);

    // Deselecting the first keeps the order of the others; selecting it again puts it last.
    click(n[3], Qt::ControlModifier);
    click(n[3], Qt::ControlModifier);
    ASSERT_EQ(list->SelectionCount(), 3);
    EXPECT_EQ(list->Selections(0), n[1]);
    EXPECT_EQ(list->Selections(1), n[4]);
    EXPECT_EQ(list->Selections(2), n[3]);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(1, {}));

    // A plain click selects that row alone.
    click(n[0]);
    ASSERT_EQ(list->SelectionCount(), 1);
    EXPECT_EQ(list->Selections(0), n[0]);
    EXPECT_EQ(list->FocusedNode(), n[0]);
}

TEST_F(TreeListTest, SelectionSurvivesSortingAndUpdates)
{
    list->SetMultiSelect(true);
    auto* a = add("a", 3);
    auto* b = add("b", 1);
    add("c", 2);
    b->SetSelected(true);
    a->SetSelected(true);
    code->SetSortOrder(soAscending);
    EXPECT_EQ(shownNames(), (std::vector<QString>{"b", "c", "a"}));
    ASSERT_EQ(list->SelectionCount(), 2);
    EXPECT_EQ(list->Selections(0), b);
    EXPECT_EQ(list->Selections(1), a);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(0, {}));
    EXPECT_FALSE(list->selectionModel()->isRowSelected(1, {}));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(2, {}));

    // Rows added to a sorted list take their sorted place.
    add("d", 0);
    list->BeginUpdate();
    add("e", 5);
    add("f", -1);
    list->EndUpdate();
    EXPECT_EQ(shownNames(), (std::vector<QString>{"f", "d", "b", "c", "a", "e"}));

    // Deleting a selected node takes it out of the selection.
    b->Delete();
    ASSERT_EQ(list->SelectionCount(), 1);
    EXPECT_EQ(list->Selections(0), a);
}

TEST_F(TreeListTest, HiddenRowsStayInTheList)
{
    list->SetMultiSelect(true);
    auto* a = add("a", 1);
    auto* b = add("b", 2);
    auto* c = add("c", 3);
    b->SetSelected(true);
    b->SetVisible(false);
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->VisibleCount(), 2);
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(shownNames(), (std::vector<QString>{"a", "c"}));
    EXPECT_EQ(list->Items(1), b);
    // A hidden row cannot stay selected, nor be selected.
    EXPECT_EQ(list->SelectionCount(), 0);
    b->SetSelected(true);
    EXPECT_EQ(list->SelectionCount(), 0);
    // Shown again, it returns to its place.
    b->SetVisible(true);
    EXPECT_EQ(shownNames(), (std::vector<QString>{"a", "b", "c"}));
    EXPECT_FALSE(b->Selected());
    // Adding after hidden rows goes to the end of what is shown.
    a->SetVisible(false);
    c->SetVisible(false);
    auto* d = add("d", 4);
    EXPECT_EQ(shownNames(), (std::vector<QString>{"b", "d"}));
    EXPECT_EQ(list->IndexOfNode(d).row(), 1);

    // Rows under a hidden node are not shown either: they lose and cannot gain the selection.
    auto* child = d->AddChild();
    child->SetTexts(0, "d1");
    child->SetSelected(true);
    ASSERT_EQ(list->SelectionCount(), 1);
    d->SetVisible(false);
    EXPECT_EQ(list->SelectionCount(), 0);
    EXPECT_TRUE(list->SelectedNodes().empty());
    child->SetSelected(true);
    EXPECT_FALSE(child->Selected());
    list->SelectAll();
    EXPECT_EQ(list->SelectedNodes(), (std::vector<TcxTreeListNode*>{b}));
}

TEST_F(TreeListTest, CellTextFromOutsideIsNeverMarkup)
{
    auto* n = add(QString("<b>A&B</b>") + QChar(0x0B) + "<i>", 1);
    const QModelIndex i = list->IndexOfNode(n, name->Index());
    EXPECT_EQ(i.data(Qt::DisplayRole).toString(), QString("<b>A&B</b>") + QChar(0x0B) + "<i>");
    EXPECT_EQ(i.data(Qt::ToolTipRole).toString(), "<qt>&lt;b&gt;A&amp;B&lt;/b&gt;<br>&lt;i&gt;</qt>");
}

TEST_F(TreeListTest, TagBelongsToEachList)
{
    TcxTreeList other;
    list->Tag = 7;
    other.Tag = -2;
    EXPECT_EQ(list->Tag, 7);
    EXPECT_EQ(other.Tag, -2);
}

TEST_F(TreeListTest, HeaderClickSortsWhenListAndColumnAllowIt)
{
    add("b", 10);
    add("a", 9);
    add("C", 100);
    showList();
    const auto clickHeader = [this](TcxTreeListColumn* col) {
        const int x = list->header()->sectionViewportPosition(col->Index()) + 5;
        QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    };
    clickHeader(code);
    EXPECT_EQ(code->SortOrder(), soAscending);
    EXPECT_EQ(shownNames(), (std::vector<QString>{"a", "b", "C"})); // 9, 10, 100: numbers, not texts
    clickHeader(code);
    EXPECT_EQ(code->SortOrder(), soDescending);
    EXPECT_EQ(shownNames(), (std::vector<QString>{"C", "b", "a"}));
    clickHeader(name);
    EXPECT_EQ(code->SortOrder(), soNone);
    EXPECT_EQ(shownNames(), (std::vector<QString>{"a", "b", "C"})); // without regard to case

    name->Sorting = false;
    list->VisibleItems(0)->SetTexts(name->Index(), "z");
    clickHeader(name);
    EXPECT_EQ(name->SortOrder(), soAscending);
    list->ColumnSorting = false;
    clickHeader(code);
    EXPECT_EQ(code->SortOrder(), soNone);
}

TEST_F(TreeListTest, ColumnsKeepWidthVisibilityAndPosition)
{
    code->SetWidth(77);
    code->SetVisible(false);
    EXPECT_TRUE(list->isColumnHidden(code->Index()));
    add("x", 1);
    code->SetVisible(true);
    EXPECT_EQ(list->header()->sectionSize(code->Index()), 77);
    code->SetItemIndex(0);
    EXPECT_EQ(code->ItemIndex(), 0);
    EXPECT_EQ(name->ItemIndex(), 1);
    EXPECT_EQ(list->ColumnAtItemIndex(0), code);
    // Structure changes keep the header as the operator left it.
    add("y", 2)->SetVisible(false);
    EXPECT_EQ(code->ItemIndex(), 0);
    EXPECT_EQ(list->header()->sectionSize(code->Index()), 77);
    EXPECT_EQ(list->ColumnByName("clCode"), code);
    EXPECT_EQ(list->model()->headerData(code->Index(), Qt::Horizontal).toString(), "Код");
}

TEST_F(TreeListTest, AutoWidthSharesTheListsWidthAndKeepsTheShares)
{
    name->SetWidth(300);
    code->SetWidth(100);
    list->SetColumnAutoWidth(true);
    showList();
    const auto size = [&](TcxTreeListColumn* c) { return list->header()->sectionSize(c->Index()); };
    const auto room = [&] { return list->viewport()->width(); };
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Squeezed below the columns' least sizes and widened again: the shares are still 3 to 1.
    for (int width : {400, 60, 900}) {
        list->resize(width, 300);
        QApplication::processEvents();
        if (width < 100)
            continue;
        EXPECT_EQ(size(name) + size(code), room()) << width;
        EXPECT_NEAR(size(name), room() * 3 / 4, 1) << width;
    }
    // A column sized from outside keeps its size; the others take the rest.
    code->SetWidth(120);
    EXPECT_EQ(size(code), 120);
    EXPECT_EQ(size(name), room() - 120);
    // A hidden column leaves its room to the others, and takes its share back when shown.
    code->SetVisible(false);
    EXPECT_EQ(size(name), room());
    code->SetVisible(true);
    EXPECT_EQ(size(name) + size(code), room());
    EXPECT_EQ(size(code), 120);
    // The reset of an update keeps the fit.
    list->BeginUpdate();
    add("x", 1);
    list->EndUpdate();
    EXPECT_EQ(size(name) + size(code), room());

    EXPECT_EQ(list->model()->headerData(name->Index(), Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignLeft | Qt::AlignVCenter));
    name->SetCaptionAlignment(2);
    EXPECT_EQ(list->model()->headerData(name->Index(), Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignHCenter | Qt::AlignVCenter));
}

TEST_F(TreeListTest, CellsDrawStyleColoursAndGridLines)
{
    TcxStyle back("csBack"), content("csContent");
    back.Color = 0xF0F5EB;
    content.Color = 0xF0F5EB;
    content.TextColor = 0x0000FF;
    TcxTreeListStyleSheet sheet{"cxTLSList", "Список", &back, &content, nullptr, nullptr, nullptr};
    list->SetStyleSheet(&sheet);
    TcxStyle codeStyle("csColCode");
    codeStyle.Color = 0x00FFFF; // yellow
    code->ContentStyle = &codeStyle;
    list->SetDefaultRowHeight(21);
    auto* n = add("", 1);
    n->SetTexts(code->Index(), "");
    showList();
    const QImage img = list->viewport()->grab().toImage();
    const QRect r = list->visualRect(list->IndexOfNode(n, name->Index()));
    EXPECT_EQ(r.height(), 21);
    EXPECT_EQ(img.pixelColor(r.center()), QColor(0xEB, 0xF5, 0xF0));           // content colour
    EXPECT_EQ(img.pixelColor(r.center().x(), r.bottom()), QColor(0xAA, 0xD7, 0xAF)); // 11524010
    EXPECT_EQ(img.pixelColor(r.right(), r.center().y()), QColor(0xAA, 0xD7, 0xAF));
    // A column's content style overrides the sheet.
    const QRect rc = list->visualRect(list->IndexOfNode(n, code->Index()));
    EXPECT_EQ(img.pixelColor(rc.center()), QColor(255, 255, 0));
    // Selected rows take the sheet's selection style, or its inactive style without the focus.
    TcxStyle sel("csSel"), inactive("csInactive");
    sel.Color = 0x0000FF;
    inactive.Color = 0xE9E4D9;
    sheet.Selection = &sel;
    sheet.Inactive = &inactive;
    n->SetSelected(true);
    list->clearFocus();
    const QImage img2 = list->viewport()->grab().toImage();
    EXPECT_EQ(img2.pixelColor(r.center()), QColor(0xD9, 0xE4, 0xE9));
}

TEST_F(TreeListTest, SecondLineOfACellGoesToTheCellPainter)
{
    std::vector<QString> painted;
    list->SetCellPainter([&](const TcxCellPaint& c) {
        painted.push_back(c.Text);
        return c.Column == name; // the code column falls back to the default drawing
    });
    add(QString("first") + QChar(0x0B) + "second", 1);
    showList();
    list->viewport()->grab();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.front(), QString("first") + QChar(0x0B) + "second");
}

// Nodes share blocks of storage: a node made where a deleted or cleared one was starts empty, and
// nodes keep their addresses while others come and go around them.
TEST_F(TreeListTest, ReusedStorageStartsEmptyAndNodesStayPut)
{
    auto* extra = list->CreateColumn("clExtra");
    std::vector<TcxTreeListNode*> kept;
    list->BeginUpdate();
    for (int i = 0; i < 3000; ++i) { // more than one block
        TcxTreeListNode* n = add(QString::number(i), i);
        n->SetTexts(extra->Index(), "x" + QString::number(i));
        n->Data = n;
        if (i % 1000 == 8)
            kept.push_back(n);
    }
    list->EndUpdate();
    TcxTreeListNode* parent = list->Items(4);
    parent->AddChild()->SetTexts(extra->Index(), "child");
    list->DeleteNodes([&](const TcxTreeListNode* n) { return n->Values(code->Index()).toInt() % 2 == 1; });
    parent->Delete(); // with its child
    for (TcxTreeListNode* n : kept) {
        EXPECT_EQ(n->Data, n);
        EXPECT_EQ(n->Texts(extra->Index()), "x" + n->Texts(name->Index()));
    }
    EXPECT_EQ(list->Count(), 1499);
    EXPECT_EQ(list->AbsoluteCount(), 1499);

    for (int i = 0; i < 2000; ++i) { // takes the freed places first
        TcxTreeListNode* n = list->Add();
        n->SetValues(code->Index(), -1);
        ASSERT_FALSE(n->Values(name->Index()).isValid()) << i;
        ASSERT_FALSE(n->Values(extra->Index()).isValid()) << i;
        ASSERT_EQ(n->Count(), 0);
        ASSERT_EQ(n->Data, nullptr);
    }
    list->Clear();
    auto* fresh = list->Add();
    EXPECT_FALSE(fresh->Values(name->Index()).isValid());
    EXPECT_FALSE(fresh->Values(extra->Index()).isValid());
    EXPECT_FALSE(fresh->Values(7).isValid()); // a column never made
    fresh->SetValues(7, 3);                   // kept as before, though no column shows it
    EXPECT_EQ(fresh->Values(7).toInt(), 3);
}

// A cell update of many rows repaints those on screen, scrolled or not, and tells every change to
// the model's other listeners.
TEST_F(TreeListTest, CellUpdateRepaintsTheRowsOnScreen)
{
    list->BeginUpdate();
    for (int i = 0; i < 200; ++i)
        add("row " + QString::number(i), i);
    list->EndUpdate();
    showList();
    list->scrollTo(list->IndexOfNode(list->Items(100)), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    const QModelIndex top = list->indexAt(QPoint(0, 0));
    const QModelIndex bottom = list->indexAt(QPoint(0, list->viewport()->height() - 1));
    ASSERT_EQ(top.row(), 100);
    ASSERT_TRUE(bottom.isValid());
    std::vector<QString> painted;
    list->SetCellPainter([&](const TcxCellPaint& c) {
        if (c.Column == name)
            painted.push_back(c.Text);
        return false;
    });
    list->viewport()->repaint();
    painted.clear();
    int told = 0;
    QObject::connect(list->model(), &QAbstractItemModel::dataChanged, [&] { ++told; });
    const std::vector<int> rows{0, 99, 100, bottom.row(), bottom.row() + 1, 199};
    list->BeginCellUpdate();
    for (int r : rows)
        list->Items(r)->SetTexts(name->Index(), "new " + QString::number(r));
    list->EndCellUpdate();
    QCoreApplication::processEvents();
    EXPECT_EQ(told, int(rows.size()));
    for (int r : {100, int(bottom.row())})
        EXPECT_NE(std::find(painted.begin(), painted.end(), "new " + QString::number(r)), painted.end()) << r;
    for (int r : {0, 99, int(bottom.row()) + 1, 199})
        EXPECT_EQ(std::find(painted.begin(), painted.end(), "new " + QString::number(r)), painted.end()) << r;
    // Rows scrolled into view later show their new text.
    list->scrollToTop();
    list->viewport()->repaint();
    EXPECT_NE(std::find(painted.begin(), painted.end(), "new 0"), painted.end());
}

TEST_F(TreeListTest, HundredThousandRowsFillInOneUpdate)
{
    list->BeginUpdate();
    for (int i = 0; i < 100000; ++i)
        add(QString::number(i), i);
    list->EndUpdate();
    EXPECT_EQ(list->model()->rowCount(), 100000);
    showList();
    list->scrollToBottom();
    QCoreApplication::processEvents();
    const QRect last = list->visualRect(list->model()->index(99999, 0));
    EXPECT_TRUE(list->viewport()->rect().contains(last)) << last.y() << " " << list->viewport()->height();
    list->SelectAll();
    EXPECT_EQ(list->SelectionCount(), 100000);
    EXPECT_EQ(list->Selections(99999)->Values(code->Index()).toInt(), 99999);
}

} // namespace
