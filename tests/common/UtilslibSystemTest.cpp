/*
 * Tests the helpers that touch the system: stored parameters, the clock and a shared folder. Each
 * fixture redirects its target before a test runs: the configuration folder variable points to a
 * fresh temporary folder, and the clock goes to a setter that only records the seconds it is
 * given. The folder test works in a temporary folder of its own and changes the umask of the
 * process for one call.
 */
#include "common/Utilslib.h"

#include "platform/ConfigFolder.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class RegistryValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv(ConfigFolderVariable, dir.path().toUtf8());
    }
    QTemporaryDir dir;
    const QString key = "\\Software\\Test\\Values";
};

TEST_F(RegistryValuesTest, FreeFunctionsFallBackToTheDefault)
{
    EXPECT_EQ(GetIntParam(key, "N", 7), 7);                  // no key yet
    EXPECT_EQ(GetStrParam(key, "S", "d"), "d");
    {
        TRegistry reg;
        EXPECT_FALSE(reg.OpenKeyReadOnly(key));            // a read does not create the key
    }
    SaveIntParam(key, "N", 42);
    SaveStrParam(key, "S", "текст");
    EXPECT_EQ(GetIntParam(key, "N", 7), 42);
    EXPECT_EQ(GetStrParam(key, "S", "d"), "текст");
    EXPECT_EQ(GetIntParam(key, "S", 7), 7);                  // a string value read as integer
    EXPECT_EQ(GetStrParam(key, "N", "d"), "d");
    // The 42 saved above went to the default root, so the other root still answers with the
    // fallback.
    EXPECT_EQ(GetIntParam(key, "N", 7, HKEY_LOCAL_MACHINE), 7);
    SaveIntParam(key, "M", 1, HKEY_LOCAL_MACHINE);           // no machine hive: dropped quietly
}

TEST_F(RegistryValuesTest, RegUtilLetsErrorsThrough)
{
    TRegUtil util(key);
    EXPECT_EQ(util.GetIntParam("N", 3), 3);
    util.SaveIntParam("N", 5);
    util.SaveStrParam("S", "x");
    EXPECT_EQ(util.GetIntParam("N", 3), 5);
    EXPECT_EQ(util.GetStrParam("S", ""), "x");
    // The free function returns its default for the same mismatch; here the caller gets the
    // exception.
    EXPECT_THROW(util.GetIntParam("S", 3), Exception);
}

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldTz = qgetenv("TZ");
        qputenv("TZ", "Europe/Moscow");
        // The setter captures the fixture, so TearDown has to take it off before the fixture is
        // destroyed.
        SetSystemClockSetter([this](std::int64_t s) {
            set = s;
            return accept;
        });
    }
    void TearDown() override
    {
        SetSystemClockSetter(nullptr);
        qputenv("TZ", oldTz);
    }
    QByteArray oldTz;
    std::int64_t set = 0;
    bool accept = true;
};

TEST_F(ClockTest, ConvertsWithTheTargetTimesOwnOffset)
{
    // Moscow kept summer time (UTC+4) in 2010 and standard time UTC+3 in winter.
    EXPECT_TRUE(SetWindowsTime(EncodeDateTime(2010, 7, 1, 12, 0, 0, 700)));
    EXPECT_EQ(set, DateTimeToUnixMs(EncodeDateTime(2010, 7, 1, 8, 0, 0)) / 1000);
    EXPECT_TRUE(SetWindowsTime(EncodeDateTime(2010, 1, 15, 12, 0, 0)));
    EXPECT_EQ(set, DateTimeToUnixMs(EncodeDateTime(2010, 1, 15, 9, 0, 0)) / 1000);
    // A refusal by the setter has to come back as the result.
    accept = false;
    EXPECT_FALSE(SetWindowsTime(EncodeDateTime(2010, 1, 15, 12, 0, 0)));
}

TEST(SystemFunctions, FolderForTheGroupNotTheWorld)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/shared";
    // A umask of 022 would turn a plain 0775 into 0755, so the group's write bit is there only if
    // the function makes up for the mask.
    const mode_t old = ::umask(022);
    EXPECT_TRUE(CreateDirWithEveryoneAccess(path));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The leading 2 is the set-group-ID bit, by which new entries inherit the group of the folder.
    EXPECT_EQ(st.st_mode & 07777, mode_t(02775));
    EXPECT_FALSE(CreateDirWithEveryoneAccess(path));          // exists already
    EXPECT_FALSE(CreateDirWithEveryoneAccess(dir.path() + "/no/parent"));
    EXPECT_TRUE(IsWin2000());
}

} // namespace
