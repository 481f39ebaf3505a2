/*
 * Checks parameters whose value is a text stored as UTF-16. Decode reads the bytes into the
 * object, GetText shows them up to the first zero or the size limit, and BinaryOf writes them back
 * with a closing zero.
 */
#include "obd/Obdtext.h"

#include "ObdBytes.h"

#include <gtest/gtest.h>

// The classes share the same handling of the text and differ in the name they report; each has one
// value and no unit.
TEST(ObdText, NamesOfTheTextParameters)
{
    struct {
        unsigned code;
        const char* name;
    } const cases[] = {
        {0x90002, "VIN"},
        {0x90004, "Идентификатор калибровки"},
        {0x90006, "Идентификатор верификации калибровки"},
        {0x9000A, "Название контроллера"},
        {0xFF0002, "Протокол"},
        {0xFF0003, "Версия контроллера"},
    };
    for (const auto& c : cases) {
        auto param = Decode(c.code, Utf16("ЭБУ-1"));
        ASSERT_TRUE(param) << std::hex << c.code;
        EXPECT_EQ(param->GetName(0), QString::fromUtf8(c.name));
        EXPECT_EQ(param->GetText(0), "ЭБУ-1");
        EXPECT_EQ(Unit(*param), "");
        EXPECT_EQ(param->GetValueCount(), 1);
    }
}

TEST(ObdText, StoredTextAndItsLimits)
{
    struct {
        const char* what;
        // Utf16 adds a closing zero unless its second argument is false. The 40 letters take 80
        // bytes and are cut to 64, which leaves 32.
        TBytes bytes;
        const char* text;
    } const cases[] = {
        {"VIN", Utf16("XTA21099043576182"), "XTA21099043576182"},
        {"stops at the zero", Utf16(QString("AB") + QChar(0) + "CD", false), "AB"},
        {"no zero: size / 2 characters", Utf16("ABCDE", false), "ABCDE"},
        {"odd size drops the half character", TBytes{'A', 0, 'B', 0, 'C'}, "AB"},
        {"empty", TBytes{}, ""},
        {"at most the 64 value bytes", Utf16(QString(40, QChar(u'Ж'))), "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"},
    };
    for (const auto& c : cases) {
        auto vin = Decode(0x90002, c.bytes);
        EXPECT_TRUE(vin->Valid) << c.what;
        EXPECT_EQ(vin->GetText(0), QString::fromUtf8(c.text)) << c.what;
    }

    auto vin = Decode(0x90002, Utf16("XTA21099043576182"));
    // 17 characters and the closing zero, at two bytes each.
    EXPECT_EQ(vin->GetValueSize(), 36);
    EXPECT_EQ(BinaryOf(*vin), Utf16("XTA21099043576182"));
    std::unique_ptr<TOBDParam> fresh(CreateOBDParam(0x90002));
    EXPECT_EQ(fresh->GetText(0), "");
    // An empty text still stores its closing zero.
    EXPECT_EQ(BinaryOf(*fresh), (TBytes{0, 0}));
}
