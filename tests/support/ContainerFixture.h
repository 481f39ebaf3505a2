#pragma once
// The data container for one test: a configuration of its own, exception hooks that record what
// they get, the parts of the upper layers (or none), and, when the test asks for it, the test server
// in this process with this workstation (ARM1) connected, logged in, identified and loaded over
// loopback. Used as a member of a test or as a base of a layer's fixture.
#include "data/Clientdata.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "link/ClientSocket.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "support/TempConfig.h"

#include "TestServer.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What the recording hooks got since the last clear, in order ("?" for what was no Exception).
std::vector<QString>& HandledErrors();

// Parts that make nothing: the container without styles, popup and OBD registry.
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
    // Which hook records: the one that shows (HandleExceptionPtr) only, or also the one that only
    // logs (SaveExceptionPtr).
    enum TRecord { rcShown, rcShownAndLogged };

    TContainerFixture() = default;
    TContainerFixture(const TContainerFixture&) = delete;
    TContainerFixture& operator=(const TContainerFixture&) = delete;
    virtual ~TContainerFixture() = default;

    // A fresh configuration, the hooks, the parts (null: TNoParts) registered, and the container made.
    void Init(TCDataParts* parts = nullptr, TRecord record = rcShownAndLogged);
    // The link off, the container released, the parts, hooks and poster removed, the server stopped
    // and the configuration as before Init.
    void DeInit();

    // The link's default settings and a poster that drops what the link posts (no message window).
    void QuietLink();
    // The demo server on a free loopback port and the link switched on to it as ARM1. Without
    // passwords in the options the administrator "admin" / "123456" is the one known login.
    void StartServer(TTsOptions options = {});
    // Log-in, identification and the load of all tables.
    void Load(const char* login = "admin", const char* password = "123456");
    // The change polling.
    void StartPolling();
    // QuietLink, StartServer, Load and StartPolling.
    void Serve(TTsOptions options = {});

    // Applies the arriving changes until done holds or a generous bound passes; wait runs between two
    // looks (a short sleep when empty, or the caller's event loop).
    static bool ApplyUntil(const std::function<bool()>& done, const std::function<void()>& wait = {});

    TTestServer* Server() const { return server_.get(); }
    TTempConfig& Config() { return *config_; }
    TOwnerHandle Owner() { return reinterpret_cast<TOwnerHandle>(this); }

protected:
    std::unique_ptr<TTestServer> server_;

private:
    std::optional<TTempConfig> config_;
    TNoParts noParts_;
    bool inited_ = false;
};
