/*
 * Checks how the parameter object finds its folder, creates a default file, loads and saves the
 * sections that belong to the client or the server, and reports failures as exceptions. The tests
 * work in a temporary configuration and go round the object to read or write the raw file, so text
 * on disk can be compared with the fields in memory. Several of them use a second object to see
 * what a save really left on disk.
 */
#include "link/Iniparam.h"

#include "link/Clientprotocol.h"

#include "platform/ConfigFolder.h"
#include "support/Text.h"

#include "support/TempConfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

class IniParamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.IsValid());
        folder = config.Folder();
    }

    QString ReadFile() const
    {
        QFile f(folder + "/MirvaleAuto.ini");
        // A file that cannot be opened gives the same empty text as an empty file.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void WriteFile(const QByteArray& text) const
    {
        QFile f(folder + "/MirvaleAuto.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    TTempConfig config{QStringLiteral("cfg/Orvant/MirvaleAuto")};
    QString folder;
};

mode_t Mode(const QString& path)
{
    // Zeroed first, so a failed stat yields mode 0 and does not match an expected mode by chance.
    struct stat st{};
    ::stat(QFile::encodeName(path).constData(), &st);
    // The mask drops the file type bits and leaves the permissions.
    return st.st_mode & 0777;
}

}  // namespace

TEST_F(IniParamTest, FirstLoadCreatesFolderAndFileWithDefaults)
{
    // Construction already creates the folder, but the file appears only with the first Load.
    TIniParam p;
    EXPECT_EQ(p.Folder, folder);
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_FALSE(p.ParamFileExists());

    p.Load(tpClient);
    EXPECT_TRUE(p.ParamFileExists());
    EXPECT_EQ(Mode(p.GetFileName()), 0600u);
    EXPECT_EQ(p.GetFileName(), folder + "/MirvaleAuto.ini");
    EXPECT_EQ(p.Port, 9008);
    EXPECT_EQ(p.Server, U("127.0.0.1"));
    EXPECT_EQ(p.CompName, QString());
    EXPECT_EQ(p.DBPath, QString());   // server sections are not read for the client

    // The default file holds all three sections although the load was for the client, so the tpAll
    // load below finds the server values on disk.
    EXPECT_EQ(ReadFile(), "[COMMON]\nPort=9008\n\n[SERVER]\nDBPath=" + folder
                              + "/DATA/MirvaleAutoDB.FDB\nDBLogin=MIR_AUTO_USER\nDBPassword="
                              + TIniParam::DEF_DB_PASSWORD + "\n\n[CLIENT]\nCompName=\nServer=127.0.0.1\n");

    p.Load(tpAll);
    EXPECT_EQ(p.DBPath, folder + "/DATA/MirvaleAutoDB.FDB");
    EXPECT_EQ(p.DBLogin, U("MIR_AUTO_USER"));
    EXPECT_EQ(p.DBPassword, TIniParam::DEF_DB_PASSWORD);
}

TEST_F(IniParamTest, PortThatIsNoNumberReadsAsDefault)
{
    TIniParam p;
    // Section and key names match in any case, spaces around the equals sign are dropped, and so
    // are the double quotes around a value.
    WriteFile("[common]\nport = abc\n[Client]\nServer = \"10.1.2.3\"\ncompname=Склад\n");
    // Moved away from the default first, so that 9008 afterwards can only come from Load.
    p.Port = 1;
    p.Load(tpClient);
    EXPECT_EQ(p.Port, 9008);
    EXPECT_EQ(p.Server, U("10.1.2.3"));
    EXPECT_EQ(p.CompName, U("Склад"));
}

TEST_F(IniParamTest, SaveTouchesOnlyItsSections)
{
    TIniParam p;
    // The remark, the key Other and the section EXTRA are unknown to the object and must survive a
    // save in their places.
    WriteFile("; kept\n[COMMON]\nPort=1\nOther=x\n[SERVER]\nDBPath=a:b\nDBLogin=L\nDBPassword=P\n"
              "[CLIENT]\nCompName=c\nServer=s\n[EXTRA]\nKey=v\n");
    p.Load(tpAll);
    p.Port = 9100;
    p.Server = U("host.example");
    p.CompName = U("АРМ 1");
    // Stays in memory: a client save leaves the server section alone, so the file still says L.
    p.DBLogin = U("changed");
    p.Save(tpClient);
    EXPECT_EQ(ReadFile(), U("; kept\n[COMMON]\nPort=9100\nOther=x\n[SERVER]\nDBPath=a:b\nDBLogin=L\n"
                            "DBPassword=P\n[CLIENT]\nCompName=АРМ 1\nServer=host.example\n[EXTRA]\nKey=v\n"));

    // The opposite direction: a server save writes the changed login but not this name, so the
    // second object still reads host.example.
    p.Server = U("other");
    p.Save(tpServer);
    TIniParam q;
    q.Load(tpAll);
    EXPECT_EQ(q.DBLogin, U("changed"));
    EXPECT_EQ(q.Server, U("host.example"));
    // "a:b" has one letter before the colon but no slash after it, so "a" is a server and not a
    // drive.
    EXPECT_EQ(q.GetServerFromDBName(), U("a"));
    EXPECT_EQ(q.GetFileFromDBName(), U("b"));
}

TEST_F(IniParamTest, MissingKeysReadTheirDefaults)
{
    TIniParam p;
    // Covers both kinds of gap: a key missing from a present section, and sections missing
    // altogether.
    WriteFile("[CLIENT]\nCompName=x\n");
    p.Load(tpAll);
    EXPECT_EQ(p.Port, 9008);
    EXPECT_EQ(p.Server, U("127.0.0.1"));
    EXPECT_EQ(p.DBLogin, U("MIR_AUTO_USER"));
    EXPECT_EQ(p.DBPath, folder + "/DATA/MirvaleAutoDB.FDB");
}

TEST_F(IniParamTest, NoFolderRaisesEveryWhere)
{
    TIniParam p;
    p.Folder.clear();
    const QString text = U("Не удалось получить путь к каталогу общих параметров приложений Windows");
    // Load, Save and SaveDef in turn; without a folder each must raise the same text.
    for (int op = 0; op < 3; ++op) {
        try {
            if (op == 0)
                p.Load(tpClient);
            else if (op == 1)
                p.Save(tpClient);
            else
                p.SaveDef();
            ADD_FAILURE() << op;
        } catch (const EIniParamError& e) {
            EXPECT_EQ(e.Message(), text);
        }
    }
}

TEST_F(IniParamTest, FileThatCannotBeCreatedRaisesWithItsName)
{
    // Root is not held back by permission bits, so the chmod below would not provoke the failure.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TIniParam p;
    // Mode 0500 still lets the owner list and enter the folder but not create files in it. The
    // mode is put back at the end of the test.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
    try {
        p.Load(tpClient);
        ADD_FAILURE();
    } catch (const EIniParamError& e) {
        EXPECT_EQ(e.Message(), U("Файл параметров не найден. Не удалось создать файл с параметрами "
                                 "по умолчанию.'") + p.GetFileName() + "'");
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

TEST_F(IniParamTest, FolderThatIsAFileRaisesWithItsName)
{
    // Only the parent is created, which leaves the last path component free for a plain file that
    // blocks the folder.
    ASSERT_TRUE(QDir().mkpath(config.Path() + "/cfg/Orvant"));
    QFile block(folder);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    // Built outside the try block: a folder that cannot be created must not raise here, only in
    // Load.
    TIniParam p;
    try {
        p.Load(tpClient);
        ADD_FAILURE();
    } catch (const EIniParamError& e) {
        EXPECT_TRUE(e.Message().endsWith("'" + p.GetFileName() + "'"));
    }
}

TEST_F(IniParamTest, NoLinkTextNamesTheServerOfTheParameterFile)
{
    {
        TIniParam p;
        p.Load(tpClient);
        EXPECT_EQ(TSockResult(rtNoLink, 0).GetText(), U("Нет связи с сервером 127.0.0.1"));
        // No Save follows, yet the next text names the new server: it is taken from the living
        // object, not from the file.
        p.Server = U("gw.example");
        EXPECT_EQ(TSockResult(rtNoLink, 0).GetText(), U("Нет связи с сервером gw.example"));
    }
    // With the object gone the name is empty, and the text keeps its trailing space.
    EXPECT_EQ(TSockResult(rtNoLink, 0).GetText(), U("Нет связи с сервером "));
}

// Without the folder setting the file lives below the user's XDG configuration folder, owner-only.
TEST_F(IniParamTest, DefaultFolderIsTheUsersOwn)
{
    // Must come before the object is built, because the folder is already set after construction.
    qunsetenv(ConfigFolderVariable);
    {
        TIniParam p;
        EXPECT_EQ(p.Folder, config.Path() + "/xdg/Orvant/MirvaleAuto");
        p.Load(tpClient);
        EXPECT_EQ(p.GetFileName(), config.Path() + "/xdg/Orvant/MirvaleAuto/MirvaleAuto.ini");
        EXPECT_TRUE(QFile::exists(p.GetFileName()));
        // The parent folder has to be owner-only too, not just the last one.
        EXPECT_EQ(Mode(config.Path() + "/xdg/Orvant"), 0700u);
        EXPECT_EQ(Mode(p.Folder), 0700u);
        EXPECT_EQ(Mode(p.GetFileName()), 0600u);
    }
}

TEST_F(IniParamTest, SaveThatCannotWriteRaisesWithTheFileName)
{
    TIniParam p;
    p.Load(tpClient);
    // A folder in the file's place: neither readable as a file nor replaceable by one.
    ASSERT_TRUE(QFile::remove(p.GetFileName()));
    ASSERT_TRUE(QDir().mkpath(p.GetFileName()));
    p.Server = U("host.example");
    try {
        p.Save(tpClient);
        ADD_FAILURE() << "a lost save reported as success";
    } catch (const EIniParamError& e) {
        EXPECT_EQ(e.Message(), U("Не удалось записать файл параметров '") + p.GetFileName() + "'");
    }
}

TEST_F(IniParamTest, ValueWithALineBreakIsRefusedAndNothingIsWritten)
{
    TIniParam p;
    p.Load(tpAll);
    const QString before = ReadFile();
    struct Case {
        // A pointer to member lets one loop spoil a different field in each round.
        UnicodeString TIniParam::*member;
        const char* key;
        const char* value;
    };
    // Line feed, carriage return with line feed, and a lone carriage return are all refused.
    // Written as it stands, the first value would add a section header and a key of its own to the
    // file.
    const Case cases[] = {
        {&TIniParam::Server, "Server", "host\n[SERVER]\nDBPassword=x"},
        {&TIniParam::CompName, "CompName", "ARM\r\nPort=1"},
        {&TIniParam::DBLogin, "DBLogin", "a\rb"},
    };
    for (const Case& c : cases) {
        TIniParam q;
        q.Load(tpAll);
        // A valid change next to the bad value: the file must stay as it was, so Save may not
        // write the port before it has found the line break.
        q.Port = 1234;
        q.*c.member = U(c.value);
        try {
            q.Save(tpAll);
            ADD_FAILURE() << c.key;
        } catch (const EIniParamError& e) {
            EXPECT_EQ(e.Message(), U("Значение параметра ") + c.key + U(" содержит перевод строки"));
        }
        EXPECT_EQ(ReadFile(), before) << c.key;
    }
}
