/*
 * Loads and saves the connection parameters in an ini file in the user's configuration folder, and
 * supplies the current server name to the link code's messages. The constructor finds the folder;
 * Load then fills the public members, first writing a file of defaults if there is none, and Save
 * writes them back. Without a folder, Load, Save and SaveDef throw EIniParamError. The type
 * argument picks the server section, the client section or both, while the port in the common
 * section is handled in every case.
 */
#include "link/Iniparam.h"

#include "link/Clientprotocol.h"
#include "link/Configutils.h"
#include "link/IniparamConfig.h"
#include "platform/AtomicFile.h"
#include "platform/ConfigFolder.h"
#include "platform/IniFile.h"

#include <QFileInfo>
#include <atomic>
#include <vector>


const UnicodeString TIniParam::DEF_DB_PATH = QStringLiteral("/DATA/MirvaleAutoDB.FDB");
const UnicodeString TIniParam::DEF_DB_LOGIN = QStringLiteral("MIR_AUTO_USER");
const UnicodeString TIniParam::DEF_DB_PASSWORD = QString::fromUtf8(MIRVALE_DEFAULT_DB_PASSWORD);
const UnicodeString TIniParam::DEF_SERVER_ADDR = QStringLiteral("127.0.0.1");

namespace {

const QString SecCommon = QStringLiteral("COMMON");
const QString SecServer = QStringLiteral("SERVER");
const QString SecClient = QStringLiteral("CLIENT");

UnicodeString NoFolderText()
{
    return UnicodeString::fromUtf8("Не удалось получить путь к каталогу общих параметров приложений Windows");
}

}  // namespace

namespace {

// The instance constructed last, or null once that one is destroyed. The name source is a plain
// function reading this pointer, so it can still be called after the object is gone and then
// returns an empty text.
std::atomic<const TIniParam*> g_active{nullptr};

UnicodeString ActiveServerName()
{
    const TIniParam* p = g_active.load();
    return p ? p->Server : UnicodeString();
}

}  // namespace

TIniParam::TIniParam()
{
    g_active.store(this);
    SetServerNameSource(&ActiveServerName);
    Folder = UserConfigFolder();
    if (Folder.isEmpty())
        return;
    // a failure shows at the first file access
    CreateFolderChain(Folder, 0700);
}

TIniParam::~TIniParam()
{
    const TIniParam* self = this;
    // Clears the pointer only if it still names this object: when B was constructed after A,
    // destroying A leaves B in place. The exchange needs a modifiable variable for the expected
    // value, hence self.
    g_active.compare_exchange_strong(self, nullptr);
}

UnicodeString TIniParam::GetFileName() const { return Folder + QStringLiteral("/MirvaleAuto.ini"); }

// The folder check comes first because with an empty Folder GetFileName would give a path in the
// root directory.
bool TIniParam::ParamFileExists() const { return !Folder.isEmpty() && QFileInfo::exists(GetFileName()); }

UnicodeString TIniParam::GetServerFromDBName() const { return ExtractFBServer(DBPath); }

UnicodeString TIniParam::GetFileFromDBName() const { return ExtractFBFileName(DBPath); }

void TIniParam::Load(TTypeParam type)
{
    if (Folder.isEmpty())
        throw EIniParamError(NoFolderText());
    if (!ParamFileExists()) {
        SaveDef();
        // SaveDef swallows write errors, so a second look at the disk is what tells whether the
        // file was created.
        if (!ParamFileExists())
            throw EIniParamError(
                UnicodeString::fromUtf8(
                    "Файл параметров не найден. Не удалось создать файл с параметрами по умолчанию.")
                + u'\'' + GetFileName() + u'\'');
    }
    try {
        const TIniFile ini(GetFileName());
        Port = ini.ReadInteger(SecCommon, QStringLiteral("Port"), DEF_PORT);
        if (type == tpServer || type == tpAll) {
            // DEF_DB_PATH begins with a slash and Folder ends without one, so the two join
            // directly.
            DBPath = ini.ReadString(SecServer, QStringLiteral("DBPath"), Folder + DEF_DB_PATH);
            DBLogin = ini.ReadString(SecServer, QStringLiteral("DBLogin"), DEF_DB_LOGIN);
            DBPassword = ini.ReadString(SecServer, QStringLiteral("DBPassword"), DEF_DB_PASSWORD);
        }
        if (type == tpClient || type == tpAll) {
            CompName = ini.ReadString(SecClient, QStringLiteral("CompName"), UnicodeString());
            Server = ini.ReadString(SecClient, QStringLiteral("Server"), DEF_SERVER_ADDR);
        }
    } catch (...) {
        // an unreadable file leaves the members as they are
    }
}

void TIniParam::Save(TTypeParam type)
{
    if (Folder.isEmpty())
        throw EIniParamError(NoFolderText());
    // Section and value refer to namespace constants and members, which outlive the list; key is
    // held by value because its text is a temporary.
    struct Entry {
        const QString& section;
        QString key;
        const UnicodeString& value;
    };
    std::vector<Entry> entries;
    if (type == tpServer || type == tpAll) {
        entries.push_back({SecServer, QStringLiteral("DBPath"), DBPath});
        entries.push_back({SecServer, QStringLiteral("DBLogin"), DBLogin});
        entries.push_back({SecServer, QStringLiteral("DBPassword"), DBPassword});
    }
    if (type == tpClient || type == tpAll) {
        entries.push_back({SecClient, QStringLiteral("CompName"), CompName});
        entries.push_back({SecClient, QStringLiteral("Server"), Server});
    }
    // A line break would end the value and start lines of its own (other keys, other sections);
    // the values are names, hosts and paths, so such a value is refused before anything is written.
    for (const Entry& e : entries) {
        if (e.value.contains(u'\n') || e.value.contains(u'\r'))
            throw EIniParamError(UnicodeString::fromUtf8("Значение параметра ") + e.key
                                 + UnicodeString::fromUtf8(" содержит перевод строки"));
    }
    // The operator's settings must not be lost unnoticed: a file that cannot be written is an error.
    try {
        TIniFile ini(GetFileName());
        ini.WriteInteger(SecCommon, QStringLiteral("Port"), Port);
        for (const Entry& e : entries)
            ini.WriteString(e.section, e.key, e.value);
    } catch (const Exception&) {
        // Callers thus get EIniParamError for a failed write too, whichever Exception the file
        // class raised.
        throw EIniParamError(UnicodeString::fromUtf8("Не удалось записать файл параметров '")
                             + GetFileName() + u'\'');
    }
}

// Writes the defaults, not the members, which stay unchanged; Load reads the file afterwards to
// take the values over.
void TIniParam::SaveDef()
{
    if (Folder.isEmpty())
        throw EIniParamError(NoFolderText());
    try {
        TIniFile ini(GetFileName());
        ini.WriteInteger(SecCommon, QStringLiteral("Port"), DEF_PORT);
        ini.WriteString(SecServer, QStringLiteral("DBPath"), Folder + DEF_DB_PATH);
        ini.WriteString(SecServer, QStringLiteral("DBLogin"), DEF_DB_LOGIN);
        ini.WriteString(SecServer, QStringLiteral("DBPassword"), DEF_DB_PASSWORD);
        ini.WriteString(SecClient, QStringLiteral("CompName"), UnicodeString());
        ini.WriteString(SecClient, QStringLiteral("Server"), DEF_SERVER_ADDR);
    } catch (...) {
    }
}
