// The device control dialog against the test server: the firmware command in the vehicle's command
// field under the vehicle's lock.
#include "support/EditFixture.h"

#include "domain/Vehicle.h"
#include "platform/Components.h"
#include "platform/Cp1251.h"
#include "ui/DeviceControlForm.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// The vehicle is record 41 of the server's table 20, and its field 2017 holds the text the client
// keeps in SERVER_CMD. Local and OnServer read the two sides, so a test can show that they agree.
class DeviceControlTest : public EditFixture {
protected:
    TVehicle* Local() { return static_cast<TVehicle*>(TGenericData::TblVehicle->GetRec(41)); }
    std::string OnServer()
    {
        std::string text;
        server_->WithStore([&](TTsStore& s) { text = s.Get(20, 41)->TextOf(2017); });
        return text;
    }
    void SetCommands(const std::string& cp1251)
    {
        server_->Change([&](TTsStore& s) { s.Get(20, 41)->Set(2017, TTsValue::Text(cp1251)); }, {{20, 41}});
        // The change travels from the server to the client. Without waiting for it, the dialog
        // could open on the commands of the previous case.
        ASSERT_TRUE(ApplyUntil([&] { return Local()->SERVER_CMD == cp1251; }));
        // Forgets the traffic so far, so that Sent afterwards shows only what the dialog caused.
        ClearRecorded();
    }
};

TEST_F(DeviceControlTest, TheCommandReplacesEveryLineTheFieldHeld)
{
    Connect();
    // The box starts ticked if some line holds LoadFW, with or without words after it and with
    // either line ending; the lower-case loadfw does not count. Saving writes LoadFW or nothing,
    // so Reboot and Ping are lost in both cases.
    const struct {
        const char* before;
        bool ticked; // as the dialog starts
        bool tick; // as it is saved
        const char* after;
    } cases[] = {
        {"Reboot\r\nLoadFW now\r\nPing", true, true, "LoadFW"},
        {"Reboot\nLoadFW", true, false, ""},
        {"Reboot\r\nloadfw", false, false, ""},
        {"", false, true, "LoadFW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        SetCommands(c.before);
        {
            // The dialog lives in its own block so that anything it sends while being destroyed is
            // recorded before the checks below.
            TFmDvcConfig dialog(41);
            ASSERT_TRUE(dialog.Ready);
            EXPECT_TRUE(server_->IsLocked(20, 41));
            EXPECT_EQ(dialog.CBLoadFW->isChecked(), c.ticked);
            dialog.CBLoadFW->setChecked(c.tick);
            dialog.BtOK->click();
            EXPECT_EQ(dialog.ModalResult(), mrOk);
        }
        // The lock request names the record: hex 14 is table 20, and 29 00 00 00 is 41 with the
        // low byte first.
        EXPECT_EQ(Sent(21), std::vector<TBytes>{Hex("14 29 00 00 00")});
        const std::vector<TBytes> update = Sent(33);
        ASSERT_EQ(update.size(), 1u);
        EXPECT_EQ(TBytes(update[0].begin(), update[0].begin() + 3), Hex("14 00 14")) << "an existing vehicle";
        // Request 22 gives a lock back. After a successful update there is none left to return.
        EXPECT_TRUE(Sent(22).empty()) << "the update consumed the lock";
        EXPECT_EQ(OnServer(), c.after);
        EXPECT_EQ(Local()->SERVER_CMD, c.after);
    }
}

TEST_F(DeviceControlTest, RefusedLockShowsTheServersTextAndGivesNothingBack)
{
    Connect();
    // Another workstation already holds the record, so the dialog's own request is refused and its
    // name appears in the message.
    server_->HoldLock(20, 41, "ARM2");
    TFmDvcConfig dialog(41);
    EXPECT_FALSE(dialog.Ready);
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].text, QStringLiteral("Запись блокирована другим АРМ: ARM2"));
    EXPECT_EQ(Notices()[0].icon, IDI_HAND);
    // A lock that was never granted must not be given back, since it belongs to the other holder.
    EXPECT_TRUE(Sent(22).empty());
}

TEST_F(DeviceControlTest, RefusedUpdateRestoresTheCommandsAndTheLockIsGivenBackOnCancel)
{
    Connect();
    SetCommands("Reboot");
    {
        TFmDvcConfig dialog(41);
        ASSERT_TRUE(dialog.Ready);
        // The fault refuses a single update request, 33, and leaves the lock requests alone.
        server_->AddFault(TsParseFault("error,req=33,times=1,code=16,text=Отказ"));
        dialog.CBLoadFW->setChecked(true);
        dialog.BtOK->click();
        EXPECT_NE(dialog.ModalResult(), mrOk);
        EXPECT_EQ(HandledErrors(), std::vector<QString>{QStringLiteral("Отказ")});
        // The new command was not accepted, so the local record must show the old one again and
        // match the server.
        EXPECT_EQ(Local()->SERVER_CMD, "Reboot");
        EXPECT_TRUE(dialog.LockHeld);
    }
    // The lock survived the refusal and is returned only when the dialog goes away, with the same
    // table and record bytes as in the request that took it.
    EXPECT_EQ(Sent(22), std::vector<TBytes>{Hex("14 29 00 00 00")});
    EXPECT_FALSE(server_->IsLocked(20, 41));
}

TEST_F(DeviceControlTest, SystemUserTakesNoLock)
{
    Connect("system", "system");
    // The system user's tables are not loaded; the vehicle stands in locally.
    TGenericData::TblVehicle->AddNewRec(41);
    {
        TFmDvcConfig dialog(41);
        // The dialog counts as ready without a lock, and the checks below confirm that it neither
        // asks for one nor returns one.
        EXPECT_TRUE(dialog.Ready);
        Render(&dialog, "FmDvcConfig");
    }
    EXPECT_TRUE(Sent(21).empty());
    EXPECT_TRUE(Sent(22).empty());
}

} // namespace
