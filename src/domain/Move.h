#pragma once
#include "store/Dsprottbl.h"

#include <cstdint>
#include <vector>

// Definition of the MOVE slave table (table 41), shared by the move tables of all vehicles.
class TTblMoveInfo : public TTblInfo {
public:
    TTblMoveInfo();
};

// One GPS fix of a vehicle; the protocol record's time is MOVE_TIME.
class TMove : public TProtRec {
public:
    explicit TMove(int32_t code = 0);
    ~TMove() override;

    double X = 0.0;         // latitude, degrees
    double Y = 0.0;         // longitude, degrees
    double SPEED = 0.0;     // 0 or below: a standing point
    double DIRECTION = 0.0;
    double HEIGHT = 0.0;
    double MISTAKE = 0.0;   // position error; below 250 is a good fix
    int32_t FLAGS = 0;      // bit 0: the point takes part in tracks; 0x20 marks a stop item
};

// One item of a track: a single point or several merged points.
struct TMoveItem {
    double X = 0.0;
    double Y = 0.0;
    double SPEED = 0.0;
    double DIRECTION = 0.0;
    double HEIGHT = 0.0;
    double MISTAKE = 0.0;
    int32_t FLAGS = 0;
    TDateTime Time = 0.0;     // oldest point, UTC
    TDateTime EndTime = 0.0;  // newest point or end of a stop; 0 for a point that absorbed nothing
};

// A track, oldest first; the caller owns it and passes it in empty.
using TMoveList = std::vector<TMoveItem>;

// Counters the track filter adds to; the caller zeroes them.
struct TMoveCount {
    int32_t Total = 0;
    int32_t Items = 0;
    int32_t Jumps = 0;
    int32_t Merged = 0;
    int32_t StopMerged = 0;
};

// GPS moves of one vehicle, oldest first.
class TTblMove : public TProtTbl {
public:
    explicit TTblMove(TTblInfo* info);
    ~TTblMove() override;

    TMove* CreateRecInstance(int32_t code) override;

    // The newest point into item (EndTime untouched); item stays as it is for an empty table.
    void GetLastGPSData(TMoveItem& item) const;
    // Every point of [from, to) that takes part in tracks, unfiltered, oldest first (UTC bounds).
    void GetFilter(TMoveList* items, TDateTime from, TDateTime to) const;
    // The GPS filter over [from, to) (UTC): jumps above 300 km/h are dropped and standing points
    // within 5 m of the open cluster fold into it.
    void GetFilterNew(TMoveList* items, TDateTime from, TDateTime to, TMoveCount* counters) const;
    // Clears the current-position item's non-current part: speed, direction, height, flag bits 0-4.
    void ClearNonActualGPSDta();

protected:
    const TMove* Row(size_t i) const { return static_cast<const TMove*>(Records[i]); }

    // Current position data; kept for the server's side of the table code, not filled here.
    TMoveItem CurrentGPS;
    int32_t CurrentGPSState = 0;
};

// Folds source into target: equal-quality fixes are averaged, a good fix (error below 250) wins over
// a bad one; target's EndTime moves to the source's end.
void MergeMoveItems(TMoveItem& target, const TMoveItem& source);
