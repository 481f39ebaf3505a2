#pragma once
#include "store/Dsprottbl.h"

#include <cstdint>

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
    // Clears the current-position item's non-current part: speed, direction, height, flag bits 0-4.
    void ClearNonActualGPSDta();

protected:
    // Current position data; kept for the server's side of the table code, not filled here.
    TMoveItem CurrentGPS;
    int32_t CurrentGPSState = 0;
};
