// Calendar conversion: clock seconds to a Julian or Gregorian date and back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include <sundisk/time.h>
#include "time/calendar.h"
#include "time/util_internal.h"

namespace {

namespace td = sundisk::time_detail;

// Years are numbered straight through 0, so 0 comes before 1 and negative years go on from there.
// The member order matters, because the tables below fill this by position.
struct fields {
  long long year;
  int month, day, hour, minute;
  double second;
};

// The date and clock time of clock seconds, as the record shows them.
fields fields_of(double clock_s) {
  const td::civil_fields f = td::fields_from_clock(clock_s);
  return {f.year, f.month, f.day, f.hour, f.minute, f.second};
}

// Even the seconds are compared for exact equality, so a test that passes a clock value with an
// inexact decimal fraction has to compare the seconds itself with a tolerance.
void expect_fields(const fields &want, const fields &got) {
  EXPECT_EQ(want.year, got.year);
  EXPECT_EQ(want.month, got.month);
  EXPECT_EQ(want.day, got.day);
  EXPECT_EQ(want.hour, got.hour);
  EXPECT_EQ(want.minute, got.minute);
  EXPECT_EQ(want.second, got.second);
}

// The conversion as a step-by-step count through blocks of years, one step
// per century: slow for far dates, but plainly right.
fields stepped(double x) {
  auto gregorian_leap = [](long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  long long year;
  // The bound is midnight at the start of 1582.10.15, so the test also picks the calendar:
  // Gregorian from here on, Julian before.
  if (x >= -12440217600.0) {
    // Now x counts seconds from 1600.01.01, a year divisible by 400, so the blocks going forward
    // start at the top of a cycle.
    x += 11897020800.0;
    year = 1600;
    // Only 1582 to 1599 get here. No century year lies between them, so every fourth year is a
    // leap year and the plain remainder test is enough.
    if (x < 0) {
      while (x < -126230400.0) x += 126230400.0, year -= 4;
      while (x < 0) --year, x += year % 4 == 0 ? 31622400.0 : 31536000.0;
    } else {
      // A century that opens with a year divisible by 400 has 36525 days, the others 36524. For
      // 1700.03.01, x is 3160857600 here; taking off the century from 1600 leaves 5097600 s, which
      // is 59 days into 1700.
      double century = 3155760000.0;
      while (x >= century) {
        x -= century;
        year += 100;
        century = year % 400 == 0 ? 3155760000.0 : 3155673600.0;
      }
      // The first four years of a century such as 1700 hold no leap day, so that block has 1460
      // days; each later block has 1461.
      double block = (year % 100 == 0 && year % 400 != 0) ? 126144000.0 : 126230400.0;
      while (x >= block) x -= block, year += 4, block = 126230400.0;
      // The year now opens a four-year block, so only it can be the leap year; the rest have 365
      // days.
      double length = gregorian_leap(year) ? 31622400.0 : 31536000.0;
      while (x >= length) x -= length, year += 1, length = 31536000.0;
    }
  } else {
    // This counts from 1585.01.01 of the Julian calendar, ten days after the Gregorian date of
    // that name. Each x in this branch is still negative after the shift, so the loops only step
    // backwards.
    x += 12369456000.0;
    year = 1585;
    while (x < -12623040000.0) x += 12623040000.0, year -= 400;
    while (x < -3155760000.0) x += 3155760000.0, year -= 100;
    while (x < -126230400.0) x += 126230400.0, year -= 4;
    // Whole blocks leave the year one past a multiple of 4, so the first year stepped back over is
    // the leap year. For -12440217601, x goes from -70761601 through 1584 and 1583 to 23932799 s
    // into 1582.
    for (double length = 31622400.0; x < 0; length = 31536000.0) --year, x += length;
  }
  // Entry 0 is padding that lets the month number index the table directly.
  int lengths[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The Julian rule serves up to 1600 although the calendar changes in 1582, since the two rules
  // agree for the years 1582 to 1600.
  if (year <= 1600 ? year % 4 == 0 : gregorian_leap(year)) lengths[2] = 29;
  // Here x is seconds since 1 January and not negative, so truncation gives whole days. With
  // 23932799 s, d is 276; the 273 days of January to September come off, leaving 3 and month 10,
  // hence the 4th.
  double d = std::trunc(x / 86400.0);
  int month = 1;
  while (month < 12 && d >= lengths[month])
    d -= lengths[month], x -= lengths[month] * 86400.0, ++month;
  fields f{year, month, 0, 0, 0, 0.0};
  f.day = static_cast<int>(x / 86400.0) + 1;
  x -= (f.day - 1) * 86400.0;
  f.hour = static_cast<int>(x / 3600.0);
  x -= f.hour * 3600.0;
  f.minute = static_cast<int>(x / 60.0);
  f.second = x - f.minute * 60.0;
  return f;
}

// The note names the row in the failure trace.
struct date_case {
  double clock_s;
  fields expected;
  const char *note;
};

const date_case date_cases[] = {
    {0.0, {1977, 1, 1, 0, 0, 0.0}, "the epoch"},
    {-12440217600.0, {1582, 10, 15, 0, 0, 0.0}, "first day of the Gregorian calendar"},
    {-12440217601.0, {1582, 10, 4, 23, 59, 59.0}, "last second of the Julian calendar"},
    {-211087684800.0, {-4712, 1, 1, 12, 0, 0.0}, "Julian date 0"},
    {-15020380800.0, {1500, 12, 31, 0, 0, 0.0}, "Julian 1500 is a leap year"},
    {-15020294400.0, {1501, 1, 1, 0, 0, 0.0}, "day after Julian 1500.12.31"},
    {-15046819200.0, {1500, 2, 29, 0, 0, 0.0}, "Julian 1500.02.29 exists"},
    {-8736163200.0, {1700, 3, 1, 0, 0, 0.0}, "day after 1700.02.28"},
    {730857600.0, {2000, 2, 29, 0, 0, 0.0}, "2000.02.29 exists"},
    {-11897020800.0, {1600, 1, 1, 0, 0, 0.0}, "start of the 400-year cycles"},
    {-11897020800.0 - 1.0, {1599, 12, 31, 23, 59, 59.0}, "last second before 1600"},
    {-11865398400.0 - 86400.0, {1600, 12, 31, 0, 0, 0.0}, "1600 has 366 days"},
    {-12370320000.0, {1585, 1, 1, 0, 0, 0.0}, "Gregorian 1585.01.01"},
    {-62356867200.0, {0, 12, 30, 0, 0, 0.0}, "year 0 of the Julian calendar"},
    {sundisk::time_detail::earliest_clock_s, {-999999, 1, 1, 0, 0, 0.0}, "earliest date"},
    {sundisk::time_detail::end_clock_s - 1.0, {999999, 12, 31, 23, 59, 59.0}, "latest date"},
};

TEST(time_calendar_test, known_dates) {
  for (const auto &c : date_cases) {
    SCOPED_TRACE(c.note);
    expect_fields(c.expected, fields_of(c.clock_s));
  }
  // The fraction has no exact binary form, and doubles of this size lie about 1.2e-7 apart, so the
  // seconds can only be near 13.2386.
  EXPECT_NEAR(13.2386, fields_of(725736073.2386).second, 1e-6);
}

TEST(time_calendar_test, agrees_with_step_by_step_count) {
  // Block boundaries in both calendars, then random instants out to the
  // ends of the range.
  std::vector<double> xs;
  for (double base : {-12440217600.0, -11897020800.0, -12369456000.0, -8736163200.0, 0.0,
                      -211087684800.0, -62356867200.0, 730857600.0, 4102444800.0})
    for (double dx : {-86400.0 * 366, -86401.0, -1.0, -0.25, 0.0, 0.5, 86399.0, 86400.0 * 1461})
      xs.push_back(base + dx);
  // The fixed seed makes a failing instant come up again on the next run.
  std::mt19937_64 rng(20261222);
  std::uniform_real_distribution<double> near(-3e11, 3e11);
  std::uniform_real_distribution<double> far(sundisk::time_detail::earliest_clock_s,
                                             sundisk::time_detail::end_clock_s);
  // Fractions are kept to eighths, which a double holds exactly at this size, so both conversions
  // can be compared without a tolerance.
  for (int i = 0; i < 300; ++i) xs.push_back(std::floor(near(rng)) + (i % 8) / 8.0);
  for (int i = 0; i < 100; ++i) xs.push_back(std::floor(far(rng)));
  for (double x : xs) {
    SCOPED_TRACE(x);
    expect_fields(stepped(x), fields_of(x));
  }
}

// Non-finite and far values used to step forever or for millions of
// centuries; they date as the sentinel does.
TEST(time_calendar_test, dates_unusable_values_as_the_sentinel) {
  const double inf = std::numeric_limits<double>::infinity();
  // The range is half open: end_clock_s is already unusable, while one second earlier is the
  // latest date in the table above.
  for (double x : {inf, -inf, std::nan(""), 1e300, -1e300, sundisk::time_detail::end_clock_s,
                   sundisk::time_detail::earliest_clock_s - 1.0}) {
    SCOPED_TRACE(x);
    // This is also the proper date of -211087684800 s, so the date alone does not tell an unusable
    // value from Julian date 0.
    expect_fields({-4712, 1, 1, 12, 0, 0.0}, fields_of(x));
  }
}

// Every day from 1400 to 2200 and a stride through the whole range: the
// date converts back to the same clock seconds when read on the TAI clock.
TEST(time_calendar_test, reading_inverts_conversion) {
  char text[96];
  auto check = [&](double x) {
    const fields r = fields_of(x);
    // Seventeen significant digits are enough to bring a double back unchanged, so any difference
    // comes from the conversion or the reading.
    std::snprintf(text, sizeof text, "%lld.%d.%d_%d:%d:%.17g_TAI", r.year, r.month, r.day, r.hour,
                  r.minute, r.second);
    const double back = sscan_time(text);
    if (back != x) ADD_FAILURE() << text << " reads " << back << ", not " << x;
    return back == x;
  };
  const double start = -18200000000.0;  // 1400
  // Steps of whole days keep the time at 21:38:41. The loop stops at the first failure, as one
  // fault could otherwise be reported for each day.
  for (double x = start + 4321.0; x < 7000000000.0; x += 86400.0)
    if (!check(x)) break;
  // The stride is about three centuries, and the extra 3601 s moves the time of day on by an hour
  // and a second at each step.
  for (double x = sundisk::time_detail::earliest_clock_s; x < sundisk::time_detail::end_clock_s;
       x += 86400.0 * 36524.0 * 3.0 + 3601.0)
    if (!check(x)) break;
}

// ---- The day counts of the core ------------------------------------------

struct day_case {
  long long days;
  int year, month, day;
  const char *note;
};

TEST(time_calendar_test, day_counts_of_known_dates) {
  const day_case gregorian[] = {
      {0, 1977, 1, 1, "the epoch's date"},
      {-2557, 1970, 1, 1, "the Unix epoch"},
      {8400, 2000, 1, 1, "2000"},
      {8459, 2000, 2, 29, "a leap day of a century divisible by 400"},
      {-143984, 1582, 10, 15, "the first Gregorian day"},
      {-101113, 1700, 3, 1, "the day after 1700.02.28 (-8736163200 s)"},
  };
  for (const auto &c : gregorian) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(c.days, td::days_from_gregorian(c.year, c.month, c.day));
    const td::civil_date d = td::gregorian_from_days(c.days);
    EXPECT_EQ(c.year, d.year);
    EXPECT_EQ(c.month, d.month);
    EXPECT_EQ(c.day, d.day);
  }
  // Day -143984 appears in both tables: the Julian 1582.10.05 and the Gregorian 1582.10.15 are two
  // names for one day.
  const day_case julian[] = {
      {-143985, 1582, 10, 4, "the last Julian day"},
      {-143984, 1582, 10, 5, "would have been the next"},
      {-2443145, -4712, 1, 1, "Julian date 0 begins at its noon"},
      {-174153, 1500, 2, 29, "Julian 1500 is a leap year (-15046819200 s)"},
      {8413, 2000, 1, 1, "13 days behind in 2000"},
  };
  for (const auto &c : julian) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(c.days, td::days_from_julian(c.year, c.month, c.day));
    const td::civil_date d = td::julian_from_days(c.days);
    EXPECT_EQ(c.year, d.year);
    EXPECT_EQ(c.month, d.month);
    EXPECT_EQ(c.day, d.day);
  }
}

// Days of the months of a common year, index 0 = December of the year before.
constexpr int common_month_days[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Every day from 4800 BC to AD 3000 in both calendars: to a date and back,
// and each date the day after the one before.
TEST(time_calendar_test, both_calendars_convert_every_day_both_ways) {
  // The calendar comes in as its two conversions and a leap rule written out here, so the dates
  // are judged by a rule apart from the code under test.
  auto check = [](auto from_days, auto to_days, auto leap, const char *name) {
    SCOPED_TRACE(name);
    const long long first = to_days(-4800, 3, 1);
    const long long last = to_days(3000, 1, 1);
    td::civil_date before = from_days(first - 1);
    int failures = 0;
    for (long long z = first; z <= last && failures < 5; ++z) {
      const td::civil_date d = from_days(z);
      // February never opens a year, so the year of the day before is also the year of d whenever
      // this rule is used.
      const int length = d.month == 2 ? (leap(before.year) ? 29 : 28)
                                      : common_month_days[d.month];
      // Either the day number goes up by one within a month, or a 1st follows the full length of
      // the month before, with December leading into the next year.
      const bool follows =
          (d.year == before.year && d.month == before.month && d.day == before.day + 1) ||
          (d.day == 1 && before.day == common_month_days[before.month] +
                                           (before.month == 2 && leap(before.year) ? 1 : 0) &&
           ((d.month == before.month + 1 && d.year == before.year) ||
            (d.month == 1 && before.month == 12 && d.year == before.year + 1)));
      // The length check is needed because the first form of following has no upper limit: 31
      // April would pass as the day after 30 April.
      if (to_days(d.year, d.month, d.day) != z || !follows || d.day > length) {
        ADD_FAILURE() << z << ": " << d.year << "." << d.month << "." << d.day;
        ++failures;
      }
      // This moves on after a failure too, so the next day is compared with its own neighbour.
      before = d;
    }
  };
  check(td::gregorian_from_days, td::days_from_gregorian,
        [](long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }, "Gregorian");
  // The remainder is 0 for negative multiples of 4 as well, so the rule holds for years such as
  // -4800.
  check(td::julian_from_days, td::days_from_julian, [](long long y) { return y % 4 == 0; },
        "Julian");
}

// Day numbers run on without a gap across the reform; only the labels jump, from 4 to 15 October.
TEST(time_calendar_test, the_historical_calendar_switches_at_the_reform) {
  const td::civil_date last_julian = td::civil_from_days(td::reform_day - 1);
  EXPECT_EQ(1582, last_julian.year);
  EXPECT_EQ(10, last_julian.month);
  EXPECT_EQ(4, last_julian.day);
  const td::civil_date first_gregorian = td::civil_from_days(td::reform_day);
  EXPECT_EQ(15, first_gregorian.day);
  EXPECT_EQ(td::reform_day, td::days_from_civil(1582, 10, 15));
  EXPECT_EQ(td::reform_day - 1, td::days_from_civil(1582, 10, 4));
  // The removed labels read as Julian dates.
  EXPECT_EQ(td::days_from_gregorian(1582, 10, 20), td::days_from_civil(1582, 10, 10));
}

// The years cover both rules: 1500 is a Julian leap year, 1700 and 1900 are not Gregorian ones,
// and 0 and -4 are leap years where -1 is not. October 1582 lost ten labels, so it has 21 days.
TEST(time_calendar_test, month_lengths) {
  const struct {
    int year, month, length;
  } cases[] = {
      {2010, 2, 28}, {2008, 2, 29}, {2000, 2, 29}, {1900, 2, 28}, {1700, 2, 28},
      {1600, 2, 29}, {1500, 2, 29}, {0, 2, 29},    {-1, 2, 28},   {-4, 2, 29},
      {2010, 1, 31}, {2010, 4, 30}, {2010, 12, 31}, {1582, 9, 30}, {1582, 10, 21},
      {1582, 11, 30},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "." + std::to_string(c.month));
    EXPECT_EQ(c.length, td::month_length(c.year, c.month));
  }
  // This also holds month_length to being usable in constant expressions.
  static_assert(td::month_length(1582, 10) == 21);
}

// The seconds of the day are exact: the clock is split by whole days, not
// shifted by a large constant.
TEST(time_calendar_test, seconds_of_the_day_are_exact) {
  // Several values lie within a rounding step of midnight: 1262303999.9999998 is the last double
  // before day 14610, and adding a large constant could round it into that day.
  for (double clock : {1262303999.999999, 1262303999.9999998, -142128000.00000003, 86400.25,
                       -86400.75, -12440217600.0 - 1e-5, 3e13 + 0.5}) {
    SCOPED_TRACE(clock);
    const td::clock_split split = td::split_clock(clock);
    // The day must be rounded down, not toward zero, for the rest to stay in this range: -86400.75
    // splits into day -2 and 86399.25 s.
    EXPECT_GE(split.second_of_day, 0.0);
    EXPECT_LT(split.second_of_day, 86400.0);
    EXPECT_EQ(clock, static_cast<double>(split.day) * 86400.0 + split.second_of_day);
  }
}

}  // namespace
