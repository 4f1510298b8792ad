// Reading a date-time text: text -> the epoch time it names, whether it
// names a date at all, and the fields the historical record shows after
// the reading.  Pure; for the time library and its tests.
#ifndef SUNDISK_TIME_PARSE_H
#define SUNDISK_TIME_PARSE_H

#include "time/calendar.h"

namespace sundisk::time_detail {

// The longest text read (a NUL follows it) and the longest zone name.
inline constexpr int max_text_length = 255;
inline constexpr int max_zone_length = 7;

struct reading {
  // The epoch time, seconds.  After a failure, what sscan_time returns: the
  // sentinel, or for a failed field of the field notation the sentinel's
  // date read on the named zone's clock; either dates from year -4712.
  double t;
  // False for every failure: a text that is empty, too long, of no
  // notation, with a field that does not read, not finite or out of range.
  bool is_date;

  // What sscan_time leaves in its record.  The compact notation writes no
  // Julian day, the JD and MJD notations no calendar fields; every other
  // reading, failures included, writes both.
  bool has_fields;
  bool has_julian_day;
  civil_fields fields;             // the month brought into 1..12 by whole years
  double julian_day;               // 2400000.5 added for MJD; 0 for the field notation
  char zone[max_zone_length + 1];  // upper case, NUL-terminated
  bool civil;                      // the zone follows UTC and its leap seconds
  bool in_leap_second;             // seconds of 60 or more were read
};

// Reads a NUL-terminated text (not changed; at most 256 bytes of it are
// looked at).  Notations and rules: sscan_time in <sundisk/time.h>.
reading parse_time(const char *text) noexcept;

}  // namespace sundisk::time_detail

#endif  // SUNDISK_TIME_PARSE_H
