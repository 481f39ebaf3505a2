/*
 * Checks how a database path splits into server and file, how a set of codes becomes text, how the
 * word splitter treats empty pieces and repeated settings, and that a process without the clock
 * right is refused when it sets the time. The splitter tests compare whole word lists and count
 * parses through a subclass that overrides the virtual parsing method.
 */
#include "link/Configutils.h"
#include "support/Text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {
}

TEST(DbName, SplitsServerAndFile)
{
    struct Case {
        const char* path;
        const char* server;
        const char* file;
    };
    // A single letter before the colon is a drive when a slash or backslash follows, so
    // "C:/DATA/base.FDB" has no server. Bare "C:" lacks that slash and gives server "C" with an
    // empty file, and "Cx:" is too long for a drive.
    const Case cases[] = {
        {"srv:C:\\DATA\\base.FDB", "srv", "C:\\DATA\\base.FDB"},
        {"C:\\DATA\\base.FDB", "", "C:\\DATA\\base.FDB"},
        {"C:/DATA/base.FDB", "", "C:/DATA/base.FDB"},
        {"10.0.0.5:/data/base.fdb", "10.0.0.5", "/data/base.fdb"},
        {"/data/base.fdb", "", "/data/base.fdb"},
        {"C:", "C", ""},
        {"Cx:\\base", "Cx", "\\base"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFBServer(U(c.path)), U(c.server)) << c.path;
        EXPECT_EQ(ExtractFBFileName(U(c.path)), U(c.file)) << c.path;
    }
}

TEST(CodesToString, AscendingWithCommas)
{
    // The set iterates in sorted order, so 3, 1, 2 comes out as "1,2,3".
    const std::set<int> codes{3, 1, 2};
    EXPECT_EQ(CodesToString(&codes), U("1,2,3"));
    const std::set<int> none;
    EXPECT_EQ(CodesToString(&none), QString());
}

namespace {

class CountingExtractor : public TWordExtractor {
public:
    using TWordExtractor::TWordExtractor;
    // Relies on virtual dispatch: the setters of the base class reach this counter when they split
    // again. A call from the base constructor would not.
    void ParseString() override
    {
        ++parses;
        TWordExtractor::ParseString();
    }
    int parses = 0;
};

QStringList Words(const TWordExtractor& w)
{
    QStringList l;
    for (int i = 0; i < w.GetCount(); ++i)
        l << w[i];
    return l;
}

}  // namespace

TEST(WordExtractor, EmptyPiecesByFlag)
{
    struct Case {
        const char* text;
        bool useEmpty;
        QStringList words;
    };
    // With the flag on, n delimiters give n + 1 pieces: ",;," has three and gives four empty
    // words, and an empty text gives one.
    const Case cases[] = {
        {"1,,2", false, {"1", "2"}},
        {"1,,2", true, {"1", "", "2"}},
        {",a;b,", false, {"a", "b"}},
        {",a;b,", true, {"", "a", "b", ""}},
        {"", false, {}},
        {"", true, {""}},
        {",;,", true, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        const TWordExtractor w(U(c.text), U(",;"), c.useEmpty);
        EXPECT_EQ(Words(w), c.words) << c.text << " " << c.useEmpty;
    }
}

TEST(WordExtractor, SplitsAgainOnlyOnChange)
{
    // The last argument switches off splitting during construction, so the count stays 0 until
    // ParseString is called.
    CountingExtractor w(U("a b"), U(" "), false, false);
    EXPECT_EQ(w.GetCount(), 0);
    w.ParseString();
    EXPECT_EQ(w.parses, 1);
    w.SetStr(U("a b"));
    w.SetDelimiters(U(" "));
    w.SetUseEmpty(false);
    EXPECT_EQ(w.parses, 1);
    w.SetStr(U("a  c"));
    EXPECT_EQ(w.parses, 2);
    w.SetUseEmpty(true);
    EXPECT_EQ(Words(w), (QStringList{"a", "", "c"}));
    w.SetDelimiters(U("c"));
    EXPECT_EQ(Words(w), (QStringList{"a  ", ""}));
    // One explicit parse plus one for each of the three real changes: text, flag and delimiters.
    EXPECT_EQ(w.parses, 4);
    EXPECT_EQ(w.GetWords(-1), QString());
    EXPECT_EQ(w.GetWords(2), QString());
    EXPECT_TRUE(w.IsDelimiter(u'c'));
    EXPECT_FALSE(w.IsDelimiter(u' '));
}

namespace {
// CAP_SYS_TIME (bit 25) among the effective capabilities
bool MayChangeClock()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The mask is hexadecimal and follows the seven characters of the label; stoull skips the
        // whitespace between them.
        if (line.rfind("CapEff:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> 25) & 1;
    }
    // If the status cannot be read, assume the right is there, so the test is skipped rather than
    // moving the real clock.
    return true;
}
}  // namespace

TEST(SetWindowsTime, RefusedWithoutTheRight)
{
    if (MayChangeClock())
        GTEST_SKIP() << "this process may set the clock; not touching it";
    EXPECT_FALSE(SetWindowsTime(45000.5));
}
