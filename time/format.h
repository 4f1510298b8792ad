// Writing an epoch time as a date-time text on a zone's clock: epoch time,
// zone, precision -> text.  Pure; for the time library and its tests.
#ifndef SUNDISK_TIME_FORMAT_H
#define SUNDISK_TIME_FORMAT_H

#include <cstddef>
#include <string_view>

#include "time/calendar.h"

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
