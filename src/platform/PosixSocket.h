#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A small TCP client layer over POSIX sockets, IPv4 only. Errors are errno values.
using TSocketHandle = int;
constexpr TSocketHandle InvalidSocket = -1;

// Held for the life of a link thread. Makes sure a peer that goes away never raises SIGPIPE.
class TSocketInit {
public:
    TSocketInit();
    ~TSocketInit() = default;
};

// Name lookup failures have codes of their own beyond the errno range, so that each reads as what happened
// instead of a routing error.
enum : int {
    SockErrHostNotFound = 11001,       // no address is known for the name
    SockErrLookupTryAgain = 11002,     // the name service could not answer now
    SockErrLookupFailed = 11003,       // the name service failed
    SockErrLocalHostNotFound = 11010,  // the empty name (this computer) has no IPv4 address
};

// Resolves a host name or dotted address to its first IPv4 address (network byte order). The empty name
// stands for this computer, as the classic host-by-name lookup takes it: its own host name is looked up.
// Returns 0 or the error.
int ResolveHostV4(const std::string& host, uint32_t& address);

// Creates a stream socket and connects it; gives up after timeoutMs (ETIMEDOUT) or as soon as cancelled()
// returns true (ECANCELED). Waits in steps of 100 ms. Returns 0 with the socket, or the error.
int ConnectTcp(uint32_t address, uint16_t port, int timeoutMs, const std::function<bool()>& cancelled,
               TSocketHandle& socket);

// Waits at most ms milliseconds (0: just polls) until the socket is readable (kind 1), writable (kind 2)
// or has urgent data (other kinds). A pending error or hang-up counts as readable and writable, so that
// the following call reports it. Returns -1 on failure (see LastSocketError; a negative or closed
// descriptor fails with EBADF), 1 when ready, 0 when the time ran out. A signal does not stretch the wait.
int SocketWait(TSocketHandle socket, int kind, int ms);

// Non-blocking send and receive: -1 with LastSocketError on failure. A send that cannot go out now
// returns 0; a receive that finds nothing fails with an error for which SocketWouldBlock is true.
// A receive of 0 bytes from a readable socket means the peer closed the connection.
long SocketSend(TSocketHandle socket, const void* data, size_t size);
long SocketRecv(TSocketHandle socket, void* data, size_t size);
// Whether the last SocketSend/SocketRecv failure only means "not now".
bool SocketWouldBlock(int error);

void SocketClose(TSocketHandle socket);
int LastSocketError();
