// The calendar of the time library: integer day counts in the Gregorian and
// the Julian calendars, the historical calendar composed of the two at the
// reform of 1582.10.15, and the split of clock seconds into a day and the
// seconds of that day.  Pure functions; for the time library and its tests.
#ifndef SUNDISK_TIME_CALENDAR_H
#define SUNDISK_TIME_CALENDAR_H

#include <sundisk/time.h>

#include <cstdint>

namespace sundisk::time_detail {

// A day is counted from the epoch's date: day 0 is 1977.01.01, on every
// clock (TAI, a scale or a zone).  Years are numbered astronomically.
struct civil_date {
  int year;
  int month;  // 1..12
  int day;    // 1..31
};

// Days from 0000.03.01 to 1977.01.01 in each calendar: the shifted year of
// the algorithms below starts in March, so that the leap day ends it.
inline constexpr std::int64_t gregorian_march_0_to_epoch_days = 722025;  // 719468 + 2557
inline constexpr std::int64_t julian_march_0_to_epoch_days = 722027;     // 719470 + 2557

// Days of the shifted year (from March) before the first of month m, exact
// for m = 1..12 (H. Hinnant, "chrono-Compatible Low-Level Date Algorithms").
constexpr std::int64_t days_before_month(int m) noexcept {
  return (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
}

// The month (1..12) and day (1..31) of a day of the shifted year (0..365).
constexpr void month_and_day(std::int64_t day_of_year, int &month, int &day) noexcept {
  const std::int64_t mp = (5 * day_of_year + 2) / 153;  // 0..11, March = 0
  day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
}

// ---- The two calendars, side by side (Hinnant's days_from_civil and
// civil_from_days; the Julian pair as in his julian.h).  Any year of an
// int; month 1..12; d counts on from the first of the month linearly, so a
// day outside the month's range is that many days from its first.

constexpr std::int64_t days_from_gregorian(std::int64_t y, int m, std::int64_t d) noexcept {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;           // 400-year cycles
  const std::int64_t yoe = y - era * 400;                          // 0..399
  const std::int64_t doy = days_before_month(m) + d - 1;           // 0..365 for a day in range
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;  // 0..146096
  return era * 146097 + doe - gregorian_march_0_to_epoch_days;
}

constexpr std::int64_t days_from_julian(std::int64_t y, int m, std::int64_t d) noexcept {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 3) / 4;      // 4-year cycles
  const std::int64_t yoe = y - era * 4;                   // 0..3
  const std::int64_t doy = days_before_month(m) + d - 1;  // 0..365 for a day in range
  const std::int64_t doe = yoe * 365 + doy;               // 0..1460
  return era * 1461 + doe - julian_march_0_to_epoch_days;
}

constexpr civil_date gregorian_from_days(std::int64_t z) noexcept {
  z += gregorian_march_0_to_epoch_days;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;                                       // 0..146096
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0..399
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // 0..365
  civil_date date{};
  month_and_day(doy, date.month, date.day);
  date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2));
  return date;
}

constexpr civil_date julian_from_days(std::int64_t z) noexcept {
  z += julian_march_0_to_epoch_days;
  const std::int64_t era = (z >= 0 ? z : z - 1460) / 1461;
  const std::int64_t doe = z - era * 1461;            // 0..1460
  const std::int64_t yoe = (doe - doe / 1460) / 365;  // 0..3
  const std::int64_t doy = doe - 365 * yoe;           // 0..365
  civil_date date{};
  month_and_day(doy, date.month, date.day);
  date.year = static_cast<int>(yoe + era * 4 + (date.month <= 2));
  return date;
}

// ---- The historical calendar: Julian up to 1582.10.04, Gregorian from the
// next day on, 1582.10.15.

inline constexpr std::int64_t reform_day = days_from_gregorian(1582, 10, 15);
static_assert(days_from_julian(1582, 10, 5) == reform_day);

// The day of a date in range; a date from 1582.10.05 to .14 is read as a
// Julian date (the same day as the Gregorian 1582.10.15 to .24).
constexpr std::int64_t days_from_civil(std::int64_t y, int m, int d) noexcept {
  const bool julian = y < 1582 || (y == 1582 && (m < 10 || (m == 10 && d < 15)));
  return julian ? days_from_julian(y, m, d) : days_from_gregorian(y, m, d);
}

constexpr civil_date civil_from_days(std::int64_t z) noexcept {
  return z < reform_day ? julian_from_days(z) : gregorian_from_days(z);
}

// Days in a month of the historical calendar (October 1582 has 21), month
// 1..12.
constexpr int month_length(std::int64_t y, int m) noexcept {
  const std::int64_t next = m == 12 ? days_from_civil(y + 1, 1, 1) : days_from_civil(y, m + 1, 1);
  return static_cast<int>(next - days_from_civil(y, m, 1));
}

// ---- Clock seconds: seconds since 1977.01.01_00:00:00 on a clock whose
// every day has 86400 s.

inline constexpr std::int64_t seconds_per_day_int = 86400;
static_assert(seconds_per_day_int == sundisk::seconds_per_day);

// Seconds from 1970.01.01 (the origin of the system clock and of the tz
// database) to 1977.01.01, 2557 days, both read on one clock.
inline constexpr std::int64_t unix_to_epoch_s = 2557 * seconds_per_day_int;

// The years -999999 .. 999999: the range of readings and of printed dates,
// from -999999.01.01_00:00:00 (Julian) to 1000000.01.01_00:00:00
// (Gregorian), excluded.
inline constexpr int min_year = -999999;
inline constexpr int max_year = 999999;
inline constexpr double earliest_clock_s = -31619956694400.0;
inline constexpr double end_clock_s = 31494563856000.0;
static_assert(earliest_clock_s == days_from_julian(min_year, 1, 1) * seconds_per_day_int);
static_assert(end_clock_s == days_from_gregorian(max_year + 1, 1, 1) * seconds_per_day_int);

// Julian date 0 on the TAI scale, -4712.01.01_12:00:00: what every failed
// reading gives and the date an unusable clock prints as.
inline constexpr double sentinel_s = (0.0 - sundisk::epoch_jd) * sundisk::seconds_per_day;
static_assert(sentinel_s ==
              days_from_julian(-4712, 1, 1) * seconds_per_day_int + seconds_per_day_int / 2);

constexpr bool usable_clock(double clock_s) noexcept {
  return clock_s >= earliest_clock_s && clock_s < end_clock_s;  // false for NaN
}

struct clock_split {
  std::int64_t day;  // days since 1977.01.01
  // 0 <= s < 86400: exact, except within 2^16 s before the epoch, where the
  // clock's finer digits are rounded to those of s.
  double second_of_day;
};

// The day and the seconds of the day of usable clock seconds.
clock_split split_clock(double clock_s) noexcept;

// A date and clock time: the fields of the historical record.
struct civil_fields {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  double second;
};

// The date and clock time of clock seconds; an unusable value (not finite
// or outside the years) gets the sentinel's date, -4712.01.01_12:00:00.
civil_fields fields_from_clock(double clock_s) noexcept;

struct fields_clock {
  bool usable;          // false: the year or the instant lies outside the range
  civil_fields fields;  // as given, the month brought into 1..12 by whole years
  double clock_s;       // 0 when not usable
};

// The clock seconds of a reading whose fields need not lie in their ranges:
// the month is brought into 1..12 by whole years, and the days, hours,
// minutes and seconds count on from the first day of that month in its
// calendar (Julian before October 1582, Gregorian after it).  October 1582
// holds the reform: a reading that stays before its 15th counts from its
// Julian first day, one that reaches the 15th from the Gregorian first day,
// so that 1582.10.04 and 1582.10.15 are one day apart and 1582.10.10 is a
// Julian date.
fields_clock clock_from_fields(const civil_fields &fields) noexcept;

}  // namespace sundisk::time_detail

#endif  // SUNDISK_TIME_CALENDAR_H
