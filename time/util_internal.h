// Internals of the time library, for time/util.cpp and its tests only.
#ifndef SUNDISK_TIME_UTIL_INTERNAL_H
#define SUNDISK_TIME_UTIL_INTERNAL_H

#include <array>

namespace sundisk::time_detail {

// The broken-down record every conversion works through.
struct civil_time_record {
  double second;       // seconds of the minute (60 or more inside a leap second, as read)
  double julian_day;   // day read by the JD and MJD notations; 0 otherwise
  int year;            // astronomical numbering: year 0 precedes year 1
  int month;           // 1..12
  int day;             // from 1
  int hour;            // 0..23
  int minute;          // 0..59
  int civil;           // 1 when the last zone handled follows UTC, 0 for TAI, TDT, TT, GPS
  int in_leap_second;  // 1 when the instant lies inside an inserted second
  char zone[8];        // zone of the last reading, upper case
};

// Read access to the record, as the last call left it.
const civil_time_record &dattim();

// Month lengths, index 0 = December of the year before.
const std::array<int, 13> &molen();

// Fills year .. second of the record from clock seconds.  Values that are not
// finite or lie outside the years -999999 .. 999999 are dated as the parser's
// sentinel is, -4712.01.01_12:00:00.
void date_from_epoch_time(double clock_s);

// Clock seconds of -999999.01.01_00:00:00 (Julian calendar) and of
// 1000000.01.01_00:00:00 (Gregorian): the range of readings and of dates.
inline constexpr double earliest_clock_s = -31619956694400.0;
inline constexpr double end_clock_s = 31494563856000.0;

// What every failed reading returns: Julian date 0 on the TAI scale.
inline constexpr double sentinel_s = -211087684800.0;

inline constexpr int leap_step_count = 37;

}  // namespace sundisk::time_detail

#endif  // SUNDISK_TIME_UTIL_INTERNAL_H
