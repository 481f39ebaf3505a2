/*
 * Checks that the variables point into the temporary folder while the object lives and are
 * restored afterwards.
 */
#include "support/TempConfig.h"

#include "platform/ConfigFolder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(TempConfig, PointsIntoItsFolderAndPutsTheVariablesBack)
{
    // One variable starts set and the other unset, so both ways of restoring are run.
    qputenv("XDG_CONFIG_HOME", "/before");
    qunsetenv(ConfigFolderVariable);
    QString root;
    {
        TTempConfig config(QStringLiteral("cfg/Orvant"));
        ASSERT_TRUE(config.IsValid());
        root = config.Path();
        EXPECT_EQ(qEnvironmentVariable(ConfigFolderVariable), root + "/cfg/Orvant");
        EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_HOME"), root + "/xdg");
        EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), config.RuntimeFolder());
        EXPECT_FALSE(QFileInfo::exists(config.Folder())) << "left to the code under test";
        // The mask drops Qt's separate owner bits and leaves those of user, group and others.
        EXPECT_EQ(QFileInfo(config.RuntimeFolder()).permissions() & 0x0777, QFile::Permissions(0x0700));
    }
    EXPECT_EQ(qgetenv("XDG_CONFIG_HOME"), "/before");
    EXPECT_FALSE(qEnvironmentVariableIsSet(ConfigFolderVariable));
    EXPECT_FALSE(QFileInfo::exists(root));
    // Removes the value this test set itself.
    qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
