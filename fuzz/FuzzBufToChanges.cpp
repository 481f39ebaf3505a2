// Arbitrary bytes as a change packet, applied to all nine client tables loaded from a fixture, with a
// few views registered. Whatever the bytes, the packet must end in at most one handed-on error, never
// a crash, a sanitizer report or a leak; the fixture is loaded afresh for every input.
#include "data/Clientdata.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "link/MsgHandle.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int g_handled = 0;

// Counts the calls and looks at the records it is told of, as a list view would.
class TCountingViewer final : public IViewer {
public:
    void OnDataChange(TTblId tableId, TChangeItem item) override
    {
        ++changes;
        if (TTbl* table = TGenericData::GetTable(tableId); table && !table->GetRec(item.Code)) {
            // A record that was told of must exist while its views are called.
            std::abort();
        }
    }
    void OnEndUpdate() override { ++ends; }
    QObject* GetControl() override { return nullptr; }
    long changes = 0, ends = 0;
};

struct TFixture {
    std::vector<std::pair<TTbl*, TStream*>> blocks;
    TCountingViewer views[3];
};

template <class R> R* Add(TTbl* table, int32_t code)
{
    return static_cast<R*>(table->AddNewRec(code));
}

TFixture* MakeFixture()
{
    static QTemporaryDir home;
    qputenv("MIRVALE_CONFIG_DIR", (home.path() + "/config").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/xdg").toUtf8());
    SetExceptionHandlers([](const Exception*) { ++g_handled; }, [](const Exception*) {});
    TCData::Init();
    TCData::ComputerCode = 3;
    TCData::SetMode(wmServer);

    auto* v41 = Add<TVehicle>(TGenericData::TblVehicle, 41);
    v41->NAME = "Taxi";
    v41->CODE_COMPUTER = {3};
    TCTblVehicle::AddNewPeopleRec(v41, 70)->LAST_NAME = "Ivanov";
    TCTblVehicle::AddNewAddressRec(v41, 71)->STREET_KLADR = 760000010000100;
    Add<TVehicle>(TGenericData::TblVehicle, 42)->CODE_COMPUTER = {3, 7};
    Add<TVehicle>(TGenericData::TblVehicle, -100);
    Add<TComputer>(TGenericData::TblComputer, 3)->NAME = "ARM1";
    Add<TComputer>(TGenericData::TblComputer, 7)->NAME = "ARM2";
    Add<TEmployee>(TGenericData::TblEmployee, 12)->LOGIN = "admin";
    auto* contract = Add<TContract>(TGenericData::TblContract, 1);
    contract->CONTRACT_NUMBER = "1-2024";
    TCTblContract::AddNewPeopleRec(contract, 80)->LAST_NAME = "Petrov";
    Add<TDAutoMark>(TGenericData::TblDAutoMark, 2)->VALUE = "VAZ";
    Add<TDAutoModel>(TGenericData::TblDAutoModel, 3)->CODE_AUTO_MARK = 2;
    Add<TDDeviceType>(TGenericData::TblDDeviceType, 5)->VALUE = "ABC";
    Add<TDEventType>(TGenericData::TblDEventType, 13)->VALUE = "Stop";
    Add<TDOtherInfo>(TGenericData::TblDOtherInfo, 128);
    // Vehicle 42 gets the event 1001 "Тест" of type 13 as a change, so that the fixture holds a protocol.
    static const uint8_t event[] = {
        0x14, 0x01, 0x00, 0x00, 0x00, 0x14, 0x02, 0x00, 0xD0, 0x07, 0x01, 0x2A, 0x00, 0x00, 0x00, 0x03, 0x08,
        0x09, 0x01, 0x00, 0x00, 0x00, 0x28, 0x06, 0x00, 0xA0, 0x0F, 0x01, 0xE9, 0x03, 0x00, 0x00, 0xA1, 0x0F,
        0x01, 0x01, 0x00, 0x00, 0x00, 0xA6, 0x0F, 0x01, 0x00, 0x00, 0x00, 0x00, 0xA2, 0x0F, 0x04, 0x04, 0x00,
        0x00, 0x00, 0xD2, 0xE5, 0xF1, 0xF2, 0xA3, 0x0F, 0x03, 0x00, 0x00, 0x00, 0x00, 0x80, 0x1D, 0xE6, 0x40,
        0xA5, 0x0F, 0x07, 0x0D, 0x00, 0x00, 0x00};
    TCData::BufToChanges(char(0x90), reinterpret_cast<const char*>(event), int(sizeof event));
    if (g_handled != 0)
        std::abort();

    auto* fixture = new TFixture;
    for (TTblId id : TGenericData::TableList) {
        auto* table = static_cast<TPrimaryTbl*>(TGenericData::GetTable(id));
        auto* stream = new TStream;
        table->TableToStream(stream, foAll);
        fixture->blocks.emplace_back(table, stream);
    }
    TCViewer::RegisterViewer(tiVehicle, &fixture->views[0], foAll, 0);
    TCViewer::RegisterViewer(tiVehicle, &fixture->views[1], foComputer, 41);
    TCViewer::RegisterViewer(tiContract, &fixture->views[2], foMain | foNew, 0);
    return fixture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFixture* fixture = MakeFixture();
    TCData::Clear(false);
    for (auto& [table, stream] : fixture->blocks)
        table->BufToTable(TBufCursor(stream->Memory(), size_t(stream->Size())), nullptr);
    g_handled = 0;
    TCData::BufToChanges(char(0x90), reinterpret_cast<const char*>(data), int(size));
    if (g_handled > 1)
        std::abort();
    return 0;
}
