/*
 * Checks the requests that need no table object, comparing the exact bytes sent and what the
 * caller's variables hold afterwards. A test builds its own scripted peer, calls Start() to open
 * the link to it, makes a request and then looks up the sent frame with Last(). Results come back
 * through reference arguments, so tests preset them with a marker value and expect it to survive a
 * refusal, a short answer, a missing link or an abort. Frames have an 8-byte head, with the
 * sequence number in bytes 2 and 3 and the body length from byte 4.
 */
#include "link/Clientrequest.h"

#include "support/ScriptPeer.h"
#include "platform/Splash.h"

#include "support/Hex.h"
#include "support/LinkFixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

// The closing NUL is left out, since texts in the frames carry their length in front instead.
TBytes Ascii(const char* text) { return TBytes(text, text + std::strlen(text)); }

class RequestTest : public TLinkFixture {
protected:
    void SetUp() override
    {
        TLinkFixture::SetUp();
        RecordPosted();
    }
    // Must come before the first request: it takes the peer's port and switches the link on. A
    // test that leaves it out runs without a link.
    void Start(TScriptPeer& peer)
    {
        PointAt(peer.Port());
        ASSERT_TRUE(TCSocket::SetMode(smOn, reinterpret_cast<TOwnerHandle>(this)).IsOK());
    }
    // The last frame with the given code, its sequence number zeroed.
    static TBytes Last(TScriptPeer& peer, uint8_t code)
    {
        // Searches a copy from the newest frame backwards, so pings sent in between do not matter.
        // The sequence number depends on what was sent earlier; with it zeroed, the expected bytes
        // can be written as constants. An empty result means that no such frame was sent.
        const auto frames = peer.Frames();
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->code == code) {
                TBytes raw = it->raw;
                raw[2] = raw[3] = 0;
                return raw;
            }
        return {};
    }
};

TEST_F(RequestTest, PingsCarryTheirFrames)
{
    TScriptPeer peer;
    Start(peer);
    EXPECT_TRUE(TCRequest::RequestFirstPing().IsOK());
    // The body length 8 is a four-byte text length, 4, plus four characters. The ordinary ping
    // below has no body at all.
    EXPECT_EQ(Last(peer, 1), Hex("5F 01 00 00 08 00 00 00 04 00 00 00 30 2E 38 33"));
    EXPECT_TRUE(TCRequest::RequestPing().IsOK());
    EXPECT_EQ(Last(peer, 2), Hex("5F 02 00 00 00 00 00 00"));
}

// The login answer is a four-byte operator number, 0x0C = 12, and one flag byte for admin. The
// request's length 0x2D = 45 is 4 + 5 for the login and 4 + 32 for the digest, the upper-case
// hexadecimal MD5 of the password. Identification sends the operator number back with the computer
// name: 4 + 4 + 4 = 12 bytes.
TEST_F(RequestTest, LoginSendsTheDigestAndReadsOperator)
{
    TScriptPeer peer([](const TFrame& f) {
        if (f.code == 3)
            return TReply{TScriptPeer::Answer(0x83, f.seq, Hex("0C 00 00 00 01"))};
        if (f.code == 4)
            return TReply{TScriptPeer::Answer(0x84, f.seq, Hex("03 00 00 00"))};
        return TScriptPeer::Default(f);
    });
    Start(peer);
    int op = 0;
    bool admin = false;
    ASSERT_TRUE(TCRequest::RequestAuthorisation(QStringLiteral("admin"), QStringLiteral("123456"), op, admin).IsOK());
    EXPECT_EQ(op, 12);
    EXPECT_TRUE(admin);
    TBytes login = Hex("5F 03 00 00 2D 00 00 00 05 00 00 00 61 64 6D 69 6E 20 00 00 00");
    const TBytes digest = Ascii("E10ADC3949BA59ABBE56E057F20F883E");
    login.insert(login.end(), digest.begin(), digest.end());
    EXPECT_EQ(Last(peer, 3), login);

    int comp = 0;
    ASSERT_TRUE(TCRequest::RequestIdentification(12, QStringLiteral("ARM1"), comp).IsOK());
    EXPECT_EQ(comp, 3);
    EXPECT_EQ(Last(peer, 4), Hex("5F 04 00 00 0C 00 00 00 0C 00 00 00 04 00 00 00 41 52 4D 31"));
}

TEST_F(RequestTest, LoginRefusalsLeaveTheCallerAlone)
{
    // Code 1 is the client's own refusal, before anything is sent; 18 is 0x12 from the server's
    // error body. Code 241 covers answers shorter than the five bytes needed, even when the
    // operator number itself is complete. A null text means that the wording is not checked.
    struct {
        const char* name;
        const char* login;
        const char* password;
        TBytes answerBody;
        uint8_t answerCode;
        int code;
        const char* text;
    } cases[] = {
        {"empty password", "admin", "", {}, 0x83, 1, "Пустой логин или пароль!"},
        {"empty login", "", "123456", {}, 0x83, 1, "Пустой логин или пароль!"},
        {"refused", "admin", "bad", Hex("12 00 00 00 00 00 00 00"), 0xF1, 18, nullptr},
        {"short answer", "admin", "123456", Hex("0C 00"), 0x83, 241, "Ошибочный ответ сервера"},
        {"code without the flag", "admin", "123456", Hex("0C 00 00 00"), 0x83, 241, "Ошибочный ответ сервера"},
    };
    for (const auto& c : cases) {
        TScriptPeer peer([&c](const TFrame& f) {
            return f.code == 3 ? TReply{TScriptPeer::Answer(c.answerCode, f.seq, c.answerBody)}
                               : TScriptPeer::Default(f);
        });
        Start(peer);
        // Any change to this marker would show that a failed login had touched the caller's
        // operator number.
        int op = 77;
        bool admin = false;
        const TSockResult r = TCRequest::RequestAuthorisation(QString::fromUtf8(c.login),
                                                              QString::fromUtf8(c.password), op, admin);
        EXPECT_EQ(r.Type, rtError) << c.name;
        EXPECT_EQ(r.Error.Code, c.code) << c.name;
        if (c.text) {
            EXPECT_EQ(r.GetText(), QString::fromUtf8(c.text)) << c.name;
        }
        EXPECT_EQ(op, 77) << c.name;
        if (c.code == 1) {
            EXPECT_TRUE(Last(peer, 3).empty()) << "nothing is sent: " << c.name;
        }
        // The peer ends with this round, so the link to it is switched off first and the next
        // round can connect to a new one.
        TCSocket::SetMode(smOff, nullptr);
    }
}

TEST_F(RequestTest, NewKeyOnlyWhenTheAnswerHoldsOne)
{
    // The handler holds a reference to this body, so clearing it below changes the next answer
    // without a new peer. 0x39 is 57; the table number 30 travels as the single byte 1E.
    TBytes body = Hex("39 00 00 00");
    TScriptPeer peer([&body](const TFrame& f) {
        return f.code == 32 ? TReply{TScriptPeer::Answer(0xA0, f.seq, body)} : TScriptPeer::Default(f);
    });
    Start(peer);
    int key = 5;
    EXPECT_TRUE(TCRequest::RequestNewKey(TTblId(30), key).IsOK());
    EXPECT_EQ(key, 57);
    EXPECT_EQ(Last(peer, 32), Hex("5F 20 00 00 01 00 00 00 1E"));
    body.clear();
    key = 5;
    EXPECT_TRUE(TCRequest::RequestNewKey(TTblId(31), key).IsOK());
    EXPECT_EQ(key, 5);
}

// Start() is not called, so the request returns rtNoLink and leaves the key alone. The text is
// compared by its beginning because more follows it.
TEST_F(RequestTest, NoLinkAnswersAtOnce)
{
    int key = 5;
    const TSockResult r = TCRequest::RequestNewKey(TTblId(30), key);
    EXPECT_EQ(r.Type, rtNoLink);
    EXPECT_EQ(key, 5);
    EXPECT_TRUE(r.GetText().startsWith(QString::fromUtf8("Нет связи с сервером ")));
}

// A progress window whose operator presses abort at once.
class TAbortingHost : public TProgressHost {
public:
    void Show(const UnicodeString& text, int) override { shown.push_back(text); }
    void Hide() override {}
    void SetProgress(int) override {}
    // True on the third call alone: checks is compared before it is increased, so the calls see 0,
    // 1 and 2. The request must therefore ask at least three times before it can be cancelled.
    bool CheckAbort(TCheckAbortOption) override { return checks++ == 2; }
    std::vector<UnicodeString> shown;
    int checks = 0;
};

TEST_F(RequestTest, OperatorAbortWinsOverALateAnswer)
{
    TScriptPeer peer([](const TFrame& f) {
        TReply r{TScriptPeer::Answer(f.code == 32 ? 0xA0 : 0xF0, f.seq, Hex("39 00 00 00"))};
        // The key answer is held for 300 ms to leave time for the third abort check; other
        // requests are answered without delay.
        r.delayMs = f.code == 32 ? 300 : 0;
        return r;
    });
    Start(peer);
    TAbortingHost host;
    // Registered after Start(), so nothing done while connecting counts towards the three checks,
    // and unregistered right after the request because the host is a local object.
    TProgressHost::Register(&host);
    int key = 5;
    const TSockResult r = TCRequest::RequestNewKey(TTblId(30), key);
    TProgressHost::Unregister(&host);
    EXPECT_EQ(r.Type, rtCancel);
    EXPECT_EQ(r.GetText(), QString::fromUtf8("Отменено оператором"));
    EXPECT_EQ(key, 5);
    ASSERT_GE(host.shown.size(), 2u);
    EXPECT_EQ(host.shown.front(), QString::fromUtf8("Подготовка данных..."));
    EXPECT_EQ(host.shown.back(), QString::fromUtf8("Отмена операции..."));
    // The link is still in step: the next request gets its own answer.
    EXPECT_TRUE(TCRequest::RequestPing().IsOK());
}

}  // namespace
