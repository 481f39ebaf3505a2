// Speed of the vehicle panes on the offscreen platform, each figure the median of repeated runs and
// given as a ratio to a baseline measured in the same process:
//   fill     the vehicle list filled from a loaded table of N vehicles, against a QStandardItemModel
//            under a QTreeView filled with the same prepared texts (texts prepared outside the timing);
//            into the list cleared before, and (at the end) into a list new for each run;
//   follow   a change of 1,000 of those vehicles applied to the list, against the full fill; the
//            selection and the scroll position must stay;
//   protocol 1,000 new events appended with N events shown, against a full reload of the pane.
//   panes_bench [vehicles] [runs] [fill|follow]  (the last: that measure alone, for profiling)
#include "data/Clientdata.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "domain/Event.h"
#include "platform/DateTime.h"
#include "ui/DataParts.h"
#include "ui/VehicleListFrame.h"
#include "ui/VehicleProtFrame.h"

#include <QApplication>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(const std::function<void()>& f)
{
    const auto t = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void FillVehicles(int count)
{
    TTblVehicle* t = TGenericData::TblVehicle;
    for (int i = 0; i < count; ++i) {
        auto* v = static_cast<TVehicle*>(t->AddNewRec(1000 + i));
        v->AUTO_REG_NUMBER = "A" + std::to_string(100000 + i) + "BC";
        v->NAME = "Vehicle " + std::to_string(i);
        v->CODE_CONTRACT = -1;
    }
}

void AddEvents(int vehicle, int count, int& key, TDateTime& time)
{
    TVehicle* v = TGenericData::TblVehicle->GetRecSafe(vehicle);
    auto& records = const_cast<TProtRecList&>(v->EVENT->GetRecords());
    for (int i = 0; i < count; ++i) {
        auto* e = new TEventRec(++key);
        e->Time = time;
        time += 1.0 / 86400;
        e->CODE_EVENT_TYPE = 13;
        e->NUMBER = i % 7;
        e->TEXT = "event";
        records.push_back(e);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    qputenv("MIRVALE_CONFIG_DIR", (tmp.path() + "/config").toUtf8());
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/xdg").toUtf8());
    QApplication app(argc, argv);
    const int vehicles = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    RegisterDataParts();
    TCData::Init();
    FillVehicles(vehicles);

    QWidget host;
    host.setObjectName(QStringLiteral("FmBench"));
    host.resize(800, 600);
    auto* list = new TFrVehicleList(&host, &host);
    list->resize(800, 600);
    host.show();
    list->SetActive(true);
    const TFrVehicleList::TRows rows = list->PrepareRows();

    std::vector<double> own, base;
    for (int r = 0; r < runs; ++r) {
        list->TlVehiclesList->Clear();
        app.processEvents();
        own.push_back(Ms([&] {
            list->FillRows(rows);
            app.processEvents();
        }));
        QTreeView view;
        view.resize(800, 600);
        view.show();
        QStandardItemModel model(0, 5);
        view.setModel(&model);
        app.processEvents();
        base.push_back(Ms([&] {
            for (const auto& [code, t] : rows) {
                QList<QStandardItem*> items;
                auto* c = new QStandardItem;
                c->setData(code, Qt::DisplayRole);
                items << c << new QStandardItem(t.RegNum) << new QStandardItem(t.Vehicle)
                      << new QStandardItem(t.Name) << new QStandardItem(t.Contract);
                model.appendRow(items);
            }
            app.processEvents();
        }));
    }
    const double fill = Median(own);
    if (argc > 3 && std::string(argv[3]) == "fill") { // for profiling the fill alone
        std::vector<double> bare;
        for (int r = 0; r < runs; ++r) {
            list->TlVehiclesList->Clear();
            app.processEvents();
            bare.push_back(Ms([&] { list->FillRows(rows); }));
            app.processEvents();
        }
        std::printf("fill %d vehicles: list %.1f ms, without the repaint %.1f ms\n", vehicles, fill,
                    Median(bare));
        return 0;
    }
    std::printf("fill %d vehicles: list %.1f ms, QStandardItemModel %.1f ms, %.2fx faster\n", vehicles, fill,
                Median(base), Median(base) / fill);
    // Follow: 1,000 renamed vehicles in one change packet, with a selection and a scroll position.
    TcxTreeList* tl = list->TlVehiclesList;
    tl->VisibleItems(10)->SetSelected(true);
    tl->VisibleItems(vehicles / 2)->SetSelected(true);
    tl->verticalScrollBar()->setValue(tl->verticalScrollBar()->maximum() / 3);
    app.processEvents();
    const int scroll = tl->verticalScrollBar()->value();
    std::vector<double> follow;
    TChangeList items;
    for (int i = 0; i < 1000; ++i)
        items.push_back(TChangeItem{1000 + i * (vehicles / 1000), foMain});
    for (int r = 0; r < runs; ++r) {
        for (const TChangeItem& it : items)
            static_cast<TVehicle*>(TGenericData::TblVehicle->GetRec(it.Code))->NAME =
                "Renamed " + std::to_string(r) + " " + std::to_string(it.Code);
        follow.push_back(Ms([&] {
            TCViewer::NotifyViewers(tiVehicle, &items);
            app.processEvents();
        }));
    }
    if (argc > 3 && std::string(argv[3]) == "follow") { // for profiling the follow alone
        for (int r = 0; r < 2000; ++r) {
            for (const TChangeItem& it : items)
                static_cast<TVehicle*>(TGenericData::TblVehicle->GetRec(it.Code))->NAME =
                    "Again " + std::to_string(r) + " " + std::to_string(it.Code);
            TCViewer::NotifyViewers(tiVehicle, &items);
            app.processEvents();
        }
        return 0;
    }
    const bool kept = tl->SelectionCount() == 2 && tl->verticalScrollBar()->value() == scroll;
    std::printf("follow 1000 changed rows: %.2f ms, 1/%.0f of the fill; selection and scroll %s\n",
                Median(follow), fill / Median(follow), kept ? "kept" : "LOST");
    list->SetActive(false);

    // Protocol: N events over four active vehicles (sorted by event code), and over one (unsorted).
    for (int shownVehicles : {1, 4}) {
        auto* prot = new TFrVehicleProt(&host, &host);
        prot->resize(800, 600);
        prot->show();
        prot->SetActive(true);
        int key = 0;
        TDateTime time = Now() - 30;
        const int first = shownVehicles == 1 ? 1000 : 2000; // vehicles of their own in each case
        for (int v = 0; v < shownVehicles; ++v)
            AddEvents(first + v, vehicles / shownVehicles, key, time);
        std::vector<double> reload, append;
        for (int r = 0; r < runs; ++r) {
            reload.push_back(Ms([&] {
                prot->DeactivateAll();
                for (int v = 0; v < shownVehicles; ++v)
                    prot->ActivateVehicle(first + v, false);
                app.processEvents();
            }));
            AddEvents(first, 1000, key, time);
            TChangeItem item{first, foEvent};
            append.push_back(Ms([&] {
                TCViewer::NotifyViewers(tiVehicle, &item);
                app.processEvents();
            }));
        }
        std::printf("protocol, %d vehicle(s), %d events shown: reload %.1f ms, append 1000 %.2f ms, 1/%.0f\n",
                    shownVehicles, prot->TlVEvents->Count(), Median(reload), Median(append),
                    Median(reload) / Median(append));
        prot->SetActive(false);
        delete prot;
    }
    // Last, so that its frames come and go after the other measures: the fill of a list new for each
    // run, with storage of its own yet to be made.
    {
        std::vector<double> cold;
        for (int r = 0; r < runs; ++r) {
            auto* fresh = new TFrVehicleList(&host, &host, QStringLiteral("Fresh"));
            fresh->resize(800, 600);
            fresh->show();
            app.processEvents();
            cold.push_back(Ms([&] {
                fresh->FillRows(rows);
                app.processEvents();
            }));
            delete fresh;
        }
        std::printf("fill of a new list: %.1f ms, %.2fx faster\n", Median(cold), Median(base) / Median(cold));
    }
    delete list;
    TCData::DeInit();
    UnregisterDataParts();
    return 0;
}
