// Writing epoch times as date-time texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <sundisk/time.h>
#include "time/util_internal.h"

namespace {

using sundisk::time_detail::dattim;

// Runs sprint_time on a private, writable copy of the zone and returns the text it wrote. The copy
// is needed because sprint_time takes a non-const zone and upper-cases it in place, which would be
// undefined behaviour on the string literals the tables pass. Zones longer than 63 characters are
// cut. The call also leaves its rounded fields in the record behind dattim(), which two tests read
// straight afterwards.
std::string format(const char *zone, int precision, double t) {
  char zone_copy[64];
  // strncpy writes no terminator when the zone fills all 63 characters, so the last byte is set by
  // hand on the next line.
  std::strncpy(zone_copy, zone, sizeof zone_copy - 1);
  zone_copy[sizeof zone_copy - 1] = '\0';
  char out[128];
  // With no zero bytes in the buffer beforehand, the returned string ends where sprint_time itself
  // put the NUL and not at a stray zero.
  std::memset(out, 'x', sizeof out);
  sprint_time(out, zone_copy, precision, t);
  return out;
}

// Epoch time of a UT reading; these dates carry no inserted second.
double ut(const char *text) { return sscan_time(text); }

// The largest double below x.
double below(double x) { return std::nextafter(x, -std::numeric_limits<double>::infinity()); }

// One row of a table whose input is a number, for instants that lie a fraction of a digit from a
// boundary and are easier to give as an offset than as a text. The zone is not here because
// expect_texts takes one for the whole table.
struct instant_case {
  // Seconds on the TAI scale, counted from 1977.01.01_00:00:00 TAI; earlier instants are negative,
  // so -0.6 is 23:59:59.4 on 1976.12.31.
  double t;
  // Decimals of the second when positive, whole seconds at 0, and a text that stops at the minute
  // when negative.
  int precision;
  const char *expected;
  // Goes into the failure trace only; it is not compared with anything.
  const char *note;
};

// Checks each row in the same zone. The expectations are non-fatal, so one wrong row does not hide
// the rows after it.
void expect_texts(const char *zone, const std::vector<instant_case> &cases) {
  for (const auto &c : cases) {
    // The trace lives until the end of this loop pass, so a failure names its own row only. Notes
    // repeat between precisions, hence the number added to them.
    SCOPED_TRACE(std::string(c.note) + ", precision " + std::to_string(c.precision));
    // One side is a std::string, so this compares characters and not pointers.
    EXPECT_EQ(c.expected, format(zone, c.precision, c.t));
  }
}

// One row of a table whose input is a text: the reading goes through sscan_time and the resulting
// instant is printed in the row's own zone, so a row covers both directions.
struct format_case {
  const char *reading;  // read in TAI or with its own zone
  // May differ from the zone of the reading; 12:00 TAI printed in GPS gives 11:59:41, since that
  // scale runs 19 s behind TAI.
  const char *zone;
  int precision;
  const char *expected;
};

// Walks through the precisions and zone spellings with one row for each rule. Seconds that lie
// exactly on a half go to the even digit (00.5 to 00, 01.5 to 02, 05.25 to 05.2), but a half
// minute goes up even from an even minute: 12:34:30 gives 12:35.
TEST(time_format_test, precisions) {
  // Years are padded to four columns with the sign counted among them, so -5 prints as -005, while
  // longer years widen the text. A zone name that is not recognised, such as NOWHERE, is still
  // printed, beside a clock that reads as UT.
  const format_case cases[] = {
      {"2010.01.01_12:34:56.4_UT", "UT", 0, "2010.01.01_12:34:56_UT"},
      {"2010.01.01_12:34:59.7_UT", "UT", 0, "2010.01.01_12:35:00_UT"},
      {"2010.01.01_12:34:00.5_TAI", "TAI", 0, "2010.01.01_12:34:00_TAI"},
      {"2010.01.01_12:34:01.5_TAI", "TAI", 0, "2010.01.01_12:34:02_TAI"},
      {"2010.01.01_12:34:05.25_UT", "UT", 3, "2010.01.01_12:34:05.250_UT"},
      {"2010.01.01_12:34:05.25_UT", "UT", 1, "2010.01.01_12:34:05.2_UT"},
      {"2010.01.01_12:34:05.25_UT", "UT", 6, "2010.01.01_12:34:05.250000_UT"},
      {"2010.01.01_12:34:59.9996_UT", "UT", 3, "2010.01.01_12:35:00.000_UT"},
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
      // One or two digits are hours (two minutes, once).
      {"2010.01.01_12:00_UT", "+2", -1, "2010.01.01_14:00_+2"},
      {"2010.01.01_12:00_UT", "-08:00", -1, "2010.01.01_04:00_-08:00"},
      {"2010.01.01_12:00_UT", "cest", -1, "2010.01.01_14:00_CEST"},
      {"2010.01.01_12:00_UT", "Y", -1, "2010.01.01_00:00_Y"},
      {"2010.01.01_12:00_UT", "NOWHERE", -1, "2010.01.01_12:00_NOWHERE"},
      {"2010.01.01_12:00_UT", "", -1, "2010.01.01_12:00_"},
  };
  for (const auto &c : cases) {
    // The same reading occurs in many rows, so the zone is added to tell them apart.
    SCOPED_TRACE(std::string(c.reading) + " in " + c.zone);
    EXPECT_EQ(c.expected, format(c.zone, c.precision, sscan_time(c.reading)));
  }
}

// Formatting rounds first and carries once: 59.5 s and more used to print
// as 60 (at precision 0, or 59.9996 at precision 3) in a minute with no
// inserted second, a time that does not exist.
TEST(time_format_test, rounding_carries_into_the_minute_day_and_year) {
  // The midnight that the first table counts back from. Near 1.49e9 s, adjacent doubles are 2^-22
  // s apart, about 2.4e-7, so offsets of 0.4e-6 and 0.6e-6 still fall on different sides of the
  // half digit at 0.5e-6. At precision 7 the offsets would be smaller than that spacing, so this
  // table ends at 6.
  const double end_of_day = ut("2024.04.09_00:00_UT");
  // Each pair sits 0.4 and 0.6 of a last digit before midnight. At precision 2, 0.004 s before is
  // 59.996, which rounds to 60.00 and must carry through minute, hour and day; 0.006 s before is
  // 59.994 and stays at 59.99. The rows at precision -1 do the same around half a minute.
  expect_texts("UT", {
      {end_of_day - 0.3, 0, "2024.04.09_00:00:00_UT", "23:59:59.7"},
      {end_of_day - 0.6, 0, "2024.04.08_23:59:59_UT", "23:59:59.4"},
      {end_of_day - 29.5, -1, "2024.04.09_00:00_UT", "23:59:30.5"},
      {end_of_day - 30.5, -1, "2024.04.08_23:59_UT", "23:59:29.5"},
      {end_of_day - 0.4e-1, 1, "2024.04.09_00:00:00.0_UT", "rounds up"},
      {end_of_day - 0.6e-1, 1, "2024.04.08_23:59:59.9_UT", "stays"},
      {end_of_day - 0.4e-2, 2, "2024.04.09_00:00:00.00_UT", "rounds up"},
      {end_of_day - 0.6e-2, 2, "2024.04.08_23:59:59.99_UT", "stays"},
      {end_of_day - 0.4e-3, 3, "2024.04.09_00:00:00.000_UT", "rounds up"},
      {end_of_day - 0.6e-3, 3, "2024.04.08_23:59:59.999_UT", "stays"},
      {end_of_day - 0.4e-4, 4, "2024.04.09_00:00:00.0000_UT", "rounds up"},
      {end_of_day - 0.6e-4, 4, "2024.04.08_23:59:59.9999_UT", "stays"},
      {end_of_day - 0.4e-5, 5, "2024.04.09_00:00:00.00000_UT", "rounds up"},
      {end_of_day - 0.6e-5, 5, "2024.04.08_23:59:59.99999_UT", "stays"},
      {end_of_day - 0.4e-6, 6, "2024.04.09_00:00:00.000000_UT", "rounds up"},
      {end_of_day - 0.6e-6, 6, "2024.04.08_23:59:59.999999_UT", "stays"},
  });
  // Halves at precision 0 go to the even digit, and carry from 59.5.
  expect_texts("UT", {
      {ut("2010.01.01_12:34:59.5_UT"), 0, "2010.01.01_12:35:00_UT", "59.5 is even 60: carried"},
      {ut("2010.01.01_12:34:58.5_UT"), 0, "2010.01.01_12:34:58_UT", "58.5"},
      {ut("2010.01.01_12:34:57.5_UT"), 0, "2010.01.01_12:34:58_UT", "57.5"},
  });
  // Near the epoch a double holds every precision: the carry reaches the
  // year at each of them.
  expect_texts("TAI", {
      {-0.4, 0, "1977.01.01_00:00:00_TAI", "rounds up"},
      {-0.6, 0, "1976.12.31_23:59:59_TAI", "stays"},
      {-0.4e-1, 1, "1977.01.01_00:00:00.0_TAI", "rounds up"},
      {-0.6e-1, 1, "1976.12.31_23:59:59.9_TAI", "stays"},
      {-0.4e-2, 2, "1977.01.01_00:00:00.00_TAI", "rounds up"},
      {-0.6e-2, 2, "1976.12.31_23:59:59.99_TAI", "stays"},
      {-0.4e-3, 3, "1977.01.01_00:00:00.000_TAI", "rounds up"},
      {-0.6e-3, 3, "1976.12.31_23:59:59.999_TAI", "stays"},
      {-0.4e-4, 4, "1977.01.01_00:00:00.0000_TAI", "rounds up"},
      {-0.6e-4, 4, "1976.12.31_23:59:59.9999_TAI", "stays"},
      {-0.4e-5, 5, "1977.01.01_00:00:00.00000_TAI", "rounds up"},
      {-0.6e-5, 5, "1976.12.31_23:59:59.99999_TAI", "stays"},
      {-0.4e-6, 6, "1977.01.01_00:00:00.000000_TAI", "rounds up"},
      {-0.6e-6, 6, "1976.12.31_23:59:59.999999_TAI", "stays"},
      {-0.4e-7, 7, "1977.01.01_00:00:00.0000000_TAI", "rounds up"},
      {-0.6e-7, 7, "1976.12.31_23:59:59.9999999_TAI", "stays"},
      {-0.4e-8, 8, "1977.01.01_00:00:00.00000000_TAI", "rounds up"},
      {-0.6e-8, 8, "1976.12.31_23:59:59.99999999_TAI", "stays"},
      {-0.4e-9, 9, "1977.01.01_00:00:00.000000000_TAI", "rounds up"},
      {-0.6e-9, 9, "1976.12.31_23:59:59.999999999_TAI", "stays"},
  });
}

// A time rounded past the last Julian day used to print 1582.10.05, a date
// the reform removed.
TEST(time_format_test, rounding_skips_the_days_the_reform_removed) {
  // The first instant of the Gregorian calendar. The instant just before it belongs to 1582.10.04,
  // so a carry out of that day has to land on the 15th and not on day 4 + 1.
  const double reform = ut("1582.10.15_00:00_UT");
  // The offsets stop at precision 5 because the reform lies about 1.24e10 s before the epoch,
  // where doubles are 2^-19 s apart, about 1.9e-6. That still separates 0.4e-5 from 0.6e-5, but
  // not the offsets that precision 6 would need.
  expect_texts("UT", {
      {ut("1582.10.04_23:59:45_UT"), -1, "1582.10.15_00:00_UT", "23:59:45"},
      {reform - 31.0, -1, "1582.10.04_23:59_UT", "23:59:29"},
      {reform - 0.3, 0, "1582.10.15_00:00:00_UT", "23:59:59.7"},
      {reform - 0.6, 0, "1582.10.04_23:59:59_UT", "23:59:59.4"},
      {reform - 0.4e-1, 1, "1582.10.15_00:00:00.0_UT", "rounds up"},
      {reform - 0.6e-1, 1, "1582.10.04_23:59:59.9_UT", "stays"},
      {reform - 0.4e-3, 3, "1582.10.15_00:00:00.000_UT", "rounds up"},
      {reform - 0.6e-3, 3, "1582.10.04_23:59:59.999_UT", "stays"},
      {reform - 0.4e-5, 5, "1582.10.15_00:00:00.00000_UT", "rounds up"},
      {reform - 0.6e-5, 5, "1582.10.04_23:59:59.99999_UT", "stays"},
  });
  // The text is dropped; the call is made for the fields it leaves in the record. It must stay
  // directly before the reads below, or they would describe another time.
  format("UT", -1, ut("1582.10.04_23:59:45_UT"));
  const auto &r = dattim();
  EXPECT_EQ(1582, r.year);
  EXPECT_EQ(10, r.month);
  // The carry in the record skips the removed days just as the printed text does.
  EXPECT_EQ(15, r.day);
  EXPECT_EQ(0, r.hour);
  EXPECT_EQ(0, r.minute);
  // After rounding to the minute, the second is the signed distance from the rounded minute:
  // 23:59:45 is 00:00 of the next day less 15 s. The fields together therefore still give the
  // unrounded instant.
  EXPECT_DOUBLE_EQ(-15.0, r.second);
}

// Seconds of 60 are printed inside an inserted second only, and up to its
// end.  At precision 6, 23:59:60.999999 used to print a second late, as
// 2017.01.01_00:00:01.000000: the clock went through a large constant in
// double precision.
TEST(time_format_test, leap_second_of_2016_at_every_precision) {
  // The 40 years from 1977 to 2016 have 10 leap days, so 14610 days or 1262304000 s; the 37 s by
  // which TAI is ahead make up the rest. The inserted second runs from this value minus 1 up to,
  // but not including, this value.
  const double end_2016 = 1262304037.0;  // 2017.01.01_00:00:00 UTC, 37 s behind TAI
  // For precisions 0 to 6, the rows step over both edges of the inserted second by 0.4 and 0.6 of
  // a last digit. From 7 on, doubles here are too coarse for that (2^-22 s apart), so below()
  // supplies the nearest earlier instant: 2.38e-7 s before the end reads 60.99999976. At precision
  // -1 the 61-second minute still turns at 30 s, so 29.5 stays and 30.5 goes up.
  expect_texts("UTC", {
      {end_2016 - 31.5, -1, "2016.12.31_23:59_UTC", "23:59:29.5"},
      {end_2016 - 30.5, -1, "2017.01.01_00:00_UTC", "23:59:30.5 rounds up"},
      {end_2016 - 0.5, -1, "2017.01.01_00:00_UTC", "inside it"},
      {end_2016, -1, "2017.01.01_00:00_UTC", "after it"},
      {end_2016 - 1 - 0.6, 0, "2016.12.31_23:59:59_UTC", "last digits before it"},
      {end_2016 - 1 - 0.4, 0, "2016.12.31_23:59:60_UTC", "rounds to its start"},
      {end_2016 - 0.5, 0, "2016.12.31_23:59:60_UTC", "inside it"},
      {end_2016 - 0.6, 0, "2016.12.31_23:59:60_UTC", "last digits inside it"},
      {end_2016 - 0.4, 0, "2017.01.01_00:00:00_UTC", "rounds to its end"},
      {end_2016, 0, "2017.01.01_00:00:00_UTC", "after it"},
      {end_2016 - 1 - 0.6e-1, 1, "2016.12.31_23:59:59.9_UTC", "last digits before it"},
      {end_2016 - 1 - 0.4e-1, 1, "2016.12.31_23:59:60.0_UTC", "rounds to its start"},
      {end_2016 - 0.5, 1, "2016.12.31_23:59:60.5_UTC", "inside it"},
      {end_2016 - 0.6e-1, 1, "2016.12.31_23:59:60.9_UTC", "last digits inside it"},
      {end_2016 - 0.4e-1, 1, "2017.01.01_00:00:00.0_UTC", "rounds to its end"},
      {end_2016, 1, "2017.01.01_00:00:00.0_UTC", "after it"},
      {end_2016 - 1 - 0.6e-2, 2, "2016.12.31_23:59:59.99_UTC", "last digits before it"},
      {end_2016 - 1 - 0.4e-2, 2, "2016.12.31_23:59:60.00_UTC", "rounds to its start"},
      {end_2016 - 0.5, 2, "2016.12.31_23:59:60.50_UTC", "inside it"},
      {end_2016 - 0.6e-2, 2, "2016.12.31_23:59:60.99_UTC", "last digits inside it"},
      {end_2016 - 0.4e-2, 2, "2017.01.01_00:00:00.00_UTC", "rounds to its end"},
      {end_2016, 2, "2017.01.01_00:00:00.00_UTC", "after it"},
      {end_2016 - 1 - 0.6e-3, 3, "2016.12.31_23:59:59.999_UTC", "last digits before it"},
      {end_2016 - 1 - 0.4e-3, 3, "2016.12.31_23:59:60.000_UTC", "rounds to its start"},
      {end_2016 - 0.5, 3, "2016.12.31_23:59:60.500_UTC", "inside it"},
      {end_2016 - 0.6e-3, 3, "2016.12.31_23:59:60.999_UTC", "last digits inside it"},
      {end_2016 - 0.4e-3, 3, "2017.01.01_00:00:00.000_UTC", "rounds to its end"},
      {end_2016, 3, "2017.01.01_00:00:00.000_UTC", "after it"},
      {end_2016 - 1 - 0.6e-4, 4, "2016.12.31_23:59:59.9999_UTC", "last digits before it"},
      {end_2016 - 1 - 0.4e-4, 4, "2016.12.31_23:59:60.0000_UTC", "rounds to its start"},
      {end_2016 - 0.5, 4, "2016.12.31_23:59:60.5000_UTC", "inside it"},
      {end_2016 - 0.6e-4, 4, "2016.12.31_23:59:60.9999_UTC", "last digits inside it"},
      {end_2016 - 0.4e-4, 4, "2017.01.01_00:00:00.0000_UTC", "rounds to its end"},
      {end_2016, 4, "2017.01.01_00:00:00.0000_UTC", "after it"},
      {end_2016 - 1 - 0.6e-5, 5, "2016.12.31_23:59:59.99999_UTC", "last digits before it"},
      {end_2016 - 1 - 0.4e-5, 5, "2016.12.31_23:59:60.00000_UTC", "rounds to its start"},
      {end_2016 - 0.5, 5, "2016.12.31_23:59:60.50000_UTC", "inside it"},
      {end_2016 - 0.6e-5, 5, "2016.12.31_23:59:60.99999_UTC", "last digits inside it"},
      {end_2016 - 0.4e-5, 5, "2017.01.01_00:00:00.00000_UTC", "rounds to its end"},
      {end_2016, 5, "2017.01.01_00:00:00.00000_UTC", "after it"},
      {end_2016 - 1 - 0.6e-6, 6, "2016.12.31_23:59:59.999999_UTC", "last digits before it"},
      {end_2016 - 1 - 0.4e-6, 6, "2016.12.31_23:59:60.000000_UTC", "rounds to its start"},
      {end_2016 - 0.5, 6, "2016.12.31_23:59:60.500000_UTC", "inside it"},
      {end_2016 - 0.6e-6, 6, "2016.12.31_23:59:60.999999_UTC", "last digits inside it"},
      {end_2016 - 0.4e-6, 6, "2017.01.01_00:00:00.000000_UTC", "rounds to its end"},
      {end_2016, 6, "2017.01.01_00:00:00.000000_UTC", "after it"},
      {below(end_2016 - 1), 7, "2016.12.31_23:59:59.9999998_UTC", "last instant before it"},
      {end_2016 - 0.5, 7, "2016.12.31_23:59:60.5000000_UTC", "inside it"},
      {below(end_2016), 7, "2016.12.31_23:59:60.9999998_UTC", "last instant inside it"},
      {end_2016, 7, "2017.01.01_00:00:00.0000000_UTC", "after it"},
      {below(end_2016 - 1), 8, "2016.12.31_23:59:59.99999976_UTC", "last instant before it"},
      {end_2016 - 0.5, 8, "2016.12.31_23:59:60.50000000_UTC", "inside it"},
      {below(end_2016), 8, "2016.12.31_23:59:60.99999976_UTC", "last instant inside it"},
      {end_2016, 8, "2017.01.01_00:00:00.00000000_UTC", "after it"},
      {below(end_2016 - 1), 9, "2016.12.31_23:59:59.999999762_UTC", "last instant before it"},
      {end_2016 - 0.5, 9, "2016.12.31_23:59:60.500000000_UTC", "inside it"},
      {below(end_2016), 9, "2016.12.31_23:59:60.999999762_UTC", "last instant inside it"},
      {end_2016, 9, "2017.01.01_00:00:00.000000000_UTC", "after it"},
  });
}

// Repeats the checks of the 2016 step at an instant before the epoch, where t is negative and TAI
// is ahead by a different number of seconds, so neither the sign nor one fixed offset can be taken
// for granted.
TEST(time_format_test, leap_second_of_1972_at_every_precision) {
  // From here to the epoch there are 1645 days, or 142128000 s; adding the 11 s gives -142128000 +
  // 11 = -142127989.
  const double end_1972 = -142127989.0;  // 1972.07.01_00:00:00 UTC, 11 s behind TAI
  // The smaller magnitude leaves doubles 2^-25 s apart, about 3.0e-8, so the 0.4 and 0.6 offsets
  // work up to precision 7, one further than in 2016. below() takes over at 8, where the last
  // instant reads 60.99999997.
  expect_texts("UTC", {
      {end_1972 - 31.5, -1, "1972.06.30_23:59_UTC", "23:59:29.5"},
      {end_1972 - 30.5, -1, "1972.07.01_00:00_UTC", "23:59:30.5 rounds up"},
      {end_1972 - 0.5, -1, "1972.07.01_00:00_UTC", "inside it"},
      {end_1972, -1, "1972.07.01_00:00_UTC", "after it"},
      {end_1972 - 1 - 0.6, 0, "1972.06.30_23:59:59_UTC", "last digits before it"},
      {end_1972 - 1 - 0.4, 0, "1972.06.30_23:59:60_UTC", "rounds to its start"},
      {end_1972 - 0.5, 0, "1972.06.30_23:59:60_UTC", "inside it"},
      {end_1972 - 0.6, 0, "1972.06.30_23:59:60_UTC", "last digits inside it"},
      {end_1972 - 0.4, 0, "1972.07.01_00:00:00_UTC", "rounds to its end"},
      {end_1972, 0, "1972.07.01_00:00:00_UTC", "after it"},
      {end_1972 - 1 - 0.6e-1, 1, "1972.06.30_23:59:59.9_UTC", "last digits before it"},
      {end_1972 - 1 - 0.4e-1, 1, "1972.06.30_23:59:60.0_UTC", "rounds to its start"},
      {end_1972 - 0.5, 1, "1972.06.30_23:59:60.5_UTC", "inside it"},
      {end_1972 - 0.6e-1, 1, "1972.06.30_23:59:60.9_UTC", "last digits inside it"},
      {end_1972 - 0.4e-1, 1, "1972.07.01_00:00:00.0_UTC", "rounds to its end"},
      {end_1972, 1, "1972.07.01_00:00:00.0_UTC", "after it"},
      {end_1972 - 1 - 0.6e-2, 2, "1972.06.30_23:59:59.99_UTC", "last digits before it"},
      {end_1972 - 1 - 0.4e-2, 2, "1972.06.30_23:59:60.00_UTC", "rounds to its start"},
      {end_1972 - 0.5, 2, "1972.06.30_23:59:60.50_UTC", "inside it"},
      {end_1972 - 0.6e-2, 2, "1972.06.30_23:59:60.99_UTC", "last digits inside it"},
      {end_1972 - 0.4e-2, 2, "1972.07.01_00:00:00.00_UTC", "rounds to its end"},
      {end_1972, 2, "1972.07.01_00:00:00.00_UTC", "after it"},
      {end_1972 - 1 - 0.6e-3, 3, "1972.06.30_23:59:59.999_UTC", "last digits before it"},
      {end_1972 - 1 - 0.4e-3, 3, "1972.06.30_23:59:60.000_UTC", "rounds to its start"},
      {end_1972 - 0.5, 3, "1972.06.30_23:59:60.500_UTC", "inside it"},
      {end_1972 - 0.6e-3, 3, "1972.06.30_23:59:60.999_UTC", "last digits inside it"},
      {end_1972 - 0.4e-3, 3, "1972.07.01_00:00:00.000_UTC", "rounds to its end"},
      {end_1972, 3, "1972.07.01_00:00:00.000_UTC", "after it"},
      {end_1972 - 1 - 0.6e-4, 4, "1972.06.30_23:59:59.9999_UTC", "last digits before it"},
      {end_1972 - 1 - 0.4e-4, 4, "1972.06.30_23:59:60.0000_UTC", "rounds to its start"},
      {end_1972 - 0.5, 4, "1972.06.30_23:59:60.5000_UTC", "inside it"},
      {end_1972 - 0.6e-4, 4, "1972.06.30_23:59:60.9999_UTC", "last digits inside it"},
      {end_1972 - 0.4e-4, 4, "1972.07.01_00:00:00.0000_UTC", "rounds to its end"},
      {end_1972, 4, "1972.07.01_00:00:00.0000_UTC", "after it"},
      {end_1972 - 1 - 0.6e-5, 5, "1972.06.30_23:59:59.99999_UTC", "last digits before it"},
      {end_1972 - 1 - 0.4e-5, 5, "1972.06.30_23:59:60.00000_UTC", "rounds to its start"},
      {end_1972 - 0.5, 5, "1972.06.30_23:59:60.50000_UTC", "inside it"},
      {end_1972 - 0.6e-5, 5, "1972.06.30_23:59:60.99999_UTC", "last digits inside it"},
      {end_1972 - 0.4e-5, 5, "1972.07.01_00:00:00.00000_UTC", "rounds to its end"},
      {end_1972, 5, "1972.07.01_00:00:00.00000_UTC", "after it"},
      {end_1972 - 1 - 0.6e-6, 6, "1972.06.30_23:59:59.999999_UTC", "last digits before it"},
      {end_1972 - 1 - 0.4e-6, 6, "1972.06.30_23:59:60.000000_UTC", "rounds to its start"},
      {end_1972 - 0.5, 6, "1972.06.30_23:59:60.500000_UTC", "inside it"},
      {end_1972 - 0.6e-6, 6, "1972.06.30_23:59:60.999999_UTC", "last digits inside it"},
      {end_1972 - 0.4e-6, 6, "1972.07.01_00:00:00.000000_UTC", "rounds to its end"},
      {end_1972, 6, "1972.07.01_00:00:00.000000_UTC", "after it"},
      {end_1972 - 1 - 0.6e-7, 7, "1972.06.30_23:59:59.9999999_UTC", "last digits before it"},
      {end_1972 - 1 - 0.4e-7, 7, "1972.06.30_23:59:60.0000000_UTC", "rounds to its start"},
      {end_1972 - 0.5, 7, "1972.06.30_23:59:60.5000000_UTC", "inside it"},
      {end_1972 - 0.6e-7, 7, "1972.06.30_23:59:60.9999999_UTC", "last digits inside it"},
      {end_1972 - 0.4e-7, 7, "1972.07.01_00:00:00.0000000_UTC", "rounds to its end"},
      {end_1972, 7, "1972.07.01_00:00:00.0000000_UTC", "after it"},
      {below(end_1972 - 1), 8, "1972.06.30_23:59:59.99999997_UTC", "last instant before it"},
      {end_1972 - 0.5, 8, "1972.06.30_23:59:60.50000000_UTC", "inside it"},
      {below(end_1972), 8, "1972.06.30_23:59:60.99999997_UTC", "last instant inside it"},
      {end_1972, 8, "1972.07.01_00:00:00.00000000_UTC", "after it"},
      {below(end_1972 - 1), 9, "1972.06.30_23:59:59.999999970_UTC", "last instant before it"},
      {end_1972 - 0.5, 9, "1972.06.30_23:59:60.500000000_UTC", "inside it"},
      {below(end_1972), 9, "1972.06.30_23:59:60.999999970_UTC", "last instant inside it"},
      {end_1972, 9, "1972.07.01_00:00:00.000000000_UTC", "after it"},
  });
}

// A zone's clock holds the inserted second at the end of its own minute.
TEST(time_format_test, leap_second_on_other_clocks) {
  // The same instant as in the 2016 test: the step happens everywhere at once, and only the clock
  // reading differs by zone.
  const double end_2016 = 1262304037.0;
  // PST is 8 hours behind UTC, so the minute with 61 seconds is 15:59 in the afternoon, and the
  // carry out of it changes the hour but not the date.
  expect_texts("PST", {
      {end_2016 - 1 - 0.4e-3, 3, "2016.12.31_15:59:60.000_PST", "rounds to its start"},
      {end_2016 - 0.6e-3, 3, "2016.12.31_15:59:60.999_PST", "last digits inside it"},
      {end_2016 - 0.4e-3, 3, "2016.12.31_16:00:00.000_PST", "rounds to its end"},
      {end_2016 - 0.5, -1, "2016.12.31_16:00_PST", "inside it"},
  });
  // East of Greenwich the new year has already begun, so the inserted second belongs to 2017.01.01
  // and ends the minute 05:29, which is not the last of its hour.
  expect_texts("+0530", {
      {end_2016 - 0.5, 3, "2017.01.01_05:29:60.500_+0530", "inside it"},
      {end_2016 - 0.4, 0, "2017.01.01_05:30:00_+0530", "rounds to its end"},
  });
  // A scale has no inserted second; its minutes all have 60.
  expect_texts("TAI", {
      {end_2016 - 0.4e-3, 3, "2017.01.01_00:00:37.000_TAI", "TAI at the step"},
      {end_2016 - 37 - 0.4e-3, 3, "2017.01.01_00:00:00.000_TAI", "end of a TAI day"},
  });
  // The minute after the step has 60 seconds again.
  expect_texts("UTC", {
      {end_2016 + 59.6, 0, "2017.01.01_00:01:00_UTC", "59.6 s into the new year"},
  });
}

// Checks the month lengths used when a rounded minute carries into a new day, with leap and common
// years from both calendars.
TEST(time_format_test, rounds_to_the_minute_across_february) {
  // Each reading is 15 s before midnight, so each must move to the next day. 1600 and 2000 are
  // leap years because 400 divides them, while 1700, 1800 and 1900 are not. 1500 lies before the
  // 1582 reform and follows the Julian rule, where division by 4 is enough, so it has a 29th.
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
    // The minute precision is what forces the carry; with whole seconds these readings would print
    // unchanged.
    EXPECT_EQ(c.expected, format(c.zone, c.precision, sscan_time(c.reading)));
  }
}

// Code that reads the record after printing must see the same date as the text, so a carry over
// the year end has to reach every field and not only the output.
TEST(time_format_test, leaves_the_rounded_fields_in_the_record) {
  // Called only to fill the record; the reads below depend on it being the latest call.
  format("UT", -1, ut("2010.12.31_23:59:45_UT"));
  const auto &r = dattim();
  // The carry from 23:59 on 31 December runs through hour, day and month into the year.
  EXPECT_EQ(2011, r.year);
  EXPECT_EQ(1, r.month);
  EXPECT_EQ(1, r.day);
  EXPECT_EQ(0, r.hour);
  EXPECT_EQ(0, r.minute);
  // 23:59:45 is held as 15 s before the rounded minute, hence the negative value.
  EXPECT_DOUBLE_EQ(-15.0, r.second);
}

// Covers the steps at the ends of 2008, June 2012, June 2015 and 2016 from plain numbers, without
// sscan_time, so an error in reading texts cannot cancel one in printing them.
TEST(time_format_test, shows_the_inserted_second_as_60) {
  // A local type, because here the instant is a number and the zone changes from row to row;
  // neither of the shared row types has both.
  const struct {
    // The fractions are halves and quarters, which a double holds exactly, so no row depends on
    // how its input was rounded. For 2009, 11688 days give 1009843200 s and TAI is 34 s ahead, so
    // the new year starts at 1009843234 and 1009843233.5 is 60.5 on the UT clock but 33.5 in TAI.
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
    // The expected texts are all different, so they can serve as row names.
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, format(c.zone, c.precision, c.t));
  }
}

// Calls sprint_time directly, since format() hands over a copy and would hide the change made to
// the caller's zone.
TEST(time_format_test, upper_cases_the_callers_zone) {
  // An array, not a pointer to a literal, because sprint_time writes into it.
  char zone[] = "pst";
  char out[64];
  sprint_time(out, zone, 0, ut("2010.01.01_12:00_UT"));
  EXPECT_STREQ("2010.01.01_04:00:00_PST", out);
  // The change is in place and visible to the caller, so a zone passed to sprint_time must be
  // writable and may come back in other letters.
  EXPECT_STREQ("PST", zone);
}

// A text that cannot be read becomes a time that prints as noon on -4712.01.01, the zero point of
// the Julian day count. Callers can thus recognise a failure by a year below 1, without a separate
// error value.
TEST(time_format_test, failed_readings_print_before_year_1) {
  EXPECT_EQ("-4712.01.01_12:00_UT", format("UT", -1, sscan_time("garbage")));
  EXPECT_EQ("-4712.01.01_12:00:00_UT", format("UT", 0, sscan_time("")));
}

// Dates beyond the years +-999999 used to take one step per century and
// overflow the year; they now print as the sentinel does, so callers
// reject them.
TEST(time_format_test, unusable_times_print_as_the_sentinel_date) {
  const double inf = std::numeric_limits<double>::infinity();
  // The upper limit is exclusive: it stands for the start of year 1000000 in TAI, so the limit
  // itself is already refused and one second less still prints.
  const double end = sundisk::time_detail::end_clock_s;
  // Takes in both infinities, NaN, magnitudes far outside the range, and one value just beyond
  // each limit. NaN compares false with everything, so a range check has to be written in a way
  // that refuses it too.
  for (double t : {inf, -inf, std::nan(""), 1e300, -1e300, end + 1e6,
                   sundisk::time_detail::earliest_clock_s - 1.0}) {
    SCOPED_TRACE(t);
    // The sentinel reads 12:00 in TAI and in PST alike. No zone offset is applied to it, so the
    // same date and hour mark a failure whatever zone was asked for.
    EXPECT_EQ("-4712.01.01_12:00:00.000_TAI", format("TAI", 3, t));
    EXPECT_EQ("-4712.01.01_12:00_PST", format("PST", -1, t));
  }
  // The last second of the range still prints; its clock in a zone east of
  // Greenwich does not.
  EXPECT_EQ("-4712.01.01_12:00:00_TAI", format("TAI", 0, end));
  // One second below the limit is the last whole second of year 999999.
  EXPECT_EQ("999999.12.31_23:59:59_TAI", format("TAI", 0, end - 1));
  // JST is 9 hours ahead, which would put this clock in year 1000000. The limit therefore holds
  // for the zone's own reading and not just for t.
  EXPECT_EQ("-4712.01.01_12:00:00_JST", format("JST", 0, end - 1));
}

// Fixes how large a caller's buffer has to be: 64 bytes hold the text and its NUL for zones of up
// to seven letters and precisions up to 9.
TEST(time_format_test, longest_texts_fit_64_bytes) {
  const double end = sundisk::time_detail::end_clock_s;
  // The years near this limit give the widest texts, because the sign and six digits take seven
  // columns.
  const double earliest = sundisk::time_detail::earliest_clock_s;
  for (double t : {end - 0.0001, earliest, earliest + 59.99, end + 7.0, 1009843233.9999999}) {
    for (int precision = -1; precision <= 9; ++precision) {
      SCOPED_TRACE(precision);
      // Declared inside the loop so that each call starts from a fresh, writable zone.
      char zone[] = "ABCDEFG";
      char out[128];
      // Marks the bytes that have not been written; the last check of the loop relies on it.
      std::memset(out, 'x', sizeof out);
      sprint_time(out, zone, precision, t);
      const std::size_t length = std::strlen(out);
      EXPECT_LE(length + 1, 64u);
      // The exact size for a seven-column year, NUL included. Date and time to the minute take 19
      // characters, then come an underscore, the 7 letters and the NUL: 21 + 7 = 28. Seconds add
      // 3, giving 24 + 7, and decimals add a point and their digits. Precision 9 gives 25 + 9 + 7
      // = 41, well inside 64.
      const std::size_t bound = precision > 0    ? 25 + precision + 7
                                : precision == 0 ? 24 + 7
                                                 : 21 + 7;
      EXPECT_LE(length + 1, bound) << out;
      // The byte after the terminator must still hold the filler, which shows that the text was
      // not first written longer and then cut back by one.
      EXPECT_EQ('x', out[length + 1]) << "wrote past the NUL";
    }
  }
}

}  // namespace
