// The modern reading of UTC and UT: before 1972 UTC with the offsets and
// rates of its time (ERFA's eraDat, from 1960.01.01), before 1960 UT as
// UT1 through the Delta T model of Espenak & Meeus (2006); from 1972 the
// leap table, as in the classic reading.  Pure but for the leap table in
// use.  For the time library and its tests.
#ifndef SUNDISK_TIME_MODERN_H
#define SUNDISK_TIME_MODERN_H

#include <cstdint>

#include "time/calendar.h"
#include "time/scales.h"

namespace sundisk::time_detail {

enum class time_reading : std::uint8_t { classic, modern };

inline constexpr std::int64_t day_1960 = days_from_gregorian(1960, 1, 1);
inline constexpr std::int64_t day_1972 = days_from_gregorian(1972, 1, 1);
inline constexpr double clock_1972_s = static_cast<double>(day_1972 * seconds_per_day_int);
// The epoch time of 1972-01-01T00:00:00 UTC, TAI - UTC 10 s.
inline constexpr double epoch_1972_s = clock_1972_s + 10.0;

struct delta_t_value {
  double seconds;        // TT - UT1
  double uncertainty_s;  // the model's stated standard error; NaN where it states none
  bool in_range;         // within the model's years, -1999 .. 3000
};

// Delta T at a decimal year (its Gregorian year and the fraction of it).
delta_t_value delta_t_at(double year) noexcept;

// Delta T of Espenak & Meeus at the UT day (days since 1977.01.01) and
// seconds into it, its polynomial chosen by the day's year.
double delta_t_in_day(std::int64_t day, double second) noexcept;

// Delta T at an epoch time: at its UT1 reading before 1960 (the value
// the modern reading takes), at its TT date after.
delta_t_value delta_t_of(double t) noexcept;

// TAI - UTC (TAI - UT1 before 1960) for a reading `second` seconds into a
// UTC day before 1972, by that day's rule (so past its end too).
double early_offset_s(std::int64_t day, double second) noexcept;

// What the next day's rule adds at midnight after `day` (< day_1972):
// positive, an interval inserted at the day's end (read 23:59:60...);
// negative, readings the day lacks.  ERFA's day length less 86400.
double early_jump_s(std::int64_t day) noexcept;

// The epoch time of a reading of a zone's clock (clock seconds; in a
// leap interval, carried past the minute's 60 seconds).
double modern_epoch(const zone_rule &zone, double clock_s, bool in_leap_second) noexcept;

struct utc_reading {
  double utc_s;         // UTC clock seconds, past the day's 86400 in an inserted interval
  double clock_s;       // the same, but one second back in an inserted interval
  bool in_leap_second;  // as the printers want it
};

// The UTC reading of an epoch time before epoch_1972_s.
utc_reading early_utc_of(double t) noexcept;

// A zone's clock at t in a reading: clock seconds (the second before an
// inserted one repeated), whether t lies in an inserted interval, the
// zone's offset, and the length of the minute that holds it.
struct clock_reading {
  double clock_s;
  bool in_leap_second;
  double offset_s;
};
clock_reading clock_at(const zone_rule &zone, double t, time_reading mode) noexcept;

// The length of the zone's minute ending at local clock seconds end_s
// (a whole minute): 60, 61 with a leap second, 60 + the jump of a day
// before 1972 in the modern reading.
double minute_length_at(const zone_rule &zone, double offset_s, double end_s,
                        time_reading mode) noexcept;

// The seconds of a UTC day in a reading: ERFA's length for quasi Julian
// dates (86400 + the jump before 1972, 86401 with a leap second).
double utc_day_length_s(std::int64_t day, time_reading mode) noexcept;

}  // namespace sundisk::time_detail

#endif  // SUNDISK_TIME_MODERN_H
