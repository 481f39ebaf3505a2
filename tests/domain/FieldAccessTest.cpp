// Field access by id over the real schema: types, size limits, copies, and the three error texts.
#include "domain/Address.h"
#include "domain/Computer.h"
#include "domain/Vehicle.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Passes only if f raises an Exception with exactly this text.
void ExpectError(const std::function<void()>& f, const QString& text)
{
    EXPECT_EQ(MessageOf(f), text);
}

// The tables serve only as field definitions here: the two records are never added to them, since
// field access works on whatever record it is given.
class FieldAccessTest : public ::testing::Test {
protected:
    TTblVehicle vehicles_;
    TTblComputer computers_;
    TVehicle vehicle_;
    TComputer computer_;
};

TEST_F(FieldAccessTest, ReadsAndWritesEachTypeThroughItsMember)
{
    // Link fields and plain integers share one accessor. Each write is checked on the member
    // itself and then read back by id, so an id tied to the wrong member would show.
    vehicles_.SetFldInt(&vehicle_, 2008, 17);             // link field
    vehicles_.SetFldInt(&vehicle_, 2014, 3);              // int field
    vehicles_.SetFldDateTime(&vehicle_, 2009, 45000.25);
    vehicles_.SetFldStr(&vehicle_, 2012, QStringLiteral("А123ВС76"));
    EXPECT_EQ(vehicle_.CODE_CONTRACT, 17);
    EXPECT_EQ(vehicle_.FUEL_TYPE, 3);
    EXPECT_EQ(vehicle_.DATE_REGISTRATION, 45000.25);
    // Text is stored in cp1251, one byte per letter. The literal is split after each escape
    // because the digits that follow would otherwise be read as part of the hex number.
    EXPECT_EQ(vehicle_.AUTO_REG_NUMBER, AnsiString("\xC0" "123\xC2\xD1" "76"));
    EXPECT_EQ(vehicles_.GetFldInt(&vehicle_, 2008), 17);
    EXPECT_EQ(vehicles_.GetFldStr(&vehicle_, 2012), QStringLiteral("А123ВС76"));
    EXPECT_EQ(vehicles_.GetFldDateTime(&vehicle_, 2009), 45000.25);
    // A new record has key 0, and the key is read by id like any other integer.
    EXPECT_EQ(vehicles_.GetFldInt(&vehicle_, 2000), 0);   // the key, through the base record

    TTblAddress addresses(TTblVehicle::AddressTblInfo);
    TAddressRec address;
    // The value does not fit into 32 bits, so a cut anywhere on the way in or out would change it.
    addresses.SetFldInt64(&address, 3101, 7600000100000120LL);
    EXPECT_EQ(address.STREET_KLADR, 7600000100000120LL);
    EXPECT_EQ(addresses.GetFldInt64(&address, 3101), 7600000100000120LL);
}

TEST_F(FieldAccessTest, CodeSetIsACopyUntilStoredBack)
{
    vehicle_.CODE_COMPUTER = {3, 7};
    // The getter returns the set by value: adding 9 changes only the copy, and the record keeps
    // {3, 7} until the set is stored.
    TCodes codes = vehicles_.GetFldCodeSet(&vehicle_, 2050);
    codes.insert(9);
    EXPECT_EQ(vehicle_.CODE_COMPUTER, (TCodes{3, 7}));
    vehicles_.SetFldCodeSet(&vehicle_, 2050, codes);
    EXPECT_EQ(vehicle_.CODE_COMPUTER, (TCodes{3, 7, 9}));
    // An empty set replaces the old one; it does not mean "leave as it is".
    vehicles_.SetFldCodeSet(&vehicle_, 2050, {});
    EXPECT_TRUE(vehicle_.CODE_COMPUTER.empty());
}

TEST_F(FieldAccessTest, SizeLimitIsInclusiveAndCountsStoredCharacters)
{
    EXPECT_EQ(computers_.GetFldStrSize(2101), 20);
    // Twenty Cyrillic letters are 40 bytes in UTF-8 but 20 in cp1251, so they fit the limit of 20
    // exactly.
    computers_.SetFldStr(&computer_, 2101, QString(20, QChar(u'Ж')));
    EXPECT_EQ(computer_.NAME, AnsiString(20, '\xC6'));
    // One character more raises before anything is written; the text is not cut to fit, and the
    // old name stays.
    ExpectError([&] { computers_.SetFldStr(&computer_, 2101, QString(21, QChar(u'x'))); },
                QStringLiteral("Превышена длина строки. Максимальная длина 20"));
    EXPECT_EQ(computer_.NAME, AnsiString(20, '\xC6'));
    // A character beyond the BMP is stored as one "?", so 19 of them and one more letter still fit.
    const QString wide = QString::fromUcs4(U"\U0001F600").repeated(19) + QStringLiteral("a");
    // In UTF-16 this is 19 * 2 + 1 = 39 units, which a check on the QString length would refuse.
    // Stored it is 19 + 1 = 20 characters.
    computers_.SetFldStr(&computer_, 2101, wide);
    EXPECT_EQ(computer_.NAME, AnsiString(19, '?') + "a");
}

TEST_F(FieldAccessTest, WrongTypeAndUnknownFieldTexts)
{
    TTblAddress addresses(TTblVehicle::AddressTblInfo);
    TAddressRec address;
    // Two different failures: a field of this table asked for through an accessor of another type,
    // and an id this table does not have. 2101 and 2012 both exist, but in each other's table, so
    // the search must stay within one table.
    const struct {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { addresses.GetFldInt(&address, 3108); }, "Недопустимый тип поля 3108"},       // double
        {[&] { vehicles_.GetFldStrSize(2009); }, "Недопустимый тип поля 2009"},              // date
        {[&] { vehicles_.GetFldStr(&vehicle_, 2008); }, "Недопустимый тип поля 2008"},
        {[&] { vehicles_.SetFldStr(&vehicle_, 2050, QString()); }, "Недопустимый тип поля 2050"},
        {[&] { vehicles_.GetFldInt64(&vehicle_, 2001); }, "Недопустимый тип поля 2001"},
        {[&] { vehicles_.SetFldDateTime(&vehicle_, 2012, 1.0); }, "Недопустимый тип поля 2012"},
        {[&] { vehicles_.GetFldCodeSet(&vehicle_, 2051); }, "Недопустимый тип поля 2051"},  // slave
        {[&] { vehicles_.SetFldInt(&vehicle_, 2101, 1); }, "Неизвестное поле 2101"},          // another table
        {[&] { computers_.GetFldStrSize(2012); }, "Неизвестное поле 2012"},
    };
    // Getters, setters and the size query all report with the same two texts, with the field id at
    // the end.
    for (const auto& c : cases)
        ExpectError(c.call, QString::fromUtf8(c.text));
}

} // namespace
