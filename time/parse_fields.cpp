// The historical notations: compact (Y.M.D), field (Y.M.D_h:m:s_ZONE,
// Y.M.D.F_ZONE) and the Julian days (JD_J_ZONE, MJD_J_ZONE).
#include "time/parse_internal.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "time/text.h"

namespace sundisk::time_detail::parsing {

namespace {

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

}  // namespace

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
    // The fourth part holds the digits of the day's fraction, as written:
    // digits only, as the compact notation reads them after its point.
    const char *q = part[3];
    const char *digits = q;
    while (is_digit(*q)) ++q;
    if (q == digits || *q != '\0') return field_error(r, error_zone, text);
    char number[max_text_length + 16];
    char *out = std::to_chars(number, number + 16, day).ptr;
    *out++ = '.';
    std::memcpy(out, digits, static_cast<std::size_t>(q - digits));
    out += q - digits;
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

}  // namespace sundisk::time_detail::parsing
