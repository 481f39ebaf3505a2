/*
 * Tests how window and panel positions are stored under registry keys and applied again, and how
 * the folder dialog treats its answer. The fixture points the configuration to a temporary folder,
 * so each test begins without stored values. Two ways of access are covered: TWindowPosition puts
 * its keys directly under the given base, while the free functions insert the program name first,
 * so a test has to read from the path that matches the call.
 */
#include "common/UtilslibWidgets.h"

#include "common/Utilslib.h"
#include "platform/Components.h"
#include "platform/ConfigFolder.h"
#include "platform/Registry.h"
#include "support/TestApp.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WindowPositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(dir.isValid());
        qputenv(ConfigFolderVariable, dir.path().toUtf8());
    }
    int read(const QString& key, const QString& name)
    {
        // The default serves as the mark for "not stored".
        return GetIntParam(key, name, -99999);
    }
    QTemporaryDir dir;
    const QString base = "\\Software\\Test";
};

TEST_F(WindowPositionTest, Keys)
{
    TForm form(nullptr, "FmMain");
    auto* top = CreateControl<QFrame>(&form, &form, "PnTop");
    auto* edit = CreateControl<QFrame>(&form, top, "EdName");
    // A key is made of the base, the form, and then the parent and the control joined by an
    // underscore.
    EXPECT_EQ(GetDefRegKey(edit, "B"), "B\\FmMain\\PnTop_EdName");
    EXPECT_EQ(GetDefRegKey(&form, "B"), "B\\FmMain");
    EXPECT_EQ(GetDefRegKey(nullptr, "B"), "");
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    EXPECT_EQ(GetAppRegPath("B"), "B\\" + program);
    EXPECT_EQ(TWindowPosition("B").GetDefRegKey(top), "B\\FmMain\\FmMain_PnTop");
}

TEST_F(WindowPositionTest, MaximisedFormKeepsItsRestoredRectangle)
{
    const TWindowPosition pos(base);
    {
        TForm form(nullptr, "FmA");
        // Saving happens while the form is maximised, so 500 by 300 can only come from these
        // normal bounds.
        form.SetNormalBounds(QRect(30, 40, 500, 300));
        form.show();
        form.SetWindowState(wsMaximized);
        pos.SaveWindowPosition(&form);
    }
    EXPECT_EQ(read(base + "\\FmA", "Width"), 500);
    EXPECT_EQ(read(base + "\\FmA", "State"), 2);
    TForm again(nullptr, "FmA");
    pos.LoadWindowPosition(&again, false);
    EXPECT_EQ(again.WindowState(), wsMaximized);
    EXPECT_EQ(again.NormalBounds().size(), QSize(500, 300));
}

TEST_F(WindowPositionTest, MinimisedOpensNormalAndPositionOnlyKeepsTheSize)
{
    const QString key = GetAppRegPath(base) + "\\FmB";
    SaveIntParam(key, "Left", 11);
    SaveIntParam(key, "Top", 22);
    SaveIntParam(key, "Width", 333);
    SaveIntParam(key, "Height", 222);
    // State 1 stands for minimised and 2 for maximised; a form saved as minimised has to open as a
    // normal window.
    SaveIntParam(key, "State", 1);
    TForm form(nullptr, "FmB");
    form.resize(100, 80);
    // With true only Left and Top are applied, so the form stays at 100 by 80.
    LoadWindowPosition(&form, base, true);
    EXPECT_EQ(form.pos(), QPoint(11, 22));
    EXPECT_EQ(form.size(), QSize(100, 80));
    LoadWindowPosition(&form, base, false);
    EXPECT_EQ(form.size(), QSize(333, 222));
    EXPECT_EQ(form.WindowState(), wsNormal);
}

TEST_F(WindowPositionTest, PanelsStoreTheirExtentByAlignment)
{
    TForm form(nullptr, "FmC");
    auto* top = CreateControl<QFrame>(&form, &form, "PnTop");
    auto* client = CreateControl<QFrame>(&form, &form, "PnClient");
    SetAlign(top, alTop);
    SetAlign(client, alClient);
    top->resize(200, 45);
    SaveWindowPosition(top, base);
    SaveWindowPosition(client, base);
    const QString key = GetAppRegPath(base) + "\\FmC\\FmC_";
    // A panel aligned to the top stores only its height, and a client panel stores no width.
    EXPECT_EQ(read(key + "PnTop", "Height"), 45);
    EXPECT_EQ(read(key + "PnTop", "Width"), -99999);
    TRegistry reg;
    // Holds both when the key is missing and when it exists without a width.
    EXPECT_FALSE(reg.OpenKeyReadOnly(key + "PnClient") && reg.ValueExists("Width"));
}

TEST_F(WindowPositionTest, DamagedKeyChangesNothing)
{
    const QString key = base + "\\FmD";
    SaveIntParam(key, "Left", 5);
    // Left can be read, but the width is text. The form must not move to 5, so nothing may be
    // applied before every value has been read.
    SaveStrParam(key, "Width", "wide");
    TForm form(nullptr, "FmD");
    form.move(50, 60);
    form.resize(120, 90);
    TWindowPosition(base).LoadWindowPosition(&form, false);
    EXPECT_EQ(form.pos(), QPoint(50, 60));
    EXPECT_EQ(form.size(), QSize(120, 90));
}

TEST(ChangeDirectoryDialog, DropsTheFinalSeparator)
{
    QString title;
    QString answer;
    // The chooser refers to local variables, so it is removed before the test ends.
    SetDirectoryChooser([&](const QString& t) {
        title = t;
        return answer;
    });
    answer = "/home/user/data/";
    EXPECT_EQ(ChangeDirectoryDialog(), "/home/user/data");
    EXPECT_EQ(title, "Выберите директорию...");
    // The root keeps its slash, since without it the path would be empty.
    answer = "/";
    EXPECT_EQ(ChangeDirectoryDialog(), "/");
    answer = "";
    EXPECT_EQ(ChangeDirectoryDialog(), "");
    SetDirectoryChooser(nullptr);
}

} // namespace
