/*
 * Drives one real popup window through showing, placing, typing, clicking and closing, and reads
 * the outcome from its public widgets. The fixture creates the popup before each test, publishes
 * it in the FmSysText global and swaps the sound for a counter. ShowText receives the text, an
 * icon, a countdown, a notice number and a flag that, when true, leaves the popup without an
 * anchor window. Tests of placement and of passed-on keys first make a work window active, because
 * the popup takes its anchor and the receiver of those keys from there.
 */
#include "common/FormatREditClass.h"
#include "platform/TagText.h"
#include "platform/Registry.h"
#include "ui/SysTextForm.h"
#include "support/TempConfig.h"
#include "support/TestApp.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class SysTextFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets and the primary screen need an application object, so this call stands ahead of
        // both.
        TestApp();
        ASSERT_TRUE(dir.IsValid());
        TFmSysText::SetSoundPlayer([this] { ++sounds; });
        popup = new TFmSysText(nullptr);
        FmSysText = popup;
        screen = QGuiApplication::primaryScreen()->geometry();
    }
    void TearDown() override
    {
        // The pointer may be null here, because one test destroys the popup itself; deleting null
        // does nothing.
        delete popup;
        // The player is static and captures this fixture, so it must be replaced before the
        // fixture is gone.
        TFmSysText::SetSoundPlayer({});
    }

    // A window the operator works in, made active.
    std::unique_ptr<TForm> workWindow(const QRect& geometry)
    {
        auto w = std::make_unique<TForm>(nullptr, "FmWork");
        // The edit is a child of the window and dies with it, so this pointer is valid only while
        // the caller keeps the returned window.
        edit = new QLineEdit(w.get());
        w->setGeometry(geometry);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        // activateWindow() only asks the window system, which may answer late or refuse; this sets
        // Qt's own active window at once.
        QApplication::setActiveWindow(w.get());
        edit->setFocus();
        return w;
    }

    TTempConfig dir;
    TFmSysText* popup = nullptr;
    QLineEdit* edit = nullptr;
    QRect screen;
    int sounds = 0;
};

TEST_F(SysTextFormTest, OneLineTextGivesATwoLineHighPopup)
{
    popup->ShowText("Готово", IDI_ASTERISK, 0, 0, true);
    EXPECT_TRUE(popup->isVisible());
    // One line needs 19 pixels, but the text never gets less than two lines here: 2 * 19 = 38. The
    // panel adds 18, which gives 56.
    EXPECT_EQ(popup->FREText->height(), 38);
    EXPECT_EQ(popup->Panel->height(), 56);
    EXPECT_EQ(popup->height(), 56);
    EXPECT_EQ(popup->Panel->width(), 339 + 63);
    EXPECT_FALSE(popup->LbCount->isVisible());
    EXPECT_FALSE(popup->Img->pixmap().isNull());
    EXPECT_EQ(popup->FREText->Text(), "Готово");
    EXPECT_EQ(sounds, 1);
}

TEST_F(SysTextFormTest, LongTextGrowsBy19PixelsALine)
{
    popup->ShowText("a<BR>b<BR>c<BR>d", 0, 0, 0, true);
    // Three breaks make four lines, 76 pixels, and the window is 76 + 18 = 94 high.
    EXPECT_EQ(popup->FREText->height(), 4 * 19);
    EXPECT_EQ(popup->height(), 4 * 19 + 18);
    EXPECT_TRUE(popup->Img->pixmap().isNull());
}

TEST_F(SysTextFormTest, WithoutAnchorItSitsAtTheLowerLeft)
{
    popup->ShowText("x", IDI_HAND, 0, 0, true);
    EXPECT_EQ(popup->AnchorWindow(), nullptr);
    // On a screen 1080 high, a popup of 56 has its top at 1080 - 56 - 60 = 964.
    EXPECT_EQ(popup->pos(), QPoint(60, screen.height() - popup->height() - 60));
}

TEST_F(SysTextFormTest, PlacedBesideTheActiveWindow)
{
    struct Case {
        QRect anchor;
        const char* where;
    };
    // The size of a one-line popup without a countdown: 38 + 18 high and 339 + 63 wide.
    const int H = 56, W = 402;
    const int sw = screen.width(), sh = screen.height();
    // Low anchor (height < 3 H): below it, at its left edge.
    {
        // 120 is under 3 * 56 = 168. Without a window frame the popup's top is at 100 + 120 + 15 =
        // 235.
        auto w = workWindow(QRect(100, 100, 300, 120));
        popup->ShowText("x", IDI_HAND, 0, 0, false);
        ASSERT_EQ(popup->AnchorWindow(), w.get());
        const QRect f = w->frameGeometry();
        EXPECT_EQ(popup->pos(), QPoint(f.left(), f.top() + f.height() + 15));
        // A popup that is still visible keeps its place on the next ShowText, so each case hides
        // it to force a new placement.
        popup->hide();
    }
    // Tall anchor: inside its bottom-left corner.
    {
        // 400 is over 168, so the popup goes inside: without a frame at x = 115 and y = 50 + 400 -
        // 56 - 15 = 379.
        auto w = workWindow(QRect(100, 50, 500, 400));
        popup->ShowText("x", IDI_HAND, 0, 0, false);
        const QRect f = w->frameGeometry();
        EXPECT_EQ(popup->pos(), QPoint(f.left() + 15, f.top() + f.height() - H - 15));
        popup->hide();
    }
    // Near the bottom of the screen: above the anchor.
    {
        // Below the anchor the popup would start at sh - 25 and run 31 pixels off the screen, so
        // it moves up to sh - 171.
        auto w = workWindow(QRect(100, sh - 100, 300, 60));
        popup->ShowText("x", IDI_HAND, 0, 0, false);
        const QRect f = w->frameGeometry();
        EXPECT_EQ(popup->pos(), QPoint(f.left(), f.top() - H - 15));
        popup->hide();
    }
    // At the right edge: pulled left to end at the screen edge; never closer than 15 to the left.
    {
        // Starting at sw - 150, a width of 402 would pass the screen edge by 252.
        auto w = workWindow(QRect(sw - 150, 100, 140, 60));
        popup->ShowText("x", IDI_HAND, 0, 0, false);
        EXPECT_EQ(popup->x(), sw - W);
        popup->hide();
    }
    {
        auto w = workWindow(QRect(0, 100, 140, 60));
        popup->ShowText("x", IDI_HAND, 0, 0, false);
        EXPECT_EQ(popup->x(), std::max(15, w->frameGeometry().left()));
        popup->hide();
    }
}

TEST_F(SysTextFormTest, SecondNoticeReplacesTextButKeepsPlaceAndSound)
{
    popup->ShowText("first", IDI_HAND, 0, 0, true);
    const QPoint at = popup->pos();
    // Moving it off its computed place tells a kept position from one that is computed again.
    popup->move(at + QPoint(5, 5));
    popup->ShowText("second<BR>line<BR>three", IDI_ASTERISK, 0, 0, false);
    EXPECT_EQ(popup->FREText->Text(), "second\nline\nthree");
    EXPECT_EQ(popup->pos(), at + QPoint(5, 5));
    EXPECT_EQ(popup->FREText->height(), 57);
    EXPECT_EQ(popup->height(), 57 + 18);
    EXPECT_EQ(sounds, 1);
}

TEST_F(SysTextFormTest, TypedLetterClosesAndReachesTheWorkWindow)
{
    auto w = workWindow(QRect(100, 100, 300, 120));
    popup->ShowText("notice", IDI_HAND, 0, 0, false);
    ASSERT_TRUE(popup->isVisible());
    // The key reaches the popup (it took the focus): it is passed on.
    QTest::keyClick(popup->FREText, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(popup->isVisible());
    // The passed-on key may travel through the event queue, so the queue is emptied before the
    // edit is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->text(), "a");
    EXPECT_EQ(popup->ModalResult(), mrOk);

    // Escape, arrows and function keys close it and are not passed on.
    for (Qt::Key k : {Qt::Key_Escape, Qt::Key_Left, Qt::Key_F5}) {
        popup->ShowText("notice", IDI_HAND, 0, 0, false);
        QTest::keyClick(popup->FREText, k);
        EXPECT_FALSE(popup->isVisible());
        QCoreApplication::processEvents();
        // The one character is the "a" from above; none of the three keys added text.
        EXPECT_EQ(edit->text().size(), 1);
    }
    // A key typed into the work window itself closes the popup and arrives once.
    popup->ShowText("notice", IDI_HAND, 0, 0, false);
    QTest::keyClick(edit, Qt::Key_B);
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(edit->text(), "ab");
}

TEST_F(SysTextFormTest, TypedLetterReachesTheLoginWindowOfAnUnanchoredNotice)
{
    // The login step places its notice at the lower left; the letter typed next still belongs to
    // the login window, not to a main window that does not exist yet.
    auto w = workWindow(QRect(100, 100, 300, 120));
    popup->ShowText("notice", IDI_HAND, 0, 0, true);
    // The receiver of the key is therefore not taken from AnchorWindow(), which is null here.
    ASSERT_EQ(popup->AnchorWindow(), nullptr);
    QTest::keyClick(popup->FREText, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(popup->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->text(), "a");
}

TEST_F(SysTextFormTest, ClickAnywhereClosesIt)
{
    auto w = workWindow(QRect(100, 100, 300, 120));
    popup->ShowText("notice", IDI_HAND, 0, 0, false);
    QTest::mouseClick(popup->Panel, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(popup->isVisible());
    popup->ShowText("notice", IDI_HAND, 0, 0, false);
    QTest::mouseClick(edit, Qt::RightButton);
    EXPECT_FALSE(popup->isVisible());
    // Hidden, it no longer watches the input.
    QTest::keyClick(edit, Qt::Key_C);
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->text(), "c");
}

TEST_F(SysTextFormTest, ClearByNumHidesOnlyItsOwnNotice)
{
    popup->ShowText("x", IDI_HAND, 0, 7, true);
    popup->ClearByNum(3);
    EXPECT_TRUE(popup->isVisible());
    popup->ClearByNum(7);
    EXPECT_FALSE(popup->isVisible());
    // Hiding by number also resets the number to 0, so a later ClearByNum(7) has nothing to match.
    EXPECT_EQ(popup->MessageNumber(), 0);
    EXPECT_EQ(popup->ModalResult(), mrOk);
}

TEST_F(SysTextFormTest, OutsideTextInANoticeStaysText)
{
    // Quoting keeps the tags and the ampersand from being parsed, unlike the plain <BR> that other
    // tests use to break lines.
    popup->ShowText("Объект " + QuoteTagText("<b>A&B</b>") + " не найден", IDI_HAND, 0, 0, true);
    EXPECT_EQ(popup->FREText->Text(), "Объект <b>A&B</b> не найден");
}

TEST_F(SysTextFormTest, CountdownCountsToClose)
{
    // The countdown popup opens modally; drive its timer by hand.
    QTimer::singleShot(0, popup, [this] {
        EXPECT_TRUE(popup->LbCount->isVisible());
        EXPECT_EQ(popup->LbCount->text(), "2");
        // The countdown makes the panel 85 - 63 = 22 pixels wider, and its label starts at 59 +
        // 339 + 5 = 403.
        EXPECT_EQ(popup->Panel->width(), 339 + 85);
        EXPECT_EQ(popup->LbCount->x(), 59 + 339 + 5);
        // With the real timer stopped, only the two calls below count: 2 to 1, then 1 to 0, which
        // closes the popup.
        popup->Timer->stop();
        popup->TimerTimer();
        EXPECT_EQ(popup->LbCount->text(), "1");
        popup->TimerTimer();
    });
    // This call returns only once the popup has closed, so the steps above had to be queued before
    // it.
    popup->ShowText("x", IDI_HAND, 2, 0, true);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->ModalResult(), mrOk);
}

TEST_F(SysTextFormTest, NotificationSoundIsAWaveResource)
{
    QFile f(TFmSysText::SoundFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A RIFF header is a 4-byte tag, a 4-byte size and a 4-byte form type, hence the second read
    // at offset 8.
    const QByteArray head = f.read(12);
    EXPECT_EQ(head.left(4), "RIFF");
    EXPECT_EQ(head.mid(8, 4), "WAVE");
}

TEST_F(SysTextFormTest, DestroyingThePopupClearsTheGlobal)
{
    delete popup;
    EXPECT_EQ(FmSysText, nullptr);
    EXPECT_EQ(TNoticeHost::Instance(), nullptr);
    // TearDown deletes this pointer again, so it must not keep the old address.
    popup = nullptr;
    ShowNotice("Ошибка", IDI_HAND);  // no popup: nothing happens
}

// Code below the widget layer reaches the popup through the registered host.
TEST_F(SysTextFormTest, NoticesFromNonVisualCodeReachThePopup)
{
    EXPECT_EQ(TNoticeHost::Instance(), popup);
    ShowNotice("Произошла ошибка при загрузке списка городов", IDI_HAND);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->FREText->Text(), "Произошла ошибка при загрузке списка городов");
    EXPECT_EQ(sounds, 1);
}

} // namespace
