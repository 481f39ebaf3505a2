#pragma once
// The link's tests: the link in a known state, the in-process test server and how results print.
#include "link/ClientSocket.h"

#include "TestServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

// The link for one test: initialised with the default settings, and at the end switched off, its
// change items freed, its poster and endpoint source reset and the link ended.
class TLinkFixture : public ::testing::Test {
protected:
    struct TPosted {
        unsigned msg;
        intptr_t w, l;
    };

    void SetUp() override;
    void TearDown() override;

    // Records what the link posts instead of posting it.
    void RecordPosted();
    std::vector<TPosted> Posted();
    void ClearPosted();
    // Waits (bounded) until the message was posted.
    bool WaitPosted(unsigned msg, int timeoutMs = 5000);
    // Points the link at a loopback port.
    static void PointAt(uint16_t port);

private:
    std::mutex mutex_;
    std::vector<TPosted> posted_;
};

// The test server in this process on a free loopback port; the test fails (and null comes back)
// when it does not start. It stops when the pointer goes.
std::unique_ptr<TTestServer> StartTestServer(TTsOptions options);

std::ostream& operator<<(std::ostream& os, const TSockResult& r);
inline void PrintTo(const TSockResult& r, std::ostream* os)
{
    *os << r;
}
