/*
 * Checks the typed settings that are read and written by section and name, and the autostart entry
 * of the program. The tests run in a temporary configuration, and the failure cases put a plain
 * file where a folder is needed, so that the store or the autostart folder cannot be created.
 */
#include "link/Regutils.h"

#include "platform/Autostart.h"
#include "platform/ConfigFolder.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "support/Text.h"

#include "support/TempConfig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class RegUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(config.IsValid()); }
    TTempConfig config;
};

}  // namespace

TEST_F(RegUtilsTest, TypedValuesByDefaultAndByType)
{
    // A section that does not exist yields the caller's default; the boolean reader is called
    // without one and gives false.
    EXPECT_EQ(ReadRegInt("Never", "X", 42), 42);
    EXPECT_EQ(ReadRegStr("Never", "X", "d"), QString("d"));
    EXPECT_FALSE(ReadRegBool("Never", "X"));
    TRegistry probe;
    EXPECT_FALSE(probe.KeyExists(RegBaseKey + "\\Never"));   // reading creates nothing

    WriteRegInt("Frm", "Width", 640);
    WriteRegStr(RegSystemSection, RegClientSettings, U("ShowSysCode=1\r\n"));
    WriteRegInt("Frm", "Flag", 5);
    WriteRegBool("Frm", "On", true);
    WriteRegBool("Frm", "Off", false);
    EXPECT_TRUE(probe.KeyExists(RegBaseKey + "\\Frm"));
    EXPECT_EQ(ReadRegInt("Frm", "Width", 0), 640);
    // Section and value names are found regardless of case: the value was written under the
    // constants and is read in lower case.
    EXPECT_EQ(ReadRegStr("system", "clientsettings", ""), U("ShowSysCode=1\r\n"));
    // Booleans and integers share a stored type, and a non-zero number such as 5 reads as true.
    EXPECT_TRUE(ReadRegBool("Frm", "Flag"));
    EXPECT_TRUE(ReadRegBool("Frm", "On"));
    EXPECT_FALSE(ReadRegBool("Frm", "Off"));
    EXPECT_EQ(ReadRegInt("Frm", "Missing", -1), -1);

    // the stored type wins: a string read as a number raises, and the other way round
    EXPECT_THROW(ReadRegInt(RegSystemSection, RegClientSettings, 0), ERegistryException);
    EXPECT_THROW(ReadRegStr("Frm", "Width", ""), ERegistryException);
    EXPECT_THROW(ReadRegBool(RegSystemSection, RegClientSettings), ERegistryException);
    WriteRegStr("Frm", "Width", "wide");   // a write replaces the type
    EXPECT_EQ(ReadRegStr("Frm", "Width", ""), QString("wide"));
}

TEST_F(RegUtilsTest, StoreOutOfReachMakesWritersSilentAndReadersDefault)
{
    QFile block(config.Path() + "/user");   // a file where the folder should be
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    // With the store unreachable the write is dropped without a word, so the read after it returns
    // its default 9 and not 1.
    EXPECT_NO_THROW(WriteRegInt("S", "V", 1));
    EXPECT_EQ(ReadRegInt("S", "V", 9), 9);
    EXPECT_EQ(GetAutoRunPath(), QString());
}

TEST_F(RegUtilsTest, AutoRunPathFromInstallFolder)
{
    EXPECT_EQ(GetAutoRunPath(), QString());
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(RegBaseKey, true));
    reg.WriteString(RegInstallDir, "/opt/mirvale/");
    // The install folder already ends in a slash and none is doubled. An empty folder, like a
    // missing one, gives an empty path.
    EXPECT_EQ(GetAutoRunPath(), QString("/opt/mirvale/Bin/MirvaleAuto"));
    reg.WriteString(RegInstallDir, "");
    EXPECT_EQ(GetAutoRunPath(), QString());
}

TEST_F(RegUtilsTest, AutoRunEntryStartsOwnExecutable)
{
    // An empty text means that the entry may be changed; otherwise it holds the message for the
    // user.
    EXPECT_EQ(CheckAutoRunAccess(), QString());
    SetAutoRun(true);
    EXPECT_EQ(ReadAutostartEntry(AutoRunValueName), OwnExecutablePath());
    EXPECT_FALSE(OwnExecutablePath().isEmpty());
    EXPECT_TRUE(QFile::exists(config.Path() + "/xdg/autostart/MirvaleAuto.desktop"));
    SetAutoRun(false);
    EXPECT_FALSE(QFile::exists(config.Path() + "/xdg/autostart/MirvaleAuto.desktop"));
    // Removing an entry that is already gone is no error.
    EXPECT_NO_THROW(SetAutoRun(false));
}

TEST_F(RegUtilsTest, AutoRunRefusedWhenFolderOutOfReach)
{
    // The parent must exist before the blocking file can be created in it.
    ASSERT_TRUE(QDir().mkpath(config.Path() + "/xdg"));
    QFile block(config.Path() + "/xdg/autostart");
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    // The check reports the refusal as text, while SetAutoRun raises an exception with a shorter
    // message.
    EXPECT_EQ(CheckAutoRunAccess(), U("Доступ к реестру отсутствует, параметры автозагрузки изменить нельзя"));
    try {
        SetAutoRun(true);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), U("Нет доступа к реестру"));
    }
}
