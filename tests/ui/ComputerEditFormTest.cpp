// The workstation dialog and list against the test server: the record edit protocol on the wire
// (lock, update with its mask, give-back), locks held by another workstation, refusals that leave the
// local table as the server holds it, registration of this workstation, and the list following
// changes from anywhere.
#include "support/EditFixture.h"

#include "domain/Computer.h"
#include "link/Clientrequest.h"
#include "platform/Components.h"
#include "platform/TreeList.h"
#include "ui/ComputerEditForm.h"
#include "ui/ComputerListForm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

namespace {

// A workstation record as the update carries it: table 21, three fields (code, name, deleted).
TBytes ComputerRecord(int32_t code, const TBytes& name, int32_t deleted = 0)
{
    // The length in front of the name counts bytes, so the caller passes text already encoded, as
    // with Cp(...). ARM9 becomes 04 00 00 00 41 52 4D 39, and code 7 becomes 07 00 00 00. Nothing
    // is trimmed here: give the name as the dialog should send it.
    return Cat({Hex("15 03 00 34 08 01"), Le32(code), Hex("35 08 04"), Le32(int32_t(name.size())), name,
                Hex("37 08 01"), Le32(deleted)});
}

class ComputerEditTest : public EditFixture {
protected:
    // A missing code comes back as null, which the tests use to show that a record is gone. Check
    // the result before reading a field when the record may be absent.
    TComputer* Stored(int code) { return static_cast<TComputer*>(TGenericData::TblComputer->GetRec(code)); }
};

TEST_F(ComputerEditTest, NewWorkstationTakesTheServersKeySavesWithTheNewMaskAndNotifies)
{
    Connect();
    std::vector<TChangeItem> told;
    struct TViewer : IViewer {
        std::vector<TChangeItem>* told;
        void OnDataChange(TTblId, TChangeItem item) override { told->push_back(item); }
        void OnEndUpdate() override {}
        QObject* GetControl() override { return nullptr; }
    } viewer;
    viewer.told = &told;
    // The registry gets the address of an object on this test's stack, so the viewer has to be
    // taken off again before the test returns. It goes on before the dialog opens, so that the
    // save's first notice is not missed.
    TCViewer::RegisterViewer(tiComputer, &viewer, foAll, 0);

    // Code 0 asks for a new record: the lock request carries a zero key, and the server answers
    // with the key the record will have. That key must lie above 7, the higher of the two codes
    // stored at the start.
    auto dialog = std::make_unique<TFmComputerEdit>(0, false);
    ASSERT_TRUE(dialog->Ready);
    ASSERT_TRUE(dialog->LockHeld);
    EXPECT_TRUE(dialog->IsNew);
    const int key = dialog->Code;
    EXPECT_GT(key, 7);
    EXPECT_EQ(Sent(21), std::vector<TBytes>{Hex("15 00 00 00 00")});
    EXPECT_EQ(dialog->EdName->maxLength(), 20);

    // The second session has to exist before the save, or there would be nobody for the server to
    // tell.
    auto other = SecondSession();
    dialog->EdName->setText(QStringLiteral("  ARM9 "));
    EXPECT_TRUE(dialog->Changed);
    dialog->BtOk->click();
    EXPECT_EQ(dialog->ModalResult(), mrOk);
    EXPECT_TRUE(HandledErrors().empty()) << HandledErrors().front().toStdString();
    // The blanks around the typed name are gone, so it counts four bytes. The 01 after the table
    // number goes with a new record; the save of an existing one carries 00 there.
    EXPECT_EQ(Sent(33), std::vector<TBytes>{Cat({Hex("15 01"), ComputerRecord(key, Cp("ARM9"))})});
    ASSERT_NE(Stored(key), nullptr);
    EXPECT_EQ(Stored(key)->NAME, "ARM9");
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), (TChangeItem{key, 0x1001}));

    const TTsAnswerFrame change = other->Call(17);
    EXPECT_EQ(change.code, 0x90) << "the other workstation is told";
    const std::string name = "ARM9";
    EXPECT_NE(std::search(change.body.begin(), change.body.end(), name.begin(), name.end()), change.body.end());

    // An unused lock is given back when the dialog is destroyed, so the dialog must go before the
    // absence of request 22 proves anything.
    dialog.reset();
    EXPECT_TRUE(Sent(22).empty()) << "the save consumed the lock";
    EXPECT_FALSE(server_->IsLocked(21, key));
    TCViewer::DeregisterViewer(tiComputer, &viewer);
}

TEST_F(ComputerEditTest, LeavingWithoutSavingGivesTheLockBackWithTheNewRecordFlag)
{
    Connect();
    auto fresh = std::make_unique<TFmComputerEdit>(0, false);
    ASSERT_TRUE(fresh->Ready);
    const int key = fresh->Code;
    fresh.reset();
    // Giving back the lock of a new record adds a byte 01 after the key. For the existing record 7
    // further down the frame ends with the key, five bytes instead of six.
    EXPECT_EQ(Sent(22), std::vector<TBytes>{Cat({Hex("15"), Le32(key), Hex("01")})});

    ClearRecorded();
    auto existing = std::make_unique<TFmComputerEdit>(7, false);
    ASSERT_TRUE(existing->Ready);
    EXPECT_FALSE(existing->EdName->isEnabled());
    EXPECT_EQ(existing->EdName->text(), QStringLiteral("ARM2"));
    EXPECT_FALSE(existing->Changed) << "loading is not a change";
    EXPECT_TRUE(server_->IsLocked(21, 7));
    existing.reset();
    EXPECT_EQ(Sent(21), std::vector<TBytes>{Hex("15 07 00 00 00")});
    EXPECT_EQ(Sent(22), std::vector<TBytes>{Hex("15 07 00 00 00")});
    EXPECT_FALSE(server_->IsLocked(21, 7));
}

TEST_F(ComputerEditTest, ExistingWorkstationSavedUnchangedStillSendsTheUpdate)
{
    Connect();
    TFmComputerEdit dialog(7, false);
    ASSERT_TRUE(dialog.Ready);
    Render(&dialog, "FmComputerEdit");
    dialog.BtOk->click();
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_EQ(Sent(33), std::vector<TBytes>{Cat({Hex("15 00"), ComputerRecord(7, Cp("ARM2"))})});
}

TEST_F(ComputerEditTest, LockHeldByAnotherWorkstationIsRefusedAndNothingIsGivenBack)
{
    Connect();
    auto other = SecondSession();
    const TTsAnswerFrame locked = other->Call(21, Hex("15 07 00 00 00"));
    ASSERT_EQ(locked.code, 0x95);

    TFmComputerEdit dialog(7, false);
    // A refused lock shows up as flags and a notice, not as an exception, so whoever constructs
    // the dialog has to look at Ready before showing it.
    EXPECT_FALSE(dialog.Ready);
    EXPECT_FALSE(dialog.LockHeld);
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].text, QStringLiteral("Запись блокирована другим АРМ: ARM2"));
    EXPECT_EQ(Notices()[0].icon, IDI_HAND);
    EXPECT_EQ(ShowEditDialog(new TFmComputerEdit(7, false)), mrNone);
    EXPECT_TRUE(Sent(22).empty());
    EXPECT_TRUE(server_->IsLocked(21, 7)) << "the other workstation keeps its lock";
}

TEST_F(ComputerEditTest, InputRulesStopTheSaveBeforeAnythingIsSent)
{
    Connect();
    // The text is trimmed before it is checked, so three blanks count as no name. " arm2 "
    // collides with the stored ARM2 because letter case is ignored, and the notice repeats the
    // name as typed, less its outer blanks.
    const struct {
        const char* typed;
        const char* notice;
    } cases[] = {
        {"", "Нужно указать следующее:  название АРМ"},
        {"   ", "Нужно указать следующее:  название АРМ"},
        {" arm2 ", "АРМ  arm2  уже зарегистрировано в БД"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TFmComputerEdit dialog(0, false);
        ASSERT_TRUE(dialog.Ready);
        // Runs after the dialog has taken its lock, so that what is recorded from here on comes
        // from the save attempt alone. It also drops the notice of the previous case, on which the
        // count of one depends.
        ClearRecorded();
        dialog.EdName->setText(QString::fromUtf8(c.typed));
        dialog.BtOk->click();
        EXPECT_NE(dialog.ModalResult(), mrOk);
        ASSERT_EQ(Notices().size(), 1u);
        EXPECT_EQ(Notices()[0].text, QString::fromUtf8(c.notice));
        EXPECT_EQ(Notices()[0].icon, IDI_HAND);
        EXPECT_TRUE(Sent(33).empty());
    }
}

TEST_F(ComputerEditTest, RefusedUpdateLeavesTheTableAsTheServerHoldsItAndKeepsTheLock)
{
    Connect("operator", "qwerty"); // the server lets only administrators change workstations
    const size_t before = TGenericData::TblComputer->Records.size();
    auto dialog = std::make_unique<TFmComputerEdit>(0, false);
    ASSERT_TRUE(dialog->Ready);
    const int key = dialog->Code;
    dialog->EdName->setText(QStringLiteral("ARM9"));
    dialog->BtOk->click();
    EXPECT_NE(dialog->ModalResult(), mrOk);
    ASSERT_EQ(HandledErrors().size(), 1u);
    EXPECT_EQ(HandledErrors()[0], QStringLiteral("Изменять сотрудников и АРМ может только администратор"));
    EXPECT_EQ(Stored(key), nullptr) << "the record made for the refused save is gone";
    EXPECT_EQ(TGenericData::TblComputer->Records.size(), before);
    EXPECT_TRUE(dialog->LockHeld);
    // The refused save has not used up the lock, so destroying the dialog must send one give-back,
    // unlike after a successful save.
    dialog.reset();
    EXPECT_EQ(Sent(22).size(), 1u);

    TFmComputerEdit existing(7, false);
    ASSERT_TRUE(existing.Ready);
    existing.BtOk->click();
    EXPECT_EQ(Stored(7)->NAME, "ARM2");
}

TEST_F(ComputerEditTest, CancelAsksOnlyWhenSomethingChanged)
{
    Connect();
    // ShowModal blocks, so the click is queued beforehand and runs once the modal loop is going.
    // After a No the dialog is still visible and a second click is queued; without it ShowModal
    // would not return. The dialog is the context of both timers, so a pending click is dropped if
    // the dialog is destroyed first.
    auto cancelWhenShown = [](TFmComputerEdit* d) {
        QTimer::singleShot(0, d, [d] {
            d->BtCancel->click();
            if (d->isVisible())
                QTimer::singleShot(0, d, [d] { d->BtCancel->click(); });
        });
    };
    {
        TFmComputerEdit d(0, false);
        cancelWhenShown(&d);
        EXPECT_EQ(d.ShowModal(), mrCancel);
        EXPECT_TRUE(Questions.empty());
    }
    {
        TFmComputerEdit d(0, false);
        d.EdName->setText(QStringLiteral("X"));
        Answers = {false, true}; // No keeps it open, Yes lets it go
        cancelWhenShown(&d);
        EXPECT_EQ(d.ShowModal(), mrCancel);
        EXPECT_EQ(Questions,
                  (std::vector<QString>{QStringLiteral("Вы собираетесь отменить изменения. Продолжить?"),
                                        QStringLiteral("Вы собираетесь отменить изменения. Продолжить?")}));
    }
}

TEST_F(ComputerEditTest, RegistrationSendsTheTrimmedNameWithoutALockAndStoresItInTheParameterFile)
{
    Connect();
    TCData::IniParam->CompName = QStringLiteral(" ARM5  ");
    {
        // With true as the second argument the dialog becomes ready without a lock, and the server
        // itself refuses a name in use, through request 37. That notice has IDI_ASTERISK, where
        // the ordinary dialog's refusals have IDI_HAND, and request 5 must not follow it.
        TFmComputerEdit dup(0, true);
        ASSERT_TRUE(dup.Ready);
        dup.EdName->setText(QStringLiteral("arm2"));
        dup.BtOk->click();
        EXPECT_NE(dup.ModalResult(), mrOk);
        ASSERT_EQ(Notices().size(), 1u);
        EXPECT_EQ(Notices()[0].icon, IDI_ASTERISK);
        EXPECT_EQ(Notices()[0].text, QStringLiteral("Значение уже используется: arm2"))
            << "the server's own text";
        EXPECT_TRUE(Sent(5).empty());
    }
    ClearRecorded();
    {
        TFmComputerEdit dialog(0, true);
        ASSERT_TRUE(dialog.Ready);
        EXPECT_EQ(dialog.EdName->text(), QStringLiteral(" ARM5  "));
        dialog.BtOk->click();
        EXPECT_EQ(dialog.ModalResult(), mrOk);
    }
    EXPECT_EQ(SentCodes(), (std::vector<int>{37, 5})) << "no lock, no give-back";
    EXPECT_EQ(Sent(37), std::vector<TBytes>{Hex("15 04 00 00 00 41 52 4D 35")});
    // No lock has supplied a key, so the record goes out under the fixed code -50. The name is
    // trimmed only at OK: the field showed " ARM5  ", the frame holds four bytes.
    EXPECT_EQ(Sent(5), std::vector<TBytes>{Cat({Hex("15"), ComputerRecord(-50, Cp("ARM5"))})});
    EXPECT_EQ(TCData::IniParam->CompName, QStringLiteral("ARM5"));
    // A second object loads the file itself: the check on the shared one would pass even if the
    // name had changed in memory only.
    TIniParam reread;
    reread.Load(tpClient);
    EXPECT_EQ(reread.CompName, QStringLiteral("ARM5"));
}

class ComputerListTest : public EditFixture {};

TEST_F(ComputerListTest, DeleteAndRestoreFollowTheServerAndTheOwnRowCannotBeDeleted)
{
    Connect();
    TFmComputerList list;
    ASSERT_TRUE(list.Ready);
    TcxTreeList* tl = list.List();
    ASSERT_EQ(tl->Count(), 2);
    EXPECT_FALSE(list.cxCode->Visible());
    Render(&list, "FmComputerList");

    tl->SetFocusedNode(FindNodeByCode(tl, 0, 3)); // ARM1, this workstation
    // The action states are worked out on Update, so it has to run between moving the focus and
    // reading the flags.
    list.Actions()->Update();
    EXPECT_FALSE(list.ActDel->isEnabled());
    EXPECT_TRUE(list.ActEdit->isEnabled());

    // This pointer is used up to the end of the test. It stays good because deleting only hides
    // the row and restoring shows the same node again; a list that rebuilt its nodes would break
    // the steps below.
    TcxTreeListNode* arm2 = FindNodeByCode(tl, 0, 7);
    tl->SetFocusedNode(arm2);
    Answers = {true};
    list.Actions()->Execute(list.ActDel);
    EXPECT_EQ(Questions, std::vector<QString>{QStringLiteral("Удалить АРМ ARM2?")});
    // Deleting is an ordinary update of the whole record with the last field at 1, and restoring
    // sends the same record with 0.
    EXPECT_EQ(Sent(33), std::vector<TBytes>{Cat({Hex("15 00"), ComputerRecord(7, Cp("ARM2"), 1)})});
    EXPECT_FALSE(arm2->Visible());
    int64_t stored = -1;
    server_->WithStore([&](TTsStore& s) { stored = s.Get(21, 7)->IntOf(tsFCompDeleted); });
    EXPECT_EQ(stored, 1);

    list.Actions()->Execute(list.ActShowDel);
    EXPECT_TRUE(arm2->Visible());
    EXPECT_TRUE(list.cxDeleted->Visible());
    EXPECT_EQ(list.ActShowDel->text(), QStringLiteral("Скрыть удалённые..."));
    tl->SetFocusedNode(arm2);
    list.Actions()->Update();
    EXPECT_EQ(list.ActDel->text(), QStringLiteral("Восстановить..."));
    EXPECT_FALSE(list.ActEdit->isEnabled()) << "a deleted workstation is restored, not edited";
    EXPECT_EQ(list.BtDel->text(), QStringLiteral("Восстановить..."));

    ClearRecorded();
    Answers = {true};
    list.Actions()->Execute(list.ActDel);
    EXPECT_EQ(Questions, std::vector<QString>{QStringLiteral("Восстановить АРМ ARM2?")});
    EXPECT_EQ(Sent(33), std::vector<TBytes>{Cat({Hex("15 00"), ComputerRecord(7, Cp("ARM2"), 0)})});
    EXPECT_FALSE(list.List()->Items(arm2->Index())->Values(list.cxDeleted->Index()).toBool());

    list.Actions()->Execute(list.ActShowDel);
    // ARM2, the row focused last, is restored by now and no longer marked, yet the focus goes all
    // the same.
    EXPECT_EQ(tl->FocusedNode(), nullptr) << "hiding deleted rows clears the focus";
}

TEST_F(ComputerListTest, AddAndEditOpenTheDialogAndTheListShowsTheSavedRecord)
{
    Connect();
    TFmComputerList list;
    // Set up before the click, because the click does not return until the dialog has closed.
    WhenShown<TFmComputerEdit>([](TFmComputerEdit* d) {
        d->EdName->setText(QStringLiteral("Гараж"));
        d->BtOk->click();
    });
    list.BtAdd->click();
    ASSERT_EQ(list.List()->Count(), 3);
    EXPECT_EQ(list.List()->Items(2)->Texts(list.cxName->Index()), QStringLiteral("Гараж"));

    ClearRecorded();
    list.List()->SetFocusedNode(FindNodeByCode(list.List(), 0, 7));
    WhenShown<TFmComputerEdit>([](TFmComputerEdit* d) {
        EXPECT_EQ(d->Code, 7);
        d->BtCancel->click();
    });
    list.Actions()->Execute(list.ActEdit);
    EXPECT_EQ(SentCodes(), (std::vector<int>{21, 22})) << "locked for the dialog, given back on cancel";
}

TEST_F(ComputerListTest, RefusedDeleteBringsTheOldMarkBack)
{
    Connect();
    TFmComputerList list;
    // The fault hits request 33 once, so the delete is refused while the save at the end of the
    // test gets through.
    server_->AddFault(TsParseFault("error,req=33,times=1,code=5,text=Нет прав"));
    list.List()->SetFocusedNode(FindNodeByCode(list.List(), 0, 7));
    Answers = {true};
    list.Actions()->Execute(list.ActDel);
    EXPECT_EQ(HandledErrors(), std::vector<QString>{QStringLiteral("Нет прав")});
    // The table must hold 0 again: left at 1, the mark would go out with the next save and delete
    // the workstation after all.
    EXPECT_EQ(static_cast<TComputer*>(TGenericData::TblComputer->GetRec(7))->Deleted, 0);
    EXPECT_TRUE(FindNodeByCode(list.List(), 0, 7)->Visible());

    // A later edit therefore sends the record as the server holds it.
    ClearRecorded();
    TFmComputerEdit edit(7, false);
    edit.BtOk->click();
    EXPECT_EQ(Sent(33), std::vector<TBytes>{Cat({Hex("15 00"), ComputerRecord(7, Cp("ARM2"), 0)})});
}

TEST_F(ComputerListTest, WorkstationAddedElsewhereReachesTheOpenList)
{
    Connect();
    TFmComputerList list;
    ASSERT_EQ(list.List()->Count(), 2);
    auto other = SecondSession();
    const TTsAnswerFrame lock = other->Call(21, Hex("15 00 00 00 00"));
    ASSERT_EQ(lock.code, 0x95);
    int32_t key = 0;
    // The answer to a lock with key zero begins with the new key, low byte first; memcpy takes the
    // four bytes as they lie, which fits a little-endian machine.
    memcpy(&key, lock.body.data(), 4);
    ASSERT_EQ(other->Call(33, Cat({Hex("15 01"), ComputerRecord(key, Cp("Склад"))})).code, 0xF0);
    // The change arrives in its own time, so incoming changes are applied until the third row
    // appears. A plain check right after the other session's save could come too early.
    ASSERT_TRUE(ApplyUntil([&] { return list.List()->Count() == 3; }));
    TcxTreeListNode* row = FindNodeByCode(list.List(), 0, key);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Texts(list.cxName->Index()), QStringLiteral("Склад"));
    EXPECT_TRUE(row->Visible());
}

} // namespace
