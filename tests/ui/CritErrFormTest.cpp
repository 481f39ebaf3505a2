/*
 * Drives the modal connection-loss dialog through ShowDialog and checks the result it ends with.
 * Show queues an action that runs inside the dialog's own event loop, since ShowDialog does not
 * return before the dialog is closed. Time comes from a test clock: a test moves it with At and
 * then calls OperatorTimerTick itself, so the 30-second count is checked without waiting. The
 * clock, the question function and the parameters hook are global and are reset after each test.
 */
#include "common/FormatREditClass.h"
#include "platform/DateTime.h"
#include "platform/EditDialogs.h"
#include "ui/CritErrForm.h"
#include "support/TestApp.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Dates are counted in days, so a second is 1/86400 of one.
constexpr double Second = 1.0 / 86400;

class CritErrFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        t0 = EncodeDateTime(2026, 12, 26, 10, 0, 0);
        SetTestClock(t0);
    }
    void TearDown() override
    {
        ResetTestClock();
        // The question function and ChangeParameters may hold lambdas that refer to locals of the
        // finished test, so neither may survive it.
        SetQuestionFunction({});
        TFmCritErr::ChangeParameters = nullptr;
    }

    // ShowDialog with `act` run on the open dialog; a dialog still open afterwards ends with 99.
    int Show(const std::function<void(TFmCritErr&)>& act)
    {
        // Queued before ShowDialog blocks, the zero timer fires once the dialog's event loop runs.
        // Capturing by reference works because Show is still waiting at that point.
        QTimer::singleShot(0, [&] {
            TFmCritErr* d = TFmCritErr::Instance();
            ASSERT_NE(d, nullptr);
            act(*d);
            // The instance is looked up again because act may have closed the dialog. The 99
            // differs from mrOk and mrCancel, so a dialog that failed to close by itself fails the
            // comparison.
            if (TFmCritErr::Instance() && TFmCritErr::Instance()->IsModal())
                TFmCritErr::Instance()->SetModalResult(99);
        });
        const int r = TFmCritErr::ShowDialog("Нет связи<BR><b>srv</b>");
        EXPECT_EQ(TFmCritErr::Instance(), nullptr);
        return r;
    }
    // The platform reports the program active once its first window is; from then on the test
    // alone switches the activation.
    static void SettleActivation(TFmCritErr& d)
    {
        // Waiting here keeps a late activation from the platform from restarting the count in the
        // middle of a test.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        QCoreApplication::processEvents();
    }
    // Offsets count from t0, not from the previous call: At(29) followed by At(58) moves the clock
    // by 29 seconds.
    void At(double seconds) { SetTestClock(t0 + seconds * Second); }

    double t0 = 0;
};

TEST_F(CritErrFormTest, ButtonsKeysAndCloseBox)
{
    EXPECT_EQ(Show([](TFmCritErr& d) {
        EXPECT_EQ(d.FREText->toPlainText(), "Нет связи\nsrv");
        EXPECT_EQ(d.BtOK->text(), "Подключиться");
        EXPECT_EQ(d.BtCancel->text(), "Завершить работу");
        EXPECT_EQ(d.BtParams->toolTip(), "Редактировать параметры соединения");
        d.BtOK->click();
    }), mrOk);
    EXPECT_EQ(Show([](TFmCritErr& d) { d.BtCancel->click(); }), mrCancel);
    EXPECT_EQ(Show([](TFmCritErr& d) { d.close(); }), mrCancel);
    EXPECT_EQ(Show([](TFmCritErr& d) { QTest::keyClick(&d, Qt::Key_Escape); }), mrCancel);
    EXPECT_EQ(Show([](TFmCritErr& d) { QTest::keyClick(&d, Qt::Key_Return); }), mrOk);
}

TEST_F(CritErrFormTest, ThirtySecondsWithoutInputReconnect)
{
    EXPECT_EQ(Show([this](TFmCritErr& d) {
        SettleActivation(d);
        // Leaving and returning restarts the count at the current test time, which is why exactly
        // 30000 ms are left.
        d.ApplicationEventsDeactivate();
        d.ApplicationEventsActivate();
        ASSERT_TRUE(d.OperatorTimerEnabled());
        EXPECT_EQ(d.OperatorTimeLeft(), 30000);
        At(29);
        d.OperatorTimerTick();
        QTest::mouseMove(&d, QPoint(100, 60));   // input at 29 s: another 30 s
        // The mouse moved at 29 s, so 58 s is 29 s later and the dialog stays. At 59 s the 30 s
        // are full and the tick itself ends the dialog with mrOk.
        At(58);
        d.OperatorTimerTick();
        EXPECT_TRUE(d.IsModal());
        At(59);
        d.OperatorTimerTick();
    }), mrOk);
}

TEST_F(CritErrFormTest, TheCountRunsOnlyWhileTheProgramIsActive)
{
    EXPECT_EQ(Show([this](TFmCritErr& d) {
        SettleActivation(d);
        d.ApplicationEventsDeactivate();
        EXPECT_FALSE(d.OperatorTimerEnabled());
        QTest::mouseMove(&d, QPoint(80, 50));   // input does not start it
        EXPECT_FALSE(d.OperatorTimerEnabled());
        // Far beyond 30 s, yet a tick while the program is inactive must not reconnect.
        At(120);
        d.OperatorTimerTick();
        EXPECT_TRUE(d.IsModal());
        d.ApplicationEventsActivate();           // back: 30 s anew
        // Counted from the return at 120 s, 149 s is 29 s later, which leaves 1000 ms.
        At(149);
        d.OperatorTimerTick();
        EXPECT_TRUE(d.IsModal());
        EXPECT_EQ(d.OperatorTimeLeft(), 1000);
        d.BtCancel->click();
    }), mrCancel);
}

TEST_F(CritErrFormTest, ParametersButtonAsksAndLeavesTheDialogOpen)
{
    std::vector<bool> calls;
    TFmCritErr::ChangeParameters = [&](bool relink) { calls.push_back(relink); return false; };
    bool answer = false;
    std::vector<QString> asked;
    SetQuestionFunction([&](const UnicodeString& text) {
        asked.push_back(text);
        return answer;
    });
    EXPECT_EQ(Show([&](TFmCritErr& d) {
        // The answer is still false here, so the click asks but does not reach ChangeParameters.
        // The lambda reads answer by reference, so changing it affects the next click.
        d.BtParams->click();
        EXPECT_TRUE(calls.empty());
        answer = true;
        d.BtParams->click();
        EXPECT_TRUE(d.IsModal());
        d.BtOK->click();
    }), mrOk);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "Вы действительно хотите редактировать параметры?");
    // Two questions but one call, and its relink argument is false.
    EXPECT_EQ(calls, std::vector<bool>({false}));
}

} // namespace
