#pragma once
// The edit dialogs and lists against the in-process test server: the data container with the
// windows' parts, logged in and loaded as workstation ARM1; notices, questions and handed-on
// exceptions recorded; every request frame kept; a second session as a raw protocol client.
#include "domain/Kladr.h"
#include "platform/EditDialogs.h"
#include "platform/Notice.h"
#include "ui/DataParts.h"

#include "TsClient.h"
#include "TsFaults.h"
#include "support/ContainerFixture.h"
#include "support/Hex.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using TBytes = std::vector<uint8_t>;

struct TNotice {
    QString text;
    int icon;
};

class TNoticeRecorder : public TNoticeHost {
public:
    void ShowText(const UnicodeString& text, int icon, int, int, bool) override
    {
        Notices.push_back({text, icon});
    }
    std::vector<TNotice> Notices;
};

// Little-endian int32, as the wire carries it.
inline TBytes Le32(int32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
}
inline TBytes Cat(std::initializer_list<TBytes> parts)
{
    TBytes out;
    for (const TBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline TBytes Cp(const char* utf8)
{
    const std::string s = TsCp(utf8);
    return TBytes(s.begin(), s.end());
}

// Runs `act` on the modal dialog of class D as soon as it is shown.
template <class D, class F> void WhenShown(F act)
{
    QTimer::singleShot(0, qApp, [act] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        act(d);
    });
}

class EditFixture : public ::testing::Test, protected TContainerFixture {
protected:
    void SetUp() override
    {
        TestApp();
        RegisterDataParts();
        ASSERT_NO_FATAL_FAILURE(Init(TCDataParts::Instance(), rcShown));
        QuietLink();
        TCData::TblDKladr->SetFolder(QStringLiteral(MIRVALE_DEMO_KLADR_DIR "/"));
        TNoticeHost::Register(&notices_);
        SetQuestionFunction([this](const UnicodeString& text) {
            Questions.push_back(text);
            if (Answers.empty())
                return false;
            bool a = Answers.front();
            Answers.pop_front();
            return a;
        });
    }
    void TearDown() override
    {
        TCSocket::SetMode(smOff, nullptr);
        SetQuestionFunction(nullptr);
        TNoticeHost::Unregister(&notices_);
        DeInit();
    }

    // Starts the server and logs in as `login` on ARM1 with all tables loaded.
    void Connect(const char* login = "admin", const char* password = "123456", bool operators = true)
    {
        TTsOptions options;
        options.keepFrames = true;
        options.demoOptions.operators = operators;
        options.passwords = {{"admin", "123456"}, {"system", "system"}, {"operator", "qwerty"}};
        ASSERT_NO_FATAL_FAILURE(StartServer(options));
        if (!operators)
            return;
        ASSERT_NO_FATAL_FAILURE(Load(login, password));
        ASSERT_NO_FATAL_FAILURE(StartPolling());
        server_->ClearReceivedFrames();
    }

    // A second workstation, logged in and identified.
    std::unique_ptr<TTsClient> SecondSession(const char* login = "admin", const char* password = "123456")
    {
        auto c = std::make_unique<TTsClient>(server_->Port());
        EXPECT_TRUE(c->Open(login, password, "ARM2"));
        return c;
    }

    // The bodies of the frames of one request code that this workstation sent since the last clear.
    std::vector<TBytes> Sent(uint8_t code) const
    {
        std::vector<TBytes> out;
        for (const TTsFrame& f : server_->ReceivedFrames())
            if (f.code == code && f.session == mySession_)
                out.push_back(f.body);
        return out;
    }
    // The bodies of the update requests (33) of one table, in the order sent.
    std::vector<TBytes> Updates(uint8_t table) const
    {
        std::vector<TBytes> out;
        for (const TBytes& b : Sent(33))
            if (!b.empty() && b[0] == table)
                out.push_back(b);
        return out;
    }
    // Request codes this workstation sent, polls (17) and pings (2) left out.
    std::vector<int> SentCodes() const
    {
        std::vector<int> out;
        for (const TTsFrame& f : server_->ReceivedFrames())
            if (f.session == mySession_ && f.code != 17 && f.code != 2)
                out.push_back(f.code);
        return out;
    }

    const std::vector<TNotice>& Notices() const { return notices_.Notices; }
    void ClearRecorded()
    {
        notices_.Notices.clear();
        Questions.clear();
        HandledErrors().clear();
        server_->ClearReceivedFrames();
    }

    // Renders the window offscreen into the build folder, for a look at it.
    static void Render(QWidget* w, const char* name)
    {
        w->show();
        QImage image(w->size(), QImage::Format_ARGB32);
        w->render(&image);
        image.save(QString::fromUtf8(name) + QStringLiteral(".png"));
        w->hide();
    }

    std::deque<bool> Answers;
    std::vector<QString> Questions;
    int mySession_ = 1; // the first connection the server accepted

private:
    TNoticeRecorder notices_;
};
