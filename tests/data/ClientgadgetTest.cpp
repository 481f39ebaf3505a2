// Model names from the dictionaries and address lines through the classifier, with its failures.
#include "DbfFiles.h"
#include "FakeHosts.h"

#include "data/Clientgadget.h"
#include "domain/Address.h"
#include "domain/Dictionary.h"
#include "domain/Kladr.h"
#include "link/MsgHandle.h"
#include "platform/Cp1251.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

// These tests run GetAutoModelText and GetAddressText over small dictionary tables and KLADR files
// written to a folder. The functions take no dictionaries as arguments, so SetUp registers the
// fixture's tables as sources and TearDown withdraws them before those members are destroyed.
// Failures travel two ways: the model function lets its exception out, where Error turns it into
// text, while the address function returns a fallback line and hands the exception to Handle.
// Handle appends the message to g_handled, which the address tests compare or expect to be empty.
QStringList g_handled;
// A null exception is recorded as text, so an unexpected null call shows up in the comparison
// instead of crashing the test.
void Handle(const Exception* e) { g_handled << (e ? e->Message() : QStringLiteral("<null>")); }
void Save(const Exception*) {}

// The marker for no error makes a missing failure show as an ordinary text mismatch. Exceptions of
// other types pass through and fail the test by themselves.
QString Error(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// The literals here are UTF-8 while the record fields hold code page 1251 bytes, so text has to
// pass through here before it is stored.
AnsiString Cp(const char* utf8) { return ToCp1251(QString::fromUtf8(utf8)); }

class ClientgadgetDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is global and outlives each fixture object, so messages of an earlier test must
        // be dropped.
        g_handled.clear();
        SetExceptionHandlers(&Handle, &Save);
        AddDict(marks, 1, "ВАЗ");
        AddModel(10, 1, "2107");
        // An empty model name is a valid entry: its text is the make alone, with no separator
        // after it.
        AddModel(11, 1, "");
        AddModel(12, 7, "Призрак");  // its make is missing
        folder.Write("KLADR.DBF", KladrDbf(TKladrFile::Cities, {
            {"7600000100000", "Ярославль", "г", "150999", false}}));
        // The first eleven digits of a street code repeat those of its city, here 76000001000. An
        // address stores the code without the last two digits: 76000001000012300 becomes
        // 760000010000123.
        folder.Write("STREET.DBF", KladrDbf(TKladrFile::Streets, {
            {"76000001000012300", "Советская", "ул", "150000", false},
            {"76000001000045600", "Московский", "пр-кт", "", false}}));
        kladr.SetFolder(folder.Path());
        SetClientGadgetSources({&marks, &models, &kladr});
    }
    void TearDown() override
    {
        SetClientGadgetSources({});
        SetExceptionHandlers(nullptr, nullptr);
    }
    void AddDict(TDictTbl& tbl, int32_t code, const char* value)
    {
        static_cast<TDictRec*>(tbl.AddNewRec(code))->VALUE = Cp(value);
    }
    // The record is created through the dictionary helper and then fetched again as the model type
    // to link it to its make. The make is not checked, which is what lets model 12 point at
    // nothing.
    void AddModel(int32_t code, int32_t mark, const char* value)
    {
        AddDict(models, code, value);
        static_cast<TDAutoModel*>(models.GetRec(code))->CODE_AUTO_MARK = mark;
    }
    TAddressRec* AddAddress(int32_t code, int64_t street, const char* building, const char* flat,
                            const char* freeText)
    {
        auto* a = static_cast<TAddressRec*>(addresses.AddNewRec(code));
        a->STREET_KLADR = street;
        a->BUILDING_NUMBER = Cp(building);
        a->BOX_NUMBER = Cp(flat);
        a->ALTER_ADR = Cp(freeText);
        return a;
    }

    TTblDAutoMark marks;
    TTblDAutoModel models;
    TTblAddressInfo addressInfo;
    // The address table is built with a pointer to addressInfo, so addressInfo has to be declared
    // first.
    TTblAddress addresses{&addressInfo};
    TDbfFolder folder;
    TTblDKladr kladr;
    TFakeProgress progress;
};

TEST_F(ClientgadgetDataTest, ModelText)
{
    EXPECT_EQ(GetAutoModelText(10, QStringLiteral(" ")), QString::fromUtf8("ВАЗ 2107"));
    EXPECT_EQ(GetAutoModelText(11, QStringLiteral(" ")), QString::fromUtf8("ВАЗ"));
    // Code 0 means no model was chosen and gives a text, unlike an unknown code such as 99, which
    // raises.
    EXPECT_EQ(GetAutoModelText(0, QStringLiteral(" ")), QString::fromUtf8("Неизвестная модель"));
    // The separator also replaces the blank inside the fallback text.
    EXPECT_EQ(GetAutoModelText(0, QStringLiteral("/")), QString::fromUtf8("Неизвестная/модель"));
    EXPECT_EQ(Error([] { GetAutoModelText(99, QStringLiteral(" ")); }),
              QString::fromUtf8("Несуществующая модель автомобиля 99"));
    // Model 12 is found, so the message names the missing make 7 and not the model.
    EXPECT_EQ(Error([] { GetAutoModelText(12, QStringLiteral(" ")); }),
              QString::fromUtf8("Несуществующая марка автомобиля 7"));
}

TEST_F(ClientgadgetDataTest, AddressLines)
{
    AddAddress(1, 760000010000123LL, "17", "3", "");
    AddAddress(2, 760000010000456LL, "104", "", "");
    AddAddress(3, 0, "5", "", "  у моста  ");
    // With no street the free text is the whole line, trimmed at both ends; building 5 does not
    // appear in it.
    AddAddress(4, 0, "", "", "");

    EXPECT_EQ(GetAddressText(&addresses, 1, true),
              QString::fromUtf8("150000 г Ярославль, ул Советская, дом 17, кв. 3"));
    EXPECT_EQ(GetAddressText(&addresses, 1, false),
              QString::fromUtf8("г Ярославль, ул Советская, дом 17, кв. 3"));
    // The city has index 150999, but it does not stand in for the street's empty one, so the line
    // starts with the city.
    EXPECT_EQ(GetAddressText(&addresses, 2, true),  // the street has no postal index
              QString::fromUtf8("г Ярославль, пр-кт Московский, дом 104"));
    EXPECT_EQ(GetAddressText(&addresses, 3, true), QString::fromUtf8("у моста"));
    EXPECT_EQ(GetAddressText(&addresses, 4, true), QString::fromUtf8("Неизвестно"));
    EXPECT_TRUE(g_handled.isEmpty());
    EXPECT_EQ(progress.Shown.back(), QString::fromUtf8("Получение адреса..."));
    EXPECT_FALSE(progress.visible);

    progress.Shown.clear();
    // Code 0 is answered before any work starts: no progress is shown and no failure is reported.
    EXPECT_EQ(GetAddressText(&addresses, 0, true), QString::fromUtf8("Нет адреса"));
    EXPECT_TRUE(progress.Shown.isEmpty());
    EXPECT_TRUE(g_handled.isEmpty());
}

TEST_F(ClientgadgetDataTest, FailuresGiveNoAddressAndReachTheHandler)
{
    AddAddress(1, 760000010000123LL, "17", "", "");
    // This street is well formed but absent from STREET.DBF, so the record is found and the street
    // lookup fails.
    AddAddress(2, 760000010000999LL, "1", "", "");

    EXPECT_EQ(GetAddressText(&addresses, 5, true), QString::fromUtf8("Нет адреса"));
    EXPECT_EQ(GetAddressText(&addresses, 2, true), QString::fromUtf8("Нет адреса"));
    EXPECT_EQ(g_handled, (QStringList{"Несуществующий адрес 5", "Улица с кодом 760000010000999 не найдена."}));

    // Without a street file the classifier's read raises; the line is "Нет адреса", nothing crashes.
    g_handled.clear();
    TTblDKladr empty;
    TDbfFolder none;
    empty.SetFolder(none.Path());
    SetClientGadgetSources({&marks, &models, &empty});
    EXPECT_EQ(GetAddressText(&addresses, 1, true), QString::fromUtf8("Нет адреса"));
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(g_handled.size(), 1);
    EXPECT_TRUE(g_handled[0].contains(QStringLiteral("KLADR.DBF"))) << g_handled[0].toStdString();
    // The progress display must be closed on the failing path as well.
    EXPECT_FALSE(progress.visible);
}

} // namespace
