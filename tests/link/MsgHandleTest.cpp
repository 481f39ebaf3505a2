/*
 * Checks the message window that carries link events from other threads to callbacks on the main
 * thread, and the hooks that receive exceptions. Tests post messages, run the Qt event queue by
 * hand and compare the recorded calls with the expected list. Callbacks and hooks are shared by
 * the whole process, so a test that sets them has to reset them before the next one runs.
 */
#include "link/MsgHandle.h"
#include "support/TestApp.h"

#include "support/TempConfig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// For a lost link a and b hold the reason and the error; for the other kinds they stay 0.
struct Seen {
    int kind;   // 0 changes, 1 lost, 2 show
    int a, b;
    bool operator==(const Seen&) const = default;
};

class MsgHandleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Posted events need a Qt application object, so it must exist before a test creates its
        // window.
        TestCoreApp();
        ASSERT_TRUE(config.IsValid());
        TMsgHandle::OnChangesQueued = [this] { seen.push_back({0, 0, 0}); };
        TMsgHandle::OnLinkLost = [this](int reason, int error) { seen.push_back({1, reason, error}); };
        TMsgHandle::OnShowRunningCopy = [this] { seen.push_back({2, 0, 0}); };
    }
    void TearDown() override
    {
        // The callbacks captured this fixture and would otherwise outlive it, pointing at a
        // destroyed object.
        TMsgHandle::OnChangesQueued = nullptr;
        TMsgHandle::OnLinkLost = nullptr;
        TMsgHandle::OnShowRunningCopy = nullptr;
    }
    TTempConfig config;
    std::vector<Seen> seen;
};

}  // namespace

namespace {

// The hooks are plain functions and cannot capture a test's variables, so they record into
// globals, which each test clears before use.
std::vector<QString> g_handled, g_saved;
void HandleHook(const Exception* e) { g_handled.push_back(e ? e->Message() : QStringLiteral("<null>")); }
void SaveHook(const Exception* e) { g_saved.push_back(e ? e->Message() : QStringLiteral("<null>")); }
void ThrowingHook(const Exception*) { throw std::runtime_error("hook failed"); }

}  // namespace

TEST_F(MsgHandleTest, MessagesFromOtherThreadsArriveInOrderOnTheMainThread)
{
    TMsgHandle handle;
    EXPECT_EQ(FindMessageWindow("MirvaleAutoMessageHandle"), handle.GetMsgHandle());
    const auto mainThread = std::this_thread::get_id();
    std::thread::id handledOn;
    // Replaces the fixture's callback to note the thread as well; it still records, so the order
    // check below holds.
    TMsgHandle::OnChangesQueued = [&] {
        handledOn = std::this_thread::get_id();
        seen.push_back({0, 0, 0});
    };
    std::thread link([&] {
        for (int i = 0; i < 50; ++i) {
            EXPECT_TRUE(PostMessage(handle.GetMsgHandle(), WM_CHANGES_QUEUED, 0, 0));
            // The reason cycles through 1, 2, 3 and the error counts up, which makes each message
            // recognisable: i = 4 gives reason 2 and error 4, expected at seen[9].
            EXPECT_TRUE(PostMessage(handle.GetMsgHandle(), WM_LINK_LOST, i % 3 + 1, i));
        }
        EXPECT_TRUE(PostMessage(handle.GetMsgHandle(), WM_SHOW_RUNNING_COPY, 0, 0));
    });
    // Joined first, so all posts are done and the check for an empty list cannot race with them.
    link.join();
    EXPECT_TRUE(seen.empty());   // nothing runs on the posting thread
    QCoreApplication::sendPostedEvents();
    // 50 pairs plus the final show request make 101.
    ASSERT_EQ(seen.size(), 101u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(seen[2 * i], (Seen{0, 0, 0}));
        EXPECT_EQ(seen[2 * i + 1], (Seen{1, i % 3 + 1, i}));
    }
    EXPECT_EQ(seen.back(), (Seen{2, 0, 0}));
    EXPECT_EQ(handledOn, mainThread);
}

TEST_F(MsgHandleTest, OtherMessagesGoToTheDefaultAndResultIsZero)
{
    TMsgHandle handle;
    // The result starts at 77, so the 0 afterwards proves that the window wrote it even for a
    // message it does not know.
    TMessage m{0x0400, 1, 2, 77};
    handle.WndProc(m);
    EXPECT_EQ(m.Result, 0);
    TMessage lost{WM_LINK_LOST, 2, 0, 5};
    handle.WndProc(lost);
    EXPECT_EQ(lost.Result, 0);
    EXPECT_EQ(seen, (std::vector<Seen>{{1, 2, 0}}));
    TMsgHandle::OnShowRunningCopy = nullptr;   // no main window yet: nothing happens
    TMessage show{WM_SHOW_RUNNING_COPY, 0, 0, 0};
    handle.WndProc(show);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(MsgHandleTest, PostsAfterTheWindowIsGoneAreDropped)
{
    // Kept beyond the window's life to post to a handle that is no longer valid.
    TWindowHandle h;
    {
        TMsgHandle handle;
        h = handle.GetMsgHandle();
        EXPECT_TRUE(PostMessage(h, WM_CHANGES_QUEUED, 0, 0));   // queued, then destroyed with it
    }
    EXPECT_FALSE(PostMessage(h, WM_CHANGES_QUEUED, 0, 0));
    EXPECT_EQ(FindMessageWindow("MirvaleAutoMessageHandle"), nullptr);
    // Runs the queue once more to show that the message accepted earlier went away with its
    // window.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(seen.empty());
}

TEST_F(MsgHandleTest, SecondCopyMayOnlyAskToShowTheRunningOne)
{
    TMsgHandle handle;
    ASSERT_TRUE(ProcessWindowExists(MsgHandleTitle));
    // A thread plays the second copy. Its lost-link message is accepted for sending, yet the
    // receiver drops it, so the sender learns nothing of the refusal.
    std::thread secondCopy([] {
        EXPECT_TRUE(PostMessageToProcess(MsgHandleTitle, WM_LINK_LOST, 1, 104));
        EXPECT_TRUE(PostMessageToProcess(MsgHandleTitle, WM_SHOW_RUNNING_COPY, 0, 0));
    });
    secondCopy.join();
    // Delivery between processes takes an unknown time, so the loop tries up to 200 times and
    // stops at the first recorded call.
    for (int i = 0; i < 200 && seen.empty(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // One more pass, so that a lost-link message let through by mistake would show up too.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<Seen>{{2, 0, 0}}));
}

TEST(ExceptionHooks, CallTheHooksOnlyWhileSet)
{
    g_handled.clear();
    g_saved.clear();
    // Without hooks both calls must simply return.
    HandleExceptionPtr(nullptr);
    SaveExceptionPtr(nullptr);
    EXPECT_FALSE(IsHandleExceptionSet());

    SetExceptionHandlers(&HandleHook, &SaveHook);
    EXPECT_TRUE(IsHandleExceptionSet());
    const Exception e(QString::fromUtf8("Ошибка"));
    HandleExceptionPtr(&e);
    SaveExceptionPtr(nullptr);
    try {
        throw std::runtime_error("std error");
    } catch (...) {
        // A standard exception reaches the hook with its what() text, here "std error".
        SaveExceptionPtr(std::current_exception());
    }
    try {
        throw 42;
    } catch (...) {
        // A thrown int carries no text, so the hook is called with a null pointer and records
        // "<null>".
        HandleExceptionPtr(std::current_exception());
    }
    try {
        throw Exception("own");
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
    SetExceptionHandlers(nullptr, nullptr);
    // The hooks are off again, so these two calls must add nothing to the lists compared below.
    HandleExceptionPtr(&e);
    SaveExceptionPtr(&e);
    EXPECT_FALSE(IsHandleExceptionSet());
    EXPECT_EQ(g_handled, (std::vector<QString>{QString::fromUtf8("Ошибка"), "<null>", "own"}));
    EXPECT_EQ(g_saved, (std::vector<QString>{"<null>", "std error"}));

    // An exception thrown by a hook itself must not leave the wrapper.
    SetExceptionHandlers(&ThrowingHook, &ThrowingHook);
    EXPECT_NO_THROW(HandleExceptionPtr(&e));
    EXPECT_NO_THROW(SaveExceptionPtr(std::exception_ptr()));
    SetExceptionHandlers(nullptr, nullptr);
}

// A handler that raises must not unwind through the event loop; the exception goes to the
// handle hook and later messages are still handled.
TEST_F(MsgHandleTest, HandlerExceptionGoesToTheHookAndTheLoopGoesOn)
{
    g_handled.clear();
    SetExceptionHandlers(&HandleHook, &SaveHook);
    TMsgHandle handle;
    TMsgHandle::OnChangesQueued = [] { throw Exception("bad packet"); };
    // Not an exception object at all: the hook is still called, with null.
    TMsgHandle::OnLinkLost = [](int, int) { throw 7; };
    EXPECT_TRUE(PostMessage(handle.GetMsgHandle(), WM_CHANGES_QUEUED, 0, 0));
    EXPECT_TRUE(PostMessage(handle.GetMsgHandle(), WM_LINK_LOST, 1, 2));
    EXPECT_TRUE(PostMessage(handle.GetMsgHandle(), WM_SHOW_RUNNING_COPY, 0, 0));
    EXPECT_NO_THROW(QCoreApplication::sendPostedEvents());
    SetExceptionHandlers(nullptr, nullptr);
    EXPECT_EQ(g_handled, (std::vector<QString>{"bad packet", "<null>"}));
    // The third message was queued behind the two failing ones and still arrived.
    EXPECT_EQ(seen, (std::vector<Seen>{{2, 0, 0}}));
}
