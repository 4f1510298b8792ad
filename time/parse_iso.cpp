// ISO 8601: calendar and ordinal dates, extended and basic, with a time,
// a designator or a zone name; the proleptic Gregorian calendar, every
// field in its range.
#include "time/parse_internal.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "time/text.h"

namespace sundisk::time_detail::parsing {

namespace {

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

}  // namespace

// Whether a text is meant as ISO 8601: its year is followed by '-', or it
// is a basic date (eight or seven digits) with a time after 'T' or one
// space.  No other notation reads such a text.
bool looks_iso(const char *s) {
  const char *p = s;
  if (*p == '+' || *p == '-') ++p;
  const char *digits = p;
  while (is_digit(*p)) ++p;
  if (p == digits) return false;
  if (*p == '-') return true;
  return (*p == 'T' || *p == ' ') && digits == s && (p - digits == 8 || p - digits == 7);
}

// Extended: [±Y]YYYY-MM-DD or YYYY-DDD, then T or one space and hh:mm,
// hh:mm:ss or hh:mm:ss.f; basic: YYYYMMDDThhmm[ss[.f]] or YYYYDDDT...,
// the 'T' or one space.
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
  const bool has_time = *p == 'T' || *p == ' ';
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
  if (leap && !minute_holds_leap_second(rule, minute_clock_s, r.mode))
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

}  // namespace sundisk::time_detail::parsing
