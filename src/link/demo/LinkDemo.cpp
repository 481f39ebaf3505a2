// Console walk through a whole connection: version ping, login, workstation identification and the
// load of every table, then a short watch for change packets. It uses the client's own link, request
// functions and tables, so it shows what the program does on the wire before any window exists.
#include "domain/Computer.h"
#include "domain/Contract.h"
#include "domain/Dictionary.h"
#include "domain/Employee.h"
#include "domain/Kladr.h"
#include "domain/OtherInfo.h"
#include "domain/Vehicle.h"
#include "link/ClientSocket.h"
#include "link/Clientrequest.h"
#include "platform/Cp1251.h"
#include "platform/Exception.h"
#include "platform/TextUtils.h"

#include <QCoreApplication>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

QTextStream out(stdout);

bool Check(const char* step, const TSockResult& result)
{
    out << step << ": " << (result.IsOK() ? QStringLiteral("OK") : TrimRight(result.GetText())) << Qt::endl;
    return result.IsOK();
}

QTextStream err(stderr);

const char* const DefaultHost = "127.0.0.1";
constexpr int DefaultPort = 9008;
const char* const DefaultLogin = "admin";
const char* const DefaultWorkstation = "ARM1";

void Help()
{
    out << "usage: mirvale-linkdemo [options]\n"
           "Connects to a MirvaleAuto server, logs in, identifies the workstation and loads every table.\n"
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

int BadUsage(const QString& message)
{
    err << "mirvale-linkdemo: " << message << "\n"
        << "Try 'mirvale-linkdemo --help'." << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString host = QString::fromLatin1(DefaultHost);
    uint16_t port = DefaultPort;
    QString login = QString::fromLatin1(DefaultLogin);
    QString password = qEnvironmentVariable("MIRVALE_DEMO_PASSWORD");
    QString workstation = QString::fromLatin1(DefaultWorkstation);
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            Help();
            return 0;
        }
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
        if (i + 1 >= args.size())
            return BadUsage(QStringLiteral("option %1 needs a value").arg(a));
        const QString value = args[++i];
        if (target) {
            *target = value;
            continue;
        }
        bool isNumber = false;
        const int n = value.toInt(&isNumber, 10);
        if (!isNumber || n < 1 || n > 65535)
            return BadUsage(QStringLiteral("--port: '%1' is not a port number (1 to 65535)").arg(value));
        port = uint16_t(n);
    }
    TCSocket::Init();
    TCSocket::SetPoster([](TOwnerHandle, unsigned, intptr_t, intptr_t) {});
    TCSocket::SetEndpointSource([host, port] { return TLinkEndpoint{host, port}; });
    int dummyOwner = 0;
    const TSockResult connected = TCSocket::SetMode(smOn, reinterpret_cast<TOwnerHandle>(&dummyOwner));
    out << "Соединение с " << host << ":" << port << ": "
        << (connected.IsOK() ? QStringLiteral("OK") : TrimRight(connected.GetText())) << Qt::endl;
    if (!connected.IsOK())
        return 1;

    int operatorCode = 0;
    int compCode = 0;
    bool administrator = false;
    bool ok = Check("Версия протокола", TCRequest::RequestFirstPing())
              && Check("Вход оператора", TCRequest::RequestAuthorisation(login, password, operatorCode,
                                                                         administrator))
              && Check("Рабочее место", TCRequest::RequestIdentification(operatorCode, workstation, compCode));
    password.fill(QChar(0));
    if (ok) {
        out << "Оператор " << operatorCode << (administrator ? " (администратор)" : "") << ", рабочее место "
            << compCode << Qt::endl;
        auto vehicles = std::make_unique<TTblVehicle>();
        auto computers = std::make_unique<TTblComputer>();
        auto employees = std::make_unique<TTblEmployee>();
        auto contracts = std::make_unique<TTblContract>();
        auto marks = std::make_unique<TTblDAutoMark>();
        auto models = std::make_unique<TTblDAutoModel>();
        auto devices = std::make_unique<TTblDDeviceType>();
        auto events = std::make_unique<TTblDEventType>();
        auto settings = std::make_unique<TTblDOtherInfo>();
        TPrimaryTbl* const tables[] = {vehicles.get(), computers.get(), employees.get(), contracts.get(),
                                       marks.get(), models.get(), devices.get(), events.get(), settings.get()};
        for (TPrimaryTbl* table : tables) {
            const auto started = std::chrono::steady_clock::now();
            const TSockResult r = TCRequest::RequestTable(table);
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started).count();
            out << "Загрузка " << FromCp1251(table->GetDescription()) << ": "
                << (r.IsOK() ? QStringLiteral("записей ") + QString::number(table->Records.size())
                             : TrimRight(r.GetText()))
                << " (" << ms << " мс)" << Qt::endl;
            ok = ok && r.IsOK();
        }
        // Addresses through the address classifier in ../KLADR/ beside the program's folder.
        TTblDKladr kladr;
        for (const auto& [code, rec] : vehicles->Records) {
            const auto* v = static_cast<const TVehicle*>(rec);
            out << "  " << code << "  " << FromCp1251(v->AUTO_REG_NUMBER) << "  " << FromCp1251(v->NAME);
            const TTblAddress* addresses = v->GetTblAddress();
            if (addresses && !addresses->Records.empty()) {
                const auto* a = static_cast<const TAddressRec*>(addresses->Records.begin()->second);
                try {
                    const UnicodeString street = a->STREET_KLADR ? kladr.GetAddress(a->STREET_KLADR, true)
                                                                 : UnicodeString();
                    out << "  " << addresses->GetAddrString(a->Code, street);
                } catch (const Exception& e) {
                    out << "  " << e.Message();
                }
            }
            out << Qt::endl;
        }
    }
    TCSocket::SetMode(smOff, nullptr);
    TCSocket::DeInit();
    return ok ? 0 : 1;
}
