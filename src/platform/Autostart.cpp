/*
 * Manages a desktop-entry file that starts a program with the session. Writing makes the folder
 * chain, quotes the program path for the Exec line and hands the text to the atomic writer;
 * reading finds that line and reverses the quoting. The two quoting functions must therefore
 * change together. With no configuration folder known, the entry's file name is empty, and
 * writing, removing and reading each report that as failure or empty text.
 */
#include "platform/Autostart.h"

#include "platform/AtomicFile.h"
#include "platform/ConfigFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

QString AutostartFolder()
{
    const QString base = XdgConfigHome();
    return base.isEmpty() ? QString() : base + QStringLiteral("/autostart");
}

// Exec argument: double-quoted, with the characters the desktop-entry format reserves inside quotes
// escaped by a backslash; then every backslash doubled for the string value itself.
QString QuoteExec(const QString& program)
{
    QString q;
    for (const QChar c : program) {
        // Quoting level first: /opt/a$b becomes /opt/a\$b here, and the later doubling makes it
        // "/opt/a\\$b" in the file.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            q += u'\\';
        q += c;
    }
    q = u'"' + q + u'"';
    // Has to follow the loop above, since the backslashes added there need doubling too.
    q.replace(u'\\', QStringLiteral("\\\\"));
    q.replace(u'%', QStringLiteral("%%"));
    // A line break would end the Exec line early, so it becomes a space; such a path does not read
    // back unchanged.
    q.replace(u'\n', u' ');
    return q;
}

QString UnquoteExec(QString value)
{
    value.replace(QStringLiteral("%%"), QStringLiteral("%"));
    QString once;   // undo the string-value escaping
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Only a doubled backslash collapses; a single one is kept as it stands.
        if (value[i] == u'\\' && i + 1 < value.size() && value[i + 1] == u'\\')
            ++i;
        once += value[i];
    }
    // A value without surrounding quotes is returned without the second unescaping.
    if (once.size() < 2 || once.front() != u'"' || once.back() != u'"')
        return once;
    QString out;
    for (qsizetype i = 1; i + 1 < once.size(); ++i) {
        // The bound keeps a backslash just before the closing quote from skipping onto that quote.
        if (once[i] == u'\\' && i + 2 < once.size())
            ++i;
        out += once[i];
    }
    return out;
}

}  // namespace

UnicodeString AutostartEntryFile(const UnicodeString& name)
{
    const QString folder = AutostartFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + name + QStringLiteral(".desktop");
}

bool AutostartAccessible()
{
    QString folder = AutostartFolder();
    if (folder.isEmpty())
        return false;
    // the nearest existing folder decides whether the entry can be made
    while (!QFileInfo(folder).exists()) {
        const QString parent = QFileInfo(folder).path();
        // The root is its own parent, so this stops the climb from looping forever.
        if (parent == folder)
            return false;
        folder = parent;
    }
    return QFileInfo(folder).isDir()
           && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

bool WriteAutostartEntry(const UnicodeString& name, const UnicodeString& program)
{
    const QString file = AutostartEntryFile(name);
    if (file.isEmpty() || !CreateFolderChain(QFileInfo(file).path(), 0700))
        return false;
    QString safeName = name;
    safeName.replace(u'\n', u' ');
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + safeName
                         + QStringLiteral("\nExec=") + QuoteExec(program)
                         + QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    return WriteFileAtomic(file, text.toUtf8(), 0600);
}

bool RemoveAutostartEntry(const UnicodeString& name)
{
    const QString file = AutostartEntryFile(name);
    if (file.isEmpty())
        return false;
    return !QFileInfo::exists(file) || QFile::remove(file);
}

UnicodeString ReadAutostartEntry(const UnicodeString& name)
{
    QFile f(AutostartEntryFile(name));
    if (!f.open(QIODevice::ReadOnly))
        return UnicodeString();
    for (const QByteArray& line : f.readAll().split('\n')) {
        // The first Exec line wins, whichever group of the file it stands in.
        if (line.startsWith("Exec="))
            return UnquoteExec(QString::fromUtf8(line.mid(5)));
    }
    return UnicodeString();
}

UnicodeString OwnExecutablePath()
{
    // Qt knows the path only once the application object exists; before that the /proc link is
    // resolved instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}
