// Giving back the read part of a large buffer: only whole pages inside the range, in steps.
#include "platform/PageRelease.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Page-aligned memory of its own, so that the test knows which pages a range covers.
struct TPages {
    explicit TPages(size_t n) : size(n * size_t(sysconf(_SC_PAGESIZE)))
    {
        data = static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        std::memset(data, 'x', size);
    }
    ~TPages() { munmap(data, size); }
    size_t size;
    char* data;
};

TEST(PageRelease, OnlyWholePagesInsideTheRangeAreGivenBack)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    TPages p(4);
    ReleaseReadPages(p.data + 1, p.data + 3 * page + 1);
    EXPECT_EQ(p.data[page - 1], 'x');      // the partial first page stays
    EXPECT_EQ(p.data[page], 0);            // whole pages read back as zeros
    EXPECT_EQ(p.data[3 * page - 1], 0);
    EXPECT_EQ(p.data[3 * page], 'x');      // the partial last page stays
}

TEST(PageRelease, TheReleaserFollowsTheReaderInSteps)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t pages = (16u << 20) / page;
    TPages p(pages);
    TPageReleaser release(p.data, p.size);
    release.Reached(p.data + page * 2);
    EXPECT_EQ(p.data[0], 'x');             // too little read to give anything back yet
    release.Reached(p.data + (6u << 20) + 10);
    EXPECT_EQ(p.data[0], 0);
    EXPECT_EQ(p.data[(6u << 20) - 1], 0);
    EXPECT_EQ(p.data[(6u << 20) + 10], 'x'); // the page the reader stands in stays
    release.Reached(p.data + p.size + 1);      // past the end: ignored
    EXPECT_EQ(p.data[p.size - 1], 'x');
}

} // namespace
