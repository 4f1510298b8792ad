#include "time/numeric.h"

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "time/calendar.h"
#include "time/format.h"
#include "time/leaps.h"

namespace sundisk::time_detail {

namespace {

constexpr double day_s = sundisk::seconds_per_day;
constexpr zone_rule utc_rule{scale::civil, 0.0};

// Days beyond which no clock is usable (the range is about 3.7e8 days
// either side), checked before any product can overflow.
constexpr long long day_bound = 1LL << 40;

constexpr outcome<double> no_time(sundisk_status status) noexcept { return {status, sentinel_s}; }

bool known_scale(int scale) noexcept { return scale >= SUNDISK_UTC && scale <= SUNDISK_GPS; }


// The epoch time of a UTC day and the seconds since its start (up to 86401
// on a day that ends with an inserted second), through the minute and its
// seconds as a reading of the text has them, so that the two agree.
outcome<double> from_utc_day_seconds(std::int64_t day, double second, time_reading mode) noexcept {
  const auto minute = std::min<std::int64_t>(static_cast<std::int64_t>(second / 60.0), 1439);
  const double minute_clock_s =
      static_cast<double>(day * seconds_per_day_int + minute * 60);
  const double clock_s = minute_clock_s + (second - static_cast<double>(minute * 60));  // exact
  if (!usable_clock(clock_s)) return no_time(SUNDISK_BAD_TIME);
  return {SUNDISK_OK, epoch_from_utc_clock(clock_s, second >= day_s, mode)};
}

// TDB - TT at TT clock seconds, the periodic terms at the geocentre.
double tdb_minus_tt_s(double tt_clock_s) noexcept {
  // The topocentric terms vanish at the geocentre, so UT1 is not needed.
  return eraDtdb(sundisk::epoch_jd, tt_clock_s / day_s, 0.0, 0.0, 0.0, 0.0);
}

// A uniform scale's clock less TAI at t, seconds; and from the clock back.
double scale_offset_s(double t, int scale) noexcept {
  switch (scale) {
    case SUNDISK_TT:
      return sundisk::tt_minus_tai_s;
    case SUNDISK_TDB:
      return sundisk::tt_minus_tai_s + tdb_minus_tt_s(t + sundisk::tt_minus_tai_s);
    case SUNDISK_GPS:
      return gps_minus_tai_s;
    default:
      return 0.0;
  }
}

double from_scale_clock(double clock_s, int scale) noexcept {
  switch (scale) {
    case SUNDISK_TT:
      return clock_s - sundisk::tt_minus_tai_s;
    case SUNDISK_TDB: {
      // TDB - TT (1.7 ms at most) changes by under 4e-10 s per second: the
      // first round leaves 1e-12 s, the second nothing a double shows.
      double tt = clock_s;
      for (int i = 0; i < 2; ++i) tt = clock_s - tdb_minus_tt_s(tt);
      return tt - sundisk::tt_minus_tai_s;
    }
    case SUNDISK_GPS:
      return clock_s - gps_minus_tai_s;
    default:
      return clock_s;
  }
}

}  // namespace

double epoch_from_utc_clock(double utc_clock_s, bool in_leap_second, time_reading mode) noexcept {
  if (mode == time_reading::modern) return modern_epoch(utc_rule, utc_clock_s, in_leap_second);
  return utc_clock_s - tai_adjustment_for(utc_rule, utc_clock_s, in_leap_second);
}

outcome<double> time_from_unix(double unix_s, time_reading mode) noexcept {
  const double clock_s = unix_s - static_cast<double>(unix_to_epoch_s);
  if (!usable_clock(clock_s)) return no_time(SUNDISK_BAD_TIME);
  return {SUNDISK_OK, epoch_from_utc_clock(clock_s, false, mode)};
}

outcome<double> time_to_unix(double t, time_reading mode) noexcept {
  if (mode == time_reading::modern && t < epoch_1972_s) {
    const clock_reading c = clock_at(utc_rule, t, mode);
    if (!usable_clock(c.clock_s)) return {SUNDISK_BAD_TIME, 0.0};
    return {SUNDISK_OK, c.clock_s + static_cast<double>(unix_to_epoch_s)};
  }
  const clock_adjustment a = utc_adjustment_for(utc_rule, t);
  if (!usable_clock(t + a.seconds)) return {SUNDISK_BAD_TIME, 0.0};
  // One rounding: the adjustment and the origins are whole seconds.
  return {SUNDISK_OK, t + (a.seconds + static_cast<double>(unix_to_epoch_s))};
}

outcome<double> time_from_utc_day(long long unix_day, double second, time_reading mode) noexcept {
  if (!std::isfinite(second) || unix_day < -day_bound || unix_day > day_bound)
    return no_time(SUNDISK_BAD_TIME);
  const std::int64_t day = unix_day - unix_to_epoch_s / seconds_per_day_int;
  // A day that lacks its last readings (a negative jump before 1972) still
  // takes them, as ERFA does.
  if (!(second >= 0.0 && second < std::max(day_s, utc_day_length_s(day, mode))))
    return no_time(SUNDISK_BAD_TIME);
  return from_utc_day_seconds(day, second, mode);
}

outcome<double> time_from_jd(double jd1, double jd2, int scale, time_reading mode) noexcept {
  if (!known_scale(scale)) return no_time(SUNDISK_BAD_OPTION);
  if (!std::isfinite(jd1) || !std::isfinite(jd2)) return no_time(SUNDISK_BAD_TIME);
  // Whole days and the fraction of each part apart, as ERFA keeps them, the
  // epoch taken from the larger part, so that the fraction keeps its
  // resolution however the date is split.
  const bool first_larger = std::fabs(jd1) >= std::fabs(jd2);
  const double a = first_larger ? jd1 - sundisk::epoch_jd : jd1;
  const double b = first_larger ? jd2 : jd2 - sundisk::epoch_jd;
  const double a_days = std::floor(a);
  const double b_days = std::floor(b);
  double days = a_days + b_days;
  double fraction = (a - a_days) + (b - b_days);  // 0 <= fraction < 2
  if (fraction >= 1.0) {
    fraction -= 1.0;
    days += 1.0;
  }
  if (!(std::fabs(days) < static_cast<double>(day_bound))) return no_time(SUNDISK_BAD_TIME);
  auto day = static_cast<std::int64_t>(days);

  if (scale == SUNDISK_UTC) {
    const double length = utc_day_length_s(day, mode);
    double second = fraction * length;
    if (second >= length) {  // a fraction within a rounding of the day's end
      second = 0.0;
      ++day;
    }
    return from_utc_day_seconds(day, second, mode);
  }
  const double clock_s = static_cast<double>(day * seconds_per_day_int) + fraction * day_s;
  if (!usable_clock(clock_s)) return no_time(SUNDISK_BAD_TIME);
  return {SUNDISK_OK, from_scale_clock(clock_s, scale)};
}

outcome<julian_date> time_to_jd(double t, int scale, time_reading mode) noexcept {
  const outcome<julian_date> failed{SUNDISK_BAD_TIME, {0.0, 0.0}};
  if (!known_scale(scale)) return {SUNDISK_BAD_OPTION, {0.0, 0.0}};
  if (scale == SUNDISK_UTC && mode == time_reading::modern && t < epoch_1972_s) {
    if (!usable_clock(t)) return failed;
    const utc_reading u = early_utc_of(t);
    if (!usable_clock(u.utc_s)) return failed;
    const auto day = static_cast<std::int64_t>(std::floor(u.clock_s / day_s));
    const double second = u.utc_s - static_cast<double>(day * seconds_per_day_int);
    const double fraction =
        std::min(second / utc_day_length_s(day, mode), std::nextafter(1.0, 0.0));
    return {SUNDISK_OK, {sundisk::epoch_jd + static_cast<double>(day), fraction}};
  }
  // The scale's offset from TAI is added to the seconds of the TAI day, not
  // to t, so that the date keeps their resolution (10 ps) rather than t's.
  double offset_s = 0.0;
  bool in_leap_second = false;
  if (scale == SUNDISK_UTC) {
    const clock_adjustment a = utc_adjustment_for(utc_rule, t);
    offset_s = a.seconds;
    in_leap_second = a.in_leap_second;
  } else {
    offset_s = scale_offset_s(t, scale);
  }
  if (!usable_clock(t + offset_s)) return failed;
  const clock_split split = split_clock(t);
  std::int64_t day = split.day;
  double second = split.second_of_day + offset_s;  // exact for UTC's whole seconds
  if (second < 0.0) {
    second += day_s;
    --day;
  } else if (second >= day_s) {
    second -= day_s;
    ++day;
  }
  double length = day_s;
  if (scale == SUNDISK_UTC) {
    // The clock repeats the second before an inserted one: its quasi Julian
    // date counts on into the day's 86401st second.
    if (in_leap_second) second += 1.0;
    length = utc_day_length_s(day, time_reading::classic);
  }
  const double fraction = std::min(second / length, std::nextafter(1.0, 0.0));
  return {SUNDISK_OK, {sundisk::epoch_jd + static_cast<double>(day), fraction}};
}

outcome<double> tai_minus_utc(double t, time_reading mode) noexcept {
  if (!usable_clock(t)) return {SUNDISK_BAD_TIME, 0.0};
  if (mode == time_reading::modern && t < epoch_1972_s) return {SUNDISK_OK, t - early_utc_of(t).utc_s};
  // Steps reached; inside an inserted second, the count before it.
  const std::span<const double> steps = leap_table_at(t).epochs();
  return {SUNDISK_OK,
          static_cast<double>(std::upper_bound(steps.begin(), steps.end(), t) - steps.begin())};
}

outcome<sundisk_civil> civil_of(double t, const zone_rule &zone, time_reading mode) noexcept {
  if (!std::isfinite(t)) return {SUNDISK_BAD_TIME, {}};
  const clock_reading a = clock_at(zone, t, mode);
  const double clock_s = a.clock_s;
  if (!usable_clock(clock_s)) return {SUNDISK_BAD_TIME, {}};
  const clock_fields c = split_for_print(clock_s, a.in_leap_second);
  const civil_fields f = to_fields(c, c.second);
  return {SUNDISK_OK,
          {f.year, f.month, f.day, f.hour, f.minute, f.second, static_cast<int>(a.offset_s)}};
}

outcome<double> time_from_civil(const sundisk_civil &c, const zone_rule &zone,
                                time_reading mode) noexcept {
  if (c.year < min_year || c.year > max_year || !std::isfinite(c.second))
    return no_time(SUNDISK_BAD_TIME);
  if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 || c.hour < 0 || c.hour > 23 ||
      c.minute < 0 || c.minute > 59 || !(c.second >= 0.0 && c.second < 61.0))
    return no_time(SUNDISK_NOT_A_DATE);
  const std::int64_t day = days_from_civil(c.year, c.month, c.day);
  // A day past the month's end, or one the reform of 1582 left out.
  const civil_date back = civil_from_days(day);
  if (back.year != c.year || back.month != c.month || back.day != c.day)
    return no_time(SUNDISK_NOT_A_DATE);
  const double minute_clock_s =
      static_cast<double>(day * seconds_per_day_int + c.hour * 3600 + c.minute * 60);
  const double clock_s = minute_clock_s + c.second;
  if (!usable_clock(clock_s)) return no_time(SUNDISK_BAD_TIME);

  zone_rule rule = zone;
  if (zone.region) {
    // The given offset, when the region has it at that instant, tells the
    // two passes of a repeated hour apart.
    const double given = c.offset_s;
    if (given != offset_at_local(zone, clock_s) && offset_at_utc(zone, clock_s - given) == given)
      rule = {scale::civil, given};
  }
  const bool leap = c.second >= 60.0;
  if (leap) {
    const clock_fields minute{day, c.hour * 60 + c.minute, 0.0};
    if (mode == time_reading::modern) {
      const double length = minute_length_at(rule, offset_at_local(rule, minute_clock_s),
                                             minute_clock_s + 60.0, mode);
      if (!(length > 60.0 && c.second < length)) return no_time(SUNDISK_NOT_A_DATE);
    } else if (minute_length(rule, offset_at_local(rule, minute_clock_s), minute) != 61) {
      return no_time(SUNDISK_NOT_A_DATE);
    }
  }
  if (mode == time_reading::modern) return {SUNDISK_OK, modern_epoch(rule, clock_s, leap)};
  return {SUNDISK_OK, clock_s - tai_adjustment_for(rule, clock_s, leap)};
}

}  // namespace sundisk::time_detail
