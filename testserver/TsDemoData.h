#pragma once
// Demo data: a small vehicle service in Yaroslavl.
//  workstations  3 "ARM1", 7 "ARM2"
//  employees    -1 "system" (built-in system user), 12 "admin" (administrator), 13 "operator"
//  contracts    -1 the system contract, 1 and 2 two clients
//  vehicles   -100 the system object; 41..45, visible to ARM1, ARM2 or both (45 is marked deleted)
// No password is part of the data: they come from the command line or the data file.
#include "TsStore.h"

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
