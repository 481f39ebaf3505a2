/*
 * Checks the progress window and the guard objects that show and hide it: text, abort button,
 * progress bar, delayed showing, layout and painting. The guards work through the global SplashWnd
 * pointer, so the fixture creates a new window for each test and clears the pointer afterwards.
 * Visibility is not counted: the last Show or Hide decides, whichever guard made it. The delay
 * cases look at the timer's state or fire it by hand, so the tests do not wait in real time.
 */
#include "ui/SplashWnd.h"
#include "support/TestApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct QtEnvironment : ::testing::Environment {
    void SetUp() override { TestApp(); }
};
// Registered while globals are initialised, so the application object exists before the first test
// creates a widget. GoogleTest takes ownership of the environment and deletes it.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

struct SplashTest : ::testing::Test {
    void SetUp() override { SplashWnd = new TSplashWnd; }
    void TearDown() override
    {
        delete SplashWnd;
        // Cleared after the delete, because guards test this pointer to learn whether there is a
        // window.
        SplashWnd = nullptr;
    }
    static const UnicodeString Text;
};
const UnicodeString SplashTest::Text = UnicodeString::fromUtf8("Загрузка...");

TEST_F(SplashTest, GuardsShowAndHideAsTheyWereUsed)
{
    {
        TSplash outer(Text, 0);
        EXPECT_TRUE(SplashWnd->GetVisible());
        EXPECT_EQ(SplashWnd->Text(), Text);
        {
            // A guard with an empty text must remember that it showed nothing; otherwise its
            // destructor would hide the outer guard's window.
            TSplash empty(UnicodeString(), 0);  // shows nothing, so its end hides nothing
        }
        EXPECT_TRUE(SplashWnd->GetVisible());
        {
            TSplash inner(UnicodeString::fromUtf8("Другое"), 0);
        }
        // The inner guard hides the window although the outer one is alive; its text is not restored.
        EXPECT_FALSE(SplashWnd->GetVisible());
        EXPECT_EQ(SplashWnd->Text(), UnicodeString::fromUtf8("Другое"));
    }
    EXPECT_FALSE(SplashWnd->GetVisible());
}

TEST_F(SplashTest, GuardWithoutWindowDoesNothing)
{
    // The fixture's window is removed early. TearDown then deletes a null pointer, which does
    // nothing.
    delete SplashWnd;
    SplashWnd = nullptr;
    TSplash guard(Text, 1);
    guard.SetProgress(50);
    EXPECT_FALSE(guard.CheckAbort(caoSplashOnly));
}

TEST_F(SplashTest, FlagsShowButtonAndBar)
{
    SplashWnd->Show(Text, sfAbortButton | sfProgressBar);
    EXPECT_TRUE(SplashWnd->AbortButton()->isVisible());
    EXPECT_TRUE(SplashWnd->ProgressBar()->isVisible());
    // The flags of a new Show replace the earlier ones, so the button and the bar disappear
    // although the window was not hidden in between.
    SplashWnd->Show(Text, 0);
    EXPECT_FALSE(SplashWnd->AbortButton()->isVisible());
    EXPECT_FALSE(SplashWnd->ProgressBar()->isVisible());
    const QWidget* w = SplashWnd->Window();
    EXPECT_EQ(w->size(), QSize(370, 75));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(SplashTest, ProgressIsClamped)
{
    // Values are held to 0..100: -5 becomes 0 and 250 becomes 100, while both limits pass
    // unchanged.
    struct { int in, out; } cases[] = {{-5, 0}, {250, 100}, {42, 42}, {0, 0}, {100, 100}};
    TSplash guard(Text, sfProgressBar);
    for (const auto& c : cases) {
        guard.SetProgress(c.in);
        EXPECT_EQ(SplashWnd->ProgressBar()->value(), c.out) << c.in;
    }
}

TEST_F(SplashTest, AbortClickIsReportedOnceAndClearedByHide)
{
    SplashWnd->Show(Text, sfAbortButton);
    QTest::mouseClick(SplashWnd->AbortButton(), Qt::LeftButton);
    EXPECT_TRUE(SplashWnd->CheckAbort(caoSplashOnly));
    // Reading the click clears it, so one press cancels one operation only.
    EXPECT_FALSE(SplashWnd->CheckAbort(caoSplashOnly));

    // This click is left unread on purpose. Hide drops it, so it cannot abort the next operation
    // that shows the window.
    QTest::mouseClick(SplashWnd->AbortButton(), Qt::LeftButton);
    SplashWnd->Hide();
    EXPECT_FALSE(SplashWnd->CheckAbort(caoSplashOnly));
}

TEST_F(SplashTest, OperatorCannotCloseIt)
{
    SplashWnd->Show(Text, 0);
    // A close request is refused and the window stays; the program itself takes it down with Hide.
    EXPECT_FALSE(SplashWnd->Window()->close());
    EXPECT_TRUE(SplashWnd->GetVisible());
}

TEST_F(SplashTest, DelayedShowWaitsAndHideCancelsIt)
{
    // When both delay flags are given, the longer one wins: 500 ms, not 100 or 600.
    struct { int flags, delay; } cases[] = {{sfDelay100, 100}, {sfDelay500, 500}, {sfDelay100 | sfDelay500, 500}};
    for (const auto& c : cases) {
        SplashWnd->Show(Text, c.flags);
        EXPECT_FALSE(SplashWnd->GetVisible());
        ASSERT_TRUE(SplashWnd->DelayTimer()->isActive());
        EXPECT_EQ(SplashWnd->DelayTimer()->interval(), c.delay);
        SplashWnd->Hide();
        EXPECT_FALSE(SplashWnd->DelayTimer()->isActive()) << "a short operation never shows the window";
    }
    // The timer's end shows it.
    SplashWnd->Show(Text, sfDelay100);
    // The signal is raised directly, so its slots run before this line returns and the test need
    // not wait 100 ms.
    QMetaObject::invokeMethod(SplashWnd->DelayTimer(), "timeout", Qt::DirectConnection);
    EXPECT_TRUE(SplashWnd->GetVisible());
}

TEST_F(SplashTest, LongTextTakesTwoLines)
{
    // The room for text is 356 - 32 - 16 = 308 pixels. A text 100 wide fits on one line of height
    // 16; one 400 wide does not, so the area doubles to 32.
    const QRect one = TSplashWnd::TextArea(100, 16, 32, 16);
    EXPECT_EQ(one.height(), 16);
    EXPECT_EQ(one.left(), 42);
    EXPECT_EQ(one.width(), 356 - 32 - 16);
    const QRect two = TSplashWnd::TextArea(400, 16, 32, 16);
    EXPECT_EQ(two.height(), 32);
    // Integer division: 75 / 2 is 37, so the top is 37 - 16 - 5 = 16.
    EXPECT_EQ(two.top(), 75 / 2 - 16 - 5);
}

TEST_F(SplashTest, PaintsItsBackgroundAndRaisedFrame)
{
    SplashWnd->Show(Text, 0);
    const QImage image = SplashWnd->Window()->grab().toImage();
    ASSERT_EQ(image.size(), QSize(370, 75));
    // The frame is two pixels thick. In a 370 by 75 image, x = 369 is the outermost column and y =
    // 73 the row next to the bottom one. The point (4, 4) lies just inside the frame.
    struct { QPoint at; QColor colour; } cases[] = {
        {{0, 40}, QColor(30, 255, 255)},   // light outer line, left
        {{100, 1}, QColor(30, 255, 255)},  // light inner line, top
        {{369, 40}, QColor(0, 120, 170)},  // dark outer line, right
        {{100, 73}, QColor(0, 120, 170)},  // dark inner line, bottom
        {{4, 4}, QColor(0, 200, 240)},     // background
    };
    for (const auto& c : cases)
        EXPECT_EQ(image.pixelColor(c.at), c.colour) << c.at.x() << "," << c.at.y();
}

TEST_F(SplashTest, VisibilityCanBeSetDirectly)
{
    SplashWnd->SetVisible(true);
    EXPECT_TRUE(SplashWnd->GetVisible());
    SplashWnd->SetVisible(false);
    EXPECT_FALSE(SplashWnd->GetVisible());
}

}  // namespace
