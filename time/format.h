// Writing an epoch time as a date-time text on a zone's clock: epoch time,
// zone, precision -> text.  Pure; for the time library and its tests.
#ifndef SUNDISK_TIME_FORMAT_H
#define SUNDISK_TIME_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "time/calendar.h"
#include "time/scales.h"

namespace sundisk::time_detail {

enum class format_status {
  ok,
  unusable_time,  // not finite, or its date on that clock lies outside the years
  too_small,      // the text does not fit; out holds "" when it has room for it
};

struct formatted {
  format_status status;
  std::size_t length;  // characters written before the NUL

  // What sprint_time leaves in its record.  fields: for precision >= 0 the
  // clock's date and time as they are (the seconds counting from 60 inside
  // an inserted second); for precision < 0 the date and minute rounded, the
  // seconds what the rounding left (negative when it rounded up).  An
  // unusable time has the sentinel's date, -4712.01.01_12:00:00.
  civil_fields fields;
  bool civil;           // the zone follows UTC and its leap seconds
  bool in_leap_second;  // t lies inside an inserted second
};

// A clock reading split for printing: the day, the minute of the day and
// the seconds of the minute, from 60 inside an inserted second.
struct clock_fields {
  std::int64_t day;  // days since 1977.01.01 on that clock
  int minute_of_day;
  double second;
};

// Usable clock seconds split so; in_leap_second: the clock repeats the
// second before an inserted one, which is shown as 60.
clock_fields split_for_print(double clock_s, bool in_leap_second) noexcept;

// The next minute, carried into the next day.
clock_fields next_minute(clock_fields c) noexcept;

// The seconds of a minute of the zone's clock: 61 when a leap step takes
// effect at its end (the minute that holds the inserted second), else 60.
// offset_s: the zone's offset from UTC at the time printed.
int minute_length(const zone_rule &zone, double offset_s, const clock_fields &c) noexcept;

// The fields of a split reading in the historical calendar (Julian before
// 1582.10.15), with these seconds.
civil_fields to_fields(const clock_fields &c, double second) noexcept;

// The longest text format_time writes, NUL included, for a precision and
// the length of a zone name.
std::size_t longest_text(int precision, std::size_t zone_length) noexcept;

// Writes t on the clock of `zone` (any case; written in upper case) into
// out[0 .. size): 'YYYY.MM.DD_hh:mm:ss.sss_ZONE'; precision > 0 decimals,
// 0 whole seconds, < 0 no seconds (the nearest minute, 30 s rounding up).
// The time is rounded first and split into fields second, so every text
// names an instant that exists: seconds of 60 appear only inside an
// inserted leap second.  An unusable time is written as the sentinel's
// date.  out may be null when size is 0.
formatted format_time(char *out, std::size_t size, std::string_view zone, int precision,
                      double t) noexcept;

}  // namespace sundisk::time_detail

#endif  // SUNDISK_TIME_FORMAT_H
