/*
 * Builds a vehicle's movement report as tagged text: distance, duration, speed, stops, fuel and
 * day counts, plus a header and a totals section for several vehicles. GetVehicleReport
 * recalculates the parts from the move list and then prints them; AddToTotal adds the results to
 * another TMoveStat, whose GetTotalReport prints the sums and the settings used. So
 * GetVehicleReport or Calculate has to run before AddToTotal. Stored times are UTC, while days and
 * working hours are judged in local time. Calculating may shorten stops in the caller's list.
 */
#include "map/Movestat.h"

#include "common/Gadget.h"
#include "common/StyleTable.h"
#include "common/Utilslib.h"
#include "domain/Vehicle.h"
#include "link/Clientsettings.h"
#include "map/Reportconst.h"
#include "map/Reportvalues.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/TagText.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t StopItemFlag = 0x20;
constexpr double MsPerHour = 3600000.0;

// Local time of UTC instants with one zone lookup per hour: a zone changes its offset at most once
// within an hour, so an hour whose first and last millisecond share an offset has it throughout.
class TLocalClock {
public:
    TDateTime ToLocal(TDateTime utc)
    {
        const qint64 ms = DateTimeToUnixMs(utc);
        // Rounds down rather than towards zero, so instants before 1970 also fall into the right
        // hour: -1 ms belongs to hour -1, not 0.
        const qint64 hour = qint64(std::floor(double(ms) / MsPerHour));
        // known_ is needed because hour_ starts at 0, itself a valid hour; without it a first
        // instant in that hour would use an offset never looked up.
        if (hour != hour_ || !known_) {
            known_ = true;
            hour_ = hour;
            const qint64 start = hour * qint64(MsPerHour);
            const qint64 last = start + qint64(MsPerHour) - 1;
            offset_ = OffsetAt(start);
            uniform_ = OffsetAt(last) == offset_;
        }
        // In an hour where the offset changes, the cached value fits only a part of it, so each
        // instant is converted on its own.
        return uniform_ ? UnixMsToDateTime(ms + offset_) : UTCToLocal(utc);
    }

private:
    // Local minus UTC in milliseconds; a zone three hours ahead gives 10800000.
    static qint64 OffsetAt(qint64 ms)
    {
        const TDateTime utc = UnixMsToDateTime(ms);
        return DateTimeToUnixMs(UTCToLocal(utc)) - ms;
    }

    bool known_ = false;
    bool uniform_ = false;
    qint64 hour_ = 0;
    qint64 offset_ = 0;
};

// The fraction of the day, comparable with the working hours of the settings: 18:00 is 0.75.
double TimeOfDay(TDateTime t)
{
    return t - std::floor(t);
}

// The date texts of the report.
UnicodeString ReportDate(TDateTime local)
{
    return FormatDateTime(QStringLiteral("dd mmm yyyy hh:mm"), local);
}

// A stored (UTC) registration date in local time; 0, the date of a missing vehicle, stays 0.
TDateTime LocalRegistrationDate(const TTblVehicle& vehicles, int32_t code)
{
    const TDateTime reg = vehicles.GetRegistrationDate(code);
    return reg == 0.0 ? 0.0 : UTCToLocal(reg);
}

// The name is quoted because it goes into tagged text, where its own characters could be read as
// tags.
UnicodeString VehicleName(const TTblVehicle& vehicles, int32_t code)
{
    return QuoteTagText(vehicles.GetFullName(code));
}

const UnicodeString Black = QStringLiteral("Black");

}  // namespace

TMoveStat::TMoveStat(const TMoveStatContext& context, int32_t code, const UnicodeString& separator,
                     TDateTime from, TDateTime to)
    : TMSMain(separator, context.Settings), Code(code), From(from), To(to), Context(context)
{
    // The parts exist from construction on, so an object can receive the sums of AddToTotal
    // without ever being calculated itself.
    CreateParts();
}

TMoveStat::~TMoveStat()
{
    FreeParts();
}

// Starts from fresh parts, so a repeated calculation does not add to the previous one. Days comes
// first, as most other parts take it; Speed needs Distance and Duration, and Fuel needs Distance.
// Pointers to earlier parts are invalid after this call.
void TMoveStat::CreateParts()
{
    FreeParts();
    // Days are counted by the local calendar.
    Days = new TMSDays(Separator, Settings, UTCToLocal(From), UTCToLocal(To));
    Distance = new TMSDistance(Days, Separator, Settings);
    Duration = new TMSDuration(Days, Separator, Settings);
    Speed = new TMSSpeed(Distance, Duration, Separator, Settings);
    Stop = new TMSStop(Days, Separator, Settings);
    Fuel = new TMSFuel(Days, Distance, Separator, Settings);
}

// Deletes in the reverse order of creation, so a part goes before those it was given. The pointers
// are set to null, which makes a second call harmless.
void TMoveStat::FreeParts()
{
    delete Fuel;
    Fuel = nullptr;
    delete Stop;
    Stop = nullptr;
    delete Speed;
    Speed = nullptr;
    delete Duration;
    Duration = nullptr;
    delete Distance;
    Distance = nullptr;
    delete Days;
    Days = nullptr;
}

void TMoveStat::Calculate(TMoveList* moves)
{
    // Even a null list resets the parts, so no results of an earlier run remain.
    CreateParts();
    if (!moves)
        return;
    if (!moves->empty())
        CalculateMoves(*moves);
    // Fuel comes from the counter readings, not from the moves, so it is calculated for an empty
    // list as well.
    Fuel->Fuel = CalculateFuel();
}

// Walks the points once, keeping the last accepted one in previous. Each later point adds its step
// from previous to one distance and duration bucket, and a stop that counts also adds to the stop
// totals.
void TMoveStat::CalculateMoves(TMoveList& moves)
{
    const TCSettings& s = *Settings;
    const bool stops = s.Stopping != 0;
    // A WorkTimeTo of zero means that no working hours are set; every step then counts as inside
    // them and no stop is clipped.
    const bool hours = !IsZero(DivTolerance, s.WorkTimeTo);
    const bool clip = s.NotWorkingTime != 0 && hours;
    bool haveMinimum = false;
    TDateTime minimum = 0.0;
    TLocalClock clock;

    // A point without a usable position (no number from the device) is left out altogether, so that it
    // cannot spoil every distance and speed of the report.
    auto usable = [](const TMoveItem& m) { return std::isfinite(m.X) && std::isfinite(m.Y); };
    size_t first = 0;
    while (first < moves.size() && !usable(moves[first]))
        ++first;
    if (first == moves.size())
        return;
    TMoveItem previous = moves[first];
    for (size_t i = first; i < moves.size(); ++i) {
        TMoveItem& item = moves[i];
        if (!usable(item))
            continue;
        if (stops && (item.FLAGS & StopItemFlag)) {
            // The minimum is worked out at the first stop met and reused for the rest.
            if (!haveMinimum) {
                minimum = StoppingTimeToDuration(s.StoppingTime);
                haveMinimum = true;
            }
            // Within the tolerance a stop as long as the minimum counts, whatever the rounding of the times.
            if (minimum - (item.EndTime - item.Time) >= DivTolerance)
                continue;
            // Stops are cut to the working hours by time of day. With hours of 08:00 to 18:00, a
            // stop from 07:30 to 09:00 becomes 08:00 to 09:00 and adds one hour, while one from
            // 06:00 to 07:00 is left out. The comparison is local, but the new times are converted
            // back to UTC, as the list holds them. They are written into the caller's item, so the
            // step's own times below use them too.
            if (clip) {
                const TDateTime begin = clock.ToLocal(item.Time);
                const TDateTime end = clock.ToLocal(item.EndTime);
                if (TimeOfDay(end) < s.WorkTimeFrom || TimeOfDay(begin) > s.WorkTimeTo)
                    continue;
                if (TimeOfDay(begin) < s.WorkTimeFrom)
                    item.Time = LocalToUTC(std::floor(begin) + s.WorkTimeFrom);
                if (TimeOfDay(end) > s.WorkTimeTo)
                    item.EndTime = LocalToUTC(std::floor(end) + s.WorkTimeTo);
                // Keeps the length from going negative; such a stop still counts but adds no time.
                if (item.EndTime < item.Time)
                    item.EndTime = item.Time;
            }
            Stop->Duration += item.EndTime - item.Time;
            ++Stop->Count;
        }
        // The first usable point has no predecessor, so it can add a stop but no step.
        if (i == first)
            continue;
        const double km = GetEarthDistance(previous.X, previous.Y, item.X, item.Y);
        // With stops counted apart, travel begins when the previous stop ends. After a stop from
        // 10:00 to 10:20, a point at 10:30 adds 10 minutes; with stops switched off it adds 30, as
        // the standing time is then part of the duration.
        const TDateTime since = stops && (previous.FLAGS & StopItemFlag) ? previous.EndTime : previous.Time;
        const TDateTime local = clock.ToLocal(item.Time);
        const double tod = TimeOfDay(local);
        // The whole step is judged by the time of its later point: with hours until 18:00, a step
        // from 17:50 to 18:10 counts entirely as outside.
        const int outside = hours && (tod < s.WorkTimeFrom || tod > s.WorkTimeTo) ? 1 : 0;
        // Each day type has two neighbouring buckets, inside and then outside the working hours:
        // day type 1 outside them gives bucket 3.
        const int bucket = 2 * GetDayType(local) + outside;
        Distance->B[bucket] += km;
        Duration->B[bucket] += item.Time - since;
        // Reached only by points that were kept. A point skipped above leaves previous alone, so
        // the next step spans the gap.
        previous = item;
    }
}

// Sums the rises of the fuel counter between From and To, walking from the newest reading back.
// Returns -1 when the counter's value at the end is unknown, and 0 when it has no reading inside
// the interval but one before it.
double TMoveStat::CalculateFuel() const
{
    const TCodes fuelCodes{int32_t(MSFuelCounterCode)};
    // Asks for all readings up to now, not just those of the interval, because the values at From
    // and To are worked out with the neighbouring readings outside it. The walks below rely on
    // ascending time order.
    const TProtRecList readings = Context.Vehicles->GetOBDFilter(Code, 0.0, NowUTC(), &fuelCodes);
    using TReading = TMSFuel::TReading;

    // Readings are visited from the newest back and decoded only when visited; a reading whose value
    // is no number is left out.
    auto value = [](const TProtRec* rec, TReading& r) {
        r.Time = rec->Time;
        r.Value = TMSFuel::ReadFuelCounter(static_cast<const TOBD*>(rec));
        return std::isfinite(r.Value);
    };
    size_t end = readings.size();   // first reading later than To
    while (end > 0 && readings[end - 1]->Time > To)
        --end;
    TReading after, before;
    bool haveAfter = false;
    // Finds the nearest readable reading later than To. There may be none, in which case FuelAt
    // gets null for it.
    for (size_t k = end; k < readings.size() && !haveAfter; ++k)
        haveAfter = value(readings[k], after);
    size_t i = end;
    bool haveBefore = false;
    // Finds the newest readable reading at or before To and leaves i at its index, from where the
    // backward walk goes on.
    while (i > 0 && !haveBefore)
        haveBefore = value(readings[--i], before);
    if (!haveBefore)
        return -1.0;   // nothing at or before the end: the counter's value there is unknown
    // Nothing inside the interval, something before it: the counter did not move.
    if (before.Time < From)
        return 0.0;
    const double atEnd = TMSFuel::FuelAt(&before, haveAfter ? &after : nullptr, To);
    // A counter value of about zero at the end is treated as unknown, not as zero consumption.
    if (IsZero(DivTolerance, atEnd))
        return -1.0;

    // Every rise of the counter counts; a fall is a reset or a replaced counter and does not.
    double fuel = 0.0;
    // Holds the value at the later side of each pair. With readings 100, 110, 5, 20 and 22 at the
    // end, the walk adds 2, then 15, skips the fall from 110 to 5, and adds 10, giving 27.
    double later = atEnd;
    auto step = [&](double v) {
        const double d = later - v;
        if (d >= 0)
            fuel += d;
        later = v;
    };
    step(before.Value);
    TReading inner = before, prior, r;
    bool havePrior = false;
    // Stops at the first readable reading before From and keeps it as prior; inner is then the
    // oldest one inside the interval. Together they enclose From.
    while (i > 0) {
        if (!value(readings[--i], r))
            continue;
        if (r.Time < From) {
            prior = r;
            havePrior = true;
            break;
        }
        inner = r;
        step(r.Value);
    }
    // At this point later equals inner's value, so only the stretch from From to inner is still to
    // be added, again only if the counter rose.
    const double atStart = TMSFuel::FuelAt(havePrior ? &prior : nullptr, &inner, From);
    if (later > atStart)
        fuel += later - atStart;
    return fuel;
}

void TMoveStat::AddToTotal(TMoveStat& total) const
{
    for (int b = 0; b < MSBucketCount; ++b)
        total.Distance->B[b] += Distance->B[b];
    // A fuel value of -1 means unknown; added as it is, it would take one unit off the total.
    if (!IsZero(DivTolerance, Fuel->Fuel + 1))
        total.Fuel->Fuel += Fuel->Fuel;
    // The vehicles share the calendar of the period, so the larger count is kept instead of a sum:
    // two vehicles with 4 weekend days each still give 4.
    total.Days->Weekends = std::max(total.Days->Weekends, Days->Weekends);
    total.Days->Holidays = std::max(total.Days->Holidays, Days->Holidays);
}

// Calculates first and prints afterwards, so the list may come back with shortened stops. A null
// list returns an empty text and leaves the parts as they were.
UnicodeString TMoveStat::GetVehicleReport(bool several, TMoveList* moves)
{
    if (!moves)
        return UnicodeString();
    Calculate(moves);

    const TReportOffset o;
    const TCSettings& s = *Settings;
    UnicodeString text;
    if (several) {
        const TTextStyle style = TStyleTable::Get(QStringLiteral("csColRegNum"));
        text += QStringLiteral("<br><br><B>Транспортное средство </B>")
                + FormatTagTextColor(style.TextColor, VehicleName(*Context.Vehicles, Code), &style.Font)
                + FormatTagText(Black, UnicodeString(), nullptr);
    }
    text += o.Title(Fuel->FuelText());

    // For these three settings 0 means no separate treatment and 1 a line of its own; another
    // value still splits the figures but prints no line for the excluded share.
    const int nwt = s.NotWorkingTime, we = s.Weekend, hol = s.Holiday;
    // Distance, Duration and Speed offer the same text methods, so one generic block prints them
    // all. With weekends at 1, holidays at 0 and non-working time at 2 it gives the total, the
    // working days, the working time below them, and the weekend.
    auto block = [&](const auto& part) {
        text += o.Title(part.TotalText());
        if (we != 0 || hol != 0) {
            text += o.Level1(part.WorkDaysText());
            if (nwt != 0) {
                text += o.Level2(part.WorkTimeText());
                if (nwt == 1)
                    text += o.Level2(part.NonWorkTimeText());
            }
            if (we == 1)
                text += o.Level1(part.WeekendText());
            if (hol == 1)
                text += o.Level1(part.HolidayText());
        } else if (nwt != 0) {
            text += o.Level1(part.WorkTimeText());
            if (nwt == 1)
                text += o.Level1(part.NonWorkTimeText());
        }
    };
    block(*Distance);
    block(*Duration);
    block(*Speed);

    // Stops are printed only for setting 1, though the calculation evaluates them for any nonzero
    // value.
    if (s.Stopping == 1) {
        text += o.Title(Stop->CountText());
        text += o.Level1(Stop->DurationText());
        text += o.Level1(Stop->AverageText());
    }

    text += o.Title(Days->AllText());
    if (we != 0 || hol != 0) {
        text += o.Level1(Days->WorkingText());
        if (we == 1)
            text += o.Level1(Days->WeekendText());
        if (hol == 1)
            text += o.Level1(Days->HolidayText());
    }
    return text;
}

// Prints the sums held by this object itself, so AddToTotal must have been called on it for each
// vehicle first. The notes on settings and the signature follow even without totals.
UnicodeString TMoveStat::GetTotalReport(bool several) const
{
    const TReportOffset o;
    const TCSettings& s = *Settings;
    UnicodeString text;
    if (several) {
        text += o.Title(QStringLiteral("Общее пройденное расстояние: ")
                        + DistanceToText(Distance->GetTotal()));
        text += o.Title(QStringLiteral("Общий расход топлива: ") + FuelToText(Fuel->GetFuel()));
    }
    text += QStringLiteral("<small><br>");
    text += QStringLiteral("<br><I>Рабочее время ") + s.WorkingTimeStr() + QStringLiteral(".</I>");
    // Setting 1 gives non-working time its own line in the report, so a note on its treatment is
    // needed only for other values.
    if (s.NotWorkingTime != 1)
        text += QStringLiteral("<br><I>Нерабочее время ") + NotWorkDayTypeReportPhrase(s.NotWorkingTime, true)
                + QStringLiteral(".</I>");

    const int we = s.Weekend, hol = s.Holiday;
    const QString w = QString::number(Days->GetWeekend()), h = QString::number(Days->GetHoliday());
    // Separate notes are written when the two settings differ, and each only for a setting other
    // than 1: weekends at 1 and holidays at 0 give just the holiday note. Both at 1 give none.
    // Equal settings other than 1 share one sentence below.
    if (we != hol || we == 1) {
        if (we != 1)
            text += QStringLiteral("<br><I>Выходные дни (") + w + QStringLiteral(") ")
                    + NotWorkDayTypeReportPhrase(we, false) + QStringLiteral(".</I>");
        if (hol != 1)
            text += QStringLiteral("<br><I>Праздничные дни (") + h + QStringLiteral(") ")
                    + NotWorkDayTypeReportPhrase(hol, false) + QStringLiteral(".</I>");
    } else {
        text += QStringLiteral("<br><I>Выходные (") + w + QStringLiteral(") ")
                + QStringLiteral("и праздничные (") + h + QStringLiteral(") дни ")
                + NotWorkDayTypeReportPhrase(we, false) + QStringLiteral(".</I>");
    }

    text += QStringLiteral("<br><I>Остановки ") + StoppingTypeReportPhrase(s.Stopping)
            + QStringLiteral(".</I>");
    if (s.Stopping != 0)
        text += QStringLiteral("<I> ") + StoppingTimeToStr(s.StoppingTime) + QStringLiteral(".</I>");
    text += QStringLiteral("</small>");

    text += QStringLiteral("<br><br><I>Выполнил: <B>") + QuoteTagText(Context.OperatorName)
            + QStringLiteral("</B>  ")
            + FormatDateTime(QStringLiteral("dd mmm yyyy hh:nn:ss"), Now()) + QStringLiteral("</I>")
            + QStringLiteral("<br>");
    return text;
}

// Here from and to are expected in local time, unlike in the constructor of TMoveStat: they are
// printed unconverted and compared with local registration dates.
UnicodeString MakeMoveReportHeader(const TMoveStatContext& context, const TCodes& codes, bool showRegDates,
                                   TDateTime from, TDateTime to)
{
    const TTblVehicle& vehicles = *context.Vehicles;
    UnicodeString period;
    // A start of zero stands for the whole time of observation. For a single vehicle the
    // registration date then shows where that really begins.
    if (IsZero(DivTolerance, from)) {
        period = QStringLiteral("За всё время наблюдений");
        if (codes.size() == 1) {
            const TDateTime reg = LocalRegistrationDate(vehicles, *codes.begin());
            if (from < reg)
                period += QStringLiteral(" - с ") + ReportDate(reg);
        }
    } else {
        period = QStringLiteral("За время с ") + ReportDate(from) + QStringLiteral(" по ") + ReportDate(to);
    }
    // Whole days rounded up; the millisecond keeps an exact day count from rounding up once more.
    const double days = std::ceil(to - from - 1.0 / MSecsPerDay);
    // A started day counts in full: 7 days and 1 hour give 8, exactly 7 days give 7.
    period += QStringLiteral(" (") + QString::number(qint64(days)) + QStringLiteral(" д.)");

    const TTextStyle style = TStyleTable::Get(QStringLiteral("csColRegNum"));
    UnicodeString text = QStringLiteral("<BIG><COLOR=Black><B>Отчёт по движению </B>") + period
                         + QStringLiteral("</BIG><br>");
    // One vehicle is named within the heading and ends the header here; any other number of codes
    // goes on to the list.
    if (codes.size() == 1) {
        text += QStringLiteral("<br>Для транспортного средства ")
                + FormatTagTextColor(style.TextColor, VehicleName(vehicles, *codes.begin()), &style.Font)
                + FormatTagText(Black, UnicodeString(), nullptr);
        return text;
    }
    const TReportOffset o;
    text += QStringLiteral("<br>Для следующих транспортных средств: ")
            + FormatTagTextColor(style.TextColor, UnicodeString(), nullptr);
    for (int32_t code : codes) {
        text += o.Level1(QStringLiteral("<B>") + VehicleName(vehicles, code) + QStringLiteral("</B>"));
        // The date is added only for a vehicle registered after the start of the period, whose
        // data cannot cover all of it. The text turns black for the date and then back to the name
        // colour for the next vehicle.
        if (showRegDates) {
            const TDateTime reg = LocalRegistrationDate(vehicles, code);
            if (from < reg)
                text += FormatTagText(Black, UnicodeString(), nullptr) + QStringLiteral("<I> (с ")
                        + ReportDate(reg) + QStringLiteral(")</I>")
                        + FormatTagTextColor(style.TextColor, UnicodeString(), nullptr);
        }
    }
    // Ends the name colour opened before the list, so that the text after the header does not
    // inherit it.
    text += FormatTagText(Black, UnicodeString(), nullptr);
    return text;
}
