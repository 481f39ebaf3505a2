/*
 * Puts the link into a known state around each test and, once RecordPosted is called, collects its
 * messages in a list under a mutex, so the link may post from another thread while the test reads.
 * Posted returns a copy, and WaitPosted polls such copies.
 */
#include "support/LinkFixture.h"

#include "link/Clientprotocol.h"

#include <chrono>
#include <thread>

void TLinkFixture::SetUp()
{
    TCSocket::Init();
    TCSocket::Settings() = TLinkSettings{};
}

void TLinkFixture::TearDown()
{
    TCSocket::SetMode(smOff, nullptr);
    // Each popped item belongs to the caller, so it is deleted here until null says that none is
    // left.
    while (TRqItem* item = TCSocket::PopChangeItem())
        delete item;
    TCSocket::DeInit();
    // The recording poster holds a pointer to this fixture, so it has to go before the fixture
    // does.
    TCSocket::SetPoster(nullptr);
    TCSocket::SetEndpointSource(nullptr);
    ClearLinkServerName();
}

void TLinkFixture::RecordPosted()
{
    TCSocket::SetPoster([this](TOwnerHandle, unsigned msg, intptr_t w, intptr_t l) {
        std::lock_guard lock(mutex_);
        posted_.push_back({msg, w, l});
    });
}

std::vector<TLinkFixture::TPosted> TLinkFixture::Posted()
{
    std::lock_guard lock(mutex_);
    return posted_;
}

void TLinkFixture::ClearPosted()
{
    std::lock_guard lock(mutex_);
    posted_.clear();
}

bool TLinkFixture::WaitPosted(unsigned msg, int timeoutMs)
{
    // 5000 ms gives 500 looks, 10 ms apart; a timeout under 10 gives none and returns false. An
    // earlier message counts too unless ClearPosted ran.
    for (int i = 0; i < timeoutMs / 10; ++i) {
        for (const TPosted& p : Posted())
            if (p.msg == msg)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void TLinkFixture::PointAt(uint16_t port)
{
    TCSocket::SetEndpointSource([port] { return TLinkEndpoint{QStringLiteral("127.0.0.1"), port}; });
}

std::unique_ptr<TTestServer> StartTestServer(TTsOptions options)
{
    options.port = 0;
    auto server = std::make_unique<TTestServer>(options);
    std::string error;
    if (!server->Start(&error)) {
        ADD_FAILURE() << "the test server did not start: " << error;
        return nullptr;
    }
    return server;
}

std::ostream& operator<<(std::ostream& os, const TSockResult& r)
{
    return os << "TSockResult{type " << r.Type << ", value " << r.Value << ", error " << r.Error.Code << ": \""
              << r.GetText().toStdString() << "\"}";
}
