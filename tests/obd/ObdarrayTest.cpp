/*
 * Checks the static registry of OBD decoders and, through it, each decoder the registry holds.
 * Init() fills OBDMap from the factory, GetFirst() and GetNext() walk it in ascending code order,
 * and DeInit() empties it. The map and its one cursor, Current, are shared by everything in the
 * process, so walks cannot be nested and every fixture test ends with DeInit(). The registry
 * entries only supply codes and value kinds; values are decoded in separate objects. The fuel type
 * list is tested apart from the registry, with a string list that records its update bracket.
 */
#include "obd/Obdarray.h"

#include "ObdBytes.h"
#include "platform/Strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class ObdArray : public ::testing::Test {
protected:
    // The registry is static and would outlive the test; entries left in it would break the test
    // that expects an empty one.
    void TearDown() override { TOBDArray::DeInit(); }
};

// Moves the shared cursor to the end, so it must not be called in the middle of another walk.
std::vector<unsigned> WalkCodes()
{
    std::vector<unsigned> codes;
    for (TOBDParam* p = TOBDArray::GetFirst(); p; p = TOBDArray::GetNext())
        codes.push_back(p->GetCode());
    return codes;
}

// A value of the parameter's own kind, in its stored form.
TBytes SampleValue(const TOBDParam& param, unsigned code)
{
    // Kind 3 is stored as UTF-16 text, kind 0 as a 32-bit integer and the rest as doubles. Code
    // 0x1000C, were it text, would give "T1000c" and a closing zero, 14 bytes.
    switch (param.GetValueKind()) {
    case 3: return Utf16(QString("T%1").arg(code, 0, 16));
    case 0: return Le32(3);
    default: break;
    }
    // Two pairs, which the decoder takes as two oxygen sensors.
    if (code == 0x10014)
        return LeDoubles({0.45, -1.5, 0.8, 2.5});
    if (code == 0x10006 || code == 0x1003C || code == 0x1004F)
        return LeDoubles({1.5, -2.5, 3.5, 40.25});
    // The low byte makes the values differ between neighbouring codes, and .25 is exact in binary:
    // 0x1000C gives 12.25.
    return LeDoubles({(code & 0xFF) + 0.25});
}

} // namespace

// Walking must give null both before the first Init() and after DeInit(), when the cursor has no
// entry to stand on.
TEST_F(ObdArray, EmptyRegistryWalksToNothing)
{
    EXPECT_EQ(TOBDArray::GetFirst(), nullptr);
    EXPECT_EQ(TOBDArray::GetNext(), nullptr);
    TOBDArray::Init();
    TOBDArray::DeInit();
    EXPECT_TRUE(TOBDArray::OBDMap.empty());
    EXPECT_EQ(TOBDArray::GetFirst(), nullptr);
    EXPECT_EQ(TOBDArray::GetNext(), nullptr);
}

TEST_F(ObdArray, InitKeepsTheObjectsTheFactoryMakes)
{
    TOBDArray::Init();
    ASSERT_FALSE(TOBDArray::OBDMap.empty());
    EXPECT_EQ(TOBDArray::Current, TOBDArray::OBDMap.begin());

    const std::vector<unsigned> codes = WalkCodes();
    EXPECT_EQ(codes.size(), 50u);
    EXPECT_EQ(codes.front(), 0x10001u);
    EXPECT_EQ(codes.back(), 0xFF0101u);
    for (size_t i = 1; i < codes.size(); ++i)
        EXPECT_LT(codes[i - 1], codes[i]);
    // The end of the walk is stable: asking again neither wraps round to the first entry nor runs
    // past the last.
    EXPECT_EQ(TOBDArray::GetNext(), nullptr);
    EXPECT_EQ(TOBDArray::GetNext(), nullptr);

    // Codes the registry lists but the factory does not make leave no entry.
    for (unsigned code : {0x10047u, 0x10053u, 0x10087u, 0x50101u, 0x90008u})
        EXPECT_EQ(TOBDArray::OBDMap.count(code), 0u) << std::hex << code;
    for (const auto& [code, param] : TOBDArray::OBDMap) {
        EXPECT_EQ(param->GetCode(), code);
        // Entries are made without a value, so they stay invalid until bytes are set.
        EXPECT_FALSE(param->Valid);
    }
}

TEST_F(ObdArray, AddItemReplacesAndIgnoresUnknownCodes)
{
    TOBDArray::AddItem(0x1000C);
    TOBDParam* first = TOBDArray::OBDMap.at(0x1000C).get();
    TOBDArray::AddItem(0x1000C);
    TOBDArray::AddItem(0x10047);
    ASSERT_EQ(TOBDArray::OBDMap.size(), 1u);
    // The old pointer is only compared, not followed: the map owned that object and released it
    // when the entry was replaced.
    EXPECT_NE(TOBDArray::OBDMap.at(0x1000C).get(), first);
    EXPECT_EQ(WalkCodes(), std::vector<unsigned>{0x1000Cu});
}

// Every code of the registry decodes a value of its own size, gives it back byte for byte, and a
// second decoder fed those bytes shows the same texts.
TEST_F(ObdArray, EveryRegisteredCodeRoundTrips)
{
    TOBDArray::Init();
    for (TOBDParam* entry = TOBDArray::GetFirst(); entry; entry = TOBDArray::GetNext()) {
        const unsigned code = entry->GetCode();
        SCOPED_TRACE(testing::Message() << std::hex << code);
        const TBytes value = SampleValue(*entry, code);
        auto first = Decode(code, value);
        // Fatal, because the lines below dereference the decoder.
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->Valid);
        EXPECT_EQ(first->GetValueSize(), static_cast<int>(value.size()));
        const TBytes back = BinaryOf(*first);
        EXPECT_EQ(back, value);
        auto second = Decode(code, back);
        EXPECT_EQ(second->GetValueCount(), first->GetValueCount());
        // trims and catalysts show Count values under one name, oxygen sensors two per sensor
        const int shown = code == 0x10014                     ? 2 * first->Count
                          : code == 0x10006 || code == 0x1003C ? first->Count
                                                               : first->GetValueCount();
        // With these samples 0x10014 holds two sensors and shows 2 * 2 = 4 texts, while a trim
        // shows 4 although its GetValueCount() is 1.
        for (int i = 0; i < shown; ++i) {
            EXPECT_EQ(second->GetText(i), first->GetText(i)) << i;
            EXPECT_EQ(second->GetName(i), first->GetName(i)) << i;
        }
        EXPECT_FALSE(first->GetName(0).isEmpty());
        EXPECT_FALSE(first->GetText(first->GetValueCount() == 6 ? 4 : 0).isEmpty());
    }
}

namespace {

// Records what the fill does inside its update bracket.
class TRecordingStrings : public TStrings {
public:
    void Clear() override
    {
        // Taken before the base class clears, so it tells whether the bracket was already open at
        // that moment.
        clearedInUpdate = UpdateCount() > 0;
        TStrings::Clear();
    }
    int AddObject(const UnicodeString& text, intptr_t object) override
    {
        // Sticky: a single line added outside the bracket is remembered even if later ones are
        // inside it.
        addedOutsideUpdate |= UpdateCount() == 0;
        return TStrings::AddObject(text, object);
    }
    bool clearedInUpdate = false;
    bool addedOutsideUpdate = false;
};

} // namespace

TEST(ObdFuelTypes, FillReplacesTheListWithTheFuelTypes)
{
    TRecordingStrings list;
    list.AddObject("старое", 77);
    list.AddObject("ещё", 78);
    // The two old lines above were added with no bracket open and set the flag, so it is reset
    // before the fill.
    list.addedOutsideUpdate = false;
    FillFuelTypes(&list);

    // 23 and not 25: the old lines must be gone.
    ASSERT_EQ(list.Count(), 23);
    EXPECT_TRUE(list.clearedInUpdate);
    EXPECT_FALSE(list.addedOutsideUpdate);
    EXPECT_EQ(list.UpdateCount(), 0);
    EXPECT_EQ(list.Strings(0), "Неизвестно");
    EXPECT_EQ(list.Objects(0), 0);
    EXPECT_EQ(list.Strings(1), "Бензин");
    EXPECT_EQ(list.Strings(4), "Дизель");
    EXPECT_EQ(list.Strings(22), "Гибрид с регенерацией");
    // The object of a line is the fuel type's number and equals its index, so the order of the
    // list is part of the contract.
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(list.Objects(i), i);
}

// Whatever follows the given bytes in a stored block (filler, an older value) is never read:
// a value cut short decodes the same over a filler of 0xFF as over zeros, for every code.
TEST_F(ObdArray, NoCodeReadsPastTheBytesItIsGiven)
{
    TOBDArray::Init();
    for (TOBDParam* entry = TOBDArray::GetFirst(); entry; entry = TOBDArray::GetNext()) {
        const unsigned code = entry->GetCode();
        const TBytes value = SampleValue(*entry, code);
        for (int size = 0; size <= 64; ++size) {
            SCOPED_TRACE(testing::Message() << std::hex << code << std::dec << " size " << size);
            uint8_t overFiller[64], overZeros[64];
            std::memset(overFiller, 0xFF, sizeof overFiller);
            std::memset(overZeros, 0, sizeof overZeros);
            // Both buffers agree in the first size bytes and differ after them. For a double cut
            // to size 4, bytes 0 to 3 match, while bytes 4 to 7 are 0xFF in one and 0 in the
            // other. Sizes beyond the sample are padded with zeros in both.
            for (size_t i = 0; i < static_cast<size_t>(size); ++i)
                overFiller[i] = overZeros[i] = i < value.size() ? value[i] : 0;
            std::unique_ptr<TOBDParam> a(CreateOBDParam(code)), b(CreateOBDParam(code));
            a->SetBinary(overFiller, size);
            b->SetBinary(overZeros, size);
            // Comparing two decoders needs no expected text per code: any byte read past size
            // would make them differ.
            ASSERT_EQ(BinaryOf(*a), BinaryOf(*b));
            ASSERT_EQ(a->GetText(0), b->GetText(0));
        }
    }
}
