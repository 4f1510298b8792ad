// Reading date-time texts: notations, zones, fields that add up, failures.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include <sundisk/time.h>
#include "time/util_internal.h"

namespace {

using sundisk::time_detail::dattim;
// Epoch seconds of Julian day 0 on TAI, -4712.01.01 12:00. The epoch is 1977.01.01 00:00 TAI,
// Julian day 2443144.5, so the value is (0 - 2443144.5) * 86400.
constexpr double sentinel = -211087684800.0;

// One text and the instant it must give. Where expected is itself a call of sscan_time, it is
// worked out while the table is being built, before run reads the first text.
struct read_case {
  const char *text;
  // Seconds since 1977.01.01 00:00 TAI. For a UTC text this includes the leap seconds:
  // 2010.01.01_12:00 is 12053.5 days * 86400 = 1041422400, plus 34.
  double expected;
  // Zero demands exact equality. 1e-6 is for instants with a fraction that a double can't hold
  // exactly, such as 725803167.816.
  double tolerance;
  const char *note;
};

// Reads each text in turn. EXPECT_NEAR doesn't stop at a failure, so one wrong row doesn't hide
// the others, and the trace names the row by its text and note.
void run(const read_case *cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const read_case &c = cases[i];
    SCOPED_TRACE(std::string(c.text) + ": " + c.note);
    EXPECT_NEAR(c.expected, sscan_time(c.text), c.tolerance);
  }
}

// Takes the length from the array type, so a table can grow without a count to keep in step. The
// call inside passes two arguments and so picks the overload above.
template <std::size_t N>
void run(const read_case (&cases)[N]) {
  run(cases, N);
}

// The full notation: date parts joined by points, clock parts by colons, and underscores between
// date, clock and zone. The 1582 rows pin the change of calendar: labels before October 15 are
// Julian, so 10.10 lies five days after the first Gregorian day, not before it.
TEST(time_parse_test, field_notation) {
  const read_case cases[] = {
      {"1999.12.31_17:21:13.2386_UT", 725736105.2386, 1e-6, "reference instant, 32 leap seconds"},
      {"2010.01.01_12:00", 1041422434, 0, "zone UTC by default"},
      {"10.1.1_0:0:0_UT", -2114380800, 0, "two digits above 9: 1910, no leap seconds"},
      {"05.1.1_0:0", 883612832, 0, "two digits up to 9: 2005"},
      {"09.1.1_0:0_TAI", sscan_time("2009.1.1_0:0_TAI"), 0, "09 is 2009"},
      {"99.12.31_00:00", 725673632, 0, "1999"},
      {"2010.JAN.01_00:00", 1041379234, 0, "month name"},
      {"2010.january.01_00:00", 1041379234, 0, "the whole name, any case"},
      {"2010.I.01_00:00", 1041379234, 0, "Roman numeral"},
      {"2010.FEBRUARY.28_00:00", 1046390434, 0, "February by name"},
      {"2010.ii.28_00:00", 1046390434, 0, "numeral in lower case"},
      {"2010.01.01__12:00", 1041422434, 0, "a run of separators is one"},
      {"_2010.01.01_12:00", 1041422434, 0, "leading separator ignored"},
      {"2010..01.01_12:00", 1041422434, 0, "a run of points is one"},
      // Both used to read as 2010.01.01_12:00 UT, dropping what follows.
      {"2010.01.01_12:00:00_UT_EXTRA", sentinel, 0, "a field after the zone: not a date"},
      {"2010X.01Y.01Z_12H:00M:00S_UT", sentinel, 0, "characters after a number: not a date"},
      {" 2010. 1. 1_ 12: 0: 0", 1041422434, 0, "white space before numbers"},
      {"1582.10.10_00:00", -12439785600, 0, "Julian date, Gregorian 1582.10.20"},
      {"1582.10.04_00:00_TAI", -12440304000, 0, "the day before the reform"},
      {"1582.10.15_00:00_TAI", -12440217600, 0, "first Gregorian day"},
  };
  run(cases);
  // The day before the reform is one day before its first day.
  EXPECT_EQ(86400.0, sscan_time("1582.10.15_12:00_TAI") - sscan_time("1582.10.04_12:00_TAI"));
}

// A field outside its usual range carries into the larger ones instead of failing. Months count
// back through 0: month 0 of 2010 is December 2009, month -12 is December 2008, so month -13 is
// November 2008. Most rows compare two readings, so they test the carrying and not the epoch.
TEST(time_parse_test, fields_add_up) {
  const read_case cases[] = {
      {"2010.13.01_00:00", sscan_time("2011.01.01_00:00"), 0, "month 13"},
      {"2010.0.01_00:00", sscan_time("2009.12.01_00:00"), 0, "month 0"},
      {"2010.-13.01_00:00", sscan_time("2008.11.01_00:00"), 0, "month -13"},
      {"2010.02.29_00:00", sscan_time("2010.03.01_00:00"), 0, "no leap day"},
      {"2010.03.00_00:00", sscan_time("2010.02.28_00:00"), 0, "day 0"},
      {"2010.01.01_25:00", sscan_time("2010.01.02_01:00"), 0, "hour 25"},
      {"2010.01.01_00:-1", sscan_time("2009.12.31_23:59"), 0, "negative minute"},
      {"2010.01.01_00:00:3600_TAI", sscan_time("2010.01.01_01:00_TAI"), 0, "3600 seconds"},
      // Used to read a second early: 60 seconds or more marked an inserted
      // second on any date.
      {"2010.01.01_00:00:3600", sscan_time("2010.01.01_01:00"), 0,
       "seconds carry where no inserted second ends the minute"},
      {"2010.01.01_00:00:-0.5_TAI", sscan_time("2009.12.31_23:59:59.5_TAI"), 0, "negative seconds"},
  };
  run(cases);
}

// A fourth date part is a decimal fraction of the day, which takes the place of the clock: .05 is
// 0.05 * 86400 = 4320 s after midnight. The field after it is therefore the zone, and 12:00 there
// means 12 hours east, which brings noon back to 00:00 UTC. A negative day takes its fraction
// further back: day -3 is December 28, day -3.5 is December 27 at 12:00.
TEST(time_parse_test, day_fraction) {
  const read_case cases[] = {
      {"2010.01.01", 1041379234, 0, "compact"},
      {"2010.01.01.5", 1041422434, 0, "compact, decimal day"},
      {"99.12.31", sscan_time("0099.12.31_00:00"), 0, "compact years have no two-digit rule"},
      {" 2010. 1. 1.5", 1041422434, 0, "compact, white space before numbers"},
      {"2010.01.01.05", 1041383554, 0, "field digits as written: 0.05 day"},
      {"2010.01.01.05_UT", 1041383554, 0, "with a zone"},
      {"2010.01.01.75_UT", sscan_time("2010.01.01_18:00"), 0, "18:00"},
      // The fraction is its digits only, as after the compact form's point:
      // a sign used to be passed over, '-' to drop the fraction (00:00),
      // white space to be skipped.
      {"2010.01.01.+5_UT", sentinel, 0, "a sign: not a date"},
      {"2010.01.01.-5_UT", sentinel, 0, "a minus: not a date"},
      {"2010.01.01.-5_UTC", sentinel, 0, "a minus, UTC: not a date"},
      {"2010.01.01.+5_UTC", sentinel, 0, "a plus, UTC: not a date"},
      {"2010.01.01.-5", sentinel, 0, "compact, a minus after the point: not a date"},
      {"2010.01.01.-_UT", sentinel, 0, "a sign alone: not a date"},
      {"2010.01.01.5X_UT", sentinel, 0, "characters after the digits: not a date"},
      {"2010.01.-3.5_TAI", sscan_time("2009.12.27_12:00_TAI"), 0, "day -3.5, not -2.5"},
      // Used to read 12:00 as twelve minutes east and drop the UT.
      {"2010.1.1.5_12:00_UT", sentinel, 0, "second field is the zone: the third is left unread"},
      {"2010.1.1.5_12:00", 1041379234, 0, "second field is the zone: 12 hours east"},
      {"2010.01.01.5_PST", 1041451234, 0, "named zone"},
      {"2010.01.01. 5_12:00_UT", sentinel, 0, "a third field is left unread"},
      {"2010.01.01. 5_UT", sentinel, 0, "white space before the digits: not a date"},
      {"2010.01.01.5 _UT", sentinel, 0, "white space after the digits: not a date"},
  };
  run(cases);
  // Read again because the record holds the latest reading, and the table ends with texts that
  // fail. The fraction must appear there as clock fields: 0.75 * 24 = 18.
  sscan_time("2010.01.01.75_UT");
  EXPECT_EQ(18, dattim().hour);
}

// One character is a military letter, in any case when read, or an
// unknown zone: '~' used to be 49 h west, two days off, with status 0.
TEST(time_parse_test, one_character_zones) {
  // The letters count hours: A is one east, J nine east, Y twelve west, so noon in Y is midnight
  // UTC of the next day. The digit 5 is not a letter but a numeric zone, five hours east. The
  // characters that are neither still give an instant, read as UTC, with a status that says so.
  const struct {
    const char *text;
    int status;
    const char *instant;  // ISO 8601, UTC
  } cases[] = {
      {"2010.01.01_12:00_A", SUNDISK_TIME_OK, "2010-01-01T11:00Z"},
      {"2010.01.01_12:00_a", SUNDISK_TIME_OK, "2010-01-01T11:00Z"},
      {"2010.01.01_12:00_J", SUNDISK_TIME_OK, "2010-01-01T03:00Z"},
      {"2010.01.01_12:00_y", SUNDISK_TIME_OK, "2010-01-02T00:00Z"},
      {"2010.01.01_12:00_5", SUNDISK_TIME_OK, "2010-01-01T07:00Z"},
      {"2010.01.01_12:00_~", SUNDISK_TIME_UNKNOWN_ZONE, "2010-01-01T12:00Z"},
      {"2010.01.01_12:00_@", SUNDISK_TIME_UNKNOWN_ZONE, "2010-01-01T12:00Z"},
      {"2010.01.01_12:00_+", SUNDISK_TIME_UNKNOWN_ZONE, "2010-01-01T12:00Z"},
      {"2010.01.01_12:00_\x7f", SUNDISK_TIME_UNKNOWN_ZONE, "2010-01-01T12:00Z"},
      {"2010.01.01_12:00_\xc3", SUNDISK_TIME_UNKNOWN_ZONE, "2010-01-01T12:00Z"},
      {"2010-01-01T12:00(~)", SUNDISK_TIME_UNKNOWN_ZONE, "2010-01-01T12:00Z"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    double t = 0, expected = 0;
    char message[160];
    // An assertion, since without a good expected value the comparisons below would mean nothing.
    ASSERT_EQ(SUNDISK_TIME_OK, sundisk_parse_time(c.instant, &expected));
    EXPECT_EQ(c.status, sundisk_parse_time_reason(c.text, &t, message, sizeof message));
    EXPECT_EQ(expected, t);
    // sscan_time has no status to return, so an unknown zone shows only as the UTC instant.
    EXPECT_EQ(expected, sscan_time(c.text));
    if (c.status == SUNDISK_TIME_UNKNOWN_ZONE) {
      // The zone character is at index 17 in both notations: "2010.01.01_12:00_" has 17
      // characters, and so has "2010-01-01T12:00(".
      const std::string zone = std::string(c.text).substr(17, 1);
      EXPECT_EQ("unknown zone '" + zone + "' in '" + c.text + "'", message);
    }
  }
}

// A day number after JD or MJD, with an optional zone. Unlike the other notations it defaults to
// TDT, which runs 32.184 s ahead of TAI: 725803200 - 32.184 = 725803167.816.
TEST(time_parse_test, julian_days) {
  const read_case cases[] = {
      {"JD_2451545.0", 725803167.816, 1e-6, "TDT by default"},
      {"JD_2451545.0_TAI", 725803200, 0, "TAI"},
      {"jd_2451545.0_tai", 725803200, 0, "any case"},
      {"JD_2451545.0_UTC", 725803232, 0, "UTC, 32 leap seconds"},
      {"MJD_51544.5_UT", 725803232, 0, "modified"},
      {"JD_2451545X_TAI", sentinel, 0, "characters after the number: not a date"},
      {"JD_0x1.2b4b44p+21_TAI", (0x1.2b4b44p+21 - 2443144.5) * 86400, 1e-3, "hexadecimal"},
  };
  run(cases);
  sscan_time("MJD_51544.5_UT");
  // The record holds the full Julian day even when the text gave the modified one: 51544.5 +
  // 2400000.5 = 2451545.0.
  EXPECT_EQ(2451545.0, dattim().julian_day);
  EXPECT_STREQ("UT", dattim().zone);
}

// The same noon on different clocks. A clock ahead of TAI gives a smaller value and one behind it
// a larger: GPS is 19 s behind, so it adds 19 to 1041422400. Likewise +0530 takes 19800 s from the
// UTC value and -0530 adds them.
TEST(time_parse_test, zones) {
  const read_case cases[] = {
      {"2010.01.01_12:00_GPS", 1041422419, 0, "GPS"},
      {"2010.01.01_12:00_TT", 1041422367.816, 1e-6, "TT"},
      {"2010.01.01_12:00_TDT", 1041422367.816, 1e-6, "TDT"},
      {"2010.01.01_12:00_TAI", 1041422400, 0, "TAI"},
      {"2010.01.01_12:00_+0530", 1041402634, 0, "numeric east"},
      {"2010.01.01_12:00_-0530", 1041442234, 0, "numeric west"},
      {"2010.01.01_12:00_Z", 1041422434, 0, "military Z"},
      {"2010.01.01_12:00_J", 1041390034, 0, "military J"},
      {"2010.01.01_12:00_pst", 1041451234, 0, "named, lower case"},
      {"2010.01.01_12:00_NOWHERE", 1041422434, 0, "unknown names are UTC"},
  };
  run(cases);
}

TEST(time_parse_test, leap_seconds) {
  const read_case cases[] = {
      // Used to read as 23:59:59: every day lost a second at seconds 60.
      {"2010.XII.31_23:59:60_UTC", 1072915234, 0, "no step follows: carried into 2011"},
      {"2008.12.31_23:59:60.5_UTC", 1009843233.5, 0, "inside the second inserted before 2009"},
      {"2008.12.31_23:59:59.5_UTC", 1009843232.5, 0, "the second before it"},
      {"2009.01.01_00:00:00.5_UTC", 1009843234.5, 0, "the second after it"},
      {"2008.12.31_15:59:60_PST", 1009843233, 0, "the same second on the Pacific clock"},
      {"1960.01.01_00:00:00.5_UTC", -536543998.5, 0, "first step"},
      {"1959.12.31_23:59:59.5_UTC", -536544000.5, 0, "before the first step"},
      // Steps after 2009.
      {"2012.06.30_23:59:60_UTC", 1120176034, 0, "2012 step"},
      {"2012.07.01_00:00_UTC", 1120176035, 0, "after the 2012 step"},
      {"2015.06.30_23:59:60.25_UTC", 1214784035.25, 0, "2015 step"},
      {"2016.12.31_23:59:60_UTC", 1262304036, 0, "2017 step"},
      {"2017.01.01_00:00_UTC", 1262304037, 0, "37 s behind TAI since"},
      {"2026.12.22_00:00_UTC", sscan_time("2026.12.22_00:00_TAI") + 37, 0, "no later step"},
  };
  run(cases);
  sscan_time("2012.06.30_23:59:60_UTC");
  EXPECT_EQ(1, dattim().in_leap_second);
  // Inside an inserted second the record keeps 60 and doesn't carry it into the next minute. The
  // mark in in_leap_second goes with it.
  EXPECT_EQ(60.0, dattim().second);
}

// A later reading that names no seconds must not inherit the mark.
TEST(time_parse_test, leap_mark_does_not_outlive_its_reading) {
  // Covers notations without a clock, a clock without seconds, and texts that fail, since each of
  // them must clear the mark.
  for (const char *next : {"JD_2451545.0", "MJD_51544.5", "2010.01.01_12:00", "2010.01.01.5_UT",
                           "2010.01.01", "garbage", "X_12:00"}) {
    SCOPED_TRACE(next);
    // Sets the mark afresh on each pass, and the assertion below proves it is set. Without that, a
    // reading that never touched the mark would pass.
    sscan_time("2008.12.31_23:59:60.5_UTC");
    ASSERT_EQ(1, dattim().in_leap_second);
    sscan_time(next);
    EXPECT_EQ(0, dattim().in_leap_second);
  }
}

TEST(time_parse_test, record_after_a_reading) {
  // Leaves a Julian day in the record, so that the zero expected below shows that a field reading
  // clears it.
  sscan_time("JD_2451545.0");
  sscan_time("1999.dec.31_17:21:13.2386_ut");
  // A reference to the record itself, so the checks further down see each new reading without
  // calling dattim again.
  const auto &r = dattim();
  EXPECT_EQ(1999, r.year);
  EXPECT_EQ(12, r.month);
  EXPECT_EQ(31, r.day);
  EXPECT_EQ(17, r.hour);
  EXPECT_EQ(21, r.minute);
  EXPECT_DOUBLE_EQ(13.2386, r.second);
  EXPECT_EQ(0.0, r.julian_day);
  EXPECT_STREQ("UT", r.zone);
  // civil is 1 for UT, UTC and zones such as PST, and 0 for TT and TAI, which have no leap
  // seconds.
  EXPECT_EQ(1, r.civil);
  EXPECT_EQ(0, r.in_leap_second);

  // The record gets the carried date, 2008.11, not the fields as typed, and the zone in capitals.
  sscan_time("2010.-13.01_00:00_tt");
  EXPECT_EQ(2008, r.year);
  EXPECT_EQ(11, r.month);
  EXPECT_STREQ("TT", r.zone);
  EXPECT_EQ(0, r.civil);

  // The compact notation keeps the last Julian day.
  sscan_time("MJD_51544.5");
  sscan_time("2010.01.01.5");
  EXPECT_EQ(2451545.0, r.julian_day);
  EXPECT_EQ(12, r.hour);
  EXPECT_STREQ("UTC", r.zone);
}

TEST(time_parse_test, leaves_the_text_alone) {
  // A writable copy with lower-case names and several separators, so that a reader that changed
  // case or cut the text in place would be caught.
  char text[] = "2010.jan.01_12:00_pst";
  sscan_time(text);
  EXPECT_STREQ("2010.jan.01_12:00_pst", text);
}

// Checks the record left by a failed reading: the sentinel's date at 12:00, with no trace of an
// earlier reading. Pass true where the failure also sets the zone to TAI. Pass false where the
// zone named in the text is kept, and check that zone in the test itself.
void expect_sentinel_record(bool tai_zone) {
  const auto &r = dattim();
  EXPECT_EQ(-4712, r.year);
  EXPECT_EQ(1, r.month);
  EXPECT_EQ(1, r.day);
  EXPECT_EQ(12, r.hour);
  EXPECT_EQ(0, r.minute);
  EXPECT_EQ(0.0, r.second);
  EXPECT_EQ(0.0, r.julian_day);
  EXPECT_EQ(0, r.in_leap_second);
  if (tai_zone) {
    EXPECT_STREQ("TAI", r.zone);
    EXPECT_EQ(0, r.civil);
  }
}

TEST(time_parse_test, unreadable_texts_give_the_sentinel) {
  // 23 + 232 + 4 = 259 characters, over the limit of 255. The last digit is not a zero, so cutting
  // the text short would lose part of the number.
  const std::string too_long = "2010.01.01_12:00:00.000" + std::string(232, '0') + "1_UT";
  // Failures that drop the zone as well, so the result is the bare sentinel on TAI. In
  // 2010.01.01.5_12:00:00_UT the second field is the zone, and its eight characters are one too
  // many. X_12:00_ABCDEFGH shows that an overlong zone outweighs a bad date field, which alone
  // would keep its zone.
  const char *texts[] = {
      "",
      "garbage",
      "JD_X",
      "JD_",
      "MJD",
      "___",
      "2010.1",
      "2010.JAN.01",
      "...",
      " ",
      // Not finite.
      "JD_INF",
      "JD_NAN",
      "MJD_0x1p2000",
      "jd_-infinity_tai",
      "2010.01.01_12:00:INF",
      "2010.01.01_12:00:nan_UT",
      "2010.01.INF",
      "2010.01.01_00:00:1e400",
      // Out of range.
      "1000000.01.01_00:00",
      "-1000000.12.31_23:59:59_TAI",
      "999999.12.31_23:59:60_TAI",
      "999999.13.01_00:00",
      "99999999999.01.01_00:00",
      "-99999999999.01.01_00:00",
      "2010.01.01_00:-99999999999",
      "2010.01.01_-2147483649:00",
      "2010.99999999999.01_00:00",
      "2010.01.99999999999_00:00",
      "2010.01.01_99999999999:00",
      "2010.01.01_00:99999999999",
      "2010.1.2147483647_00:00",
      "JD_1e20",
      "2010.1.1e20",
      // Too long for the working copy or the zone.
      too_long.c_str(),
      "2010.01.01_12:00_ABCDEFGH",
      "JD_2451545_ABCDEFGH",
      "2010.01.01.5_12:00:00_UT",
      "X_12:00_ABCDEFGH",
  };
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    // Compared exactly, as callers of sscan_time have only this value to tell a failure by.
    EXPECT_EQ(sentinel, sscan_time(text));
    expect_sentinel_record(true);
  }
}

TEST(time_parse_test, longest_texts_still_read) {
  // 255 characters, zone of 7: the limits themselves are fine.
  const std::string padded = "2010.01.01_12:00:00.000" + std::string(228, '0') + "_UT";
  // Confirms the sum 23 + 228 + 3. The C added below brings the text to exactly 255 characters and
  // turns UT into UTC.
  ASSERT_EQ(254u, padded.size());
  EXPECT_EQ(1041422434.0, sscan_time((padded + "C").c_str()));
  EXPECT_EQ(1041422434.0, sscan_time("2010.01.01_12:00_ABCDEFG"));
  // end_clock_s is the first second past the range and so is not itself allowed, while
  // earliest_clock_s below is the first one that is.
  EXPECT_EQ(sscan_time("999999.12.31_23:59:59_TAI") + 1, sundisk::time_detail::end_clock_s);
  EXPECT_EQ(sundisk::time_detail::earliest_clock_s, sscan_time("-999999.01.01_00:00_TAI"));
  // Far fields are counted, not stepped through.
  EXPECT_EQ(sscan_time("2010.01.01_00:00_TAI") + 2147483647.0 * 60,
            sscan_time("2010.01.01_00:2147483647_TAI"));
  // Month 0 is December 2009. Going back 2147 months, which is 178 years and 11 months, gives
  // January 1831.
  EXPECT_EQ(sscan_time("1831.01.01_00:00"), sscan_time("2010.-2147.01_00:00"));
}

// A row for texts with a bad field. It needs no tolerance of its own, as the test uses 1e-6
// throughout for the fractions of TT.
struct field_error_case {
  const char *text;
  // The sentinel's 12:00 read on the clock named in the text: PST adds 28800 s, +0100 takes off
  // 3600 s, and TT takes off 32.184 s.
  double expected;
};

// A failed field still reads the sentinel's date, on the clock named.
TEST(time_parse_test, failed_fields_read_the_sentinel_date_in_their_zone) {
  const field_error_case cases[] = {
      {"2010.FOO.01_00:00", sentinel},
      {"X_12:00", sentinel},
      {"2010_12:00", sentinel},
      {"2010.01_12:00", sentinel},
      {"2010.01.01_", sentinel},
      {"2010.01.01_12", sentinel},
      {"2010.01.01_12:X", sentinel},
      {"2010.01.01_12:30:X", sentinel},
      {"2010.XIII.28_00:00", sentinel},
      {"2010.IIII.1_0:0", sentinel},
      {"2010.JA.1_0:0", sentinel},
      {"2010.FOO.01_00:00_PST", -211087656000},
      {"X_12:00_GPS", -211087684781},
      {"X_12:00_TT", -211087684832.184},
      {"X_12:00_TDT", -211087684832.184},
      {"X_12:00_TAI", sentinel},
      {"X_12:00_+0100", sentinel - 3600},
      // A fourth date part that is no number used to read the clock fields
      // an earlier call left behind.
      {"2010.01.01.X_12:00_UT", sentinel},
      {"2010.01.01.X_12:00_PST", -211087656000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    sscan_time("2008.12.31_23:59:60.5_UTC");  // leaves clock fields and the leap mark
    EXPECT_NEAR(c.expected, sscan_time(c.text), 1e-6);
    // False because the zone differs from row to row. The one check below the loop covers it.
    expect_sentinel_record(false);
  }
  sscan_time("2010.FOO.01_00:00_pst");
  EXPECT_STREQ("PST", dattim().zone);
  EXPECT_EQ(1, dattim().civil);
}

// Fields that count across the reform from far away are counted from the
// first day of the month they name, in its calendar.  They used to be moved
// by the 10 days of the reform as well (2000.01.-160000 read 10 days late).
TEST(time_parse_test, far_fields_count_from_the_named_month) {
  // Seconds in a day, so that the distances in the table can be written as counts of days.
  const double day = 86400;
  // The starting month fixes the calendar, and then plain days are counted. 1582.09.45 is 44 days
  // after Julian September 1, which is Julian October 15 or Gregorian October 25. In October 1582
  // the 4th and the 14th at 24:00 give the same instant: the day after the 4th is the 15th, and
  // the 14th counts on to the label 15, which is Gregorian.
  const read_case cases[] = {
      {"2000.01.-160000_00:00_TAI", sscan_time("2000.01.01_00:00_TAI") - 160001 * day, 0,
       "Gregorian month, counted back into the Julian calendar"},
      {"1500.01.40000_00:00_TAI", sscan_time("1500.01.01_00:00_TAI") + 39999 * day, 0,
       "Julian month, counted on into the Gregorian calendar"},
      {"1582.09.45_00:00_TAI", sscan_time("1582.10.25_00:00_TAI"), 0,
       "44 days after the Julian 1582.09.01"},
      {"1582.11.-20_00:00_TAI", sscan_time("1582.10.01_00:00_TAI"), 0,
       "21 days before the Gregorian 1582.11.01"},
      {"1582.09.30_400:00_TAI", sscan_time("1582.10.26_16:00_TAI"), 0, "hours count alike"},
      // October 1582 keeps its two labellings: before the 15th Julian.
      {"1582.10.04_24:00_TAI", sscan_time("1582.10.15_00:00_TAI"), 0, "the day after the 4th"},
      {"1582.10.14_24:00_TAI", sscan_time("1582.10.15_00:00_TAI"), 0, "reaches the 15th"},
      {"1582.10.-100_00:00_TAI", sscan_time("1582.10.01_00:00_TAI") - 101 * day, 0,
       "back from the Julian 1582.10.01"},
  };
  run(cases);
}

// Texts that read in part used to give a different instant with no word:
// 2024.04.08T18:17:00Z and 2024.04.08xyz as 00:00, 2024.04.08.18:17 as
// 04:19:12, 2024.04.08_6:17pm as 06:17.  The whole text must now be read.
TEST(time_parse_test, characters_left_unread_are_no_date) {
  // Each row but one starts with a readable date or number, or with the word now, and has
  // something extra or misplaced. The exception is MJD_51544.5_, which must succeed and is told
  // apart in the loop.
  const char *const texts[] = {
      "2024.04.08T18:17:00Z",  "2024.04.08 18:17",        "2024.04.08-18:17",
      "2024.04.08xyz",         "2024.04.08.18:17",        "2024.04.08_6:17pm",
      "2024.04.08 ",           "2024.04.08_18:17:00:00",  "2024.04.08.5.5_UT",
      "2024.JANX.08_00:00",    "2024.04.08_18:17_UT_X",   "2024.04.08.5_UT_X",
      "JD_2451545.0_TAI_X",    "JD_2451545.0x",           "MJD_51544.5_",
      "2024.04.08_18:17x",     "2024.04.08_18:17:05.5s",  "2024.04X.08_00:00",
      "now_UTC",               " now",
  };
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    double t = 0;
    // Must hold the whole message, since a message cut short would fail the comparison below.
    char message[128];
    const int status = sundisk_parse_time_reason(text, &t, message, sizeof message);
    if (std::strcmp(text, "MJD_51544.5_") == 0) {
      // A separator at the end is still read.
      EXPECT_EQ(SUNDISK_TIME_OK, status);
      // Skips the checks for failure, which don't apply to this one text.
      continue;
    }
    EXPECT_EQ(SUNDISK_TIME_NOT_A_DATE, status);
    EXPECT_EQ(sentinel, t);
    EXPECT_EQ("cannot read '" + std::string(text) + "' as a date", message);
    // The calls above went through the function with a status. This one checks that sscan_time
    // refuses the text too and leaves the sentinel's year in the record.
    sscan_time(text);
    EXPECT_EQ(-4712, dattim().year);
  }
}

// Numeric zones are hours and minutes: +2 used to be two minutes, -08
// eight, +05:30 five.
TEST(time_parse_test, numeric_zones_are_hours_and_minutes) {
  // One or two digits are hours, and with three or four the last two are minutes, so +530 is 5 h
  // 30 min. A colon may divide them, and the sign may be left out for east.
  const struct {
    const char *zone;
    double hours;  // east of UTC
  } cases[] = {
      {"+2", 2},     {"+02", 2},      {"+0200", 2},  {"+02:00", 2},  {"2", 2},
      {"-08", -8},   {"-0800", -8},   {"-08:00", -8}, {"-8", -8},    {"+0530", 5.5},
      {"+05:30", 5.5}, {"+530", 5.5}, {"+5:30", 5.5}, {"-0930", -9.5}, {"+1245", 12.75},
      {"+00", 0},
  };
  const double noon = sscan_time("2024.04.08_12:00_UTC");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.zone);
    const std::string zone = c.zone;
    // Noon on a clock east of UTC comes earlier: for +0530 the instant is 5.5 * 3600 = 19800 s
    // before noon UTC. The same zone is then tried after a decimal day and after an ISO date, so
    // the three notations must agree.
    EXPECT_EQ(noon - c.hours * 3600, sscan_time(("2024.04.08_12:00_" + zone).c_str()));
    EXPECT_EQ(noon - c.hours * 3600, sscan_time(("2024.04.08.5_" + zone).c_str()));
    EXPECT_EQ(noon - c.hours * 3600, sscan_time(("2024-04-08T12:00_" + zone).c_str()));
    double t = 0;
    // The right instant is not enough, as a zone of +00 would also pass if it were unknown and
    // fell back to UTC.
    EXPECT_EQ(SUNDISK_TIME_OK, sundisk_parse_time(("2024.04.08_12:00_" + zone).c_str(), &t));
  }
  // Forms of none of those are names no rule knows: UTC, and reported.
  for (const char *zone : {"+0099", "+123456", "+12:3", "+1200X", "UTC+2", "+2:00:0"}) {
    SCOPED_TRACE(zone);
    const std::string text = std::string("2024.04.08_12:00_") + zone;
    double t = 0;
    char message[128];
    EXPECT_EQ(SUNDISK_TIME_UNKNOWN_ZONE,
              sundisk_parse_time_reason(text.c_str(), &t, message, sizeof message));
    EXPECT_EQ(noon, t);
    EXPECT_EQ("unknown zone '" + std::string(zone) + "' in '" + text + "'", message);
    // The same fallback to UTC without the report.
    EXPECT_EQ(noon, sscan_time(text.c_str()));
  }
}

// Seconds of 60 or more used to mark an inserted second on any date, so
// that every day lost a second: 12:00:60 read as 12:00:59, 12:00:75 as
// 12:01:14.
TEST(time_parse_test, seconds_carry_outside_inserted_seconds) {
  // Each text is paired with a plain way to write the same instant, so no epoch seconds are
  // needed.
  const struct {
    const char *text;
    const char *same_as;
    // Stays 1 when the seconds run past the inserted one. 23:59 UTC on 2016.12.31 has seconds 0 to
    // 60, so 75 carries as 75 - 61 = 14 into 2017, and the mark is still set. In zone +01 that
    // minute is 00:59 of the next day, while 23:59 there is an ordinary minute.
    int in_leap_second;
  } cases[] = {
      {"2024.04.08_12:00:60", "2024.04.08_12:01", 0},
      {"2024.04.08_12:00:75", "2024.04.08_12:01:15", 0},
      {"2024.04.08_23:59:60", "2024.04.09_00:00", 0},
      {"2010.12.31_23:59:60_UTC", "2011.01.01_00:00_UTC", 0},
      {"2016.12.31_23:58:60_UTC", "2016.12.31_23:59:00_UTC", 0},
      {"2016.12.31_23:59:60_TAI", "2017.01.01_00:00_TAI", 0},
      {"2016.12.31_23:59:60_+01", "2017.01.01_00:00_+01", 0},
      // The minute that holds the inserted second has 61 seconds.
      {"2016.12.31_23:59:61_UTC", "2017.01.01_00:00:00_UTC", 1},
      {"2016.12.31_23:59:75_UTC", "2017.01.01_00:00:14_UTC", 1},
      {"2017.01.01_00:59:61_+01", "2017.01.01_00:00:00_UTC", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Must be read before the text under test, because each reading overwrites the record and
    // in_leap_second is checked afterwards.
    const double expected = sscan_time(c.same_as);
    EXPECT_EQ(expected, sscan_time(c.text));
    EXPECT_EQ(c.in_leap_second, dattim().in_leap_second);
  }
}

// The inserted seconds of 1972.06.30, 2008.12.31 and 2016.12.31 in every
// notation that can name them; the compact, JD and MJD notations count
// days of 86400 s, so they reach the step but not the second before it.
TEST(time_parse_test, leap_second_days_in_every_notation) {
  const struct {
    // The instant at which the new day starts in UTC. The inserted second fills the one before it,
    // so 60.5 is always step - 0.5.
    double step;  // epoch time of the step, as the table of steps was typed
    // The first four name the middle of the inserted second, in UTC or on a local clock such as
    // 05:29:60.5 at +0530. compact and jd name the midnight that follows, the step itself.
    const char *field, *field_east, *iso, *iso_east, *compact, *jd;
  } days[] = {
      {-142127989, "1972.06.30_23:59:60.5_UTC", "1972.07.01_05:29:60.5_+0530",
       "1972-06-30T23:59:60.5Z", "1972-06-30T15:59:60.5-08:00", "1972.07.01", "MJD_41499_UTC"},
      {1009843234, "2008.XII.31_23:59:60.5_UT", "2009.01.01_00:59:60.5_CET",
       "2008-366T23:59:60.5Z", "20090101T005960.5+0100", "2009.01.01", "JD_2454832.5_UTC"},
      {1262304037, "2016.12.31_23:59:60.5", "2017.01.01_09:59:60.5_AEST",
       "2016-12-31 23:59:60.5", "2017-01-01T09:59:60.5+10", "2017.01.01", "MJD_57754_UTC"},
  };
  for (const auto &d : days) {
    SCOPED_TRACE(d.iso);
    for (const char *text : {d.field, d.field_east, d.iso, d.iso_east}) {
      SCOPED_TRACE(text);
      EXPECT_EQ(d.step - 0.5, sscan_time(text));
      EXPECT_EQ(1, dattim().in_leap_second);
      double t = 0;
      // Both entry points must place the inserted second alike, not only sscan_time.
      EXPECT_EQ(SUNDISK_TIME_OK, sundisk_parse_time(text, &t));
      EXPECT_EQ(d.step - 0.5, t);
    }
    EXPECT_EQ(d.step, sscan_time(d.compact));
    EXPECT_EQ(d.step, sscan_time(d.jd));
  }
}

TEST(time_parse_test, now_is_the_system_clock) {
  using namespace std::chrono;
  // Unix time is UTC without its leap seconds; 37 s behind TAI since 2017.
  const double unix_s = duration<double>(system_clock::now().time_since_epoch()).count();
  // 220924800 is 1977.01.01 in Unix time, 2557 days * 86400. Adding 37 turns the UTC count into
  // TAI, so the line holds as long as no later step is added.
  const double expected = unix_s - 220924800.0 + 37.0;
  // The clock is read once here and again inside sscan_time, so a few seconds are allowed for a
  // slow run.
  EXPECT_NEAR(expected, sscan_time("now"), 5.0);
  EXPECT_STREQ("UTC", dattim().zone);
  EXPECT_EQ(0.0, dattim().julian_day);
  double t = 0;
  EXPECT_EQ(SUNDISK_TIME_OK, sundisk_parse_time("NOW", &t));
  EXPECT_NEAR(expected, t, 5.0);
  EXPECT_EQ(SUNDISK_TIME_OK, sundisk_parse_time("Now", &t));
  EXPECT_NEAR(expected, t, 5.0);
}

// The reasons of the historical notations.
TEST(time_parse_test, reasons) {
  // 23 + 240 + 3 = 266 characters. The message quotes the text in full, which is why the buffer
  // below has room for 512.
  const std::string too_long = "2010.01.01_12:00:00.000" + std::string(240, '0') + "_UT";
  const struct {
    std::string text;
    // Empty for a text that reads without complaint, so a successful call must also clear the
    // message. An unknown zone has a message although the text gives an instant.
    std::string message;
  } cases[] = {
      {"garbage", "cannot read 'garbage' as a date"},
      {"", "cannot read '' as a date"},
      {"2010.FOO.01_00:00_PST", "cannot read '2010.FOO.01_00:00_PST' as a date"},
      {"JD_INF", "'JD_INF' is not a date: a number in it is not finite"},
      {"2010.01.01_12:00:nan_UT", "'2010.01.01_12:00:nan_UT' is not a date: a number in it is not finite"},
      {"1000000.01.01_00:00",
       "'1000000.01.01_00:00' is not a date: it lies outside the years -999999 to 999999"},
      {"2010.99999999999.01_00:00",
       "'2010.99999999999.01_00:00' is not a date: it lies outside the years -999999 to 999999"},
      {"2010.01.01_12:00_ABCDEFGH",
       "'2010.01.01_12:00_ABCDEFGH' is not a date: zone 'ABCDEFGH' is longer than 7 characters"},
      {too_long, "'" + too_long + "' is not a date: longer than 255 characters"},
      {"2010.01.01_12:00_pdq", "unknown zone 'pdq' in '2010.01.01_12:00_pdq'"},
      {"2010.01.01_12:00_Pst", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    double t = 0;
    char message[512];
    sundisk_parse_time_reason(c.text.c_str(), &t, message, sizeof message);
    EXPECT_EQ(c.message, message);
  }
  // Cut to the room given, and nothing written without room.
  char small[10];
  double t = 0;
  EXPECT_EQ(SUNDISK_TIME_NOT_A_DATE, sundisk_parse_time_reason("garbage", &t, small, sizeof small));
  // Nine characters and the closing null fill the ten bytes. The status is the same however little
  // room there is.
  EXPECT_STREQ("cannot re", small);
  EXPECT_EQ(SUNDISK_TIME_NOT_A_DATE, sundisk_parse_time_reason("garbage", &t, small, 0));
  // No buffer is needed when the size is 0.
  EXPECT_EQ(SUNDISK_TIME_OK, sundisk_parse_time_reason("2010.01.01", &t, nullptr, 0));
  EXPECT_EQ(1041379234.0, t);
  // Null text or result.
  char message[64];
  EXPECT_EQ(SUNDISK_TIME_NULL, sundisk_parse_time_reason(nullptr, &t, message, sizeof message));
  // t held a good instant from the call before, so this shows that a null text overwrites the
  // result with the sentinel.
  EXPECT_EQ(sentinel, t);
  EXPECT_STREQ("the text is null", message);
  EXPECT_EQ(SUNDISK_TIME_NULL,
            sundisk_parse_time_reason("2010.01.01", nullptr, message, sizeof message));
  EXPECT_STREQ("the result pointer is null", message);
  // With no status to return, sscan_time answers a null text as it does an unreadable one.
  EXPECT_EQ(sentinel, sscan_time(nullptr));
}

}  // namespace
