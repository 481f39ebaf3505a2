#include "platform/InstanceLock.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The holder writes its user id into the file; a file it could not write names its owner.
long ReadHolder(int fd, const struct stat& st)
{
    char buf[32] = {};
    const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    if (n > 0) {
        bool ok = false;
        const long uid = QByteArray(buf, int(n)).trimmed().toLong(&ok);
        if (ok && uid >= 0)
            return uid;
    }
    return long(st.st_uid);
}

} // namespace

TInstanceLock::TInstanceLock(const UnicodeString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // Never through a link: a planted link must not make us create or truncate another file.
    bool writable = true;
    int fd = open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EACCES) {
        writable = false;
        fd = open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0)
        return;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        state_ = TInstanceState::Free;
        // Only a file of our own is rewritten; another user's file keeps naming its owner.
        if (writable && st.st_uid == getuid()) {
            const QByteArray uid = QByteArray::number(qlonglong(getuid())) + '\n';
            if (ftruncate(fd, 0) == 0 && pwrite(fd, uid.constData(), size_t(uid.size()), 0) < 0) {
                // The lock itself holds; the id is only a hint for the others.
            }
        }
        return;
    }
    if (errno == EWOULDBLOCK) {
        holder_ = ReadHolder(fd, st);
        state_ = holder_ == long(getuid()) ? TInstanceState::SameUser : TInstanceState::OtherUser;
    }
    close(fd);
}

TInstanceLock::~TInstanceLock()
{
    if (fd_ >= 0)
        close(fd_);
}

UnicodeString InstanceLockPath()
{
    const QString own = qEnvironmentVariable("MIRVALE_LOCK_FILE");
    return own.isEmpty() ? QStringLiteral("/tmp/MirvaleAutoMain.lock") : own;
}
