/*
 * Exercises posting messages to a window found by its title, from outside over a Unix domain
 * socket and inside the process through PostMessage. A TWindowChannel listens on a socket whose
 * path comes from the title and passes on just the message numbers it was given. Window handlers
 * append to got, and delivery runs through the event loop, so a test posts first, then calls Pump,
 * then inspects got. Raw sockets stage what the channel classes would not do themselves: a stale
 * socket file, a cut record and a listener that never accepts.
 */
#include "platform/WindowChannel.h"
#include "support/TempConfig.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

class WindowChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestCoreApp();
        ASSERT_TRUE(tmp.IsValid());
    }

    // Runs the event loop until count messages arrived or the loop has been idle many times.
    void Pump(size_t count)
    {
        // The round limit turns a message that never comes into a failed size check instead of a
        // hang.
        for (int i = 0; i < 200 && got.size() < count; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // One more pass after the count is reached picks up a surplus message already waiting, so
        // the size checks also catch too many.
        QCoreApplication::processEvents();
    }

    TTempConfig tmp;
    std::vector<TMessage> got;
};

}  // namespace

TEST_F(WindowChannelTest, OtherProcessMayPostOnlyAcceptedMessages)
{
    TMessageWindow window("Main Handle", [this](TMessage& m) { got.push_back(m); });
    TWindowChannel channel(&window, {0x0E02});
    ASSERT_TRUE(channel.IsListening());
    const QString path = WindowChannelPath("Main Handle");
    EXPECT_TRUE(path.startsWith(tmp.RuntimeFolder() + "/MirvaleAuto/"));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(tmp.RuntimeFolder() + "/MirvaleAuto").constData(), &st), 0);
    // Only the owner may enter the folder, which keeps other users away from the sockets in it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_TRUE(ProcessWindowExists("Main Handle"));
    EXPECT_FALSE(ProcessWindowExists("Other"));
    // The thread stands in for the other process. It is joined before Pump, so both posts must
    // succeed while the receiver is not yet handling events; true means sent, not accepted.
    std::thread other([] {
        EXPECT_TRUE(PostMessageToProcess("Main Handle", 0x0E01, 2, 0));   // refused by the window
        EXPECT_TRUE(PostMessageToProcess("Main Handle", 0x0E02, 7, -1));
    });
    other.join();
    Pump(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Msg, 0x0E02u);
    EXPECT_EQ(got[0].WParam, 7);
    EXPECT_EQ(got[0].LParam, -1);
    EXPECT_FALSE(PostMessageToProcess("Other", 0x0E02, 0, 0));
}

TEST_F(WindowChannelTest, LiveListenerKeepsTheTitleStaleSocketIsTakenOver)
{
    TMessageWindow first("Handle", [this](TMessage& m) { got.push_back(m); });
    {
        TWindowChannel a(&first, {1});
        ASSERT_TRUE(a.IsListening());
        TMessageWindow second("Handle", nullptr);
        // A second channel for a title in use must stay silent rather than take the socket from
        // the living one.
        TWindowChannel b(&second, {1});
        EXPECT_FALSE(b.IsListening());
    }
    EXPECT_FALSE(ProcessWindowExists("Handle"));

    // a socket file nobody listens on, as a crashed copy leaves it
    const QString path = WindowChannelPath("Handle");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, QFile::encodeName(path).constData());
    // bind creates the socket file and fails if the path exists, so this also shows that the
    // closed channel removed its own. Without a listen call, connections to it are refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
    TWindowChannel c(&first, {1});
    EXPECT_TRUE(c.IsListening());
    EXPECT_TRUE(PostMessageToProcess("Handle", 1, 0, 0));
    Pump(1);
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(WindowChannelTest, IncompleteSenderDoesNotBlock)
{
    TMessageWindow window("H", [this](TMessage& m) { got.push_back(m); });
    TWindowChannel channel(&window, {5});
    ASSERT_TRUE(channel.IsListening());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, QFile::encodeName(WindowChannelPath("H")).constData());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The connection stays open with its record unfinished, so the post below must be served over
    // a second connection while this one is still waiting.
    ASSERT_EQ(::send(fd, "abc", 3, 0), 3);   // a part of a record, then silence
    EXPECT_TRUE(PostMessageToProcess("H", 5, 1, 2));
    Pump(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].WParam, 1);
    ::close(fd);
    // Waits for a second message that must not come, giving the channel time to notice the closed
    // connection.
    Pump(2);
    EXPECT_EQ(got.size(), 1u);   // the cut record is dropped
}

// Numbers at the top of the range must not turn into the event loop's own event types
// (0xFC2C would be Quit, 0xFC4C DeferredDelete, 0xFFFF past the user range).
TEST_F(WindowChannelTest, EveryMessageNumberArrivesInOrder)
{
    TMessageWindow window("Numbers", [this](TMessage& m) { got.push_back(m); });
    const std::vector<unsigned> numbers = {0xFC2C, 0x0E00, 0xFC4C, 0xFFFF, 0x8001, 0xFC18, 0};
    auto postAll = [&] {
        for (size_t i = 0; i < numbers.size(); ++i)
            EXPECT_TRUE(PostMessage(window.Handle(), numbers[i], intptr_t(i), -intptr_t(i)));
    };
    // Both ways of posting must keep the order. All seven messages are posted before Pump starts,
    // and each carries its index in WParam and the negated index in LParam, so a swapped or lost
    // one shows.
    for (const bool fromOtherThread : {true, false}) {
        got.clear();
        if (fromOtherThread)
            std::thread(postAll).join();
        else
            postAll();
        Pump(numbers.size());
        ASSERT_EQ(got.size(), numbers.size()) << fromOtherThread;
        for (size_t i = 0; i < numbers.size(); ++i) {
            EXPECT_EQ(got[i].Msg, numbers[i]) << fromOtherThread;
            EXPECT_EQ(got[i].WParam, intptr_t(i));
            EXPECT_EQ(got[i].LParam, -intptr_t(i));
        }
    }
    // One past 0xFFFF, the highest number accepted above, is refused at the call.
    EXPECT_FALSE(PostMessage(window.Handle(), 0x10000, 0, 0));
}

// A running copy that takes no connections (hung, its backlog full) must not stall a second copy.
TEST_F(WindowChannelTest, ListenerThatTakesNoConnectionsDoesNotBlockTheCaller)
{
    const QString path = WindowChannelPath("Stuck");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, QFile::encodeName(path).constData());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> queued;   // fill the backlog; nobody accepts
    for (int i = 0; i < 64; ++i) {
        // Non-blocking, so that connect fails at once when the queue is full, which ends the loop,
        // instead of hanging the test itself.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            break;
        }
        queued.push_back(fd);
    }
    // The calls run on their own thread so that this one can time them and still close the
    // listener if they hang.
    auto calls = std::async(std::launch::async, [] {
        return std::make_pair(ProcessWindowExists("Stuck"), PostMessageToProcess("Stuck", 1, 0, 0));
    });
    const bool returned = calls.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    ::close(listener);   // releases a blocked connect, so a failing run still ends
    EXPECT_TRUE(returned);
    const auto [exists, posted] = calls.get();
    // A full queue still proves that a copy is running, so the window counts as existing, but the
    // message could not be handed over and the post reports false.
    EXPECT_TRUE(exists);
    EXPECT_FALSE(posted);
    for (int fd : queued)
        ::close(fd);
}
