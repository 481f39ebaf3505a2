#pragma once
// Gives back the memory of a large buffer's part that has been read, while the buffer lives on.
#include <cstddef>

// Releases the whole pages of [from, to) to the system; reading them afterwards gives zeros. Only
// for bytes that nobody reads again (a received answer behind its decoder).
void ReleaseReadPages(const void* from, const void* to);

// Follows a reader through one buffer and releases what lies behind it in steps of a few MB.
class TPageReleaser {
public:
    TPageReleaser(const void* begin, size_t size);
    // The reader has got as far as pos.
    void Reached(const void* pos);

private:
    const char* released_;
    const char* end_;
};
