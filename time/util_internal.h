// The historical face of the time library (time/c_api.cpp): its one shared
// record and what the tests read of it.  For time/ and its tests only.
#ifndef SUNDISK_TIME_UTIL_INTERNAL_H
#define SUNDISK_TIME_UTIL_INTERNAL_H

#include "time/calendar.h"
#include "time/parse.h"
#include "time/scales.h"

namespace sundisk::time_detail {

// The broken-down record that sscan_time, sprint_time, utc_adjustment and
// tai_adjustment leave behind; only time/c_api.cpp writes it, from the
// results of the core.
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
  // Zone of the last reading, upper case: at most 7 characters, or a
  // region's name.
  char zone[max_text_length + 1];
};

// Read access to the record, as the last call left it.
const civil_time_record &dattim();

}  // namespace sundisk::time_detail

#endif  // SUNDISK_TIME_UTIL_INTERNAL_H
