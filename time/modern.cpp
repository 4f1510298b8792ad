#include "time/modern.h"

#include <erfa.h>

#include <cmath>
#include <limits>

#include "time/leaps.h"

namespace sundisk::time_detail {

namespace {

constexpr double day_s = sundisk::seconds_per_day;

// Beyond 10^12 days (and for NaN) a day number means nothing; the bound
// keeps the conversion and the seconds of such days (10^12 x 86400) within
// 64 bits, and the callers refuse such times.
std::int64_t day_of(double clock_s) noexcept {
  constexpr double most = 1e12;
  const double d = std::floor(clock_s / day_s);
  if (!(d > -most)) return -static_cast<std::int64_t>(most);
  if (!(d < most)) return static_cast<std::int64_t>(most);
  return static_cast<std::int64_t>(d);
}

// Espenak & Meeus (2006), "Polynomial expressions for Delta T", as NASA
// publishes them for the Five Millennium Canon; `year` picks the piece
// (the pieces meet at whole years), y is the decimal year.
double espenak_meeus(double year, double y) noexcept {
  if (year < -500 || year >= 2150) {
    const double u = (y - 1820.0) / 100.0;
    return -20.0 + 32.0 * u * u;
  }
  if (year < 500) {
    const double u = y / 100.0;
    return 10583.6 +
           u * (-1014.41 +
                u * (33.78311 +
                     u * (-5.952053 + u * (-0.1798452 + u * (0.022174192 + u * 0.0090316521)))));
  }
  if (year < 1600) {
    const double u = (y - 1000.0) / 100.0;
    return 1574.2 +
           u * (-556.01 +
                u * (71.23472 +
                     u * (0.319781 + u * (-0.8503463 + u * (-0.005050998 + u * 0.0083572073)))));
  }
  if (year < 1700) {
    const double t = y - 1600.0;
    return 120.0 + t * (-0.9808 + t * (-0.01532 + t / 7129.0));
  }
  if (year < 1800) {
    const double t = y - 1700.0;
    return 8.83 + t * (0.1603 + t * (-0.0059285 + t * (0.00013336 - t / 1174000.0)));
  }
  if (year < 1860) {
    const double t = y - 1800.0;
    return 13.72 +
           t * (-0.332447 +
                t * (0.0068612 +
                     t * (0.0041116 +
                          t * (-0.00037436 +
                               t * (0.0000121272 + t * (-0.0000001699 + t * 0.000000000875))))));
  }
  if (year < 1900) {
    const double t = y - 1860.0;
    return 7.62 +
           t * (0.5737 + t * (-0.251754 + t * (0.01680668 + t * (-0.0004473624 + t / 233174.0))));
  }
  if (year < 1920) {
    const double t = y - 1900.0;
    return -2.79 + t * (1.494119 + t * (-0.0598939 + t * (0.0061966 - t * 0.000197)));
  }
  if (year < 1941) {
    const double t = y - 1920.0;
    return 21.20 + t * (0.84493 + t * (-0.076100 + t * 0.0020936));
  }
  if (year < 1961) {
    const double t = y - 1950.0;
    return 29.07 + t * (0.407 + t * (-1.0 / 233.0 + t / 2547.0));
  }
  if (year < 1986) {
    const double t = y - 1975.0;
    return 45.45 + t * (1.067 + t * (-1.0 / 260.0 - t / 718.0));
  }
  if (year < 2005) {
    const double t = y - 2000.0;
    return 63.86 +
           t * (0.3345 + t * (-0.060374 + t * (0.0017275 + t * (0.000651814 + t * 0.00002373599))));
  }
  if (year < 2050) {
    const double t = y - 2000.0;
    return 62.92 + t * (0.32217 + t * 0.005589);
  }
  const double u = (y - 1820.0) / 100.0;
  return -20.0 + 32.0 * u * u - 0.5628 * (2150.0 - y);
}

// The standard error NASA states with the model: Morrison & Stephenson's
// 0.8 u^2 s to 1200 (u centuries from 1820), about 20 s from 1300 to
// 1600, then Stephenson & Houlden's 5 s (1700), 1 s (1800) and 0.1 s
// (1900), taken linearly between; none for the extrapolation after 2005.
double espenak_meeus_sigma(double y) noexcept {
  if (y > 2005.0) return std::numeric_limits<double>::quiet_NaN();
  if (y >= 1900.0) return 0.1;
  if (y >= 1800.0) return 1.0 + (y - 1800.0) / 100.0 * (0.1 - 1.0);
  if (y >= 1700.0) return 5.0 + (y - 1700.0) / 100.0 * (1.0 - 5.0);
  if (y >= 1600.0) return 20.0 + (y - 1600.0) / 100.0 * (5.0 - 20.0);
  const double u = (y - 1820.0) / 100.0;
  return y >= 1300.0 ? 20.0 : std::max(20.0, 0.8 * u * u);
}

// The Gregorian year of a day and the decimal year of a reading in it.
struct year_reading {
  int year;
  double y;
};

year_reading decimal_year(std::int64_t day, double second) noexcept {
  const int year = gregorian_from_days(day).year;
  const std::int64_t first = days_from_gregorian(year, 1, 1);
  const double length = static_cast<double>(days_from_gregorian(year + 1, 1, 1) - first) * day_s;
  return {year, year + (static_cast<double>(day - first) * day_s + second) / length};
}

double dat_at(std::int64_t day, double fraction) noexcept {
  const civil_date d = gregorian_from_days(day);
  double dat = 0.0;
  eraDat(d.year, d.month, d.day, fraction, &dat);
  return dat;
}

// The epoch time of 00:00:00 on a UTC day before 1972 (the day 1972-01-01
// too, where the leap table takes over).
double day_start_epoch(std::int64_t day) noexcept {
  if (day >= day_1972) return epoch_1972_s;
  return static_cast<double>(day * seconds_per_day_int) + early_offset_s(day, 0.0);
}

}  // namespace

delta_t_value delta_t_at(double year) noexcept {
  const double whole = std::floor(year);
  return {espenak_meeus(whole, year), espenak_meeus_sigma(year), year >= -1999.0 && year <= 3000.0};
}

double delta_t_in_day(std::int64_t day, double second) noexcept {
  const year_reading y = decimal_year(day, second);
  return espenak_meeus(y.year, y.y);
}

delta_t_value delta_t_of(double t) noexcept {
  std::int64_t day = 0;
  double second = 0.0;
  if (t < static_cast<double>(day_1960 * seconds_per_day_int) + early_offset_s(day_1960, 0.0)) {
    const utc_reading u = early_utc_of(t);
    day = day_of(u.clock_s);
    second = u.utc_s - static_cast<double>(day * seconds_per_day_int);
  } else {
    const double tt = t + sundisk::tt_minus_tai_s;
    day = day_of(tt);
    second = tt - static_cast<double>(day * seconds_per_day_int);
  }
  const year_reading y = decimal_year(day, second);
  return {espenak_meeus(y.year, y.y), espenak_meeus_sigma(y.y), y.y >= -1999.0 && y.y <= 3000.0};
}

double early_offset_s(std::int64_t day, double second) noexcept {
  if (day < day_1960) return delta_t_in_day(day, second) - sundisk::tt_minus_tai_s;
  // eraDat's offset at 0h and its rate per day, as eraUtctai takes them.
  const double dat0 = dat_at(day, 0.0);
  const double per_day = 2.0 * (dat_at(day, 0.5) - dat0);
  return dat0 + second * per_day / day_s;
}

double early_jump_s(std::int64_t day) noexcept {
  const double next = day + 1 >= day_1972 ? 10.0 : early_offset_s(day + 1, 0.0);
  return next - early_offset_s(day, day_s);
}

double modern_epoch(const zone_rule &zone, double clock_s, bool in_leap_second) noexcept {
  if (!zone.civil()) return clock_s - tai_adjustment_for(zone, clock_s, in_leap_second);
  const double offset = offset_at_local(zone, clock_s);
  const double utc = clock_s - offset;
  if (!std::isfinite(utc)) return utc;
  // A reading inside an inserted interval is carried past midnight; its
  // day is the one before.
  const std::int64_t day = day_of(utc) - (in_leap_second ? 1 : 0);
  if (day >= day_1972) return clock_s - tai_adjustment_for(zone, clock_s, in_leap_second);
  const double second = utc - static_cast<double>(day * seconds_per_day_int);
  return utc + early_offset_s(day, second);
}

utc_reading early_utc_of(double t) noexcept {
  // The day whose readings reach t: a guess through the offset (Delta T
  // reaches 10^9 s in the remote past), then the days' starts.
  std::int64_t day = day_of(t);
  for (int i = 0; i < 4; ++i) {
    const std::int64_t next = day_of(t - early_offset_s(day, 0.5 * day_s));
    if (next == day) break;
    day = next;
  }
  for (int i = 0; i < 4 && day_start_epoch(day) > t; ++i) --day;
  for (int i = 0; i < 4 && day_start_epoch(day + 1) <= t; ++i) ++day;
  const double day_clock = static_cast<double>(day * seconds_per_day_int);
  // The offset changes by under 1e-4 s per second even where Delta T is
  // 10^9 s: each round gains four digits at least.
  double second = t - day_start_epoch(day);
  for (int i = 0; i < 6; ++i) {
    const double next = t - day_clock - early_offset_s(day, second);
    if (next == second) break;
    second = next;
  }
  if (second < 0.0) second = 0.0;
  const bool inserted = second >= day_s;
  const double utc = day_clock + second;
  return {utc, inserted ? utc - 1.0 : utc, inserted};
}

clock_reading clock_at(const zone_rule &zone, double t, time_reading mode) noexcept {
  if (mode == time_reading::classic || !zone.civil() || !(t < epoch_1972_s)) {
    const clock_adjustment a = utc_adjustment_for(zone, t);
    return {t + a.seconds, a.in_leap_second, a.offset_s};
  }
  const utc_reading u = early_utc_of(t);
  const double offset = offset_at_utc(zone, u.utc_s);
  return {u.clock_s + offset, u.in_leap_second, offset};
}

double minute_length_at(const zone_rule &zone, double offset_s, double end_s,
                        time_reading mode) noexcept {
  if (!zone.civil()) return 60.0;
  const double utc_end = end_s - offset_s;
  if (mode == time_reading::modern && utc_end <= clock_1972_s) {
    const std::int64_t day = day_of(utc_end);
    if (static_cast<double>(day * seconds_per_day_int) != utc_end) return 60.0;
    const double jump = early_jump_s(day - 1);
    return jump > 0.0 ? 60.0 + jump : 60.0;
  }
  return leap_step_at(utc_end) ? 61.0 : 60.0;
}

double utc_day_length_s(std::int64_t day, time_reading mode) noexcept {
  if (mode == time_reading::modern && day < day_1972) return day_s + early_jump_s(day);
  return leap_step_at(static_cast<double>((day + 1) * seconds_per_day_int)) ? day_s + 1.0 : day_s;
}

}  // namespace sundisk::time_detail
