/*
 * Checks the translation between local paths and network share paths, and the listing, adding and
 * removing of shares. The free functions work through one provider held for the whole process,
 * which SetNetShareProvider replaces. Most tests install a fake with a fixed list of shares; the
 * last one drives the real usershare provider against a small script that stands in for the "net"
 * tool. Each of them clears the provider at the end.
 */
#include "common/Netshareinfo.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records what reaches the provider and reports success for each call. A false result from
// AddShare or DelShare must then come from the checks made before the provider is asked. The
// server argument is ignored, so every server has the same shares.
class TFakeShares : public INetShareProvider {
public:
    std::vector<TNetShareData> Shares;
    std::vector<TNetShareData> Added;
    QStringList Removed;

    bool List(const UnicodeString&, std::vector<TNetShareData>& out) override
    {
        out = Shares;
        return true;
    }
    bool Add(const UnicodeString&, const TNetShareData& s) override
    {
        Added.push_back(s);
        return true;
    }
    bool Remove(const UnicodeString&, const UnicodeString& name) override
    {
        Removed << name;
        return true;
    }
};

class NetShareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = std::make_shared<TFakeShares>();
        // DATA stands before database on purpose: a match on the bare text prefix would stop at
        // DATA for a path below D:\DATABASE.
        fake->Shares = {{"C$", "admin", "C:\\"},
                        {"DATA", "", "D:\\DATA"},
                        {"database", "", "D:\\DATABASE"},
                        {"export", "", "/srv/export"},
                        {"root", "", "E:\\"}};
        SetNetShareProvider(fake);
    }
    void TearDown() override { SetNetShareProvider(nullptr); }

    std::shared_ptr<TFakeShares> fake;
};

// Two leading backslashes are enough for a UNC path, even with no names behind them. The parts
// that are absent come back empty.
TEST(NetSharePaths, UncParts)
{
    struct Case {
        const char* path;
        const char* server;
        const char* net;
        bool unc;
    } cases[] = {
        {R"(\\SRV\data\x)", "SRV", "data", true},
        {R"(\\SRV)", "SRV", "", true},
        {R"(\\SRV\)", "SRV", "", true},
        {R"(\\)", "", "", true},
        {R"(C:\x)", "", "", false},
        {R"(\SRV)", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(UNCExtractServerName(c.path), c.server);
        EXPECT_EQ(UNCExtractNetName(c.path), c.net);
        EXPECT_EQ(IsUNCPath(c.path), c.unc);
    }
}

TEST(NetSharePaths, ComputerNameIsUpperCaseFirstLabel)
{
    const UnicodeString name = GetMyCompName();
    EXPECT_FALSE(name.isEmpty());
    // 15 characters is the limit of a NetBIOS name.
    EXPECT_LE(name.size(), 15);
    EXPECT_EQ(name, name.toUpper());
    EXPECT_FALSE(name.contains('.'));
}

// Runs without a provider of its own, so it relies on other tests having cleared theirs.
TEST(NetSharePaths, DefaultProviderFailsQuietly)
{
    TShareList list;
    EnumShare("", list);
    EXPECT_TRUE(list.empty());
    TNetShareData s{"X", "", "/tmp"};
    EXPECT_FALSE(AddShare("", &s));
    EXPECT_FALSE(DelShare("", "X"));
    EXPECT_FALSE(ShareExists("", "X"));
    EXPECT_EQ(GetUNCPath("", "/tmp/a"), "");
    EXPECT_EQ(UNCExtractLocalPath(R"(\\SRV\X\a)"), "");
}

TEST_F(NetShareTest, HiddenSharesAreNeverListedNorMatched)
{
    TShareList list;
    EnumShare("", list);
    // Four of the five shares remain, since C$ is left out.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->ShareName, "DATA");
    EXPECT_TRUE(ShareExists("", "data"));
    EXPECT_FALSE(ShareExists("", "C$"));
    // C:\x lies below the path of C$, the one share that could match it, so the empty result shows
    // that hidden shares are skipped here too.
    EXPECT_EQ(GetUNCPath("SRV", "C:\\x"), "");
    ClearShareList(list);
    EXPECT_TRUE(list.empty());
}

// A share matches when its path ends at a separator or at the end of the local path, without
// regard to case. D:\DATABASE\x therefore passes over DATA. The result uses the share's own name
// and backslashes throughout, also for a path written with slashes. No match gives an empty text.
TEST_F(NetShareTest, UncPathOfALocalPath)
{
    struct Case {
        const char* local;
        const char* unc;
    } cases[] = {
        {R"(D:\DATA\a\b)", R"(\\SRV\DATA\a\b)"},
        {R"(d:\data)", R"(\\SRV\DATA)"},
        {R"(D:\DATABASE\x)", R"(\\SRV\database\x)"},   // DATA is only a text prefix of DATABASE
        {"/srv/export/home/u", R"(\\SRV\export\home\u)"},
        {R"(E:\top\f)", R"(\\SRV\root\top\f)"},        // a drive root holds what is below it
        {R"(F:\x)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        EXPECT_EQ(GetUNCPath("SRV", c.local), c.unc);
    }
    // An empty server name stands for this computer.
    EXPECT_EQ(GetUNCPath("", R"(D:\DATA)"), R"(\\)" + GetMyCompName() + R"(\DATA)");
}

TEST_F(NetShareTest, LocalPathOfAUncPath)
{
    EXPECT_EQ(UNCExtractLocalPath(R"(\\SRV\data\a\b)"), R"(D:\DATA\a\b)");
    // The rest of the path takes the separator of the share's local path, so backslashes become
    // slashes below /srv/export.
    EXPECT_EQ(UNCExtractLocalPath(R"(\\SRV\export\a\b)"), "/srv/export/a/b");
    EXPECT_EQ(UNCExtractLocalPath(R"(\\SRV\none\a)"), "");
}

// A drive path belongs to this computer and "srv:/export/home" is split at its colon, so a colon
// after a single drive letter must not be taken for a server. A UNC path is resolved through the
// shares. A text with none of these forms comes back as both the server and the local path.
TEST_F(NetShareTest, ParseNetPath)
{
    const UnicodeString me = GetMyCompName();
    struct Case {
        const char* path;
        UnicodeString server;
        const char* local;
    } cases[] = {
        {R"(C:\Data)", me, R"(C:\Data)"},
        {"srv:/export/home", "srv", "/export/home"},
        {R"(\\SRV\data\x)", "SRV", R"(D:\DATA\x)"},
        {"plain", "plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        UnicodeString server, local;
        ParseNetPath(c.path, server, local);
        EXPECT_EQ(server, c.server);
        EXPECT_EQ(local, c.local);
        EXPECT_EQ(ExtractServerName(c.path), c.server);
        EXPECT_EQ(ExtractLocalPath(c.path), c.local);
    }
}

TEST_F(NetShareTest, AddShareRefusesUnsafeNames)
{
    for (const char* bad : {"", "a$", "a/b", "a\\b", "a\nb"}) {
        TNetShareData s{bad, "", "/srv/x"};
        EXPECT_FALSE(AddShare("", &s)) << bad;
        EXPECT_FALSE(DelShare("", bad)) << bad;
    }
    TNetShareData noPath{"ok", "", ""};
    EXPECT_FALSE(AddShare("", &noPath));
    EXPECT_FALSE(AddShare("", nullptr));
    // Still empty, so the refusals above happened before the provider was called.
    EXPECT_TRUE(fake->Added.empty());
    EXPECT_TRUE(fake->Removed.empty());

    TNetShareData good{"docs", "Документы", "/srv/docs"};
    EXPECT_TRUE(AddShare("", &good));
    ASSERT_EQ(fake->Added.size(), 1u);
    EXPECT_EQ(fake->Added[0].Remark, "Документы");
    EXPECT_TRUE(DelShare("", "docs"));
}

TEST(UsershareProvider, ListsAndAddsThroughTheToolWithoutAShell)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.path() + "/args.log";
    QFile tool(dir.path() + "/net");
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    // The script writes each argument on a line of its own and "---" after each call, which makes
    // the boundaries between arguments visible in the log. For "info" it also prints two shares,
    // one of them hidden.
    tool.write("#!/bin/sh\n"
               "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.toUtf8() + "'; done\n"
               "echo --- >> '" + log.toUtf8() + "'\n"
               "[ \"$2\" = info ] && printf '[docs]\\npath=/srv/docs\\ncomment=Документы\\n"
               "usershare_acl=Everyone:R,\\nguest_ok=n\\n\\n[hid$]\\npath=/srv/h\\n'\n"
               "exit 0\n");
    // Closed before use so that the whole script is on disk when it is run.
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // The provider finds the tool while it is being made, so PATH points to the script just for
    // that call and is put back at once.
    qputenv("PATH", dir.path().toUtf8());
    auto provider = MakeUsershareProvider();
    qputenv("PATH", oldPath);
    ASSERT_TRUE(provider);
    SetNetShareProvider(provider);

    TShareList list;
    EnumShare("", list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->ShareName, "docs");
    EXPECT_EQ(list[0]->Path, "/srv/docs");
    EXPECT_EQ(list[0]->Remark, "Документы");
    EXPECT_EQ(GetUNCPath("", "/srv/docs/a"), "\\\\" + GetMyCompName() + "\\docs\\a");
    TShareList remote;
    // No shares are expected, and the count of calls below shows that the tool isn't even started
    // for another computer.
    EnumShare("OTHERHOST", remote);   // only this computer's shares are known
    EXPECT_TRUE(remote.empty());

    TNetShareData share{"notes", "a; rm -rf / `x`", "/srv/my notes"};
    EXPECT_TRUE(AddShare("", &share));
    SetNetShareProvider(nullptr);

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList calls = QString::fromUtf8(f.readAll()).split("---\n", Qt::SkipEmptyParts);
    // One call each for the listing, GetUNCPath and AddShare.
    ASSERT_EQ(calls.size(), 3);
    // The path with its space and the remark with its semicolon and backquotes each arrive as one
    // unchanged argument.
    EXPECT_EQ(calls[2], "usershare\nadd\nnotes\n/srv/my notes\na; rm -rf / `x`\nEveryone:R\nguest_ok=n\n");
}

} // namespace
