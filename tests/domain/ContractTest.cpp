// Contract queries, the contract card, its slave blocks and copies.
#include "domain/Contract.h"
#include "domain/Vehicle.h"
#include "platform/DateTime.h"
#include "EntityTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using entitytest::ErrorOf;
using entitytest::U;

// These tests cover finding contracts, the marked-up card text, the exchange of slave tables as
// byte blocks and the copying of records. A contract owns its own people and address tables, and
// the person whose status includes psContracted is the signer named on the card. Card colours come
// from a global style table, which SetUp fills and TearDown clears. Contract records rely on slave
// definitions held by a vehicle table, so one is created before any contract.
class ContractTest : public ::testing::Test {
protected:
    void SetUp() override { entitytest::SetCardStyles(); }
    void TearDown() override { TStyleTable::Clear(); }
    TContract* Add(int code, const char* number, int deleted = 0)
    {
        auto* c = static_cast<TContract*>(table.AddNewRec(code));
        c->CONTRACT_NUMBER = number;
        c->Deleted = deleted;
        return c;
    }
    static TPeople* AddPerson(TContract* c, int code, const char* last, int status, int deleted = 0)
    {
        auto* p = static_cast<TPeople*>(c->PEOPLE->AddNewRec(code));
        p->LAST_NAME = last;
        p->STATUS = status;
        p->Deleted = deleted;
        return p;
    }

    // Members are built in this order and destroyed in reverse, so the definitions outlive the
    // contracts.
    TTblVehicle vehicles;  // holds the shared slave definitions
    TTblContract table;
};

TEST_F(ContractTest, SystemContractIsNeverHandedOut)
{
    // Code -1 is the system contract. It exists for CheckContractExist, but the card refuses it,
    // and the code list and the search by number pass over it.
    Add(-1, "0");
    Add(2, "N-2");
    Add(3, "N-3", 1);
    EXPECT_EQ(ErrorOf([&] { table.GetMainInfo(-1); }), U("Попытка обращения к системному договору"));
    EXPECT_EQ(ErrorOf([&] { table.GetMainInfo(9); }), U("Несуществующий договор 9"));
    // The 77 must disappear, because GetCodes replaces the contents of the vector.
    TCodes codes = {77};
    // The flag decides whether deleted contracts are listed: true gives 2 and 3, false gives 2.
    table.GetCodes(&codes, true);
    EXPECT_EQ(codes, (TCodes{2, 3}));
    table.GetCodes(&codes, false);
    EXPECT_EQ(codes, (TCodes{2}));
    EXPECT_EQ(table.FindByNumber(QStringLiteral("0")), nullptr);
    EXPECT_TRUE(table.CheckContractExist(-1));
    EXPECT_TRUE(table.CheckContractExist(2));
    // A deleted contract counts as not existing here, although its record is still in the table.
    EXPECT_FALSE(table.CheckContractExist(3));
    EXPECT_FALSE(table.CheckContractExist(4));
}

TEST_F(ContractTest, FindByNumberIsExactAndSkipsDeleted)
{
    Add(2, "\xDF\xD0-1", 1);  // "ЯР-1", deleted
    Add(5, "\xDF\xD0-1");
    Add(6, "ab");
    // Records 2 and 5 share the number; 2 is deleted, so 5 is the answer.
    EXPECT_EQ(table.FindByNumber(U("ЯР-1")), table.GetRecSafe(5));
    // The comparison is exact: letter case and a trailing blank both prevent a match, unlike the
    // name checks for workstations.
    EXPECT_EQ(table.FindByNumber(U("яр-1")), nullptr);
    EXPECT_EQ(table.FindByNumber(QStringLiteral("AB")), nullptr);
    EXPECT_EQ(table.FindByNumber(QStringLiteral("ab ")), nullptr);
    table.Records.emplace(7, new TRec(7));
    table.Records.at(5)->Deleted = 1;
    // The search for "x" finds no match in 2, 5 and 6 and so arrives at record 7, which is no
    // contract.
    EXPECT_EQ(ErrorOf([&] { table.FindByNumber(QStringLiteral("x")); }), U("Несуществующий договор 7"));
}

TEST_F(ContractTest, CardNamesTheClientDatesPhonesAndSigner)
{
    TContract* c = Add(1, "N-1");
    c->COMPANY_NAME = "\xCE\xCE\xCE \xD0\xEE\xEC\xE0\xF8\xEA\xE0";  // "ООО Ромашка"
    c->DATE_DEAL = EncodeDate(2024, 1, 15);
    // Whole numbers are days in a TDateTime, so 0.75 adds 18 hours; the card must still say 01 фев
    // 2024.
    c->DATE_START = EncodeDate(2024, 2, 1) + 0.75;  // the time of day is not shown
    c->PHONE = "4951234567";
    AddPerson(c, 4, "Driver", psDriver);
    AddPerson(c, 8, "\xCA\xF3\xE7\xED\xE5\xF6\xEE\xE2", psContracted);  // "Кузнецов"
    const QString head = U("Договор с <COLOR=1>ООО Ромашка<COLOR=2> №N-1<COLOR=Black> от <COLOR=3>15 янв 2024"
                           "<COLOR=Black> (вступил в силу с <COLOR=3>01 фев 2024<COLOR=Black>)");
    // Ten phone digits are shown as (495)123-4567, and the signer's name is bold after the status
    // text.
    EXPECT_EQ(table.GetMainInfo(1),
              head + U(", <COLOR=4>(495)123-4567\n<COLOR=5>Заключивший договор: <b><COLOR=6>Кузнецов</b>"
                       "<COLOR=Black><COLOR=Black>"));
    // The result is the signer's code; person 4 comes first but is just a driver.
    EXPECT_EQ(table.GetContracted(c), 8);
    EXPECT_EQ(table.GetContractedInfo(c, false), U("Кузнецов"));

    // A phone that does not format leaves no ", "; a deleted signer still signed.
    c->PHONE = "12";
    c->PEOPLE->GetRecSafe(8)->Deleted = 1;
    // The status is a set of bits, and the card lists the name of each one that is set, the owner
    // first.
    c->PEOPLE->GetRecSafe(8)->STATUS = psContracted | psOwner;
    EXPECT_EQ(table.GetMainInfo(1),
              head + U("\n<COLOR=5>Владелец, Заключивший договор: <b><COLOR=6>Кузнецов</b>"
                       "<COLOR=Black><COLOR=Black>"));

    // Nobody signed.
    c->PEOPLE->Clear();
    // With no signer the label stays, but "Не указан" follows in plain black without the bold
    // marks.
    EXPECT_EQ(table.GetMainInfo(1), head + U("\n<COLOR=5>Заключивший договор: <COLOR=Black>Не указан"));
    EXPECT_EQ(table.GetContractedInfo(c, false), U("Не указан"));
    EXPECT_EQ(table.GetContracted(c), 0);
    // The cast picks the form that takes a record; a null record gives a text instead of an error.
    EXPECT_EQ(table.GetMainInfo(static_cast<const TContract*>(nullptr)), U("Отсутствует"));
}

TEST_F(ContractTest, CardQuotesRecordText)
{
    TContract* c = Add(1, "<i>");
    c->COMPANY_NAME = "<b>";
    const QString card = table.GetMainInfo(1);
    // The card uses bold marks of its own around a signer's name. Nobody signed this contract, so
    // a "<b>" in the text could come only from the company name.
    EXPECT_FALSE(card.contains(QStringLiteral("<b>"))) << card.toStdString();
    EXPECT_FALSE(card.contains(QStringLiteral("<i>"))) << card.toStdString();
}

TEST_F(ContractTest, SlaveBlocksUpsertAndMarkTheirChange)
{
    TContract* c = Add(1, "N");
    AddPerson(c, 4, "Old", psOwner);
    AddPerson(c, 6, "Stays", 0);

    // A people block with person 4 changed and person 9 new, written by a second contract.
    TTblContract other;
    // The other table is empty, so this is a blank contract with code 1, owned by the test, that
    // serves to hold the people to be sent.
    std::unique_ptr<TContract> source(other.CreateRecInstance(1));
    AddPerson(source.get(), 4, "New", psContracted);
    AddPerson(source.get(), 9, "Added", psDriver);
    TStream block;
    // The return value is the number of records written, here persons 4 and 9.
    ASSERT_EQ(source->PEOPLE->TableToStream(&block, foMain), 2);

    int32_t changes = 0;
    // The cursor gets a raw pointer and a length, so the bytes are kept in a named vector for all
    // the reads below.
    const std::vector<uint8_t> bytes = block.Bytes();
    // The result is the number of bytes consumed, and here the whole block must be used up.
    EXPECT_EQ(table.BufToSlaveTable(TBufCursor(bytes.data(), bytes.size()), c, 2251, &changes), bytes.size());
    EXPECT_EQ(changes, foPeople);
    // Person 4 is overwritten, 9 is added, and 6, which the block does not mention, stays: three
    // records.
    ASSERT_EQ(c->PEOPLE->Records.size(), 3u);
    EXPECT_EQ(c->PEOPLE->GetRecSafe(4)->LAST_NAME, "New");
    EXPECT_EQ(c->PEOPLE->GetRecSafe(6)->LAST_NAME, "Stays");
    EXPECT_TRUE(c->ADDRESS->Records.empty());

    // The people block in an address field is refused by the address table's reader.
    EXPECT_EQ(ErrorOf([&] { table.BufToSlaveTable(TBufCursor(bytes.data(), bytes.size()), c, 2250, &changes); }),
              U("Код таблицы не совпадает"));
    EXPECT_EQ(ErrorOf([&] { table.BufToSlaveTable(TBufCursor(bytes.data(), bytes.size()), c, 2252, nullptr); }),
              U("Неизвестный тип подтаблицы 2252"));
    // The record's class is checked before the block is read into it, so a plain TRec is refused
    // by its code.
    TRec notAContract(3);
    EXPECT_EQ(ErrorOf([&] { table.BufToSlaveTable(TBufCursor(bytes.data(), bytes.size()), &notAContract, 2251,
                                                  nullptr); }),
              U("Несуществующий договор 3"));
    TStream out;
    const TFldDef& people = table.TblInfo->GetFldDefById(2251);
    // Copying a real definition and changing the id alone ensures that the id is what causes the
    // refusal.
    TFldDef unknown = people;
    unknown.Id = 2252;
    EXPECT_EQ(ErrorOf([&] { table.SlaveTblToStream(c, &out, unknown, nullptr, rtAll); }),
              U("Неизвестный тип подтаблицы 2252"));
    EXPECT_FALSE(table.SlaveTblToStream(c, &out, table.TblInfo->GetFldDefById(2250), nullptr, rtAll))
        << "an empty address table writes nothing";
}

TEST_F(ContractTest, CopiesAreIndependentDownToTheSlaveTables)
{
    TContract* c = Add(5, "N-5");
    c->INFO = "info";
    AddPerson(c, 4, "P", psContracted);
    static_cast<TAddressRec*>(c->ADDRESS->AddNewRec(2))->ALTER_ADR = "A";

    // This copy brings its own people and address tables, filled from those of contract 5.
    std::unique_ptr<TContract> copy(table.CreateRecInstance(5));
    TContract edit;
    // The copy is copied once more, so the edits below must reach neither the first copy nor the
    // stored contract.
    edit.CopyFrom(copy.get());
    edit.PEOPLE->GetRecSafe(4)->LAST_NAME = "changed";
    edit.ADDRESS->AddNewRec(3);
    EXPECT_EQ(edit.Code, 5);
    EXPECT_EQ(edit.INFO, "info");
    EXPECT_EQ(copy->PEOPLE->GetRecSafe(4)->LAST_NAME, "P");
    EXPECT_EQ(c->PEOPLE->GetRecSafe(4)->LAST_NAME, "P");
    // Address 3 was added to the edited copy, so the stored contract still has just address 2.
    EXPECT_EQ(c->ADDRESS->Records.size(), 1u);
    EXPECT_EQ(edit.ADDRESS->GetRecSafe(2)->ALTER_ADR, "A");

    // A code the table does not hold gives a blank contract with that code; code 0 is refused.
    std::unique_ptr<TContract> fresh(table.CreateRecInstance(-50));
    EXPECT_EQ(fresh->Code, -50);
    EXPECT_TRUE(fresh->PEOPLE->Records.empty());
    EXPECT_EQ(ErrorOf([&] { table.CreateRecInstance(0); }),
              U("Не задан первичный ключ при создании TContract"));
}

TEST(ContractDefaults, BothDatesAreTheCurrentTimeInUtc)
{
    TTblVehicle vehicles;
    // The clock is read before and after the constructor, so the check needs no tolerance for the
    // time the test takes.
    const TDateTime before = NowUTC();
    TContract c;
    const TDateTime after = NowUTC();
    EXPECT_GE(c.DATE_DEAL, before);
    EXPECT_LE(c.DATE_START, after);
    EXPECT_EQ(c.Code, 0);
    EXPECT_EQ(c.CODE_ADDRESS, 0);
}

} // namespace
