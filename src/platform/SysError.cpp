#include "platform/SysError.h"

#include <cerrno>
#include <cstring>

namespace {
// strerror_r comes in two flavours; the overloads pick whichever the C library declares.
[[maybe_unused]] int Take(int rc, const char* buf, const char*& msg)
{
    msg = buf;
    return rc == 0 ? 0 : (rc > 0 ? rc : errno);
}
[[maybe_unused]] int Take(const char* rc, const char*, const char*& msg)
{
    msg = rc;
    return 0;
}
}

int SysErrorMessage(int code, UnicodeString& text)
{
    char buf[1024];
    buf[0] = 0;
    const char* msg = buf;
    const int saved = errno;
    int rc = Take(strerror_r(code, buf, sizeof buf), buf, msg);
#if defined(__GLIBC__)
    // The GNU flavour never fails; it makes up "Unknown error N" for a code that has no message.
    if (rc == 0 && strerrorname_np(code) == nullptr)
        rc = EINVAL;
#endif
    errno = saved;
    if (rc != 0)
        return rc;
    text = QString::fromLocal8Bit(msg);
    return 0;
}

int LastSysError()
{
    return errno;
}
