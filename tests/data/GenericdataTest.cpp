// The table registry and the client tables' own operations.
#include "DataFixture.h"

#include "support/Errors.h"

namespace {

using GenericDataTest = DataFixture;

// These tests check that table ids lead to the client tables the container made, and that each
// table is reachable both as TTbl and as IClient. The fixture builds the container before each
// test and releases it afterwards, so the static table pointers are valid just inside a test body.
// Records come about in two ways with different ownership: GetClientRec and the slave helpers put
// them into a table, while CreateNewRec hands a loose record to the caller. Refusals are compared
// by their message text.
TEST_F(GenericDataTest, GetTableFindsTheNineAndRefusesEveryOtherId)
{
    // The array is filled inside the test because the static pointers are set by the fixture's
    // SetUp.
    const std::pair<TTblId, TTbl*> known[] = {
        {tiVehicle, TGenericData::TblVehicle},       {tiComputer, TGenericData::TblComputer},
        {tiEmployee, TGenericData::TblEmployee},     {tiContract, TGenericData::TblContract},
        {tiAutoMark, TGenericData::TblDAutoMark},    {tiAutoModel, TGenericData::TblDAutoModel},
        {tiDeviceType, TGenericData::TblDDeviceType}, {tiEventType, TGenericData::TblDEventType},
        {tiOtherInfo, TGenericData::TblDOtherInfo}};
    for (const auto& [id, table] : known) {
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(TGenericData::GetTable(id), table);
        EXPECT_EQ(table->GetTblId(), id);
        // The IClient side is not visible through a TTbl pointer, so a cast at run time is needed
        // to reach it.
        EXPECT_NE(dynamic_cast<IClient*>(table), nullptr) << id;
    }
    // Any other value, 0 and 255 included, must raise with its decimal number instead of returning
    // null.
    for (int id : {0, 4, 30, 31, 40, 41, 42, 100, 255})
        EXPECT_EQ(MessageOf([id] { TGenericData::GetTable(TTblId(id)); }),
                  QStringLiteral("Неизвестная таблица ") + QString::number(id));
}

TEST_F(GenericDataTest, GetClientRecFindsCreatesOrRefuses)
{
    auto* client = dynamic_cast<IClient*>(TGenericData::TblContract);
    // Without permission to create, a missing code is an error and not a null result.
    EXPECT_EQ(MessageOf([&] { client->GetClientRec(5, false); }), QStringLiteral("Запись не существует 5"));
    TRec* made = client->GetClientRec(5, true);
    ASSERT_NE(dynamic_cast<TContract*>(made), nullptr);
    EXPECT_EQ(made->Code, 5);
    EXPECT_EQ(TGenericData::TblContract->GetRec(5), made);
    EXPECT_EQ(client->GetClientRec(5, false), made);
    // Permission to create does not replace a record that exists: the same pointer comes back and
    // the table still holds one record.
    EXPECT_EQ(client->GetClientRec(5, true), made);
    EXPECT_EQ(TGenericData::TblContract->Records.size(), 1u);

    // An interface that is not part of a table.
    struct TLoose : IClient {};
    TLoose loose;
    // TLoose inherits GetClientRec but has no table behind it, so there is nowhere to look up or
    // create the record.
    EXPECT_EQ(MessageOf([&] { loose.GetClientRec(1, true); }), QStringLiteral("Недопустимый тип таблицы"));
}

TEST_F(GenericDataTest, CreateNewRecLeavesTheTableAlone)
{
    auto* computers = static_cast<TCTblComputer*>(TGenericData::TblComputer);
    // The caller owns the result, so it goes into a unique_ptr. For a code not in the table the
    // record is blank but already carries that code.
    std::unique_ptr<TComputer> blank(computers->CreateNewRec(-50));
    EXPECT_EQ(blank->Code, -50);
    EXPECT_TRUE(blank->NAME.empty());
    EXPECT_TRUE(computers->Records.empty());

    auto* stored = static_cast<TComputer*>(computers->AddNewRec(3));
    stored->NAME = "ARM1";
    // For a stored code the result is a separate copy with the stored field values, so it can be
    // edited without touching the table.
    std::unique_ptr<TComputer> copy(computers->CreateNewRec(3));
    EXPECT_NE(copy.get(), stored);
    EXPECT_EQ(copy->NAME, "ARM1");
    EXPECT_EQ(computers->Records.size(), 1u);

    auto* employees = static_cast<TCTblEmployee*>(TGenericData::TblEmployee);
    std::unique_ptr<TEmployee> operatorRec(employees->CreateNewRec(-50));
    EXPECT_EQ(operatorRec->Code, -50);
    // Key 0 is refused. The delete takes effect only if no exception comes, and then keeps the
    // unexpected record from leaking.
    EXPECT_EQ(MessageOf([&] { delete employees->CreateNewRec(0); }),
              QStringLiteral("Не задан первичный ключ при создании TEmployee"));
}

TEST_F(GenericDataTest, PeopleAndAddressesGoToTheirOwnerOnly)
{
    auto* v1 = static_cast<TVehicle*>(TGenericData::TblVehicle->AddNewRec(1));
    auto* v2 = static_cast<TVehicle*>(TGenericData::TblVehicle->AddNewRec(2));
    // The helper is static and is told the owner, because people live in the slave table of one
    // vehicle and not in the vehicle table.
    TPeople* person = TCTblVehicle::AddNewPeopleRec(v1, 70);
    EXPECT_EQ(person->Code, 70);
    EXPECT_EQ(v1->GetTblPeople()->GetRec(70), person);
    EXPECT_TRUE(v2->GetTblPeople()->Records.empty());
    EXPECT_TRUE(v1->GetTblAddress()->Records.empty());
    EXPECT_EQ(TCTblVehicle::AddNewAddressRec(v2, 71)->Code, 71);
    EXPECT_TRUE(v1->GetTblAddress()->Records.empty());
    // The code must be unique within the owner's slave table; a second 70 for the same vehicle
    // raises.
    EXPECT_EQ(MessageOf([&] { TCTblVehicle::AddNewPeopleRec(v1, 70); }),
              QStringLiteral("Record with code 70 already exists"));

    auto* contract = static_cast<TContract*>(TGenericData::TblContract->AddNewRec(9));
    TPeople* client = TCTblContract::AddNewPeopleRec(contract, 80);
    EXPECT_EQ(contract->GetTblPeople()->GetRec(80), client);
    TAddressRec* address = TCTblContract::AddNewAddressRec(contract, 81);
    EXPECT_EQ(contract->GetTblAddress()->GetRec(81), address);
    EXPECT_EQ(MessageOf([&] { TCTblContract::AddNewAddressRec(contract, 81); }),
              QStringLiteral("Record with code 81 already exists"));
}

TEST_F(GenericDataTest, DeletingThroughTheInterfaceDeletesTheWholeTable)
{
    // The vehicle table owns the slave definitions every vehicle shares; a leak or a double free
    // shows under the sanitizers.
    IClient* client = new TCTblDAutoMark;
    // The table gets a record so that its destructor has something to free.
    client->GetClientRec(4, true);
    // The pointer has the interface type, so the language requires a virtual destructor in IClient
    // for the table part and its records to go too.
    delete client;
}

} // namespace
