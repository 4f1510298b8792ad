// Reading a date-time text: text -> the epoch time it names, whether it
// names a date at all (and why not), and the fields the historical record
// shows after the reading.  Pure but for two inputs: the system clock for
// 'now', passed in, and the system's tz database for region names.  For
// the time library and its tests.
#ifndef SUNDISK_TIME_PARSE_H
#define SUNDISK_TIME_PARSE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "time/calendar.h"
#include "time/modern.h"

namespace sundisk::time_detail {

// The longest text read (a NUL follows it) and the longest zone name that
// is not a region.
inline constexpr int max_text_length = 255;
inline constexpr int max_zone_length = 7;

enum class parse_failure : std::uint8_t {
  none,
  unreadable,             // no notation reads the whole text
  too_long,               // more than max_text_length characters
  zone_too_long,          // why.zone: over 7 characters, and no region
  not_finite,             // a number is infinite or not a number
  out_of_range,           // outside the years -999999 .. 999999
  month,                  // ISO 8601: no month why.value
  day,                    // ISO 8601: why.month of why.year has why.value days
  ordinal_day,            // ISO 8601: why.year has why.value days
  hour,                   // ISO 8601: no hour why.value
  minute,                 // ISO 8601: no minute why.value
  second,                 // ISO 8601: no second why.value
  hour_24,                // ISO 8601: hour 24 with minutes or seconds
  offset_minute,          // ISO 8601: a zone offset with minute why.value
  no_leap_second,         // seconds 60, and no step ends the UTC day why.year-month-day
  leap_second_elsewhere,  // seconds 60 in that UTC day, but not in its last minute
  scale_leap_second,      // seconds 60 on the uniform scale why.zone
};

struct failure_detail {
  std::int32_t year;
  std::int16_t month;
  std::int16_t day;
  std::int32_t value;
  // The zone named, as characters zone_at .. zone_at + zone_length of the
  // text.
  std::uint16_t zone_at;
  std::uint16_t zone_length;
};

struct reading {
  // The epoch time, seconds.  After a failure, what sscan_time returns: the
  // sentinel, or for a failed field of the field notation the sentinel's
  // date read on the named zone's clock; either dates from year -4712.
  double t;
  // False for every failure: a text that is empty, too long, of no
  // notation, with characters left unread, a field that does not read, is
  // not finite or out of range.
  bool is_date;
  // False when no rule knows the zone's name: it was read as UTC.
  bool zone_known;
  parse_failure failure;

  // What sscan_time leaves in its record.  The compact notation writes no
  // Julian day, the JD and MJD notations no calendar fields; every other
  // reading, failures included, writes both.
  bool has_fields;
  bool has_julian_day;
  bool civil;           // the zone follows UTC and its leap seconds
  bool in_leap_second;  // the seconds read name or pass an inserted second
  civil_fields fields;  // the month brought into 1..12 by whole years
  double julian_day;    // 2400000.5 added for MJD; 0 for the other notations
  std::string_view zone;  // as typed (a part of the text) or a default name

  failure_detail why;

  // How UTC and UT are read: classic (UT before 1960 as TAI, whole-second
  // steps from 1960) or modern (time/modern.h).
  time_reading mode;
};

// UTC clock seconds of the present instant (seconds since 1977.01.01 on a
// clock whose days all have 86400 s).
using clock_source = double (*)() noexcept;

// Reads a NUL-terminated text (not changed; at most 256 bytes of it are
// looked at).  The views of the result point into the text or at static
// names.  Notations and rules: sscan_time in <sundisk/time.h>.
reading parse_time(const char *text, clock_source now,
                   time_reading mode = time_reading::classic) noexcept;

// Writes into out[0 .. size) the reason, naming the text, why a reading is
// not a date or has an unknown zone; "" for a good reading.  Cut to fit;
// returns the length of the whole reason.
std::size_t explain(const reading &r, std::string_view text, char *out, std::size_t size) noexcept;

}  // namespace sundisk::time_detail

#endif  // SUNDISK_TIME_PARSE_H
