#pragma once
// A data container in a private configuration folder for the map frame's tests, either filled by
// the test or loaded over loopback from the test server with its demo data.
#include "data/Clientdata.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "link/ClientSocket.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "platform/Exception.h"

#include "TestServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Every exception handed on, shown or only logged.
inline std::vector<QString>& Errors()
{
    static std::vector<QString> errors;
    return errors;
}

class TNoParts : public TCDataParts {
public:
    TDMResources* CreateStyles() override { return nullptr; }
    void FreeStyles(TDMResources*) override {}
    void CreatePopup() override {}
    void FreePopup() override {}
    void InitObd() override {}
    void DeInitObd() override {}
};

class TContainerFixture {
public:
    void Init()
    {
        ASSERT_TRUE(tmp_.isValid());
        qputenv("MIRVALE_CONFIG_DIR", (tmp_.path() + "/config").toUtf8());
        qputenv("XDG_CONFIG_HOME", (tmp_.path() + "/xdg").toUtf8());
        Errors().clear();
        SetExceptionHandlers([](const Exception* e) { Errors().push_back(e ? e->Message() : QString("?")); },
                             [](const Exception* e) { Errors().push_back(e ? e->Message() : QString("?")); });
        TCDataParts::Register(&parts_);
        TCData::Init();
    }
    // Logs in as the administrator on workstation ARM1, loads every table and starts the polling.
    void Serve()
    {
        TCSocket::Settings() = TLinkSettings{};
        TCSocket::SetPoster([](TOwnerHandle, unsigned, intptr_t, intptr_t) {});
        TTsOptions options;
        options.port = 0;
        options.passwords = {{"admin", "123456"}};
        server_ = std::make_unique<TTestServer>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        TCData::IniParam->Server = QStringLiteral("127.0.0.1");
        TCData::IniParam->Port = server_->Port();
        TCData::IniParam->CompName = QStringLiteral("ARM1");
        ASSERT_TRUE(TCSocket::SetMode(smOn, Owner()).IsOK());
        ASSERT_EQ(TCData::TryAuthorisation(QStringLiteral("admin"), QStringLiteral("123456")), QString());
        ASSERT_TRUE(TCData::TryIdentification().IsOK());
        ASSERT_TRUE(TCData::LoadAllTables().IsOK());
        ASSERT_TRUE(TCSocket::SetMode(smPolling, Owner()).IsOK());
    }
    void DeInit()
    {
        if (server_)
            TCSocket::SetMode(smOff, nullptr);
        TCData::DeInit();
        TCDataParts::Register(nullptr);
        SetExceptionHandlers(nullptr, nullptr);
        TCSocket::SetPoster(nullptr);
        if (server_)
            server_->Stop();
        server_.reset();
        qunsetenv("MIRVALE_CONFIG_DIR");
        qunsetenv("XDG_CONFIG_HOME");
    }
    // Applies the arriving changes until done holds or a generous bound passes; wait runs the
    // caller's event loop in between.
    static bool ApplyUntil(const std::function<bool()>& done, const std::function<void()>& wait = {})
    {
        for (int i = 0; i < 1000 && !done(); ++i) {
            if (wait)
                wait();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            TCData::TakeChanges();
        }
        return done();
    }
    TTestServer* Server() const { return server_.get(); }

private:
    TOwnerHandle Owner() { return reinterpret_cast<TOwnerHandle>(this); }
    QTemporaryDir tmp_;
    TNoParts parts_;
    std::unique_ptr<TTestServer> server_;
};
