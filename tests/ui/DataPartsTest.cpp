// The data container with the windows' parts registered: the styles module and the popup are made
// with it and freed with it, the styles follow the workstation settings once they exist, and the OBD
// registry lives from Init to DeInit.
#include "data/Clientdata.h"
#include "link/Clientsettings.h"
#include "link/Regutils.h"
#include "obd/Obdarray.h"
#include "platform/Notice.h"
#include "ui/DataParts.h"
#include "ui/DmResource.h"
#include "ui/SysTextForm.h"
#include "support/TempConfig.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

namespace {

TEST(DataPartsTest, StylesPopupAndObdRegistryLiveFromInitToDeInit)
{
    TestApp();
    TTempConfig config;
    WriteRegStr(QStringLiteral("System"), QStringLiteral("ClientSettings"), QStringLiteral("FontHeight=-20"));
    RegisterDataParts();

    for (int run = 0; run < 2; ++run) {
        TCData::Init();
        ASSERT_NE(TCData::CStyle, nullptr);
        ASSERT_NE(FmSysText, nullptr);
        EXPECT_EQ(TNoticeHost::Instance(), FmSysText);
        EXPECT_FALSE(TOBDArray::OBDMap.empty());
        // Made before the settings existed: designed heights until the settings dialog asks.
        EXPECT_EQ(TCData::CStyle->csColMain.FontHeight(), -14);
        TCData::CStyle->ChangeFontSize();
        EXPECT_EQ(TCData::CStyle->csColMain.FontHeight(), -20);

        TCData::DeInit();
        EXPECT_EQ(TCData::CStyle, nullptr);
        EXPECT_EQ(FmSysText, nullptr);
        EXPECT_EQ(TNoticeHost::Instance(), nullptr);
        EXPECT_TRUE(TOBDArray::OBDMap.empty());
    }

    // A popup the program made itself stays the program's.
    FmSysText = new TFmSysText(nullptr);
    TCData::Init();
    TCData::DeInit();
    EXPECT_NE(FmSysText, nullptr);
    delete FmSysText;

    UnregisterDataParts();
    EXPECT_EQ(TCDataParts::Instance(), nullptr);
}

} // namespace
