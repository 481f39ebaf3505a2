// The contract wizard against the test server: the lock, the page checks and order, the save into
// the contract object, and the lock given back on a cancel.
#include "support/EditFixture.h"

#include "domain/Contract.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/Editors.h"
#include "ui/ContractEditForm.h"
#include "ui/PeopleSelectFrame.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

class ContractWizardTest : public EditFixture {};

TEST_F(ContractWizardTest, NewContractPagesChecksAndSaveIntoTheObject)
{
    Connect();
    TContract contract;
    contract.CONTRACT_NUMBER = ToCp1251(QStringLiteral("ЯР-2024/001"));
    auto w = std::make_unique<TFmContractEdit>(&contract, true);
    ASSERT_TRUE(w->Ready);
    EXPECT_TRUE(w->LockHeld);
    EXPECT_NE(contract.Code, 0) << "the key of the lock";
    EXPECT_FALSE(w->EdNumber->isEnabled());
    EXPECT_EQ(std::floor(w->DtDateStart->Value()), std::floor(w->DtDeal->Value()) + 1.0);
    Render(w.get(), "FmContractEdit");

    // The number is in use on the server: page 1 stays with its text.
    w->BtNext->click();
    EXPECT_EQ(w->Page(), TFmContractEdit::pgContract);
    ASSERT_FALSE(Notices().empty());
    EXPECT_EQ(Notices().back().icon, IDI_HAND);

    w->NumberTag = 0;
    w->EdNumber->setEnabled(true);
    w->EdNumber->setText(QString());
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

    w->EdPhone->setText(QStringLiteral("8 (4852) 45-12-30"));
    w->BtNext->click();
    EXPECT_EQ(Notices().back().text,
              QStringLiteral(" Нужно указать название организации, заключающей договор"));
    EXPECT_EQ(w->Page(), TFmContractEdit::pgCompany);
    const QString storedPhone = w->EdPhone->text();
    EXPECT_NE(storedPhone, QStringLiteral("8 (4852) 45-12-30")) << "the stored form, not the typed text";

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

} // namespace
