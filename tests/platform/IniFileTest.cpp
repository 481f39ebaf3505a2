/*
 * Checks reading and writing of an ini file by its exact bytes: names match regardless of case, a
 * rewrite stays in its place, and a value that would break the line structure is refused.
 */
#include "platform/IniFile.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

TEST(IniFile, ReadsTheFirstMatchAndWritesInPlace)
{
    QTemporaryDir tmp;
    const QString name = tmp.path() + "/a.ini";
    TIniFile ini(name);
    EXPECT_EQ(ini.ReadString("S", "k", "d"), QString("d"));
    ini.WriteString("S", "k", "1");
    ini.WriteString("T", "k", "2");
    // Matches section S and key k despite the case, so it replaces the 1 and adds no second entry.
    ini.WriteString("s", "K", "3");
    ini.WriteString("S", "j", "4");
    EXPECT_EQ(ini.ReadString("S", "k", "d"), QString("3"));
    EXPECT_EQ(ini.ReadString("T", "K", "d"), QString("2"));
    EXPECT_EQ(ini.ReadInteger("S", "j", 0), 4);
    EXPECT_EQ(ini.ReadString("S", "missing", "d"), QString("d"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The first spelling of the names survives, and j joins the end of its own section although T
    // was written before it.
    EXPECT_EQ(f.readAll(), QByteArray("[S]\nk=3\nj=4\n\n[T]\nk=2\n"));
}

TEST(IniFile, ValueWithALineBreakIsRefusedAndTheFileKept)
{
    QTemporaryDir tmp;
    const QString name = tmp.path() + "/a.ini";
    TIniFile ini(name);
    ini.WriteString("S", "k", "1");
    // A lone \r is refused as well.
    for (const char* value : {"x\n[T]\nk=2", "x\r\ny=1", "x\r"})
        EXPECT_THROW(ini.WriteString("S", "k", value), Exception) << value;
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[S]\nk=1\n"));
}
