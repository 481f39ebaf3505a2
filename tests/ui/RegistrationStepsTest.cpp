// The registration steps of the connection set-up, with their dialogs shown modally.
#include "support/EditFixture.h"

#include "platform/Components.h"
#include "platform/Exception.h"
#include "platform/TagText.h"
#include "ui/ComputerEditForm.h"
#include "ui/EmployeeEditForm.h"
#include "ui/RegistrationSteps.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class RegistrationStepsTest : public EditFixture {};

TEST_F(RegistrationStepsTest, AdministratorRegistersThisWorkstationAfterAYes)
{
    // The link must be up before the step is called, because the name is looked up in the test
    // server's database.
    Connect();
    TCData::IniParam->CompName = QStringLiteral("ARM5");
    // One scripted yes is queued for the single question checked below.
    Answers = {true};
    // The callback is set up before the call because the dialog runs modally inside
    // ComputerRegistration, which returns only after something presses OK.
    WhenShown<TFmComputerEdit>([](TFmComputerEdit* d) { d->BtOk->click(); });
    EXPECT_TRUE(ComputerRegistration());
    EXPECT_EQ(Questions,
              std::vector<QString>{
                  QStringLiteral("АРМ \"ARM5\" не зарегистрировано в БД.\nПерейти к регистрации АРМ?")});
    bool stored = false;
    // The name is looked up in the server's own store, so a dialog that merely closed with OK
    // would not pass.
    server_->WithStore([&](TTsStore& s) { stored = s.ValueInUse(21, "ARM5"); });
    EXPECT_TRUE(stored);
    EXPECT_TRUE(Sent(21).empty());
}

TEST_F(RegistrationStepsTest, WithoutRegistrationWorkCannotGoOnAndTheNameStaysText)
{
    Connect("operator", "qwerty");
    // The name holds a tag opener on purpose. In the expected message its "<" is replaced by
    // TagQuoteChar, so "<B>X" shows as text, while the message's own <BR> keeps working as a line
    // break.
    TCData::IniParam->CompName = QStringLiteral("<B>X");
    const QString quoted = QString(QChar(TagQuoteChar)) + QStringLiteral("B>X");
    try {
        ComputerRegistration();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("АРМ \"") + quoted
                + QStringLiteral("\" не зарегистрировано в БД.<BR>У вас нет доступа для дальнейшей работы."));
    }
    EXPECT_TRUE(Questions.empty()) << "a non-administrator is not asked";
}

TEST_F(RegistrationStepsTest, OperatorRegistrationIsTheModalResultOfTheDialog)
{
    Connect(nullptr, nullptr, false);
    WhenShown<TFmEmployeeEdit>([](TFmEmployeeEdit* d) { d->BtCancel->click(); });
    EXPECT_FALSE(OperatorRegistration());
    // Cancel may leave no request at all or a single one with code 1. Another code, or a second
    // request, fails the test.
    EXPECT_TRUE(SentCodes().empty() || SentCodes() == std::vector<int>{1});
}

} // namespace
