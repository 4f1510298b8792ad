// What the readers of the notations share: scanning numbers and fields
// and fitting a zone name (inline here, as they run for every field), and
// ending a reading (time/parse_result.cpp).  The notations themselves: the historical ones
// in time/parse_fields.cpp, ISO 8601 in time/parse_iso.cpp; the choice
// between them and 'now' in time/parse.cpp.  For time/ only.
#ifndef SUNDISK_TIME_PARSE_INTERNAL_H
#define SUNDISK_TIME_PARSE_INTERNAL_H

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "time/parse.h"
#include "time/scales.h"
#include "time/text.h"

namespace sundisk::time_detail::parsing {

// ---- Scanning ----------------------------------------------------------------

enum class read_status { unreadable, ok, too_large };

// An integer as "%d" reads it: white space, a sign, digits.  Values beyond an
// int are reported, not wrapped.
inline read_status read_int(const char *&p, int &value) {
  const char *s = p;
  while (is_space(*s)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (!is_digit(*s)) return read_status::unreadable;
  std::int64_t v = 0;
  bool large = false;
  for (; is_digit(*s); ++s) {
    if (v <= 2147483648LL) v = v * 10 + (*s - '0');
    if (v > 2147483648LL) large = true;
  }
  p = s;
  if (negative) v = -v;
  if (large || v > 2147483647LL) return read_status::too_large;
  value = static_cast<int>(v);
  return read_status::ok;
}

// A part that is one integer and nothing else.
inline bool whole_int(const char *p, int &value, bool &too_large) {
  const read_status s = read_int(p, value);
  too_large = s == read_status::too_large;
  return s == read_status::ok && *p == '\0';
}

// A floating-point number as "%lf" reads it: white space, a sign, then a
// decimal or hexadecimal number, an infinity or a not-a-number.
inline bool read_double(const char *&p, double &value) {
  const char *s = p;
  while (is_space(*s)) ++s;
  const char *start = s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (*s == '+' || *s == '-') return false;
  const char *end = s + std::strlen(s);
  std::from_chars_result r{};
  double v = 0.0;
  if (s[0] == '0' && (s[1] == 'X' || s[1] == 'x') && (is_hex_digit(s[2]) || s[2] == '.')) {
    r = std::from_chars(s + 2, end, v, std::chars_format::hex);
    if (r.ec == std::errc::invalid_argument) r = {s + 1, std::errc{}}, v = 0.0;  // "0" alone
  } else {
    r = std::from_chars(s, end, v);
  }
  if (r.ec == std::errc::invalid_argument) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow is infinite and underflow tiny, as strtod has it.
    char *stop = nullptr;
    value = std::strtod(start, &stop);
    p = stop;
    return true;
  }
  value = negative ? -v : v;
  p = r.ptr;
  return true;
}

// A part that is one floating-point number and nothing else.
inline bool whole_double(const char *p, double &value) { return read_double(p, value) && *p == '\0'; }

// A day number whose whole part fits an int.
inline bool fits_day(double days) { return std::isfinite(days) && std::fabs(days) < 2147483648.0; }

// Splits s at runs of sep, NUL-terminating the first `max` fields; returns
// how many were found and sets the missing ones to null.  Runs of
// separators count as one, and separators at either end are ignored.
// `more` tells whether anything but separators follows the last field.
inline int split(char *s, char sep, char **field, int max, bool &more) {
  int n = 0;
  while (n < max) {
    while (*s == sep) ++s;
    if (!*s) break;
    field[n++] = s;
    while (*s && *s != sep) ++s;
    if (!*s) break;
    *s++ = '\0';
  }
  for (int i = n; i < max; ++i) field[i] = nullptr;
  while (*s == sep) ++s;
  more = n == max && *s;
  return n;
}

enum class zone_fit { fits, too_long, unreadable };

// A region name may be as long as the text; another name has at most 7
// characters and no '_' (one there is a field the reading left unread).
inline zone_fit fit_of(std::string_view zone) {
  bool separator = false;
  for (char c : zone) {
    if (c == '/') return zone_fit::fits;
    separator = separator || c == '_';
  }
  if (separator) return zone_fit::unreadable;
  return zone.size() > static_cast<std::size_t>(max_zone_length) ? zone_fit::too_long
                                                                 : zone_fit::fits;
}

// ---- Ending a reading ----------------------------------------------------------

// The text is no date at all: the sentinel, read on the TAI scale.  Every
// reader writes its result into one reading, which a failure overwrites.
void fail(reading &r, parse_failure why);

// A zone name that does not fit: why, with where it stands in the text.
void zone_error(reading &r, zone_fit fit, std::string_view zone, const char *text);

// Why a value that is no usable clock failed.
parse_failure range_failure(double value);

// From clock seconds on the reading's zone's clock to the epoch time.
void end_conversion(reading &r, const zone_rule &zone, double clock_s);

// Whether the minute that begins at these clock seconds holds an inserted
// second: a leap step takes effect at its end.
bool minute_holds_leap_second(const zone_rule &zone, double minute_clock_s, time_reading mode);

// Ends a reading whose fields and zone are set.  Seconds of 60 or more name
// the inserted second only in a minute that holds one; elsewhere they carry
// into the next minute like every other field.
void finish_reading(reading &r);

// ---- The notations ---------------------------------------------------------------

// The compact notation Y.M.D (D a decimal day), in the upper-cased copy.
void read_compact(reading &r, char *copy);

// JD_J[_ZONE] and MJD_J[_ZONE]: `day` the second '_' field (null when
// missing), `zone` what follows it.
void read_julian_day(reading &r, const char *day, std::string_view zone, bool modified,
                     const char *text);

// The field notation.  f1: the date, f2: the clock (or with a day fraction
// the zone, then zone2 is that zone), zone3: what follows the clock; f2
// and the zones may be missing (null, empty).
void read_fields(reading &r, char *f1, char *f2, std::string_view zone2, std::string_view zone3,
                 const char *text);

// Whether a text is meant as ISO 8601: its year is followed by '-', or it
// is a basic date (eight or seven digits) with a time.  No other notation
// reads such a text.
bool looks_iso(const char *s);

// ISO 8601 in `s`, the upper-cased working copy of `text`, of `length`
// characters.
void read_iso(reading &r, char *s, const char *text, std::size_t length);

}  // namespace sundisk::time_detail::parsing

#endif  // SUNDISK_TIME_PARSE_INTERNAL_H
