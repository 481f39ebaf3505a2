// The people of a vehicle's edited copy: a person added and saved with the vehicle, the owner moved
// between two persons in one card session, the input rules, the list's signer row, delete and
// restore, select mode, and the people select frame of the contract wizard.
#include "support/PeopleFixture.h"

#include "common/Gadget.h"
#include "platform/Cp1251.h"
#include "platform/Exception.h"
#include "platform/TreeList.h"
#include "ui/AddressInfoFrame.h"
#include "ui/PeopleEditForm.h"
#include "ui/PeopleListForm.h"
#include "ui/PeopleListFrame.h"
#include "ui/PeopleSelectFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Codes of vehicles in the fixture's data; the tests rely on who belongs to each, so changing that
// data changes their expected row counts and questions.
constexpr int kDriverOnly = 41;    // one driver
constexpr int kWithOwner = 42;     // a driver and an owner
const char* const kDriverName = "Водителев Алексей Иванович";
const char* const kOwnerName = "Хозяинов Сергей Петрович";

// Adds a connection to the base set-up, because new people take their codes from the server, and
// offers lookups by name and by row so that tests need not hard-code people's codes.
class PeopleEditTest : public PeopleFixture {
protected:
    void SetUp() override
    {
        PeopleFixture::SetUp();
        Connect();
    }
    // Compares full names within one vehicle's people and returns the first match. The result is 0
    // when nobody matches, and 0 also opens the editor for a new person, so callers check it where
    // a missing person would mislead.
    static int CodeOf(TVehicle* v, const char* fullName)
    {
        TCodes codes;
        v->GetTblPeople()->GetCodes(&codes, true);
        for (int32_t c : codes)
            if (v->GetTblPeople()->GetRecSafe(c)->GetFullName() == QString::fromUtf8(fullName))
                return c;
        return 0;
    }
    // Sets just the three fields that a valid person needs: surname, name and one phone. The other
    // fields keep what the dialog loaded.
    static void Fill(TFmPeopleEdit* d, const char* surname, const char* name, const char* mobile)
    {
        d->EdSurname->setText(QString::fromUtf8(surname));
        d->EdName->setText(QString::fromUtf8(name));
        d->EdMobilePhone->setText(QString::fromUtf8(mobile));
    }
    // Finds a row by the person's code instead of by position, since a signer row at the top
    // shifts the others.
    static TcxTreeListNode* Row(TFrPeopleList& list, int code)
    {
        return FindNodeByCode(list.TlPeople, list.cxCode->Index(), code);
    }
};

TEST_F(PeopleEditTest, PersonAddedToTheCopyTravelsWithTheVehicleSave)
{
    auto copy = CopyOf(kDriverOnly);
    TFrPeopleList list(nullptr, nullptr);
    list.SetOwner(copy.get(), nullptr);
    const int rows = list.TlPeople->Count();
    // The callback is registered before the action runs, because the action opens the dialog
    // modally and returns only after BtSaveClick has closed it.
    WhenShown<TFmPeopleEdit>([](TFmPeopleEdit* d) {
        EXPECT_FALSE(d->OwnerIsNew);
        // The spaces around the surname are deliberate: the person is later found as "Новиков
        // Иван", so saving must trim the text.
        Fill(d, " Новиков ", "Иван", "8 (920) 111-22-33");
        d->EdWorkPhone->setText(QStringLiteral("+7 4852 30-40-50"));
        d->EdSerial->setText(QStringLiteral("7801 123456"));
        // Item 0 of the status list maps to psOwner; item 1 is the driver and item 2 the contract
        // signer.
        d->CLBStatus->SetChecked(0, true);
        Render(d, "people-edit");
        d->BtSaveClick();
    });
    list.ActionList->Execute(list.ActAdd);
    EXPECT_TRUE(HandledErrors().empty()) << HandledErrors().front().toStdString();
    EXPECT_TRUE(Questions.empty()) << "the vehicle had no owner";
    EXPECT_TRUE(list.Modified);
    ASSERT_EQ(list.TlPeople->Count(), rows + 1);
    const int code = CodeOf(copy.get(), "Новиков Иван");
    ASSERT_NE(code, 0);
    // One new person costs exactly one key request; a second would mean that a code was taken and
    // dropped.
    EXPECT_EQ(KeyRequests(SentCodes()), 1);
    const TPeople* p = copy->GetTblPeople()->GetRecSafe(code);
    EXPECT_EQ(p->STATUS, psOwner);
    // The person is tied to the vehicle by its object code, and the contract code stays 0.
    EXPECT_EQ(p->CODE_OBJECT, kDriverOnly);
    EXPECT_EQ(p->CODE_CONTRACT, 0);
    EXPECT_EQ(p->PASSPORT, "7801 123456");
    EXPECT_TRUE(Row(list, code)->Texts(list.cxStatus->Index()).contains(QStringLiteral("Владелец")));
    // The edit works on a copy, so the table's own vehicle must not know the new code until the
    // copy is saved.
    EXPECT_EQ(
        static_cast<TVehicle*>(TGenericData::TblVehicle->GetRec(kDriverOnly))->GetTblPeople()->GetRec(code),
        nullptr)
        << "nothing reaches the stored vehicle before its save";
    list.resize(960, 220);
    Render(&list, "people-list");

    // Main data and people are saved together, and the server's rows are then searched by the code
    // given in the dialog.
    SaveVehicle(copy.get(), foMain | foPeople);
    bool found = false;
    for (const TTsRecord& row : ServerRows(kDriverOnly, tsFVehPeople))
        if (row.Key() == code) {
            found = true;
            // Text reaches the server in code page 1251, so the expected surname is converted
            // before comparing.
            EXPECT_EQ(row.TextOf(3002), TsCp("Новиков"));
            EXPECT_EQ(row.IntOf(3004), psOwner);
        }
    EXPECT_TRUE(found) << "the server keeps the new person with the vehicle";
}

TEST_F(PeopleEditTest, OwnerMovesBetweenTwoPersonsOfOneCopyAndNeverLeavesTwo)
{
    auto copy = CopyOf(kWithOwner);
    const int driver = CodeOf(copy.get(), kDriverName);
    const int owner = CodeOf(copy.get(), kOwnerName);
    ASSERT_TRUE(driver && owner);
    // Opens the editor on one person, tries to make that person the owner and saves. The answer is
    // queued first because the question is asked inside SetChecked, and the check mark then equals
    // the answer. Saving succeeds either way. It needs another person to be the owner already,
    // otherwise no question comes up.
    auto makeOwner = [&](int code, bool answer) {
        TFmPeopleEdit d(copy.get(), code, nullptr);
        EXPECT_TRUE(d.Ready);
        Answers.push_back(answer);
        d.CLBStatus->SetChecked(0, true);
        EXPECT_EQ(d.CLBStatus->Checked(0), answer);
        d.BtSaveClick();
        EXPECT_EQ(d.ModalResult(), mrOk);
    };
    // Refusing unchecks the item again, so the save that follows changes no owner.
    makeOwner(driver, false);
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0],
        QStringLiteral("У ТС уже есть владелец - ") + QString::fromUtf8(kOwnerName)
            + QStringLiteral(". Если вы продолжите, владельцем будет назначен редактируемый "
                             "человек. Продолжить?"));
    EXPECT_EQ(TGenericData::TblVehicle->GetOwner(copy.get()), owner) << "No keeps the owner";

    makeOwner(driver, true);
    // Only the owner bit moves: the driver now has both bits and the former owner has lost his.
    EXPECT_EQ(copy->GetTblPeople()->GetStatus(driver), psOwner | psDriver);
    EXPECT_EQ(copy->GetTblPeople()->GetStatus(owner) & psOwner, 0);

    // The second change in the same session asks about the copy's owner, not the stored one's.
    Questions.clear();
    makeOwner(owner, true);
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_TRUE(Questions[0].contains(QString::fromUtf8(kDriverName))) << Questions[0].toStdString();
    // After moving back, each person has the status he began with, so the driver bit survived both
    // changes.
    EXPECT_EQ(copy->GetTblPeople()->GetStatus(owner), psOwner);
    EXPECT_EQ(copy->GetTblPeople()->GetStatus(driver), psDriver);

    // Unchecking the owner asks; No checks the item again.
    Questions.clear();
    TFmPeopleEdit d(copy.get(), owner, nullptr);
    Answers.push_back(false);
    // Unchecking asks a different question, about leaving the vehicle with no owner.
    d.CLBStatus->SetChecked(0, false);
    EXPECT_EQ(Questions,
        std::vector<QString> {QStringLiteral("Вы собираетесь оставить ТС без владельца. Продолжить?")});
    EXPECT_TRUE(d.CLBStatus->Checked(0));
}

TEST_F(PeopleEditTest, NewVehicleOrContractPersonTakesTheOwnerBitWithoutAQuestion)
{
    // This vehicle is built for the test and owned by it, unlike the copies of stored vehicles
    // used elsewhere, and the dialog reports it through OwnerIsNew.
    std::unique_ptr<TVehicle> fresh(TGenericData::TblVehicle->CreateRecInstance(99999));
    // Person 5 already holds the owner bit, so a question would be due here if the vehicle were a
    // stored one.
    TCTblVehicle::AddNewPeopleRec(fresh.get(), 5)->STATUS = psOwner;
    TFmPeopleEdit d(fresh.get(), 0, nullptr);
    EXPECT_TRUE(d.OwnerIsNew);
    Fill(&d, "Петров", "Пётр", "89201112233");
    d.CLBStatus->SetChecked(0, true);
    d.BtSaveClick();
    ASSERT_EQ(d.ModalResult(), mrOk);
    EXPECT_TRUE(Questions.empty());
    // With a new vehicle the bit is not taken from the previous holder, so two people carry it
    // after the save. For stored vehicles the editor moves it instead.
    EXPECT_EQ(fresh->GetTblPeople()->GetStatus(5), psOwner) << "the previous owner keeps its bit";
    EXPECT_EQ(fresh->GetTblPeople()->GetStatus(d.PeopleCode), psOwner);
    EXPECT_EQ(d.CLBStatus->item(1)->flags() & Qt::ItemIsEnabled, Qt::ItemIsEnabled) << "driver for a vehicle";
    // The signer item cannot be set by hand; the driver item can, because the person belongs to a
    // vehicle.
    EXPECT_EQ(d.CLBStatus->item(2)->flags() & Qt::ItemIsEnabled, Qt::ItemFlags());
}

TEST_F(PeopleEditTest, InputRulesAndFailedSavesLeaveNoRecord)
{
    auto copy = CopyOf(kDriverOnly);
    // Counts the raw records, so a half-made record left by a failed save would show up.
    const size_t before = copy->GetTblPeople()->Records.size();
    TFmPeopleEdit d(copy.get(), 0, nullptr);
    ASSERT_TRUE(d.Ready);
    // An empty form lists what is missing in a fixed order: name, surname, then at least one
    // phone. Each piece brings its own leading space, which gives two spaces after the separators.
    EXPECT_EQ(d.CheckInput(),
        QStringLiteral("Нужно указать следующее: ") + QStringLiteral(" имя") + QStringLiteral(", ")
            + QStringLiteral(" фамилию") + QStringLiteral(", ")
            + QStringLiteral(" номер телефона (хотя бы один)"));

    Fill(&d, "Орлов", "Пётр", "8 920 111 22 33");
    // Only the home number is wrong, so the message must name that field and leave the mobile text
    // as it was typed.
    d.EdHomePhone->setText(QStringLiteral("12ab"));
    const QString text = d.CheckInput();
    EXPECT_TRUE(text.startsWith(QStringLiteral(" Ошибка с номером телефона: домашний - ")))
        << text.toStdString();
    EXPECT_EQ(d.EdMobilePhone->text(), QStringLiteral("8 920 111 22 33")) << "the mobile list as typed again";

    // Too long in its stored form: refused with the field's own error before any key is taken.
    d.EdHomePhone->clear();
    // Four numbers of 11 digits make 44 characters even without separators, which is over the
    // limit of 40.
    d.EdMobilePhone->setText(QStringLiteral("89201112233, 89201112234, 89201112235, 89201112236"));
    d.BtSaveClick();
    ASSERT_EQ(HandledErrors().size(), 1u);
    EXPECT_EQ(HandledErrors()[0], QStringLiteral("Превышена длина строки. Максимальная длина 40"));
    // The length is checked before a key is requested, so a refused text uses up no code.
    EXPECT_EQ(KeyRequests(SentCodes()), 0);
    EXPECT_NE(d.ModalResult(), mrOk);

    // A key request that fails says why; the retry succeeds with one record.
    server_->AddFault(TsParseFault("error,req=32,times=1,code=7,text=Ключей нет"));
    d.EdMobilePhone->setText(QStringLiteral("89201112233"));
    d.BtSaveClick();
    ASSERT_EQ(HandledErrors().size(), 2u);
    EXPECT_TRUE(HandledErrors()[1].contains(QStringLiteral("Ключей нет")))
        << HandledErrors()[1].toStdString();
    // A person is not added until the key has arrived, so the failed request leaves the count as
    // it was.
    EXPECT_EQ(copy->GetTblPeople()->Records.size(), before);
    d.BtSaveClick();
    ASSERT_EQ(d.ModalResult(), mrOk);
    EXPECT_EQ(copy->GetTblPeople()->Records.size(), before + 1);
}

TEST_F(PeopleEditTest, EditKeepsAClearedPassportAndTheSignerBitAndDropsTheAddressLink)
{
    auto copy = CopyOf(kDriverOnly);
    const int driver = CodeOf(copy.get(), kDriverName);
    TPeople* p = copy->GetTblPeople()->GetRecSafe(driver);
    // The record is changed directly in the copy before the dialog opens, and the same pointer is
    // read after the save, which updates this record in place.
    p->PASSPORT = "7801 123456";
    p->STATUS = psDriver | psContracted;
    // Borrows the vehicle's own address code, because that address exists in the copy and can be
    // loaded by the frame.
    const int address = copy->CODE_ADDRESS;
    ASSERT_NE(address, 0);
    p->CODE_ADDRESS = address;
    TFmPeopleEdit d(copy.get(), driver, nullptr);
    ASSERT_TRUE(d.Ready);
    EXPECT_TRUE(d.CLBStatus->Checked(2));
    // The signer mark is shown but locked, so a save has to carry the bit over: the status is the
    // same before and after.
    EXPECT_FALSE(d.CLBStatus->item(2)->flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(d.Address->CBNoAddr->isChecked());
    EXPECT_EQ(d.Address->AddressCode, address);
    // Filling the controls from the record must not count as an edit.
    EXPECT_FALSE(d.Changed);
    // An emptied passport field does not erase the stored value; the old number is still there
    // after the save.
    d.EdSerial->clear();
    d.Address->CBNoAddr->setChecked(true);
    d.MemInfo->setPlainText(QStringLiteral("звонить вечером"));
    d.BtSaveClick();
    ASSERT_EQ(d.ModalResult(), mrOk);
    EXPECT_EQ(p->PASSPORT, "7801 123456");
    EXPECT_EQ(p->STATUS, psDriver | psContracted);
    EXPECT_EQ(FromCp1251(p->INFO), QStringLiteral("звонить вечером"));
    // The check box cuts the link from person to address. The address record stays, as the vehicle
    // refers to it too.
    EXPECT_EQ(p->CODE_ADDRESS, 0) << "Без адреса";
    EXPECT_NE(copy->GetTblAddress()->GetRec(address), nullptr) << "the address itself stays";
}

TEST_F(PeopleEditTest, ListShowsTheContractSignerFirstAndGuardsIt)
{
    auto copy = CopyOf(kWithOwner);
    // Linking the copy to contract 1 adds the signer as an extra row: two people of the vehicle
    // plus one make the three rows expected below.
    copy->CODE_CONTRACT = 1;
    const int owner = CodeOf(copy.get(), kOwnerName);
    TPeople* o = copy->GetTblPeople()->GetRecSafe(owner);
    // The middle number is left empty to show that the phone column joins only filled numbers,
    // with no stray separator.
    o->MOBILE_PHONE = "89201112233";
    o->WORK_PHONE = "";
    o->HOME_PHONE = "84852304050";
    TFrPeopleList list(nullptr, nullptr);
    list.SetOwner(copy.get(), nullptr);
    ASSERT_EQ(list.TlPeople->Count(), 3);
    TcxTreeListNode* signer = list.TlPeople->Items(0);
    EXPECT_EQ(signer->Texts(list.cxName->Index()), QStringLiteral("Кузнецов Олег Викторович"));
    EXPECT_EQ(signer->Texts(list.cxStatus->Index()), QStringLiteral("Заключивший договор"));
    list.TlPeople->SetFocusedNode(signer);
    // Enabled states and captions are worked out in Update from the focused row, so it has to run
    // after the focus moves.
    list.ActionList->Update();
    EXPECT_FALSE(list.ActEdit->isEnabled());
    EXPECT_FALSE(list.ActDel->isEnabled());

    TcxTreeListNode* row = Row(list, owner);
    ASSERT_NE(row, nullptr);
    bool ok = false;
    EXPECT_EQ(row->Texts(list.cxPhone->Index()), FormatPhones(QStringLiteral("89201112233"), ok)
                                                      + QStringLiteral(", ")
                                                      + FormatPhones(QStringLiteral("84852304050"), ok));
    EXPECT_FALSE(row->Texts(list.cxAddr->Index()).isEmpty());

    // Deleting hides the row at once; restoring needs the deleted rows shown.
    list.TlPeople->SetFocusedNode(row);
    Answers.push_back(true);
    list.ActionList->Execute(list.ActDel);
    EXPECT_EQ(Questions.back(),
        QStringLiteral("Удалить пользователя ") + QString::fromUtf8(kOwnerName) + QStringLiteral("?"));
    // Deleting only marks the record and hides its row, which is why the same pointer and node can
    // still be used and the deletion undone.
    EXPECT_TRUE(o->IsDeleted());
    EXPECT_FALSE(row->Visible());
    EXPECT_TRUE(list.Modified);
    list.ActionList->Execute(list.ActShowDel);
    EXPECT_TRUE(row->Visible());
    EXPECT_EQ(list.ActShowDel->text(), QStringLiteral("Скрыть удалённые..."));
    // ActDel acts on the focused row: for a deleted person its caption turns into restore, and
    // running it again clears the mark.
    list.TlPeople->SetFocusedNode(row);
    list.ActionList->Update();
    EXPECT_EQ(list.ActDel->text(), QStringLiteral("Восстановить..."));
    EXPECT_FALSE(list.ActEdit->isEnabled());
    Answers.push_back(true);
    list.ActionList->Execute(list.ActDel);
    EXPECT_FALSE(o->IsDeleted());
    // Although the test is connected, delete and restore change just the copy in memory.
    EXPECT_EQ(SentCodes(), std::vector<int>{}) << "no server request";

    // In a contract's own list the signer may be edited but not deleted.
    TFrPeopleList contractList(nullptr, nullptr);
    auto* contract = static_cast<TContract*>(TGenericData::TblContract->GetRec(1));
    contractList.SetOwner(nullptr, contract);
    contractList.TlPeople->SetFocusedNode(contractList.TlPeople->Items(0));
    contractList.ActionList->Update();
    EXPECT_TRUE(contractList.ActEdit->isEnabled());
    EXPECT_FALSE(contractList.ActDel->isEnabled());
}

TEST_F(PeopleEditTest, ChoiceDialogSelectsInSelectModeOnly)
{
    auto copy = CopyOf(kWithOwner);
    TFrPeopleSelect select(nullptr, nullptr);
    select.SetOwner(copy.get(), nullptr, 0);
    const int owner = CodeOf(copy.get(), kOwnerName);
    // The handler is set before BtPeopleSelectClick opens the dialog, and works inside its modal
    // loop.
    WhenShown<TFmPeopleList>([&](TFmPeopleList* d) {
        TFrPeopleList* list = d->FrPeopleList;
        EXPECT_FALSE(list->PnEdit->isVisible());
        EXPECT_TRUE(list->PnSelect->isVisible());
        list->ActionList->Update();
        // In select mode the editing actions are off even after an update; only choosing a person
        // remains.
        for (QAction* a : {list->ActAdd, list->ActEdit, list->ActDel, list->ActShowDel})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_FALSE(list->ActSelect->isEnabled()) << "no row yet";
        list->TlPeople->SetFocusedNode(Row(*list, owner));
        Render(d, "people-choice");
        // A double click on the row chooses the person and closes the dialog, after which the
        // frame takes over the code.
        emit list->TlPeople->doubleClicked(list->TlPeople->IndexOfNode(Row(*list, owner)));
    });
    select.BtPeopleSelectClick();
    EXPECT_EQ(select.PeopleCode, owner);
    EXPECT_EQ(select.EdSurname->text(), QStringLiteral("Хозяинов"));
    // A person chosen from the list is shown but cannot be retyped.
    EXPECT_FALSE(select.EdSurname->isEnabled());
    EXPECT_FALSE(select.BtPeopleSelect->isEnabled());
    // Empty here means that nothing was typed to add, so it stays true although a person is
    // selected.
    EXPECT_TRUE(select.IsEmpty());
    try {
        select.CheckAndAdd();
        // Reached only when CheckAndAdd returns normally; in that case the test fails without
        // entering the handler.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
            QStringLiteral("Метод CheckAndAdd только для добавления человека, введённого вручную!"));
    }
}

TEST_F(PeopleEditTest, SelectFrameChecksAndAddsATypedPersonToTheContract)
{
    auto* contract = static_cast<TContract*>(TGenericData::TblContract->GetRec(2));
    TFrPeopleSelect select(nullptr, nullptr);
    select.SetOwner(nullptr, contract, 0);
    // Makes serial number and issuer mandatory, which adds them to the list of missing fields
    // below.
    select.PassportRequired = true;
    select.EdSerial->setText(QStringLiteral("7801"));
    EXPECT_TRUE(select.IsEmpty()) << "passport data alone is nothing to add";
    select.EdPhone->setText(QStringLiteral("12ab"));
    bool ok = false;
    // The expected reason comes from the same phone check, so this test fixes how the message is
    // put together and not the wording of the phone error.
    const QString refusal = CheckPhones(QStringLiteral("12ab"), ok);
    select.EdSerial->clear();
    EXPECT_EQ(select.CheckAndAdd(),
        QStringLiteral("Нужно указать следующее: имя, фамилию, серию и номер паспорта, кем выдан паспорт"
                       " Ошибка с номером телефона: ")
            + refusal);
    // A refused person must not use up a key.
    EXPECT_EQ(KeyRequests(SentCodes()), 0);

    // A Russian series and number and a full issuer fit: the edits take what the fields hold.
    select.EdSurname->setText(QStringLiteral("Зайцева"));
    select.EdName->setText(QStringLiteral("Анна"));
    select.EdPhone->setText(QStringLiteral("+7 920 555-00-11"));
    select.EdSerial->setText(QStringLiteral("78 01 № 123456"));
    const QString given
        = QStringLiteral("Отделом УФМС России по Ярославской области в Кировском районе г. Ярославля");
    select.EdGiven->setText(given);
    // Read back at once to show that the edit did not cut the long issuer text.
    EXPECT_EQ(select.EdGiven->text(), given);
    select.resize(460, 300);
    Render(&select, "people-select");
    // An empty string means success; PeopleCode then holds the code of the added person.
    EXPECT_EQ(select.CheckAndAdd(), QString());
    ASSERT_NE(select.PeopleCode, 0);
    const TPeople* p = contract->GetTblPeople()->GetRecSafe(select.PeopleCode);
    EXPECT_EQ(FromCp1251(p->PASSPORT), QStringLiteral("78 01 № 123456"));
    EXPECT_EQ(FromCp1251(p->PASSPORT_GIVEN), given);
    EXPECT_EQ(p->CODE_CONTRACT, 2);
    EXPECT_EQ(p->CODE_OBJECT, 0);
    // Adding through this frame ties the person to the contract but sets no status bits.
    EXPECT_EQ(p->STATUS, 0);
    EXPECT_FALSE(select.EdName->isEnabled());
}

TEST_F(PeopleEditTest, WithoutAnOwnerNothingOpens)
{
    // With neither a vehicle nor a contract, the constructors report the error and leave Ready
    // false instead of throwing, so the two messages arrive in the order of construction.
    TFmPeopleEdit d(nullptr, 0, nullptr);
    EXPECT_FALSE(d.Ready);
    TFmPeopleList l(nullptr, nullptr);
    EXPECT_FALSE(l.Ready);
    ASSERT_EQ(HandledErrors().size(), 2u);
    EXPECT_EQ(HandledErrors()[0], QStringLiteral("Не указано ТС или договор, к которому привязан человек"));
    EXPECT_EQ(
        HandledErrors()[1], QStringLiteral("Не указано ТС или договор, к которому относится список людей"));
}

} // namespace
