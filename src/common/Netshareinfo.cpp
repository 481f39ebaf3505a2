/*
 * Lists, adds and removes shares through a replaceable provider, and uses the share list to map
 * local paths to UNC paths and back. The public functions check their arguments where needed,
 * fetch the current provider and pass the call on; the listing ones go through listed, which
 * filters the result. The provider pointer is the shared state and is guarded by a mutex, but the
 * provider's own calls run outside that lock. The share list is not cached, so each translation
 * that needs it asks the provider again.
 */
#include "common/Netshareinfo.h"

#include "platform/Cp1251.h"
#include "platform/TextUtils.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <mutex>
#include <unistd.h>

namespace {

// Fills the slot when no real provider is set, so callers can use the pointer without a null test.
class TNoShares final : public INetShareProvider {
public:
    bool List(const UnicodeString&, std::vector<TNetShareData>&) override { return false; }
    bool Add(const UnicodeString&, const TNetShareData&) override { return false; }
    bool Remove(const UnicodeString&, const UnicodeString&) override { return false; }
};

std::mutex providerLock;
// Callers must hold providerLock while they use the returned reference, because it is the slot
// itself and not a copy.
std::shared_ptr<INetShareProvider>& providerSlot()
{
    static std::shared_ptr<INetShareProvider> provider = std::make_shared<TNoShares>();
    return provider;
}

const QChar kSep = QLatin1Char('\\');

// AddShare and DelShare use the same test, so a name that cannot be added is also refused for
// removal.
bool validShareName(const UnicodeString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('$') || c == QLatin1Char('/') || c == kSep || c.unicode() < 0x20
            || c.unicode() == 0x7F)
            return false;
    return true;
}

bool isLocalServer(const UnicodeString& server)
{
    return server.isEmpty() || server.compare(GetMyCompName(), Qt::CaseInsensitive) == 0
        || server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

// "net usershare" of Samba: only this computer's shares, run without a shell.
class TUsershares final : public INetShareProvider {
public:
    explicit TUsershares(QString tool) : Tool(std::move(tool)) {}

    bool List(const UnicodeString& server, std::vector<TNetShareData>& shares) override
    {
        if (!isLocalServer(server))
            return false;
        QString out;
        if (!run({QStringLiteral("usershare"), QStringLiteral("info"), QStringLiteral("--long")}, &out))
            return false;
        // Points at the share whose section is being read. It is set again after each push_back,
        // which may move the elements, and lines before the first "[name]" are dropped while it is
        // null.
        TNetShareData* cur = nullptr;
        for (const QString& raw : out.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                shares.push_back({line.mid(1, line.size() - 2), {}, {}});
                cur = &shares.back();
            } else if (cur && line.startsWith(QLatin1String("path="))) {
                cur->Path = line.mid(5);
            } else if (cur && line.startsWith(QLatin1String("comment="))) {
                cur->Remark = line.mid(8);
            }
        }
        return true;
    }

    bool Add(const UnicodeString& server, const TNetShareData& share) override
    {
        if (!isLocalServer(server))
            return false;
        // The tool takes these by position, so an empty remark still has to be passed as an
        // argument of its own. As no shell splits the line, spaces in a path or remark need no
        // quoting.
        return run({QStringLiteral("usershare"), QStringLiteral("add"), share.ShareName, share.Path,
                    share.Remark, QStringLiteral("Everyone:R"), QStringLiteral("guest_ok=n")},
                   nullptr);
    }

    bool Remove(const UnicodeString& server, const UnicodeString& shareName) override
    {
        if (!isLocalServer(server))
            return false;
        return run({QStringLiteral("usershare"), QStringLiteral("delete"), shareName}, nullptr);
    }

private:
    // Blocks the calling thread: up to 5 seconds for the start and 15 for the run, plus 1 more
    // after a kill. Only a normal exit with code 0 counts as success, and out is written in that
    // case alone.
    bool run(const QStringList& args, QString* out) const
    {
        QProcess p;
        p.setProgram(Tool);
        p.setArguments(args);
        // Keeps the tool's warnings on standard error out of the text that List parses.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QIODevice::ReadOnly);
        if (!p.waitForStarted(5000))
            return false;
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished(1000);
            return false;
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return false;
        if (out)
            *out = QString::fromLocal8Bit(p.readAllStandardOutput());
        return true;
    }

    QString Tool;
};

std::vector<TNetShareData> listed(const UnicodeString& server)
{
    std::vector<TNetShareData> shares;
    // A provider may have appended some shares before it failed; they are dropped so that a
    // failure looks like an empty list.
    if (!GetNetShareProvider()->List(server, shares))
        shares.clear();
    std::vector<TNetShareData> visible;
    for (auto& s : shares)
        if (!s.ShareName.isEmpty() && !s.ShareName.contains(QLatin1Char('$')))
            visible.push_back(std::move(s));
    return visible;
}

// The end of the "\\server" part: the index of the "\" after the server, or the length.
int serverEnd(const UnicodeString& path)
{
    // The search starts at 2 to pass the leading "\\". In "\\srv\docs" the result is 5.
    const int at = path.indexOf(kSep, 2);
    return at < 0 ? int(path.size()) : at;
}

} // namespace

void SetNetShareProvider(std::shared_ptr<INetShareProvider> provider)
{
    std::lock_guard<std::mutex> g(providerLock);
    providerSlot() = provider ? std::move(provider) : std::make_shared<TNoShares>();
}

std::shared_ptr<INetShareProvider> GetNetShareProvider()
{
    // The caller gets its own shared pointer, so a provider replaced in the meantime lives on
    // until the running call is done.
    std::lock_guard<std::mutex> g(providerLock);
    return providerSlot();
}

std::shared_ptr<INetShareProvider> MakeUsershareProvider()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("net"));
    if (tool.isEmpty())
        return nullptr;
    return std::make_shared<TUsershares>(tool);
}

void EnumShare(const UnicodeString& server, TShareList& list)
{
    for (auto& s : listed(server))
        list.push_back(std::make_unique<TNetShareData>(std::move(s)));
}

bool AddShare(const UnicodeString& server, const TNetShareData* share)
{
    if (!share || !validShareName(share->ShareName) || share->Path.isEmpty())
        return false;
    // List reads the tool's output line by line, so a line break in a path or remark could pass
    // for a "path=" line or a new section.
    for (QChar c : share->Path + share->Remark)
        if (c.unicode() < 0x20)
            return false;
    return GetNetShareProvider()->Add(server, *share);
}

bool DelShare(const UnicodeString& server, const UnicodeString& shareName)
{
    if (!validShareName(shareName))
        return false;
    return GetNetShareProvider()->Remove(server, shareName);
}

bool ShareExists(const UnicodeString& server, const UnicodeString& shareName)
{
    for (const auto& s : listed(server))
        if (s.ShareName.compare(shareName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ClearShareList(TShareList& list)
{
    list.clear();
}

UnicodeString GetUNCPath(const UnicodeString& server, const UnicodeString& localPath)
{
    const UnicodeString host = server.isEmpty() ? GetMyCompName() : server;
    const UnicodeString upper = localPath.toUpper();
    for (const auto& s : listed(server)) {
        // Case is ignored, and the first share in the provider's order that fits wins, even if a
        // later one lies deeper in the tree.
        if (s.Path.isEmpty() || !upper.startsWith(s.Path.toUpper()))
            continue;
        UnicodeString rest = localPath.mid(s.Path.size());
        rest.replace(QLatin1Char('/'), kSep);
        // A share of a drive root or "/" holds every path below it.
        const QChar last = s.Path.back();
        if ((last == kSep || last == QLatin1Char('/')) && !rest.isEmpty() && rest.front() != kSep)
            rest.prepend(kSep);
        // The prefix must end at a folder boundary. For a share "docs" at "/srv/docs",
        // "/srv/docs/a.txt" leaves "\a.txt" and gives "\\HOST\docs\a.txt", while "/srv/docs2"
        // leaves "2" and is passed over.
        if (rest.isEmpty() || rest.front() == kSep)
            return QStringLiteral("\\\\") + host + kSep + s.ShareName + rest;
    }
    return {};
}

bool IsUNCPath(const UnicodeString& path)
{
    return path.startsWith(QLatin1String("\\\\"));
}

UnicodeString UNCExtractServerName(const UnicodeString& path)
{
    if (!IsUNCPath(path))
        return {};
    return path.mid(2, serverEnd(path) - 2);
}

UnicodeString UNCExtractNetName(const UnicodeString& path)
{
    if (UNCExtractServerName(path).isEmpty())
        return {};
    // Steps over the "\" after the server; "\\srv" and "\\srv\" both end here without a share
    // name.
    const int from = serverEnd(path) + 1;
    if (from >= path.size())
        return {};
    const int to = path.indexOf(kSep, from);
    return path.mid(from, to < 0 ? -1 : to - from);
}

UnicodeString UNCExtractLocalPath(const UnicodeString& path)
{
    const UnicodeString server = UNCExtractServerName(path);
    const UnicodeString share = UNCExtractNetName(path);
    if (server.isEmpty() || share.isEmpty())
        return {};
    // What is left keeps its leading "\": "\\srv\docs\sub\a" is cut at 5 + 1 + 4 = 10, leaving
    // "\sub\a". With the share at "/srv/docs" the result is "/srv/docs/sub/a".
    UnicodeString rest = path.mid(serverEnd(path) + 1 + share.size());
    for (const auto& s : listed(server)) {
        if (s.ShareName.compare(share, Qt::CaseInsensitive) != 0)
            continue;
        if (s.Path.startsWith(QLatin1Char('/')))
            rest.replace(kSep, QLatin1Char('/'));
        return s.Path + rest;
    }
    return {};
}

void ParseNetPath(const AnsiString& path8, UnicodeString& server, UnicodeString& localPath)
{
    const UnicodeString path = FromCp1251(path8);
    int i = 0;
    while (i < path.size() && path[i] == kSep)
        ++i;
    const int start = i;
    while (i < path.size() && path[i] != QLatin1Char('/') && path[i] != QLatin1Char(':') && path[i] != kSep)
        ++i;
    const UnicodeString first = path.mid(start, i - start);
    const QChar stop = i < path.size() ? path[i] : QChar();
    // One character before the only colon is a drive letter, so "C:\docs" stays whole. With a
    // second colon it is a server name: "a:C:\docs" gives server "a" and local path "C:\docs".
    if (stop == QLatin1Char(':') && first.size() == 1 && path.indexOf(QLatin1Char(':'), i + 1) < 0) {
        server = GetMyCompName();
        localPath = path.mid(start);
        return;
    }
    if (path.contains(QLatin1Char(':')) || path.contains(QLatin1Char('/'))) {
        if (stop == QLatin1Char(':') || stop == kSep)
            localPath = path.mid(i + 1);
    } else {
        // Needs the provider's share list for a UNC path, and the local path is empty when the
        // share is not in it.
        localPath = IsUNCPath(path) ? UNCExtractLocalPath(path) : path;
    }
    server = first.isEmpty() ? GetMyCompName() : first;
}

UnicodeString ExtractServerName(const AnsiString& path)
{
    UnicodeString server, local;
    ParseNetPath(path, server, local);
    return server;
}

UnicodeString ExtractLocalPath(const AnsiString& path)
{
    UnicodeString server, local;
    ParseNetPath(path, server, local);
    return local;
}

UnicodeString GetMyCompName()
{
    // The zero fill and the byte held back keep the text terminated even if the system cuts a long
    // name.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return {};
    // "pc-accounting-07.local" becomes "PC-ACCOUNTING-0".
    const UnicodeString name = QString::fromLocal8Bit(host).section(QLatin1Char('.'), 0, 0);
    return Trim(name).toUpper().left(15);
}
