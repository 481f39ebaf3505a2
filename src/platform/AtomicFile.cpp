/*
 * Replaces files through a temporary one and builds folder chains, directly on POSIX calls. Each
 * step of a write runs only while the earlier ones succeeded. A failure up to and including the
 * rename deletes the temporary file and leaves the target untouched.
 */
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool WriteFileAtomic(const QString& path, const QByteArray& data, unsigned mode)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray tmpl = target + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file owner-only; fchmod then sets the exact bits, which the umask does
    // not reduce.
    bool ok = ::fchmod(fd, mode_t(mode)) == 0;
    const char* p = data.constData();
    qsizetype left = data.size();
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= n;
    }
    ok = ok && ::fsync(fd) == 0;
    // close is called first in the expression so that the descriptor is released even after a
    // failed write.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmpl.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(tmpl.constData());
        return false;
    }
    // the rename itself reaches the disk with the folder's entry
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool CreateFolderChain(const QString& path, unsigned mode)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    // The recursion ends at an existing folder, or at the root, which is its own parent.
    if (parent != clean && !CreateFolderChain(parent, mode))
        return false;
    // EEXIST covers another process making the folder meanwhile; the isDir check still refuses a
    // plain file of that name.
    if (::mkdir(QFile::encodeName(clean).constData(), mode_t(mode)) == 0 || errno == EEXIST)
        return QFileInfo(clean).isDir();
    return false;
}
