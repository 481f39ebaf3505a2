// Workstation lists, name checks and the registration of connections.
#include "domain/Computer.h"
#include "EntityTestSupport.h"

#include <gtest/gtest.h>

namespace {

using entitytest::ErrorOf;
using entitytest::Items;
using entitytest::U;

// These tests fill a workstation table directly and check its scans over names and employees, and
// the connection and employee set while a workstation is registered. The scans differ in what they
// let through: name checks and the employee search include deleted records, while lists and the
// lookup by name leave them out. Names are stored as code page 1251 bytes, so the Cyrillic ones
// are written as escapes.
class ComputerTest : public ::testing::Test {
protected:
    TComputer* Add(int code, const char* name, int deleted = 0)
    {
        auto* c = static_cast<TComputer*>(table.AddNewRec(code));
        c->NAME = name;
        c->Deleted = deleted;
        return c;
    }
    TTblComputer table;
};

TEST_F(ComputerTest, UniqueNameCountsDeletedOnesAndIgnoresCaseAndBlanks)
{
    Add(3, "ARM1");
    Add(5, "\xC0\xD0\xCC-2", 1);  // "АРМ-2", deleted
    // Blanks around a name and letter case do not make it different, but a blank inside does: "
    // arm1" with a tab is taken, "ARM 1" is free. An empty name counts as unique here.
    const struct {
        const char* name;
        bool unique;
    } cases[] = {
        {"ARM1", false},     {" arm1\t", false}, {"\xE0\xf0\xEC-2", false},  // "арм-2"
        {"  \xC0\xD0\xCC-2 ", false}, {"ARM 1", true},    {"ARM12", true}, {"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.CheckUniqueName(c.name), c.unique) << c.name;
}

TEST_F(ComputerTest, ListsLeaveOutDeletedWorkstationsButTheEmployeeSearchDoesNot)
{
    Add(7, "ARM2");
    Add(3, "ARM1");
    Add(5, "OLD", 1)->EmployeeCode = 13;
    TStringList list;
    // The old line must be gone afterwards, since GetNames replaces the contents of the list.
    list.Add(QStringLiteral("stale"));
    table.GetNames(&list);
    EXPECT_EQ(Items(list), QStringLiteral("ARM1=3|ARM2=7"));
    // A count of 0 shows that the list's update bracket was closed again.
    EXPECT_EQ(list.UpdateCount(), 0);
    const std::map<int32_t, UnicodeString> expected = {{3, QStringLiteral("ARM1")}, {7, QStringLiteral("ARM2")}};
    EXPECT_EQ(table.GetCodeNameMap(), expected);
    // A deleted workstation still keeps its employee busy; the answer is its name, or an empty
    // string when nobody holds the employee.
    EXPECT_EQ(table.CheckBusyEmpl(13), "OLD");
    EXPECT_EQ(table.CheckBusyEmpl(14), "");
}

TEST_F(ComputerTest, CodeByNameIgnoresCaseButNotBlanksAndSkipsDeleted)
{
    Add(3, "ARM1", 1);
    Add(4, "arm1");
    Add(8, "\xC0\xD0\xCC");  // "АРМ"
    // Record 3 has the same name but is deleted, so the search goes on to 4.
    EXPECT_EQ(table.GetCodeByName(QStringLiteral("Arm1")), 4);
    EXPECT_EQ(table.GetCodeByName(U("арм")), 8);
    // Unlike the uniqueness check, the lookup does not trim; 0 means not found.
    EXPECT_EQ(table.GetCodeByName(QStringLiteral(" arm1")), 0);
    EXPECT_EQ(table.GetCodeByName(QStringLiteral("ARM2")), 0);
    EXPECT_EQ(table.GetName(8), U("АРМ"));
    EXPECT_EQ(ErrorOf([&] { table.GetName(99); }), U("Несуществующий компьютер 99"));
}

TEST_F(ComputerTest, DeregisterLeavesTheEmployeeToOtherWorkstations)
{
    Add(3, "ARM1");
    Add(7, "ARM2");
    // This made-up address is stored and compared but must not be dereferenced.
    auto* connection = reinterpret_cast<TThread*>(0x1234);
    table.SetConnection(3, connection);
    table.SetEmployee(3, 12);
    EXPECT_EQ(table.GetConnection(3), connection);
    EXPECT_EQ(table.CheckBusyEmpl(12), "ARM1");

    table.Deregister(3);
    // After deregistration the employee is -1, whereas a fresh record copy has 0.
    EXPECT_EQ(table.GetEmployee(3), -1);
    EXPECT_EQ(table.GetConnection(3), nullptr);
    EXPECT_EQ(table.CheckBusyEmpl(12), "");
    table.SetEmployee(7, 12);
    EXPECT_EQ(table.CheckBusyEmpl(12), "ARM2");

    // A copy carries the table's fields only.
    std::unique_ptr<TComputer> copy(table.CreateRecInstance(7));
    EXPECT_EQ(copy->NAME, "ARM2");
    // Workstation 7 has employee 12 at this point, so the 0 shows that the value was left behind.
    EXPECT_EQ(copy->EmployeeCode, 0);
    EXPECT_EQ(copy->Connection, nullptr);
    for (auto op : {std::function<void()>([&] { table.Deregister(99); }),
                    std::function<void()>([&] { table.SetEmployee(99, 1); }),
                    std::function<void()>([&] { table.GetConnection(99); })})
        EXPECT_EQ(ErrorOf(op), U("Несуществующий компьютер 99"));
}

TEST_F(ComputerTest, ScanMeetingAnotherRecordClassFails)
{
    Add(3, "ARM1");
    table.Records.emplace(4, new TRec(4));
    // No earlier name equals "X", so the scan reaches record 4, which is a plain TRec, and raises
    // with its code.
    EXPECT_EQ(ErrorOf([&] { table.CheckUniqueName("X"); }), U("Несуществующий компьютер 4"));
    TStringList list;
    EXPECT_EQ(ErrorOf([&] { table.GetNames(&list); }), U("Несуществующий компьютер 4"));
    // The failure comes in the middle of filling, and the update bracket must still be closed.
    EXPECT_EQ(list.UpdateCount(), 0);
}

} // namespace
