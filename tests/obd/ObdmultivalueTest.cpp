/*
 * Checks the decoders that hold several doubles under one code: fuel trims, catalyst temperatures,
 * oxygen sensors and a set of four maximums. For the first three, the number of bytes given
 * decides Count, and Count in turn decides whether names carry a bank or sensor number. Each test
 * decodes a value, then compares names, units and texts by index and the bytes given back. They
 * also fix what an index beyond the given values shows, which differs between the decoders.
 */
#include "obd/Obdmultivalue.h"

#include "ObdBytes.h"

#include <gtest/gtest.h>

// The trim decoder holds one, two or four values. Eight doubles are cut to four, and 15 bytes make
// one value, as the 7 bytes left over are not a whole double.
TEST(ObdTermFuelTrim, CountFollowsTheBytesGiven)
{
    struct {
        TBytes bytes;
        int count;
        const char* name0;
        // Index 3 is named even where Count is 1. An odd index means the long-term trim and an
        // even one the short-term trim; the bank, index / 2 + 1, is added only with four values.
        const char* name3;
    } const cases[] = {
        {LeDoubles({-2.3}), 1, "Топливный баланс в коротком цикле", "Топливный баланс в длинном цикле"},
        {LeDoubles({-2.3, 4.7}), 2, "Топливный баланс в коротком цикле", "Топливный баланс в длинном цикле"},
        {LeDoubles({-2.3, 4.7, 0.8, -1.6}), 4, "Топливный баланс в коротком цикле банка 1",
         "Топливный баланс в длинном цикле банка 2"},
        {LeDoubles({-2.3, 4.7, 0.8, -1.6, 9, 9, 9, 9}), 4, "Топливный баланс в коротком цикле банка 1",
         "Топливный баланс в длинном цикле банка 2"},
        {TBytes(15, 0), 1, "Топливный баланс в коротком цикле", "Топливный баланс в длинном цикле"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        auto trim = Decode(0x10006, c.bytes);
        EXPECT_EQ(trim->Count, c.count);
        // Stays 1 whatever Count is, so a caller that goes by GetValueCount() shows only the first
        // trim.
        EXPECT_EQ(trim->GetValueCount(), 1);
        EXPECT_EQ(trim->GetValueSize(), 8 * c.count);
        EXPECT_EQ(trim->GetName(0), QString::fromUtf8(c.name0));
        EXPECT_EQ(trim->GetName(3), QString::fromUtf8(c.name3));
        EXPECT_EQ(Unit(*trim, 2), "%");
        // Only whole values that were kept come back: 8 of the 15 bytes, 32 of the 64.
        TBytes kept(c.bytes.begin(), c.bytes.begin() + 8 * c.count);
        EXPECT_EQ(BinaryOf(*trim), kept);
    }
    auto four = Decode(0x10006, LeDoubles({-2.3, 4.7, 0.8, -1.6}));
    EXPECT_EQ(four->GetName(1), "Топливный баланс в длинном цикле банка 1");
    EXPECT_EQ(four->GetName(2), "Топливный баланс в коротком цикле банка 2");
    EXPECT_EQ(four->GetText(0), "-2.3");
    EXPECT_EQ(four->GetText(3), "-1.6");
    // Past Count the trim text is empty, not zero.
    EXPECT_EQ(four->GetText(4), "");
    EXPECT_EQ(std::unique_ptr<TOBDParam>(CreateOBDParam(0x10006))->GetText(0), "");
}

// Banks alternate here: the bank is index % 2 + 1 and the sensor index / 2 + 1, so index 2 of
// three is bank 1, sensor 2. One value has no number in its name, and two have only the bank.
TEST(ObdTempCatalyst, NamesByBankAndSensor)
{
    struct {
        int values;
        int index;
        const char* name;
    } const cases[] = {
        {1, 0, "Температура катализатора"},
        {2, 0, "Температура катализатора банк 1"},
        {2, 1, "Температура катализатора банк 2"},
        {3, 2, "Температура катализатора банк 1 датчик 2"},
        {4, 1, "Температура катализатора банк 2 датчик 1"},
        {4, 3, "Температура катализатора банк 2 датчик 2"},
    };
    for (const auto& c : cases) {
        TBytes bytes = LeDoubles({412.3, 398.0, 351.25, 340.0});
        // Keeps the first c.values doubles; the buffer only shrinks here.
        bytes.resize(8 * c.values);
        auto cat = Decode(0x1003C, bytes);
        EXPECT_EQ(cat->Count, c.values);
        EXPECT_EQ(cat->GetName(c.index), QString::fromUtf8(c.name)) << c.values << " " << c.index;
        EXPECT_EQ(Unit(*cat, c.index), "град");
    }
    auto cat = Decode(0x1003C, LeDoubles({412.3, 398.0, 351.26}));
    EXPECT_EQ(cat->GetText(0), "412.3");
    EXPECT_EQ(cat->GetText(2), "351.3");
    // The fourth value was not given, yet it shows as zero, unlike a trim past its Count.
    EXPECT_EQ(cat->GetText(3), "0.0");
}

// Each sensor takes two places, voltage at 2 * n and trim at 2 * n + 1, with n from 0. The sensor
// number appears in the names only when there is more than one sensor.
TEST(ObdOxSensStat, PairsPerSensor)
{
    auto one = Decode(0x10014, LeDoubles({0.455, -3.9}));
    EXPECT_EQ(one->Count, 1);
    EXPECT_EQ(one->GetValueCount(), 2);
    EXPECT_EQ(one->GetValueSize(), 16);
    EXPECT_EQ(one->GetName(0), "Напряжение датчика кислорода");
    EXPECT_EQ(one->GetName(1), "Отсечка датчика кислорода");
    EXPECT_EQ(Unit(*one, 0), "В");
    EXPECT_EQ(Unit(*one, 1), "%");
    EXPECT_EQ(one->GetText(0), "0.4550");
    EXPECT_EQ(one->GetText(1), "-3.9");

    auto two = Decode(0x10014, LeDoubles({0.455, -3.9, 0.8, 1.5}));
    EXPECT_EQ(two->Count, 2);
    EXPECT_EQ(two->GetName(0), "Напряжение датчика кислорода 1");
    EXPECT_EQ(two->GetName(1), "Отсечка датчика кислорода 1");
    EXPECT_EQ(two->GetName(2), "Напряжение датчика кислорода 2");
    EXPECT_EQ(two->GetText(3), "1.5");
    EXPECT_EQ(BinaryOf(*two), LeDoubles({0.455, -3.9, 0.8, 1.5}));

    // At most the 64 bytes of a stored value: four sensors.
    TBytes many;
    // Ten pairs are 160 bytes, well over what the decoder keeps.
    for (int i = 0; i < 10; ++i) {
        TBytes pair = LeDoubles({0.1 * i, 1.0 * i});
        many.insert(many.end(), pair.begin(), pair.end());
    }
    auto four = Decode(0x10014, many);
    EXPECT_EQ(four->Count, 4);
    EXPECT_EQ(BinaryOf(*four), TBytes(many.begin(), many.begin() + 64));
    // Index 8 would be the voltage of a fifth sensor: it was not given and shows as zero. Index 16
    // is past the last place and gives an empty text.
    EXPECT_EQ(four->GetText(8), "0.0000");
    EXPECT_EQ(four->GetText(16), "");

    // The current texts belong to the wide-range sensors of PIDs 34 to 3B.
    TOBDOxSensStat current;
    // The mask covers the 32 PIDs after 0x20, with the highest bit for 0x21. Bit 12 is 31 - 12 =
    // 19 places further on: 0x21 + 19 = 0x34.
    current.SetSupported(0x01, 0x20, 1u << 12);  // PID 34 only
    // Fatal, because the name and unit below depend on the PID.
    ASSERT_EQ(current.Pid, 0x34);
    EXPECT_EQ(current.GetName(0), "Ток датчика кислорода");
    EXPECT_EQ(Unit(current, 0), "мА");
}

// Here the number of values is fixed at four and does not follow the bytes.
TEST(ObdMaxValRVCP, FourNamedValues)
{
    auto max = Decode(0x1004F, LeDoubles({1.5, 1.2, 20.0, 2550.0}));
    EXPECT_EQ(max->GetValueCount(), 4);
    EXPECT_EQ(max->GetValueSize(), 32);
    const char* names[] = {"Макс значение лямбда", "Макс. напряжение датчика кислорода",
                           "Макс. ток датчика кислорода", "Макс давление во впускном коллекторе", ""};
    const char* units[] = {"", "В", "мА", "кПа", ""};
    const char* texts[] = {"1.5", "1.2", "20.0", "2550.0", ""};
    // Runs one past the last value, where name, unit and text must all be empty.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(max->GetName(i), QString::fromUtf8(names[i])) << i;
        EXPECT_EQ(Unit(*max, i), QString::fromUtf8(units[i])) << i;
        EXPECT_EQ(max->GetText(i), texts[i]) << i;
    }
    EXPECT_EQ(BinaryOf(*max), LeDoubles({1.5, 1.2, 20.0, 2550.0}));

    // Shorter than four values: the values not given are 0, not whatever follows the bytes.
    auto two = Decode(0x1004F, LeDoubles({1.5, 1.2}));
    EXPECT_EQ(two->GetText(1), "1.2");
    EXPECT_EQ(two->GetText(2), "0.0");
    EXPECT_EQ(two->GetText(3), "0.0");
    // Before any bytes are set the text is empty, while a value missing from a short block is
    // "0.0".
    EXPECT_EQ(std::unique_ptr<TOBDParam>(CreateOBDParam(0x1004F))->GetText(0), "");
}
