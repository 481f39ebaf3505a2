// The vehicle card against the test server: the lock and the restricted mode, a new vehicle's
// defaults and its validation, the registration number, the contract box, the change mask, a
// contract made in the wizard and sent before the vehicle, a failed vehicle update, the close
// question with both locks given back, and rows that arrive while the card is open.
#include "support/PeopleFixture.h"

#include "domain/Contract.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/MessageBox.h"
#include "ui/AddressInfoFrame.h"
#include "ui/ContractEditForm.h"
#include "ui/ContractInfoFrame.h"
#include "ui/PeopleEditForm.h"
#include "ui/PeopleListFrame.h"
#include "ui/SlaveRecords.h"
#include "ui/VehicleEditForm.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int kTaxi = 41;       // contract 1, workstation ARM1, one driver
constexpr int kDumper = 43;     // contract 2, every workstation
constexpr int kAdmin = 12;      // the logged-in operator
// The table byte that opens the lock, give-back, unique-check and update frames compared below.
constexpr uint8_t kVehicleTable = 0x14, kContractTable = 0x16;

// Keeps each change notification in order of arrival, so that a test can see which parts of a
// record a save reported as changed. It records nothing until Watch() registers it.
struct TViewRecorder : IViewer {
    std::vector<std::pair<TTblId, TChangeItem>> Items;
    void OnDataChange(TTblId table, TChangeItem item) override { Items.emplace_back(table, item); }
    void OnEndUpdate() override {}
    QObject* GetControl() override { return nullptr; }
    // The change bits notified for the record, -1 when none was.
    int Mask(TTblId table, int code) const
    {
        // The first match wins: a later notification for the same record is not seen through this
        // method.
        for (const auto& [t, item] : Items)
            if (t == table && item.Code == code)
                return item.Changes;
        return -1;
    }
};

// Adds to the people fixture a recorder for message boxes, a change viewer, and helpers that fill
// the card the way an operator would. Boxes are answered with BoxAnswer, No unless a test sets it,
// so none waits for a click.
class VehicleCardTest : public PeopleFixture {
protected:
    void SetUp() override
    {
        PeopleFixture::SetUp();
        SetMessageBoxHandler([this](const UnicodeString& text, const UnicodeString& caption, int flags) {
            // Caption, text and flags are joined with bars, so one string comparison covers the
            // whole box.
            Boxes.push_back(caption + u'|' + text + u'|' + QString::number(flags));
            return BoxAnswer;
        });
    }
    void TearDown() override
    {
        // The viewer lists hold a pointer to a member of this fixture, so it has to leave them
        // before the fixture is destroyed. This also runs after tests that never called Watch().
        TCViewer::DeregisterViewer(tiVehicle, &Views);
        TCViewer::DeregisterViewer(tiContract, &Views);
        SetMessageBoxHandler(nullptr);
        // One test fixes the clock; without the reset its date would reach the tests that follow.
        ResetTestClock();
        PeopleFixture::TearDown();
    }
    void Watch()
    {
        // A test that reads Views must call this before the save it wants to observe.
        TCViewer::RegisterViewer(tiVehicle, &Views, foAll, 0);
        TCViewer::RegisterViewer(tiContract, &Views, foAll, 0);
    }
    static TVehicle* Stored(int code)
    {
        // Gives the record in the local table, or null when there is none. Some tests write
        // through this pointer to prepare a state the server does not know.
        return static_cast<TVehicle*>(TGenericData::TblVehicle->GetRec(code));
    }

    // Keys typed one by one, as the keyboard sends them.
    static void Type(QLineEdit* edit, const QString& text)
    {
        for (QChar c : text) {
            // The letter travels in the event's text. setText() would skip the key handling of the
            // field, which is what these tests want to run.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
    // A driver added through the people list of the card.
    static void AddDriver(TFmVehicleEdit* card)
    {
        // The dialog opens modally inside Execute(), which returns only after it closes, so the
        // handler that fills and saves it must be set up first.
        WhenShown<TFmPeopleEdit>([](TFmPeopleEdit* d) {
            d->EdSurname->setText(QStringLiteral("Рулёв"));
            d->EdName->setText(QStringLiteral("Пётр"));
            d->EdMobilePhone->setText(QStringLiteral("8 (920) 100-20-30"));
            d->CLBStatus->SetChecked(1, true);
            d->BtSaveClick();
        });
        card->PeopleList->ActionList->Execute(card->PeopleList->ActAdd);
    }
    // Everything a new vehicle needs but the contract.
    void FillNewVehicle(TFmVehicleEdit* card)
    {
        // Number, VIN, device serial and one driver are the items the validation of an empty card
        // asks for, apart from the contract.
        card->EdNumber->setText(QStringLiteral("A777AA76"));
        card->EdVIN->setText(QStringLiteral("XTA21099012345678"));
        card->EdSerial->setText(QStringLiteral("T10-000777"));
        AddDriver(card);
        // A fatal assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(card->PeopleList->Modified);
    }
    // A new contract for an individual, typed into the card's contract frame and confirmed in the
    // wizard; its code.
    int NewContractInWizard(TFmVehicleEdit* card, const QString& number)
    {
        card->ContractInfo->EdNumber->setText(number);
        // The question comes up during the click below, so its answer has to be waiting already.
        Answers.push_back(true); // "Создать договор ...?"
        WhenShown<TFmContractEdit>([](TFmContractEdit* w) {
            w->CBFL->setChecked(true);
            while (w->Page() != TFmContractEdit::pgInfo) {
                // A page that fails its check stays current. Without this comparison the loop
                // would then press Next forever.
                const auto before = w->Page();
                w->BtNextClick();
                if (w->Page() == before)
                    break;
            }
            w->BtAdd->click();
        });
        card->ContractInfo->BtEdit->click();
        // The ASSERT macros need a function that returns void, so this helper, which returns a
        // code, uses EXPECT.
        EXPECT_NE(card->ContractInfo->PendingContract, nullptr) << "the wizard was confirmed";
        EXPECT_TRUE(card->ContractInfo->PendingIsNew);
        return card->ContractInfo->GetContractCode();
    }

    TViewRecorder Views;
    std::vector<QString> Boxes;
    int BoxAnswer = IDNO;
};

// Opens a blank card, tries to save it at once, then tries to leave the first page, and follows
// the notices. Nothing may be sent until the card is destroyed, which gives the lock back.
TEST_F(VehicleCardTest, NewVehicleDefaultsAndTheValidationOfASaveAtOnce)
{
    Connect();
    // The hint pause belongs to the whole program: the card raises it to 30000 while it is open
    // and must restore this value when destroyed.
    const int pauseBefore = HintHidePause();
    auto card = std::make_unique<TFmVehicleEdit>(0);
    ASSERT_TRUE(card->Ready) << (HandledErrors().empty() ? "" : HandledErrors().front().toStdString());
    EXPECT_TRUE(card->LockHeld);
    EXPECT_TRUE(card->IsNew);
    EXPECT_GT(card->Code, 0) << "the server's key from the lock";
    // A lock request is the table byte and a four-byte code. Code 0 asks for a new record, and the
    // reply brings its key.
    EXPECT_EQ(Sent(21), std::vector<TBytes>{Hex("14 00 00 00 00")});
    EXPECT_EQ(card->EditVehicle->Code, card->Code);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Добавление ТС"));
    EXPECT_EQ(card->CBAnswer->CurrentObject(), kAdmin);
    EXPECT_EQ(card->CBDeviceType->CurrentObject(), 1);
    EXPECT_EQ(card->CBFuel->currentIndex(), 0);
    EXPECT_EQ(card->CBFuel->currentText(), QStringLiteral("Неизвестно"));
    EXPECT_EQ(card->CBFuel->count(), 23);
    EXPECT_TRUE(card->CBAnyComp->isChecked());
    // The card is never shown here, so isVisible() would be false for every child. isHidden()
    // tells whether the widget itself was hidden.
    EXPECT_TRUE(card->CLBComps->isHidden());
    EXPECT_EQ(card->CLBComps->count(), 2);
    EXPECT_FALSE(card->CBNoContract->isChecked());
    EXPECT_FALSE(card->CBNoContract->isHidden());
    EXPECT_TRUE(card->AddressInfo->CBNoAddr->isChecked());
    EXPECT_EQ(HintHidePause(), 30000);
    EXPECT_FALSE(card->Changed);
    Render(card.get(), "vehicle-card-new");

    // Drops the frames of the creation, so that the check below sees only what the save sends.
    server_->ClearReceivedFrames();
    card->BtAddClick();
    ASSERT_FALSE(Notices().empty());
    EXPECT_EQ(Notices().back().text,
              QStringLiteral("Нужно указать следующее:  регистрационный знак, VIN, договор, идентификатор "
                             "устройства, хотя бы одного водителя"));
    EXPECT_EQ(Notices().back().icon, IDI_HAND);
    EXPECT_TRUE(SentCodes().empty()) << "nothing is sent";

    // Leaving page 1 checks that page alone and keeps it.
    card->PCMain->setCurrentIndex(TFmVehicleEdit::pgDevice);
    // The tab switch was turned back. The new notice names three of the five items above, as the
    // device and the driver belong to other pages.
    EXPECT_EQ(card->Page(), TFmVehicleEdit::pgMain);
    EXPECT_EQ(Notices().back().text,
              QStringLiteral("Нужно указать следующее:  регистрационный знак, VIN, договор"));

    // Page 4 without an employee or a workstation.
    card->CBAnswer->setCurrentIndex(-1);
    card->CBAnyComp->setChecked(false);
    EXPECT_FALSE(card->CLBComps->isHidden());
    // With true the check spans every page, although page 1 is still the current one. Only the end
    // is compared, as the items of the earlier pages come first.
    EXPECT_TRUE(card->CheckPage(true).endsWith(QStringLiteral(
        ", хотя бы одного водителя, ответственный сотрудник, хотя бы один следящий компьютер")));
    EXPECT_FALSE(card->Changed) << "the workstation box and the employee are no edits";

    // Copied now, because the card is gone when the give-back frame is compared.
    const int key = card->Code;
    server_->ClearReceivedFrames();
    card.reset();
    EXPECT_TRUE(Questions.empty()) << "no close question without a modal show";
    // The frame is the table, the key in little-endian order and the flag. A key of 44 would give
    // 14 2C 00 00 00 01.
    EXPECT_EQ(Sent(22), std::vector<TBytes>{Cat({Hex("14"), Le32(key), Hex("01")})})
        << "the new vehicle's lock given back with the new-record flag";
    EXPECT_EQ(HintHidePause(), pauseBefore);
}

TEST_F(VehicleCardTest, RestrictedModeTakesNoLockAndCannotSave)
{
    Connect("system", "system");
    ASSERT_TRUE(TCData::ModeSystem());
    {
        // The inner block destroys the card before the sent frames are examined, so a give-back
        // would be noticed too.
        TFmVehicleEdit card(0);
        ASSERT_TRUE(card.Ready);
        EXPECT_FALSE(card.LockHeld);
        EXPECT_FALSE(card.BtAdd->isEnabled());
        // The key of a new vehicle comes with the lock, so without one the code stays 0.
        EXPECT_EQ(card.Code, 0);
    }
    EXPECT_TRUE(SentCodes().empty()) << "no lock and no give-back";
}

TEST_F(VehicleCardTest, LockRefusedLeavesTheCardNotReady)
{
    Connect();
    // Makes the server treat the record as locked by another workstation before the card asks for
    // it.
    server_->HoldLock(kVehicleTable, kTaxi, "ARM7");
    {
        TFmVehicleEdit card(kTaxi);
        // A refused lock does not throw: the object exists but is unusable, so callers must test
        // Ready before they show it.
        EXPECT_FALSE(card.Ready);
        ASSERT_FALSE(Notices().empty());
        EXPECT_TRUE(Notices().back().text.contains(QStringLiteral("ARM7")));
        EXPECT_EQ(Notices().back().icon, IDI_HAND);
        EXPECT_EQ(HintHidePause(), 2500) << "creation stopped before the pause was set";
    }
    // The list is read after the card is destroyed: one lock request and no give-back, since no
    // lock was ever held.
    EXPECT_EQ(SentCodes(), std::vector<int>{21}) << "nothing to give back";
}

TEST_F(VehicleCardTest, ExistingVehicleLoadsAndAnUnchangedSaveSendsTheWorkstationSet)
{
    Connect();
    Watch();
    auto card = std::make_unique<TFmVehicleEdit>(kTaxi);
    ASSERT_TRUE(card->Ready);
    EXPECT_EQ(card->EdName->text(), QStringLiteral("Такси 12"));
    EXPECT_EQ(card->CBMark->currentText(), QStringLiteral("ВАЗ (LADA)"));
    EXPECT_EQ(card->CBModel->currentText(), QStringLiteral("Веста"));
    EXPECT_EQ(card->CBModel->count(), 2) << "the models of that make";
    EXPECT_TRUE(card->LbCategory->text().startsWith(u'B'));
    EXPECT_EQ(card->EdNumber->text(), QStringLiteral("A123BC76")) << "shown in its stored, Latin form";
    EXPECT_EQ(card->windowTitle(),
              QStringLiteral("Редактирование ТС ВАЗ (LADA) Веста, регистрационный номер A123BC76"));
    EXPECT_EQ(card->CBDeviceType->CurrentObject(), 1);
    EXPECT_EQ(card->CBAnswer->currentIndex(), -1) << "no responsible employee stored";
    EXPECT_FALSE(card->CBAnyComp->isChecked());
    ASSERT_EQ(card->CLBComps->count(), 2);
    EXPECT_TRUE(card->CLBComps->Checked(0)) << "ARM1";
    EXPECT_FALSE(card->CLBComps->Checked(1));
    EXPECT_TRUE(card->CBNoContract->isHidden()) << "a vehicle with a contract keeps it";
    EXPECT_EQ(card->ContractInfo->GetContractCode(), 1);
    EXPECT_FALSE(card->Changed);

    // Page 4 demands an employee and none is stored, so one is chosen before saving. The choice
    // does not set Changed, yet the save stores it, as the check of ANSWERABLE shows.
    card->CBAnswer->SelectObject(kAdmin);
    EXPECT_FALSE(card->Changed);
    const char* const shots[] = {"vehicle-card-1", "vehicle-card-2", "vehicle-card-3", "vehicle-card-4"};
    // Each switch runs the check of the page being left. The page value also picks the picture
    // name, so the array needs an entry for every page.
    for (int page = TFmVehicleEdit::pgMain; page <= TFmVehicleEdit::pgSystem; ++page) {
        card->PCMain->setCurrentIndex(page);
        ASSERT_EQ(card->Page(), page) << "every page of a complete vehicle may be left";
        Render(card.get(), shots[page]);
    }
    EXPECT_TRUE(Notices().empty());
    server_->ClearReceivedFrames();
    card->BtAddClick();
    ASSERT_TRUE(HandledErrors().empty()) << HandledErrors().front().toStdString();
    EXPECT_EQ(card->ModalResult(), mrOk);
    EXPECT_FALSE(card->LockHeld);
    // One update and no give-back: a successful save releases the lock by itself.
    EXPECT_EQ(SentCodes(), std::vector<int>{33});
    ASSERT_EQ(Updates(kVehicleTable).size(), 1u);
    // In an update frame byte 0 is the table and byte 1 tells whether the record is new.
    EXPECT_EQ(Updates(kVehicleTable)[0][1], 0) << "not a new record";
    EXPECT_EQ(Views.Mask(tiVehicle, kTaxi), 0x21) << "own fields and the workstation set; no slave table";
    EXPECT_EQ(Stored(kTaxi)->ANSWERABLE, kAdmin);
    card.reset();
    EXPECT_EQ(SentCodes(), std::vector<int>{33}) << "the save consumed the lock";
}

// Letters typed in Cyrillic must end up as their Latin look-alikes in upper case, because numbers
// are stored and compared in that form. The text stays red until the number is complete.
TEST_F(VehicleCardTest, RegistrationNumberTypedOnTheRussianLayoutAndDuplicates)
{
    Connect();
    TFmVehicleEdit card(kTaxi);
    ASSERT_TRUE(card.Ready);
    card.EdNumber->clear();
    Type(card.EdNumber, QStringLiteral("к12"));
    EXPECT_EQ(card.EdNumber->text(), QStringLiteral("K12"));
    EXPECT_EQ(card.EdNumber->palette().color(QPalette::Text), QColor(Qt::red)) << "incomplete";
    EXPECT_EQ(card.CheckPage(false), QStringLiteral("Нужно указать следующее:  регистрационный знак"));
    Type(card.EdNumber, QStringLiteral("3мн76"));
    EXPECT_EQ(card.EdNumber->text(), QStringLiteral("K123MH76"));
    EXPECT_EQ(card.EdNumber->palette().color(QPalette::Text), QColor(Qt::black));
    // Typing in this field counts as an edit, unlike the choice of an employee or the workstation
    // box.
    EXPECT_TRUE(card.Changed);
    card.EdVIN->clear();
    Type(card.EdVIN, QStringLiteral("xta"));
    EXPECT_EQ(card.EdVIN->text().left(3), QStringLiteral("XTA"));

    // Another vehicle holds the number: the whole notice, and no other item is tested.
    Stored(42)->AUTO_REG_NUMBER = "B456OP76";
    // Lower-case Cyrillic here and upper-case Latin in the stored record still collide, so the
    // number is converted before the comparison.
    card.EdNumber->setText(QStringLiteral("в456ор76"));
    // An empty VIN would normally be reported as missing. It is cleared to show that the duplicate
    // notice comes alone.
    card.EdVIN->clear();
    server_->ClearReceivedFrames();
    card.BtAddClick();
    ASSERT_FALSE(Notices().empty());
    EXPECT_EQ(Notices().back().text, QStringLiteral("ТС с регистрационным знаком B456OP76 уже существует"));
    EXPECT_EQ(Notices().back().icon, IDI_HAND);
    // The duplicate was planted in the local table only, and it is found without asking the
    // server.
    EXPECT_TRUE(SentCodes().empty());
    EXPECT_NE(card.ModalResult(), mrOk);
}

TEST_F(VehicleCardTest, NoContractBoxAsksOnLeavingPageOneAndStoresMinusOne)
{
    Connect();
    // -1 means that the vehicle has no contract. It is set before the card opens, because the card
    // reads it to tick the box.
    Stored(kDumper)->CODE_CONTRACT = -1;
    {
        TFmVehicleEdit card(kDumper);
        ASSERT_TRUE(card.Ready);
        EXPECT_TRUE(card.CBNoContract->isChecked());
        EXPECT_TRUE(card.ContractInfo->isHidden());
        BoxAnswer = IDNO;
        card.PCMain->setCurrentIndex(TFmVehicleEdit::pgDevice);
        // Answering No cancels the switch, so the page stays; Yes below lets the same switch
        // through.
        EXPECT_EQ(card.Page(), TFmVehicleEdit::pgMain);
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0], QStringLiteral("Отсутствует договор|Вы не указали договор. Продолжить?|%1")
                                .arg(MB_YESNO | MB_ICONQUESTION));
        BoxAnswer = IDYES;
        card.PCMain->setCurrentIndex(TFmVehicleEdit::pgDevice);
        EXPECT_EQ(card.Page(), TFmVehicleEdit::pgDevice);
        card.CBNoContract->setChecked(false);
        EXPECT_FALSE(card.ContractInfo->isHidden());
    }

    // A new vehicle saved without a contract: the save itself does not ask.
    Watch();
    // Half a day is added to the date, which gives noon. A fixed clock lets the registration time
    // be compared exactly.
    SetTestClock(EncodeDate(2027, 5, 4) + 0.5);
    auto card = std::make_unique<TFmVehicleEdit>(0);
    ASSERT_TRUE(card->Ready);
    FillNewVehicle(card.get());
    card->CBNoContract->setChecked(true);
    // The first half of the test left two boxes in the list, which would spoil the check that the
    // save asks nothing.
    Boxes.clear();
    server_->ClearReceivedFrames();
    card->BtAddClick();
    ASSERT_TRUE(HandledErrors().empty()) << HandledErrors().front().toStdString();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(card->ModalResult(), mrOk);
    const int code = card->Code;
    // Compared with 0x21 for a plain save of an existing vehicle, 0x1000 marks the new record and
    // 0x10 the people.
    EXPECT_EQ(Views.Mask(tiVehicle, code), 0x1031) << "new, own fields, people, workstations";
    ASSERT_NE(Stored(code), nullptr);
    EXPECT_EQ(Stored(code)->CODE_CONTRACT, -1);
    EXPECT_EQ(Stored(code)->DATE_REGISTRATION, EncodeDate(2027, 5, 4) + 0.5);
    EXPECT_EQ(Stored(code)->AUTO_REG_NUMBER, "A777AA76");
    EXPECT_EQ(Updates(kVehicleTable).at(0)[1], 1) << "sent as a new record";
    // Starts at a value other than -1, so a vehicle missing on the server fails the test instead
    // of passing unnoticed.
    int64_t contract = 0;
    server_->WithStore([&](TTsStore& s) {
        if (TTsRecord* v = s.Get(tsTVehicle, code))
            contract = v->IntOf(tsFVehContract);
    });
    EXPECT_EQ(contract, -1);
}

// The vehicle stores the contract's code, so the contract has to reach the server first. Until the
// save, it exists only as the pending contract of the card's frame.
TEST_F(VehicleCardTest, ContractFromTheWizardIsSentBeforeTheVehicle)
{
    Connect();
    Watch();
    auto card = std::make_unique<TFmVehicleEdit>(0);
    ASSERT_TRUE(card->Ready);
    FillNewVehicle(card.get());
    const int contract = NewContractInWizard(card.get(), QStringLiteral("ЯР-2027/100"));
    ASSERT_GT(contract, 0);
    EXPECT_EQ(TGenericData::TblContract->GetRec(contract), nullptr) << "nothing stored before the save";

    server_->ClearReceivedFrames();
    card->BtAddClick();
    ASSERT_TRUE(HandledErrors().empty()) << HandledErrors().front().toStdString();
    EXPECT_EQ(card->ModalResult(), mrOk);
    EXPECT_EQ(SentCodes(), (std::vector<int>{37, 33, 33})) << "unique check, contract, vehicle";
    const std::vector<TBytes> updates = Sent(33);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0][0], kContractTable);
    EXPECT_EQ(updates[0][1], 1) << "the contract as a new record";
    EXPECT_EQ(updates[1][0], kVehicleTable);
    EXPECT_EQ(Sent(37), std::vector<TBytes>{Cat({Hex("16"), Le32(11), Cp("ЯР-2027/100")})});
    EXPECT_EQ(Views.Mask(tiContract, contract), 1);
    EXPECT_EQ(Stored(card->Code)->CODE_CONTRACT, contract);
    // Once saved, the contract is no longer pending, so neither a second save nor the closing card
    // handles it again.
    EXPECT_EQ(card->ContractInfo->PendingContract, nullptr);
    int64_t onServer = 0;
    std::string number;
    // Reads the server's own records, as the local table alone would not prove that the data
    // arrived.
    server_->WithStore([&](TTsStore& s) {
        if (TTsRecord* v = s.Get(tsTVehicle, card->Code))
            onServer = v->IntOf(tsFVehContract);
        if (TTsRecord* c = s.Get(tsTContract, contract))
            number = c->TextOf(tsFContrNumber);
    });
    EXPECT_EQ(onServer, contract);
    EXPECT_EQ(number, TsCp("ЯР-2027/100"));
    server_->ClearReceivedFrames();
    // Destroying the card is the moment at which a lock still held would be given back.
    card.reset();
    EXPECT_TRUE(SentCodes().empty()) << "both locks were consumed by the saves";
}

// The save has two steps and the second one fails. The card must remember that the first is done,
// keep the vehicle's lock and let the operator try again.
TEST_F(VehicleCardTest, FailedVehicleUpdateThenASecondSaveDoesNotResendTheContract)
{
    Connect();
    auto card = std::make_unique<TFmVehicleEdit>(0);
    ASSERT_TRUE(card->Ready);
    FillNewVehicle(card.get());
    const int contract = NewContractInWizard(card.get(), QStringLiteral("ЯР-2027/200"));
    server_->ClearReceivedFrames();
    // skip=1 lets the first update, the contract, pass and refuses the second, the vehicle.
    // times=1 ends the fault there, so the second save succeeds.
    server_->AddFault(TsParseFault("error,req=33,skip=1,times=1,code=5,text=Нет прав"));
    card->BtAddClick();
    ASSERT_EQ(HandledErrors().size(), 1u);
    EXPECT_EQ(HandledErrors()[0], QStringLiteral("Нет прав"));
    EXPECT_NE(card->ModalResult(), mrOk);
    EXPECT_TRUE(card->LockHeld);
    EXPECT_EQ(card->ContractInfo->PendingContract, nullptr) << "the contract is saved";
    EXPECT_EQ(card->ContractInfo->GetContractCode(), contract) << "and still named by the frame";
    EXPECT_EQ(card->ContractInfo->EdNumber->text(), QStringLiteral("ЯР-2027/200"));
    EXPECT_EQ(Stored(card->Code)->AUTO_REG_NUMBER, "A777AA76") << "the local table holds the new values";

    // Also drops the recorded error; otherwise the check after the second save would trip over the
    // first one.
    ClearRecorded();
    card->BtAddClick();
    ASSERT_TRUE(HandledErrors().empty()) << HandledErrors().front().toStdString();
    EXPECT_EQ(card->ModalResult(), mrOk);
    EXPECT_EQ(SentCodes(), std::vector<int>{33}) << "the vehicle alone";
    ASSERT_EQ(Updates(kVehicleTable).size(), 1u);
    // The local table already holds the vehicle, so presence there cannot decide this flag: the
    // server has not accepted the record yet.
    EXPECT_EQ(Updates(kVehicleTable)[0][1], 1) << "still new to the server";
    EXPECT_EQ(Stored(card->Code)->CODE_CONTRACT, contract);
}

TEST_F(VehicleCardTest, RefusedContractKeepsThePendingContractAndSendsNoVehicle)
{
    Connect();
    auto card = std::make_unique<TFmVehicleEdit>(0);
    ASSERT_TRUE(card->Ready);
    FillNewVehicle(card.get());
    const int contract = NewContractInWizard(card.get(), QStringLiteral("ЯР-2027/400"));
    // Both codes are kept aside because the card is destroyed before they are compared.
    const int vehicle = card->Code;

    // The number was taken meanwhile: the server's text, nothing saved.
    ClearRecorded();
    // The fault hits the unique check, which comes before any update. This refusal appears as a
    // notice, while a refused update is reported as a handled error.
    server_->AddFault(TsParseFault("error,req=37,times=1,code=33,text=Номер занят"));
    card->BtAddClick();
    ASSERT_FALSE(Notices().empty());
    EXPECT_TRUE(Notices().back().text.contains(QStringLiteral("Номер занят")));
    EXPECT_EQ(Notices().back().icon, IDI_HAND);
    EXPECT_TRUE(HandledErrors().empty());
    EXPECT_EQ(SentCodes(), std::vector<int>{37});

    // The contract update refused: an error, and the vehicle is not sent.
    ClearRecorded();
    // The earlier fault is used up, so the unique check passes now and the first update, the
    // contract, is refused.
    server_->AddFault(TsParseFault("error,req=33,times=1,code=5,text=Нет прав"));
    card->BtAddClick();
    EXPECT_EQ(HandledErrors(), std::vector<QString>{QStringLiteral("Нет прав")});
    EXPECT_EQ(SentCodes(), (std::vector<int>{37, 33}));
    EXPECT_EQ(Updates(kVehicleTable).size(), 0u);
    ASSERT_NE(card->ContractInfo->PendingContract, nullptr) << "kept with its lock";
    EXPECT_TRUE(card->ContractInfo->PendingIsNew);

    EXPECT_NE(TGenericData::TblContract->GetRec(contract), nullptr) << "written before the refusal";

    ClearRecorded();
    // Both records were written locally before the refusal, so the closing card must give back two
    // locks, the vehicle's first, and remove both rows.
    card.reset();
    EXPECT_EQ(Sent(22), (std::vector<TBytes>{Cat({Hex("14"), Le32(vehicle), Hex("01")}),
                                             Cat({Hex("16"), Le32(contract), Hex("01")})}));
    EXPECT_EQ(TGenericData::TblContract->GetRec(contract), nullptr) << "the server never had it";
    EXPECT_EQ(Stored(vehicle), nullptr);
}

TEST_F(VehicleCardTest, LeavingAfterARefusedUpdateGivesTheLocalTableBackWhatTheServerHolds)
{
    Connect();
    // Runs once for an existing vehicle and once for a new one, since undoing differs: the first
    // gets its old values back, the second is removed.
    for (int code : {kTaxi, 0}) {
        SCOPED_TRACE(code);
        auto card = std::make_unique<TFmVehicleEdit>(code);
        ASSERT_TRUE(card->Ready);
        if (code == 0) {
            FillNewVehicle(card.get());
            // This spares the new vehicle a contract, so the single fault below meets the
            // vehicle's own update.
            card->CBNoContract->setChecked(true);
        }
        card->CBAnswer->SelectObject(kAdmin);
        card->EdName->setText(QStringLiteral("Переименован"));
        // For a new vehicle this is the key from the server, not the 0 of the loop.
        const int vehicle = card->Code;
        ClearRecorded();
        server_->AddFault(TsParseFault("error,req=33,times=1,code=5,text=Нет прав"));
        card->BtAddClick();
        ASSERT_EQ(HandledErrors(), std::vector<QString>{QStringLiteral("Нет прав")});
        ASSERT_NE(Stored(vehicle), nullptr);
        EXPECT_EQ(Stored(vehicle)->NAME, ToCp1251(QStringLiteral("Переименован")))
            << "the local table holds the new values while the card is open";
        // The undo happens when the card is destroyed, not when the update is refused.
        card.reset();
        if (code == 0)
            EXPECT_EQ(Stored(vehicle), nullptr);
        else
            EXPECT_EQ(Stored(vehicle)->NAME, ToCp1251(QStringLiteral("Такси 12")));
    }
}

TEST_F(VehicleCardTest, CancelAfterAWizardRunAsksAndGivesBackBothLocks)
{
    Connect();
    auto card = std::make_unique<TFmVehicleEdit>(0);
    ASSERT_TRUE(card->Ready);
    const int contract = NewContractInWizard(card.get(), QStringLiteral("ЯР-2027/300"));
    // With no edit in the card and none in the people list, the close question can only come from
    // the pending contract.
    EXPECT_FALSE(card->Changed);
    EXPECT_FALSE(card->PeopleList->Modified);
    const int vehicle = card->Code;
    ClearRecorded();
    bool stayed = false;
    // ShowModal() below blocks until the card closes, so both clicks are prepared here. The first
    // is answered No and must leave the card modal, the second Yes and ends it.
    WhenShown<TFmVehicleEdit>([&](TFmVehicleEdit* d) {
        Answers = {false};
        d->BtCancel->click();
        stayed = d->IsModal();
        Answers = {true};
        d->BtCancel->click();
    });
    EXPECT_EQ(card->ShowModal(), mrCancel);
    EXPECT_TRUE(stayed) << "No keeps the card open";
    // One question for each of the two clicks.
    EXPECT_EQ(Questions, (std::vector<QString>(2, QString::fromUtf8(TEditState::CancelQuestion))));
    card.reset();
    EXPECT_EQ(Sent(22), (std::vector<TBytes>{Cat({Hex("14"), Le32(vehicle), Hex("01")}),
                                             Cat({Hex("16"), Le32(contract), Hex("01")})}));
    EXPECT_FALSE(server_->IsLocked(kContractTable, contract));
}

TEST_F(VehicleCardTest, RowsThatArriveWhileTheCardIsOpenSurviveTheSave)
{
    Connect();
    TFmVehicleEdit card(kTaxi);
    ASSERT_TRUE(card.Ready);
    // Counted before the server adds a row, so the checks do not depend on how many events the
    // test data holds.
    const size_t events = Stored(kTaxi)->EVENT->GetCount();
    server_->WithStore([](TTsStore& s) {
        TTsRecord e = TsNewRecord(tsTEvent, 1);
        e.Set(4001, TTsValue::Int(3));
        e.Set(4006, TTsValue::Int(0));
        e.Set(4002, TTsValue::Text(TsCp("Тревога")));
        e.Set(tsFEventTime, TTsValue::Dbl(EncodeDate(2027, 5, 4), tsDateTime));
        e.Set(4005, TTsValue::Int(3, tsLink));
        TsAppendProtocolRow(s, kTaxi, std::move(e));
    });
    // The row must be in the local table before the save. The card was opened earlier, so a save
    // that replaced the whole record with the card's data would lose it.
    ASSERT_TRUE(ApplyUntil([&] { return Stored(kTaxi)->EVENT->GetCount() == events + 1; }));
    card.CBAnswer->SelectObject(kAdmin);
    card.BtAddClick();
    ASSERT_TRUE(HandledErrors().empty()) << HandledErrors().front().toStdString();
    ASSERT_EQ(card.ModalResult(), mrOk);
    EXPECT_EQ(Stored(kTaxi)->EVENT->GetCount(), events + 1) << "the event stays after the save";
    EXPECT_GT(Stored(kTaxi)->MOVE->GetCount(), 0u) << "and so do the moves";
}

TEST_F(VehicleCardTest, AnAddressAddedForAPersonTravelsWithTheAddressBlockAlsoAfterARefusal)
{
    Connect();
    Watch();
    TFmVehicleEdit card(kTaxi);
    ASSERT_TRUE(card.Ready);
    // What the person dialog does for a new address of the driver: a row of the vehicle's address
    // table and the person's link to it; the card's own address stays as it was.
    TVehicle* v = card.EditVehicle.get();
    TCodes people;
    v->GetTblPeople()->GetCodes(&people, false);
    ASSERT_FALSE(people.empty());
    // The new row needs a key before it is added, because the person's link below refers to it.
    const int key = RequestSlaveKey(tiAddress);
    auto* a = static_cast<TAddressRec*>(v->GetTblAddress()->AddNewRec(key));
    a->ALTER_ADR = ToCp1251(QStringLiteral("Ярославская обл, Рыбинск, ул. Новая, 5"));
    v->GetTblPeople()->GetRecSafe(*people.begin())->CODE_ADDRESS = key;
    // The rows were changed without the people dialog, so the flag that marks the list as edited
    // is set by hand.
    card.PeopleList->Modified = true;
    // Remembered to show that an address added for a person does not replace the vehicle's own.
    const int32_t ownAddress = v->CODE_ADDRESS;
    card.CBAnswer->SelectObject(kAdmin);

    // A refused update first: the local table then holds the addresses, and the next save still
    // carries them.
    server_->AddFault(TsParseFault("error,req=33,times=1,code=5,text=Нет прав"));
    card.BtAddClick();
    ASSERT_EQ(HandledErrors().size(), 1u);
    ClearRecorded();
    card.BtAddClick();
    ASSERT_TRUE(HandledErrors().empty()) << HandledErrors().front().toStdString();
    ASSERT_EQ(card.ModalResult(), mrOk);
    // 0x71 is the 0x21 of a plain save plus 0x10 for the people and 0x40 for the addresses.
    EXPECT_EQ(Views.Mask(tiVehicle, kTaxi), 0x71) << "people and their address table";
    EXPECT_EQ(Stored(kTaxi)->CODE_ADDRESS, ownAddress);
    bool found = false;
    // Searches by key, so the order and the number of the server's address rows do not matter.
    for (const TTsRecord& row : ServerRows(kTaxi, tsFVehAddress))
        found = found || row.Key() == key;
    EXPECT_TRUE(found) << "the server has the address the person points to";
}

} // namespace
