/*
 * Checks that application log entries reach an event sink and a message window with the right id,
 * severity and text, and that the generated event catalog agrees with the message table. The
 * fixture installs a recording sink; a test opens the log, writes through the global functions,
 * closes the log and then takes the recorded events. Opening and closing add an event of their
 * own, so expected counts include these two. The sink, the log and the message target are shared
 * by the whole process, and the fixture resets them after each test.
 */
#include "link/Applog.h"
#include "support/Text.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records events in order of arrival. Report may be called from two threads at once, so the list
// is touched under the mutex.
class TestSink : public TEventLogSink {
public:
    void Report(const TEventRecord& e) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(e);
    }
    std::vector<TEventRecord> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The list is moved out while the lock is still held, and the sink is left empty.
        return std::move(events);
    }
    std::mutex mutex;
    std::vector<TEventRecord> events;
};

class AppLogTest : public ::testing::Test {
protected:
    void SetUp() override { SetEventLogSink(&sink); }
    void TearDown() override
    {
        // The log is closed before the sink is removed, since closing reports an event. The sink
        // is a member of the test object and must be detached before that object is destroyed.
        DeleteAppLog();
        AppLogSetMessageTarget(nullptr);
        SetEventLogSink(nullptr);
    }
    TestSink sink;
};

}  // namespace

// The top two bits choose the type: 00 success, 01 information, 10 warning, 11 error. For example
// 0x800000C9 starts with binary 10 and is a warning.
TEST(AppLogType, FromTheTwoTopBits)
{
    EXPECT_EQ(TAppLog::EventType(0x00000002), EVENTLOG_SUCCESS);
    EXPECT_EQ(TAppLog::EventType(0x40000001), EVENTLOG_INFORMATION_TYPE);
    EXPECT_EQ(TAppLog::EventType(0x800000C9), EVENTLOG_WARNING_TYPE);
    EXPECT_EQ(TAppLog::EventType(0xC0000067), EVENTLOG_ERROR_TYPE);
    // With the thirty lower bits set the type is still success, so they play no part.
    EXPECT_EQ(TAppLog::EventType(0x3FFFFFFF), EVENTLOG_SUCCESS);
}

TEST_F(AppLogTest, StartAndEndEventsOnceEach)
{
    // Writes before the log is opened or after it is closed leave no event, and a repeated open or
    // close adds none. Four remain: start, exception, network and end.
    WriteAppLog(evException, "lost before the log exists");
    CreateAppLog(AppLogSourceName);
    CreateAppLog(AppLogSourceName);
    WriteAppLog(evException, U("Сбой"));
    WriteAppLog(evNetwork, QString());
    DeleteAppLog();
    DeleteAppLog();
    WriteAppLog(evException, "lost after");
    const auto events = sink.Take();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].Id, 0x40000001u);
    EXPECT_EQ(events[0].Type, EVENTLOG_INFORMATION_TYPE);
    EXPECT_EQ(events[0].Text, U("Начало работы"));
    EXPECT_EQ(events[0].Source, QString("MirvaleAuto"));
    EXPECT_EQ(events[1].Id, 0xC0000066u);
    EXPECT_EQ(events[1].Type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(events[1].Text, U("Сбой"));
    EXPECT_EQ(events[2].Id, 0xC0000067u);
    EXPECT_TRUE(events[2].Text.isEmpty());
    EXPECT_EQ(events[3].Text, U("Конец работы"));
    EXPECT_EQ(events[3].Type, EVENTLOG_INFORMATION_TYPE);
    for (const auto& e : events)
        EXPECT_EQ(e.Category, 0);
}

TEST_F(AppLogTest, BothThreadsReachTheSinkWithTheirSeverity)
{
    CreateAppLog(AppLogSourceName);
    constexpr int N = 200;
    std::thread link([] {
        for (int i = 0; i < N; ++i)
            WriteAppLog(evNetwork, QString::number(i));
    });
    for (int i = 0; i < N; ++i)
        WriteAppLog(evDataStructure, QString::number(i));
    // Joined before the log is closed, so no write can come too late and the count is 2 · 200 + 2
    // = 402.
    link.join();
    DeleteAppLog();
    const auto events = sink.Take();
    ASSERT_EQ(events.size(), size_t(2 * N + 2));
    // Starting from -1 makes 0 the first expected number. The threads may interleave freely, but
    // the events of each one must keep their order, and the separate ids tell them apart.
    int network = 0, warning = 0, lastNetwork = -1, lastWarning = -1;
    for (const auto& e : events) {
        if (e.Id == evNetwork) {
            EXPECT_EQ(e.Type, EVENTLOG_ERROR_TYPE);
            EXPECT_EQ(e.Text.toInt(), lastNetwork + 1);
            lastNetwork = e.Text.toInt();
            ++network;
        } else if (e.Id == evDataStructure) {
            EXPECT_EQ(e.Type, EVENTLOG_WARNING_TYPE);
            EXPECT_EQ(e.Text.toInt(), lastWarning + 1);
            lastWarning = e.Text.toInt();
            ++warning;
        }
    }
    EXPECT_EQ(network, N);
    EXPECT_EQ(warning, N);
}

TEST_F(AppLogTest, MessageTargetGetsACopyOfEveryEvent)
{
    TestCoreApp();
    std::vector<std::pair<unsigned, QString>> got;
    TMessageWindow target("log target", [&](TMessage& m) {
        // The message carries a heap copy of the text that belongs to the receiver: it is copied
        // into a QString first and freed afterwards.
        auto* text = reinterpret_cast<char16_t*>(m.LParam);
        got.emplace_back(unsigned(m.Msg), QString::fromUtf16(text));
        std::free(text);
        // The new entry is already in the list, so a size of 2 means the second message, the one
        // sent as evSuccess; the first and third are evNetwork.
        EXPECT_EQ(uint32_t(m.WParam), m.Msg == WM_APPLOG_EVENT ? uint32_t(got.size() == 2 ? evSuccess
                                                                                           : evNetwork)
                                                                 : 0u);
    });
    AppLogSetMessageTarget(target.Handle());
    WriteAppLog(evNetwork, U("Ошибка"));   // posted even without a log
    WriteAppLog(evSuccess, QString());
    // Messages are posted, not sent, so the target sees none of them until the queue is run here.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(WM_APPLOG_EVENT, U("Ошибка")));
    EXPECT_EQ(got[1], std::make_pair(WM_APPLOG_EVENT, QString()));

    // Both threads may log one shared constant: the text is only read, never reallocated in place.
    static const QString shared = QStringLiteral("Shared text");
    // constData does not detach, so the same address afterwards shows that logging left the shared
    // buffer alone.
    const QChar* const before = shared.constData();
    WriteAppLog(evNetwork, shared);
    EXPECT_EQ(shared.constData(), before);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].second, shared);
}

TEST(EventCatalog, GeneratedFromTheMessageTable)
{
    QFile f(QStringLiteral(MIRVALE_EVENT_CATALOG_FILE));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << MIRVALE_EVENT_CATALOG_FILE;
    const QString text = QString::fromUtf8(f.readAll());
    const std::pair<uint32_t, const char*> entries[] = {
        {0x00000002, "@MIRVALE_TEXT1@"},
        {0x40000001, "@MIRVALE_TEXT1@"},
        {0x800000C9, "Нарушение структуры данных: @MIRVALE_TEXT1@"},
        {0xC0000000, "@MIRVALE_TEXT1@"},
        {0xC0000065, "Ошибка доступа к БД: @MIRVALE_TEXT1@"},
        {0xC0000066, "Непредвиденное исключение: @MIRVALE_TEXT1@"},
        {0xC0000067, "Ошибка сети: @MIRVALE_TEXT1@"},
        {0xC0000068, "Ошибка доступа к файлу @MIRVALE_TEXT1@: @MIRVALE_TEXT2@"},
        {0xC0000069, "Ошибка системы: @MIRVALE_TEXT1@"},
    };
    qsizetype at = 0;
    for (const auto& [id, body] : entries) {
        const QString head = "-- " + QString::fromLatin1(EventMessageId(id)) + "\nSubject: " + U(body) + "\n";
        const qsizetype found = text.indexOf(head);
        // A missing entry gives -1, which is below the initial 0 as well, so one comparison checks
        // both presence and order.
        ASSERT_GE(found, at) << std::hex << id;   // present, ids ascending
        at = found;
        // Split at blank lines from the header on, part 0 is the header and part 1 the message
        // body, which repeats the subject.
        EXPECT_TRUE(text.mid(found).section("\n\n", 1, 1).trimmed() == U(body)) << std::hex << id;
    }
    // Equal to the number of entries above, so the catalog has no additional ones.
    EXPECT_EQ(text.count("\n-- "), 9);
    // The last eight digits are the event id in lower-case hex, after a prefix of 24 digits.
    EXPECT_EQ(EventMessageId(0xC0000066), QByteArray("6d1a3f0c9b2e47d58e4a7c31c0000066"));
}
