/*
 * Checks the module that holds the colours, fonts and style sheets of the lists. Its styles are
 * fixed on construction, except that ChangeFontSize later takes the height of six of them from a
 * source function set for the whole class. While a module exists, its styles can also be read by
 * name from TStyleTable, and TextStyleFont turns a style into the font the tag builders use. The
 * source function is static, so it is cleared after each test.
 */
#include "common/StyleTable.h"
#include "common/Utilslib.h"
#include "ui/DmResource.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

namespace {

class DmResourceTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    // The source lambdas refer to a local height of the test, which is gone by the time the next
    // module would ask for it.
    void TearDown() override { TDMResources::SetFontHeightSource({}); }
};

TEST_F(DmResourceTest, RunTimeColoursReplaceTheDesign)
{
    TDMResources dm;
    // Colours are written blue, green, red from the high byte down, so 0x8B0000 further below is a
    // dark blue and not a dark red.
    EXPECT_EQ(dm.csBackProt.Color, 0xEBF5F5);
    EXPECT_EQ(dm.csBackList.Color, 0xF0F5EB);
    EXPECT_EQ(dm.csBackOther.Color, 0xEBF5F5);
    // System colours carry FF in the top byte. That does not fit a positive int32_t, so the
    // constant is written unsigned and cast.
    EXPECT_EQ(dm.csBackReport.Color, int32_t(0xFF000005u)); // clWindow
    EXPECT_EQ(dm.csTLContentProt.Color, dm.csBackProt.Color);
    EXPECT_EQ(dm.csTLContentList.Color, dm.csBackList.Color);
    EXPECT_EQ(dm.csTLInactive.Color, 0xE9E4D9);
    EXPECT_EQ(dm.csTLInactive.TextColor, int32_t(0xFF000008u));
    EXPECT_EQ(dm.csTLSelection.Color, int32_t(0xFF00000Du));
    EXPECT_EQ(dm.csTLSelection.TextColor, int32_t(0xFF00000Eu));
    EXPECT_EQ(dm.csColDate.TextColor, 0x004B96); // not the designed maroon
    EXPECT_EQ(dm.csColRegNum.TextColor, 0x8B0000);
    EXPECT_EQ(dm.csColParam.TextColor, 0x8B0000);
    EXPECT_EQ(dm.csColAddr.TextColor, 0x003300);
    EXPECT_EQ(dm.csColType.TextColor, 0xFF3DC5);
    EXPECT_EQ(dm.csColName.TextColor, 0xCC6600);
    EXPECT_EQ(dm.csColCode.TextColor, 0xA4A0A0);   // design values that stay
    EXPECT_EQ(dm.csColTitle.TextColor, 0x008000);
    EXPECT_EQ(dm.csColPhone.TextColor, 0x800000);
    EXPECT_EQ(dm.csColContract.TextColor, 0x808000);
    EXPECT_FALSE(dm.csColType.FontAssigned);
    EXPECT_TRUE(dm.csColRegNum.Font.bold());
    EXPECT_TRUE(dm.csTLHeader.Font.bold());
    EXPECT_EQ(dm.csTLHeader.FontHeight(), -11);
    // The lookup returns the member itself and not a copy, so a change made through the pointer is
    // a change to the module.
    EXPECT_EQ(dm.StyleByName("csColAddr"), &dm.csColAddr);
}

TEST_F(DmResourceTest, TextStylesFeedTheTagBuilders)
{
    TDMResources dm;
    const TFont reg = TextStyleFont(dm.csColRegNum);
    EXPECT_TRUE(reg.Has(fsBold));
    EXPECT_FALSE(reg.Has(fsItalic));
    EXPECT_EQ(reg.Color, 0x8B0000);
    // The tag carries the colour in decimal: 0x8B0000 is 139 * 65536 = 9109504. The bold tag comes
    // from the font passed along.
    EXPECT_EQ(FormatTagTextColor(dm.csColRegNum.TextColor, "A123BC", &reg), "<b><COLOR=9109504>A123BC</b>");
    // A style without a font still passes on its text colour; only the style flags stay empty.
    const TFont type = TextStyleFont(dm.csColType); // no font of its own
    EXPECT_EQ(type.Style, 0);
    EXPECT_EQ(type.Color, 0xFF3DC5);
}

TEST_F(DmResourceTest, StyleSheetsOfListsAndProtocols)
{
    TDMResources dm;
    EXPECT_EQ(dm.cxTLSList.Caption, "Список");
    EXPECT_EQ(dm.cxTLSProt.Caption, "Протокол");
    // The sheets point at the module's own styles, so they follow later changes to them and are
    // valid only as long as the module is.
    EXPECT_EQ(dm.cxTLSList.Background, &dm.csBackList);
    EXPECT_EQ(dm.cxTLSList.Content, &dm.csTLContentList);
    EXPECT_EQ(dm.cxTLSProt.Background, &dm.csBackProt);
    EXPECT_EQ(dm.cxTLSProt.Content, &dm.csTLContentProt);
    for (const TcxTreeListStyleSheet* s : {&dm.cxTLSList, &dm.cxTLSProt}) {
        EXPECT_EQ(s->Inactive, &dm.csTLInactive);
        EXPECT_EQ(s->Selection, &dm.csTLSelection);
        EXPECT_EQ(s->ColumnHeader, &dm.csTLHeader);
    }
    EXPECT_EQ(ListGridLineColor, 0xAFD7AA);
}

TEST_F(DmResourceTest, SixStylesFollowTheFontHeightSetting)
{
    {
        TDMResources dm; // no settings yet: design heights
        EXPECT_EQ(dm.csColMain.FontHeight(), -14);
    }
    int height = -14;
    TDMResources::SetFontHeightSource([&] { return std::optional<int>(height); });
    TDMResources dm;
    // Changing the variable alone does nothing to an existing module. The source is asked again in
    // ChangeFontSize.
    height = -18;
    dm.ChangeFontSize();
    for (const TcxStyle* s : {&dm.csColMain, &dm.csColCode, &dm.csColTitle, &dm.csColPhone, &dm.csColRegNum,
                              &dm.csColDate})
        EXPECT_EQ(s->FontHeight(), -18) << s->Name.toStdString();
    // These keep their designed height whatever the setting says, so a new style belongs in one of
    // the two groups on purpose.
    for (const TcxStyle* s : {&dm.csColName, &dm.csColAddr, &dm.csColParam, &dm.csColContract,
                              &dm.csTLContentList, &dm.csTLContentProt})
        EXPECT_EQ(s->FontHeight(), -14) << s->Name.toStdString();
    EXPECT_TRUE(dm.csColRegNum.Font.bold()); // only the height changes
}

TEST_F(DmResourceTest, StyleTableFollowsTheModuleFromStartToEnd)
{
    int height = -14;
    TDMResources::SetFontHeightSource([&] { return std::optional<int>(height); });
    {
        TDMResources dm;
        // A bold style, one without a font and one with a system colour cover the different ways
        // an entry is filled from its style.
        for (const TcxStyle* s : {&dm.csColRegNum, &dm.csColType, &dm.csTLSelection}) {
            const TTextStyle t = TStyleTable::Get(s->Name);
            EXPECT_EQ(t.TextColor, s->TextColor) << s->Name.toStdString();
            EXPECT_EQ(t.Font, TextStyleFont(*s)) << s->Name.toStdString();
        }
        EXPECT_TRUE(TStyleTable::Get("csColRegNum").Font.Has(fsBold));
        EXPECT_EQ(TStyleTable::Get("csColMain").Font.Height, -14);

        height = -18;
        dm.ChangeFontSize();
        // The table must be refreshed along with the styles, or text built from it would keep the
        // old height. csColName is not among the six and stays at -14.
        EXPECT_EQ(TStyleTable::Get("csColMain").Font.Height, -18);
        EXPECT_EQ(TStyleTable::Get("csColName").Font.Height, -14);
    }
    // Gone with the module: the default style again.
    EXPECT_EQ(TStyleTable::Get("csColRegNum").TextColor, clWindowText);
    // A name that is no longer registered gives a plain default instead of data from the destroyed
    // module.
    EXPECT_EQ(TStyleTable::Get("csColRegNum").Font, TFont());
}

} // namespace
