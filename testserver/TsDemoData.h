#pragma once
// Demo data: a small vehicle service in Yaroslavl.
//  workstations  3 "ARM1", 7 "ARM2"
//  employees    -1 "system" (built-in system user), 12 "admin" (administrator), 13 "operator"
//  contracts    -1 the system contract, 1 and 2 two clients
//  vehicles   -100 the system object; 41..45, visible to ARM1, ARM2 or both (45 is marked deleted)
// No password is part of the data: they come from the command line or the data file.
#include "TsStore.h"

#include <map>

struct TTsDemoOptions {
    bool operators = true; // false: only the system user, so the first ping answers 80
    bool minimal = false;  // only employee 12 "admin", workstation 3 "ARM1" and device type 5 "ABC"
    bool slaves = true;    // people, addresses, events, moves and OBD values of the vehicles
    int syntheticVehicles = 0; // extra vehicles 1001.., on every workstation, for load measurements
    int syntheticMoves = 0;    // GPS moves of each, one a minute from 2024-01-01 00:00 UTC
};

void TsSeedDemoData(TTsStore& store, const TTsDemoOptions& options);

// The vehicles' slave rows: people and addresses (also of the contracts), a day of events, GPS
// moves and OBD values. Kept apart so that the plain tables can be served to a client that does
// not read slave blocks yet.
void TsSeedVehicleSlaves(TTsStore& store);

void TsSeedSyntheticVehicles(TTsStore& store, int vehicles, int moves);

// Appends one protocol row (table 40, 41 or 42) to a vehicle under a fresh key; returns the key.
int32_t TsAppendProtocolRow(TTsStore& store, int32_t vehicle, TTsRecord row);

// Where each vehicle is on its demo road between steps of the live demo.
struct TTsLivePos {
    size_t road = 0;
    size_t leg = 0;      // the road's segment it drives on
    double km = 0;       // how far along that segment
    bool back = false;   // on the way back to the depot
    int standing = 0;    // steps still to stand at an end of the road
};
using TTsLiveState = std::map<int32_t, TTsLivePos>;

// One step of the live demo at the time `now` (UTC): every vehicle not marked deleted drives on
// along a road out of the centre and back for `seconds`, standing a few steps at each end, and gets
// a GPS point; a stop begins (13) and ends (12) with events. Returns the number of points added.
// The current time (UTC, days since 30 December 1899), from the settable clock.
double TsDemoNow();
int TsDemoLiveStep(TTsStore& store, TTsLiveState& state, double now, double seconds);
