#pragma once
#include "platform/Types.h"

// Day types and the value texts of the movement report.

// Used as a bucket index (2 × day type + outside working hours): the values and order are fixed.
enum TDayType { dtWorking = 0, dtWeekend = 1, dtHoliday = 2 };

// The fixed public holidays (1, 2, 7 January, 23 February, 8 March, 1 and 9 May, 12 June,
// 4 November) are holidays; Saturday and Sunday are the weekly days off. The time of day plays no part.
int GetDayType(TDateTime date);

// Numbers with the system's decimal separator, no grouping, at most two decimals ("60 км/ч").
UnicodeString SpeedToText(double kmh);
UnicodeString DistanceToText(double km);
// "[N дн. ]H ч. MM мин.", seconds dropped.
UnicodeString DurationToText(TDateTime span);
// At most one decimal ("12 л"); -1 (within the shared tolerance) is "Нет данных".
UnicodeString FuelToText(double litres);
// (b·c + a·d) / (c + d): between a value a at a later and b at an earlier moment, c and d being
// the wanted moment's distances from the later and the earlier one.
double WeightedMean(double a, double b, double c, double d);
