#include "platform/WindowChannel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class WindowChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(tmp.isValid());
        qputenv("XDG_RUNTIME_DIR", tmp.path().toUtf8());
    }
    void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }

    // Runs the event loop until count messages arrived or the loop has been idle many times.
    void Pump(size_t count)
    {
        for (int i = 0; i < 200 && got.size() < count; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::processEvents();
    }

    QTemporaryDir tmp;
    std::vector<TMessage> got;
};

}  // namespace

TEST_F(WindowChannelTest, OtherProcessMayPostOnlyAcceptedMessages)
{
    TMessageWindow window("Main Handle", [this](TMessage& m) { got.push_back(m); });
    TWindowChannel channel(&window, {0x0E02});
    ASSERT_TRUE(channel.IsListening());
    const QString path = WindowChannelPath("Main Handle");
    EXPECT_TRUE(path.startsWith(tmp.path() + "/MirvaleAuto/"));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(tmp.path() + "/MirvaleAuto").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_TRUE(ProcessWindowExists("Main Handle"));
    EXPECT_FALSE(ProcessWindowExists("Other"));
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
    ASSERT_EQ(::send(fd, "abc", 3, 0), 3);   // a part of a record, then silence
    EXPECT_TRUE(PostMessageToProcess("H", 5, 1, 2));
    Pump(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].WParam, 1);
    ::close(fd);
    Pump(2);
    EXPECT_EQ(got.size(), 1u);   // the cut record is dropped
}
