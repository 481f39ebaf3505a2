// The demo OBD values, read with the client's own decoders.
#include "TsDemoObd.h"

#include "obd/Obdarray.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

// The unique_ptr makes this type movable but not copyable, so it enters the map through std::move.
struct TDecoded {
    std::unique_ptr<TOBDParam> param;
    std::string stored;  // the value bytes, as many as the digit count says
};

// Builds a parameter from each row and keys it by code. Failed expectations here mark the calling
// test as failed without stopping it, so the map may lack a row whose code is unknown.
std::map<unsigned, TDecoded> DecodeRows(int32_t vehicle, TDateTime time)
{
    std::map<unsigned, TDecoded> out;
    for (const TTsRecord& row : TsDemoObdRows(vehicle, time)) {
        EXPECT_EQ(row.table, tsTObd);
        EXPECT_DOUBLE_EQ(row.Find(tsFObdTime)->d, time);
        const unsigned code = static_cast<unsigned>(row.Find(4203)->i);
        const std::string& block = row.Find(4204)->s;
        EXPECT_EQ(block.size(), 65u);
        // The first byte counts digits, two to a value byte: 34 digits mean the 17 bytes after it.
        // The rest of the 65-byte block is left out.
        const int digits = static_cast<uint8_t>(block[0]);
        EXPECT_EQ(digits % 2, 0) << std::hex << code;
        TDecoded d{std::unique_ptr<TOBDParam>(CreateOBDParam(code)), block.substr(1, (digits + 1) / 2)};
        EXPECT_TRUE(d.param) << std::hex << code;
        // EXPECT_TRUE only records the failure, so a null parameter has to be skipped before
        // SetBinary is called on it.
        if (!d.param)
            continue;
        d.param->SetBinary(d.stored.data(), static_cast<int>(d.stored.size()));
        EXPECT_TRUE(out.emplace(code, std::move(d)).second) << "twice: " << std::hex << code;
    }
    return out;
}

QString Text(const std::map<unsigned, TDecoded>& values, unsigned code, int index = 0)
{
    // at() throws for a code that was not decoded, which fails the test instead of showing an
    // empty text.
    return values.at(code).param->GetText(index);
}

} // namespace

TEST(TsDemoObd, EveryDecodedParameterInItsStoredForm)
{
    const TDateTime time = EncodeDate(2024, 1, 1) + 9.0 / 24;
    const auto values = DecodeRows(42, time);

    TOBDArray::Init();
    std::set<unsigned> registered;
    // The codes are copied into a set, so the comparison after DeInit needs nothing from the
    // array.
    for (TOBDParam* p = TOBDArray::GetFirst(); p; p = TOBDArray::GetNext())
        registered.insert(p->GetCode());
    TOBDArray::DeInit();
    std::set<unsigned> demo;
    for (const auto& [code, d] : values)
        demo.insert(code);
    // Equality works both ways: a registered parameter without a demo value fails, and so does a
    // demo code that is not registered.
    EXPECT_EQ(demo, registered);

    for (const auto& [code, d] : values) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        // The stored bytes are exactly the value: nothing cut, no filler taken in.
        ASSERT_EQ(d.param->GetValueSize(), static_cast<int>(d.stored.size()));
        // GetBinary gets a bare pointer, so the buffer must have its full size beforehand; the
        // ASSERT above ends the test if the sizes differ.
        std::string back(d.stored.size(), '\0');
        d.param->GetBinary(back.data());
        EXPECT_EQ(back, d.stored);
    }

    EXPECT_EQ(Text(values, 0x90002), "XTA21099000000042");
    EXPECT_EQ(Text(values, 0xFF0002), "ISO 15765-4 (CAN 11/500)");
    EXPECT_EQ(Text(values, 0xFF0003), "ELM327 v1.5");
    EXPECT_EQ(Text(values, 0x10005), "90");
    EXPECT_EQ(Text(values, 0x1001C), "EOBD");
    EXPECT_EQ(Text(values, 0x10051), "Бензин");
    EXPECT_EQ(Text(values, 0x10001, 5), "Нет");
    EXPECT_EQ(Text(values, 0x10001, 1), "Катализатор, Испарительная система, Датчик кислорода");
    EXPECT_EQ(Text(values, 0x10001, 2), "Пропуск зажигания, Топливная система, Комплексный компонент");
    EXPECT_EQ(Text(values, 0x10002), "");
    EXPECT_EQ(values.at(0x10006).param->Count, 4);
    EXPECT_EQ(values.at(0x10014).param->Count, 2);
    // The blank after the last sensor belongs to the expected text.
    EXPECT_EQ(Text(values, 0x10013), "B1S1 B2S1 ");
    EXPECT_FALSE(Text(values, 0x1000C).isEmpty());

    // Vehicle 43 has a stored fault with the lamp on, and runs on diesel.
    const auto truck = DecodeRows(43, time);
    EXPECT_EQ(Text(truck, 0x10002), "Ошибка 0133");
    EXPECT_EQ(Text(truck, 0x10001, 4), "1");
    EXPECT_EQ(Text(truck, 0x10001, 5), "Горит");
    EXPECT_EQ(Text(truck, 0x10051), "Дизель");
}

TEST(TsDemoObd, FuelCounterGrowsWithTime)
{
    const TDateTime start = EncodeDate(2024, 1, 1) + 8.0 / 24;
    auto litres = [](int32_t vehicle, TDateTime time) {
        double v = 0;
        auto values = DecodeRows(vehicle, time);
        values.at(0xFF0101).param->GetBinary(&v);
        return v;
    };
    const double at8 = litres(42, start);
    const double at10 = litres(42, start + 2.0 / 24);
    // Two hours add 15, that is 7.5 an hour; the tolerance absorbs the rounding of day fractions.
    EXPECT_NEAR(at10 - at8, 15.0, 1e-6);
    EXPECT_NE(litres(43, start), at8);
}
