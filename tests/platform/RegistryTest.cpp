/*
 * Checks a registry whose keys and typed values live in a JSON file, and autostart entries kept as
 * .desktop files, each test with its own temporary configuration. Tests write through one
 * TRegistry and read back through another, so the values have to leave the object that wrote them.
 * Key paths and value names match without regard to case. Opening or deleting reports failure by
 * returning false, while a wrong type, a missing value or a write to a read-only key throws.
 */
#include "platform/Autostart.h"
#include "platform/Registry.h"
#include "support/TempConfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.IsValid()); }
    TTempConfig tmp;
};

}  // namespace

TEST_F(RegistryTest, ValuesSurviveReopenWithTheirTypes)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Orvant\\MirvaleAuto\\System", true));
        reg.WriteInteger("Count", -5);
        reg.WriteString("Name", QString::fromUtf8("Склад №1"));
        reg.WriteString("Empty", QString());
        reg.WriteInteger("count", 7);   // same value, other spelling
    }
    EXPECT_EQ(TRegistry::StoreFileName(), tmp.Path() + "/user/registry.json");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("software\\ORVANT\\MirvaleAuto\\system\\"));
    EXPECT_EQ(reg.GetDataType("Count"), TRegDataType::rdInteger);
    EXPECT_EQ(reg.GetDataType("Name"), TRegDataType::rdString);
    EXPECT_EQ(reg.ReadInteger("COUNT"), 7);
    EXPECT_EQ(reg.ReadString("Name"), QString::fromUtf8("Склад №1"));
    EXPECT_TRUE(reg.ValueExists("Empty"));
    EXPECT_EQ(reg.ReadString("Empty"), QString());
    // Writing count changed Count in place: three names, not four, with the first spelling and the
    // order of first writing kept.
    EXPECT_EQ(reg.GetValueNames(), (QStringList{"Count", "Name", "Empty"}));
    EXPECT_THROW(reg.ReadString("Count"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Name"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_THROW(reg.WriteInteger("Count", 1), ERegistryException);   // opened read-only
    EXPECT_TRUE(reg.KeyExists("\\Software\\Orvant"));   // parents come with the key
}

TEST_F(RegistryTest, MissingKeyOpensOnlyWhenCreating)
{
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\Software\\X"));
    EXPECT_FALSE(reg.OpenKey("\\Software\\X", false));
    EXPECT_FALSE(QFile::exists(TRegistry::StoreFileName()));
    EXPECT_TRUE(reg.OpenKey("\\Software\\X", true));
    EXPECT_TRUE(QFile::exists(TRegistry::StoreFileName()));
    // Creation is refused under this root, though the same path was just made under the default
    // one.
    reg.RootKey = HKEY_LOCAL_MACHINE;
    EXPECT_FALSE(reg.OpenKey("\\Software\\X", true));
}

TEST_F(RegistryTest, DeleteValueAndExtremeIntegers)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("K", true));
    reg.WriteInteger("Min", INT32_MIN);
    reg.WriteInteger("Max", INT32_MAX);
    EXPECT_TRUE(reg.DeleteValue("max"));
    EXPECT_FALSE(reg.DeleteValue("Max"));
    // reg is still open here, so its writes and the deletion must be visible to a second object at
    // once.
    TRegistry again;
    ASSERT_TRUE(again.OpenKeyReadOnly("K"));
    EXPECT_EQ(again.ReadInteger("Min"), INT32_MIN);
    EXPECT_FALSE(again.ValueExists("Max"));
}

TEST_F(RegistryTest, UnreadableStoreIsLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(tmp.Path() + "/user"));
    QFile f(TRegistry::StoreFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{not json");
    f.close();
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("K", true));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{not json"));
}

TEST_F(RegistryTest, AutostartEntryRoundTrip)
{
    const QString program = QString::fromUtf8("/opt/Мирвале $HOME/bin/\"a\\b\" 100%");
    ASSERT_TRUE(AutostartAccessible());
    ASSERT_TRUE(WriteAutostartEntry("MirvaleAuto", program));
    EXPECT_EQ(AutostartEntryFile("MirvaleAuto"), tmp.Path() + "/xdg/autostart/MirvaleAuto.desktop");
    EXPECT_EQ(ReadAutostartEntry("MirvaleAuto"), program);
    QFile f(AutostartEntryFile("MirvaleAuto"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\n"));
    EXPECT_TRUE(text.contains("Exec=\"/opt/\xD0\x9C\xD0\xB8\xD1\x80\xD0\xB2\xD0\xB0\xD0\xBB\xD0\xB5 "
                              "\\\\$HOME/bin/\\\\\"a\\\\\\\\b\\\\\" 100%%\"\n"))
        << text.constData();
    EXPECT_TRUE(RemoveAutostartEntry("MirvaleAuto"));
    EXPECT_FALSE(QFile::exists(AutostartEntryFile("MirvaleAuto")));
    // Removing an absent entry counts as success.
    EXPECT_TRUE(RemoveAutostartEntry("MirvaleAuto"));
}
