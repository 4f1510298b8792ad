// Writing epoch times as date-time texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <sundisk/time.h>
#include "time/util_internal.h"

namespace {

using sundisk::time_detail::dattim;

std::string format(const char *zone, int precision, double t) {
  char zone_copy[64];
  std::strncpy(zone_copy, zone, sizeof zone_copy - 1);
  zone_copy[sizeof zone_copy - 1] = '\0';
  char out[128];
  std::memset(out, 'x', sizeof out);
  sprint_time(out, zone_copy, precision, t);
  return out;
}

// Epoch time of a UT reading; these dates carry no inserted second.
double ut(const char *text) { return sscan_time(text); }

struct format_case {
  const char *reading;  // read in TAI or with its own zone
  const char *zone;
  int precision;
  const char *expected;
};

TEST(time_format_test, precisions) {
  const format_case cases[] = {
      {"2010.01.01_12:34:56.4_UT", "UT", 0, "2010.01.01_12:34:56_UT"},
      {"2010.01.01_12:34:59.7_UT", "UT", 0, "2010.01.01_12:34:60_UT"},
      {"2010.01.01_12:34:00.5_TAI", "TAI", 0, "2010.01.01_12:34:00_TAI"},
      {"2010.01.01_12:34:01.5_TAI", "TAI", 0, "2010.01.01_12:34:02_TAI"},
      {"2010.01.01_12:34:05.25_UT", "UT", 3, "2010.01.01_12:34:05.250_UT"},
      {"2010.01.01_12:34:05.25_UT", "UT", 1, "2010.01.01_12:34:05.2_UT"},
      {"2010.01.01_12:34:05.25_UT", "UT", 6, "2010.01.01_12:34:05.250000_UT"},
      {"2010.01.01_12:34:59.9996_UT", "UT", 3, "2010.01.01_12:34:60.000_UT"},
      // Precisions from 7 on are zero-filled like the smaller ones.
      {"2010.01.01_12:34:05.25_TAI", "TAI", 7, "2010.01.01_12:34:05.2500000_TAI"},
      {"2010.01.01_12:34:05.25_TAI", "TAI", 9, "2010.01.01_12:34:05.250000000_TAI"},
      {"2010.01.01_12:34:05.25_TAI", "TAI", 12, "2010.01.01_12:34:05.250000000000_TAI"},
      {"2010.01.01_12:34:29.9_UT", "UT", -1, "2010.01.01_12:34_UT"},
      {"2010.01.01_12:34:30_UT", "UT", -1, "2010.01.01_12:35_UT"},
      {"2010.12.31_23:59:30_UT", "UT", -1, "2011.01.01_00:00_UT"},
      {"2010.12.31_23:59:29.9_UT", "UT", -5, "2010.12.31_23:59_UT"},
      {"0005.03.04_01:02:03_TAI", "TAI", 0, "0005.03.04_01:02:03_TAI"},
      {"-0005.03.04_01:02:03_TAI", "TAI", 0, "-005.03.04_01:02:03_TAI"},
      {"-999999.1.1_0:0_TAI", "TAI", 0, "-999999.01.01_00:00:00_TAI"},
      {"2010.01.01_12:00_TAI", "TT", 3, "2010.01.01_12:00:32.184_TT"},
      {"2010.01.01_12:00_TAI", "GPS", 0, "2010.01.01_11:59:41_GPS"},
      {"2010.01.01_12:00_UT", "PST", -1, "2010.01.01_04:00_PST"},
      {"2010.01.01_12:00_UT", "+0530", -1, "2010.01.01_17:30_+0530"},
      {"2010.01.01_12:00_UT", "Y", -1, "2010.01.01_00:00_Y"},
      {"2010.01.01_12:00_UT", "NOWHERE", -1, "2010.01.01_12:00_NOWHERE"},
      {"2010.01.01_12:00_UT", "", -1, "2010.01.01_12:00_"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.reading) + " in " + c.zone);
    EXPECT_EQ(c.expected, format(c.zone, c.precision, sscan_time(c.reading)));
  }
}

TEST(time_format_test, rounds_to_the_minute_across_february) {
  const format_case cases[] = {
      {"2010.02.28_23:59:45_UT", "UT", -1, "2010.03.01_00:00_UT"},
      {"2008.02.28_23:59:45_UT", "UT", -1, "2008.02.29_00:00_UT"},
      {"2008.02.29_23:59:45_UT", "UT", -1, "2008.03.01_00:00_UT"},
      {"2000.02.28_23:59:45_UT", "UT", -1, "2000.02.29_00:00_UT"},
      {"1900.02.28_23:59:45_UT", "UT", -1, "1900.03.01_00:00_UT"},
      {"1800.02.28_23:59:45_UT", "UT", -1, "1800.03.01_00:00_UT"},
      {"1700.02.28_23:59:45_UT", "UT", -1, "1700.03.01_00:00_UT"},
      {"1600.02.28_23:59:45_UT", "UT", -1, "1600.02.29_00:00_UT"},
      {"1500.02.28_23:59:45_UT", "UT", -1, "1500.02.29_00:00_UT"},
      {"2010.04.30_23:59:45_UT", "UT", -1, "2010.05.01_00:00_UT"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reading);
    EXPECT_EQ(c.expected, format(c.zone, c.precision, sscan_time(c.reading)));
    EXPECT_EQ(28, sundisk::time_detail::molen()[2]);
  }
}

TEST(time_format_test, leaves_the_rounded_fields_in_the_record) {
  format("UT", -1, ut("2010.12.31_23:59:45_UT"));
  const auto &r = dattim();
  EXPECT_EQ(2011, r.year);
  EXPECT_EQ(1, r.month);
  EXPECT_EQ(1, r.day);
  EXPECT_EQ(0, r.hour);
  EXPECT_EQ(0, r.minute);
  EXPECT_DOUBLE_EQ(-15.0, r.second);
}

TEST(time_format_test, shows_the_inserted_second_as_60) {
  const struct {
    double t;
    const char *zone;
    int precision;
    const char *expected;
  } cases[] = {
      {1009843233.5, "UT", 3, "2008.12.31_23:59:60.500_UT"},
      {1009843233.5, "UT", -1, "2009.01.01_00:00_UT"},
      {1009843233.5, "PST", 0, "2008.12.31_15:59:60_PST"},
      {1009843232.5, "UT", 3, "2008.12.31_23:59:59.500_UT"},
      {1009843234.0, "UT", 3, "2009.01.01_00:00:00.000_UT"},
      {1120176034.0, "UTC", 0, "2012.06.30_23:59:60_UTC"},
      {1214784035.75, "UTC", 2, "2015.06.30_23:59:60.75_UTC"},
      {1262304036.0, "UTC", 0, "2016.12.31_23:59:60_UTC"},
      {1262304037.0, "UTC", 0, "2017.01.01_00:00:00_UTC"},
      {1009843233.5, "TAI", 1, "2009.01.01_00:00:33.5_TAI"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, format(c.zone, c.precision, c.t));
  }
}

TEST(time_format_test, upper_cases_the_callers_zone) {
  char zone[] = "pst";
  char out[64];
  sprint_time(out, zone, 0, ut("2010.01.01_12:00_UT"));
  EXPECT_STREQ("2010.01.01_04:00:00_PST", out);
  EXPECT_STREQ("PST", zone);
}

TEST(time_format_test, failed_readings_print_before_year_1) {
  EXPECT_EQ("-4712.01.01_12:00_UT", format("UT", -1, sscan_time("garbage")));
  EXPECT_EQ("-4712.01.01_12:00:00_UT", format("UT", 0, sscan_time("")));
}

// Dates beyond the years +-999999 used to take one step per century and
// overflow the year; they now print as the sentinel does, so callers
// reject them.
TEST(time_format_test, unusable_times_print_as_the_sentinel_date) {
  const double inf = std::numeric_limits<double>::infinity();
  const double end = sundisk::time_detail::end_clock_s;
  for (double t : {inf, -inf, std::nan(""), 1e300, -1e300, end + 1e6,
                   sundisk::time_detail::earliest_clock_s - 1.0}) {
    SCOPED_TRACE(t);
    EXPECT_EQ("-4712.01.01_12:00:00.000_TAI", format("TAI", 3, t));
    EXPECT_EQ("-4712.01.01_12:00_PST", format("PST", -1, t));
  }
  // The last second of the range still prints; its clock in a zone east of
  // Greenwich does not.
  EXPECT_EQ("-4712.01.01_12:00:00_TAI", format("TAI", 0, end));
  EXPECT_EQ("999999.12.31_23:59:59_TAI", format("TAI", 0, end - 1));
  EXPECT_EQ("-4712.01.01_12:00:00_JST", format("JST", 0, end - 1));
}

TEST(time_format_test, longest_texts_fit_64_bytes) {
  const double end = sundisk::time_detail::end_clock_s;
  const double earliest = sundisk::time_detail::earliest_clock_s;
  for (double t : {end - 0.0001, earliest, earliest + 59.99, end + 7.0, 1009843233.9999999}) {
    for (int precision = -1; precision <= 9; ++precision) {
      SCOPED_TRACE(precision);
      char zone[] = "ABCDEFG";
      char out[128];
      std::memset(out, 'x', sizeof out);
      sprint_time(out, zone, precision, t);
      const std::size_t length = std::strlen(out);
      EXPECT_LE(length + 1, 64u);
      const std::size_t bound = precision > 0    ? 25 + precision + 7
                                : precision == 0 ? 24 + 7
                                                 : 21 + 7;
      EXPECT_LE(length + 1, bound) << out;
      EXPECT_EQ('x', out[length + 1]) << "wrote past the NUL";
    }
  }
}

}  // namespace
