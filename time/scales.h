// Time scales, zones and leap seconds: the leap-second table, the offsets
// of zone names, and the conversions between an epoch time (TAI) and the
// clock of a zone or scale.  Pure functions; for the time library and its
// tests.
#ifndef SUNDISK_TIME_SCALES_H
#define SUNDISK_TIME_SCALES_H

#include <sundisk/time.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "time/calendar.h"

namespace sundisk::time_detail {

// A leap step: from 00:00:00 UTC on the first of this month on, UTC is one
// second further behind TAI; the second inserted before it reads 23:59:60
// on the day before.
struct leap_step {
  int year;
  int month;
};

// +--------------------------------------------------------------------------+
// | Leap seconds: the dates of every step, in order, and the expiry of the   |
// | IERS list that holds them.                                               |
// |                                                                          |
// | When IERS Bulletin C announces a step, append its date (the month whose  |
// | first day begins one second further behind TAI, e.g. {2027, 1} for a     |
// | second inserted at the end of 2026.12.31).  With every Bulletin C, set   |
// | builtin_leap_expiry to the expiry ('#@') of the new leap-seconds.list.   |
// | Nothing else changes: the count, the epoch times of the steps and their  |
// | clock seconds derive from this array, and it must stay sorted (checked   |
// | when compiling).                                                         |
// |                                                                          |
// | Last checked: 2026, against the list of 2025-07 (expires 2026-06-28); no |
// | step has been announced after 2017.01.01.                                |
// +--------------------------------------------------------------------------+
inline constexpr auto leap_steps = std::to_array<leap_step>({
    {1960, 1}, {1962, 7}, {1964, 7}, {1965, 7}, {1966, 7}, {1968, 1}, {1969, 1}, {1970, 1},
    {1971, 1}, {1972, 1}, {1972, 7}, {1973, 1}, {1974, 1}, {1975, 1}, {1976, 1}, {1977, 1},
    {1978, 1}, {1979, 1}, {1980, 1}, {1981, 7}, {1982, 7}, {1983, 7}, {1985, 7}, {1988, 1},
    {1990, 1}, {1991, 1}, {1992, 7}, {1993, 7}, {1994, 7}, {1996, 1}, {1997, 7}, {1999, 1},
    {2006, 1}, {2009, 1}, {2012, 7}, {2015, 7}, {2017, 1},
});

struct leap_date {
  int year;
  int month;
  int day;
};
// The list expires at 00:00:00 UTC on this date: after it a step may have
// been inserted that the table does not know.
inline constexpr leap_date builtin_leap_expiry = {2026, 6, 28};

inline constexpr int leap_step_count = static_cast<int>(leap_steps.size());

constexpr bool earlier(const leap_step &a, const leap_step &b) noexcept {
  return a.year < b.year || (a.year == b.year && a.month < b.month);
}
static_assert(std::is_sorted(leap_steps.begin(), leap_steps.end(), earlier) &&
                  std::adjacent_find(leap_steps.begin(), leap_steps.end(),
                                     [](const leap_step &a, const leap_step &b) {
                                       return !earlier(a, b);
                                     }) == leap_steps.end(),
              "leap_steps must be sorted, each date once");
static_assert(std::all_of(leap_steps.begin(), leap_steps.end(),
                          [](const leap_step &s) { return s.month >= 1 && s.month <= 12; }),
              "a leap step names a month 1..12");

// The UTC clock seconds of each step's 00:00:00.
inline constexpr auto leap_step_clock_s = [] {
  std::array<double, leap_steps.size()> clock{};
  for (std::size_t k = 0; k < clock.size(); ++k)
    clock[k] = static_cast<double>(days_from_gregorian(leap_steps[k].year, leap_steps[k].month, 1) *
                                   seconds_per_day_int);
  return clock;
}();

// `ut_leap_time`: entry k is the epoch time at which UTC reads 00:00:00 on
// the date of step k, the step's clock seconds plus k + 1.  The inserted
// second is the TAI interval from entry - 1 up to the entry.
inline constexpr auto ut_leap_time = [] {
  std::array<double, leap_steps.size()> epoch{};
  for (std::size_t k = 0; k < epoch.size(); ++k)
    epoch[k] = leap_step_clock_s[k] + static_cast<double>(k + 1);
  return epoch;
}();

// ---- Zones and scales ------------------------------------------------------

// GPS time - TAI, seconds (GPS time was TAI - 19 s at its start, 1980).
inline constexpr double gps_minus_tai_s = -19.0;

enum class scale { tai, tt, gps, civil };

struct region_zone;  // a region of the system's tz database (time/region.h)

// What a zone or scale name means.
struct zone_rule {
  scale kind;
  // civil: the zone's offset from UTC, seconds, east positive (0 for a
  // region, whose offset changes); a scale: its clock less TAI (0, 32.184,
  // -19).
  double offset_s;
  // A civil zone of the tz database, such as Europe/Paris; null otherwise.
  const region_zone *region = nullptr;
  // False for a name no rule knows: a civil zone of offset 0.
  bool known = true;
  constexpr bool civil() const noexcept { return kind == scale::civil; }
};

// The rule of a name, its letters taken in any case: "TAI", "TDT" or "TT",
// "GPS" are scales; a name holding '/' may be a region of the tz database;
// every other name is a civil zone with the offset zone_offset_s gives the
// upper-cased name.
zone_rule zone_rule_of(std::string_view name) noexcept;

struct zone_offset {
  bool known;  // false: no rule knows the name; the offset is then 0
  double offset_s;
};

// The offset of a civil zone from UTC, seconds, the name compared as given
// or with its letters folded to upper case: a numeric zone, a military
// letter, a named zone, or unknown.  Regions are not looked at.
zone_offset fixed_zone_offset(std::string_view name, bool fold) noexcept;

// zone_adjustment: fixed_zone_offset's offset, the name compared as given.
double zone_offset_s(std::string_view name) noexcept;

// The offset from UTC, seconds east, of a civil zone at UTC clock seconds,
// and for a reading of its own clock.  A region's local time skipped at
// the start of summer time takes the offset before the change, and one
// that occurs twice at its end the first (summer time) offset.
double offset_at_utc(const zone_rule &zone, double utc_clock_s) noexcept;
double offset_at_local(const zone_rule &zone, double clock_s) noexcept;

// ---- Conversions between TAI and a clock -----------------------------------

struct clock_adjustment {
  double seconds;       // to add to the epoch time to read the clock
  bool in_leap_second;  // the epoch time lies inside an inserted second
  double offset_s;      // a civil zone's offset from UTC at that time; 0 for a scale
};

// utc_adjustment: from an epoch time t to the clock of a zone or scale.
// Inside an inserted second the clock repeats the second before it, and
// in_leap_second is set.
clock_adjustment utc_adjustment_for(const zone_rule &zone, double t) noexcept;

// tai_adjustment: the seconds to subtract from clock seconds to get the
// epoch time; a civil reading marked as inside a leap second counts one
// step fewer, so that it names the inserted second.
double tai_adjustment_for(const zone_rule &zone, double clock_s, bool in_leap_second) noexcept;

// Whether a leap step takes effect at these UTC clock seconds, so that the
// minute ending there has 61 seconds.
bool leap_step_at(double utc_clock_s) noexcept;

}  // namespace sundisk::time_detail

#endif  // SUNDISK_TIME_SCALES_H
