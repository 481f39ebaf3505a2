#include "platform/PosixSocket.h"

#include <arpa/inet.h>
#include <cerrno>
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

int ResolveHostV4(const std::string& host, uint32_t& address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &result);
    if (rc != 0 || !result) {
        if (result)
            freeaddrinfo(result);
        switch (rc) {
        case EAI_AGAIN:
            return EAGAIN;
        case EAI_SYSTEM:
            return errno ? errno : EHOSTUNREACH;
        case EAI_MEMORY:
            return ENOMEM;
        default:
            return EHOSTUNREACH;  // the name is not known
        }
    }
    address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(result);
    return 0;
}

int ConnectTcp(uint32_t address, uint16_t port, int timeoutMs, const std::function<bool()>& cancelled,
               TSocketHandle& sock)
{
    sock = InvalidSocket;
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
            const int err = errno;
            ::close(s);
            return err;
        }
        int waited = 0;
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
    // poll, not select: a descriptor number beyond FD_SETSIZE must not overrun a set
    pollfd pfd{};
    pfd.fd = socket;
    pfd.events = kind == 1 ? POLLIN : kind == 2 ? POLLOUT : POLLPRI;
    int rc;
    do {
        rc = ::poll(&pfd, 1, ms < 0 ? 0 : ms);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return -1;
    if (rc == 0)
        return 0;
    if (pfd.revents & POLLNVAL) {
        errno = EBADF;
        return -1;
    }
    // An error or hang-up makes the socket "ready": the following call reports what happened.
    return 1;
}

long SocketSend(TSocketHandle socket, const void* data, size_t size)
{
    for (;;) {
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
        return -1;
    }
}

bool SocketWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

void SocketClose(TSocketHandle socket)
{
    if (socket != InvalidSocket)
        ::close(socket);
}
