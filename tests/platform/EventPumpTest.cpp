/*
 * Checks what a window's event pump lets through while the program waits. Posted messages and
 * timer ticks are held, input reaches only the wait window, and painting of other windows goes on.
 * The tests post events, call ProcessWindowEvents with the wait window, and then run the normal
 * event loop, which has to deliver what was held in its old order. The held events are shared by
 * the whole process, so TearDown empties them between tests.
 */
#include "platform/EventPump.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Creates the application object once, before the first test, since the fixture's widgets are
// built before its SetUp runs.
struct QtEnvironment : ::testing::Environment {
    void SetUp() override { TestApp(); }
};
// Registered during static initialization, ahead of the test run; gtest takes ownership of the
// environment.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const QEvent::Type MsgType = QEvent::Type(QEvent::User + 0x0E00);

// A posted window message with data, as the link posts them.
class TMsgEvent : public QEvent {
public:
    TMsgEvent(int w) : QEvent(MsgType), wParam(w) {}
    // Keeps the dynamic type and wParam in a copy. A plain QEvent copy would have the same type
    // number, but the cast in TReceiver::event would then read a member that is not there.
    TMsgEvent* clone() const override { return new TMsgEvent(*this); }
    int wParam;
};

// Records the wParam values in the order of delivery, which is what the ordering test compares.
class TReceiver : public QObject {
public:
    std::vector<int> got;
    bool event(QEvent* ev) override
    {
        if (ev->type() != MsgType)
            return QObject::event(ev);
        got.push_back(static_cast<TMsgEvent*>(ev)->wParam);
        return true;
    }
};

class TPainted : public QWidget {
public:
    int paints = 0;
protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Posts a press and a release at the centre of the widget, (40, 15) for an 80 by 30 button. They
// are posted and not sent, so they stay in the queue until a pump decides about them.
void PostClick(QWidget* w)
{
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(pos);
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, pos, global, Qt::LeftButton,
                                                   Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton,
                                                   Qt::NoButton, Qt::NoModifier));
}

struct EventPumpTest : ::testing::Test {
    void SetUp() override
    {
        waitWindow.resize(100, 40);
        abortButton = new QPushButton(QStringLiteral("x"), &waitWindow);
        abortButton->resize(80, 30);
        waitWindow.show();
        other.resize(100, 40);
        otherButton = new QPushButton(QStringLiteral("y"), &other);
        otherButton->resize(80, 30);
        other.show();
        // Gets the first showing and painting done, so that they don't mix with what a test
        // counts.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        // Anything still held would show up in the next test's HeldCount.
        EventPump::DeliverHeld();
    }
    QWidget waitWindow;
    QPushButton* abortButton = nullptr;
    TPainted other;
    QPushButton* otherButton = nullptr;
};

TEST_F(EventPumpTest, MessagesAreHeldWhileWaitingAndDeliveredInOrderAfterwards)
{
    TReceiver owner;
    QCoreApplication::postEvent(&owner, new TMsgEvent(1));
    QCoreApplication::postEvent(&owner, new TMsgEvent(2));
    EventPump::ProcessWindowEvents(&waitWindow);
    QCoreApplication::postEvent(&owner, new TMsgEvent(3));  // arrives in the middle of the wait
    EventPump::ProcessWindowEvents(&waitWindow);
    EventPump::ProcessWindowEvents(&waitWindow);
    EXPECT_TRUE(owner.got.empty());
    // Three passes hold 1, 2 and 3 once each; the third pass, with nothing new posted, neither
    // delivers nor duplicates them.
    EXPECT_EQ(EventPump::HeldCount(), 3);

    // A message posted after the wait but before the loop ran still comes after the held ones.
    QCoreApplication::postEvent(&owner, new TMsgEvent(4));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.got, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(EventPump::HeldCount(), 0);
}

TEST_F(EventPumpTest, WaitWindowTakesInputOtherWindowsLoseIt)
{
    int abortClicks = 0, otherClicks = 0;
    QObject::connect(abortButton, &QPushButton::clicked, [&] { ++abortClicks; });
    QObject::connect(otherButton, &QPushButton::clicked, [&] { ++otherClicks; });
    PostClick(abortButton);
    PostClick(otherButton);
    EventPump::ProcessWindowEvents(&waitWindow);
    EXPECT_EQ(abortClicks, 1);
    EXPECT_EQ(otherClicks, 0);
    QCoreApplication::processEvents();
    // The click on the other window is dropped and not held, unlike the posted messages.
    EXPECT_EQ(otherClicks, 0) << "input to another window must not arrive after the wait either";
}

TEST_F(EventPumpTest, OtherWindowsStayPaintedAndTheirTimersWait)
{
    const int before = other.paints;
    other.update();
    EventPump::ProcessWindowEvents(&waitWindow);
    EXPECT_GT(other.paints, before);

    int ticks = 0;
    QTimer timer(&other);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    // A zero timer is due on each pass, so five passes would give up to five ticks if they were
    // not held back.
    for (int i = 0; i < 5; ++i)
        EventPump::ProcessWindowEvents(&waitWindow);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(EventPump::HeldCount(), 1);  // one pending tick per timer
    timer.stop();
    timer.setSingleShot(true);
    timer.start(0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // At least one and no exact count, since the held tick may arrive besides the one of the
    // restarted single-shot timer.
    EXPECT_GE(ticks, 1);
}

}  // namespace
