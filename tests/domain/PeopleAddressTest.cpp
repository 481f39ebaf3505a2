// Role texts, person cards and address texts.
#include "common/StyleTable.h"
#include "domain/Address.h"
#include "domain/People.h"
#include "domain/Vehicle.h"
#include "platform/Cp1251.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Text fields of the records hold CP1251 bytes, so Cyrillic literals are converted before they are
// assigned. Plain ASCII is the same in both encodings and is assigned directly.
AnsiString Cp(const char* utf8) { return ToCp1251(QString::fromUtf8(utf8)); }

TEST(PeopleStatus, TextsOfTheRoleBits)
{
    // Bit 1 is the owner, 2 the driver and 4 the contract holder. The driver is named before the
    // owner, so 3 does not follow the bit order. An unknown bit is reported only when no known one
    // is set: 8 gives the error text, while 12 is read as 4.
    const std::pair<TPeopleStatus, const char*> cases[] = {
        {0, "Отсутствует"},
        {1, "Владелец"},
        {3, "Водитель, Владелец"},
        {7, "Водитель, Владелец, Заключивший договор"},
        {8, "Неизвестный код TPeopleStatus: 8"},
        {12, "Заключивший договор"},
    };
    for (auto [status, text] : cases)
        EXPECT_EQ(GetPeopleStatusText(status), QString::fromUtf8(text)) << status;
    QStringList list{"old"};
    FillPeopleStatusList(&list);
    // The old entry is gone, and this list does follow the bit order.
    EXPECT_EQ(list, (QStringList{"Владелец", "Водитель", "Заключивший договор"}));
}

class PeopleTest : public ::testing::Test {
protected:
    // Each style has its own colour, so the number in a COLOR tag tells which one was applied.
    void SetUp() override
    {
        TTextStyle title;
        title.TextColor = 128;
        TTextStyle name;
        name.TextColor = 255;
        name.Font.Set(fsBold, true);
        TTextStyle phone;
        phone.TextColor = 32768;
        phone.Font.Set(fsItalic, true);
        TStyleTable::Set("csColTitle", title);
        TStyleTable::Set("csColName", name);
        TStyleTable::Set("csColPhone", phone);
    }
    // The style table is shared by the whole process, so styles left in it would reach later
    // tests.
    void TearDown() override { TStyleTable::Clear(); }

    TPeople* Add(int32_t code, const char* first, const char* last, TPeopleStatus status = 0)
    {
        auto* p = static_cast<TPeople*>(people.AddNewRec(code));
        p->FIRST_NAME = Cp(first);
        p->LAST_NAME = Cp(last);
        p->STATUS = status;
        return p;
    }

    // Declared before people, whose constructor takes a table definition from TTblVehicle.
    TTblVehicle vehicles;
    TTblPeople people{TTblVehicle::PeopleTblInfo};
};

TEST_F(PeopleTest, CardOfANameWithoutRolesNoteOrPhones)
{
    // Without a role there is no title part at all. The colour goes back to Black after the name
    // and once more at the end of the card.
    EXPECT_EQ(people.GetMainInfo(Add(1, "Иван", "Петров")),
              "<b><COLOR=255>Петров Иван</b><COLOR=Black><COLOR=Black>");
    EXPECT_EQ(people.GetMainInfo(nullptr), "Неизвестно");
}

TEST_F(PeopleTest, RecordTextIsQuotedBeforeItIsStyled)
{
    TPeople* p = Add(1, "<b>Вася</b>", "Пупкин", 2);
    p->INFO = Cp("<i>VIP</i>");
    // This is 0xE000 plus 0x3C, the code of "<". Only the opening bracket is replaced, which is
    // enough to keep record text from being read as a tag; the ">" stays.
    const QString q(QChar(0xE03C));
    EXPECT_EQ(people.GetMainInfo(p),
              "<COLOR=128>Водитель: <b><COLOR=255>Пупкин " + q + "b>Вася" + q + "/b></b><COLOR=Black> ("
                  + q + "i>VIP" + q + "/i>)<COLOR=Black>");
}

TEST_F(PeopleTest, OnlyPhonesThatFormatAreShown)
{
    TPeople* p = Add(1, "Иван", "Петров", 1);
    p->MOBILE_PHONE = "12345";          // too short: left out without notice
    // The literal holds one backslash, which separates the number from the extension 12.
    p->WORK_PHONE = "4852301001\\12";
    EXPECT_EQ(people.GetMainInfo(p), "<COLOR=128>Владелец: <b><COLOR=255>Петров Иван</b><COLOR=Black>, "
                                     "<i><COLOR=32768>(485)230-1001 доб 12</i><COLOR=Black>");
}

TEST_F(PeopleTest, ListsLeaveOutDeletedPeople)
{
    Add(3, "В", "В");
    Add(1, "А", "А", 4);
    Add(2, "Б", "Б")->Deleted = 1;
    QStringList cards{"first line"};
    // Cards are added after what the list already holds, in order of code and not of creation: 1,
    // then 3.
    people.GetMainInfoList(&cards);
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0], "first line");
    EXPECT_TRUE(cards[1].contains("А А"));
    EXPECT_TRUE(cards[2].contains("В В"));
    TCodes codes{99};
    // Unlike the card list, the set is emptied first, so 99 disappears. The second argument
    // decides whether deleted people are included.
    people.GetCodes(&codes, false);
    EXPECT_EQ(codes, (TCodes{1, 3}));
    people.GetCodes(&codes, true);
    EXPECT_EQ(codes, (TCodes{1, 2, 3}));
    EXPECT_EQ(people.GetStatus(1), 4);
}

class AddressTest : public ::testing::Test {
protected:
    TAddressRec* Add(int32_t code)
    {
        return static_cast<TAddressRec*>(addresses.AddNewRec(code));
    }
    TTblVehicle vehicles;
    TTblAddress addresses{TTblVehicle::AddressTblInfo};
};

TEST_F(AddressTest, TextsOfClassifierAndFreeTextAddresses)
{
    TAddressRec* a = Add(1);
    a->BOX_NUMBER = "5";
    a->LOCK_CODE = Cp("12К");
    // House, porch and floor are empty at this point, and empty parts leave neither a label nor a
    // comma.
    EXPECT_EQ(addresses.GetAddrString(1, "Ярославль, ул. Советская"),
              "Ярославль, ул. Советская, кв. 5, домофон 12К");
    a->BUILDING_NUMBER = "17";
    a->PORCH = "2";
    a->FLOOR_NUM = "3";
    a->LOCK_CODE = "12";
    EXPECT_EQ(addresses.GetAddrString(1, "ул. Советская"),
              "ул. Советская, дом 17, кв. 5, подъезд 2, этаж 3, домофон 12");
    // Without a street text the whole address is unknown, even though house and flat are filled
    // in.
    EXPECT_EQ(addresses.GetAddrString(1, ""), "Неизвестно");
    EXPECT_EQ(addresses.GetExtAddrString(1), "п-д 2, этаж 3, код 12");
    a->PORCH.clear();
    a->LOCK_CODE.clear();
    EXPECT_EQ(addresses.GetExtAddrString(1), "этаж 3");
    EXPECT_FALSE(addresses.IsAlterAddr(1));

    // The free text replaces the address built from parts and is trimmed at both ends. The extra
    // text becomes empty as well, although the floor is still 3.
    a->ALTER_ADR = Cp("  Тутаев, у моста\t");
    EXPECT_EQ(addresses.GetAddrString(1, ""), "Тутаев, у моста");
    EXPECT_EQ(addresses.GetExtAddrString(1), "");
    EXPECT_TRUE(addresses.IsAlterAddr(1));
    EXPECT_THROW(addresses.GetAddrString(2, ""), Exception);
}

TEST_F(AddressTest, StreetCodesIncludeZeroAndDeletedAddresses)
{
    Add(1)->STREET_KLADR = 7600000100012300LL;
    // This record keeps the default street code 0 and is deleted, yet its code is collected. Users
    // of the set must be ready for a 0 that names no street.
    Add(2)->Deleted = 1;
    TKladrCodes codes;
    addresses.CollectKladrAdresses(&codes);
    EXPECT_EQ(codes, (TKladrCodes{0, 7600000100012300LL}));
}

} // namespace
