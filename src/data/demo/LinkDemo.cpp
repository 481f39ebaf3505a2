// Console walk through a whole connection over the data container: version ping, login, workstation
// identification and the load of every table, then every change the server sends, as it is applied,
// until interrupted (Ctrl+C).
#include "data/Clientdata.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "domain/Kladr.h"
#include "link/ClientSocket.h"
#include "link/Clientrequest.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "platform/Cp1251.h"
#include "platform/TextUtils.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <memory>

namespace {

QTextStream out(stdout);
// A signal handler may do very little, so it only stores this flag. The timer in main reads it and
// ends the event loop from ordinary code.
std::atomic<bool> g_interrupted{false};

// Prints the step with OK or the error text, and passes success on, so that main can chain steps
// with && and stop at the first failure.
bool Check(const char* step, const TSockResult& result)
{
    out << step << ": " << (result.IsOK() ? QStringLiteral("OK") : TrimRight(result.GetText())) << Qt::endl;
    return result.IsOK();
}

// Usage errors go here, so that stdout carries only the report of the run.
QTextStream err(stderr);

// Help prints these same constants, so its text stays equal to the values main starts from.
const char* const DefaultHost = "127.0.0.1";
constexpr int DefaultPort = 9008;
const char* const DefaultLogin = "admin";
const char* const DefaultWorkstation = "ARM1";

void Help()
{
    out << "usage: mirvale-linkdemo [options]\n"
           "Connects to a MirvaleAuto server, logs in, identifies the workstation, loads every table\n"
           "and prints every change the server sends, until interrupted (Ctrl+C).\n"
           "\n"
           "  --host H         server host name or address (default " << DefaultHost << ")\n"
           "  --port N         server port, 1 to 65535 (default " << DefaultPort << ")\n"
           "  --login L        operator login (default " << DefaultLogin << ")\n"
           "  --password P     operator password (default: the environment variable\n"
           "                   MIRVALE_DEMO_PASSWORD, else empty); the variable keeps it out of\n"
           "                   the process list, so prefer it\n"
           "  --workstation W  workstation name to identify as (default " << DefaultWorkstation << ")\n"
           "  --help           show this text and exit\n"
        << Qt::flush;
}

// Returns the exit code 2, so main can return the call itself. 1 stands for a failed start or
// connection step, 0 for success.
int BadUsage(const QString& message)
{
    err << "mirvale-linkdemo: " << message << "\n"
        << "Try 'mirvale-linkdemo --help'." << Qt::endl;
    return 2;
}

// Serves both as the installed handler and as a direct call when Init fails. A null exception
// still gives a line, with "неизвестная" as its text.
void PrintException(const Exception* e)
{
    out << "Ошибка: " << (e ? e->Message() : QStringLiteral("неизвестная")) << Qt::endl;
}

// Prints one line per applied change.
class TPrintingViewer final : public IViewer {
public:
    // item.Changes is a set of bits, so one call may name several groups: a vehicle with foMain
    // and foMove set prints "[поля, движение]". The order is that of the names table below.
    void OnDataChange(TTblId tableId, TChangeItem item) override
    {
        QString what;
        if (tableId == tiVehicle) {
            // A null record means the vehicle is no longer in the local table. The change is still
            // printed, with a note in place of the number and name.
            if (const auto* v = static_cast<const TVehicle*>(TGenericData::TblVehicle->GetRec(item.Code)))
                what = FromCp1251(v->AUTO_REG_NUMBER) + QStringLiteral(" ") + FromCp1251(v->NAME);
            else
                what = QStringLiteral("(убран с рабочего места)");
        }
        QStringList groups;
        // A bit without an entry here is left out of the brackets, so a new change group needs its
        // own pair to be seen.
        const std::pair<int, const char*> names[] = {{foMain, "поля"}, {foEvent, "события"},
                                                     {foMove, "движение"}, {foObd, "OBD"},
                                                     {foPeople, "люди"}, {foComputer, "рабочие места"},
                                                     {foAddress, "адреса"}};
        for (const auto& [bit, name] : names)
            if (item.Changes & bit)
                groups << QString::fromUtf8(name);
        out << "Изменение: таблица " << int(tableId) << ", запись " << item.Code << " [" << groups.join(", ")
            << "] " << what << Qt::endl;
    }
    // OnDataChange has already printed and flushed its line, so nothing is left to do here.
    void OnEndUpdate() override {}
    QObject* GetControl() override { return nullptr; }
};

} // namespace

// `ok` carries the result through the run: a step starts only if the previous ones succeeded,
// while the shutdown at the end runs in either case once Init has passed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString host = QString::fromLatin1(DefaultHost);
    int port = DefaultPort;
    QString login = QString::fromLatin1(DefaultLogin);
    // Read before the options are parsed, so a --password on the command line replaces it.
    QString password = qEnvironmentVariable("MIRVALE_DEMO_PASSWORD");
    QString workstation = QString::fromLatin1(DefaultWorkstation);
    const QStringList args = app.arguments();
    // Options are taken from left to right, starting after the program name. A repeated option
    // keeps its last value, and --help ends the run at once, before anything to its right is
    // looked at.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            Help();
            return 0;
        }
        // Stays null only for --port, the one option whose value needs parsing. Every other known
        // option just names the string to fill.
        QString* target = nullptr;
        if (a == QLatin1String("--host"))
            target = &host;
        else if (a == QLatin1String("--login"))
            target = &login;
        else if (a == QLatin1String("--password"))
            target = &password;
        else if (a == QLatin1String("--workstation"))
            target = &workstation;
        else if (a != QLatin1String("--port"))
            return BadUsage(QStringLiteral("unknown option '%1'").arg(a));
        // Checked before the index moves on, so a trailing option without a value gives a message
        // instead of a read past the list. The value is taken as it stands: "--login --port" makes
        // the login "--port".
        if (i + 1 >= args.size())
            return BadUsage(QStringLiteral("option %1 needs a value").arg(a));
        const QString value = args[++i];
        if (target) {
            *target = value;
            continue;
        }
        // toInt clears the flag for text that is not a whole number, such as "90x". "70000" does
        // parse, so the range test has to reject it.
        bool isNumber = false;
        const int n = value.toInt(&isNumber, 10);
        if (!isNumber || n < 1 || n > 65535)
            return BadUsage(QStringLiteral("--port: '%1' is not a port number (1 to 65535)").arg(value));
        port = n;
    }

    // Set before Init and cleared after DeInit at the end, so the handler stays in place for the
    // container's whole working life.
    SetExceptionHandlers(&PrintException, &PrintException);
    // No windows' parts: the console has no styles module, no popup, and reads no OBD parameters.
    try {
        // Must precede every other use of TCData and TGenericData: the parameters are changed
        // right below, and the table pointers are null until the container has made the tables.
        TCData::Init();
    } catch (const Exception& e) {
        PrintException(&e);
        return 1;
    }
    // The command line names the server for this run only; the parameter file is not rewritten.
    TCData::IniParam->Server = host;
    TCData::IniParam->Port = port;
    TCData::IniParam->CompName = workstation;

    // Its handle is the owner passed to SetMode for both connecting and polling. The window must
    // therefore outlive the connection, and is released only after smOff and DeInit.
    auto window = std::make_unique<TMsgHandle>();
    const TOwnerHandle owner = window->GetMsgHandle();
    const TSockResult connected = TCSocket::SetMode(smOn, owner);
    out << "Соединение с " << host << ":" << port << ": "
        << (connected.IsOK() ? QStringLiteral("OK") : TrimRight(connected.GetText())) << Qt::endl;
    // The ping stands to the right of &&, so it is not sent over a connection that failed.
    bool ok = connected.IsOK() && Check("Версия протокола", TCRequest::RequestFirstPing());
    if (ok) {
        // Login reports through a text, where empty means success, and not through TSockResult.
        // That is why it does not go through Check.
        const UnicodeString error = TCData::TryAuthorisation(login, password);
        out << "Вход оператора: " << (error.isEmpty() ? QStringLiteral("OK") : error) << Qt::endl;
        ok = error.isEmpty();
    }
    // The password is not needed past the login, so this variable is blanked whether the login
    // succeeded or not.
    password.fill(QChar(0));
    // && runs these from left to right: the tables are requested only after the workstation has
    // been identified.
    ok = ok && Check("Рабочее место", TCData::TryIdentification())
         && Check("Загрузка таблиц", TCData::LoadAllTables());

    // Declared outside the block below because it is registered by address and has to stay alive
    // through the event loop and the shutdown.
    TPrintingViewer viewer;
    if (ok) {
        out << "Оператор " << TCData::GetOperator() << (TCData::IsAdmin() ? " (администратор)" : "")
            << ", рабочее место " << TCData::GetComputer() << Qt::endl;
        for (TTblId id : TGenericData::TableList) {
            // The cast holds because TableList receives ids from primary-table constructors only.
            auto* table = static_cast<TPrimaryTbl*>(TGenericData::GetTable(id));
            out << "  " << FromCp1251(table->GetDescription()) << ": записей " << table->Records.size()
                << Qt::endl;
            // Registered after the load, so the loaded records appear as the count above and not
            // as a line each.
            TCViewer::RegisterViewer(id, &viewer, foAll, 0);
        }
        // Each vehicle with its first address, through the address classifier in ../KLADR/ beside the
        // program's folder (its streets were read with the load).
        for (const auto& [code, rec] : TGenericData::TblVehicle->Records) {
            const auto* v = static_cast<const TVehicle*>(rec);
            out << "  " << code << "  " << FromCp1251(v->AUTO_REG_NUMBER) << "  " << FromCp1251(v->NAME);
            const TTblAddress* addresses = v->GetTblAddress();
            // A vehicle may have no address table or an empty one. Its line then ends after the
            // name.
            if (addresses && !addresses->Records.empty()) {
                const auto* a = static_cast<const TAddressRec*>(addresses->Records.begin()->second);
                // Caught for each vehicle separately: the message takes the place of the address
                // and the listing goes on with the next one.
                try {
                    // Code 0 means no street, so the classifier is not asked. The empty street
                    // text makes GetAddrString fall back to the free text or "Неизвестно".
                    const UnicodeString street = a->STREET_KLADR
                        ? TCData::TblDKladr->GetAddress(a->STREET_KLADR, true) : UnicodeString();
                    out << "  " << addresses->GetAddrString(a->Code, street);
                } catch (const Exception& e) {
                    out << "  " << e.Message();
                }
            }
            out << Qt::endl;
        }
        // Polling starts only after the viewer is registered, so that the changes it brings find
        // someone to print them.
        ok = Check("Опрос изменений", TCSocket::SetMode(smPolling, owner));
    }
    if (ok) {
        out << "Изменения с сервера (Ctrl+C завершает):" << Qt::endl;
        // Installed only now: until here Ctrl+C keeps its default action and ends the process
        // without the shutdown below.
        std::signal(SIGINT, [](int) { g_interrupted = true; });
        std::signal(SIGTERM, [](int) { g_interrupted = true; });
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &app, [&app] {
            if (g_interrupted)
                app.quit();
        });
        // The flag is looked at every 100 ms, so an interrupt ends the loop after about a tenth of
        // a second.
        watch.start(100);
        app.exec();
        out << "Завершение работы..." << Qt::endl;
    }
    // The order matters: the connection stops while the tables and the owner window still exist,
    // then the tables go, then the window.
    TCSocket::SetMode(smOff, nullptr);
    TCData::DeInit();
    window.reset();
    SetExceptionHandlers(nullptr, nullptr);
    return ok ? 0 : 1;
}
