#pragma once
#include "platform/Types.h"

#include <QDateTime>

// TDateTime: days since 30 December 1899 (fraction = time of day). Stored values are UTC;
// the operator sees local time through the system time zone (TZ).
constexpr TDateTime EmptyDate = -700000.0;
constexpr double UnixEpochDays = 25569.0;     // 1970-01-01 as a TDateTime
constexpr double MSecsPerDay = 86400000.0;

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
int DayOfWeek(TDateTime value); // 1 = Sunday .. 7 = Saturday, as the class library counts

// Milliseconds since 1970-01-01, rounded to the nearest millisecond.
qint64 DateTimeToUnixMs(TDateTime value);
TDateTime UnixMsToDateTime(qint64 ms);

// The clock. Tests set a fixed UTC instant; nothing else reads the real time.
TDateTime NowUTC();
TDateTime Now();   // local
TDateTime Date();  // local date, time part 0
void SetTestClock(TDateTime utc);
void ResetTestClock();

// Through the system time zone as TZ sets it. The zone is read again when TZ has changed since the
// calling thread's last conversion; with TZ unset, a change of the system's zone file while the
// program runs is not followed.
TDateTime UTCToLocal(TDateTime utc);
TDateTime LocalToUTC(TDateTime local);

// Same instant, as Qt date-times in local time (for widgets) and back.
QDateTime DateTimeToQDateTimeLocal(TDateTime local);
TDateTime QDateTimeToDateTimeLocal(const QDateTime& value);
