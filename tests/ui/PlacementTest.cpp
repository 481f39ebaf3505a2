/*
 * Checks that forms, panels and tree-list columns keep their layout in the registry-style store. A
 * TFmBase loads its bounds while it is built and saves them when destroyed; panels and column
 * lists go through explicit save and load calls. Values are found by a key made from the names of
 * owner and parent, so an object rebuilt under the same names gets its layout back. The tests
 * write odd values straight into the store to check the limits, and the last pair repeats the
 * round trip across two processes.
 */
#include "platform/Components.h"
#include "platform/Exception.h"
#include "platform/TreeList.h"
#include "ui/BaseForm.h"
#include "ui/ControlPlacement.h"
#include "platform/ConfigFolder.h"
#include "platform/Registry.h"
#include "support/TempConfig.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <climits>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Root of the expected keys, written out here so that a change of the stored layout, which would
// lose users' saved placements, makes the tests fail.
const QString base = "\\Software\\Orvant\\MirvaleAuto";

// Gives each test its own configuration folder and clears the global main form on both sides,
// because a form opens differently depending on whether one is set.
class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(dir.IsValid());
        SetApplicationMainForm(nullptr);
    }
    void TearDown() override { SetApplicationMainForm(nullptr); }

    // Returns def when either the key or the value is missing. The default -99999 is a number no
    // test stores, so comparing with it means "not saved".
    int read(const QString& key, const QString& name, int def = -99999)
    {
        TRegistry k; // a registry object of its own: what a restarted program reads
        if (!k.OpenKeyReadOnly(key) || !k.ValueExists(name))
            return def;
        return k.ReadInteger(name);
    }
    // Creates the key when needed. A failed ASSERT here leaves only this helper, not the calling
    // test.
    void write(const QString& key, const QString& name, int v)
    {
        TRegistry k;
        ASSERT_TRUE(k.OpenKey(key, true));
        k.WriteInteger(name, v);
    }

    TTempConfig dir;
};

TEST_F(PlacementTest, KeysFollowTheOwnerAndParentChains)
{
    // A key is the root, the form's name and then parent_name. PnInner belongs to FmMain and sits
    // on PnTop, which gives FmMain\PnTop_PnInner; the form above PnTop does not appear in the last
    // part.
    TForm form(nullptr, "FmMain");
    auto* onForm = CreateControl<QFrame>(&form, &form, "PnTop");
    auto* inner = CreateControl<QFrame>(&form, onForm, "PnInner");
    // Qt's wrapper widgets between a control and its parent do not count.
    QWidget wrapper(inner);
    wrapper.setObjectName("qt_scrollarea_viewport");
    auto* list = new TcxTreeList(&wrapper);
    list->setObjectName("TlList");
    // The list is created on the wrapper, so its owner is set separately; the key needs the owner
    // to find the form and skips the wrapper to reach PnInner.
    SetOwner(list, &form);
    QFrame loose;
    loose.setObjectName("PnLoose");

    EXPECT_EQ(GetPlacementKey(&form), base + "\\FmMain");
    EXPECT_EQ(GetPlacementKey(onForm), base + "\\FmMain\\FmMain_PnTop");
    EXPECT_EQ(GetPlacementKey(inner), base + "\\FmMain\\PnTop_PnInner");
    EXPECT_EQ(GetPlacementKey(list), base + "\\FmMain\\PnInner_TlList");
    // Without an owner there is no form part, and the control's name follows the root directly.
    EXPECT_EQ(GetPlacementKey(&loose), base + "\\PnLoose");
    EXPECT_EQ(GetPlacementKey(nullptr), "");

    // A frame owned by a frame owned by the form: the form is found up the owner chain.
    auto* frame = new TFrame(&form, inner, "FrList");
    // The owner chain runs from PnSearch through FrList to the form. Only the nearest parent goes
    // into the last part, so PnInner is left out.
    auto* inFrame = CreateControl<QFrame>(frame, frame, "PnSearch");
    EXPECT_EQ(GetPlacementKey(inFrame), base + "\\FmMain\\FrList_PnSearch");
}

TEST_F(PlacementTest, FormBoundsAreSavedAndRestoredByName)
{
    {
        // The block ends the form's life, and its destruction writes the placement that is read
        // below.
        TFmBase f(nullptr, "FmTest");
        f.move(120, 80);
        f.resize(500, 320);
    }
    EXPECT_EQ(read(base + "\\FmTest", "Left"), 120);
    EXPECT_EQ(read(base + "\\FmTest", "Top"), 80);
    EXPECT_EQ(read(base + "\\FmTest", "Width"), 500);
    EXPECT_EQ(read(base + "\\FmTest", "Height"), 320);
    EXPECT_EQ(read(base + "\\FmTest", "State"), 0);
    EXPECT_TRUE(TRegistry::StoreFileName().startsWith(dir.Folder()));
    EXPECT_TRUE(QFile::exists(TRegistry::StoreFileName()));

    TFmBase again(nullptr, "FmTest");
    EXPECT_EQ(again.pos(), QPoint(120, 80));
    EXPECT_EQ(again.size(), QSize(500, 320));
    // Another name means another key, so this form must not pick up the size saved for FmTest.
    TFmBase other(nullptr, "FmOther");
    EXPECT_NE(other.size(), QSize(500, 320));
}

TEST_F(PlacementTest, MaximizedFormKeepsItsNormalBounds)
{
    {
        TFmBase f(nullptr, "FmMax");
        f.move(30, 40);
        f.resize(300, 200);
        f.show();
        f.SetWindowState(wsMaximized);
        EXPECT_EQ(f.WindowState(), wsMaximized);
    }
    // State 2 stands for maximized. The saved size is the normal 300 x 200, so leaving the
    // maximized state later gives a usable window.
    EXPECT_EQ(read(base + "\\FmMax", "State"), 2);
    EXPECT_EQ(read(base + "\\FmMax", "Width"), 300);
    EXPECT_EQ(read(base + "\\FmMax", "Height"), 200);

    // The first form of the application opens maximized through its placement.
    TFmBase first(nullptr, "FmMax");
    EXPECT_TRUE(first.ShowMaximizedOnShow());
    EXPECT_EQ(first.NormalBounds(), QRect(30, 40, 300, 200));
    first.show();
    EXPECT_EQ(first.WindowState(), wsMaximized);

    // Once there is a main form, the state is set at once.
    TForm mainForm(nullptr, "FmMain");
    // With a main form present the constructor maximizes at once; without one it only notes the
    // wish and show() carries it out.
    SetApplicationMainForm(&mainForm);
    TFmBase later(nullptr, "FmMax");
    EXPECT_FALSE(later.ShowMaximizedOnShow());
    EXPECT_EQ(later.WindowState(), wsMaximized);
    EXPECT_EQ(later.NormalBounds().size(), QSize(300, 200));
}

TEST_F(PlacementTest, MinimizedFormReopensNormal)
{
    // State 1 is a minimized form. The state is dropped on loading, while the stored width is
    // still used.
    write(base + "\\FmMin", "State", 1);
    write(base + "\\FmMin", "Width", 333);
    TFmBase f(nullptr, "FmMin");
    EXPECT_EQ(f.WindowState(), wsNormal);
    EXPECT_EQ(f.width(), 333);
}

TEST_F(PlacementTest, NoPlacementFormOpensAsDesignedYetSavesItsPlacement)
{
    write(base + "\\FmCritErr", "Width", 640);
    {
        // The third argument turns off loading only: the stored 640 is ignored, but the 410 set
        // here is saved on destruction.
        TFmBase f(nullptr, "FmCritErr", true);
        EXPECT_NE(f.width(), 640);
        f.resize(410, 230);
    }
    EXPECT_EQ(read(base + "\\FmCritErr", "Width"), 410);
}

TEST_F(PlacementTest, PanelsKeepTheirSizeByAlignment)
{
    TForm form(nullptr, "FmMain");
    auto* left = CreateControl<QFrame>(&form, &form, "PnLeft");
    auto* top = CreateControl<QFrame>(&form, &form, "PnTop");
    auto* none = CreateControl<QFrame>(&form, &form, "PnNone");
    SetAlign(left, alLeft);
    SetAlign(top, alTop);
    left->setGeometry(0, 0, 111, 50);
    top->setGeometry(0, 0, 60, 77);
    none->setGeometry(0, 0, 60, 77);
    SaveControlPlacement(left);
    SaveControlPlacement(top);
    SaveControlPlacement(none);
    // Only the side that alignment leaves free is saved: the width for alLeft, the height for
    // alTop, neither for an unaligned panel.
    EXPECT_EQ(read(base + "\\FmMain\\FmMain_PnLeft", "Width"), 111);
    EXPECT_EQ(read(base + "\\FmMain\\FmMain_PnLeft", "Height"), -99999);
    EXPECT_EQ(read(base + "\\FmMain\\FmMain_PnTop", "Height"), 77);
    EXPECT_EQ(read(base + "\\FmMain\\FmMain_PnNone", "Height"), -99999);

    left->resize(5, 50);
    LoadControlPlacement(left, false);
    EXPECT_EQ(left->width(), 111);
    // Width 111 is still stored, so the width staying at 5 shows that the flag limits loading to
    // the position.
    write(base + "\\FmMain\\FmMain_PnLeft", "Left", 9);
    left->resize(5, 50);
    LoadControlPlacement(left, true); // position only
    EXPECT_EQ(left->x(), 9);
    EXPECT_EQ(left->width(), 5);
}

// Adds a form with a three-column list, kept under one key. The form is a member of this class, so
// it is destroyed before the base's temporary folder.
class ColumnsLayoutTest : public PlacementTest {
protected:
    void SetUp() override
    {
        PlacementTest::SetUp();
        form = std::make_unique<TForm>(nullptr, "FmList");
        list = makeList();
    }
    // Rebuilds the list with the same names and column order, so the restored list reads the same
    // key and any difference from this order comes from the store.
    TcxTreeList* makeList()
    {
        auto* l = CreateControl<TcxTreeList>(form.get(), form.get(), "TlList");
        l->CreateColumn("clName");
        l->CreateColumn("clCode");
        l->CreateColumn("clPhone");
        return l;
    }
    const QString key = base + "\\FmList\\FmList_TlList";
    std::unique_ptr<TForm> form;
    TcxTreeList* list = nullptr;
};

TEST_F(ColumnsLayoutTest, WidthsPositionsAndSortComeBack)
{
    list->ColumnByName("clName")->SetWidth(150);
    // Moving clPhone to the front pushes clName to 1 and clCode to 2, the indexes the save has to
    // record.
    list->ColumnByName("clPhone")->SetItemIndex(0);
    list->ColumnByName("clCode")->SetSortOrder(soDescending);
    // A column that cannot be sized gets no width value, although its index and sort order are
    // still saved.
    list->ColumnByName("clCode")->Sizing = false;
    SaveColumnsLayout(list);
    EXPECT_EQ(read(key, "clName@Width"), 150);
    EXPECT_EQ(read(key, "clPhone@ColIndex"), 0);
    EXPECT_EQ(read(key, "clName@ColIndex"), 1);
    EXPECT_EQ(read(key, "clCode@Sort"), 2);
    EXPECT_EQ(read(key, "clCode@Width"), -99999); // not sizable

    // A new list under the same name shares nothing with the old one but the key, so the layout
    // can only come from the store.
    delete list;
    TcxTreeList* restored = makeList();
    LoadColumnsLayout(restored);
    EXPECT_EQ(restored->ColumnByName("clName")->Width(), 150);
    EXPECT_EQ(restored->ColumnAtItemIndex(0)->Name(), "clPhone");
    EXPECT_EQ(restored->ColumnAtItemIndex(1)->Name(), "clName");
    EXPECT_EQ(restored->ColumnAtItemIndex(2)->Name(), "clCode");
    EXPECT_EQ(restored->ColumnByName("clCode")->SortOrder(), soDescending);
}

TEST_F(ColumnsLayoutTest, HiddenColumnLosesItsValuesAndOtherValuesStay)
{
    // A foreign value under the same key: saving columns must remove single values and not clear
    // the whole key.
    write(key, "Splitter", 5);
    // The first save puts clCode's values in place, so that hiding the column has something to
    // remove.
    SaveColumnsLayout(list);
    EXPECT_EQ(read(key, "clCode@Width"), 100);
    list->ColumnByName("clCode")->SetVisible(false);
    SaveColumnsLayout(list);
    EXPECT_EQ(read(key, "clCode@Width"), -99999);
    EXPECT_EQ(read(key, "clCode@ColIndex"), -99999);
    EXPECT_EQ(read(key, "clCode@Sort"), -99999);
    EXPECT_EQ(read(key, "clName@Width"), 100);
    EXPECT_EQ(read(key, "Splitter"), 5);
}

TEST_F(ColumnsLayoutTest, LoadHonoursTheOptionsAndSkipsUnknownColumns)
{
    // One value names a missing column and another has an unknown suffix; both must be passed over
    // without an error.
    write(key, "clGone@Width", 10);
    write(key, "clName@Width", 44);
    write(key, "clName@Colour", 3);
    write(key, "clCode@ColIndex", 0);
    write(key, "clCode@Sort", 1);
    // Sizing, moving and sorting are turned off, so the stored 44, 0 and 1 are ignored and the
    // list keeps width 100, index 1 and no sort.
    list->ColumnByName("clName")->Sizing = false;
    list->SetColumnMoving(false);
    list->ColumnSorting = false;
    LoadColumnsLayout(list);
    EXPECT_EQ(list->ColumnByName("clName")->Width(), 100);
    EXPECT_EQ(list->ColumnByName("clCode")->ItemIndex(), 1);
    EXPECT_EQ(list->ColumnByName("clCode")->SortOrder(), soNone);

    // A value that is no integer is the store's error, passed to the caller.
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey(key, true));
        r.WriteString("clPhone@Width", "wide");
    }
    EXPECT_THROW(LoadColumnsLayout(list), ERegistryException);
}

TEST_F(ColumnsLayoutTest, OutOfRangeValuesAreClampedAndTheListStillDraws)
{
    // A hand-edited store: values far out of range must neither crash nor break the header.
    write(key, "clName@Width", INT_MAX);
    write(key, "clCode@Width", INT_MAX);
    write(key, "clPhone@Width", INT_MIN);
    // Indexes are pulled to the nearest end: INT_MIN puts clCode first and INT_MAX puts clPhone
    // last. Sort value 7 matches no order and counts as none.
    write(key, "clCode@ColIndex", INT_MIN);
    write(key, "clPhone@ColIndex", INT_MAX);
    write(key, "clName@Sort", 7);
    list->Add()->SetTexts(0, "x");
    LoadColumnsLayout(list);
    form->resize(400, 200);
    list->resize(400, 200);
    form->show();
    EXPECT_FALSE(list->grab().isNull());
    EXPECT_EQ(list->ColumnAtItemIndex(0)->Name(), "clCode");
    EXPECT_EQ(list->ColumnAtItemIndex(2)->Name(), "clPhone");
    EXPECT_EQ(list->ColumnByName("clName")->SortOrder(), soNone);
    EXPECT_GE(list->ColumnByName("clPhone")->Width(), 0);
    // The exact limit is left open: the width must have grown beyond 100 and still fit Qt's widget
    // maximum. The later save then stores this value and not INT_MAX.
    const int w = list->ColumnByName("clName")->Width();
    EXPECT_GT(w, 100);
    EXPECT_LE(w, QWIDGETSIZE_MAX);
    EXPECT_GE(list->header()->length(), 0);
    SaveColumnsLayout(list);
    EXPECT_EQ(read(key, "clName@Width"), w);
}

TEST_F(PlacementTest, OutOfRangeFormValuesLeaveAUsableForm)
{
    write(base + "\\FmOdd", "Left", INT_MAX);
    write(base + "\\FmOdd", "Top", INT_MIN);
    write(base + "\\FmOdd", "Width", INT_MAX);
    write(base + "\\FmOdd", "Height", -5);
    // Matches no window state, so the form must open normal.
    write(base + "\\FmOdd", "State", -1);
    TFmBase f(nullptr, "FmOdd");
    f.show();
    EXPECT_EQ(f.WindowState(), wsNormal);
    const QRect r = f.NormalBounds();
    EXPECT_GE(r.width(), 0);
    EXPECT_GE(r.height(), 0);
    EXPECT_LE(r.width(), QWIDGETSIZE_MAX);
    // Added in 64 bits, as left plus width could overflow an int within the check itself.
    EXPECT_LE(qint64(r.left()) + r.width(), qint64(INT_MAX));
    EXPECT_GE(r.top(), -QWIDGETSIZE_MAX);
}

} // namespace

namespace {

// The second half of the restart test, run in a process of its own.
TEST(PlacementRestartChild, RestoresWhatTheFirstProcessSaved)
{
    // In an ordinary run there is no saved layout to compare with, so the test skips itself unless
    // the parent process has set the variable.
    if (qEnvironmentVariableIsEmpty("MIRVALE_RESTART_CHILD"))
        GTEST_SKIP() << "runs only as the restarted program";
    TestApp();
    TFmBase form(nullptr, "FmRestart");
    EXPECT_EQ(form.pos(), QPoint(70, 90));
    EXPECT_EQ(form.size(), QSize(640, 410));
    // Form, list and column names repeat those of the first process, since the keys are built from
    // them.
    auto* list = CreateControl<TcxTreeList>(&form, &form, "TlList");
    list->CreateColumn("clA");
    list->CreateColumn("clB");
    LoadColumnsLayout(list);
    EXPECT_EQ(list->ColumnByName("clA")->Width(), 210);
    EXPECT_EQ(list->ColumnAtItemIndex(0)->Name(), "clB");
    EXPECT_EQ(list->ColumnByName("clB")->SortOrder(), soAscending);
}

TEST(PlacementRestart, PlacementAndColumnLayoutSurviveARestart)
{
    TestApp();
    // Must outlive the child process, which reads its layout from this folder.
    TTempConfig dir;
    ASSERT_TRUE(dir.IsValid());
    {
        // The columns are saved explicitly, the form's bounds when the block ends, so both are
        // stored before the child starts.
        TFmBase form(nullptr, "FmRestart");
        form.move(70, 90);
        form.resize(640, 410);
        auto* list = CreateControl<TcxTreeList>(&form, &form, "TlList");
        list->CreateColumn("clA")->SetWidth(210);
        list->CreateColumn("clB")->SetItemIndex(0);
        list->ColumnByName("clB")->SetSortOrder(soAscending);
        SaveColumnsLayout(list);
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MIRVALE_RESTART_CHILD", "1");
    // Points the child at the same folder; it makes no temporary one of its own.
    env.insert(ConfigFolderVariable, dir.Folder());
    child.setProcessEnvironment(env);
    // Starts this same test program again, limited to the one child test.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=PlacementRestartChild.RestoresWhatTheFirstProcessSaved"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // A skipped test also exits with 0, so the output is searched for one passed test to prove
    // that the child really ran its checks.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

} // namespace
