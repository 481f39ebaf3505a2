// What the login leaves behind: no block freed on the calling thread may still hold the password's digest.
// The check replaces the global allocation functions of this test program, so it has a program of its own.
#include "link/Clientrequest.h"

#include "support/ScriptPeer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace {

// Digest of "123456" as it travels.
constexpr char Digest[] = "E10ADC3949BA59ABBE56E057F20F883E";
thread_local bool g_watching = false;
thread_local int g_found = 0;

void Inspect(void* p)
{
    if (!g_watching || !p)
        return;
    const size_t size = malloc_usable_size(p);
    if (memmem(p, size, Digest, sizeof Digest - 1))
        ++g_found;
}

}  // namespace

void* operator new(size_t size)
{
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept
{
    Inspect(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, size_t) noexcept { ::operator delete(p); }

namespace {

TEST(LoginWipe, NoFreedBlockHoldsTheDigest)
{
    TCSocket::Init();
    TCSocket::SetPoster([](TOwnerHandle, unsigned, intptr_t, intptr_t) {});
    TScriptPeer peer([](const TFrame& f) {
        if (f.code == 3)
            return TReply{TScriptPeer::Answer(0x83, f.seq, {12, 0, 0, 0, 1})};
        return TScriptPeer::Default(f);
    });
    const uint16_t port = peer.Port();
    TCSocket::SetEndpointSource([port] { return TLinkEndpoint{QStringLiteral("127.0.0.1"), port}; });
    int owner = 0;
    ASSERT_TRUE(TCSocket::SetMode(smOn, reinterpret_cast<TOwnerHandle>(&owner)).IsOK());
    int op = 0;
    bool admin = false;
    g_watching = true;
    const TSockResult r =
        TCRequest::RequestAuthorisation(QStringLiteral("admin"), QStringLiteral("123456"), op, admin);
    g_watching = false;
    EXPECT_TRUE(r.IsOK());
    EXPECT_EQ(op, 12);
    EXPECT_EQ(g_found, 0);
    // The digest did travel.
    bool sent = false;
    for (const TFrame& f : peer.Frames())
        sent |= f.code == 3 && memmem(f.raw.data(), f.raw.size(), Digest, sizeof Digest - 1) != nullptr;
    EXPECT_TRUE(sent);
    TCSocket::SetMode(smOff, nullptr);
    TCSocket::DeInit();
    TCSocket::SetPoster(nullptr);
    TCSocket::SetEndpointSource(nullptr);
}

}  // namespace
