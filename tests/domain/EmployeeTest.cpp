// Employee names, logins, the administrator checks, the card and the password's one way out.
#include "common/Md5wrapper.h"
#include "domain/Employee.h"
#include "platform/TagText.h"
#include "EntityTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using entitytest::ErrorOf;
using entitytest::Items;
using entitytest::U;

// The card styles live in a static table shared by the whole program, so they are set before each
// test and cleared after it. Without the clearing, a later test would see these colours.
class EmployeeTest : public ::testing::Test {
protected:
    void SetUp() override { entitytest::SetCardStyles(); }
    void TearDown() override { TStyleTable::Clear(); }
    // Adds an employee and returns the stored row, so a test can set further fields on it. The
    // texts are raw cp1251 bytes.
    TEmployee* Add(int code, const char* last, const char* first, const char* third, const char* login,
                   int admin = 0, int deleted = 0)
    {
        auto* e = static_cast<TEmployee*>(table.AddNewRec(code));
        e->LAST_NAME = last;
        e->FIRST_NAME = first;
        e->THIRD_NAME = third;
        e->LOGIN = login;
        e->ADMINACCESS = admin;
        e->Deleted = deleted;
        return e;
    }
    TTblEmployee table;
};

TEST_F(EmployeeTest, NameFallsBackOnTheLogin)
{
    // A first name of one blank counts as no name: the joined text is empty once trimmed, so the
    // login stands in.
    Add(1, "", " ", "", "oper");
    // The parts are joined with blanks and the outer ones are trimmed. The empty first name leaves
    // its separator behind, hence two blanks between the other parts.
    Add(2, " \xCF\xE5\xF2\xF0\xEE\xE2", "", "\xC8\xE2\xE0\xED\xEE\xE2\xE8\xF7 ", "p");  // Петров, Иванович
    Add(3, "Last", "First", "Third", "x");
    EXPECT_EQ(table.GetName(1), QStringLiteral("oper"));
    EXPECT_EQ(table.GetName(2), U("Петров  Иванович"));
    EXPECT_EQ(table.GetName(3), QStringLiteral("Last First Third"));
    // An unknown code raises and does not give an empty name or "not an administrator".
    EXPECT_EQ(ErrorOf([&] { table.GetName(9); }), U("Несуществующий сотрудник 9"));
    EXPECT_EQ(ErrorOf([&] { table.GetAdmin(9); }), U("Несуществующий сотрудник 9"));
}

TEST_F(EmployeeTest, UniqueLoginCountsDeletedOnesAndIgnoresCaseAndBlanks)
{
    // A deleted employee keeps the login taken, so it cannot be given out again.
    Add(1, "", "", "", "Admin", 1, 1);
    // A Cyrillic login, so that folding case for ASCII letters alone would not be enough: the
    // upper-case form below must be found taken.
    Add(2, "", "", "", "\xEE\xEF\xE5\xF0");  // "опер"
    const struct {
        const char* login;
        bool unique;
    } cases[] = {
        {"admin", false}, {" ADMIN ", false}, {"\xCE\xCF\xC5\xD0", false},  // "ОПЕР"
        {"admin2", true}, {"ad min", true},
    };
    // Blanks are cut only at the ends: " ADMIN " is taken, while "ad min" keeps its inner blank
    // and is a different login.
    for (const auto& c : cases)
        EXPECT_EQ(table.CheckUniqueLogin(c.login), c.unique) << c.login;
}

TEST_F(EmployeeTest, LastAdministrator)
{
    Add(1, "", "", "", "a", 1);
    Add(2, "", "", "", "b", 1, 1);  // a deleted administrator does not count
    Add(3, "", "", "", "c");
    // True when this employee is an administrator and no other live one is left. Employee 2 has
    // the right but is deleted, so 1 is the last.
    EXPECT_TRUE(table.CheckLastAdmin(1));
    EXPECT_FALSE(table.CheckLastAdmin(3)) << "not an administrator";
    // With a second live administrator neither of the two is the last any more.
    Add(4, "", "", "", "d", 1);
    EXPECT_FALSE(table.CheckLastAdmin(1));
    EXPECT_FALSE(table.CheckLastAdmin(4));
    EXPECT_EQ(ErrorOf([&] { table.CheckLastAdmin(9); }), U("Несуществующий сотрудник 9"));
}

TEST_F(EmployeeTest, EmptinessIgnoresTheSystemUserAndDeletedEmployees)
{
    EXPECT_TRUE(table.IsEmpty());
    // The row with code -1 is the system user. It is live but does not count, and employee 5 is
    // deleted, so the table is still empty until 6 is added.
    Add(-1, "", "", "", "system");
    Add(5, "", "", "", "gone", 0, 1);
    EXPECT_TRUE(table.IsEmpty());
    Add(6, "", "", "", "oper");
    EXPECT_FALSE(table.IsEmpty());
}

TEST_F(EmployeeTest, LookupsAndLists)
{
    // The deleted row has a title and a login, so it would show up in the lists and lookups below
    // if the flag were not checked.
    Add(1, "", "", "", "gone", 0, 1)->TITLE = "T";
    Add(3, "B", "A", "C", "Oper")->TITLE = "\xCE\xEF\xE5\xF0\xE0\xF2\xEE\xF0";  // "Оператор"
    Add(2, "", "", "", "admin")->TITLE = "";
    Add(4, "D", "", "", "oper2")->TITLE = "\xCE\xEF\xE5\xF0\xE0\xF2\xEE\xF0";
    // The search is exact in case, unlike the uniqueness check and the sign-in, and 0 stands for
    // "not found".
    EXPECT_EQ(table.GetCodeByLogin(QStringLiteral("Oper")), 3);
    EXPECT_EQ(table.GetCodeByLogin(QStringLiteral("oper")), 0) << "exact";
    EXPECT_EQ(table.GetCodeByLogin(QStringLiteral("gone")), 0) << "deleted";
    // The name is compared as GetName builds it, with all parts joined.
    EXPECT_EQ(table.GetCodeByName(QStringLiteral("B A C")), 3);
    EXPECT_EQ(table.GetCodeByName(QStringLiteral("b a c")), 0);

    TStringList list;
    list.Add(QStringLiteral("stale"));
    table.GetTitles(&list);
    // Nothing is merged: an empty title gives an item with empty text, and two employees with the
    // same title give two items, each with its own code.
    EXPECT_EQ(Items(list), U("=2|Оператор=3|Оператор=4"));
    table.GetLogins(&list);
    EXPECT_EQ(Items(list), QStringLiteral("admin=2|Oper=3|oper2=4"));
    // Employee 2 has no name, so the login appears in its place, as in GetName.
    table.GetNamesList(&list);
    EXPECT_EQ(Items(list), QStringLiteral("admin=2|B A C=3|D=4"));
    EXPECT_EQ(list.UpdateCount(), 0);
}

TEST_F(EmployeeTest, AuthenticationTakesTheUpperCaseDigest)
{
    // The row holds the password itself and the caller passes its MD5 digest in hex, so the stored
    // text is hashed for the comparison.
    Add(5, "", "", "", "Admin")->PASSWORD = "123456";
    Add(6, "", "", "", "other", 0, 1)->PASSWORD = "123456";
    const QString digest = QStringLiteral("E10ADC3949BA59ABBE56E057F20F883E");
    // The login ignores case but the digest does not: the same digits in lower case are refused
    // with 0.
    EXPECT_EQ(table.AuthEmpl(QStringLiteral("aDMIN"), digest), 5);
    EXPECT_EQ(table.AuthEmpl(QStringLiteral("admin"), digest.toLower()), 0);
    // Login and password both match here, so only the deleted flag refuses it.
    EXPECT_EQ(table.AuthEmpl(QStringLiteral("other"), digest), 0) << "deleted";
}

TEST_F(EmployeeTest, CardWithTheTitleInBracketsOrBefore)
{
    TEmployee* e = Add(3, "\xCF\xE5\xF2\xF0\xEE\xE2", "\xC8\xE2\xE0\xED", "", "p");  // Петров Иван
    e->TITLE = "\xCE\xEF\xE5\xF0\xE0\xF2\xEE\xF0";                                   // Оператор
    e->PHONE = "4951234567";
    // With true the title follows the name in brackets and its first letter is lowered. With false
    // it comes first, keeps its capital and ends with a colon. Only the name style is bold, so the
    // bold tags surround the name alone.
    EXPECT_EQ(table.GetMainInfo(3, true),
              U("<b><COLOR=6>Петров Иван</b><COLOR=5> (<color=5>оператор)<COLOR=Black>, "
                "<COLOR=4>(495)123-4567<COLOR=Black>"));
    EXPECT_EQ(table.GetMainInfo(3, false), U("<COLOR=5>Оператор: <b><COLOR=6>Петров Иван</b><COLOR=Black>, "
                                             "<COLOR=4>(495)123-4567<COLOR=Black>"));

    // No title, and a phone that does not format: the name alone.
    e->TITLE.clear();
    // Three digits cannot be formatted as a phone, so the number and the comma before it are both
    // left out; only the closing colour tags remain.
    e->PHONE = "123";
    EXPECT_EQ(table.GetMainInfo(3, true), U("<b><COLOR=6>Петров Иван</b><COLOR=Black><COLOR=Black>"));

    // Record text is never markup.
    e->TITLE = "<b>x";
    // The "<" of the title is replaced by the quote character, so "<b>" shows as text and does not
    // turn the rest of the card bold.
    const QString card = table.GetMainInfo(3, false);
    EXPECT_TRUE(card.startsWith(QStringLiteral("<COLOR=5>") + QChar(TagQuoteChar) + QStringLiteral("b>x: ")))
        << card.toStdString();
}

// The password goes to the server and nowhere else: a block that carries one is read without it.
TEST_F(EmployeeTest, PasswordInABlockIsSkipped)
{
    // Numbers are little-endian: FC 08 is 0x08FC = 2300. After the field code comes a type byte: 1
    // for a four-byte integer, 4 for a string with a four-byte length before its characters. The
    // password stands before the login, so the reader has to step over it correctly to find the
    // rest.
    const std::vector<uint8_t> block = {
        0x01, 0x00, 0x00, 0x00,                          // one record
        0x17, 0x04, 0x00,                                // table 23, 4 entries
        0xFC, 0x08, 0x01, 0x05, 0x00, 0x00, 0x00,        // 2300 key 5
        0x03, 0x09, 0x04, 0x02, 0x00, 0x00, 0x00, 'p', 'w',  // 2307 PASSWORD "pw"
        0x02, 0x09, 0x04, 0x02, 0x00, 0x00, 0x00, 'l', 'g',  // 2306 LOGIN "lg"
        0x04, 0x09, 0x01, 0x01, 0x00, 0x00, 0x00,        // 2308 ADMINACCESS 1
    };
    TChangeList changes;
    // The whole block is consumed, 4 + 3 + 7 + 9 + 9 + 7 = 39 bytes: the password's length is
    // honoured though its text is dropped.
    EXPECT_EQ(table.BufToTable(TBufCursor(block.data(), block.size()), &changes), block.size());
    const TEmployee* e = table.GetRecSafe(5);
    EXPECT_EQ(e->PASSWORD, "");
    EXPECT_EQ(e->LOGIN, "lg");
    EXPECT_EQ(e->ADMINACCESS, 1);
    ASSERT_EQ(changes.size(), 1u);

    // Wiping the stored record's password, and a code the table does not hold.
    table.GetRecSafe(5)->PASSWORD = "secret";
    table.ClearPassword(5);
    EXPECT_EQ(table.GetRecSafe(5)->PASSWORD, "");
    // An unknown code is passed over without an error.
    table.ClearPassword(99);
}

} // namespace
