/*
 * Turns the raw figures of a movement report into combined sums, per-day averages, speeds and
 * Russian text lines. The days count themselves on construction, while distance, duration, stops
 * and fuel start at zero and are filled from outside before their getters are read. Per-day
 * figures divide by the day counts, speeds divide distance by duration, and fuel per 100 km uses
 * the total distance. No result is cached, so a changed setting or raw figure shows at the next
 * call. The parts point at one another without owning, so the days, distance and duration must
 * outlive whatever reads them.
 */
#include "map/Movestatclasses.h"

#include "common/Gadget.h"
#include "domain/Obd.h"
#include "link/Clientsettings.h"
#include "map/Reportvalues.h"
#include "obd/Obdparam.h"

#include <cstring>
#include <memory>

// ---- TMSMain ----

int TMSMain::NotWorkingTime() const { return Settings->NotWorkingTime; }
int TMSMain::Weekend() const { return Settings->Weekend; }
int TMSMain::Holiday() const { return Settings->Holiday; }

UnicodeString TMSMain::PerDay(int allDays, const UnicodeString& text)
{
    return allDays > 1 ? QStringLiteral(" (") + text + QStringLiteral(" в день)") : UnicodeString();
}

// ---- TMSDays ----

TMSDays::TMSDays(const UnicodeString& separator, const TCSettings* settings, TDateTime from, TDateTime to)
    : TMSMain(separator, settings), From(from), To(to)
{
    CountDays();
}

// Steps 24 hours at a time from From, so a last part-day counts as a whole day if a step falls
// before To. Monday 18:00 to Wednesday 09:00 gives steps on Monday and Tuesday at 18:00, hence two
// days. Empty or reversed bounds give zero of each type.
void TMSDays::CountDays()
{
    Working = Weekends = Holidays = 0;
    for (TDateTime d = From; d < To; d += 1.0) {
        switch (GetDayType(d)) {
        case dtWeekend: ++Weekends; break;
        case dtHoliday: ++Holidays; break;
        default: ++Working; break;
        }
    }
}

// Days counted as working also stay in their own counter. With 5 working days, 2 weekend days and
// Weekend at 0 this returns 7 while GetWeekend still returns 2, so the two must not be added to
// get the total.
int TMSDays::GetWorking() const
{
    return Working + (Weekend() == 0 ? Weekends : 0) + (Holiday() == 0 ? Holidays : 0);
}

UnicodeString TMSDays::AllText() const
{
    return QStringLiteral("Количество дней: ") + QString::number(GetAll());
}

UnicodeString TMSDays::WorkingText() const
{
    return QStringLiteral("рабочих:") + Separator + QString::number(GetWorking());
}

UnicodeString TMSDays::WeekendText() const
{
    return QStringLiteral("выходных:") + Separator + QString::number(GetWeekend());
}

UnicodeString TMSDays::HolidayText() const
{
    return QStringLiteral("праздничных:") + Separator + QString::number(GetHoliday());
}

// ---- TMSBuckets ----

double TMSBuckets::GetTotal() const
{
    double sum = 0.0;
    for (double b : B)
        sum += b;
    return sum;
}

// Time outside working hours on working days, plus the same on weekends and holidays when these
// count as working. GetWorkTime builds on this sum, so a bucket added here also reaches the
// working time when NotWorkingTime is 0.
double TMSBuckets::GetNonWorkTime() const
{
    return B[1] + (Weekend() == 0 ? B[3] : 0.0) + (Holiday() == 0 ? B[5] : 0.0);
}

// For buckets 100, 20, 30, 5, 0, 0 with Weekend at 0, GetNonWorkTime is 20 + 5 = 25. With
// NotWorkingTime at 1 the result is 100 + 30 = 130; at 0 it is 155, as the 25 joins in.
double TMSBuckets::GetWorkTime() const
{
    return B[0] + (NotWorkingTime() == 0 ? GetNonWorkTime() : 0.0) + (Weekend() == 0 ? B[2] : 0.0)
           + (Holiday() == 0 ? B[4] : 0.0);
}

// Takes both halves of a day whatever NotWorkingTime says, so moving hours between working and
// non-working time leaves this figure as it is.
double TMSBuckets::GetWorkDays() const
{
    return B[0] + B[1] + (Weekend() == 0 ? B[2] + B[3] : 0.0) + (Holiday() == 0 ? B[4] + B[5] : 0.0);
}

// SafeDiv takes the divisor first. Each average divides by the days its sum was gathered on, so
// time outside working hours is spread over the working days, not over the whole interval.
double TMSBuckets::GetTotalPerDay() const { return SafeDiv(Days->GetAll(), GetTotal()); }
double TMSBuckets::GetWorkTimePerDay() const { return SafeDiv(Days->GetWorking(), GetWorkTime()); }
double TMSBuckets::GetNonWorkTimePerDay() const { return SafeDiv(Days->GetWorking(), GetNonWorkTime()); }
double TMSBuckets::GetWorkDaysPerDay() const { return SafeDiv(Days->GetWorking(), GetWorkDays()); }
double TMSBuckets::GetWeekendPerDay() const { return SafeDiv(Days->GetWeekend(), GetWeekend()); }
double TMSBuckets::GetHolidayPerDay() const { return SafeDiv(Days->GetHoliday(), GetHoliday()); }

// The per-day part depends on the length of the whole interval, not on the number of days of the
// line's own type: one weekend day within a week still gets its average printed.
UnicodeString TMSBuckets::Line(const UnicodeString& label, double value, double perDay) const
{
    return label + Separator + ValueText(value) + PerDay(Days->GetAll(), ValueText(perDay));
}

UnicodeString TMSBuckets::TotalText() const
{
    return QString::fromUtf16(TotalLabel) + ValueText(GetTotal())
           + PerDay(Days->GetAll(), ValueText(GetTotalPerDay()));
}

UnicodeString TMSBuckets::WorkTimeText() const
{
    return Line(QStringLiteral("в рабочее время:"), GetWorkTime(), GetWorkTimePerDay());
}

UnicodeString TMSBuckets::NonWorkTimeText() const
{
    return Line(QStringLiteral("в нерабочее время:"), GetNonWorkTime(), GetNonWorkTimePerDay());
}

UnicodeString TMSBuckets::WorkDaysText() const
{
    return Line(QStringLiteral("в рабочие дни:"), GetWorkDays(), GetWorkDaysPerDay());
}

UnicodeString TMSBuckets::WeekendText() const
{
    return Line(QStringLiteral("в выходные дни:"), GetWeekend(), GetWeekendPerDay());
}

UnicodeString TMSBuckets::HolidayText() const
{
    return Line(QStringLiteral("в праздничные дни:"), GetHoliday(), GetHolidayPerDay());
}

// The label is a string literal, which lives as long as the program, so the base class can keep
// the bare pointer. The lambda must stay without captures to convert to the plain function pointer
// TValueText.
TMSDistance::TMSDistance(const TMSDays* days, const UnicodeString& separator, const TCSettings* settings)
    : TMSBuckets(days, separator, settings, u"Пройденное расстояние: ",
                 [](double v) { return DistanceToText(v); })
{
}

TMSDuration::TMSDuration(const TMSDays* days, const UnicodeString& separator, const TCSettings* settings)
    : TMSBuckets(days, separator, settings, u"Продолжительность движения: ",
                 [](double v) { return DurationToText(v); })
{
}

// ---- TMSSpeed ----

namespace {

// Durations are stored in days, hence the factor 24: 120 km in 0.0625 days is 120 / 1.5 h = 80
// km/h.
double Speed(double km, double days)
{
    return SafeDiv(days * 24.0, km);
}

}  // namespace

// Each average is a sum of distance over a sum of time, not a mean of speeds. Both sums come from
// the same getter of the two parts, so the settings select the same buckets on either side.
double TMSSpeed::GetTotal() const { return Speed(Distance->GetTotal(), Duration->GetTotal()); }
double TMSSpeed::GetWorkTime() const { return Speed(Distance->GetWorkTime(), Duration->GetWorkTime()); }
double TMSSpeed::GetNonWorkTime() const
{
    return Speed(Distance->GetNonWorkTime(), Duration->GetNonWorkTime());
}
double TMSSpeed::GetWorkDays() const { return Speed(Distance->GetWorkDays(), Duration->GetWorkDays()); }
double TMSSpeed::GetWeekend() const { return Speed(Distance->GetWeekend(), Duration->GetWeekend()); }
double TMSSpeed::GetHoliday() const { return Speed(Distance->GetHoliday(), Duration->GetHoliday()); }

UnicodeString TMSSpeed::Line(const UnicodeString& label, double speed) const
{
    return label + Separator + SpeedToText(speed);
}

UnicodeString TMSSpeed::TotalText() const
{
    return QStringLiteral("Средняя скорость: ") + SpeedToText(GetTotal());
}

UnicodeString TMSSpeed::WorkTimeText() const
{
    return Line(QStringLiteral("в рабочее время:"), GetWorkTime());
}
UnicodeString TMSSpeed::NonWorkTimeText() const
{
    return Line(QStringLiteral("в нерабочее время:"), GetNonWorkTime());
}
UnicodeString TMSSpeed::WorkDaysText() const { return Line(QStringLiteral("в рабочие дни:"), GetWorkDays()); }
UnicodeString TMSSpeed::WeekendText() const { return Line(QStringLiteral("в выходные дни:"), GetWeekend()); }
UnicodeString TMSSpeed::HolidayText() const
{
    return Line(QStringLiteral("в праздничные дни:"), GetHoliday());
}

// ---- TMSStop ----

double TMSStop::GetDurationPerDay() const { return SafeDiv(Days->GetAll(), Duration); }
double TMSStop::GetCountPerDay() const { return SafeDiv(Days->GetAll(), Count); }
// Standing time over the number of stops: 0.5 days in 6 stops gives 0.0833 days, which is 2 hours.
double TMSStop::GetAverage() const { return SafeDiv(Count, Duration); }
double TMSStop::GetAveragePerDay() const { return SafeDiv(Days->GetAll(), GetAverage()); }

UnicodeString TMSStop::DurationText() const
{
    return QStringLiteral("Общая продолжительность остановок: ") + DurationToText(Duration)
           + PerDay(Days->GetAll(), DurationToText(GetDurationPerDay()));
}

UnicodeString TMSStop::CountText() const
{
    // The per-day count is written with "." whatever the regional settings say.
    return QStringLiteral("Количество остановок: ") + QString::number(Count)
           + PerDay(Days->GetAll(), FloatToStrDot(QStringLiteral("0.##"), GetCountPerDay()));
}

UnicodeString TMSStop::AverageText() const
{
    return QStringLiteral("Средняя продолжительность остановок: ") + DurationToText(GetAverage())
           + PerDay(Days->GetAll(), DurationToText(GetAveragePerDay()));
}

// ---- TMSFuel ----

double TMSFuel::GetPer100Km() const
{
    // 12 litres over 150 km give 12 / 150 * 100 = 8. The distance is the total of the six buckets,
    // whatever the settings keep out of the other lines.
    return SafeDiv(Distance->GetTotal(), Fuel) * 100.0;
}

UnicodeString TMSFuel::FuelText() const
{
    UnicodeString text = QStringLiteral("Расход топлива: ") + FuelToText(Fuel);
    // Fuel is -1 when there is no data, and a consumption worked out from that would be
    // meaningless, so the bracket is left off. The comparison has a tolerance because Fuel is a
    // double.
    if (!IsZero(DivTolerance, Fuel + 1))
        text += QStringLiteral(" (") + FuelToText(GetPer100Km()) + QStringLiteral(" на 100 км)");
    return text;
}

double TMSFuel::FuelAt(const TReading* older, const TReading* newer, TDateTime t)
{
    if (!older && !newer)
        return 0.0;
    if (!newer)
        return older->Value;
    if (!older)
        return newer->Value;
    return WeightedMean(newer->Value, older->Value, newer->Time - t, t - older->Time);
}

// Decodes the stored readings that exist and passes a missing one on as null, so that the overload
// above can tell an absent reading from one whose value is zero.
double TMSFuel::FuelAt(const TOBD* older, const TOBD* newer, TDateTime t)
{
    TReading o, n;
    if (older)
        o = {older->Time, ReadFuelCounter(older)};
    if (newer)
        n = {newer->Time, ReadFuelCounter(newer)};
    return FuelAt(older ? &o : nullptr, newer ? &n : nullptr, t);
}

double TMSFuel::ReadFuelCounter(const TOBD* reading)
{
    std::unique_ptr<TOBDParam> param(CreateOBDParam(MSFuelCounterCode));
    uint8_t buffer[TBinData::DataSize];
    reading->VALUE.GetData(buffer);
    // Half of Count, rounded up, is passed as the length: 15 and 16 both give 8.
    param->SetBinary(buffer, (reading->VALUE.Count + 1) / 2);
    // Zeroed first, so bytes that GetBinary leaves unwritten are defined when the double is copied
    // out.
    uint8_t out[TBinData::DataSize] = {};
    param->GetBinary(out);
    double litres;
    // The byte array need not be aligned for a double, so the value is copied rather than read
    // through a cast pointer.
    std::memcpy(&litres, out, sizeof litres);
    return litres;
}
