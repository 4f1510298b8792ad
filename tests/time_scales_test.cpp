// Zones, time scales and leap seconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include <sundisk/time.h>
#include "time/scales.h"
#include "time/util_internal.h"

namespace {

using sundisk::time_detail::dattim;

// The epoch times of the steps derive from their dates; these are the
// values the table used to hold, typed by hand.
constexpr double stored_by_hand[] = {
    -536543999, -457747198, -394588797, -363052796, -331516795, -284083194, -252460793,
    -220924792, -189388791, -157852790, -142127989, -126230388, -94694387,  -63158386,
    -31622385,  16,         31536017,   63072018,   94608019,   141868820,  173404821,
    204940822,  268099223,  347068824,  410227225,  441763226,  489024027,  520560028,
    552096029,  599529630,  646790431,  694224032,  915148833,  1009843234, 1120176035,
    1214784036, 1262304037};
static_assert(std::size(stored_by_hand) == sundisk::time_detail::ut_leap_time.size());
static_assert([] {
  for (std::size_t k = 0; k < std::size(stored_by_hand); ++k)
    if (sundisk::time_detail::ut_leap_time[k] != stored_by_hand[k]) return false;
  return true;
}());

TEST(time_scales_test, zone_offsets) {
  const struct {
    const char *zone;
    double offset_s;
  } cases[] = {
      {"+0530", 19800},  {"0530", 19800}, {"-0530", -19800},
      // One or two digits are hours; minutes past 59, more digits or
      // characters after them are no numeric zone.  '5' used to be five
      // minutes, '0099' 99 minutes, '123456' and '+1200X' read in part.
      {"5", 18000},      {"0099", 0},     {"123456", 0},
      {"  +0100", 3600}, {"-0001", -60},  {"+1200X", 0},
      {"A", 3600},       {"I", 32400},    {"J", 32400},
      {"K", 36000},      {"M", 43200},    {"N", -3600},
      {"Y", -43200},     {"Z", 0},        {"PST", -28800},
      {"YDT", -28800},   {"MST", -25200}, {"PDT", -25200},
      {"CST", -21600},   {"MDT", -21600}, {"EST", -18000},
      {"CDT", -18000},   {"AST", -14400}, {"EDT", -14400},
      {"ADT", -10800},   {"GMT", 0},      {"WET", 0},
      {"CET", 3600},     {"BST", 3600},   {"EET", 7200},
      {"SST", 28800},    {"WST", 28800},  {"JST", 32400},
      {"JDT", 36000},    {"NZST", 43200}, {"HST", -36000},
      {"BDT", -36000},   {"YST", -32400}, {"HDT", -32400},
      {"NZDT", 46800},   {"UTC", 0},      {"UT", 0},
      {"", 0},           {"pst", 0},      {"PSTX", 0},
      // One character is a military letter as passed, upper case, or no
      // zone: '+', 'z' and '~' used to take the letters' arithmetic
      // (-21 h, -45 h, -49 h).
      {"+", 0},          {"z", 0},        {"~", 0},
      {"a", 0},          {"@", 0},        {"[", 0},
      {"\x80", 0},       {"\xff", 0},     {"1", 3600},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("'") + c.zone + "'");
    EXPECT_EQ(c.offset_s, zone_adjustment(c.zone));
  }
}

// Numeric zones as hours and minutes, and the names added beside the
// historical ones; ambiguous abbreviations are no names.
TEST(time_scales_test, numeric_zones_and_summer_time_names) {
  const struct {
    const char *zone;
    double offset_s;
  } cases[] = {
      {"+2", 7200},      {"+02", 7200},      {"-08", -28800},   {"-0800", -28800},
      {"+05:30", 19800}, {"-9:30", -34200},  {"530", 19800},    {"+99", 356400},
      {"+0560", 0},      {"+05:60", 0},      {"+05:3", 0},      {"+5:300", 0},
      {"05:30 ", 0},     {"UT", 0},          {"UTC", 0},        {"WEST", 3600},
      {"CEST", 7200},    {"EEST", 10800},    {"MSK", 10800},    {"AKST", -32400},
      {"AKDT", -28800},  {"NST", -12600},    {"NDT", -9000},    {"AWST", 28800},
      {"ACST", 34200},   {"ACDT", 37800},    {"AEST", 36000},   {"AEDT", 39600},
      {"WAT", 3600},     {"CAT", 7200},      {"SAST", 7200},    {"EAT", 10800},
      {"PKT", 18000},    {"WIB", 25200},     {"WITA", 28800},   {"WIT", 32400},
      {"SGT", 28800},    {"HKT", 28800},     {"KST", 32400},    {"IST", 0},
      {"GST", 0},        {"cest", 0},        {"CESTX", 0},      {"Europe/Paris", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("'") + c.zone + "'");
    EXPECT_EQ(c.offset_s, zone_adjustment(c.zone));
  }
}

TEST(time_scales_test, scales_are_not_civil) {
  const struct {
    const char *zone;
    const char *upper;
    double offset_s;
  } cases[] = {
      {"tai", "TAI", 0}, {"tt", "TT", 32.184}, {"Tdt", "TDT", 32.184}, {"gps", "GPS", -19}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.upper);
    char zone[8];
    std::snprintf(zone, sizeof zone, "%s", c.zone);
    EXPECT_EQ(c.offset_s, utc_adjustment(zone, 1009843233.5));
    EXPECT_STREQ(c.upper, zone);
    EXPECT_EQ(0, dattim().civil);
    EXPECT_EQ(0, dattim().in_leap_second);
    std::snprintf(zone, sizeof zone, "%s", c.zone);
    EXPECT_EQ(c.offset_s, tai_adjustment(zone, 1009843233.5));
    EXPECT_STREQ(c.upper, zone);
    EXPECT_EQ(0, dattim().civil);
  }
}

TEST(time_scales_test, utc_adjustment_marks_inserted_seconds) {
  const struct {
    double t;
    const char *zone;
    double expected;
    int in_leap_second;
  } cases[] = {
      {1009843233.5, "UTC", -34, 1},  {1009843234.0, "UTC", -34, 0},
      {1009843232.99, "UTC", -33, 0}, {-536544000.5, "UTC", 0, 0},
      {-536544000.0, "UTC", -1, 1},   {1009843233.5, "pst", -28834, 1},
      {1262304036.5, "UTC", -37, 1},  {2e9, "UTC", -37, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.t);
    char zone[8];
    std::snprintf(zone, sizeof zone, "%s", c.zone);
    EXPECT_EQ(c.expected, utc_adjustment(zone, c.t));
    EXPECT_EQ(c.in_leap_second, dattim().in_leap_second);
    EXPECT_EQ(1, dattim().civil);
  }
}

// Sets the leap mark as a reading of seconds 60 (or a later one) leaves it.
void mark_leap_second(bool set) {
  sscan_time(set ? "2008.12.31_23:59:60_UTC" : "2008.12.31_23:59:59_UTC");
}

TEST(time_scales_test, tai_adjustment_reads_the_leap_mark) {
  const struct {
    const char *zone;
    double clock_s;
    bool in_leap_second;
    double expected;
  } cases[] = {
      {"UTC", 1009843200.5, true, -33},  {"UTC", 1009843200.5, false, -34},
      {"PST", 1009814400, true, -28833}, {"UTC", -536543999.5, false, -1},
      {"UTC", -536543999.5, true, 0},    {"UTC", -536544000.5, true, 0},
      {"utc", 1262304000, false, -37},   {"UTC", 1262303999.5, false, -36},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.clock_s);
    mark_leap_second(c.in_leap_second);
    char zone[8];
    std::snprintf(zone, sizeof zone, "%s", c.zone);
    EXPECT_EQ(c.expected, tai_adjustment(zone, c.clock_s));
    EXPECT_EQ(c.in_leap_second ? 1 : 0, dattim().in_leap_second) << "the mark is only read";
    EXPECT_EQ(1, dattim().civil);
  }
}

// Each of the 37 steps: the second before it, the inserted second and the
// step itself, both ways.
TEST(time_scales_test, every_step_converts_both_ways) {
  const double step_clock_s[] = {
      -536544000, -457747200, -394588800, -363052800, -331516800, -284083200, -252460800,
      -220924800, -189388800, -157852800, -142128000, -126230400, -94694400,  -63158400,
      -31622400,  0,          31536000,   63072000,   94608000,   141868800,  173404800,
      204940800,  268099200,  347068800,  410227200,  441763200,  489024000,  520560000,
      552096000,  599529600,  646790400,  694224000,  915148800,  1009843200, 1120176000,
      1214784000, 1262304000};
  static_assert(sizeof step_clock_s / sizeof step_clock_s[0] ==
                sundisk::time_detail::leap_step_count);
  for (int k = 0; k < sundisk::time_detail::leap_step_count; ++k) {
    SCOPED_TRACE(k);
    const double stored = step_clock_s[k] + k + 1;
    char zone[] = "UTC";
    for (double t : {stored - 1.5, stored - 1.0, stored - 0.25, stored}) {
      const double adjustment = utc_adjustment(zone, t);
      const bool inside = t >= stored - 1 && t < stored;
      EXPECT_EQ(inside ? 1 : 0, dattim().in_leap_second) << t;
      EXPECT_EQ(t >= stored - 1 ? -(k + 1) : -k, adjustment) << t;
      // The clock the formatter shows, read back with the mark as it is.
      const double clock = t + adjustment + (inside ? 1 : 0);
      EXPECT_EQ(t, clock - tai_adjustment(zone, clock)) << t;
    }
  }
}

}  // namespace
