// A second workstation for the two-session tests. The data container is one per process, so the
// other session runs here: its own container and configuration, logged in over loopback, with the
// vehicle list, the information pane and the map frame (on a page that records what it is sent)
// wired as the main window wires them. It reads one command a line on stdin and answers each with
// one line of JSON on stdout:
//   sync             applies the changes that have arrived
//   rows             the list's shown rows, in list order: code, reg, name, contract
//   select CODE      selects the vehicle's row, as the operator's click does
//   card             the information pane's text
//   map CODE         the vehicle's marker: found, lat, lng, title, visible, active
//   vehicle CODE     the stored vehicle: found, name, contract, address, people, events, moves
//   contract CODE    the stored contract: found, number, company, phone, address, people
//   errors           every exception handed on so far
//   shot PATH        the list and the pane as PNG, for a look at them
//   quit
// The password comes from MIRVALE_PEER_PASSWORD; --clock pins the clock (UTC, days since 1899-12-30).
#include "common/FormatREditClass.h"
#include "data/Clientdata.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "domain/Address.h"
#include "domain/Contract.h"
#include "domain/Event.h"
#include "domain/Kladr.h"
#include "domain/Move.h"
#include "domain/People.h"
#include "domain/Vehicle.h"
#include "link/ClientSocket.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "map/MapFrame.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/TreeList.h"
#include "ui/DataParts.h"
#include "ui/VehicleInfoFrame.h"
#include "ui/VehicleListFrame.h"

#include "FakeMapPage.h"
#include "support/TempConfig.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>
#include <memory>
#include <string>

namespace {

// The list lives outside TPeer because Record is installed before a TPeer exists and receives
// nothing but the exception. Entries are never removed, so "errors" gives the same ones again
// along with the new: a test looking for fresh errors has to compare counts.
QStringList& HandedOn()
{
    static QStringList errors;
    return errors;
}

// A null exception is kept as "?", so the call still shows up in the count.
void Record(const Exception* e)
{
    HandedOn() << (e ? e->Message() : QStringLiteral("?"));
}

// QJsonDocument takes an object or an array at its top, while many answers are a bare bool or
// string, hence the wrapping: true goes out as {"answer":true}. TPeerProcess::Read takes the value
// out of the same key, so the two must change together.
void Answer(const QJsonValue& v)
{
    QJsonObject wrap{{QStringLiteral("answer"), v}};
    // Compact output has no line breaks, and those inside strings are escaped, which keeps an
    // answer to one line. std::endl also flushes; without that the line could stay in the buffer
    // while the test waits for it.
    std::cout << QJsonDocument(wrap).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

// A null table and an empty one both come out as an empty array. The cast is unchecked, so the
// table passed in must hold TPeople records.
QJsonArray PeopleOf(const TTblPeople* people)
{
    QJsonArray out;
    if (!people)
        return out;
    for (const auto& [code, rec] : people->Records) {
        const auto* p = static_cast<const TPeople*>(rec);
        out.append(QJsonObject{{QStringLiteral("code"), code},
                               {QStringLiteral("name"), p->GetFullName()},
                               {QStringLiteral("status"), p->STATUS},
                               {QStringLiteral("address"), p->CODE_ADDRESS}});
    }
    return out;
}

QJsonArray AddressesOf(const TTblAddress* addresses)
{
    QJsonArray out;
    if (!addresses)
        return out;
    for (const auto& [code, rec] : addresses->Records) {
        const auto* a = static_cast<const TAddressRec*>(rec);
        // The street code is sent as decimal text, so a test must compare it with a string, unlike
        // "code", which is a number. Stored text is cp1251 and is converted before it enters the
        // JSON.
        out.append(QJsonObject{{QStringLiteral("code"), code},
                               {QStringLiteral("street"), QString::number(a->STREET_KLADR)},
                               {QStringLiteral("house"), FromCp1251(a->BUILDING_NUMBER)},
                               {QStringLiteral("text"), FromCp1251(a->ALTER_ADR)}});
    }
    return out;
}

// The widgets of the second session and the commands that read them. Build it after the tables are
// loaded and destroy it before TCData::DeInit, as main does. "rows", "card" and "map" report what
// the widgets show, "vehicle" and "contract" what the container stores, so a test can tell a
// change that was not stored from one that was not displayed.
class TPeer {
public:
    TPeer()
    {
        host_ = std::make_unique<QWidget>();
        host_->setObjectName(QStringLiteral("FmMain"));
        host_->resize(1200, 500);
        auto* layout = new QHBoxLayout(host_.get());
        list_ = new TFrVehicleList(host_.get(), host_.get());
        info_ = new TFrVehicleInfo(host_.get(), host_.get());
        layout->addWidget(list_);
        layout->addWidget(info_);
        map_ = std::make_unique<TFrMap>(host_.get(), &page_);
        // Both callbacks are set before any SetActive call below, so an activation raised from
        // there already reaches the pane and the map.
        list_->OnDeactivateAll = [this](TFrVehicleList*) {
            info_->DeactivateAll();
            map_->DeactivateAll(false);
        };
        list_->OnActivate = [this](TFrVehicleList*, int code) {
            info_->ActivateVehicle(code);
            map_->ActivateVehicle(code, false, true);
        };
        info_->SetActive(true);
        list_->SetActive(true);
        map_->SetActive(true);
        // The page is reported ready first, then the frame's check is called directly, so it has
        // run once before the first command without waiting for the event loop.
        page_.BecomeReady();
        map_->TmCheckTimer();
        host_->show();
    }
    // The map frame was built on both host_ and page_, so it goes first, while they still exist.
    // Deleting host_ then deletes its child widgets, the list and the pane among them.
    ~TPeer()
    {
        map_.reset();
        host_.reset();
    }

    // A missing or non-numeric argument turns into code 0. An unknown verb is answered with an
    // error object and the session goes on.
    QJsonValue Run(const QString& verb, const QString& argument)
    {
        const int code = argument.toInt();
        if (verb == QLatin1String("sync")) {
            // Events queued by the changes are processed before the answer, so a "rows" or "card"
            // that follows sees their effect.
            TCData::TakeChanges();
            QApplication::processEvents();
            return true;
        }
        if (verb == QLatin1String("rows"))
            return Rows();
        if (verb == QLatin1String("select"))
            return Select(code);
        if (verb == QLatin1String("card"))
            return info_->FREInfo->Text();
        if (verb == QLatin1String("map"))
            return Marker(code);
        if (verb == QLatin1String("vehicle"))
            return Vehicle(code);
        if (verb == QLatin1String("contract"))
            return Contract(code);
        if (verb == QLatin1String("errors"))
            return QJsonArray::fromStringList(HandedOn());
        // The answer is whether the file was saved. The format follows the file's suffix, so the
        // path has to end in .png to get a PNG.
        if (verb == QLatin1String("shot"))
            return host_->grab().save(argument);
        return QJsonObject{{QStringLiteral("error"), QStringLiteral("unknown command ") + verb}};
    }

private:
    QJsonValue Rows() const
    {
        QJsonArray rows;
        TcxTreeList* l = list_->TlVehiclesList;
        for (int i = 0; i < l->VisibleCount(); ++i) {
            TcxTreeListNode* n = l->VisibleItems(i);
            rows.append(QJsonObject{{QStringLiteral("code"), n->Values(list_->cxCode->Index()).toInt()},
                                    {QStringLiteral("reg"), n->Values(list_->cxRegNum->Index()).toString()},
                                    {QStringLiteral("name"), n->Values(list_->cxName->Index()).toString()},
                                    {QStringLiteral("contract"),
                                     n->Values(list_->cxContract->Index()).toString()}});
        }
        return rows;
    }
    // Looks through the shown rows alone: a vehicle that is stored but not shown gives false. When
    // two rows carry the same code, the first is taken.
    QJsonValue Select(int code)
    {
        TcxTreeList* l = list_->TlVehiclesList;
        for (int i = 0; i < l->VisibleCount(); ++i) {
            TcxTreeListNode* n = l->VisibleItems(i);
            if (n->Values(list_->cxCode->Index()).toInt() == code) {
                // Selecting goes through the list's own node, so the pane and the map are reached
                // by the callbacks and not called from here. Pending events are run before the
                // answer for the sake of the "card" or "map" that follows.
                n->SetSelected(true);
                QApplication::processEvents();
                return true;
            }
        }
        return false;
    }
    // Without a marker the answer holds "found" alone; the other keys are absent, not zero.
    QJsonValue Marker(int code) const
    {
        const TMarker* m = map_->FindVehicleMarker(code);
        if (!m)
            return QJsonObject{{QStringLiteral("found"), false}};
        return QJsonObject{{QStringLiteral("found"), true},
                           {QStringLiteral("lat"), m->Position().Lat},
                           {QStringLiteral("lng"), m->Position().Lng},
                           {QStringLiteral("title"), m->Title()},
                           {QStringLiteral("visible"), m->Visible()},
                           {QStringLiteral("active"), m->Active}};
    }
    static QJsonValue Vehicle(int code)
    {
        // dynamic_cast passes null through, so an unknown code and a record of another type both
        // end as "found": false.
        const auto* v = dynamic_cast<const TVehicle*>(TGenericData::TblVehicle->GetRec(code));
        if (!v)
            return QJsonObject{{QStringLiteral("found"), false}};
        QJsonArray computers;
        for (int32_t c : v->CODE_COMPUTER)
            computers.append(c);
        // A vehicle whose EVENT or MOVE table is null counts 0 there, the same as one with an
        // empty table.
        return QJsonObject{{QStringLiteral("found"), true},
                           {QStringLiteral("name"), FromCp1251(v->NAME)},
                           {QStringLiteral("reg"), FromCp1251(v->AUTO_REG_NUMBER)},
                           {QStringLiteral("contract"), v->CODE_CONTRACT},
                           {QStringLiteral("address"), v->CODE_ADDRESS},
                           {QStringLiteral("computers"), computers},
                           {QStringLiteral("addresses"), AddressesOf(v->ADDRESS)},
                           {QStringLiteral("people"), PeopleOf(v->PEOPLE)},
                           {QStringLiteral("events"), qint64(v->EVENT ? v->EVENT->GetCount() : 0)},
                           {QStringLiteral("moves"), qint64(v->MOVE ? v->MOVE->GetCount() : 0)}};
    }
    // Works as Vehicle does, on the contract table; an unknown code gives "found": false alone.
    static QJsonValue Contract(int code)
    {
        const auto* c = dynamic_cast<const TContract*>(TGenericData::TblContract->GetRec(code));
        if (!c)
            return QJsonObject{{QStringLiteral("found"), false}};
        return QJsonObject{{QStringLiteral("found"), true},
                           {QStringLiteral("number"), FromCp1251(c->CONTRACT_NUMBER)},
                           {QStringLiteral("company"), FromCp1251(c->COMPANY_NAME)},
                           {QStringLiteral("phone"), FromCp1251(c->PHONE)},
                           {QStringLiteral("inn"), FromCp1251(c->INN)},
                           {QStringLiteral("address"), c->CODE_ADDRESS},
                           {QStringLiteral("addresses"), AddressesOf(c->ADDRESS)},
                           {QStringLiteral("people"), PeopleOf(c->PEOPLE)}};
    }

    std::unique_ptr<QWidget> host_;
    // Raw pointers, since adding the two frames to the layout makes them children of host_, which
    // deletes them.
    TFrVehicleList* list_ = nullptr;
    TFrVehicleInfo* info_ = nullptr;
    // Must stay declared before map_: the frame is given its address, and members are destroyed in
    // reverse order, so the page outlives the frame.
    TFakeMapPage page_;
    std::unique_ptr<TFrMap> map_;
};

// Writes the reason as an ordinary answer line and returns the exit code. TPeerProcess::Start
// expects "ready" first, so it reports any other first answer as the reason. Without a port the
// line is {"answer":{"error":"arguments: --port N is needed"}}.
int Fail(const QString& step, const QString& why)
{
    Answer(QJsonObject{{QStringLiteral("error"), step + QStringLiteral(": ") + why}});
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TTempConfig config;
    int port = 0;
    QString workstation = QStringLiteral("ARM2");
    QString login = QStringLiteral("admin");
    QString kladr;
    const QStringList args = app.arguments();
    // Arguments are read as name and value pairs. A last name without a value is passed over:
    // "--port 5000 --login" sets the port and leaves the login at "admin".
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& a = args[i];
        const QString& value = args[i + 1];
        if (a == QLatin1String("--port"))
            port = value.toInt();
        else if (a == QLatin1String("--workstation"))
            workstation = value;
        else if (a == QLatin1String("--login"))
            login = value;
        else if (a == QLatin1String("--kladr"))
            kladr = value;
        else if (a == QLatin1String("--clock"))
            SetTestClock(value.toDouble());
        else
            return Fail(QStringLiteral("arguments"), a);
    }
    // Port 0 covers both a missing --port and a value that is not a number, as toInt gives 0 for
    // it.
    if (!config.IsValid() || port <= 0)
        return Fail(QStringLiteral("arguments"), QStringLiteral("--port N is needed"));

    // Installed before the container is set up, so exceptions handed on during start are recorded
    // too.
    SetExceptionHandlers(&Record, &Record);
    RegisterDataParts();
    TCData::Init();
    // The slash is added here, so --kladr names the folder without one at its end.
    if (!kladr.isEmpty())
        TCData::TblDKladr->SetFolder(kladr + QLatin1Char('/'));
    TCSocket::Settings() = TLinkSettings{};
    // The changes are applied by "sync" alone, so that the test decides when the other session looks.
    TCSocket::SetPoster([](TOwnerHandle, unsigned, intptr_t, intptr_t) {});
    TCData::IniParam->Server = QStringLiteral("127.0.0.1");
    TCData::IniParam->Port = port;
    TCData::IniParam->CompName = workstation;
    // No window stands behind this handle: the address of a static is a non-null value that stays
    // unique and valid for the whole run.
    static int ownerTag = 0;
    const auto owner = reinterpret_cast<TOwnerHandle>(&ownerTag);

    int rc = 0;
    QString password = qEnvironmentVariable("MIRVALE_PEER_PASSWORD");
    // The steps depend on each other in this order: connect, log in, identify, load, poll. Each
    // runs inside its condition, so the first failure ends the chain with its text in failure, and
    // the later steps are not tried. smPolling comes last, when the tables are already loaded.
    TSockResult r = TCSocket::SetMode(smOn, owner);
    UnicodeString failure;
    if (!r.IsOK())
        failure = QStringLiteral("connect: ") + r.GetText();
    else if (const UnicodeString e = TCData::TryAuthorisation(login, password); !e.isEmpty())
        failure = QStringLiteral("login: ") + e;
    else if (r = TCData::TryIdentification(); !r.IsOK())
        failure = QStringLiteral("identification: ") + r.GetText();
    else if (r = TCData::LoadAllTables(); !r.IsOK())
        failure = QStringLiteral("load: ") + r.GetText();
    else if (r = TCSocket::SetMode(smPolling, owner); !r.IsOK())
        failure = QStringLiteral("polling: ") + r.GetText();
    password.fill(QChar(0));

    if (!failure.isEmpty()) {
        rc = Fail(QStringLiteral("start"), failure);
    } else {
        // "ready" is sent after the widgets are built, so the test's first command already finds
        // them in place.
        auto peer = std::make_unique<TPeer>();
        Answer(QStringLiteral("ready"));
        std::string line;
        // Ends on "quit" or when stdin closes. TPeerProcess::Stop does both, and a closed pipe
        // alone is enough to end the peer.
        while (std::getline(std::cin, line)) {
            // The first word is the verb, the second its argument, and further words are dropped,
            // so a path for "shot" cannot contain a space. A blank line gets no answer.
            const QStringList words = QString::fromStdString(line).split(u' ', Qt::SkipEmptyParts);
            if (words.isEmpty())
                continue;
            if (words[0] == QLatin1String("quit"))
                break;
            // A command that throws an Exception still gets its one line. Otherwise
            // TPeerProcess::Ask would wait out its time limit.
            try {
                Answer(peer->Run(words[0], words.size() > 1 ? words[1] : QString()));
            } catch (const Exception& e) {
                Answer(QJsonObject{{QStringLiteral("error"), e.Message()}});
            }
        }
        // The widgets go before the link is switched off and the container taken down, while the
        // tables they show still exist.
        peer.reset();
    }
    // Reached after a failed start as well, so these calls also follow a chain that stopped
    // halfway. The exception handlers are removed after the link, container and data parts are
    // shut down, so errors from those steps still go to Record.
    TCSocket::SetMode(smOff, nullptr);
    TCData::DeInit();
    UnregisterDataParts();
    TCSocket::SetPoster(nullptr);
    SetExceptionHandlers(nullptr, nullptr);
    ResetTestClock();
    // 1 means the start failed; commands answered with an error leave it at 0.
    return rc;
}
