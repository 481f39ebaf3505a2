// The vehicle list, the information pane and the event protocol against the test server: loading,
// the selection routing, and following the server's changes.
#include "support/PanesFixture.h"

#include "common/FormatREditClass.h"
#include "data/Clientgadget.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "domain/Event.h"
#include "domain/VehicleLite.h"
#include "link/Clientrequest.h"
#include "link/Regutils.h"
#include "platform/Cp1251.h"
#include "ui/SysProtForm.h"
#include "ui/SysTextForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class VehiclePanesTest : public PanesFixture {
protected:
    // An operator's click on the row, with Ctrl to add it to the selection.
    void Click(int code, Qt::KeyboardModifiers mods = Qt::ControlModifier)
    {
        TcxTreeList* l = list_->TlVehiclesList;
        const QModelIndex i = l->IndexOfNode(Row(code), list_->cxRegNum->Index());
        ASSERT_TRUE(i.isValid()) << code;
        QTest::mouseClick(l->viewport(), Qt::LeftButton, mods, l->visualRect(i).center());
    }
    QString Shown() const { return info_->FREInfo->Text(); }
};

TEST_F(VehiclePanesTest, ListHoldsTheWorkstationsVehiclesWithDeletedOnesHidden)
{
    MakePanes();
    // 44 belongs to ARM2 only; 45 is marked deleted and keeps an invisible row.
    EXPECT_EQ(ShownRows(), (std::vector<int>{41, 42, 43}));
    ASSERT_NE(Row(45), nullptr);
    EXPECT_FALSE(Row(45)->Visible());
    EXPECT_EQ(Row(-100), nullptr);
    const TcxTreeListNode* r = Row(43);
    EXPECT_EQ(r->Texts(list_->cxRegNum->Index()), QString::fromUtf8("Е789КХ76"));
    EXPECT_EQ(r->Texts(list_->cxName->Index()), QString::fromUtf8("Самосвал 7"));
    EXPECT_TRUE(r->Texts(list_->cxVehicle->Index()).endsWith(QString::fromUtf8("65115")));
    EXPECT_EQ(r->Texts(list_->cxContract->Index()), QString::fromUtf8("ЯР-2024/002"));
    EXPECT_FALSE(list_->cxCode->Visible()); // ShowSysCode is off
    EXPECT_TRUE(HandledErrors().empty());
}

TEST_F(VehiclePanesTest, DeletedMarkHidesAndUnhidesTheRowWithFreshValues)
{
    MakePanes();
    Change("set 20 41 2015 1", [&] { return !Row(41)->Visible(); });
    EXPECT_EQ(ShownRows(), (std::vector<int>{42, 43}));
    ASSERT_EQ(server_->Command("set 20 41 2002 Такси 99").substr(0, 2), "OK");
    Change("set 20 41 2015 0", [&] { return Row(41)->Visible(); });
    EXPECT_EQ(ShownRows(), (std::vector<int>{41, 42, 43}));
    EXPECT_EQ(Row(41)->Texts(list_->cxName->Index()), QString::fromUtf8("Такси 99"));
    EXPECT_TRUE(HandledErrors().empty());
}

// A fill after the tree itself was emptied keeps no lookup entry of the rows that went with it.
TEST_F(VehiclePanesTest, FillAfterTheTreeWasEmptiedFindsOnlyItsOwnRows)
{
    MakePanes();
    TFrVehicleList::TRows rows = list_->PrepareRows();
    std::erase_if(rows, [](const auto& r) { return r.first == 41; });
    list_->TlVehiclesList->Clear();
    list_->FillRows(rows);
    EXPECT_EQ(ShownRows(), (std::vector<int>{42, 43}));
    EXPECT_THROW(list_->ActivateVehicle(41), Exception);
    EXPECT_EQ(list_->TlVehiclesList->SelectionCount(), 0);
    list_->ActivateVehicle(43);
    ASSERT_EQ(list_->TlVehiclesList->SelectionCount(), 1);
    EXPECT_EQ(list_->TlVehiclesList->Selections(0), Row(43));
}

TEST_F(VehiclePanesTest, VehicleNewToThisWorkstationAppendsARow)
{
    MakePanes();
    ASSERT_EQ(Row(44), nullptr);
    Change("computers 44", [&] { return Row(44) != nullptr; });
    EXPECT_EQ(ShownRows(), (std::vector<int>{41, 42, 43, 44}));
    EXPECT_EQ(Row(44)->Texts(list_->cxContract->Index()), QString::fromUtf8("Отсутствует"));
}

TEST_F(VehiclePanesTest, SelectionIsRoutedInSelectionOrderAndTheOtherPanesFollow)
{
    MakePanes();
    std::vector<std::string> calls;
    auto deactivateAll = list_->OnDeactivateAll;
    auto activate = list_->OnActivate;
    list_->OnDeactivateAll = [&](TFrVehicleList* s) {
        calls.push_back("all");
        deactivateAll(s);
    };
    list_->OnActivate = [&](TFrVehicleList* s, int code) {
        calls.push_back(std::to_string(code));
        activate(s, code);
    };
    Click(43);
    Click(41);
    EXPECT_EQ(calls, (std::vector<std::string>{"all", "43", "all", "43", "41"}));
    EXPECT_EQ(info_->ActiveCodes(), (TCodes{41, 43}));
    EXPECT_EQ(prot_->ActiveCodes(), (TCodes{41, 43}));
    // Cards in ascending code, each ending in a blank line.
    const QString text = Shown();
    const qsizetype at41 = text.indexOf(QString::fromUtf8("А123ВС76"));
    const qsizetype at43 = text.indexOf(QString::fromUtf8("Е789КХ76"));
    ASSERT_GE(at41, 0);
    EXPECT_GT(at43, at41);
    const size_t events = Vehicle(41)->EVENT->GetCount() + Vehicle(43)->EVENT->GetCount();
    EXPECT_EQ(size_t(prot_->TlVEvents->Count()), events);

    // The main window's own changes come back to nobody, and only their own change is swallowed.
    calls.clear();
    list_->ActivateVehicle(42);
    list_->DeactivateVehicle(43);
    list_->ActivateVehicle(41); // already selected: nothing
    EXPECT_TRUE(calls.empty());
    TCodes selected;
    EXPECT_EQ(list_->GetSelectedVehicles(&selected), 2);
    EXPECT_EQ(selected, (TCodes{41, 42}));
    // A hidden row cannot be selected; the operator's next click still counts.
    list_->ActivateVehicle(45);
    Click(43);
    EXPECT_EQ(calls, (std::vector<std::string>{"all", "41", "42", "43"}));
    EXPECT_THROW(list_->ActivateVehicle(99), Exception);
    try {
        list_->DeactivateVehicle(99);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Объект 99 не найден"));
    }
}

TEST_F(VehiclePanesTest, VehicleLeavingThisWorkstationWhileSelectedLeavesEveryPane)
{
    MakePanes();
    Click(42);
    Click(43);
    ASSERT_EQ(info_->ActiveCodes(), (TCodes{42, 43}));
    ASSERT_EQ(prot_->ActiveCodes(), (TCodes{42, 43}));
    ASSERT_TRUE(Shown().contains(QString::fromUtf8("В456ОР76")));
    Change("computers 42 7", [&] { return Row(42) == nullptr; });
    EXPECT_EQ(ShownRows(), (std::vector<int>{41, 43}));
    EXPECT_EQ(info_->ActiveCodes(), (TCodes{43}));
    EXPECT_EQ(prot_->ActiveCodes(), (TCodes{43}));
    EXPECT_FALSE(Shown().contains(QString::fromUtf8("В456ОР76")));
    EXPECT_EQ(info_->Cache().count(42), 0u);
    for (int v : ProtRows())
        EXPECT_EQ(v, 43);
    EXPECT_EQ(HandledErrors(), std::vector<QString>{});
}

// A vehicle given a new contract 9 "K-09" in one packet, with the contract block before or after
// the vehicle block: either way the row and the card end up with the contract.
TEST_F(VehiclePanesTest, NewContractInTheSamePacketInEitherBlockOrder)
{
    const char* contract = "16 01 00 00 00 16 02 00 98 08 01 09 00 00 00 A6 08 04 04 00 00 00 4B 2D 30 39";
    const char* vehicle = "14 01 00 00 00 14 02 00 D0 07 01 29 00 00 00 D8 07 07 09 00 00 00";
    for (bool contractFirst : {true, false}) {
        SCOPED_TRACE(contractFirst ? "contract first" : "vehicle first");
        if (!contractFirst) {
            // The same packet again, the other way round, after the contract is gone.
            host_.reset();
            delete TGenericData::TblContract->GetRec(9);
            TGenericData::TblContract->Records.erase(9);
            Vehicle(41)->CODE_CONTRACT = 1;
        }
        MakePanes();
        Click(41);
        std::string hex = contractFirst ? std::string(contract) + " " + vehicle
                                        : std::string(vehicle) + " " + contract;
        hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
        Change("raw " + hex, [&] { return Row(41)->Texts(list_->cxContract->Index()) == "K-09"; });
        EXPECT_TRUE(Shown().contains(QStringLiteral("K-09"))) << Shown().toStdString();
        EXPECT_TRUE(HandledErrors().empty());
    }
}

TEST_F(VehiclePanesTest, NewEventsAppendForActiveVehiclesOnly)
{
    MakePanes();
    Click(41);
    const int before = prot_->TlVEvents->Count();
    Change("event 41 13 Тест", [&] { return prot_->TlVEvents->Count() == before + 1; });
    const TcxTreeListNode* last = prot_->TlVEvents->Items(before);
    EXPECT_EQ(TFrVehicleProt::RowVehicle(last), 41);
    EXPECT_EQ(last->Texts(prot_->cxEventType->Index()), QString::fromUtf8("Начало стоянки\vТест"));
    EXPECT_EQ(last->Texts(prot_->cxVRegNumber->Index()), QString::fromUtf8("А123ВС76"));
    // An event of a vehicle that is not active changes nothing.
    const size_t events43 = Vehicle(43)->EVENT->GetCount();
    Change("event 43 13 Чужое", [&] { return Vehicle(43)->EVENT->GetCount() > events43; });
    Change("event 41 12 Ещё", [&] { return prot_->TlVEvents->Count() == before + 2; });
    EXPECT_EQ(ProtRows().back(), 41);
}

TEST_F(VehiclePanesTest, ProtocolDaysLimitTheLoadUnlessTheWholeProtocolIsAsked)
{
    ASSERT_EQ(server_->Command("event 41 13 Сегодня").substr(0, 2), "OK");
    MakePanes();
    Poll([&] { return Vehicle(41)->EVENT->GetCount() > 0 && FromCp1251(static_cast<TEventRec*>(
        Vehicle(41)->EVENT->GetRecords().back())->TEXT) == QString::fromUtf8("Сегодня"); });
    TCData::Settings->MainProtDays = 2; // the demo day lies in 2024
    Click(41);
    ASSERT_EQ(prot_->TlVEvents->Count(), 1);
    EXPECT_TRUE(prot_->TlVEvents->Items(0)->Texts(prot_->cxEventType->Index()).endsWith(
        QString::fromUtf8("Сегодня")));
    prot_->FullLoad = true;
    prot_->ActivateVehicle(41, true);
    EXPECT_EQ(size_t(prot_->TlVEvents->Count()), 1 + Vehicle(41)->EVENT->GetCount());
}

TEST_F(VehiclePanesTest, EventsOfTwoVehiclesInOnePacketAreAllShown)
{
    MakePanes();
    Click(41);
    Click(43);
    const int before = prot_->TlVEvents->Count();
    // Both before the first poll: one packet, 43's event the older one.
    ASSERT_EQ(server_->Command("event 43 1 Первое").substr(0, 2), "OK");
    ASSERT_EQ(server_->Command("event 41 2 Второе").substr(0, 2), "OK");
    Poll([&] { return prot_->TlVEvents->Count() >= before + 2; });
    EXPECT_EQ(prot_->TlVEvents->Count(), before + 2);
}

TEST_F(VehiclePanesTest, ServerTextIsShownAsTextInCardsAndCells)
{
    MakePanes();
    Click(41);
    Change("set 20 41 2002 <b>x</b> & <COLOR=Red>",
           [&] { return Row(41)->Texts(list_->cxName->Index()).startsWith("<b>"); });
    EXPECT_TRUE(Shown().contains(QStringLiteral("\"<b>x</b> & <COLOR=Red>\" - "))) << Shown().toStdString();
}

TEST_F(VehiclePanesTest, CardReadsAsBuilt)
{
    MakePanes();
    Click(41);
    const QString card = Shown();
    // Colour in lower case, then make and model; VIN, device, serial, people and address follow.
    EXPECT_TRUE(card.contains(QString::fromUtf8("белый "))) << card.toStdString();
    EXPECT_TRUE(card.contains(QString::fromUtf8(" VIN XTAGFK330K0123456"))) << card.toStdString();
    EXPECT_TRUE(card.contains(QString::fromUtf8("идентификатор T10-004117"))) << card.toStdString();
    EXPECT_TRUE(card.contains(QString::fromUtf8("Основной адрес: "))) << card.toStdString();
    // No model and no colour: "модель не указана" right after the number; a GPS move rebuilds.
    ASSERT_EQ(server_->Command("set 20 41 2011 ").substr(0, 2), "OK");
    Change("set 20 41 2010 0", [&] { return Vehicle(41)->CODE_AUTO_MODEL == 0; });
    EXPECT_TRUE(Shown().startsWith(QString::fromUtf8("ТС А123ВС76 \"Такси 12\" - модель не указана."))) << Shown().toStdString();
    EXPECT_TRUE(info_->Cache().at(41).contains(QStringLiteral("модель не указана")));
}

TEST_F(VehiclePanesTest, ColumnMaskIsKeptPerParentWindow)
{
    MakePanes();
    list_->ChangeColumnVisible(vcName, false);
    EXPECT_EQ(ReadRegInt(QStringLiteral("FmMain"), QStringLiteral("VehicleListColumnsVisible"), -1), 2);
    EXPECT_FALSE(list_->cxName->Visible());
    list_->ChangeColumnVisible(vcContract, false);
    list_->ChangeColumnVisible(vcName, true);
    EXPECT_EQ(ReadRegInt(QStringLiteral("FmMain"), QStringLiteral("VehicleListColumnsVisible"), -1), 4);
    // A new list under the same parent restores it; the contract wizard's hides its contract column.
    host_.reset();
    MakePanes();
    EXPECT_TRUE(list_->cxName->Visible());
    EXPECT_FALSE(list_->cxContract->Visible());
    list_->ChangeColumnVisible(vcContract, true);
}

// The contract wizard's list: the light table of one contract, no contract column, no search.
TEST_F(VehiclePanesTest, LightTableOfAContractListsItsVehiclesOnly)
{
    MakePanes();
    TPTblVehicleLite lite;
    const int32_t contract = 1;
    ASSERT_TRUE(TCRequest::RequestPseudoTable(&lite, &contract).IsOK());
    auto* wizard = new TFrVehicleList(host_.get(), host_.get(), QStringLiteral("VehicleListLite"));
    wizard->SetTblVehicle(&lite);
    wizard->HideContractColumn();
    wizard->SetSearchEnable(false);
    wizard->SetActive(true);
    EXPECT_FALSE(wizard->cxContract->Visible());
    EXPECT_FALSE(wizard->GetSearchEnable());
    TCodes codes;
    lite.GetCodes(&codes, true);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(wizard->TlVehiclesList->Count(), int(codes.size()));
    for (int i = 0; i < wizard->TlVehiclesList->Count(); ++i)
        EXPECT_TRUE(wizard->TlVehiclesList->Items(i)->Texts(wizard->cxContract->Index()).isEmpty());
    // A change of a vehicle the light table does not hold gives it no row and no error.
    const int rows = wizard->TlVehiclesList->Count();
    Change("set 20 43 2002 Другой", [&] { return Row(43)->Texts(list_->cxName->Index()) == "Другой"; });
    EXPECT_EQ(wizard->TlVehiclesList->Count(), rows);
    EXPECT_TRUE(HandledErrors().empty());
    delete wizard;
}

TEST_F(VehiclePanesTest, SearchBoxSelectsWhatItFindsAndTellsWhatItDoesNot)
{
    MakePanes();
    EXPECT_FALSE(list_->BtVehicleSearch->isEnabled());
    list_->CBText->lineEdit()->insert(QStringLiteral("Самосвал")); // typed
    EXPECT_TRUE(list_->BtVehicleSearch->isEnabled());
    QTest::keyClick(list_->CBText->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(info_->ActiveCodes(), (TCodes{43}));
    EXPECT_EQ(list_->CBText->itemText(0), QString::fromUtf8("Самосвал"));
    list_->CBText->lineEdit()->clear();
    EXPECT_FALSE(list_->BtVehicleSearch->isEnabled());
    list_->CBText->lineEdit()->insert(QStringLiteral("Нет<такого>"));
    list_->BtVehicleSearchClick();
    ASSERT_NE(FmSysText, nullptr);
    EXPECT_TRUE(FmSysText->isVisible());
    EXPECT_EQ(list_->GetSelectedVehicles(nullptr), 0);
    EXPECT_EQ(list_->CBText->count(), 1);
}

TEST_F(VehiclePanesTest, SystemProtocolOpensOnItsLastRowAndStaysAsItWas)
{
    ASSERT_EQ(server_->Command("event -100 20 Запуск").substr(0, 2), "OK");
    ASSERT_EQ(server_->Command("event -100 20 Проверка").substr(0, 2), "OK");
    MakePanes();
    Poll([&] { return Vehicle(-100)->EVENT->GetCount() >= 2; });
    TFmSysProt form(host_.get());
    ASSERT_TRUE(form.Ready);
    TcxTreeList* l = form.VProt->TlVEvents;
    const int rows = l->Count();
    ASSERT_EQ(size_t(rows), Vehicle(-100)->EVENT->GetCount());
    EXPECT_FALSE(form.VProt->cxVRegNumber->Visible());
    ASSERT_EQ(l->SelectionCount(), 1);
    EXPECT_EQ(l->Selections(0), l->Items(rows - 1));
    EXPECT_TRUE(l->Items(rows - 1)->Texts(form.VProt->cxEventType->Index()).endsWith(QStringLiteral("Проверка")));
    Change("event -100 20 Позже", [&] { return Vehicle(-100)->EVENT->GetCount() > size_t(rows); });
    EXPECT_EQ(l->Count(), rows);
}

// The type text and numbers of an event cell; a type the dictionary lacks reads as one without text.
TEST_F(VehiclePanesTest, EventTypeCellTexts)
{
    struct Case {
        int type, number, ext;
        const char* text;
    };
    const Case cases[] = {{13, 0, 0, "Начало стоянки\vx"}, {13, 3, 0, "Начало стоянки 3\vx"},
                          {0, 5, 2, "Код 5 (2)\vx"}, {777, 5, 0, "Код 5\vx"}, {777, 0, 0, "\vx"}};
    for (const Case& c : cases) {
        TEventRec e(1);
        e.CODE_EVENT_TYPE = c.type;
        e.NUMBER = c.number;
        e.EXT_NUMBER = c.ext;
        e.TEXT = "x";
        EXPECT_EQ(EventTypeCellText(&e), QString::fromUtf8(c.text)) << c.type << " " << c.number;
    }
}

} // namespace

// A packet's rows land on their own rows whatever order the packet names them in, and each row
// shows its own model, with the models of a packet mixed.
TEST_F(VehiclePanesTest, PacketChangesReachTheirRowsInAnyOrder)
{
    MakePanes();
    TTblVehicle* table = TGenericData::TblVehicle;
    const std::vector<int> models{table->GetRecSafe(41)->CODE_AUTO_MODEL,
                                  table->GetRecSafe(42)->CODE_AUTO_MODEL,
                                  table->GetRecSafe(43)->CODE_AUTO_MODEL, 0};
    TChangeList added;
    for (int code = 1000; code < 1300; code += 2) {
        auto* v = static_cast<TVehicle*>(table->AddNewRec(code));
        v->NAME = "New " + std::to_string(code);
        v->CODE_CONTRACT = -1;
        added.push_back(TChangeItem{code, foNew});
    }
    TCViewer::NotifyViewers(tiVehicle, &added);

    std::vector<int> all{41, 42, 43, 45};
    for (const TChangeItem& i : added)
        all.push_back(i.Code);
    std::vector<int> descending(all.rbegin(), all.rend());
    // Strides of a power of two and of none: a search that gallops lands on the row or past it.
    std::vector<int> strided, unordered{1298, 41, 1150, 1000, 45, 1296, 1002, 43};
    for (size_t stride : {16, 37}) {
        for (size_t i = 0; i < all.size(); i += stride)
            strided.push_back(all[i]);
        strided.push_back(all.back());
    }
    const std::vector<std::vector<int>> packets{all, descending, strided, unordered, {1100, 1100, 1102}};
    int round = 0;
    for (const std::vector<int>& codes : packets) {
        ++round;
        TChangeList items;
        for (int code : codes) {
            TVehicle* v = table->GetRecSafe(code);
            v->NAME = "R" + std::to_string(round) + " " + std::to_string(code);
            v->CODE_AUTO_MODEL = models[size_t(code + round) % models.size()];
            items.push_back(TChangeItem{code, foMain});
        }
        TCViewer::NotifyViewers(tiVehicle, &items);
        for (int code : all) {
            const TcxTreeListNode* r = Row(code);
            ASSERT_NE(r, nullptr) << code;
            const TVehicle* v = table->GetRecSafe(code);
            EXPECT_EQ(r->Texts(list_->cxName->Index()), QString::fromStdString(v->NAME)) << round << ' ' << code;
            EXPECT_EQ(r->Texts(list_->cxVehicle->Index()), GetAutoModelText(v->CODE_AUTO_MODEL, " "))
                << round << ' ' << code;
        }
    }
    EXPECT_EQ(list_->TlVehiclesList->Count(), int(all.size()));
    EXPECT_TRUE(HandledErrors().empty());
}

// Records the table destroyed and made anew under the same codes (the pool hands their memory to
// other codes): a packet after that shows the new records, not what the old memory holds now.
TEST_F(VehiclePanesTest, RowsFollowRecordsMadeAnewUnderTheirCodes)
{
    MakePanes();
    TTblVehicle* table = TGenericData::TblVehicle;
    const std::vector<int> codes{41, 42, 43};
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"erased", [&] { for (int c : codes) table->EraseRec(c); }},
        {"cleared", [&] { table->Clear(); }},
    };
    int round = 0;
    for (const auto& [name, destroy] : cases) {
        ++round;
        // A packet first, so that the rows have taken the records they show.
        TChangeList items;
        for (int c : codes)
            items.push_back(TChangeItem{c, foMain});
        TCViewer::NotifyViewers(tiVehicle, &items);
        destroy();
        for (int c : codes) {
            auto* v = static_cast<TVehicle*>(table->AddNewRec(c));
            v->NAME = "N" + std::to_string(round) + " " + std::to_string(c);
            v->CODE_CONTRACT = -1;
        }
        TCViewer::NotifyViewers(tiVehicle, &items);
        for (int c : codes) {
            ASSERT_NE(Row(c), nullptr) << name << ' ' << c;
            EXPECT_EQ(Row(c)->Texts(list_->cxName->Index()), QString::fromStdString(table->GetRecSafe(c)->NAME))
                << name << ' ' << c;
        }
    }
    EXPECT_TRUE(HandledErrors().empty());
}
