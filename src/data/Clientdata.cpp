/*
 * Builds and tears down the client's shared data objects in a fixed order, fills the tables after
 * log-in and applies change packets to them. Init makes the parameters, link, settings and tables
 * before it hooks TakeChanges to the message handler, and DeInit unhooks it before anything is
 * freed. A queued packet goes through TakeChanges to BufToChanges, which updates a table and then
 * tells the views. WorkMode decides whether packets are applied or merely discarded, and
 * ComputerCode which vehicles stay in the local table.
 */
#include "data/Clientdata.h"

#include "data/Clientgadget.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "domain/Kladr.h"
#include "link/ClientSocket.h"
#include "link/Clientrequest.h"
#include "link/Clientsettings.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"

#include <memory>
#include <set>

namespace {

// Not owned: whoever registers the object keeps it alive until after DeInit, which still calls it.
TCDataParts* g_parts = nullptr;

template <class T> void Free(T*& p)
{
    // Deleting null does nothing, so DeInit can also release a set that Init made only in part.
    delete p;
    p = nullptr;
}

} // namespace

TCDataParts* TCDataParts::Instance() { return g_parts; }
void TCDataParts::Register(TCDataParts* parts) { g_parts = parts; }

TWorkMode TCData::WorkMode = wmNone;
int32_t TCData::OperatorCode = -50;
int32_t TCData::ComputerCode = 0;
bool TCData::Admin = false;
bool TCData::Debug = false;
TIniParam* TCData::IniParam = nullptr;
TCSettings* TCData::Settings = nullptr;
TTblDKladr* TCData::TblDKladr = nullptr;
TDMResources* TCData::CStyle = nullptr;
bool TCData::inited_ = false;
bool TCData::madeStyles_ = false;

void TCData::Init()
{
    // Every step below makes its object afresh; a second run would double the tables and TableList.
    if (inited_)
        throw Exception(QStringLiteral("Контейнер данных уже создан"));
    // Set before the work starts: if a later step raises, another Init is refused until DeInit has
    // cleared the partial set.
    inited_ = true;

    // An object put here before Init is kept and loaded, and DeInit frees it like one made here.
    if (!IniParam)
        IniParam = new TIniParam;
    IniParam->Load(tpClient);

    if (!CStyle && g_parts) {
        CStyle = g_parts->CreateStyles();
        g_parts->CreatePopup();
        // Records ownership: DeInit frees the styles only if they were made here and merely
        // forgets a module that was set beforehand.
        madeStyles_ = true;
    }

    TGenericData::Init();

    TCSocket::Init();
    TCSocket::UseParameters(IniParam);

    if (g_parts)
        g_parts->InitObd();

    Settings = new TCSettings(ReadRegStr(QStringLiteral("System"), QStringLiteral("ClientSettings"),
                                         UnicodeString()));

    TGenericData::TblVehicle = new TCTblVehicle;
    TGenericData::TblComputer = new TCTblComputer;
    TGenericData::TblEmployee = new TCTblEmployee;
    TGenericData::TblContract = new TCTblContract;
    TGenericData::TblDAutoMark = new TCTblDAutoMark;
    TGenericData::TblDAutoModel = new TCTblDAutoModel;
    TGenericData::TblDDeviceType = new TCTblDDeviceType;
    TGenericData::TblDEventType = new TCTblDEventType;
    TGenericData::TblDOtherInfo = new TCTblDOtherInfo;

    if (!TblDKladr)
        TblDKladr = new TTblDKladr;
    // Passes plain pointers, so it has to follow the creation of the three tables.
    SetClientGadgetSources({TGenericData::TblDAutoMark, TGenericData::TblDAutoModel, TblDKladr});

    TCViewer::Init();
    // Hooked up last, when the tables and the view registry that a change packet needs are in
    // place.
    TMsgHandle::OnChangesQueued = &TCData::TakeChanges;
}

void TCData::DeInit()
{
    // Leaving server mode first makes the next call empty the queue without applying anything to
    // tables about to go.
    WorkMode = wmNone;
    TakeChanges();
    TMsgHandle::OnChangesQueued = nullptr;
    TCViewer::DeInit();

    // The text functions must lose their pointers before the tables behind them are deleted.
    SetClientGadgetSources({});
    Free(TblDKladr);

    Free(TGenericData::TblDAutoMark);
    Free(TGenericData::TblDAutoModel);
    Free(TGenericData::TblDDeviceType);
    Free(TGenericData::TblDEventType);
    Free(TGenericData::TblDOtherInfo);
    Free(TGenericData::TblComputer);
    Free(TGenericData::TblEmployee);
    Free(TGenericData::TblContract);
    // Last: the vehicle table frees the slave definitions that every vehicle and contract shares.
    Free(TGenericData::TblVehicle);

    Free(Settings);
    if (g_parts)
        g_parts->DeInitObd();
    TCSocket::DeInit();
    // The link's address source reads the parameter file object, which goes below.
    TCSocket::SetEndpointSource(nullptr);
    TGenericData::DeInit();

    if (madeStyles_ && g_parts) {
        g_parts->FreePopup();
        g_parts->FreeStyles(CStyle);
    }
    madeStyles_ = false;
    CStyle = nullptr;
    Free(IniParam);

    // Debug is not reset, so a debug switch set once outlasts the container.
    OperatorCode = 0;
    ComputerCode = 0;
    Admin = false;
    inited_ = false;
}

void TCData::Clear(bool withKladr)
{
    if (withKladr && TblDKladr)
        TblDKladr->Clear();
    TTbl* const tables[] = {TGenericData::TblDAutoMark, TGenericData::TblDAutoModel,
                            TGenericData::TblDDeviceType, TGenericData::TblDEventType,
                            TGenericData::TblDOtherInfo, TGenericData::TblComputer,
                            TGenericData::TblEmployee, TGenericData::TblContract, TGenericData::TblVehicle};
    // The table objects stay, so pointers to them remain valid; null entries allow a call before
    // Init.
    for (TTbl* table : tables)
        if (table)
            table->Clear();
}

UnicodeString TCData::TryAuthorisation(const UnicodeString& login, const UnicodeString& password)
{
    const TSockResult result = TCRequest::RequestAuthorisation(login, password, OperatorCode, Admin);
    if (!result.IsOK())
        return result.GetText();
    // Reached only on success, so a failed log-in leaves the mode as it was. Operator code -1
    // selects wmSystem, where change packets are discarded; a code such as 7 selects wmServer,
    // where they are applied.
    SetMode(OperatorCode == -1 ? wmSystem : wmServer);
    return UnicodeString();
}

TSockResult TCData::TryIdentification()
{
    // Without loaded parameters the workstation identifies itself with an empty name.
    const UnicodeString name = IniParam ? IniParam->CompName : UnicodeString();
    return TCRequest::RequestIdentification(OperatorCode, name, ComputerCode);
}

TSockResult TCData::LoadAllTables()
{
    TSockResult result;
    TPrimaryTbl* const tables[] = {TGenericData::TblVehicle, TGenericData::TblComputer,
                                   TGenericData::TblEmployee, TGenericData::TblContract,
                                   TGenericData::TblDAutoMark, TGenericData::TblDAutoModel,
                                   TGenericData::TblDDeviceType, TGenericData::TblDEventType,
                                   TGenericData::TblDOtherInfo};
    // Stops at the first table that fails and returns its error; tables loaded before it keep
    // their data.
    for (TPrimaryTbl* table : tables) {
        result = TCRequest::RequestTable(table);
        if (!result.IsOK())
            return result;
    }
    // Needs the loaded vehicles, whose addresses name the streets. A failure here does not change
    // the result returned.
    PreloadStreets();
    return result;
}

void TCData::PreloadStreets()
{
    if (!TblDKladr || !TGenericData::TblVehicle)
        return;
    // A missing or broken classifier must not block the connection: the operator is told once and
    // the streets are read on demand later.
    try {
        TKladrCodes streets;
        TGenericData::TblVehicle->CollectKladrAdresses(&streets);
        // The set reduces many streets to their distinct cities, so each city is requested once;
        // codes that yield city 0 are left out.
        std::set<int64_t> cities;
        for (int64_t code : streets)
            if (const int64_t city = TTblDKladr::GetCityCode(code); city != 0)
                cities.insert(city);
        TblDKladr->ReadStreet(cities);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TCData::TakeChanges()
{
    while (TRqItem* item = TCSocket::PopChangeItem()) {
        // BufToChanges lets no exception out, so the item is still marked and released after a bad
        // packet.
        if (ModeServer() && item->IsDataChangePacket())
            BufToChanges(char(item->AnsCode), reinterpret_cast<const char*>(item->AnsData),
                         int(item->AnsLength));
        item->State = risDone;
        // Items with another owner are only marked as done and left to that owner.
        if (item->Owner == rioCaller)
            delete item;
    }
}

void TCData::BufToChanges(char answerCode, const char* body, int length)
{
    try {
        // The cast keeps codes above 127 positive where char is signed: 200 would otherwise read
        // as -56.
        if (uint8_t(answerCode) != anData)
            throw Exception(QStringLiteral("Неизвестный тип запроса ")
                            + QString::number(uint8_t(answerCode)));
        // A negative length counts as an empty body, which applies nothing.
        const size_t size = length > 0 ? size_t(length) : 0;
        size_t position = 0;
        TChangeList changes;
        // The body is a row of blocks, each a table id byte followed by that table's data. If the
        // first block's data takes 11 bytes, position goes from 0 to 1 to 12, where the next id is
        // read. An error drops the rest of the packet, but blocks already applied stay.
        while (position < size) {
            // Emptied per block, so views of one table do not receive another table's items.
            changes.clear();
            const auto tableId = TTblId(uint8_t(body[position]));
            TTbl* table = TGenericData::GetTable(tableId);
            // GetTable raises for an unknown id itself; null means a known table that does not
            // exist at the moment.
            if (!table)
                throw Exception(QStringLiteral("Неизвестная таблица ") + QString::number(int(tableId)));
            ++position;
            position += table->BufToTable(TBufCursor(body + position, size - position), &changes);
            TCViewer::NotifyViewers(tableId, &changes);
            // Only vehicle records carry a workstation set; views were told first, so that they can
            // drop a vehicle that leaves this workstation while its record still exists.
            if (tableId != tiVehicle)
                continue;
            auto* vehicles = static_cast<TTblVehicle*>(table);
            for (const TChangeItem& item : changes)
                if ((item.Changes & foComputer) && !vehicles->CompInList(ComputerCode, item.Code))
                    vehicles->DeleteLocalVehicle(item.Code);
        }
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}
