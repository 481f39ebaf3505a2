// A request of the operator waiting on the link: the progress window works, nothing else runs,
// and the link's messages arrive in order once the wait is over.
#include "link/Clientrequest.h"
#include "ui/SplashWnd.h"

#include "support/LinkFixture.h"
#include "support/ScriptPeer.h"
#include "support/TestApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct QtEnvironment : ::testing::Environment {
    void SetUp() override { TestApp(); }
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The program's hidden message window, recording what reaches it.
struct TRecordingWindow {
    std::vector<std::pair<unsigned, intptr_t>> got;
    TMessageWindow window{QStringLiteral("test"), [this](TMessage& m) { got.push_back({m.Msg, m.WParam}); }};
};

void PostClick(QWidget* w)
{
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(pos);
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, pos, global, Qt::LeftButton,
                                                   Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton,
                                                   Qt::NoButton, Qt::NoModifier));
}

struct SplashWaitTest : TLinkFixture {
    void SetUp() override
    {
        SplashWnd = new TSplashWnd;
        TLinkFixture::SetUp();
    }
    void TearDown() override
    {
        TLinkFixture::TearDown();
        delete SplashWnd;
        SplashWnd = nullptr;
        QCoreApplication::processEvents();
    }
    void Start(TScriptPeer& peer, TCSocketMode mode)
    {
        PointAt(peer.Port());
        ASSERT_TRUE(TCSocket::SetMode(mode, messages.window.Handle()).IsOK());
    }
    TRecordingWindow messages;
};

TEST_F(SplashWaitTest, LinkMessagesWaitForTheEndOfTheRequest)
{
    // Every poll brings changes; the key request takes a while to be answered.
    TScriptPeer peer([](const TFrame& f) {
        if (f.code == 17)
            return TReply{TScriptPeer::Answer(0x90, f.seq)};
        TReply r{TScriptPeer::Answer(f.code == 32 ? 0xA0 : 0xF0, f.seq, {7, 0, 0, 0})};
        r.delayMs = f.code == 32 ? 600 : 0;
        return r;
    });
    Start(peer, smPolling);
    QPushButton other(QStringLiteral("other"));
    other.show();
    int otherClicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++otherClicks; });
    PostClick(&other);
    // The change message is posted before the request starts and must still wait for its end.
    for (int i = 0; i < 300 && TCSocket::ChangesQueue->Empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(TCSocket::ChangesQueue->Empty());

    int key = 0;
    ASSERT_TRUE(TCRequest::RequestNewKey(TTblId(30), key).IsOK());
    EXPECT_EQ(key, 7);
    EXPECT_TRUE(messages.got.empty()) << "nothing of the link ran inside the wait";
    EXPECT_EQ(otherClicks, 0);

    // Changes queue one at a time: the first answer is not taken, so one message is all there is.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.got.size(), 1u);
    EXPECT_EQ(messages.got[0].first, WM_CHANGES_QUEUED);
    EXPECT_EQ(otherClicks, 0);

    // The loss comes after the queued change message, in order.
    messages.got.clear();
    delete TCSocket::PopChangeItem();
    peer.SetHandler([](const TFrame& f) {
        if (f.code == 32)
            return TReply{{}, true, false, 300};  // no answer: the server goes away
        TReply r = TScriptPeer::Default(f);
        if (f.code == 17)
            r.bytes = TScriptPeer::Answer(0x90, f.seq);
        return r;
    });
    for (int i = 0; i < 100 && TCSocket::ChangesQueue->Empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(TCRequest::RequestNewKey(TTblId(30), key).Type, rtNoLink);
    EXPECT_TRUE(messages.got.empty());
    // The loss message is posted as the link thread ends, which may be just after the caller returns.
    for (int i = 0; i < 200 && messages.got.size() < 2; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(messages.got.size(), 2u);
    EXPECT_EQ(messages.got[0].first, WM_CHANGES_QUEUED);
    EXPECT_EQ(messages.got[1].first, WM_LINK_LOST);
    EXPECT_EQ(messages.got[1].second, 2);
}

TEST_F(SplashWaitTest, AbortButtonWorksDuringTheWait)
{
    TScriptPeer peer([](const TFrame& f) {
        TReply r{TScriptPeer::Answer(f.code == 32 ? 0xA0 : 0xF0, f.seq, {7, 0, 0, 0})};
        r.delayMs = f.code == 32 ? 400 : 0;
        return r;
    });
    Start(peer, smOn);
    // The request shows its text without the button; show the button as an abortable operation would.
    TSplash outer(QStringLiteral("x"), sfAbortButton);
    PostClick(SplashWnd->AbortButton());
    int key = 0;
    const TSockResult r = TCRequest::RequestNewKey(TTblId(30), key);
    EXPECT_EQ(r.Type, rtCancel);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(SplashWnd->Text(), QString::fromUtf8("Отмена операции..."));
}

}  // namespace
