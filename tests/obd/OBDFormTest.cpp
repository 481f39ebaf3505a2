// The OBD window and its frames over the data container with the windows' parts: the rows of decoded
// values, the filter list and its actions, the history's interval in local time, abort, and a
// change of the vehicle table while the history is being filled.
#include "obd/OBDForm.h"
#include "obd/OBDActualFrame.h"
#include "obd/OBDProtFrame.h"

#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "domain/Vehicle.h"
#include "link/MsgHandle.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Splash.h"
#include "ui/DataParts.h"
#include "ui/DateIntervalFrame.h"

#include "ObdBytes.h"
#include "WireBytes.h"
#include "support/ContainerFixture.h"
#include "support/TestApp.h"

#include <QAction>
#include <QPushButton>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

// A progress window that answers the abort check as the test says.
struct TFakeProgress : TProgressHost {
    // Left empty, nothing is aborted. A test sets it to stop the fill or to change the vehicle
    // table in the middle of it.
    std::function<bool()> OnCheck;
    int checks = 0;
    int lastProgress = -1;
    void Show(const UnicodeString&, int) override {}
    void Hide() override {}
    void SetProgress(int p) override { lastProgress = p; }
    bool CheckAbort(TCheckAbortOption) override
    {
        // Counted before OnCheck runs, so the callback sees the number of the call it is
        // answering.
        ++checks;
        return OnCheck ? OnCheck() : false;
    }
};

// Unknown is a code without a decoder: it can be stored for a vehicle, but must give neither a row
// nor an enabled filter item.
constexpr int32_t Speed = 0x1000D, Status = 0x10001, Trim = 0x10006, Unknown = 0x01FFFF;

// Wall-clock time with no zone attached. Store() turns it into UTC, so the expected texts can
// repeat the hours written in a test.
inline TDateTime Local(int y, int mo, int d, int h, int mi = 0) { return EncodeDateTime(y, mo, d, h, mi, 0); }

// Each test runs on a fixed clock and zone with two vehicles: 7, which tests give readings through
// Store(), and 8, which stays without any. Readings are stored before Open() builds the form, and
// ShowProt() comes after it.
class OBDFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // POSIX writes the offset with its sign turned round, so MSK-3 is three hours ahead of
        // UTC. tzset() has to follow for the C library to take up the new zone.
        setenv("TZ", "MSK-3", 1);
        tzset();
        SetTestClock(EncodeDateTime(2025, 3, 12, 9, 30, 0));  // 12:30 local
        RegisterDataParts();
        // A fatal assertion inside Init() returns from Init() only. The macro ends SetUp() as
        // well, before the vehicle table is used.
        ASSERT_NO_FATAL_FAILURE(container.Init(TCDataParts::Instance()));
        TProgressHost::Register(&progress);
        auto* v = static_cast<TVehicle*>(TGenericData::TblVehicle->AddNewRec(7));
        v->AUTO_REG_NUMBER = "O777OO";
        TGenericData::TblVehicle->AddNewRec(8);
    }
    void TearDown() override
    {
        // The form goes first, while the container its frames work over and the registered
        // progress window still exist.
        form.reset();
        TProgressHost::Unregister(&progress);
        container.DeInit();
        ResetTestClock();
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // Stored readings of vehicle 7 as (parameter, local time, digit count, bytes).
    void Store(const std::vector<std::tuple<int32_t, TDateTime, uint8_t, TBytes>>& rows)
    {
        std::vector<Bytes> wire;
        // The digit count is stored apart from the bytes and limits how many of them are decoded,
        // at two hex digits to a byte.
        for (const auto& [param, local, digits, bytes] : rows)
            wire.push_back(TWireRec(42).Int(4200, nextCode++).Time(4202, LocalToUTC(local)).Link(4203, param)
                               .Bin(4204, digits, Bytes(bytes.begin(), bytes.end())).Done());
        // Named rather than a temporary: the cursor gets a bare pointer into it, so it must live
        // until BufToSlaveTable() returns.
        const Bytes block = WireBlock(wire);
        auto* v = static_cast<TVehicle*>(TGenericData::TblVehicle->GetRecSafe(7));
        TGenericData::TblVehicle->BufToSlaveTable(TBufCursor(block.data(), block.size()), v, 2053, nullptr);
    }
    // The trim record carries two doubles, 16 bytes, but a digit count of 16, which covers 16 / 2
    // = 8 bytes. Its second value, 4.7, is therefore stored and not shown.
    void StoreDay()
    {
        // In UTC the first two readings fall on the same date, 20:50 and 21:30 of 11 March, so
        // only a day bounded by local midnight can tell them apart.
        Store({{Speed, Local(2025, 3, 11, 23, 50), 16, LeDoubles({55})},    // yesterday
               {Speed, Local(2025, 3, 12, 0, 30), 16, LeDoubles({40})},     // before 03:00 local: UTC yesterday
               {Status, Local(2025, 3, 12, 8, 0), 8, Le32(0)},
               {Trim, Local(2025, 3, 12, 9, 0), 16, LeDoubles({-2.3, 4.7})},
               {Unknown, Local(2025, 3, 12, 9, 30), 2, {1}},
               {Speed, Local(2025, 3, 12, 10, 0), 16, LeDoubles({60})}});
    }
    static QStringList Rows(TcxTreeList* list, const TOBDListColumns& c)
    {
        QStringList out;
        for (int i = 0; i < list->Count(); ++i) {
            TcxTreeListNode* n = list->Items(i);
            // The time cell parts time and date with a vertical tab (0x0B); a bar in its place
            // keeps the expected strings readable.
            out << n->Texts(c.Time->Index()).replace(QChar(0x0B), u'|') + " / " + n->Texts(c.Param->Index())
                       + " / " + n->Texts(c.Value->Index());
        }
        return out;
    }
    void Open(int code)
    {
        form = std::make_unique<TFmOBD>(nullptr, code);
        ASSERT_TRUE(form->Ready);
        form->show();
    }
    // The form owns the frame, so the pointer is good only until the form is reset or replaced.
    TFrOBDProt* Prot() { return form->FrOBDProt; }
    // Needs an open form. Changing the page is what activates the history frame; nothing here
    // calls SetActive().
    void ShowProt()
    {
        form->PCParams->setCurrentWidget(form->TSProt);
        ASSERT_TRUE(Prot()->Active());
    }

    TContainerFixture container;
    TFakeProgress progress;
    std::unique_ptr<TFmOBD> form;
    // Runs on through all Store() calls of a test, so that no two records share a code.
    int32_t nextCode = 1;
};

TEST_F(OBDFormTest, CurrentValuesOfEveryParameterAsRows)
{
    StoreDay();
    Open(7);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Данные OBD для ТС O777OO"));
    EXPECT_EQ(form->PCParams->currentWidget(), form->TSActual);
    ASSERT_TRUE(form->FrOBDActual->Active());
    const QStringList rows = Rows(form->FrOBDActual->TlActual, form->FrOBDActual->Columns);
    // Ascending codes: status (six rows), trim (16 digits: one value), speed; the unknown code adds none.
    ASSERT_EQ(rows.size(), 8) << rows.join('\n').toStdString();
    // The group title, then the first value named, with its empty unit after a blank.
    EXPECT_TRUE(rows[0].startsWith(QString::fromUtf8(
        "08:00:00|12 мар 25 / Мониторинг с момента сброса неисправности / Выполняющиеся однократные тесты: ")))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral(" "))) << rows[0].toStdString();
    // Only the first row of a group carries the time and the title. The other five leave both
    // cells empty, and Rows() then gives bare separators before the value.
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(rows[i].startsWith(QStringLiteral(" /  / "))) << rows[i].toStdString();
    EXPECT_EQ(rows[6], QString::fromUtf8("09:00:00|12 мар 25 / Топливный баланс в коротком цикле / -2.3 %"));
    // Speed has three readings, 55, 40 and 60; the current value is the one with the latest time.
    EXPECT_EQ(rows[7], QString::fromUtf8("10:00:00|12 мар 25 / Скорость автомобиля / 60 км/ч"));
    const TOBDListColumns& c = form->FrOBDActual->Columns;
    // The code column is hidden but still filled, so a row can be traced to its parameter.
    EXPECT_EQ(form->FrOBDActual->TlActual->Items(7)->Values(c.Code->Index()).toInt(), Speed);
    EXPECT_FALSE(c.Code->Visible());
    // Closing empties both frames.
    form->hide();
    EXPECT_FALSE(form->FrOBDActual->Active());
    EXPECT_EQ(form->FrOBDActual->TlActual->Count(), 0);
    EXPECT_TRUE(HandledErrors().empty()) << ::testing::PrintToString(HandledErrors());
}

// A null vehicle is accepted by the constructors. Activation is what throws, and it must leave the
// frame inactive.
TEST_F(OBDFormTest, FrameWithoutVehicleRefusesToActivate)
{
    TFrOBDActual actual(nullptr, nullptr);
    EXPECT_THROW(actual.SetActive(true), Exception);
    EXPECT_FALSE(actual.Active());
    TFrOBDProt prot(nullptr, nullptr);
    EXPECT_THROW(prot.SetActive(true), Exception);
    EXPECT_FALSE(prot.Active());
}

TEST_F(OBDFormTest, VehicleWithoutValuesDisablesTheWholeFilter)
{
    Open(8);
    EXPECT_EQ(form->FrOBDActual->TlActual->Count(), 0);
    ShowProt();
    // The filter does have items, so the zeros below mean disabled items and not an empty list.
    ASSERT_GT(Prot()->CLBParamFilter->count(), 0);
    EXPECT_EQ(Prot()->EnabledCount(), 0);
    EXPECT_EQ(Prot()->CheckedCount(), 0);
    TFrOBDProt* p = Prot();
    for (QAction* a : {p->ActShowSelected, p->ActShowCurrent, p->ActSelectAll, p->ActDeselectAll})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(OBDFormTest, HistoryOfTheCheckedParametersOverTheLocalDay)
{
    StoreDay();
    Open(7);
    ShowProt();
    // Only the reported, decodable codes are enabled; the list is sorted by text.
    EXPECT_EQ(Prot()->EnabledCount(), 3);
    QStringList texts;
    for (int i = 0; i < Prot()->CLBParamFilter->count(); ++i)
        texts << Prot()->CLBParamFilter->item(i)->text();
    QStringList sorted = texts;
    sorted.sort();
    EXPECT_EQ(texts, sorted);
    EXPECT_EQ(Prot()->TlOBD->Count(), 0);  // nothing checked yet
    EXPECT_FALSE(Prot()->ActShowSelected->isEnabled());
    EXPECT_TRUE(Prot()->ActSelectAll->isEnabled());

    // The check mark enables the action; the click on the button then fills the history.
    Prot()->FilterItem(Speed)->setCheckState(Qt::Checked);
    EXPECT_TRUE(Prot()->ActShowSelected->isEnabled());
    QTest::mouseClick(Prot()->BtMake, Qt::LeftButton);
    // Today from local midnight: the 00:30 reading (21:30 UTC yesterday) is in, yesterday's is not.
    EXPECT_EQ(Rows(Prot()->TlOBD, Prot()->Columns),
              (QStringList{QString::fromUtf8("00:30:00|12 мар 25 / Скорость автомобиля / 40 км/ч"),
                           QString::fromUtf8("10:00:00|12 мар 25 / Скорость автомобиля / 60 км/ч")}));
    EXPECT_EQ(Prot()->TlOBD->Items(0)->Values(Prot()->Columns.ParamCode->Index()).toInt(), Speed);
    EXPECT_TRUE(Prot()->TlOBD->Items(0)->Values(Prot()->Columns.Code->Index()).toBool());

    // Another interval kind reruns the history: the whole day includes nothing more here.
    Prot()->FrInterval->SetInterval(ditDay);
    EXPECT_EQ(Prot()->TlOBD->Count(), 2);

    // All: every reading of every decodable code; Clear: nothing.
    Prot()->ActSelectAll->trigger();
    EXPECT_EQ(Prot()->CheckedCount(), 3);
    // Two speed readings of today, six rows for the status and one for the trim. Yesterday's speed
    // and the unknown code stay out.
    EXPECT_EQ(Prot()->TlOBD->Count(), 2 + 6 + 1);
    // With all three enabled items checked there is nothing left to select; unchecked disabled
    // items do not keep the action enabled.
    EXPECT_FALSE(Prot()->ActSelectAll->isEnabled());
    // Unchecking everything empties the history at once, without a press of the button.
    Prot()->ActDeselectAll->trigger();
    EXPECT_EQ(Prot()->CheckedCount(), 0);
    EXPECT_EQ(Prot()->TlOBD->Count(), 0);
}

TEST_F(OBDFormTest, ShowCurrentChecksOnlyTheFocusedParameter)
{
    StoreDay();
    Open(7);
    ShowProt();
    Prot()->ActSelectAll->trigger();
    // The action goes by the current item, not by the check marks: all three are checked here, and
    // it has to uncheck the other two itself.
    Prot()->CLBParamFilter->setCurrentItem(Prot()->FilterItem(Trim));
    ASSERT_TRUE(Prot()->ActShowCurrent->isEnabled());
    Prot()->ActShowCurrent->trigger();
    EXPECT_EQ(Prot()->CheckedCount(), 1);
    EXPECT_EQ(Prot()->FilterItem(Trim)->checkState(), Qt::Checked);
    EXPECT_EQ(Rows(Prot()->TlOBD, Prot()->Columns),
              QStringList{QString::fromUtf8("09:00:00|12 мар 25 / Топливный баланс в коротком цикле / -2.3 %")});
    // A disabled item cannot be shown.
    for (int i = 0; i < Prot()->CLBParamFilter->count(); ++i)
        if (!(Prot()->CLBParamFilter->item(i)->flags() & Qt::ItemIsEnabled)) {
            Prot()->CLBParamFilter->setCurrentItem(Prot()->CLBParamFilter->item(i));
            break;
        }
    EXPECT_FALSE(Prot()->ActShowCurrent->isEnabled());
}

TEST_F(OBDFormTest, AbortKeepsTheRowsShownAndProgressStepsByPercent)
{
    std::vector<std::tuple<int32_t, TDateTime, uint8_t, TBytes>> rows;
    // A TDateTime counts days, so i / 1440.0 is i minutes. The readings run from 01:00 to 05:09
    // local time, all inside today's interval.
    for (int i = 0; i < 250; ++i)
        rows.emplace_back(Speed, Local(2025, 3, 12, 1) + i / 1440.0, 16, LeDoubles({double(i % 100)}));
    Store(rows);
    Open(7);
    ShowProt();
    Prot()->FilterItem(Speed)->setCheckState(Qt::Checked);
    Prot()->ActShowSelected->trigger();
    EXPECT_EQ(Prot()->TlOBD->Count(), 250);
    // 83 whole steps of 3 rows make 249, and the one row left completes no further step, so the
    // last value is not 100.
    EXPECT_EQ(progress.lastProgress, 83);  // step 3: 250 / 3
    progress.checks = 0;
    // Calls 1 to 100 answer false and call 101 answers true. Exactly 100 rows therefore means one
    // check ahead of each row, with the row of the failed check not added.
    progress.OnCheck = [this] { return progress.checks > 100; };
    // The rerun must drop the 250 rows shown before it: the result is 100, not 350.
    Prot()->ActShowSelected->trigger();
    EXPECT_EQ(Prot()->TlOBD->Count(), 100);
    // An aborted fill has to leave the filter usable, as a completed one does.
    EXPECT_TRUE(Prot()->CLBParamFilter->isEnabled());
}

TEST_F(OBDFormTest, VehicleRemovedWhileTheHistoryFillsLosesNothingShown)
{
    StoreDay();
    Open(7);
    ShowProt();
    Prot()->FilterItem(Speed)->setCheckState(Qt::Checked);
    Prot()->FilterItem(Trim)->setCheckState(Qt::Checked);
    // A change packet applied during the first abort check removes the vehicle with its readings.
    progress.OnCheck = [] {
        // The callback runs at every check, so the test for existence keeps the deletion to the
        // first one.
        if (TGenericData::TblVehicle->CheckVehicleExist(7))
            TGenericData::TblVehicle->DeleteLocalVehicle(7);
        // The answer stays false: the fill must go on to its end although its vehicle is gone.
        return false;
    };
    Prot()->ActShowSelected->trigger();
    // All three readings appear, in time order across both parameters, so the fill may not depend
    // on records that the deletion removes.
    EXPECT_EQ(Rows(Prot()->TlOBD, Prot()->Columns),
              (QStringList{QString::fromUtf8("00:30:00|12 мар 25 / Скорость автомобиля / 40 км/ч"),
                           QString::fromUtf8("09:00:00|12 мар 25 / Топливный баланс в коротком цикле / -2.3 %"),
                           QString::fromUtf8("10:00:00|12 мар 25 / Скорость автомобиля / 60 км/ч")}));
}

}  // namespace
