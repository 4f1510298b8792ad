#include "time/parse.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "time/scales.h"
#include "time/text.h"

namespace sundisk::time_detail {

namespace {

bool same(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

// ---- Reading numbers -------------------------------------------------------

enum class read_status { unreadable, ok, too_large };

// An integer as "%d" reads it: white space, a sign, digits.  Values beyond an
// int are reported, not wrapped.
read_status read_int(const char *&p, int &value) {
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

bool whole_int(const char *&p, int &value, bool &too_large) {
  const read_status s = read_int(p, value);
  too_large = s == read_status::too_large;
  return s == read_status::ok;
}

// A floating-point number as "%lf" reads it: white space, a sign, then a
// decimal or hexadecimal number, an infinity or a not-a-number.
bool read_double(const char *&p, double &value) {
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

// A day number whose whole part fits an int.
bool fits_day(double days) { return std::isfinite(days) && std::fabs(days) < 2147483648.0; }

// Splits s at runs of sep, NUL-terminating the first `max` fields; returns
// how many were found and sets the missing ones to null.  Runs of
// separators count as one, and separators at either end are ignored.
int split(char *s, char sep, char **field, int max) {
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
  return n;
}

constexpr const char *month_names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char *roman_months[] = {"I",   "II",   "III", "IV", "V",  "VI",
                                        "VII", "VIII", "IX",  "X",  "XI", "XII"};

// A month part that is no number: a name (first three letters) or a numeral.
int month_from_name(const char *part) {
  for (int i = 0; i < 12; ++i)
    if (std::strncmp(part, month_names[i], 3) == 0) return i + 1;
  for (int i = 0; i < 12; ++i)
    if (same(part, roman_months[i])) return i + 1;
  return 0;
}

// ---- Results -----------------------------------------------------------------

bool fits_zone(const char *name) { return std::strlen(name) <= max_zone_length; }

void set_zone(reading &r, const char *name) {
  std::size_t i = 0;
  for (; i < max_zone_length && name[i]; ++i) r.zone[i] = name[i];
  r.zone[i] = '\0';
}

// A day number with a fraction as day, hour, minute and second.  A
// negative fraction gives negative clock fields, which simply add up.
void set_day_fraction(civil_fields &f, double days) {
  constexpr double day_s = sundisk::seconds_per_day;
  f.day = static_cast<int>(days);
  double s = (days - f.day) * day_s;
  f.hour = static_cast<int>(s / 3600.0);
  s -= f.hour * 3600.0;
  f.minute = static_cast<int>(s / 60.0);
  f.second = s - f.minute * 60.0;
}

// The text is no date at all: the sentinel, read on the TAI scale.
reading whole_text_error() {
  reading r{};
  r.t = sentinel_s;
  r.is_date = false;
  r.has_fields = r.has_julian_day = true;
  r.fields = fields_from_clock(sentinel_s);
  r.julian_day = 0.0;
  set_zone(r, "TAI");
  r.civil = false;
  r.in_leap_second = false;
  return r;
}

// From clock seconds on the reading's zone's clock to the epoch time.
reading end_conversion(reading r, double clock_s) {
  const zone_rule zone = zone_rule_of(r.zone);
  r.civil = zone.civil();
  r.t = clock_s - tai_adjustment_for(zone, clock_s, r.in_leap_second);
  return std::isfinite(r.t) ? r : whole_text_error();
}

// Ends a reading whose fields and zone are set.
reading finish_reading(reading r) {
  const fields_clock clock = clock_from_fields(r.fields);
  if (!clock.usable) return whole_text_error();
  r.fields = clock.fields;
  return end_conversion(r, clock.clock_s);
}

// A failed field of the field notation: the sentinel's date read in the
// given zone, so the result still dates from year -4712.
reading field_error(const char *zone) {
  if (!fits_zone(zone)) return whole_text_error();
  reading r = whole_text_error();
  set_zone(r, zone);
  r = finish_reading(r);
  r.is_date = false;
  return r;
}

// ---- The notations -------------------------------------------------------------

reading read_compact(const char *text) {
  const char *p = text;
  int year = 0, month = 0;
  double days = 0.0;
  bool large = false;
  if (!whole_int(p, year, large) || *p++ != '.') return whole_text_error();
  if (!whole_int(p, month, large) || *p++ != '.') return whole_text_error();
  if (!read_double(p, days) || !fits_day(days)) return whole_text_error();
  reading r{};
  r.is_date = true;
  r.has_fields = true;
  r.fields.year = year;
  r.fields.month = month;
  set_day_fraction(r.fields, days);
  set_zone(r, "UTC");
  return finish_reading(r);
}

reading read_julian_day(const char *day, const char *zone, bool modified) {
  double jd = 0.0;
  const char *p = day;
  if (!day || !read_double(p, jd)) return whole_text_error();
  if (!zone) zone = "TDT";
  if (!fits_zone(zone)) return whole_text_error();
  if (modified) jd += 2400000.5;
  reading r{};
  r.is_date = true;
  r.has_julian_day = true;
  r.julian_day = jd;
  set_zone(r, zone);
  const double c = (jd - sundisk::epoch_jd) * sundisk::seconds_per_day;
  if (!usable_clock(c)) return whole_text_error();
  return end_conversion(r, c);
}

reading read_fields(char *f1, char *f2, char *f3) {
  const char *error_zone = f3 ? f3 : "UTC";
  char *part[4];
  const int parts = split(f1, '.', part, 4);
  bool large = false;
  reading r{};
  r.is_date = true;
  r.has_fields = r.has_julian_day = true;
  r.julian_day = 0.0;

  const char *p = part[0];
  int year = 0;
  if (parts < 1 || !whole_int(p, year, large))
    return large ? whole_text_error() : field_error(error_zone);
  if (std::strlen(part[0]) == 2) {
    // Two digits name a year of 1910 .. 2009.
    if (year <= 9) year += 100;
    year += 1900;
  }
  r.fields.year = year;

  if (parts < 2) return field_error(error_zone);
  p = part[1];
  int month = 0;
  if (!whole_int(p, month, large)) {
    if (large) return whole_text_error();
    month = month_from_name(part[1]);
    if (month == 0) return field_error(error_zone);
  }
  r.fields.month = month;

  p = part[2];
  int day = 0;
  if (parts < 3 || !whole_int(p, day, large))
    return large ? whole_text_error() : field_error(error_zone);
  r.fields.day = day;

  if (parts == 4) {
    // The fourth part holds the digits of the day's fraction, as written.
    const char *q = part[3];
    while (is_space(*q)) ++q;
    const bool negative = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    if (!is_digit(*q)) return field_error(error_zone);
    const char *digits = q;
    while (is_digit(*q)) ++q;
    char number[max_text_length + 16];
    char *out = std::to_chars(number, number + 16, day).ptr;
    *out++ = '.';
    if (!negative) {
      std::memcpy(out, digits, static_cast<std::size_t>(q - digits));
      out += q - digits;
    }
    double days = 0.0;
    std::from_chars(number, out, days);
    if (!fits_day(days)) return whole_text_error();
    // With a day fraction the second field is the zone.
    const char *zone = f2 ? f2 : "UTC";
    if (!fits_zone(zone)) return whole_text_error();
    set_day_fraction(r.fields, days);
    set_zone(r, zone);
    return finish_reading(r);
  }

  if (!f2) return field_error(error_zone);
  char *clock[3];
  const int clock_parts = split(f2, ':', clock, 3);
  int hour = 0, minute = 0;
  p = clock[0];
  if (clock_parts < 1 || !whole_int(p, hour, large))
    return large ? whole_text_error() : field_error(error_zone);
  p = clock[1];
  if (clock_parts < 2 || !whole_int(p, minute, large))
    return large ? whole_text_error() : field_error(error_zone);
  double second = 0.0;
  if (clock_parts == 3) {
    p = clock[2];
    if (!read_double(p, second)) return field_error(error_zone);
  }
  if (!fits_zone(error_zone)) return whole_text_error();
  r.fields.hour = hour;
  r.fields.minute = minute;
  r.fields.second = second;
  r.in_leap_second = second >= 60.0;
  set_zone(r, error_zone);
  return finish_reading(r);
}

}  // namespace

reading parse_time(const char *text) noexcept {
  // The working copy, upper case; one byte past the longest text kept tells
  // a text that is too long.
  char copy[max_text_length + 2];
  std::size_t length = 0;
  while (length <= max_text_length && text[length]) {
    copy[length] = upper(text[length]);
    ++length;
  }
  if (length > max_text_length || length == 0) return whole_text_error();
  copy[length] = '\0';

  if (!std::memchr(copy, '_', length)) return read_compact(copy);

  char *field[3];
  const int fields = split(copy, '_', field, 3);
  if (fields == 0) return whole_text_error();
  if (same(field[0], "JD")) return read_julian_day(field[1], field[2], false);
  if (same(field[0], "MJD")) return read_julian_day(field[1], field[2], true);
  return read_fields(field[0], field[1], field[2]);
}

}  // namespace sundisk::time_detail
