// The contract chooser against the test server's contracts: the rows, the choice, and rows that
// follow changes reaching the client while it is open.
#include "support/EditFixture.h"

#include "domain/Contract.h"
#include "link/Clientsettings.h"
#include "platform/Cp1251.h"
#include "platform/TreeList.h"
#include "ui/ContractListForm.h"

#include <QPushButton>
#include <QTest>

namespace {

// A change arrives in two steps that the tests keep apart: Stored gives the client's record to
// edit, and the open list is told only when Arrive notifies the viewers.
class ContractListTest : public EditFixture {
protected:
    static TContract* Stored(int code)
    {
        return static_cast<TContract*>(TGenericData::TblContract->GetRec(code));
    }
    static void Arrive(int code)
    {
        // The item is a local, so its address is good only during the NotifyViewers call.
        TChangeItem item{code, foMain};
        TCViewer::NotifyViewers(tiContract, &item);
    }
    static QString Cell(TFmContractList& f, int code, TcxTreeListColumn* c)
    {
        TcxTreeListNode* n = FindNodeByCode(f.TlList, f.cxCode->Index(), code);
        // The marker text keeps a missing row apart from a row whose cell is empty.
        return n ? n->Texts(c->Index()) : QStringLiteral("<no row>");
    }
};

TEST_F(ContractListTest, RowsOfTheStoredContractsAndTheChoice)
{
    Connect();
    TFmContractList f;
    ASSERT_TRUE(f.Ready);
    Render(&f, "FmContractList");
    // The form holds "0" as its number until a choice is confirmed, so a caller can tell that
    // nothing was chosen.
    EXPECT_EQ(f.ContractNumber, QStringLiteral("0"));
    EXPECT_EQ(FindNodeByCode(f.TlList, f.cxCode->Index(), -1), nullptr) << "the system contract";
    EXPECT_EQ(Cell(f, 1, f.cxNumber), QStringLiteral("ЯР-2024/001"));
    EXPECT_EQ(Cell(f, 1, f.cxCompany), QStringLiteral("ООО «Волга-Логистик»"));
    EXPECT_EQ(Cell(f, 1, f.cxDateStart), QStringLiteral("16 янв 2024"));
    EXPECT_EQ(Cell(f, 1, f.cxContracted), QStringLiteral("Кузнецов Олег Викторович"));
    EXPECT_EQ(f.cxCode->Visible(), TCData::Settings->ShowSysCode);

    // Nothing focused: the action is off and a double click outside any row does nothing.
    f.TlList->SetFocusedNode(nullptr);
    // Update recomputes the enabled state, which does not have to follow the focus by itself.
    f.ActionList->Update();
    EXPECT_FALSE(f.ActSelect->isEnabled());
    f.show();
    // Three pixels above the bottom edge lies below the last row as long as the few rows do not
    // fill the list.
    QTest::mouseDClick(f.TlList->viewport(), Qt::LeftButton, {},
                       QPoint(5, f.TlList->viewport()->height() - 3));
    EXPECT_EQ(f.ModalResult(), 0);
    EXPECT_EQ(f.ContractNumber, QStringLiteral("0"));

    f.TlList->SetFocusedNode(FindNodeByCode(f.TlList, f.cxCode->Index(), 2));
    f.ActionList->Update();
    ASSERT_TRUE(f.ActSelect->isEnabled());
    f.BtAddFromList->click();
    EXPECT_EQ(f.ModalResult(), int(mrOk));
    EXPECT_EQ(f.ContractNumber, QStringLiteral("ЯР-2024/002"));
}

TEST_F(ContractListTest, RowsFollowArrivingChangesMatchedByCodeWithTheCodeColumnHidden)
{
    Connect();
    // Set before the form is made, because the column takes its visibility from it. The hidden
    // column still holds the codes that FindNodeByCode searches.
    TCData::Settings->ShowSysCode = false;
    TFmContractList f;
    ASSERT_TRUE(f.Ready);
    EXPECT_FALSE(f.cxCode->Visible());
    const int rows = f.TlList->Count();

    Stored(1)->CONTRACT_NUMBER = ToCp1251(QStringLiteral("ЯР-2025/777"));
    Arrive(1);
    EXPECT_EQ(f.TlList->Count(), rows) << "refreshed in place";
    EXPECT_EQ(Cell(f, 1, f.cxNumber), QStringLiteral("ЯР-2025/777"));

    auto* fresh = static_cast<TContract*>(TGenericData::TblContract->AddNewRec(900));
    fresh->CONTRACT_NUMBER = ToCp1251(QStringLiteral("Н-1"));
    Arrive(900);
    ASSERT_EQ(f.TlList->Count(), rows + 1);
    // Items counts from zero, so index rows, the old count, is the first place after the earlier
    // rows.
    EXPECT_EQ(f.TlList->Items(rows)->Values(f.cxCode->Index()).toInt(), 900) << "added at the end";
    EXPECT_EQ(Cell(f, 900, f.cxContracted), QStringLiteral("Не указан"));

    // Marked deleted while the list is open: the row is no longer offered.
    f.TlList->SetFocusedNode(FindNodeByCode(f.TlList, f.cxCode->Index(), 2));
    Stored(2)->Deleted = 1;
    Arrive(2);
    // The row is hidden, not removed: its node is still found by code, and the count at the end of
    // the test still includes it.
    EXPECT_FALSE(FindNodeByCode(f.TlList, f.cxCode->Index(), 2)->Visible());
    f.ActionList->Update();
    EXPECT_FALSE(f.ActSelect->isEnabled());
    // Calling the handler directly goes around the disabled action. The handler must refuse by
    // itself, leaving ModalResult at 0.
    f.ActSelectExecute();
    EXPECT_EQ(f.ModalResult(), 0);

    // Other change bits and codes without a record leave the rows alone.
    TChangeItem other{1, 0x40};
    // The record does change, but the notice carries 0x40 instead of foMain. The cell keeping the
    // earlier number proves that the row was not read again.
    Stored(1)->CONTRACT_NUMBER = ToCp1251(QStringLiteral("X"));
    TCViewer::NotifyViewers(tiContract, &other);
    EXPECT_EQ(Cell(f, 1, f.cxNumber), QStringLiteral("ЯР-2025/777"));
    // No record has this code, so the notice must neither add a row nor raise an error.
    Arrive(12345);
    EXPECT_EQ(f.TlList->Count(), rows + 1);
    EXPECT_TRUE(HandledErrors().empty());
}

} // namespace
