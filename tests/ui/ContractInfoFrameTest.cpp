// The contract frame of the vehicle card: the number lookup with its attach question, the chooser,
// and the wizard runs that make, keep or drop the pending contract.
#include "support/EditFixture.h"

#include "domain/Contract.h"
#include "platform/Cp1251.h"
#include "platform/TreeList.h"
#include "ui/ContractInfoFrame.h"
#include "ui/ContractListForm.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// One wizard call as it looked on entry, before Edit touches the contract. A key that Edit assigns
// in one run therefore shows up in code only from the next run on.
struct TRun {
    QString number;
    int32_t code;
    bool isNew;
    bool lockHeld;
};

// Runs grows through the whole test, so its indexes count the confirmed and the cancelled calls
// alike. Confirm loses one answer per call, while Edit stays in force until a test replaces it.
class ContractFrameTest : public EditFixture {
protected:
    void TearDown() override
    {
        // The hooks are static and the wizard's lambda captures this fixture. Left installed, they
        // would outlive it and a later test could call into a destroyed object.
        TFrContractInfo::SetContractWizard(nullptr);
        TFrContractInfo::SetContractChooser(nullptr);
        EditFixture::TearDown();
    }
    // The wizard answers from `Confirm` in turn and may change the contract it is given.
    void InstallWizard()
    {
        TFrContractInfo::SetContractWizard([this](TContract* c, bool isNew, bool lockHeld) {
            Runs.push_back({FromCp1251(c->CONTRACT_NUMBER), c->Code, isNew, lockHeld});
            // Edit runs before the answer is taken, so a cancelled run has changed its contract
            // too. That lets a test prove the frame throws such changes away.
            if (Edit)
                Edit(c);
            // An empty queue answers false, so a run the test did not plan counts as cancelled.
            const bool ok = !Confirm.empty() && Confirm.front();
            if (!Confirm.empty())
                Confirm.pop_front();
            return ok;
        });
    }
    std::vector<TRun> Runs;
    std::deque<bool> Confirm;
    std::function<void(TContract*)> Edit;
};

TEST_F(ContractFrameTest, TypedNumberLookupAndTheAttachQuestion)
{
    Connect();
    TFrContractInfo frame(nullptr, nullptr);
    EXPECT_EQ(frame.BtEdit->text(), QStringLiteral("Создать..."));
    EXPECT_FALSE(frame.BtEdit->isEnabled()) << "no number typed";
    EXPECT_EQ(frame.EdNumber->maxLength(), 18) << "the stored field's size";

    // An unknown number switches the button to ActAdd and explains itself in the tooltip. A found
    // one gives ActEdit and an empty tooltip.
    frame.EdNumber->setText(QStringLiteral("НЕТ-1"));
    EXPECT_EQ(frame.EditAction(), frame.ActAdd);
    EXPECT_EQ(frame.EdNumber->toolTip(),
              QStringLiteral("Договор не найден. Вы можете создать договор, нажав на кнопку \"Создать\""));
    EXPECT_TRUE(frame.BtEdit->isEnabled());
    frame.EdNumberExit();
    EXPECT_TRUE(Questions.empty()) << "an unknown number is not attached";

    // The spaces are deliberate: the lookup ignores them and finds the contract, but the question
    // below quotes the text exactly as typed.
    frame.EdNumber->setText(QStringLiteral(" ЯР-2024/001 "));
    frame.resize(420, 28);
    Render(&frame, "FrContractInfo");
    EXPECT_EQ(frame.EditAction(), frame.ActEdit);
    EXPECT_EQ(frame.BtEdit->text(), QStringLiteral("Изменить..."));
    EXPECT_TRUE(frame.EdNumber->toolTip().isEmpty());
    Answers = {false};
    frame.EdNumberExit();
    EXPECT_EQ(Questions.back(),
              QStringLiteral("Добавить транспортное средство к договору \" ЯР-2024/001 \"?"));
    // Answering No empties the box, so no number is left that looks attached while the code is 0.
    EXPECT_TRUE(frame.EdNumber->text().isEmpty());
    EXPECT_EQ(frame.GetContractCode(), 0);

    frame.EdNumber->setText(QStringLiteral("ЯР-2024/002"));
    Answers = {true};
    frame.EdNumberExit();
    EXPECT_EQ(frame.GetContractCode(), 2) << "attached without a wizard run";
    // Leaving the box again with the same number must not ask again. The two questions counted are
    // the refused one for 001 and the accepted one for 002.
    frame.EdNumberExit();
    EXPECT_EQ(Questions.size(), 2u) << "asked once";

    frame.SetContractCode(1);
    EXPECT_EQ(frame.EdNumber->text(), QStringLiteral("ЯР-2024/001"));
    EXPECT_FALSE(frame.AskAttach) << "a shown contract is not asked about";
}

TEST_F(ContractFrameTest, ChooserPutsTheChosenNumberIntoTheBox)
{
    Connect();
    TFrContractInfo frame(nullptr, nullptr);
    // The handler must be in place before Execute, because the chosen number is expected in the
    // box as soon as Execute returns.
    WhenShown<TFmContractList>([](TFmContractList* list) {
        // The row is found by the value in the code column, not by its position, so the order of
        // the rows does not matter.
        list->TlList->SetFocusedNode(FindNodeByCode(list->TlList, list->cxCode->Index(), 2));
        list->BtAddFromList->click();
    });
    frame.ActionList->Execute(frame.ActSelect);
    EXPECT_EQ(frame.EdNumber->text(), QStringLiteral("ЯР-2024/002"));
    EXPECT_EQ(frame.GetContractCode(), 2);
    // A chosen number leaves AskAttach set, unlike a contract put in by SetContractCode.
    EXPECT_TRUE(frame.AskAttach);

    WhenShown<TFmContractList>([](TFmContractList* list) { list->BtCancel->click(); });
    frame.ActionList->Execute(frame.ActSelect);
    EXPECT_EQ(frame.EdNumber->text(), QStringLiteral("ЯР-2024/002")) << "a cancel changes nothing";
}

TEST_F(ContractFrameTest, NewContractRunsKeepItNewAndACancelledSecondRunKeepsTheFirst)
{
    Connect();
    InstallWizard();
    TFrContractInfo frame(nullptr, nullptr);
    frame.EdNumber->setText(QStringLiteral(" Н-5 "));

    Answers = {false};
    // Return in the box starts creation for an unknown number. The question comes before the
    // wizard, so a No must leave Runs empty.
    QTest::keyClick(frame.EdNumber, Qt::Key_Return);
    EXPECT_EQ(Questions.back(), QStringLiteral("Создать договор \" Н-5 \"?"));
    EXPECT_TRUE(Runs.empty()) << "No ends the handler";

    // The first run is cancelled: nothing is kept.
    Answers = {true};
    Confirm = {false};
    QTest::keyClick(frame.EdNumber, Qt::Key_Return);
    ASSERT_EQ(Runs.size(), 1u);
    // The question showed the number with its spaces, but the wizard receives it trimmed.
    EXPECT_EQ(Runs[0].number, QStringLiteral("Н-5"));
    EXPECT_TRUE(Runs[0].isNew);
    EXPECT_FALSE(Runs[0].lockHeld);
    EXPECT_EQ(frame.PendingContract, nullptr);
    EXPECT_TRUE(frame.EdNumber->isEnabled());

    // Confirmed: the wizard gave the contract the key of its lock.
    Answers = {true};
    Confirm = {true};
    Edit = [](TContract* c) { c->Code = 77; };
    // The action is asked for anew each time: here it is still ActAdd, and once a contract is
    // pending it becomes ActEdit.
    frame.ActionList->Execute(frame.EditAction());
    ASSERT_NE(frame.PendingContract, nullptr);
    EXPECT_TRUE(frame.PendingIsNew);
    EXPECT_FALSE(frame.EdNumber->isEnabled());
    EXPECT_EQ(frame.GetContractCode(), 77);
    // The enabled state is refreshed by Update, so it has to run before ActSelect is checked. With
    // a contract pending, neither typing nor choosing another number is possible.
    frame.ActionList->Update();
    EXPECT_FALSE(frame.ActSelect->isEnabled());
    EXPECT_EQ(frame.EditAction(), frame.ActEdit);

    // A second run edits a copy under the kept lock; its cancel keeps the first run's input.
    Confirm = {false};
    Edit = [](TContract* c) { c->COMPANY_NAME = "X"; };
    frame.ActionList->Execute(frame.EditAction());
    // Three runs so far: the cancelled one, the confirmed one and this one. Code 77, set during
    // the second run, now arrives with the contract, and lockHeld tells the wizard that the lock
    // is already there.
    ASSERT_EQ(Runs.size(), 3u);
    EXPECT_TRUE(Runs[2].isNew);
    EXPECT_TRUE(Runs[2].lockHeld);
    EXPECT_EQ(Runs[2].code, 77);
    EXPECT_TRUE(frame.PendingContract->COMPANY_NAME.empty());

    // Edit still writes X, so the only difference from the run before is the answer. Now the
    // copy's change reaches the pending contract.
    Confirm = {true};
    frame.ActionList->Execute(frame.EditAction());
    EXPECT_EQ(frame.PendingContract->COMPANY_NAME, "X");
    EXPECT_TRUE(frame.PendingIsNew) << "still sent as a new record";
    EXPECT_EQ(frame.GetContractCode(), 77);
    // Asked were the No, the Yes whose run was cancelled and the Yes whose run was confirmed. The
    // last two runs edit a pending contract and ask nothing.
    EXPECT_EQ(Questions.size(), 3u) << "only the first runs ask to create";

    frame.FreeNewContract();
    EXPECT_EQ(frame.GetContractCode(), 0);
}

TEST_F(ContractFrameTest, ExistingContractIsEditedAsACopyOfTheStoredOne)
{
    Connect();
    InstallWizard();
    TFrContractInfo frame(nullptr, nullptr);
    frame.SetContractCode(1);
    Confirm = {true};
    Edit = [](TContract* c) { c->INFO = "изм"; };
    frame.ActionList->Execute(frame.EditAction());
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_FALSE(Runs[0].isNew);
    EXPECT_EQ(Runs[0].code, 1);
    EXPECT_TRUE(Questions.empty());
    EXPECT_FALSE(frame.PendingIsNew);
    // GetRec returns the table's own record, so a wizard working on that record instead of a copy
    // would show up here.
    EXPECT_NE(static_cast<TContract*>(TGenericData::TblContract->GetRec(1))->INFO, "изм")
        << "the stored record is untouched until the card saves";
}

} // namespace
