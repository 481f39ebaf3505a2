#pragma once
#include "platform/Types.h"

class TCSettings;
class TOBD;

// The figures of one vehicle's movement statistics and their report lines. Each part combines its
// raw figures by the report settings NotWorkingTime, Weekend and Holiday (0 counted as working,
// 1 shown apart, 2 kept out of the report), read from the settings at each call.

// Number of distance and duration buckets: 2 × day type + 1 for a point outside the working hours.
constexpr int MSBucketCount = 6;
// OBD code of the fuel counter (litres used since the adapter began counting).
constexpr unsigned MSFuelCounterCode = 0xFF0101;

// The separator between a line's label and its value ("<TAB>" for a vehicle, " " for the totals)
// and the settings every part reads.
class TMSMain {
public:
    TMSMain(const UnicodeString& separator, const TCSettings* settings)
        : Separator(separator), Settings(settings)
    {
    }

    UnicodeString Separator;

protected:
    int NotWorkingTime() const;
    int Weekend() const;
    int Holiday() const;
    // " (" + text + " в день)" when the interval has more than one day, else nothing.
    static UnicodeString PerDay(int allDays, const UnicodeString& text);

    const TCSettings* Settings;
};

// The days of [from, to) by type; bounds in local time, as the days are named by the operator's calendar.
class TMSDays : public TMSMain {
public:
    TMSDays(const UnicodeString& separator, const TCSettings* settings, TDateTime from, TDateTime to);

    int GetAll() const { return Working + Weekends + Holidays; }
    // The weekly days off and the holidays counted as working join the working days.
    int GetWorking() const;
    int GetWeekend() const { return Weekends; }
    int GetHoliday() const { return Holidays; }

    UnicodeString AllText() const;
    UnicodeString WorkingText() const;
    UnicodeString WeekendText() const;
    UnicodeString HolidayText() const;

    TDateTime From;
    TDateTime To;
    int Working = 0;
    int Weekends = 0;
    int Holidays = 0;

private:
    // One step a day from From, each step classified by the date of its own moment.
    void CountDays();
};

// Distance (km) or movement duration (days) in the six buckets, with the figures the report prints.
// The two kinds differ only in the label of the total and in the value text.
class TMSBuckets : public TMSMain {
public:
    using TValueText = UnicodeString (*)(double);

    TMSBuckets(const TMSDays* days, const UnicodeString& separator, const TCSettings* settings,
               const char16_t* totalLabel, TValueText valueText)
        : TMSMain(separator, settings), Days(days), TotalLabel(totalLabel), ValueText(valueText)
    {
    }

    double GetTotal() const;
    double GetWorkTime() const;
    double GetNonWorkTime() const;
    double GetWorkDays() const;
    double GetWeekend() const { return B[2] + B[3]; }
    double GetHoliday() const { return B[4] + B[5]; }

    double GetTotalPerDay() const;
    double GetWorkTimePerDay() const;
    double GetNonWorkTimePerDay() const;
    double GetWorkDaysPerDay() const;
    double GetWeekendPerDay() const;
    double GetHolidayPerDay() const;

    UnicodeString TotalText() const;
    UnicodeString WorkTimeText() const;
    UnicodeString NonWorkTimeText() const;
    UnicodeString WorkDaysText() const;
    UnicodeString WeekendText() const;
    UnicodeString HolidayText() const;

    const TMSDays* Days;
    // [0] working day in working hours, [1] outside them, [2] [3] weekly day off, [4] [5] holiday.
    double B[MSBucketCount] = {};

private:
    UnicodeString Line(const UnicodeString& label, double value, double perDay) const;

    const char16_t* TotalLabel;
    TValueText ValueText;
};

class TMSDistance : public TMSBuckets {
public:
    TMSDistance(const TMSDays* days, const UnicodeString& separator, const TCSettings* settings);
};

class TMSDuration : public TMSBuckets {
public:
    TMSDuration(const TMSDays* days, const UnicodeString& separator, const TCSettings* settings);
};

// Average speeds (km/h) of the distance and duration figures; 0 where no time was spent moving.
class TMSSpeed : public TMSMain {
public:
    TMSSpeed(const TMSDistance* distance, const TMSDuration* duration, const UnicodeString& separator,
             const TCSettings* settings)
        : TMSMain(separator, settings), Distance(distance), Duration(duration)
    {
    }

    double GetTotal() const;
    double GetWorkTime() const;
    double GetNonWorkTime() const;
    double GetWorkDays() const;
    double GetWeekend() const;
    double GetHoliday() const;

    UnicodeString TotalText() const;
    UnicodeString WorkTimeText() const;
    UnicodeString NonWorkTimeText() const;
    UnicodeString WorkDaysText() const;
    UnicodeString WeekendText() const;
    UnicodeString HolidayText() const;

    const TMSDistance* Distance;
    const TMSDuration* Duration;

private:
    UnicodeString Line(const UnicodeString& label, double speed) const;
};

// The stops: total standing time (days) and count.
class TMSStop : public TMSMain {
public:
    TMSStop(const TMSDays* days, const UnicodeString& separator, const TCSettings* settings)
        : TMSMain(separator, settings), Days(days)
    {
    }

    double GetDuration() const { return Duration; }
    double GetDurationPerDay() const;
    int GetCount() const { return Count; }
    double GetCountPerDay() const;
    double GetAverage() const;
    double GetAveragePerDay() const;

    UnicodeString DurationText() const;
    UnicodeString CountText() const;
    UnicodeString AverageText() const;

    const TMSDays* Days;
    double Duration = 0.0;
    int Count = 0;
};

// Litres of fuel used according to the vehicle's fuel counter; -1 when there is no data.
class TMSFuel : public TMSMain {
public:
    TMSFuel(const TMSDays* days, const TMSDistance* distance, const UnicodeString& separator,
            const TCSettings* settings)
        : TMSMain(separator, settings), Days(days), Distance(distance)
    {
    }

    double GetFuel() const { return Fuel; }
    double GetPer100Km() const;
    UnicodeString FuelText() const;

    // The counter's value at t from the readings around it, either of which may be absent: 0 for none,
    // the one value for one, the linear interpolation for two (older before t, newer after it).
    static double FuelAt(const TOBD* older, const TOBD* newer, TDateTime t);
    struct TReading {
        TDateTime Time = 0.0;
        double Value = 0.0;
    };
    static double FuelAt(const TReading* older, const TReading* newer, TDateTime t);
    // Litres held by one stored reading of the fuel counter.
    static double ReadFuelCounter(const TOBD* reading);

    const TMSDays* Days;
    const TMSDistance* Distance;
    double Fuel = 0.0;
};
