// Instants as numbers: POSIX time, UTC days, Julian dates on every scale,
// a zone's clock as fields and as ISO 8601.  Pure functions returning a
// status and a value; the C functions of <sundisk/time.h> ("Numbers") are
// their shells.  For the time library and its tests.
#ifndef SUNDISK_TIME_NUMERIC_H
#define SUNDISK_TIME_NUMERIC_H

#include <sundisk/time.h>

#include <cstddef>
#include <string_view>

#include "time/modern.h"
#include "time/scales.h"

namespace sundisk::time_detail {

// A value with the status of its computation; on failure the value is the
// one the C function documents (the sentinel, zeros).
template <class T>
struct outcome {
  sundisk_status status;
  T value;
};

struct julian_date {
  double jd1;  // the day's start, a half day (x.5)
  double jd2;  // the fraction, 0 <= jd2 < 1
};

// The epoch time of UTC clock seconds, converted exactly as a reading of
// that clock is (parse.h): equal bit for bit to the reading of a text that
// names the same clock seconds.  in_leap_second: the seconds count on
// past the minute's 60th, inside the inserted second.
double epoch_from_utc_clock(double utc_clock_s, bool in_leap_second,
                            time_reading mode = time_reading::classic) noexcept;

// Each in a reading of UTC and UT (time/modern.h); the classic one is the
// C functions without _with.
outcome<double> time_from_unix(double unix_s, time_reading mode = time_reading::classic) noexcept;
outcome<double> time_to_unix(double t, time_reading mode = time_reading::classic) noexcept;
outcome<double> time_from_utc_day(long long unix_day, double second,
                                  time_reading mode = time_reading::classic) noexcept;
outcome<double> time_from_jd(double jd1, double jd2, int scale,
                             time_reading mode = time_reading::classic) noexcept;
outcome<julian_date> time_to_jd(double t, int scale,
                                time_reading mode = time_reading::classic) noexcept;
outcome<double> tai_minus_utc(double t, time_reading mode = time_reading::classic) noexcept;

// The fields of the zone's clock at t (the zone known: the shells refuse
// names no rule knows).
outcome<sundisk_civil> civil_of(double t, const zone_rule &zone,
                                time_reading mode = time_reading::classic) noexcept;

// The epoch time of fields read on the zone's clock; for a region, the
// fields' offset_s picks the instant when the zone has it at that local
// time (the second, winter-time pass of a repeated hour).
outcome<double> time_from_civil(const sundisk_civil &c, const zone_rule &zone,
                                time_reading mode = time_reading::classic) noexcept;

// ISO 8601 of t on the clock of the zone named `zone` (known), `digits`
// decimals (0..9), into out[0 .. size); out is "" when it does not fit
// (and size > 0).
outcome<std::size_t> format_iso(char *out, std::size_t size, double t, std::string_view zone,
                                const zone_rule &rule, int digits,
                                time_reading mode = time_reading::classic) noexcept;

// The room format_iso needs at most, NUL included:
// '-999999-12-31T23:59:60.123456789-23:59:59'.
inline constexpr std::size_t longest_iso_text = 42;

}  // namespace sundisk::time_detail

#endif  // SUNDISK_TIME_NUMERIC_H
