/*
 * Resolves a name to an IPv4 address, connects to it with a time limit and a cancel check, and
 * moves bytes without blocking. The address from ResolveHostV4 goes into ConnectTcp unchanged, and
 * the socket that yields serves the wait, send and receive calls until SocketClose. Failures
 * travel as returned codes from the first two and through errno from the others, so
 * LastSocketError must be read before another call overwrites it.
 */
#include "platform/PosixSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TSocketInit::TSocketInit()
{
    // MSG_NOSIGNAL covers our own sends; ignoring the signal also covers anything else in the process.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

int LastSocketError() { return errno; }

namespace {

int LookupError(int rc, bool localHost)
{
    switch (rc) {
    case EAI_AGAIN:
        return SockErrLookupTryAgain;
    case EAI_MEMORY:
        return ENOMEM;
    case EAI_SYSTEM:
        // The real cause is in errno here; a zero would read as success to the caller, so the
        // general lookup failure replaces it.
        return errno ? errno : SockErrLookupFailed;
    case EAI_FAIL:
        return SockErrLookupFailed;
    default:
        return localHost ? SockErrLocalHostNotFound : SockErrHostNotFound;
    }
}

}  // namespace

int ResolveHostV4(const std::string& host, uint32_t& address)
{
    std::string name = host;
    const bool localHost = name.empty();
    if (localHost) {
        char own[256] = {};
        // The last byte of the zeroed buffer is held back, so the name stays terminated even if it
        // is cut short.
        if (gethostname(own, sizeof own - 1) != 0 || !own[0])
            return SockErrLocalHostNotFound;
        name = own;
    }
    addrinfo hints{};
    // Asking for AF_INET alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &result);
    if (rc != 0 || !result) {
        if (result)
            freeaddrinfo(result);
        return LookupError(rc == 0 ? EAI_NONAME : rc, localHost);
    }
    address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(result);
    return 0;
}

int ConnectTcp(uint32_t address, uint16_t port, int timeoutMs, const std::function<bool()>& cancelled,
               TSocketHandle& sock)
{
    sock = InvalidSocket;
    // A non-blocking socket lets connect return at once with EINPROGRESS, so the loop below can
    // watch the time and the cancel check.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return errno;
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // strict request/answer turns
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = address;
    if (::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS) {
            // Saved first because close may change errno.
            const int err = errno;
            ::close(s);
            return err;
        }
        int waited = 0;
        // Time is counted in whole slices of 100 ms, so the limit rounds up: 250 gives up after
        // the third slice, at about 300 ms. The cancel check runs before each slice, also before
        // the first.
        for (;;) {
            if (cancelled && cancelled()) {
                ::close(s);
                return ECANCELED;
            }
            const int rc = SocketWait(s, 2, 100);
            if (rc < 0) {
                const int err = errno;
                ::close(s);
                return err;
            }
            if (rc > 0)
                break;
            waited += 100;
            if (waited >= timeoutMs) {
                ::close(s);
                return ETIMEDOUT;
            }
        }
        // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded, and
        // a refused connection shows up here.
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            err = errno;
        if (err != 0) {
            ::close(s);
            return err;
        }
    }
    sock = s;
    return 0;
}

int SocketWait(TSocketHandle socket, int kind, int ms)
{
    // poll skips a negative descriptor and would report a time-out
    if (socket < 0) {
        errno = EBADF;
        return -1;
    }
    // poll, not select: a descriptor number beyond FD_SETSIZE must not overrun a set
    pollfd pfd{};
    pfd.fd = socket;
    pfd.events = kind == 1 ? POLLIN : kind == 2 ? POLLOUT : POLLPRI;
    const int total = ms < 0 ? 0 : ms;
    // The deadline is fixed once, so repeated signals cannot extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(total);
    int left = total;
    int rc;
    for (;;) {
        rc = ::poll(&pfd, 1, left);
        if (rc >= 0 || errno != EINTR)
            break;
        // a signal restarts the wait with the time that is left
        const auto rest =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The rest was rounded up, so 0.4 ms left waits 1 ms instead of ending early; once the
        // deadline has passed, 0 makes one last check.
        left = rest.count() > 0 ? int(rest.count()) : 0;
    }
    if (rc <= 0)
        return rc < 0 ? -1 : 0;
    if (pfd.revents & POLLNVAL) {
        errno = EBADF;
        return -1;
    }
    // poll reports errors and hang-ups without being asked. They count as ready for reading and
    // writing, but a wait for urgent data accepts POLLPRI alone.
    const short ready = kind == 1 || kind == 2 ? short(pfd.events | POLLERR | POLLHUP) : short(POLLPRI);
    return (pfd.revents & ready) ? 1 : 0;
}

long SocketSend(TSocketHandle socket, const void* data, size_t size)
{
    for (;;) {
        // MSG_DONTWAIT keeps this call from blocking whatever the socket's mode. Fewer bytes than
        // size may go out, so the caller continues from the returned count.
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return long(n);
        if (errno == EINTR)
            continue;
        if (SocketWouldBlock(errno))
            return 0;
        return -1;
    }
}

long SocketRecv(TSocketHandle socket, void* data, size_t size)
{
    for (;;) {
        const ssize_t n = ::recv(socket, data, size, MSG_DONTWAIT);
        if (n >= 0)
            return long(n);
        if (errno == EINTR)
            continue;
        // Would-block is a failure here, unlike in SocketSend, because 0 already means that the
        // peer has closed.
        return -1;
    }
}

bool SocketWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

void SocketClose(TSocketHandle socket)
{
    if (socket != InvalidSocket)
        ::close(socket);
}
