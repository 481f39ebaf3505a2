#pragma once
#include "domain/Move.h"
#include "map/Movestatclasses.h"
#include "platform/Types.h"
#include "store/Dsstreamutil.h"

#include <cstdint>

class TCSettings;
class TTblVehicle;

// What the statistics and the report texts read besides the track: the workstation settings (read at
// each use), the vehicle table (names, registration dates, fuel-counter readings) and the name of
// the operator who signs the report. The pointers are not owned and must outlive every user.
struct TMoveStatContext {
    const TCSettings* Settings = nullptr;
    const TTblVehicle* Vehicles = nullptr;
    UnicodeString OperatorName;
};

// Markup pieces that lay out the report's lines.
struct TReportOffset {
    UnicodeString TitlePrefix = QStringLiteral("<br><br>  <B>");
    UnicodeString TitleSuffix = QStringLiteral("</B>");
    UnicodeString Level1Prefix = QStringLiteral("<br><TAB>");
    UnicodeString Level1Suffix;
    UnicodeString Level2Prefix = QStringLiteral("<br><TAB><TAB>");
    UnicodeString Level2Suffix;
    UnicodeString SectionBreak = QStringLiteral("<br><br>  ");

    UnicodeString Title(const UnicodeString& text) const { return TitlePrefix + text + TitleSuffix; }
    UnicodeString Level1(const UnicodeString& text) const { return Level1Prefix + text; }
    UnicodeString Level2(const UnicodeString& text) const { return Level2Prefix + text; }
};

// The movement statistics of one vehicle over [from, to), or (code -1) the totals of a report.
//
// Time base: from and to are UTC, like every stored time they are compared with (track points, stop
// ends, fuel readings), whichever way the track was read. Days, day types and working hours are
// those of the operator's local calendar: each time is converted to local time for them only.
class TMoveStat : public TMSMain {
public:
    TMoveStat(const TMoveStatContext& context, int32_t code, const UnicodeString& separator, TDateTime from,
              TDateTime to);
    ~TMoveStat();
    TMoveStat(const TMoveStat&) = delete;
    TMoveStat& operator=(const TMoveStat&) = delete;

    void CreateParts();
    void FreeParts();

    // Fills the figures from the track (oldest point first) and the fuel-counter readings. Stops are
    // clipped to the working hours in the list itself, so that the track drawn afterwards shows them
    // as they were counted. A null list leaves every figure at zero and computes no fuel.
    void Calculate(TMoveList* moves);
    void AddToTotal(TMoveStat& total) const;

    // The vehicle's section of the report, after Calculate; empty for a null list.
    UnicodeString GetVehicleReport(bool several, TMoveList* moves);
    // The totals, the footnotes on the settings and the signature; called on the totals object.
    UnicodeString GetTotalReport(bool several) const;

    int32_t Code;
    TDateTime From;
    TDateTime To;
    TMSDays* Days = nullptr;
    TMSDistance* Distance = nullptr;
    TMSDuration* Duration = nullptr;
    TMSSpeed* Speed = nullptr;
    TMSStop* Stop = nullptr;
    TMSFuel* Fuel = nullptr;

private:
    void CalculateMoves(TMoveList& moves);
    // Fuel used in [From, To] by the stored counter readings; -1 when there is no data.
    double CalculateFuel() const;

    TMoveStatContext Context;
};

// Title, period and vehicles of the report. codes: the report's vehicles (at least one); from and to
// in local time, as the operator chose them.
UnicodeString MakeMoveReportHeader(const TMoveStatContext& context, const TCodes& codes, bool showRegDates,
                                   TDateTime from, TDateTime to);
