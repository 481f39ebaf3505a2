/*
 * Exercises the small components: the month box, the folder list, the submenu filler, the file
 * name edit and the extended combo box. Each is driven through its public methods, with the
 * outside world replaced where it would matter: a fixed clock decides what today is, a temporary
 * folder supplies the files, aboutToShow is emitted by hand, and a callback takes the place of the
 * file dialog. The clock and the callback are shared state and are reset afterwards.
 */
#include "common/ExtComboBoxEx.h"
#include "common/FileNameEdit.h"
#include "common/FolderFileList.h"
#include "common/MonthComboBox.h"
#include "common/SubmenuList.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "support/TestApp.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class MonthComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // The lists end at today, so the expected items hold only with a fixed date.
        SetTestClock(EncodeDateTime(2025, 5, 20, 10, 0, 0));   // a day of the second quarter
    }
    void TearDown() override { ResetTestClock(); }

    static QStringList items(const QComboBox& c)
    {
        QStringList l;
        for (int i = 0; i < c.count(); ++i)
            l << c.itemText(i);
        return l;
    }
};

TEST_F(MonthComboTest, ListsFromMinDateToToday)
{
    TMonthComboBox box;
    EXPECT_EQ(box.count(), 0);   // made with today as MinDate and nothing listed
    EXPECT_EQ(box.MinDate(), EncodeDate(2025, 5, 20));

    // A date within a month counts from the first of that month, so 14 February still lists
    // February and CurDate gives 1 February.
    box.SetMinDate(EncodeDate(2025, 2, 14));
    EXPECT_EQ(items(box), QStringList({"Февраль 2025", "Март 2025", "Апрель 2025", "Май 2025"}));
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.CurDate(), EncodeDate(2025, 2, 1));

    // November lies in the fourth quarter, so the list begins there and ends with the quarter that
    // holds today.
    box.SetMinDate(EncodeDate(2024, 11, 15));
    box.SetMonthType(mtQuarter);
    EXPECT_EQ(items(box), QStringList({"IV кв. 2024", "I кв. 2025", "II кв. 2025"}));
    box.setCurrentIndex(2);
    EXPECT_EQ(box.CurDate(), EncodeDate(2025, 4, 1));

    // The date is moved to the first of its month, not of its quarter. 31 January becomes 1
    // January, where the first quarter starts, and selects item 1. 3 May becomes 1 May, matches no
    // item and leaves the selection as it was.
    box.SetCurDate(EncodeDate(2025, 1, 31));
    EXPECT_EQ(box.currentIndex(), 1);
    box.SetCurDate(EncodeDate(2025, 5, 3));   // inside a quarter's second month: no item starts there
    EXPECT_EQ(box.currentIndex(), 1);

    box.SetMonthType(mtYear);
    EXPECT_EQ(items(box), QStringList({"2024", "2025"}));
}

// A quarter gives its first month: II gives April and IV gives October. A zero date means that the
// text couldn't be read, as with a month that has no year.
TEST_F(MonthComboTest, ReadsDatesFromItemTexts)
{
    struct Case {
        const char* text;
        TDateTime date;
    } cases[] = {
        {"Ноябрь 2024", EncodeDate(2024, 11, 1)},
        {"ноя 2024", EncodeDate(2024, 11, 1)},
        {"НОЯБРЬ 2024", 0},                    // names are compared as written
        {"II кв. 2024", EncodeDate(2024, 4, 1)},
        {"IV кв. 2023", EncodeDate(2023, 10, 1)},
        {"2022", EncodeDate(2022, 1, 1)},
        {"Май", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMonthComboBox::ExtractDate(QString::fromUtf8(c.text)), c.date) << c.text;
}

TEST(FolderFileList, FolderMaskAndActive)
{
    QTemporaryDir dir;
    for (const char* name : {"a.txt", "b.dat", "noext", ".hidden.txt"}) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder whose name fits the mask, to show that folders are left out just as the hidden file
    // is.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub.txt"));

    TFolderFileList list;
    list.SetFolder("  " + dir.path() + " ");
    // Outer spaces are cut and a closing slash is added.
    EXPECT_EQ(list.Folder(), dir.path() + "/");
    list.SetActive(true);
    QStringList all = list.Items();
    // Sorted here so that the test doesn't depend on the order in which the files are found.
    all.sort();
    EXPECT_EQ(all, QStringList({"a.txt", "b.dat", "noext"}));

    list.SetMask("*.txt");
    // A new mask switches the list off and empties it; it has to be activated again to read the
    // folder.
    EXPECT_FALSE(list.Active());
    EXPECT_TRUE(list.Items().isEmpty());
    list.SetActive(true);
    EXPECT_EQ(list.Items(), QStringList({"a.txt"}));

    list.SetFolder("");
    list.SetActive(true);
    EXPECT_TRUE(list.Items().isEmpty());
}

// The separator marks where the generated items begin. Opening the menu removes the earlier ones,
// calls OnPrepareList, and then adds the items behind the marker while OnItemSetParam reports each
// with its index from 0. With the fixed action and the marker that makes five actions, the dash at
// 3 and the last item at 4.
TEST(SubmenuList, FillsTheSubmenuWhenItOpens)
{
    TestApp();
    QMenu root;
    QMenu* sub = root.addMenu("Отчёты");
    sub->addAction("Постоянный");
    QAction* marker = sub->addSeparator();
    marker->setObjectName("miMarker");

    TSubmenuList list;
    list.SetItems({"Первый", "-", "Второй"});
    int prepared = 0;
    std::vector<std::pair<QString, int>> set, clicked;
    list.OnPrepareList = [&](QObject*) { ++prepared; };
    list.OnItemSetParam = [&](QObject*, QAction* a, int i) { set.emplace_back(a->text(), i); };
    list.OnItemClick = [&](QObject*, QAction* a, int i) { clicked.emplace_back(a->text(), i); };
    EXPECT_EQ(list.RegisterMenuItem(marker), 0);
    // Registering the same marker again gives the same index and no second entry.
    EXPECT_EQ(list.RegisterMenuItem(marker), 0);
    EXPECT_EQ(list.GetStartForParent(sub->menuAction()), marker);

    emit sub->aboutToShow();
    emit sub->aboutToShow();   // made anew, not added twice
    EXPECT_EQ(prepared, 2);
    ASSERT_EQ(sub->actions().size(), 5);
    QAction* dash = sub->actions()[3];
    EXPECT_TRUE(dash->isSeparator());
    EXPECT_EQ(set.back(), std::make_pair(QString("Второй"), 2));

    sub->actions()[4]->trigger();
    dash->trigger();           // a separator has no click handler
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], std::make_pair(QString("Второй"), 2));

    list.UnregisterMenuItem(marker);
    // Unregistering takes the generated items away and leaves the fixed action and the marker.
    // Opening the menu afterwards adds nothing.
    EXPECT_EQ(sub->actions().size(), 2);
    emit sub->aboutToShow();
    EXPECT_EQ(sub->actions().size(), 2);

    QAction loose("x");
    loose.setObjectName("miLoose");
    try {
        list.RegisterMenuItem(&loose);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Попытка зарегистрировать TMenuItem miLoose, не находящийся в подменю");
    }
}

TEST(FileNameEdit, DialogGetsTheFilterAndReturnsTheName)
{
    TestApp();
    TFileDialogRequest seen;
    bool confirm = true;
    // The runner is static and captures local variables by reference, so it must be cleared before
    // this test returns.
    TIntFileNameEdit::SetDialogRunner([&](TFileDialogRequest& rq) {
        seen = rq;
        rq.FileName = "/tmp/chosen.txt";
        return confirm;
    });
    TFileNameEdit edit(nullptr, nullptr, "FeReport");
    EXPECT_EQ(edit.size(), QSize(391, 23));
    EXPECT_EQ(edit.BtOpen->toolTip(), "Выбор файла");
    QStringList filter = edit.Filter();
    filter << "Текстовые файлы=*.txt";
    edit.SetFilter(&filter);
    // A null filter leaves the one set before in place, as the request below still holds both
    // entries.
    edit.SetFilter(nullptr);
    edit.FileEditType = feSave;
    edit.Title = "Сохранить";
    edit.FilterIndex = 2;
    edit.SetFileName("/tmp/old.txt");

    QTest::mouseClick(edit.BtOpen, Qt::LeftButton);
    // Each "name=mask" entry becomes a name and a mask joined by bars. The Qt form puts the mask
    // in brackets and turns "*.*" into "*", which also fits names without a dot.
    EXPECT_EQ(seen.FilterText, "Все файлы (*.*)|*.*|Текстовые файлы|*.txt");
    EXPECT_EQ(seen.NameFilters, QStringList({"Все файлы (*)", "Текстовые файлы (*.txt)"}));
    EXPECT_EQ(seen.Type, feSave);
    EXPECT_EQ(seen.Title, "Сохранить");
    EXPECT_EQ(seen.FilterIndex, 2);
    EXPECT_EQ(seen.FileName, "/tmp/old.txt");
    EXPECT_EQ(edit.FileName(), "/tmp/chosen.txt");

    // The runner still writes a name into the request, but without a confirmation it must not
    // reach the edit.
    confirm = false;
    edit.SetFileName("/tmp/kept");
    edit.BtOpenClick();
    EXPECT_EQ(edit.FileName(), "/tmp/kept");

    edit.SetEnabled(false);
    EXPECT_FALSE(edit.Edit->isEnabled());
    EXPECT_FALSE(edit.BtOpen->isEnabled());
    TIntFileNameEdit::SetDialogRunner(nullptr);
}

TEST(ExtComboBoxEx, ItemHeightStartsAtZero)
{
    TestApp();
    TExtComboBoxEx box;
    EXPECT_EQ(box.GetItemHt(), 0);
}

} // namespace
