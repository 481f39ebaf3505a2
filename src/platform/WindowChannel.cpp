/*
 * Passes small window messages between processes of one user over Unix stream sockets, where the
 * window title determines the socket's path. A sender connects, writes one 12-byte record and
 * closes. The listening side takes connections through Qt socket notifiers, gathers each record
 * piecewise, posts it to its window if the message number is on the accepted list, and then drops
 * the connection. Both sides derive the path from the title in the same way, so title and
 * environment must agree. The notifiers need a running event loop in the listening process.
 */
#include "platform/WindowChannel.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr size_t RecordSize = 12;     // uint32 message, int32 wParam, int32 lParam
constexpr size_t MaxPeers = 8;        // connections read at a time; further ones wait in the backlog
constexpr int SendTimeoutMs = 1000;

// A folder only this user can enter: created 0700, or an existing one owned by us and closed to others.
bool PrivateFolder(const QString& path)
{
    // An existing folder passes mkdir with EEXIST and is then judged by lstat, which does not
    // follow links, so a symbolic link in the folder's place is refused. A folder of ours with
    // wider rights is tightened: 0755 & 077 leaves 055, so chmod sets it to 0700.
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st{};
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(p.constData(), 0700) == 0;
}

// Turns a title into a single file name. Other characters become % and at least four hex digits,
// so "A b" gives "A%0020b" and a slash cannot split the path. The % is itself escaped, which keeps
// different titles from sharing a name.
QString SafeName(const UnicodeString& title)
{
    QString name;
    for (const QChar c : title) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
            || c == u'_')
            name += c;
        else
            name += QStringLiteral("%%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return name;
}

bool FillAddress(const QString& path, sockaddr_un& addr)
{
    const QByteArray p = QFile::encodeName(path);
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The length test keeps room for the closing zero byte. An empty path, which is how
    // WindowChannelPath reports failure, is turned down here for all callers.
    if (p.isEmpty() || size_t(p.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    return true;
}

// Non-blocking: a listener that does not accept (hung, or its backlog full) must not stall the
// caller, as a blocking connect would until the listener takes the connection. *busy tells that a
// listener exists but takes no connection now.
int ConnectTo(const QString& path, bool* busy = nullptr)
{
    if (busy)
        *busy = false;
    sockaddr_un addr{};
    if (!FillAddress(path, addr))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // errno has to be read before close, which may overwrite it. A refused connection or an
        // absent socket file leaves busy false.
        if (busy)
            *busy = errno == EAGAIN || errno == EINPROGRESS;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Returns an empty string if a folder cannot be made private. Without a usable runtime directory
// the base lies in /tmp, with the user id in its name to keep users apart, and is then checked as
// well.
UnicodeString WindowChannelPath(const UnicodeString& title)
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
        base = QStringLiteral("/tmp/MirvaleAuto-%1").arg(::getuid());
        if (!PrivateFolder(base))
            return UnicodeString();
    }
    const QString folder = base + QStringLiteral("/MirvaleAuto");
    if (!PrivateFolder(folder))
        return UnicodeString();
    return folder + u'/' + SafeName(title) + QStringLiteral(".sock");
}

bool ProcessWindowExists(const UnicodeString& title)
{
    bool busy = false;
    const int fd = ConnectTo(WindowChannelPath(title), &busy);
    // A busy listener still counts as existing. The probe sends nothing, so the other side reads
    // end of stream and drops the peer without posting.
    if (fd < 0)
        return busy;
    ::close(fd);
    return true;
}

// True means that the whole record was handed to the socket, not that the window received it: the
// receiver silently discards numbers it does not accept.
bool PostMessageToProcess(const UnicodeString& title, unsigned msg, int32_t wParam, int32_t lParam)
{
    const int fd = ConnectTo(WindowChannelPath(title));
    if (fd < 0)
        return false;
    uint8_t record[RecordSize];
    const uint32_t m = msg;
    std::memcpy(record, &m, 4);
    std::memcpy(record + 4, &wParam, 4);
    std::memcpy(record + 8, &lParam, 4);
    size_t sent = 0;
    while (sent < RecordSize) {
        // The socket is non-blocking, so poll does the waiting; the timeout applies to each wait,
        // not to the whole record.
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, SendTimeoutMs) <= 0)
            break;
        // MSG_NOSIGNAL makes a closed receiver show up as an error here instead of ending the
        // process with SIGPIPE.
        const ssize_t n = ::send(fd, record + sent, RecordSize - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    ::close(fd);
    return sent == RecordSize;
}

struct TWindowChannel::Impl {
    // Becomes null when the window is destroyed, so a record arriving later is not posted.
    QPointer<TMessageWindow> window;
    std::vector<unsigned> accepted;
    QString path;
    int listenFd = -1;
    std::unique_ptr<QSocketNotifier> listenNotifier;
    struct Peer {
        std::unique_ptr<QSocketNotifier> notifier;
        uint8_t buffer[RecordSize];
        size_t got = 0;
    };
    std::map<int, Peer> peers;

    void Accept()
    {
        while (peers.size() < MaxPeers) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            ucred cred{};
            socklen_t len = sizeof cred;
            // The kernel reports the user of the connecting process; a foreign one is closed
            // before it takes a peer slot.
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
                ::close(fd);
                continue;
            }
            Peer& peer = peers[fd];
            peer.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(peer.notifier.get(), &QSocketNotifier::activated, peer.notifier.get(),
                             [this, fd] { Read(fd); });
        }
        // Pending connections would keep signalling the notifier while no slot is free. Drop
        // switches it on again.
        listenNotifier->setEnabled(false);   // full: take more once a peer is done
    }

    void Read(int fd)
    {
        auto it = peers.find(fd);
        if (it == peers.end())
            return;
        Peer& peer = it->second;
        // Asks only for the bytes still lacking, so the buffer cannot overrun: after 5 bytes, at
        // most 7 more are read.
        const ssize_t n = ::recv(fd, peer.buffer + peer.got, RecordSize - peer.got, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n > 0)
            peer.got += size_t(n);
        if (n > 0 && peer.got < RecordSize)
            return;
        // Reached with a full record, at end of stream or on an error. An incomplete record is
        // thrown away, and the connection ends in each case, so it carries one message at most.
        if (peer.got == RecordSize) {
            uint32_t msg;
            int32_t wParam, lParam;
            std::memcpy(&msg, peer.buffer, 4);
            std::memcpy(&wParam, peer.buffer + 4, 4);
            std::memcpy(&lParam, peer.buffer + 8, 4);
            if (window && std::find(accepted.begin(), accepted.end(), msg) != accepted.end())
                PostMessage(window.data(), msg, wParam, lParam);
        }
        Drop(fd);
    }

    void Drop(int fd)
    {
        auto it = peers.find(fd);
        if (it == peers.end())
            return;
        // Disabled first, as the descriptor is about to be closed. Deletion waits for the event
        // loop because Read calls this from within the notifier's own signal.
        it->second.notifier->setEnabled(false);
        it->second.notifier.release()->deleteLater();   // may be the notifier now signalling
        ::close(fd);
        peers.erase(it);
        if (listenNotifier)
            listenNotifier->setEnabled(true);
    }
};

TWindowChannel::TWindowChannel(TMessageWindow* window, std::vector<unsigned> accepted)
    : d(std::make_unique<Impl>())
{
    d->window = window;
    d->accepted = std::move(accepted);
    if (!window)
        return;
    // Each early return from here on leaves listenFd at -1, so the object exists but IsListening
    // is false.
    d->path = WindowChannelPath(window->Title());
    sockaddr_un addr{};
    if (!FillAddress(d->path, addr))
        return;
    // a socket left by a copy that ended without cleaning up is taken over; a live one is not
    if (ProcessWindowExists(window->Title()))
        return;
    ::unlink(addr.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return;
    }
    ::chmod(addr.sun_path, 0600);
    // Set only once bind and listen have succeeded; the destructor relies on this to know that the
    // socket file is its own.
    d->listenFd = fd;
    d->listenNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(d->listenNotifier.get(), &QSocketNotifier::activated, d->listenNotifier.get(),
                     [impl = d.get()] { impl->Accept(); });
}

TWindowChannel::~TWindowChannel()
{
    // Peers go first, while the listening notifier that Drop touches still exists. The notifier is
    // then removed before its descriptor is closed.
    while (!d->peers.empty())
        d->Drop(d->peers.begin()->first);
    d->listenNotifier.reset();
    // A channel that found a live listener and gave up must not remove that listener's socket
    // file.
    if (d->listenFd >= 0) {
        ::close(d->listenFd);
        ::unlink(QFile::encodeName(d->path).constData());
    }
}

bool TWindowChannel::IsListening() const { return d->listenFd >= 0; }
