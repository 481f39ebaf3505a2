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
    // Qt::endl also flushes, so a finished step is on the screen before the next blocking call
    // starts.
    out << step << ": " << (result.IsOK() ? QStringLiteral("OK") : result.GetText()) << Qt::endl;
    return result.IsOK();
}

int Usage()
{
    out << "usage: mirvale-linkdemo [--host H] [--port N] [--login L] [--password P] [--workstation W]"
        << Qt::endl;
    // Exit code 2 marks bad arguments, as opposed to 1 for a step that failed.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // These defaults hold for options that are not given; the password comes from the environment
    // unless --password overrides it.
    QString host = QStringLiteral("127.0.0.1");
    uint16_t port = 9008;
    QString login = QStringLiteral("admin");
    QString password = qEnvironmentVariable("MIRVALE_DEMO_PASSWORD");
    QString workstation = QStringLiteral("ARM1");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Options come in name and value pairs, so a name at the end without a value, such as a
        // lone "--port", shows the usage text.
        if (i + 1 >= args.size())
            return Usage();
        // Steps onto the value here, and the loop's own increment then moves on to the next name.
        const QString value = args[++i];
        if (a == QLatin1String("--host"))
            host = value;
        else if (a == QLatin1String("--port"))
            port = uint16_t(value.toUInt());
        else if (a == QLatin1String("--login"))
            login = value;
        else if (a == QLatin1String("--password"))
            password = value;
        else if (a == QLatin1String("--workstation"))
            workstation = value;
        else
            return Usage();
    }

    TCSocket::Init();
    // There is no window to notify, so the posted messages are dropped.
    TCSocket::SetPoster([](TOwnerHandle, unsigned, intptr_t, intptr_t) {});
    // Host and port are captured by value, so this has to come after the arguments are parsed;
    // later changes to the variables would not reach the link.
    TCSocket::SetEndpointSource([host, port] { return TLinkEndpoint{host, port}; });
    // Its address merely serves as a non-null owner handle. The poster above ignores the owner, so
    // the integer is not used as a window.
    int dummyOwner = 0;
    if (!Check("Соединение", TCSocket::SetMode(smOn, reinterpret_cast<TOwnerHandle>(&dummyOwner))))
        return 1;

    int operatorCode = 0;
    int compCode = 0;
    bool administrator = false;
    // The order matters: authorisation fills in operatorCode, which identification then sends. The
    // && chain stops at the first failure, and the later requests are not made.
    bool ok = Check("Версия протокола", TCRequest::RequestFirstPing())
              && Check("Вход оператора", TCRequest::RequestAuthorisation(login, password, operatorCode,
                                                                         administrator))
              && Check("Рабочее место", TCRequest::RequestIdentification(operatorCode, workstation, compCode));
    password.fill(QChar(0));
    if (ok) {
        out << "Оператор " << operatorCode << (administrator ? " (администратор)" : "") << ", рабочее место "
            << compCode << Qt::endl;
        // The tables belong to this block and are destroyed at its end, before the link is
        // switched off below.
        auto vehicles = std::make_unique<TTblVehicle>();
        auto computers = std::make_unique<TTblComputer>();
        auto employees = std::make_unique<TTblEmployee>();
        auto contracts = std::make_unique<TTblContract>();
        auto marks = std::make_unique<TTblDAutoMark>();
        auto models = std::make_unique<TTblDAutoModel>();
        auto devices = std::make_unique<TTblDDeviceType>();
        auto events = std::make_unique<TTblDEventType>();
        auto settings = std::make_unique<TTblDOtherInfo>();
        // Borrowed pointers in loading order; the unique_ptr variables above keep the ownership.
        TPrimaryTbl* const tables[] = {vehicles.get(), computers.get(), employees.get(), contracts.get(),
                                       marks.get(), models.get(), devices.get(), events.get(), settings.get()};
        for (TPrimaryTbl* table : tables) {
            // A steady clock keeps the measured time right even if the system time is changed
            // during a load.
            const auto started = std::chrono::steady_clock::now();
            const TSockResult r = TCRequest::RequestTable(table);
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started).count();
            // Table descriptions are CP1251 bytes and need converting before they reach the
            // stream.
            out << "Загрузка " << FromCp1251(table->GetDescription()) << ": "
                << (r.IsOK() ? QStringLiteral("записей ") + QString::number(table->Records.size())
                             : r.GetText())
                << " (" << ms << " мс)" << Qt::endl;
            // A table that fails does not stop the others from loading; the failure is remembered
            // for the exit code.
            ok = ok && r.IsOK();
        }
        // Addresses through the address classifier in ../KLADR/ beside the program's folder.
        TTblDKladr kladr;
        for (const auto& [code, rec] : vehicles->Records) {
            // Records holds base-class pointers, and the cast relies on the vehicle table storing
            // TVehicle objects.
            const auto* v = static_cast<const TVehicle*>(rec);
            out << "  " << code << "  " << FromCp1251(v->AUTO_REG_NUMBER) << "  " << FromCp1251(v->NAME);
            const TTblAddress* addresses = v->GetTblAddress();
            // A vehicle may have no address table or an empty one; otherwise the first address in
            // the container's order is shown.
            if (addresses && !addresses->Records.empty()) {
                const auto* a = static_cast<const TAddressRec*>(addresses->Records.begin()->second);
                // A failed lookup prints its message in place of the address, and the listing goes
                // on with the next vehicle.
                try {
                    // A zero street code means there is nothing to look up, so the classifier is
                    // not asked and the street stays empty.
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
    // The link is switched off before the socket layer is torn down. This also runs when login or
    // a table load failed.
    TCSocket::SetMode(smOff, nullptr);
    TCSocket::DeInit();
    return ok ? 0 : 1;
}
