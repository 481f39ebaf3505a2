/*
 * Brings up the data container for a test and takes it down again through static state of TCData,
 * TCDataParts and TCSocket, so only one fixture can be active at a time. Init comes before the
 * other steps and needs a matching DeInit, which the destructor does not call. Serve runs the
 * link, server, load and polling steps in the order they depend on.
 */
#include "support/ContainerFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

std::vector<QString>& HandledErrors()
{
    static std::vector<QString> errors;
    return errors;
}

namespace {

void Record(const Exception* e)
{
    HandledErrors().push_back(e ? e->Message() : QStringLiteral("?"));
}

void Ignore(const Exception*) {}

} // namespace

void TContainerFixture::Init(TCDataParts* parts, TRecord record)
{
    config_.emplace();
    ASSERT_TRUE(config_->IsValid());
    HandledErrors().clear();
    SetExceptionHandlers(Record, record == rcShownAndLogged ? Record : Ignore);
    TCDataParts::Register(parts ? parts : &noParts_);
    TCData::Init();
    inited_ = true;
}

void TContainerFixture::DeInit()
{
    // inited_ is set only at the end of Init, so after a failed assertion there the container
    // calls are skipped while hooks and parts are still removed.
    if (inited_) {
        TCSocket::SetMode(smOff, nullptr);
        TCData::DeInit();
    }
    inited_ = false;
    TCDataParts::Register(nullptr);
    SetExceptionHandlers(nullptr, nullptr);
    TCSocket::SetPoster(nullptr);
    if (server_)
        server_->Stop();
    server_.reset();
    config_.reset();
}

void TContainerFixture::QuietLink()
{
    TCSocket::Settings() = TLinkSettings{};
    TCSocket::SetPoster([](TOwnerHandle, unsigned, intptr_t, intptr_t) {});
}

void TContainerFixture::StartServer(TTsOptions options)
{
    options.port = 0;
    if (options.passwords.empty())
        options.passwords = {{"admin", "123456"}};
    server_ = std::make_unique<TTestServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    TCData::IniParam->Server = QStringLiteral("127.0.0.1");
    TCData::IniParam->Port = server_->Port();
    TCData::IniParam->CompName = QStringLiteral("ARM1");
    ASSERT_TRUE(TCSocket::SetMode(smOn, Owner()).IsOK());
}

void TContainerFixture::Load(const char* login, const char* password)
{
    ASSERT_EQ(TCData::TryAuthorisation(QString::fromUtf8(login), QString::fromUtf8(password)), QString());
    ASSERT_TRUE(TCData::TryIdentification().IsOK());
    ASSERT_TRUE(TCData::LoadAllTables().IsOK());
}

void TContainerFixture::StartPolling()
{
    ASSERT_TRUE(TCSocket::SetMode(smPolling, Owner()).IsOK());
}

void TContainerFixture::Serve(TTsOptions options)
{
    QuietLink();
    // A failed ASSERT returns only from the function it stands in; this wrapper makes Serve stop
    // too instead of loading without a server.
    ASSERT_NO_FATAL_FAILURE(StartServer(std::move(options)));
    ASSERT_NO_FATAL_FAILURE(Load());
    StartPolling();
}

bool TContainerFixture::ApplyUntil(const std::function<bool()>& done, const std::function<void()>& wait)
{
    // 2,000 rounds, 10 s of sleeps: a loopback answer takes milliseconds, on a loaded machine more.
    for (int i = 0; i < 2000 && !done(); ++i) {
        if (wait)
            wait();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        TCData::TakeChanges();
    }
    // done is asked once more so that changes applied in the 2,000th round still count; it must
    // bear repeated calls.
    return done();
}
