/*
 * Checks request frames, answer handling, error texts and the bounded socket wait without any
 * server, by filling and answering items by hand. An item starts as an eight-byte header, gathers
 * its body in Stream, receives length and sequence from Prepare and then takes an answer through
 * AcceptAnswer or a locally made one. TError and TSockResult turn the resulting codes into the
 * text a user reads. The server name source is shared state, so the test that sets it ends by
 * setting it back to null.
 */
#include "link/Clientprotocol.h"

#include "common/Gadget.h"
#include "support/Text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes StreamBytes(const TRqItem& item) { return item.Stream.Bytes(); }

TAnswerBody Body(const Bytes& b) { return TAnswerBody(b.data(), b.size()); }

}  // namespace

TEST(RqItemFrame, FreshItemHoldsOnlyTheHeader)
{
    TRqItem item(rqTable, rioCaller);
    EXPECT_EQ(StreamBytes(item), (Bytes{0x5F, 0x10, 0, 0, 0, 0, 0, 0}));
    // The position stands behind the header, so the next write begins the body.
    EXPECT_EQ(item.Stream.Position(), 8);
    EXPECT_EQ(item.Owner, rioCaller);
    EXPECT_EQ(item.State, risQueued);
    EXPECT_EQ(item.AnsCode, 0);
    EXPECT_EQ(item.AnsLength, 0u);
    EXPECT_EQ(item.AnsData, nullptr);
}

TEST(RqItemFrame, PrepareWritesLengthAndSequence)
{
    TRqItem item(rqAuthorisation, rioCaller);
    const uint8_t body[5] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    item.Stream.Write(body, 5);
    // The sequence must be set before Prepare, which copies it into the header.
    item.Sequence = 1;
    item.Prepare();
    EXPECT_EQ(StreamBytes(item), (Bytes{0x5F, 0x03, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00,
                                        0xAA, 0xBB, 0xCC, 0xDD, 0xEE}));
    // Prepare also rewinds the stream, so that reading it for sending starts with the header.
    EXPECT_EQ(item.Stream.Position(), 0);
}

TEST(RqItemFrame, EmptyBodyAndLargeNumbersAreLittleEndian)
{
    TRqItem ping(rqPing, rioLink);
    ping.Sequence = 0xFFFF;
    ping.Prepare();
    EXPECT_EQ(StreamBytes(ping), (Bytes{0x5F, 0x02, 0xFF, 0xFF, 0, 0, 0, 0}));

    TRqItem big(rqUpdateRecord, rioCaller);
    // The length field leaves out the header: of 8 + 0x010203 bytes it records 0x010203, stored as
    // 03 02 01 00.
    big.Stream.SetSize(8 + 0x010203);
    big.Sequence = 0x1234;
    big.Prepare();
    const Bytes& b = big.Stream.Bytes();
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{0x5F, 0x21, 0x34, 0x12, 0x03, 0x02, 0x01, 0x00}));
}

TEST(RqItemFrame, AnswerHeaderDecodes)
{
    // The last four bytes read 0x80000008 with the low byte first. The top bit is set, so the
    // check also shows that the length is unsigned.
    const uint8_t h[8] = {0x5C, 0xF1, 0x02, 0x01, 0x08, 0x00, 0x00, 0x80};
    const TFrameHeader f = ReadFrameHeader(h);
    EXPECT_EQ(f.Marker, 0x5C);
    EXPECT_EQ(f.Code, 0xF1);
    EXPECT_EQ(f.Sequence, 0x0102);
    EXPECT_EQ(f.Length, 0x80000008u);
}

// Both halves are needed: a poll without data is no change packet, and neither is data sent in
// answer to a table request.
TEST(RqItemFrame, DataChangePacketOnlyForPollAnsweredWithData)
{
    TRqItem poll(rqChanges, rioLink);
    poll.AnsCode = anData;
    EXPECT_TRUE(poll.IsDataChangePacket());
    poll.AnsCode = anNoChanges;
    EXPECT_FALSE(poll.IsDataChangePacket());
    TRqItem table(rqTable, rioCaller);
    table.AnsCode = anData;
    EXPECT_FALSE(table.IsDataChangePacket());
}

// One pairing of the item's sequence with the answer's, and the state the item must be left in.
struct SeqCase {
    uint16_t item, answer;
    bool answered;
    uint8_t code;   // answer code left in the item
    bool bodyKept;
};

class SequenceRule : public ::testing::TestWithParam<SeqCase> {};

TEST_P(SequenceRule, AppliesToReceivedAnswer)
{
    const SeqCase c = GetParam();
    TRqItem item(rqPing, rioLink);
    item.Sequence = c.item;
    // Anything but amEarlier ends the wait, including an answer from ahead, which replaces the
    // received code by anLostPacket but keeps the body.
    EXPECT_EQ(item.AcceptAnswer(anOK, c.answer, Body({1, 2, 3})) != amEarlier, c.answered);
    EXPECT_EQ(item.AnsCode, c.code);
    if (c.bodyKept) {
        ASSERT_NE(item.AnsData, nullptr);
        EXPECT_EQ(item.AnsLength, 3u);
        EXPECT_EQ(item.AnsData[2], 3);
    } else {
        EXPECT_EQ(item.AnsData, nullptr);
        EXPECT_EQ(item.AnsLength, 0u);
    }
}

// The distance is answer minus item modulo 65536. Zero is a match, 1 to 0x7FFF is ahead and 0x8000
// to 0xFFFF is behind. For item 0xFFFF and answer 0 it is 1, so ahead; for item 0 and answer
// 0xFFFF it is 0xFFFF, so behind.
INSTANTIATE_TEST_SUITE_P(Cases, SequenceRule, ::testing::Values(
    SeqCase{7, 7, true, anOK, true},                 // equal
    SeqCase{7, 8, true, anLostPacket, true},         // ahead: lost packet, body stays
    SeqCase{7, 6, false, 0, false},                  // behind: dropped
    SeqCase{0xFFFF, 0x0000, true, anLostPacket, true},  // wrap: ahead by one
    SeqCase{0x0000, 0xFFFF, false, 0, false},        // wrap: behind by one
    SeqCase{0, 0x7FFF, true, anLostPacket, true},    // farthest ahead
    SeqCase{0, 0x8000, false, 0, false}));           // half way round counts as behind

TEST(SequenceRule, LaterAnswerReplacesDroppedOne)
{
    TRqItem item(rqTable, rioCaller);
    item.Sequence = 10;
    // A dropped answer leaves no trace, so the item can still take the right one. That one has an
    // empty body and must leave a null pointer, not the earlier two bytes.
    EXPECT_EQ(item.AcceptAnswer(anData, 9, Body({9, 9})), amEarlier);
    EXPECT_EQ(item.AcceptAnswer(anData, 10, TAnswerBody()), amThis);
    EXPECT_EQ(item.AnsCode, anData);
    EXPECT_EQ(item.AnsLength, 0u);
    EXPECT_EQ(item.AnsData, nullptr);
}

TEST(SequenceRule, BadAnswerCarriesError241WithEmptyText)
{
    TRqItem item(rqPing, rioLink);
    // A real answer is stored first, so the steps below also prove that a local answer replaces
    // its code and body.
    item.AcceptAnswer(anOK, 0, Body({5}));
    item.SetBadAnswer();
    EXPECT_EQ(item.AnsCode, 0xF1);
    ASSERT_EQ(item.AnsLength, 8u);
    // The local error has the layout of a server's: code 241 in four bytes, low byte first, then a
    // text length of zero.
    EXPECT_EQ(Bytes(item.AnsData, item.AnsData + 8), (Bytes{0xF1, 0, 0, 0, 0, 0, 0, 0}));
    item.SetLocalAnswer(anNotExchanged);
    EXPECT_EQ(item.AnsCode, 0xFE);
    EXPECT_EQ(item.AnsData, nullptr);
}

TEST(RqErrorText, EveryCodeHasItsText)
{
    // The last four codes have no text of their own. They lie below, between and above the known
    // ones and must all give the same fallback.
    const std::pair<int, const char*> cases[] = {
        {0, ""},
        {1, "Неизвестный запрос"},
        {2, "Сервер не обслуживает клиентов в данный момент"},
        {3, "Неустранимая ошибка в БД"},
        {4, "Несовместимость версий клиента и сервера"},
        {5, "Сотрудник не авторизован сервером"},
        {6, "АРМ с таким названием уже подключен"},
        {16, "Неправильный формат запроса"},
        {17, "Неизвестная таблица"},
        {18, "Неверный логин или пароль"},
        {19, "Название АРМ в БД не зарегистрировано"},
        {32, "Запись блокирована другим АРМ: "},
        {33, "Ошибка проверки на уникальность данных"},
        {81, "Пользователь назначен администратором. Данные успешно сохранены."},
        {240, "Потерян пакет"},
        {241, "Ошибочный ответ сервера"},
        {7, "Неизвестная ошибка"},
        {80, "Неизвестная ошибка"},
        {255, "Неизвестная ошибка"},
        {-1, "Неизвестная ошибка"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_STREQ(GetRqErrorText(code), text) << code;
        EXPECT_EQ(TError(code).GetText(), U(text)) << code;
    }
}

TEST(RqError, OwnTextReplacesFixedOneAndTravelsAs1251)
{
    const TError own(32, U("Запись занята АРМ Склад"));
    EXPECT_EQ(own.GetText(), U("Запись занята АРМ Склад"));
    // Text is stored with one byte per letter, so the six letters of the first word are exactly
    // six bytes.
    EXPECT_EQ(own.Text.substr(0, 6), std::string("\xC7\xE0\xEF\xE8\xF1\xFC"));
    // An empty text counts as none, and the fixed text for the code is used.
    EXPECT_EQ(TError(32, QString()).GetText(), U("Запись блокирована другим АРМ: "));
    EXPECT_EQ(TError(80, QString()).GetText(), U("Неизвестная ошибка"));
    TError copy;
    copy = own;
    EXPECT_EQ(copy.Code, 32);
    EXPECT_EQ(copy.GetText(), own.GetText());
}

namespace {
UnicodeString TestServer() { return U("srv.example"); }
}

TEST(SockResult, TypesAndTexts)
{
    EXPECT_TRUE(TSockResult().IsOK());
    EXPECT_EQ(TSockResult().GetText(), QString());

    // Code 0 makes the result OK whatever text comes with it.
    const TSockResult ok(TReqAnsCode(0), U("что угодно"));
    EXPECT_TRUE(ok.IsOK());
    EXPECT_EQ(ok.Type, rtOK);

    const TSockResult notAuth(5, QString());
    EXPECT_EQ(notAuth.Type, rtError);
    EXPECT_EQ(notAuth.Value, 0);
    EXPECT_EQ(notAuth.GetText(), U("Сотрудник не авторизован сервером"));

    EXPECT_EQ(TSockResult(rtCancel, 0).GetText(), U("Отменено оператором"));
    EXPECT_EQ(TSockResult(rtUnexpected, 0).GetText(), U("Неизвестно"));
    EXPECT_EQ(TSockResult(TError(33, QString())).Type, rtError);
    EXPECT_EQ(TSockResult(TError(0, QString())).Type, rtOK);

    SetServerNameSource(nullptr);
    // Without a source the name is simply empty, and the sentence keeps its trailing blank.
    EXPECT_EQ(TSockResult(rtNoLink, 0).GetText(), U("Нет связи с сервером "));
    SetServerNameSource(&TestServer);
    EXPECT_EQ(TSockResult(rtNoLink, 0).GetText(), U("Нет связи с сервером srv.example"));
    SetServerNameSource(nullptr);
}

TEST(SockResult, LockErrorOnlyForCode32)
{
    EXPECT_TRUE(TSockResult(32, QString()).IsLockError());
    EXPECT_FALSE(TSockResult(33, QString()).IsLockError());
    EXPECT_FALSE(TSockResult(rtNoLink, 0).IsLockError());
}

TEST(SockResult, CopyKeepsEverything)
{
    const TSockResult a(32, U("занято"));
    TSockResult b;
    b = a;
    EXPECT_EQ(b.Type, rtError);
    EXPECT_EQ(b.Error.Code, 32);
    EXPECT_EQ(b.GetText(), U("занято"));
    // Going through a reference makes the next line a self-assignment, which must not lose the
    // text.
    TSockResult& self = b;
    b = self;
    EXPECT_EQ(b.GetText(), U("занято"));
    const TSockResult c(b);
    EXPECT_EQ(c.GetText(), U("занято"));
}

TEST(DisconnectReason, Texts)
{
    EXPECT_EQ(GetDisconnectReasonText(2, 0), U("Сервер закрыл соединение"));
    EXPECT_EQ(GetDisconnectReasonText(3, 0), U("Таймаут соединения с сервером"));
    EXPECT_EQ(GetDisconnectReasonText(0, 0), U("Неизвестная ошибка"));
    // Reason 1 takes its text from the system error number; the other reasons have fixed texts.
    EXPECT_EQ(GetDisconnectReasonText(1, ECONNRESET), GetSysErrorText(ECONNRESET, true));
    EXPECT_FALSE(GetDisconnectReasonText(1, ECONNRESET).isEmpty());
}

TEST(WaitSocket, ReadableWritableAndTimeout)
{
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    // The second argument selects the condition: 1 for readable, 2 for writable. The result is 1
    // when it holds, 0 when the time runs out and -1 on failure.
    EXPECT_EQ(WaitSocket(sv[0], 1, 0), 0);
    EXPECT_EQ(WaitSocket(sv[0], 2, 0), 1);
    ASSERT_EQ(::write(sv[1], "x", 1), 1);
    EXPECT_EQ(WaitSocket(sv[0], 1, 0), 1);
    EXPECT_EQ(WaitSocket(sv[0], 3, 0), 0);
    ::close(sv[0]);
    ::close(sv[1]);
    EXPECT_EQ(WaitSocket(sv[0], 1, 0), -1);
    for (const int kind : {1, 2, 3}) {   // a socket that is none fails at once, never times out
        // Cleared so that an EBADF from an earlier call cannot satisfy the check.
        errno = 0;
        // poll ignores a negative descriptor and would just wait out the time, giving 0, so this
        // case needs its own answer.
        EXPECT_EQ(WaitSocket(-1, kind, 50), -1) << kind;
        EXPECT_EQ(errno, EBADF);
    }
}

// Signals arriving during the wait must not stretch it past its time.
TEST(WaitSocket, SignalsDoNotStretchTheWait)
{
    struct sigaction act{}, old{};
    // The handler does nothing but must exist, because the default action of SIGUSR1 ends the
    // process.
    act.sa_handler = [](int) {};
    sigemptyset(&act.sa_mask);   // no SA_RESTART: poll returns EINTR
    ASSERT_EQ(::sigaction(SIGUSR1, &act, &old), 0);
    int sv[2];
    // Nothing is ever written to the pair, so the wait can end properly only by its 200 ms running
    // out.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    std::atomic<bool> done{false};
    int rc = -2;
    std::chrono::steady_clock::duration took{};
    std::thread waiter([&] {
        const auto start = std::chrono::steady_clock::now();
        rc = WaitSocket(sv[0], 1, 200);
        took = std::chrono::steady_clock::now() - start;
        done = true;
    });
    // signal it every few milliseconds; give up after 5 s, which lets a restarting wait end too
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < giveUp) {
        ::pthread_kill(waiter.native_handle(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Joining comes first: it makes rc and took ready to read, and the handler and sockets must
    // stay in place while the thread may still use them.
    waiter.join();
    ::sigaction(SIGUSR1, &old, nullptr);
    ::close(sv[0]);
    ::close(sv[1]);
    EXPECT_EQ(rc, 0);
    EXPECT_LT(took, std::chrono::seconds(5));   // a wait restarted with the full time never ends
}
