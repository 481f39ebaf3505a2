// The three vehicle panes side by side over a real connection, before the main window exists: the
// vehicle list routes its selection to the information pane and the event protocol as the main
// window will, and all three follow the server's changes. With --screenshots DIR it selects the
// first vehicles, writes one PNG per pane and ends.
#include "data/Clientdata.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "link/ClientSocket.h"
#include "link/Clientrequest.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "platform/Components.h"
#include "ui/DataParts.h"
#include "ui/SysProtForm.h"
#include "ui/VehicleInfoFrame.h"
#include "ui/VehicleListFrame.h"
#include "ui/VehicleProtFrame.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace {

// All messages go to the error stream, the paths of the written pictures included.
QTextStream err(stderr);

// Serves both as the handler given to SetExceptionHandlers and as a plain call in main; a null
// pointer still prints a line, with a fixed word for the reason.
void PrintException(const Exception* e)
{
    err << "Ошибка: " << (e ? e->Message() : QStringLiteral("неизвестная")) << Qt::endl;
}

// The result 2 is main's exit code for a wrong command line, apart from 1 for a start that failed.
int Usage()
{
    err << "usage: mirvale-panesdemo [--host H] [--port N] [--login L] [--password P] [--workstation W]"
           " [--screenshots DIR]"
        << Qt::endl;
    return 2;
}

// Prints only a failure and hands the outcome back, so that the start's steps can be joined with
// && and stop at the first one that fails.
bool Check(const char* step, const TSockResult& r)
{
    if (!r.IsOK())
        err << step << ": " << r.GetText() << Qt::endl;
    return r.IsOK();
}

// The widget is rendered into a pixmap by grab, so other windows lying over it do not show. The
// path is printed in both cases, after a prefix when the file could not be written.
bool Save(QWidget* w, const QString& path)
{
    const bool ok = w->grab().save(path);
    err << (ok ? "" : "не записан: ") << path << Qt::endl;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    QString host = QStringLiteral("127.0.0.1");
    int port = 9008;
    QString login = QStringLiteral("admin");
    // The password comes from the environment unless --password follows; an unset variable gives
    // an empty string.
    QString password = qEnvironmentVariable("MIRVALE_DEMO_PASSWORD");
    QString workstation = QStringLiteral("ARM1");
    QString shots;
    const QStringList args = app.arguments();
    // Options come in pairs. For "--port 9100" at 1 and 2 the name is read at 1, ++i takes the
    // value at 2, and the loop goes on at 3.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Tested before the name is looked at, so a lone "--help" also ends in the usage text.
        if (i + 1 >= args.size())
            return Usage();
        const QString value = args[++i];
        if (a == QLatin1String("--host"))
            host = value;
        else if (a == QLatin1String("--port"))
            port = value.toInt();
        else if (a == QLatin1String("--login"))
            login = value;
        else if (a == QLatin1String("--password"))
            password = value;
        else if (a == QLatin1String("--workstation"))
            workstation = value;
        else if (a == QLatin1String("--screenshots"))
            shots = value;
        else
            return Usage();
    }

    SetExceptionHandlers(&PrintException, &PrintException);
    RegisterDataParts();
    try {
        // A failure here returns before the message window and the connection exist, so neither
        // has to be taken down.
        TCData::Init();
    } catch (const Exception& e) {
        PrintException(&e);
        return 1;
    }
    // The command line names the server for this run only; the parameter file is not rewritten.
    TCData::IniParam->Server = host;
    // IniParam is used only after Init, and it has to hold the server, port and workstation before
    // the connection is opened below.
    TCData::IniParam->Port = port;
    TCData::IniParam->CompName = workstation;

    // Its handle is the owner given to both SetMode calls that open and poll the link, so the
    // window is kept until the link is off.
    auto window = std::make_unique<TMsgHandle>();
    const TOwnerHandle owner = window->GetMsgHandle();
    // The version request is sent only over a connection that opened; && skips it otherwise.
    bool ok = Check("Соединение", TCSocket::SetMode(smOn, owner))
              && Check("Версия протокола", TCRequest::RequestFirstPing());
    if (ok) {
        // Unlike the other steps the login answers with a text, empty on success, so Check cannot
        // be used for it.
        const UnicodeString error = TCData::TryAuthorisation(login, password);
        if (!error.isEmpty())
            err << "Вход оператора: " << error << Qt::endl;
        ok = error.isEmpty();
    }
    // The login was the last use of this string; its characters are overwritten whether or not the
    // login succeeded.
    password.fill(QChar(0));
    ok = ok && Check("Рабочее место", TCData::TryIdentification())
         && Check("Загрузка таблиц", TCData::LoadAllTables());

    int rc = ok ? 0 : 1;
    if (ok) {
        // The panes are children of the form and are destroyed with it by form.reset() below.
        auto form = std::make_unique<TForm>(nullptr, QStringLiteral("FmMain"));
        form->setWindowTitle(QStringLiteral("MirvaleAuto: панели транспортных средств"));
        form->resize(1280, 640);
        auto* layout = new QHBoxLayout(form.get());
        auto* split = new QSplitter(form.get());
        layout->addWidget(split);
        auto* list = new TFrVehicleList(form.get(), form.get());
        auto* right = new QSplitter(Qt::Vertical, split);
        auto* info = new TFrVehicleInfo(form.get(), form.get());
        auto* prot = new TFrVehicleProt(form.get(), form.get());
        // The right splitter was created as a child of split and is already in it; index 0 puts
        // the list to its left.
        split->insertWidget(0, list);
        right->addWidget(info);
        right->addWidget(prot);
        auto* sys = new QPushButton(QStringLiteral("Системный протокол"), list->PnVehicles);
        list->PnVehicles->layout()->addWidget(sys);
        QObject::connect(sys, &QPushButton::clicked, form.get(), [&form] { ShowSystemProtocol(form.get()); });
        split->setSizes({460, 820});
        list->OnDeactivateAll = [info, prot](TFrVehicleList*) {
            info->DeactivateAll();
            prot->DeactivateAll();
        };
        // An exception must not travel out through Qt's event handling, so it ends here. If the
        // information pane throws, the protocol is not asked for that vehicle.
        list->OnActivate = [info, prot](TFrVehicleList*, int code) {
            try {
                info->ActivateVehicle(code);
                prot->ActivateVehicle(code, false);
            } catch (const Exception& e) {
                HandleExceptionPtr(&e);
            }
        };
        info->SetActive(true);
        prot->SetActive(true);
        // The list is switched on last, when both receivers of its callbacks are already active.
        list->SetActive(true);
        ok = Check("Опрос изменений", TCSocket::SetMode(smPolling, owner));
        if (!shots.isEmpty()) {
            form->show();
            TcxTreeList* l = list->TlVehiclesList;
            // Two rows at most, fewer when the list is shorter.
            for (int i = 0; i < l->VisibleCount() && i < 2; ++i) {
                TcxTreeListNode* n = l->VisibleItems(i);
                n->SetSelected(true);
            }
            // Lets the panes lay out and react to the selection before they are drawn into
            // pictures.
            app.processEvents();
            QDir().mkpath(shots);
            bool saved = Save(list, shots + QStringLiteral("/VehicleList.png"));
            // Save stands before && so that an earlier failure does not keep the later pictures
            // from being written.
            saved = Save(info, shots + QStringLiteral("/VehicleInfo.png")) && saved;
            saved = Save(prot, shots + QStringLiteral("/VehicleProt.png")) && saved;
            saved = Save(form.get(), shots + QStringLiteral("/Panes.png")) && saved;
            {
                // The block destroys this window before its parent form goes.
                TFmSysProt sp(form.get());
                sp.show();
                app.processEvents();
                saved = Save(&sp, shots + QStringLiteral("/SysProt.png")) && saved;
            }
            rc = saved ? 0 : 1;
        } else if (ok) {
            form->show();
            rc = app.exec();
        }
        // The panes go while the link and the data they show still exist; both are closed just
        // below.
        form.reset();
    }
    // Reached after a failed connection or login too, so the link is switched off on both paths.
    TCSocket::SetMode(smOff, nullptr);
    TCData::DeInit();
    window.reset();
    UnregisterDataParts();
    SetExceptionHandlers(nullptr, nullptr);
    return rc;
}
