#pragma once
// Demo OBD readings: one value of every parameter the client decodes, in the stored forms the
// client reads (little-endian throughout):
//   status values     a uint32; the monitor statuses with the lamp and error-count byte lowest
//   measures          a double in the parameter's unit (the fuel counter 0x00FF0101 in litres)
//   several values    the doubles one after the other (fuel trims, catalysts, oxygen sensors,
//                     maximum values)
//   texts             UTF-16 characters and a closing zero character
// Each value is a binary block of 65 bytes: the count of hex digits (twice the bytes), then the
// bytes, zero-filled to 64.
#include "TsRecord.h"
#include "platform/Types.h"

#include <string>
#include <vector>

// OBD rows (table 42, key 1 as a placeholder) of one vehicle read at `time` (UTC). The values
// move with the time and differ per vehicle; the fuel counter only grows. An empty vin gives one
// made of the vehicle's code.
std::vector<TTsRecord> TsDemoObdRows(int32_t vehicle, TDateTime time, const std::string& vin = {});
