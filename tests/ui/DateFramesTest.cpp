/*
 * Checks the frames that edit a moment, a date interval and a time interval, all under a test
 * clock fixed at 26 December 2026, 14:35. The moment frame holds its value to the end of today and
 * keeps its spin button in step with it; the interval frame works out its end from a start and a
 * chosen kind. The tests also follow who is reported as the sender of a change and which changes
 * are not reported. Frames are created with the shared host form as owner and parent, and the
 * tests do not delete them themselves.
 */
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "ui/DateIntervalFrame.h"
#include "ui/DatePlusTimeFrame.h"
#include "ui/TimeIntervalFrame.h"
#include "support/TestApp.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// A minute as a fraction of a day, the unit of TDateTime.
constexpr double Minute = 1.0 / 1440;

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0)
{
    return EncodeDateTime(y, mo, d, h, mi, 0);
}

void ExpectSameMinute(TDateTime actual, TDateTime expected)
{
    // Day fractions in a double are not exact, so values are compared within a hundredth of a
    // minute, or 0.6 s. The text is printed because a bare day number is hard to read.
    EXPECT_NEAR(actual, expected, Minute / 100) << FormatDateTime("dd.mm.yyyy hh:nn", actual).toStdString();
}

class DateFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // This sets what the frames take as today, so the latest value they accept is 26 December
        // 23:59 until a test moves the clock.
        SetTestClock(At(2026, 12, 26, 14, 35));   // TZ=UTC: local = UTC
        host = std::make_unique<TForm>(nullptr, "FmHost");
    }
    void TearDown() override
    {
        host.reset();
        ResetTestClock();
    }
    std::unique_ptr<TForm> host;
};

TEST_F(DateFramesTest, ValueIsHeldToTheEndOfTodayAndTheSpinButtonFollows)
{
    auto* f = new TFrDatePlusTime(host.get(), host.get());
    std::vector<QObject*> senders;
    f->OnChange = [&](QObject* s) { senders.push_back(s); };

    f->SetDateTime(At(2026, 12, 28, 10, 0));
    ExpectSameMinute(f->DateTime(), At(2026, 12, 26, 23, 59));
    // The button must take over the held value, not the 28th that was asked for, or its next step
    // would start from the wrong moment.
    EXPECT_DOUBLE_EQ(f->SBUpDown->Value(), f->DateTime());
    EXPECT_EQ(f->DtDate->Edit()->text(), "26-дек 23:59");

    f->SetDateTime(At(2026, 3, 5, 8, 10));
    ExpectSameMinute(f->DateTime(), At(2026, 3, 5, 8, 10));
    EXPECT_DOUBLE_EQ(f->SBUpDown->Value(), f->DateTime());
    // Both calls report a change, including the one whose value was cut. The sender is the inner
    // date editor, not the frame.
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders[0], f->DtDate);
}

TEST_F(DateFramesTest, TheLimitMovesOnWithTheClock)
{
    auto* f = new TFrDatePlusTime(host.get(), host.get());
    // The clock moves after the frame was made. A limit remembered from construction would cut
    // this value to the 26th, 23:59.
    SetTestClock(At(2026, 12, 27, 9, 0));   // left open past midnight
    f->SetDateTime(At(2026, 12, 27, 8, 30));
    ExpectSameMinute(f->DateTime(), At(2026, 12, 27, 8, 30));
}

TEST_F(DateFramesTest, TypedTextIsReadWithRussianMonthsAndNonsenseBecomesToday)
{
    auto* f = new TFrDatePlusTime(host.get(), host.get());
    f->SetDateTime(At(2026, 5, 1, 12, 0));
    int changes = 0;
    f->OnChange = [&](QObject*) { ++changes; };
    // The typed text has no year. The result falls in 2026, the year of both the clock and the
    // previous value.
    f->DtDate->Edit()->setText("05-мар 10:15");
    f->DtDate->PostEditValue();
    ExpectSameMinute(f->DateTime(), At(2026, 3, 5, 10, 15));
    // February has no 31st, so the text cannot be read. The value becomes today at midnight, the
    // typed 10:15 is dropped, and the change is still reported.
    f->DtDate->Edit()->setText("31-фев 10:15");
    f->DtDate->PostEditValue();
    ExpectSameMinute(f->DateTime(), At(2026, 12, 26));
    EXPECT_EQ(changes, 2);
}

TEST_F(DateFramesTest, HoldingTheSpinButtonCopiesItsValueFromTheSixthTick)
{
    auto* f = new TFrDatePlusTime(host.get(), host.get());
    f->resize(167, 28);
    host->show();
    f->SetDateTime(At(2026, 12, 26, 10, 0));
    // A press near the top edge steps forward by five minutes, from 10:00 to 10:05, and starts the
    // frame's timer.
    QTest::mousePress(f->SBUpDown, Qt::LeftButton, {}, QPoint(12, 4));
    ExpectSameMinute(f->DateTime(), At(2026, 12, 26, 10, 5));   // the button's own first step
    EXPECT_TRUE(f->TmAuto->isActive());
    EXPECT_EQ(f->TmAuto->interval(), 150);

    f->SBUpDown->SetValue(At(2026, 12, 26, 10, 20));   // the button's own repeats meanwhile
    // Ticks are called directly instead of waited for. Five leave the frame at 10:05 although the
    // button already stands at 10:20; the sixth, 900 ms into a hold at 150 ms each, copies the
    // value.
    for (int tick = 1; tick <= 5; ++tick)
        f->TmAutoTimer();
    ExpectSameMinute(f->DateTime(), At(2026, 12, 26, 10, 5));
    f->TmAutoTimer();
    ExpectSameMinute(f->DateTime(), At(2026, 12, 26, 10, 20));

    QTest::mouseRelease(f->SBUpDown, Qt::LeftButton, {}, QPoint(12, 4));
    EXPECT_FALSE(f->TmAuto->isActive());

    // With Ctrl held the key steps by half an hour, from 10:20 back to 9:50.
    QTest::keyClick(f->SBUpDown, Qt::Key_Down, Qt::ControlModifier);
    ExpectSameMinute(f->DateTime(), At(2026, 12, 26, 9, 50));
}

// One row of the table below: the end expected for an interval of this kind that starts at from.
struct EndCase {
    TDateIntervalType kind;
    TDateTime from;
    TDateTime end;
};

TEST_F(DateFramesTest, EndOfEachKind)
{
    // A month adds the length of the month it starts in. 31 January plus 31 days is 3 March 2026,
    // and 10 February plus 28 days is 10 March. The kinds that run to the end of a period stop at
    // 23:59 of its last day, not at the next midnight.
    const EndCase cases[] = {
        {ditDay, At(2026, 3, 5, 10, 30), At(2026, 3, 6, 10, 30)},
        {ditToEndOfDay, At(2026, 3, 5, 10, 30), At(2026, 3, 5, 23, 59)},
        {ditWeek, At(2026, 3, 5, 10, 30), At(2026, 3, 12, 10, 30)},
        {ditToEndOfWeek, At(2026, 1, 4, 10, 0), At(2026, 1, 4, 23, 59)},    // Sunday: the same day
        {ditToEndOfWeek, At(2026, 1, 5, 10, 0), At(2026, 1, 11, 23, 59)},   // Monday: the next Sunday
        {ditMonth, At(2026, 2, 10, 8, 0), At(2026, 3, 10, 8, 0)},
        {ditMonth, At(2024, 2, 29, 8, 0), At(2024, 3, 29, 8, 0)},           // 29 days
        {ditMonth, At(2026, 1, 31, 8, 0), At(2026, 3, 3, 8, 0)},
        {ditToEndOfMonth, At(2026, 1, 31, 10, 0), At(2026, 1, 31, 23, 59)},
        {ditToEndOfMonth, At(2026, 4, 1, 0, 0), At(2026, 4, 30, 23, 59)},
    };
    for (const EndCase& c : cases)
        ExpectSameMinute(DateIntervalEnd(c.kind, c.from, 0), c.end);
}

TEST_F(DateFramesTest, ActivateGivesTodayToNowAndAChosenKindRecomputesTheEnd)
{
    auto* f = new TFrDateInterval(host.get(), host.get());
    ASSERT_EQ(f->CBInterval->count(), 8);
    EXPECT_EQ(f->CBInterval->itemText(0), "По настоящее время");
    EXPECT_EQ(f->CBInterval->itemText(7), "До указанной даты");
    std::vector<QObject*> senders;
    f->OnChange = [&](QObject* s) { senders.push_back(s); };

    f->Activate();
    ExpectSameMinute(f->DateFrom(), At(2026, 12, 26));
    ExpectSameMinute(f->DateTo(), At(2026, 12, 26, 14, 35));
    ASSERT_EQ(senders.size(), 1u);
    // Activate names the frame itself as sender, whereas a kind picked later names the combo box.
    EXPECT_EQ(senders[0], f);

    // A new start alone neither moves the end nor tells the host.
    f->SetDateFrom(At(2026, 12, 1, 8, 0));
    ExpectSameMinute(f->DateTo(), At(2026, 12, 26, 14, 35));
    EXPECT_EQ(senders.size(), 1u);

    // The kind is used directly as the list index, so the order of the items must match the values
    // of TDateIntervalType.
    f->CBInterval->setCurrentIndex(ditDay);
    ExpectSameMinute(f->DateTo(), At(2026, 12, 2, 8, 0));
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders[1], f->CBInterval);

    // Ends past today are held to today 23:59.
    f->SetDateFrom(At(2026, 12, 26));
    // ditDay comes last because it is already selected, and a combo box signals only an index that
    // changes. From midnight on the 26th even a single day would end on the 27th at 00:00, so each
    // kind is cut.
    for (int kind : {ditWeek, ditMonth, ditDay}) {
        f->CBInterval->setCurrentIndex(kind);
        ExpectSameMinute(f->DateTo(), At(2026, 12, 26, 23, 59));
    }
}

TEST_F(DateFramesTest, ToAChosenDateShowsTheEndEditorWithoutTellingTheHost)
{
    auto* f = new TFrDateInterval(host.get(), host.get());
    host->show();
    f->Activate();
    int changes = 0;
    f->OnChange = [&](QObject*) { ++changes; };
    EXPECT_TRUE(f->DateTimeTo->isHidden());
    f->SetDateTo(At(2026, 12, 20, 12, 0));
    // Choosing this kind keeps the end set just before and only reveals its editor, so there is
    // nothing to report yet.
    f->CBInterval->setCurrentIndex(ditToDate);
    EXPECT_FALSE(f->DateTimeTo->isHidden());
    ExpectSameMinute(f->DateTo(), At(2026, 12, 20, 12, 0));
    EXPECT_EQ(changes, 0);
    f->CBInterval->setCurrentIndex(ditToEndOfDay);
    EXPECT_TRUE(f->DateTimeTo->isHidden());
    EXPECT_EQ(changes, 1);
}

TEST_F(DateFramesTest, TimeIntervalKeepsDayFractions)
{
    auto* f = new TFrTimeInterval(host.get(), host.get());
    EXPECT_DOUBLE_EQ(f->From(), 0.0);
    // 0.375 of a day is 9 hours, which the editor shows as 09:00.
    f->SetFrom(0.375);
    f->SetTo(EncodeTime(17, 45, 0));
    EXPECT_EQ(f->TEFrom->text(), "09:00");
    EXPECT_DOUBLE_EQ(f->From(), 0.375);
    EXPECT_NEAR(f->To(), EncodeTime(17, 45, 0), 1e-9);
    EXPECT_EQ(f->height(), 36);
}

} // namespace

namespace {

TEST_F(DateFramesTest, TheCalendarSetsTheDayKeepsTheTimeAndLeavesTheEditorReadOnly)
{
    auto* f = new TFrDatePlusTime(host.get(), host.get());
    host->show();
    f->SetDateTime(At(2026, 12, 10, 7, 45));
    EXPECT_FALSE(f->DtDate->ReadOnly());
    f->DtDate->DropDown();
    ASSERT_NE(f->DtDate->Calendar(), nullptr);
    EXPECT_FALSE(f->DtDate->ReadOnly());
    EXPECT_EQ(f->DtDate->Calendar()->selectedDate(), QDate(2026, 12, 10));
    // Emitting the signal stands in for a click on a day. Only the date is replaced, and 7:45
    // stays from the old value.
    emit f->DtDate->Calendar()->clicked(QDate(2026, 12, 3));
    EXPECT_FALSE(f->DtDate->DroppedDown());
    ExpectSameMinute(f->DateTime(), At(2026, 12, 3, 7, 45));
    // Opening the calendar left the editor writable, as checked above; it is the choice of a day
    // that makes it read-only.
    EXPECT_TRUE(f->DtDate->ReadOnly());
}

} // namespace
