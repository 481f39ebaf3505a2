// The contract wizard against the test server: the lock, the page checks and order, the save into
// the contract object, and the lock given back on a cancel.
#include "support/EditFixture.h"

#include "domain/Contract.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/Editors.h"
#include "domain/Address.h"
#include "domain/Vehicle.h"
#include "platform/TreeList.h"
#include "common/FormatREditClass.h"
#include "ui/AddressInfoFrame.h"
#include "ui/ContractEditForm.h"
#include "ui/PeopleSelectFrame.h"
#include "ui/VehicleListFrame.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

class ContractWizardTest : public EditFixture {
protected:
    // An editable copy of a stored contract, as the contract frame hands it to the wizard.
    static std::unique_ptr<TContract> CopyOf(int32_t code)
    {
        // The wizard writes into the object it is given, so the tests hand it a copy, and the
        // record in the shared table stays as the server holds it.
        auto c = std::make_unique<TContract>();
        c->CopyFrom(TGenericData::TblContract->GetRecSafe(code));
        return c;
    }
    // Goes from page 1 to the last page of a legal entity's contract.
    static void ToLastPage(TFmContractEdit* w)
    {
        // Five clicks lead from the first page to pgInfo: company, finance, vehicles, people,
        // further information. The limit of six ends the loop when a page refuses to let go, so
        // callers have to assert the page afterwards.
        for (int i = 0; i < 6 && w->Page() != TFmContractEdit::pgInfo; ++i)
            w->BtNext->click();
    }
    static std::vector<int> ListedVehicles(TFrVehicleList* list)
    {
        std::vector<int> codes;
        TcxTreeList* l = list->TlVehiclesList;
        for (int i = 0; i < l->Count(); ++i)
            codes.push_back(l->Items(i)->Values(list->cxCode->Index()).toInt());
        // Sorted, so that a comparison does not depend on the order in which the list shows its
        // rows.
        std::sort(codes.begin(), codes.end());
        return codes;
    }
};

TEST_F(ContractWizardTest, NewContractPagesChecksAndSaveIntoTheObject)
{
    Connect();
    TContract contract;
    // Stored contract 1 already has this number, which is why the first BtNext below is refused.
    contract.CONTRACT_NUMBER = ToCp1251(QStringLiteral("ЯР-2024/001"));
    auto w = std::make_unique<TFmContractEdit>(&contract, true);
    ASSERT_TRUE(w->Ready);
    EXPECT_TRUE(w->LockHeld);
    EXPECT_NE(contract.Code, 0) << "the key of the lock";
    EXPECT_FALSE(w->EdNumber->isEnabled());
    // Both editors may hold a time of day as well, so the values are cut to whole days before the
    // one-day distance is compared.
    EXPECT_EQ(std::floor(w->DtDateStart->Value()), std::floor(w->DtDeal->Value()) + 1.0);
    Render(w.get(), "FmContractEdit");

    // The number is in use on the server: page 1 stays with its text.
    w->BtNext->click();
    EXPECT_EQ(w->Page(), TFmContractEdit::pgContract);
    ASSERT_FALSE(Notices().empty());
    EXPECT_EQ(Notices().back().icon, IDI_HAND);

    // A number handed in by the caller is closed to typing, so the test opens the field by hand
    // and puts NumberTag back to 0. Once page 1 has accepted the new number the tag is 1.
    w->NumberTag = 0;
    w->EdNumber->setEnabled(true);
    w->EdNumber->setText(QString());
    // With the number and the deal date both missing, one notice has to name the two together
    // instead of stopping at the first.
    w->DtDeal->SetValue(EmptyDate);
    EXPECT_EQ(w->DtDeal->Edit()->text(), QStringLiteral("Дата не выбрана"));
    w->BtNext->click();
    EXPECT_EQ(Notices().back().text,
              QStringLiteral("Нужно указать следующее:  номер договора,  дату начала договора"));

    w->EdNumber->setText(QStringLiteral(" Н-77 "));
    w->DtDeal->SetEditValue(EncodeDate(2027, 3, 10));
    EXPECT_EQ(w->DtDateStart->Value(), EncodeDate(2027, 3, 11)) << "the start follows the deal date";
    EXPECT_EQ(w->DtDateStart->Edit()->text(), QStringLiteral("11.03.2027")) << "a date, no time";
    w->BtNext->click();
    ASSERT_EQ(w->Page(), TFmContractEdit::pgCompany);
    EXPECT_EQ(w->NumberTag, 1);
    EXPECT_EQ(w->PnPeople->text(), QStringLiteral("Ответственные лица"));

    // The phone is rewritten into its stored form even though the missing name then holds the
    // page. The exact form is read back from the field here and compared with the contract after
    // the save.
    w->EdPhone->setText(QStringLiteral("8 (4852) 45-12-30"));
    w->BtNext->click();
    EXPECT_EQ(Notices().back().text,
              QStringLiteral(" Нужно указать название организации, заключающей договор"));
    EXPECT_EQ(w->Page(), TFmContractEdit::pgCompany);
    const QString storedPhone = w->EdPhone->text();
    EXPECT_NE(storedPhone, QStringLiteral("8 (4852) 45-12-30")) << "the stored form, not the typed text";

    // With the name filled in, only the signer is missing. That raises a notice with IDI_ASTERISK
    // but lets the page change, unlike the missing name, which kept the wizard where it was.
    w->EdName->setText(QStringLiteral(" ООО «Рассвет» "));
    w->BtNext->click();
    EXPECT_EQ(Notices().back().text, QStringLiteral("Вы не указали подписывающего договор"));
    EXPECT_EQ(Notices().back().icon, IDI_ASTERISK);
    ASSERT_EQ(w->Page(), TFmContractEdit::pgFinance);
    w->BtPrev->click();
    EXPECT_EQ(w->Page(), TFmContractEdit::pgCompany);
    w->BtNext->click();
    w->EdINN->setText(QStringLiteral(" 7600000001 "));
    w->BtNext->click(); // vehicles
    w->BtNext->click(); // people
    w->BtNext->click(); // further information
    ASSERT_EQ(w->Page(), TFmContractEdit::pgInfo);
    EXPECT_FALSE(w->BtNext->isEnabled());
    EXPECT_TRUE(w->BtAdd->isEnabled());
    server_->ClearReceivedFrames();
    w->BtAdd->click();
    EXPECT_EQ(w->ModalResult(), int(mrOk));
    // The wizard is destroyed before the frames are read, so that a lock given back on destruction
    // would show up too. The recording was emptied just before BtAdd because opening and page
    // checks send requests of their own.
    w.reset();
    EXPECT_EQ(contract.CONTRACT_NUMBER, ToCp1251(QStringLiteral("Н-77")));
    EXPECT_EQ(contract.COMPANY_NAME, ToCp1251(QStringLiteral("ООО «Рассвет»")));
    EXPECT_EQ(contract.INN, "7600000001");
    EXPECT_EQ(contract.DATE_START, EncodeDate(2027, 3, 11));
    EXPECT_EQ(FromCp1251(contract.PHONE), storedPhone);
    EXPECT_TRUE(SentCodes().empty()) << "nothing sent, the lock kept for the card";
    EXPECT_TRUE(HandledErrors().empty());
}

TEST_F(ContractWizardTest, IndividualSkipsTheCompanyPageAndACancelGivesTheLockBack)
{
    Connect();
    TContract contract;
    auto w = std::make_unique<TFmContractEdit>(&contract, true);
    ASSERT_TRUE(w->Ready);
    // CBFL changes the page order: the first page is followed by the people page, where a legal
    // entity has the company page, and then by finance. BtPrev goes back by the same route.
    w->CBFL->setChecked(true);
    w->EdNumber->setText(QStringLiteral("Ф-1"));
    w->BtNext->click();
    ASSERT_EQ(w->Page(), TFmContractEdit::pgPeople);
    EXPECT_EQ(w->PnPeople->text(), QStringLiteral("Доверенные лица"));
    w->BtNext->click();
    EXPECT_EQ(Notices().back().text, QStringLiteral("Вы не указали заключающего договор"));
    ASSERT_EQ(w->Page(), TFmContractEdit::pgFinance);
    w->BtPrev->click();
    EXPECT_EQ(w->Page(), TFmContractEdit::pgPeople);
    w->BtPrev->click();
    EXPECT_EQ(w->Page(), TFmContractEdit::pgContract);
    EXPECT_FALSE(w->BtPrev->isEnabled());
    server_->ClearReceivedFrames();
    Answers = {true};
    w->BtCancel->click();
    w.reset();
    EXPECT_EQ(SentCodes(), std::vector<int>{22}) << "the cancel of the lock";

    // A run on a lock that an earlier run keeps takes none and gives none back.
    server_->ClearReceivedFrames();
    {
        TFmContractEdit again(&contract, true, true);
        ASSERT_TRUE(again.Ready);
        again.BtCancel->click();
    }
    EXPECT_TRUE(SentCodes().empty());
}

TEST_F(ContractWizardTest, ExistingContractIsShownAsStoredAndSavedWithItsStoredPhone)
{
    Connect();
    auto contract = CopyOf(1);
    auto w = std::make_unique<TFmContractEdit>(contract.get(), false);
    ASSERT_TRUE(w->Ready);
    // In the frame body 22 is the table number of contracts. It is unrelated to the 22 in
    // Sent(22), which is the request that gives a lock back.
    EXPECT_EQ(Sent(21), std::vector<TBytes>{Cat({{22}, Le32(1)})}) << "the contract's own lock";
    EXPECT_EQ(Sent(16), std::vector<TBytes>{Cat({{100}, Le32(1)})}) << "its vehicles";
    EXPECT_EQ(contract->Code, 1);
    EXPECT_FALSE(w->EdNumber->isEnabled());
    EXPECT_EQ(w->EdNumber->text(), QStringLiteral("ЯР-2024/001"));
    EXPECT_TRUE(w->CBUL->isChecked());
    EXPECT_FALSE(w->CBUL->isEnabled());
    EXPECT_FALSE(w->CBFL->isEnabled());
    EXPECT_EQ(w->DtDeal->Value(), EncodeDate(2024, 1, 15));
    EXPECT_EQ(w->DtDateStart->Value(), EncodeDate(2024, 1, 16));
    EXPECT_EQ(w->EdPhone->text(), QStringLiteral("7(485)245-1230")) << "the display form";
    EXPECT_EQ(w->EdName->text(), QStringLiteral("ООО «Волга-Логистик»"));
    EXPECT_EQ(w->EdBIK->text(), QStringLiteral("047888678"));
    EXPECT_FALSE(w->Changed);
    EXPECT_EQ(ListedVehicles(w->VehicleList), (std::vector<int>{41, 42}));
    EXPECT_FALSE(w->VehicleList->cxContract->Visible());
    EXPECT_FALSE(w->VehicleList->GetSearchEnable());
    EXPECT_TRUE(w->Address->FREAddr->Text().contains(QStringLiteral("17")));

    // The address table changed behind the frame (a person's dialog shares it): the next activation
    // shows it.
    auto* address = static_cast<TAddressRec*>(contract->GetTblAddress()->GetRec(contract->CODE_ADDRESS));
    ASSERT_NE(address, nullptr);
    // The field is written straight into the record, with no change notice, so the frame goes on
    // showing the old text until Activated makes it read the table again.
    address->BUILDING_NUMBER = "205";
    EXPECT_FALSE(w->Address->FREAddr->Text().contains(QStringLiteral("205")));
    emit w->Activated();
    EXPECT_TRUE(w->Address->FREAddr->Text().contains(QStringLiteral("205")));

    // The deal date moved on: an earlier start follows it.
    w->DtDeal->SetEditValue(EncodeDate(2024, 3, 1));
    // The stored start of 16 January lies before the new deal date of 1 March, so it moves to the
    // day after the deal, 2 March.
    EXPECT_EQ(w->DtDateStart->Value(), EncodeDate(2024, 3, 2));

    // Emptied here so that the checks for requests 37 and 22 below cover the whole walk from the
    // first page to the save.
    server_->ClearReceivedFrames();
    w->BtNext->click();
    ASSERT_EQ(w->Page(), TFmContractEdit::pgCompany);
    EXPECT_TRUE(Sent(37).empty()) << "the number of an existing contract is not checked";
    Render(w.get(), "FmContractEditExisting");
    w->BtNext->click();
    EXPECT_EQ(w->Page(), TFmContractEdit::pgFinance) << "the stored signer suffices";
    EXPECT_TRUE(Notices().empty());
    ToLastPage(w.get());
    ASSERT_EQ(w->Page(), TFmContractEdit::pgInfo);
    w->BtAdd->click();
    EXPECT_EQ(w->ModalResult(), int(mrOk));
    w.reset();
    // The field shows 7(485)245-1230; the save turns that back into bare digits, so opening and
    // saving a contract leaves its phone as it was.
    EXPECT_EQ(contract->PHONE, "74852451230") << "never the display text";
    EXPECT_EQ(contract->DATE_START, EncodeDate(2024, 3, 2));
    EXPECT_EQ(contract->COMPANY_NAME, ToCp1251(QStringLiteral("ООО «Волга-Логистик»")));
    EXPECT_TRUE(Sent(22).empty()) << "the lock stays for the card";
    EXPECT_TRUE(HandledErrors().empty());
}

TEST_F(ContractWizardTest, ThePhoneIsCheckedAgainAtTheSave)
{
    Connect();
    // In the first case only the punctuation goes. In the second the leading 8 is dropped, giving
    // 4852720015, the semicolon becomes a comma, and the extension after "доб." is joined on with
    // a single backslash. The third has four digits, below the minimum of ten, and is refused.
    struct {
        const char* typed;
        const char* stored;  // empty: refused
        const char* notice;
    } cases[] = {
        {"7(485)272-0015", "74852720015", ""},
        {"8 485 272 00 15; 74852451230 доб. 12", "4852720015,74852451230\\12", ""},
        {"12-34", "", "Ошибка с номером телефона: В номере должно быть от 10 до 13 цифр"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ClearRecorded();
        auto contract = CopyOf(2);
        {
            TFmContractEdit w(contract.get(), false);
            ASSERT_TRUE(w.Ready);
            ToLastPage(&w);
            ASSERT_EQ(w.Page(), TFmContractEdit::pgInfo);
            // Changed after page 2 had checked it: the save checks it again.
            w.EdPhone->setText(QString::fromUtf8(c.typed));
            w.BtAdd->click();
            if (*c.stored) {
                EXPECT_EQ(w.ModalResult(), int(mrOk));
                EXPECT_EQ(contract->PHONE, c.stored);
                EXPECT_TRUE(Notices().empty());
            } else {
                EXPECT_NE(w.ModalResult(), int(mrOk)) << "the wizard stays open";
                EXPECT_EQ(contract->PHONE, "74852720015") << "the stored list untouched";
                ASSERT_FALSE(Notices().empty());
                EXPECT_EQ(Notices().back().text, QString::fromUtf8(c.notice));
                EXPECT_EQ(Notices().back().icon, IDI_HAND);
                Answers = {true};
                w.BtCancel->click();
            }
        }
        // Stands outside the inner block, so the wizard is already destroyed and its give-back
        // recorded. The frame ends with the contract's code: the record exists, so no new-record
        // byte follows.
        if (!*c.stored) {
            EXPECT_EQ(Sent(22), std::vector<TBytes>{Cat({{22}, Le32(2)})}) << "the lock given back, not new";
        }
    }
}

TEST_F(ContractWizardTest, ExistingIndividualsContractKeepsItsSignerAndItsFields)
{
    Connect();
    // Contract 2 as an individual's: no company name.
    ASSERT_EQ(server_->Command("set 22 2 2202 ").substr(0, 2), "OK");
    // The command changes the server's record only, and the client's table receives it later as a
    // change. A copy made before that would still carry the company name, and the wizard would
    // open it as a legal entity's contract.
    ASSERT_TRUE(ApplyUntil([] { return TGenericData::TblContract->GetRecSafe(2)->COMPANY_NAME.empty(); }));
    auto contract = CopyOf(2);
    auto w = std::make_unique<TFmContractEdit>(contract.get(), false);
    ASSERT_TRUE(w->Ready);
    EXPECT_TRUE(w->CBFL->isChecked());
    EXPECT_FALSE(w->CBUL->isEnabled());
    EXPECT_EQ(w->FrPeople->EdSurname->text(), QStringLiteral("Смирнова")) << "the stored signer";
    w->BtNext->click();
    ASSERT_EQ(w->Page(), TFmContractEdit::pgPeople);
    EXPECT_EQ(w->PnPeople->text(), QStringLiteral("Доверенные лица"));
    w->BtNext->click();
    ASSERT_EQ(w->Page(), TFmContractEdit::pgFinance);
    EXPECT_TRUE(Notices().empty()) << "the signer is there";
    // BtAdd has to be reached on the last page; mrOk after it shows that these clicks got there.
    for (int i = 0; i < 3; ++i)
        w->BtNext->click();
    w->BtAdd->click();
    EXPECT_EQ(w->ModalResult(), int(mrOk));
    w.reset();
    EXPECT_TRUE(contract->COMPANY_NAME.empty());
    EXPECT_EQ(contract->PHONE, "74852720015") << "an individual's save leaves the company fields";
    EXPECT_EQ(contract->INN, "7606054321");
    // The signer shown came from the contract's own people table, so the save has to keep using
    // that record: a second one here would mean the same person had been added again.
    EXPECT_EQ(contract->GetTblPeople()->Records.size(), 1u) << "no second signer";
    EXPECT_TRUE(HandledErrors().empty());
}

} // namespace
