/*
 * Turns a start time and a chosen kind of interval into an end time, shown in two editors with a
 * combo box between them. A choice in the box runs CBIntervalPropertiesChange, which passes the
 * item's index to SetInterval; that computes the end from the start editor's value at that moment
 * and writes it to the second editor. The host's callback follows.
 */
#include "ui/DateIntervalFrame.h"

#include "platform/DateTime.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <cmath>

namespace {

// TDateTime counts in days, so this is one minute; the "end of" kinds subtract it from the next
// midnight to get 23:59.
constexpr double Minute = 1.0 / 1440;

const char16_t* const KindTexts[] = {
    u"По настоящее время", u"За сутки", u"До конца суток", u"За неделю",
    u"До конца недели", u"За месяц", u"До конца месяца", u"До указанной даты",
};

int DaysInMonthOf(TDateTime v)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(v, y, m, d);
    return QDate(y, m, 1).daysInMonth();
}

} // namespace

UnicodeString DateIntervalTypeToStr(int kind)
{
    if (kind < 0 || kind > ditToDate)
        return {};
    return QString::fromUtf16(KindTexts[kind]);
}

TDateTime DateIntervalEnd(TDateIntervalType kind, TDateTime from, TDateTime now)
{
    const double day = std::floor(from);
    switch (kind) {
    case ditToNow: return now;
    case ditDay: return from + 1;
    case ditToEndOfDay: return day + 1 - Minute;
    case ditWeek: return from + 7;
    case ditToEndOfWeek: {
        // DayOfWeek counts from Sunday as 1. A Wednesday gives 4, so w = (4 + 5) % 7 + 1 = 3, and
        // the end is day + 5 less a minute: Sunday 23:59.
        const int w = (DayOfWeek(from) + 5) % 7 + 1;   // ISO: Monday 1 .. Sunday 7
        return day + 7 - w + 1 - Minute;
    }
    // Adds the length of the starting month, so 31 January plus 31 days is 3 March in a common
    // year.
    case ditMonth: return from + DaysInMonthOf(from);
    case ditToEndOfMonth: {
        int y = 0, m = 0, d = 0;
        DecodeDate(from, y, m, d);
        // From 10 April: 30 - 10 + 1 = 21 days lead to 1 May 00:00, and a minute less is 30 April
        // 23:59.
        return day + DaysInMonthOf(from) - d + 1 - Minute;
    }
    case ditToDate: break;
    }
    return from;
}

TFrDateInterval::TFrDateInterval(QObject* owner, QWidget* parent, const QString& name)
    : TFrame(owner, parent, name)
{
    resize(607, 30);
    LbFrom = CreateControl<QLabel>(this, this, QStringLiteral("LbFrom"), QStringLiteral("С"));
    LbFrom->setFont(MakeFont(QStringLiteral("Tahoma"), -15));
    DateTimeFrom = new TFrDatePlusTime(this, this, QStringLiteral("DateTimeFrom"));
    CBInterval = CreateControl<QComboBox>(this, this, QStringLiteral("CBInterval"));
    CBInterval->setFont(MakeFont(QStringLiteral("Verdana"), -15, true));
    CBInterval->setEditable(false);
    DateTimeTo = new TFrDatePlusTime(this, this, QStringLiteral("DateTimeTo"));
    DateTimeTo->hide();

    OnChange = nullptr;
    CBInterval->clear();
    for (int k = 0; k <= ditToDate; ++k)
        CBInterval->addItem(DateIntervalTypeToStr(k));
    // Connected after the list is filled, since the first added item becomes current and would
    // already run the handler.
    connect(CBInterval, &QComboBox::currentIndexChanged, this,
            [this](int) { CBIntervalPropertiesChange(CBInterval); });
}

void TFrDateInterval::resizeEvent(QResizeEvent* e)
{
    TFrame::resizeEvent(e);
    const int h = 28;
    const int y = (height() - h) / 2;
    LbFrom->setGeometry(0, y, 16, h);
    DateTimeFrom->setGeometry(18, y, 175, h);
    const int toLeft = width() - 175;
    CBInterval->setGeometry(201, y, toLeft - 201 - 8, h);
    DateTimeTo->setGeometry(toLeft, y, 175, h);
}

void TFrDateInterval::Activate()
{
    DateTimeFrom->SetDateTime(Date());
    DateTimeTo->SetDateTime(Now());
    {
        // With the signal blocked, the handler runs exactly once, by the call below, even when
        // kind 0 was already selected.
        const QSignalBlocker block(CBInterval);
        CBInterval->setCurrentIndex(ditToNow);
    }
    CBIntervalPropertiesChange(this);
}

void TFrDateInterval::SetInterval(int kind)
{
    DateTimeTo->hide();
    // The end editor keeps its last value as the starting point for the operator's own input.
    if (kind == ditToDate) {
        DateTimeTo->show();
        return;
    }
    if (kind < 0 || kind > ditToDate)
        return;
    // The end editor caps the result at today 23:59, so an interval reaching into the future is
    // cut there.
    DateTimeTo->SetDateTime(DateIntervalEnd(TDateIntervalType(kind), DateTimeFrom->DateTime(), Now()));
}

void TFrDateInterval::CBIntervalPropertiesChange(QObject* sender)
{
    const int kind = CBInterval->findText(CBInterval->currentText());
    SetInterval(kind);
    if (kind != ditToDate && OnChange)
        OnChange(sender);
}
