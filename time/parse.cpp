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

// A part that is one integer and nothing else.
bool whole_int(const char *p, int &value, bool &too_large) {
  const read_status s = read_int(p, value);
  too_large = s == read_status::too_large;
  return s == read_status::ok && *p == '\0';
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

// A part that is one floating-point number and nothing else.
bool whole_double(const char *p, double &value) { return read_double(p, value) && *p == '\0'; }

// A day number whose whole part fits an int.
bool fits_day(double days) { return std::isfinite(days) && std::fabs(days) < 2147483648.0; }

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

constexpr const char *month_names[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",
                                       "MAY",     "JUNE",     "JULY",      "AUGUST",
                                       "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
constexpr const char *roman_months[] = {"I",   "II",   "III", "IV", "V",  "VI",
                                        "VII", "VIII", "IX",  "X",  "XI", "XII"};

// A month part that is no number: a name, at least its first three letters
// ("SEP", "SEPT", "SEPTEMBER"), or a numeral.
int month_from_name(const char *part) {
  const std::size_t length = std::strlen(part);
  if (length >= 3)
    for (int i = 0; i < 12; ++i)
      if (length <= std::strlen(month_names[i]) && std::strncmp(part, month_names[i], length) == 0)
        return i + 1;
  for (int i = 0; i < 12; ++i)
    if (std::strcmp(part, roman_months[i]) == 0) return i + 1;
  return 0;
}

// ---- Zones of a text -------------------------------------------------------

enum class zone_fit { fits, too_long, unreadable };

// A region name may be as long as the text; another name has at most 7
// characters and no '_' (one there is a field the reading left unread).
zone_fit fit_of(std::string_view zone) {
  bool separator = false;
  for (char c : zone) {
    if (c == '/') return zone_fit::fits;
    separator = separator || c == '_';
  }
  if (separator) return zone_fit::unreadable;
  return zone.size() > static_cast<std::size_t>(max_zone_length) ? zone_fit::too_long
                                                                 : zone_fit::fits;
}

// ---- Results -----------------------------------------------------------------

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

// The text is no date at all: the sentinel, read on the TAI scale.  Every
// reader writes its result into one reading, which a failure overwrites.
void fail(reading &r, parse_failure why) {
  r.t = sentinel_s;
  r.is_date = false;
  r.zone_known = true;
  r.failure = why;
  r.has_fields = r.has_julian_day = true;
  r.civil = false;
  r.in_leap_second = false;
  r.fields = {-4712, 1, 1, 12, 0, 0.0};
  r.julian_day = 0.0;
  r.zone = "TAI";
}

void zone_error(reading &r, zone_fit fit, std::string_view zone, const char *text) {
  fail(r, fit == zone_fit::too_long ? parse_failure::zone_too_long : parse_failure::unreadable);
  r.why.zone_at = static_cast<std::uint16_t>(zone.data() - text);
  r.why.zone_length = static_cast<std::uint16_t>(zone.size());
}

// Why a value that is no usable clock failed.
parse_failure range_failure(double value) {
  return std::isfinite(value) ? parse_failure::out_of_range : parse_failure::not_finite;
}

// From clock seconds on the reading's zone's clock to the epoch time.
void end_conversion(reading &r, const zone_rule &zone, double clock_s) {
  r.civil = zone.civil();
  r.zone_known = zone.known;
  r.t = clock_s - tai_adjustment_for(zone, clock_s, r.in_leap_second);
  if (!std::isfinite(r.t)) fail(r, parse_failure::out_of_range);
}

// Whether the minute that begins at these clock seconds holds an inserted
// second: a leap step takes effect at its end.
bool minute_holds_leap_second(const zone_rule &zone, double minute_clock_s) {
  if (!zone.civil()) return false;
  return leap_step_at(minute_clock_s + 60.0 - offset_at_local(zone, minute_clock_s));
}

// Ends a reading whose fields and zone are set.  Seconds of 60 or more name
// the inserted second only in a minute that holds one; elsewhere they carry
// into the next minute like every other field.
void finish_reading(reading &r) {
  const fields_clock clock = clock_from_fields(r.fields);
  if (!clock.usable) return fail(r, range_failure(r.fields.second));
  r.fields = clock.fields;
  const zone_rule zone = zone_rule_of(r.zone);
  if (r.fields.second >= 60.0) {
    civil_fields minute = r.fields;
    minute.second = 0.0;
    const fields_clock start = clock_from_fields(minute);
    r.in_leap_second = start.usable && minute_holds_leap_second(zone, start.clock_s);
  }
  end_conversion(r, zone, clock.clock_s);
}

// A failed field of the field notation: the sentinel's date read in the
// given zone, so the result still dates from year -4712.
void field_error(reading &r, std::string_view zone, const char *text) {
  if (const zone_fit fit = fit_of(zone); fit != zone_fit::fits)
    return zone_error(r, fit, zone, text);
  fail(r, parse_failure::unreadable);
  r.zone = zone;
  finish_reading(r);
  r.is_date = false;
  r.zone_known = true;
  r.failure = parse_failure::unreadable;
}

// ---- The historical notations ------------------------------------------------

void read_compact(reading &r, char *copy) {
  const char *p = copy;
  int year = 0, month = 0;
  double days = 0.0;
  const read_status y = read_int(p, year);
  if (y != read_status::ok || *p++ != '.')
    return fail(r, y == read_status::too_large ? parse_failure::out_of_range
                                               : parse_failure::unreadable);
  const read_status m = read_int(p, month);
  if (m != read_status::ok || *p++ != '.')
    return fail(r, m == read_status::too_large ? parse_failure::out_of_range
                                               : parse_failure::unreadable);
  if (!read_double(p, days) || *p != '\0') return fail(r, parse_failure::unreadable);
  if (!fits_day(days)) return fail(r, range_failure(days));
  r.has_fields = true;
  r.fields.year = year;
  r.fields.month = month;
  set_day_fraction(r.fields, days);
  r.zone = "UTC";
  finish_reading(r);
}

void read_julian_day(reading &r, const char *day, std::string_view zone, bool modified,
                     const char *text) {
  double jd = 0.0;
  if (!day || !whole_double(day, jd)) return fail(r, parse_failure::unreadable);
  if (zone.empty()) zone = "TDT";
  if (const zone_fit fit = fit_of(zone); fit != zone_fit::fits)
    return zone_error(r, fit, zone, text);
  if (modified) jd += 2400000.5;
  r.has_julian_day = true;
  r.julian_day = jd;
  r.zone = zone;
  const double c = (jd - sundisk::epoch_jd) * sundisk::seconds_per_day;
  if (!usable_clock(c)) return fail(r, range_failure(jd));
  end_conversion(r, zone_rule_of(zone), c);
}

// f1: the date, f2: the clock (or with a day fraction the zone, then zone2
// is that zone), zone3: what follows the clock; f2 and the zones may be
// missing (null, empty).
void read_fields(reading &r, char *f1, char *f2, std::string_view zone2, std::string_view zone3,
                 const char *text) {
  const std::string_view error_zone = zone3.empty() ? "UTC" : zone3;
  char *part[4];
  bool more_parts = false;
  const int parts = split(f1, '.', part, 4, more_parts);
  bool large = false;
  r.has_fields = r.has_julian_day = true;
  r.julian_day = 0.0;
  const auto failed = [&] {
    if (large)
      fail(r, parse_failure::out_of_range);
    else
      field_error(r, error_zone, text);
  };

  int year = 0;
  if (parts < 1 || !whole_int(part[0], year, large)) return failed();
  if (std::strlen(part[0]) == 2) {
    // Two digits name a year of 1910 .. 2009.
    if (year <= 9) year += 100;
    year += 1900;
  }
  r.fields.year = year;

  if (parts < 2) return field_error(r, error_zone, text);
  int month = 0;
  if (!whole_int(part[1], month, large)) {
    if (large) return fail(r, parse_failure::out_of_range);
    // A part that begins as a number and goes on is no name either.
    const char *p = part[1];
    if (read_int(p, month) != read_status::unreadable) return field_error(r, error_zone, text);
    month = month_from_name(part[1]);
    if (month == 0) return field_error(r, error_zone, text);
  }
  r.fields.month = month;

  int day = 0;
  if (parts < 3 || !whole_int(part[2], day, large)) return failed();
  r.fields.day = day;
  if (more_parts) return field_error(r, error_zone, text);

  if (parts == 4) {
    // The fourth part holds the digits of the day's fraction, as written.
    const char *q = part[3];
    while (is_space(*q)) ++q;
    const bool negative = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    if (!is_digit(*q)) return field_error(r, error_zone, text);
    const char *digits = q;
    while (is_digit(*q)) ++q;
    if (*q != '\0') return field_error(r, error_zone, text);
    char number[max_text_length + 16];
    char *out = std::to_chars(number, number + 16, day).ptr;
    *out++ = '.';
    if (!negative) {
      std::memcpy(out, digits, static_cast<std::size_t>(q - digits));
      out += q - digits;
    }
    double days = 0.0;
    std::from_chars(number, out, days);
    if (!fits_day(days)) return fail(r, range_failure(days));
    // With a day fraction the second field is the zone.
    const std::string_view zone = zone2.empty() ? "UTC" : zone2;
    if (const zone_fit fit = fit_of(zone); fit != zone_fit::fits)
      return zone_error(r, fit, zone, text);
    set_day_fraction(r.fields, days);
    r.zone = zone;
    return finish_reading(r);
  }

  if (!f2) return field_error(r, error_zone, text);
  char *clock[3];
  bool more_clock = false;
  const int clock_parts = split(f2, ':', clock, 3, more_clock);
  int hour = 0, minute = 0;
  if (clock_parts < 1 || !whole_int(clock[0], hour, large)) return failed();
  if (clock_parts < 2 || !whole_int(clock[1], minute, large)) return failed();
  double second = 0.0;
  if (clock_parts == 3 && !whole_double(clock[2], second)) return field_error(r, error_zone, text);
  if (more_clock) return field_error(r, error_zone, text);
  if (const zone_fit fit = fit_of(error_zone); fit != zone_fit::fits)
    return zone_error(r, fit, error_zone, text);
  r.fields.hour = hour;
  r.fields.minute = minute;
  r.fields.second = second;
  r.zone = error_zone;
  finish_reading(r);
}

// ---- ISO 8601 ----------------------------------------------------------------

// n digits at p (n <= 9) as a number; false when one is missing.
bool digits_at(const char *p, int n, int &value) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (!is_digit(p[i])) return false;
    v = v * 10 + (p[i] - '0');
  }
  value = v;
  return true;
}

// Whether a text is meant as ISO 8601: its year is followed by '-', or it
// is a basic date (eight or seven digits) with a time.  No other notation
// reads such a text.
bool looks_iso(const char *s) {
  const char *p = s;
  if (*p == '+' || *p == '-') ++p;
  const char *digits = p;
  while (is_digit(*p)) ++p;
  if (p == digits) return false;
  if (*p == '-') return true;
  return *p == 'T' && digits == s && (p - digits == 8 || p - digits == 7);
}

void iso_failure(reading &r, parse_failure why, int value = 0) {
  fail(r, why);
  r.why.value = value;
}

// Seconds of 60 that name no inserted second: why not, with the UTC day of
// the minute read.
void misplaced_leap_second(reading &r, const zone_rule &zone, double minute_clock_s,
                           std::string_view zone_name, const char *text) {
  if (!zone.civil()) {
    fail(r, parse_failure::scale_leap_second);
    r.why.zone_at = static_cast<std::uint16_t>(zone_name.data() - text);
    r.why.zone_length = static_cast<std::uint16_t>(zone_name.size());
    return;
  }
  const double utc_s = minute_clock_s - offset_at_local(zone, minute_clock_s);
  const clock_split split = split_clock(utc_s);
  const double next_day_s = static_cast<double>((split.day + 1) * seconds_per_day_int);
  fail(r, leap_step_at(next_day_s) ? parse_failure::leap_second_elsewhere
                                   : parse_failure::no_leap_second);
  const civil_date date = gregorian_from_days(split.day);
  r.why.year = date.year;
  r.why.month = static_cast<std::int16_t>(date.month);
  r.why.day = static_cast<std::int16_t>(date.day);
}

// Extended: [±Y]YYYY-MM-DD or YYYY-DDD, then T or one space and hh:mm,
// hh:mm:ss or hh:mm:ss.f; basic: YYYYMMDDThhmm[ss[.f]] or YYYYDDDT....
// A zone Z, ±hh, ±hhmm or ±hh:mm may follow the time; instead of it,
// _ZONE or (ZONE) may end the text.  Dates are of the proleptic Gregorian
// calendar, every field in its range.  `s` is the upper-cased working copy
// of `text`, of `length` characters.
void read_iso(reading &r, char *s, const char *text, std::size_t length) {
  const auto unreadable = [&r] { fail(r, parse_failure::unreadable); };
  char *p = s;
  const bool signed_year = *p == '+' || *p == '-';
  const bool negative = *p == '-';
  if (signed_year) ++p;
  const char *year_digits = p;
  while (is_digit(*p)) ++p;
  const auto year_length = p - year_digits;
  const bool extended = *p == '-';

  std::int64_t year = 0;
  int month = 0, day = 0, ordinal = 0;
  bool ordinal_date = false;
  if (extended) {
    // Four digits, or more with a sign (ISO 8601's expanded years).
    if (signed_year ? year_length < 4 : year_length != 4) return unreadable();
    if (year_length > 7) return fail(r, parse_failure::out_of_range);
    for (const char *d = year_digits; d < p; ++d) year = year * 10 + (*d - '0');
    ++p;
    if (digits_at(p, 2, month) && p[2] == '-' && digits_at(p + 3, 2, day) && !is_digit(p[5])) {
      p += 5;
    } else if (digits_at(p, 3, ordinal) && !is_digit(p[3])) {
      ordinal_date = true;
      p += 3;
    } else {
      return unreadable();
    }
  } else {
    // Basic: looks_iso saw eight or seven digits and a 'T'.
    int y = 0;
    digits_at(year_digits, 4, y);
    year = y;
    ordinal_date = year_length == 7;
    if (ordinal_date)
      digits_at(year_digits + 4, 3, ordinal);
    else
      digits_at(year_digits + 4, 2, month), digits_at(year_digits + 6, 2, day);
  }
  if (negative) year = -year;

  int hour = 0, minute = 0, whole_second = 0;
  const char *second_text = nullptr;
  const char *second_end = nullptr;
  bool zero_fraction = true;
  const bool has_time = *p == 'T' || (extended && *p == ' ');
  if (has_time) {
    ++p;
    if (!digits_at(p, 2, hour)) return unreadable();
    p += 2;
    if (extended && *p++ != ':') return unreadable();
    if (!digits_at(p, 2, minute)) return unreadable();
    p += 2;
    if (extended ? *p == ':' : is_digit(*p)) {
      if (extended) ++p;
      second_text = p;
      if (!digits_at(p, 2, whole_second)) return unreadable();
      p += 2;
      if (*p == '.' || *p == ',') {
        *p++ = '.';  // ISO 8601 prefers the comma; from_chars reads a point
        if (!is_digit(*p)) return unreadable();
        for (; is_digit(*p); ++p) zero_fraction = zero_fraction && *p == '0';
      }
      second_end = p;
    }
  }

  // The zone: a designator after the time, or a name at the end.
  std::string_view zone = "UTC";
  const auto in_text = [&](const char *from, const char *to) {
    return std::string_view(text + (from - s), static_cast<std::size_t>(to - from));
  };
  bool designator = false;
  int offset_minutes = 0;
  if (has_time && *p == 'Z') {
    zone = in_text(p, p + 1);
    ++p;
    designator = true;
  } else if (has_time && (*p == '+' || *p == '-')) {
    const char *from = p++;
    int offset_hours = 0;
    if (!digits_at(p, 2, offset_hours)) return unreadable();
    p += 2;
    if (*p == ':' && digits_at(p + 1, 2, offset_minutes))
      p += 3;
    else if (digits_at(p, 2, offset_minutes))
      p += 2;
    else if (*p == ':')
      return unreadable();
    zone = in_text(from, p);
    designator = true;
  }
  char *const end = s + length;
  if (*p == '_') {
    if (designator) return unreadable();
    while (*p == '_') ++p;
    const char *last = end;
    while (last > p && last[-1] == '_') --last;
    if (last > p) zone = in_text(p, last);
    p = end;
  } else if (*p == '(') {
    const auto *close =
        static_cast<const char *>(std::memchr(p, ')', static_cast<std::size_t>(end - p)));
    if (designator || !close || close + 1 != end || close == p + 1) return unreadable();
    zone = in_text(p + 1, close);
    p = end;
  }
  if (p != end) return unreadable();
  if (const zone_fit fit = fit_of(zone); fit != zone_fit::fits)
    return zone_error(r, fit, zone, text);

  // Every field in its range.
  if (year < min_year || year > max_year) return fail(r, parse_failure::out_of_range);
  std::int64_t days = 0;
  if (ordinal_date) {
    const int length_of_year =
        static_cast<int>(days_from_gregorian(year + 1, 1, 1) - days_from_gregorian(year, 1, 1));
    if (ordinal < 1 || ordinal > length_of_year) {
      iso_failure(r, parse_failure::ordinal_day, length_of_year);
      r.why.year = static_cast<std::int32_t>(year);
      return;
    }
    days = days_from_gregorian(year, 1, 1) + ordinal - 1;
    const civil_date date = gregorian_from_days(days);
    month = date.month;
    day = date.day;
  } else {
    if (month < 1 || month > 12) return iso_failure(r, parse_failure::month, month);
    const std::int64_t first = days_from_gregorian(year, month, 1);
    const std::int64_t next =
        month == 12 ? days_from_gregorian(year + 1, 1, 1) : days_from_gregorian(year, month + 1, 1);
    const int length_of_month = static_cast<int>(next - first);
    if (day < 1 || day > length_of_month) {
      iso_failure(r, parse_failure::day, length_of_month);
      r.why.year = static_cast<std::int32_t>(year);
      r.why.month = static_cast<std::int16_t>(month);
      return;
    }
    days = first + day - 1;
  }
  if (hour > 24) return iso_failure(r, parse_failure::hour, hour);
  if (minute > 59) return iso_failure(r, parse_failure::minute, minute);
  if (whole_second > 60) return iso_failure(r, parse_failure::second, whole_second);
  if (hour == 24 && (minute != 0 || whole_second != 0 || !zero_fraction))
    return iso_failure(r, parse_failure::hour_24);
  if (offset_minutes > 59) return iso_failure(r, parse_failure::offset_minute, offset_minutes);

  const std::int64_t minute_clock = days * seconds_per_day_int + hour * 3600 + minute * 60;
  const double minute_clock_s = static_cast<double>(minute_clock);
  if (!usable_clock(minute_clock_s)) return fail(r, parse_failure::out_of_range);
  const zone_rule rule = zone_rule_of(zone);
  const bool leap = whole_second == 60;
  if (leap && !minute_holds_leap_second(rule, minute_clock_s))
    return misplaced_leap_second(r, rule, minute_clock_s, zone, text);

  double second = 0.0;
  if (second_text) std::from_chars(second_text, second_end, second);
  r.has_fields = r.has_julian_day = true;
  r.julian_day = 0.0;
  r.fields = {static_cast<int>(year), month, day, hour, minute, second};
  r.zone = zone;
  r.in_leap_second = leap;
  end_conversion(r, rule, minute_clock_s + second);
}

void read_now(reading &r, double utc_clock_s) {
  if (!usable_clock(utc_clock_s)) return fail(r, range_failure(utc_clock_s));
  r.has_fields = r.has_julian_day = true;
  r.julian_day = 0.0;
  r.fields = fields_from_clock(utc_clock_s);
  r.zone = "UTC";
  end_conversion(r, zone_rule_of("UTC"), utc_clock_s);
}

// What follows the year of a text: the notation that reads it.
void read_text(reading &r, char *copy, std::size_t length, const char *text, clock_source now) {
  if (length == 3 && copy[0] == 'N' && copy[1] == 'O' && copy[2] == 'W')
    return read_now(r, now());
  if (looks_iso(copy)) return read_iso(r, copy, text, length);
  if (!std::memchr(copy, '_', length)) return read_compact(r, copy);

  // The '_' fields: the first two in the copy, NUL-terminated; what follows
  // the first and the second, up to the last that is no separator, as the
  // zone of each notation (a region's name may hold a '_').
  std::size_t i = 0;
  while (i < length && copy[i] == '_') ++i;
  if (i == length) return fail(r, parse_failure::unreadable);
  std::size_t end = length;
  while (copy[end - 1] == '_') --end;
  char *f1 = copy + i;
  while (i < end && copy[i] != '_') ++i;
  const std::size_t f1_end = i;
  while (i < end && copy[i] == '_') ++i;
  const std::size_t f2_start = i;
  while (i < end && copy[i] != '_') ++i;
  const std::size_t f2_end = i;
  while (i < end && copy[i] == '_') ++i;
  const std::size_t f3_start = i;
  char *f2 = f2_start < end ? copy + f2_start : nullptr;
  copy[f1_end] = '\0';
  if (f2) copy[f2_end] = '\0';
  const std::string_view zone2(text + f2_start, end - f2_start);
  const std::string_view zone3(text + f3_start, end - f3_start);

  const std::size_t f1_length = f1_end - (f1 - copy);
  if (f1_length == 2 && f1[0] == 'J' && f1[1] == 'D')
    return read_julian_day(r, f2, zone3, false, text);
  if (f1_length == 3 && f1[0] == 'M' && f1[1] == 'J' && f1[2] == 'D')
    return read_julian_day(r, f2, zone3, true, text);
  read_fields(r, f1, f2, zone2, zone3, text);
}

}  // namespace

reading parse_time(const char *text, clock_source now) noexcept {
  reading r{};
  r.is_date = true;
  r.zone_known = true;
  // The working copy, upper case; one byte past the longest text kept tells
  // a text that is too long.
  char copy[max_text_length + 2];
  std::size_t length = 0;
  while (length <= max_text_length && text[length]) {
    copy[length] = upper(text[length]);
    ++length;
  }
  if (length > max_text_length) {
    fail(r, parse_failure::too_long);
  } else if (length == 0) {
    fail(r, parse_failure::unreadable);
  } else {
    copy[length] = '\0';
    read_text(r, copy, length, text, now);
  }
  return r;
}

}  // namespace sundisk::time_detail
