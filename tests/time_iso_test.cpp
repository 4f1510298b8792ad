// Reading ISO 8601 texts: the forms, their instants, the fields that are
// out of range and why.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sundisk/time.h>
#include "time/util_internal.h"

namespace {

using sundisk::time_detail::dattim;
// The sentinel is also a real instant, Julian day 0 counted from 1977-01-01 TAI: 2443144.5 days of
// 86400 s. A caller can therefore tell a refusal from a reading of JD_0_TAI only by the status
// code, not by the value.
constexpr double sentinel = -211087684800.0;

struct instant_case {
  const char *text;
  double expected;  // epoch time, seconds
  const char *note;
};

// The instants were computed once with Python's datetime (proleptic
// Gregorian) and the dates of the leap steps: (UTC - 1977-01-01) + TAI-UTC
// at that instant; for a scale its clock less its offset from TAI; for
// seconds 60, the second before the next UTC day's 00:00.
TEST(time_iso_test, forms_and_their_instants) {
  // Worked example: 2024-04-08 lies 17264 days after 1977-01-01, which is 1491609600 s, and 18:17
  // adds 65820 s. Read as TAI that gives 1491675420; as UTC 37 s more, as GPS 19 s more, as TT
  // 32.184 s less. An offset east is subtracted, so +02:00 lands 7200 s before the same clock time
  // in UTC.
  const instant_case cases[] = {
      {"2024-04-08T18:17:05.25", 1491675462.25, "extended, no zone: UTC"},
      {"2024-04-08T18:17:05.25Z", 1491675462.25, "Z"},
      {"2024-04-08t18:17z", 1491675457.0, "lower case t and z"},
      {"2024-04-08 18:17", 1491675457.0, "one space"},
      {"2024-04-08", 1491609637.0, "date alone: 00:00"},
      {"2024-04-08_", 1491609637.0, "a separator at the end"},
      {"20240408T181705", 1491675462.0, "basic"},
      {"20240408T181700Z", 1491675457.0, "basic with Z"},
      // A basic date and time joined by one space used to be refused.
      {"20240408 181705", 1491675462.0, "basic, one space"},
      {"20240408 1817Z", 1491675457.0, "basic, one space, Z"},
      {"2024099 181705", 1491675462.0, "basic ordinal, one space"},
      {"20240408 181705+0200", 1491668262.0, "basic, one space, +hhmm"},
      {"2024-099T18:17", 1491675457.0, "ordinal"},
      {"2024099T1817", 1491675457.0, "basic ordinal"},
      {"2024-366", 1514678437.0, "last day of a leap year"},
      {"2024-04-08T18:17:05.25+02:00", 1491668262.25, "+hh:mm"},
      {"2024-04-08T18:17:05.25+0200", 1491668262.25, "+hhmm"},
      {"2024-04-08T18:17:05.25+02", 1491668262.25, "+hh"},
      {"2024-04-08T18:17-08:00", 1491704257.0, "west"},
      {"2024-04-08T18:17+05:30", 1491655657.0, "half hours"},
      {"2024-04-08T18:17_TAI", 1491675420.0, "_TAI"},
      {"2024-04-08T18:17_TT", 1491675387.816, "_TT"},
      {"2024-04-08T18:17_GPS", 1491675439.0, "_GPS"},
      {"2024-04-08T18:17_PST", 1491704257.0, "_ZONE of a name"},
      {"2024-04-08T18:17_+02", 1491668257.0, "_ZONE, numeric"},
      {"2024-04-08T18:17:05(TAI)", 1491675425.0, "FITS (TAI)"},
      {"2024-04-08T18:17:05(UTC)", 1491675462.0, "FITS (UTC)"},
      {"2024-04-08T18:17:05(tt)", 1491675392.816, "FITS (TT), any case"},
      {"1999-12-31T17:21:13.2386Z", 725736105.2386, "the reference instant"},
      {"2000-02-29T00:00:00,5Z", 730857632.5, "decimal comma"},
      {"2024-04-08T24:00", 1491696037.0, "24:00 ends the day"},
      {"2024-12-31T24:00:00Z", 1514764837.0, "24:00:00 into the next year"},
      {"1977-01-01T00:00:00Z", 16.0, "the epoch's day, 16 s behind TAI"},
      {"1582-10-10T00:00_TAI", -12440649600.0, "proleptic Gregorian before the reform"},
      {"1000-02-28T12:00_TAI", -30826094400.0, "a thousand years back"},
      {"0001-01-01T00:00_TAI", -62356521600.0, "year 1"},
      {"2016-12-31T23:59:60.5Z", 1262304036.5, "inside the inserted second"},
      {"2016-12-31T23:59:60Z", 1262304036.0, "its start"},
      {"2017-01-01T00:59:60.25+01:00", 1262304036.25, "the same second an hour east"},
      {"2016-12-31T15:59:60_PST", 1262304036.0, "and eight hours west"},
      {"1972-06-30T23:59:60.5Z", -142127989.5, "1972"},
      {"2008-12-31T23:59:60.5Z", 1009843233.5, "2008"},
      {"2008-12-31T23:59:59.5Z", 1009843232.5, "the second before it"},
      {"2009-01-01T00:00:00.5Z", 1009843234.5, "the second after it"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.text) + ": " + c.note);
    // The tolerance matters only for texts with fractions, as doubles near 1.5e9 lie about 2.4e-7
    // apart. Around year 1 the spacing is about 7.6e-6, wider than the tolerance, so those
    // whole-second instants have to match exactly.
    EXPECT_NEAR(c.expected, sscan_time(c.text), 1e-6);
    double t = 0;
    // Left uninitialised on purpose of the check below: a successful reading has to write the
    // terminator itself for the message to compare as empty.
    char message[128];
    EXPECT_EQ(SUNDISK_TIME_OK, sundisk_parse_time_reason(c.text, &t, message, sizeof message));
    EXPECT_NEAR(c.expected, t, 1e-6);
    EXPECT_STREQ("", message);
  }
  // Fractions of any length: the digits after the 15th change nothing.
  EXPECT_EQ(sscan_time("2024-04-08T18:17:05.25Z"),
            sscan_time("2024-04-08T18:17:05.250000000000000000000000000000000001Z"));
  // Exact equality, unlike the table above: the fraction has to end up rounded just as one
  // addition of 0.1 to the whole seconds rounds it. An accumulated error of a single spacing,
  // about 2.4e-7 s, fails here.
  EXPECT_EQ(0.1 + 1491675457.0, sscan_time("2024-04-08T18:17:00.1Z"));
}

// The other notations name the same instants (in their calendar).
TEST(time_iso_test, agrees_with_the_field_notation) {
  // The ISO column stays Gregorian throughout, while the field column turns Julian before
  // 1582.10.15, so the dates in a row may differ though the day is the same. The gap is ten days
  // in 1582 (10-10 against 09.30) and two the other way in year -44 (03-13 against 03.15). Both
  // columns count years the same way, with the sign as written.
  const struct {
    const char *iso;
    const char *field;
  } cases[] = {
      {"2024-04-08T18:17:05.25Z", "2024.04.08_18:17:05.25_UTC"},
      {"2024-04-08T18:17+02:00", "2024.04.08_18:17_+02:00"},
      {"2024-04-08T18:17_CEST", "2024.04.08_18:17_CEST"},
      {"2024-04-08T18:17_TT", "2024.04.08_18:17_TT"},
      {"2024-04-08", "2024.04.08"},
      {"2024-099", "2024.04.08_00:00"},
      {"1582-10-15T00:00_TAI", "1582.10.15_00:00_TAI"},
      {"1582-10-10T00:00_TAI", "1582.09.30_00:00_TAI"},  // the Julian date of that day
      {"-0044-03-13T12:00_TAI", "-0044.03.15_12:00_TAI"},
      {"+12345-06-07T00:00_TAI", "12345.06.07_00:00_TAI"},
      {"-4713-11-24T12:00_TAI", "JD_0_TAI"},
      {"2016-12-31T23:59:60.5Z", "2016.12.31_23:59:60.5_UTC"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.iso);
    // No tolerance: both notations must arrive at the same double, so any difference in how they
    // add up days, fractions or offsets shows here.
    EXPECT_EQ(sscan_time(c.field), sscan_time(c.iso));
  }
}

// Holds the whole expected message, not a fragment, so any change of wording in the library has to
// be made here too. The pointers are not owned; the strings must outlive the use of the case.
struct refused_case {
  const char *text;
  const char *message;
};

// Puts one bad text through the three entry points, which must agree: the two parsers return a
// status, while sscan_time can signal failure only by its value. The trace names the text, since
// the failing line is the same for every case.
void expect_refused(const refused_case &c) {
  SCOPED_TRACE(c.text);
  double t = 0;
  char message[256];
  // Filling the buffer keeps leftover stack bytes from passing for a message; t likewise starts at
  // 0, so the sentinel found in it below must have been stored by the call.
  std::memset(message, 'x', sizeof message);
  EXPECT_EQ(SUNDISK_TIME_NOT_A_DATE, sundisk_parse_time_reason(c.text, &t, message, sizeof message));
  EXPECT_EQ(sentinel, t);
  EXPECT_STREQ(c.message, message);
  EXPECT_EQ(SUNDISK_TIME_NOT_A_DATE, sundisk_parse_time(c.text, &t));
  EXPECT_EQ(sentinel, sscan_time(c.text));
  // The record describes the last reading, here the failed one just above. It must not keep fields
  // of an earlier success: a refusal sets it to the sentinel's own date, in year -4712 and in TAI.
  EXPECT_EQ(-4712, dattim().year);
  EXPECT_STREQ("TAI", dattim().zone);
}

// These texts have a readable shape, so the message names the field at fault. A day 0 is answered
// with the month's length, just like a day too large. For seconds of 60 the zone is applied first:
// 2016-12-31T23:59:60+01:00 is 22:59:60 UTC, the right day but the wrong hour, whereas 2024-04-08
// fails on its date whatever the hour.
TEST(time_iso_test, refuses_fields_out_of_range) {
  const refused_case cases[] = {
      {"2024-02-30", "'2024-02-30' is not a date: February 2024 has 29 days"},
      {"2023-02-29", "'2023-02-29' is not a date: February 2023 has 28 days"},
      {"1900-02-29T00:00", "'1900-02-29T00:00' is not a date: February 1900 has 28 days"},
      // The historical calendar has 1500.02.29; ISO 8601's has not.
      {"1500-02-29", "'1500-02-29' is not a date: February 1500 has 28 days"},
      {"2024-04-31", "'2024-04-31' is not a date: April 2024 has 30 days"},
      {"2024-04-00", "'2024-04-00' is not a date: April 2024 has 30 days"},
      {"2024-13-01", "'2024-13-01' is not a date: there is no month 13"},
      {"2024-00-10", "'2024-00-10' is not a date: there is no month 0"},
      {"2023-366", "'2023-366' is not a date: 2023 has 365 days"},
      {"2024-000T12:00", "'2024-000T12:00' is not a date: 2024 has 366 days"},
      {"2024-04-08T25:00", "'2024-04-08T25:00' is not a date: there is no hour 25"},
      {"2024-04-08T18:60", "'2024-04-08T18:60' is not a date: there is no minute 60"},
      {"2024-04-08T18:17:61", "'2024-04-08T18:17:61' is not a date: there is no second 61"},
      {"2024-04-08T24:00:01",
       "'2024-04-08T24:00:01' is not a date: hour 24 is only 24:00:00, the end of the day"},
      {"2024-04-08T24:00:00.1",
       "'2024-04-08T24:00:00.1' is not a date: hour 24 is only 24:00:00, the end of the day"},
      {"2024-04-08T12:00+05:75",
       "'2024-04-08T12:00+05:75' is not a date: a zone offset has no minute 75"},
      {"+1000000-01-01",
       "'+1000000-01-01' is not a date: it lies outside the years -999999 to 999999"},
      {"2024-04-08T12:00_ABCDEFGH",
       "'2024-04-08T12:00_ABCDEFGH' is not a date: zone 'ABCDEFGH' is longer than 7 characters"},
      // Seconds of 60 only inside an inserted second.
      {"2024-04-08T12:00:60Z",
       "'2024-04-08T12:00:60Z' is not a date: no leap second ends 2024-04-08"},
      {"2024-04-08T23:59:60.5Z",
       "'2024-04-08T23:59:60.5Z' is not a date: no leap second ends 2024-04-08"},
      {"2017-01-01T00:59:60",
       "'2017-01-01T00:59:60' is not a date: no leap second ends 2017-01-01"},
      {"2016-12-31T12:00:60Z",
       "'2016-12-31T12:00:60Z' is not a date: the leap second of 2016-12-31 is 23:59:60 UTC"},
      {"2016-12-31T23:59:60+01:00",
       "'2016-12-31T23:59:60+01:00' is not a date: the leap second of 2016-12-31 is 23:59:60 "
       "UTC"},
      {"2016-12-31T23:59:60_TAI", "'2016-12-31T23:59:60_TAI' is not a date: TAI has no leap seconds"},
      {"2016-12-31T23:59:60(tt)", "'2016-12-31T23:59:60(tt)' is not a date: TT has no leap seconds"},
  };
  for (const auto &c : cases) expect_refused(c);
}

// Texts that fit no form get one general message that quotes them whole, with no field named. The
// neighbours of accepted forms matter most here: a trailing '_' after a date is read in the first
// test, but a trailing space is refused.
TEST(time_iso_test, refuses_what_it_cannot_read) {
  const char *const texts[] = {
      "2024-04-08T18",            // an hour alone
      "2024-04",                  // a month alone
      "2024-4-8",                 // one digit
      "24-04-08",                 // two-digit year
      "1000000-01-01",            // seven digits need a sign
      "2024-04-08T18:17:05.",     // a point without digits
      "2024-04-08T1817",          // basic time after an extended date
      "20240408T18:17",           // extended time after a basic date
      "2024-04-08T18:17Z_TAI",    // two zones
      "2024-04-08T18:17+02(TAI)",
      "2024-04-08Z",              // a designator needs a time
      "2024-04-08  18:17",        // two spaces
      "20240408  181705",         // two spaces, basic
      "20240408 18:17:05",        // extended time after a basic date, one space
      "20240408 ",                // a space and no time
      "20240408\t181705",         // a tab is no space here
      "2024-04-08T18:17:05 Z",
      "2024-04-08T18:17 UTC",
      "2024-04-08T18:17()",
      "2024-04-08T18:17(TAI",
      "2024-04-08T18:17(TAI)x",
      "2024-04-08T18:17+2",       // offsets have two digits of hours
      "2024-04-08T18:17+02:0",
      "2024-04-08T18:17+02:",
      "2024-04-08T18:17_UT_EXTRA",
      "2024-04-08xyz",
      "2024-04-08T18:17:05.25Zx",
  };
  // The message is a temporary string, and its c_str() stays valid only to the end of this full
  // expression, which covers the call. Storing the case in a variable first would leave a dangling
  // pointer.
  for (const char *text : texts)
    expect_refused({text, ("cannot read '" + std::string(text) + "' as a date").c_str()});
}

// An unknown zone is a softer failure than the refusals above: the status and message report it,
// yet the time is filled in as if the text had said UTC. The zone is quoted as written, without
// change of case.
TEST(time_iso_test, unknown_zone_reads_as_utc) {
  const refused_case cases[] = {
      {"2024-04-08T18:17_IST", "unknown zone 'IST' in '2024-04-08T18:17_IST'"},
      {"2024-04-08T18:17(utc+2)", "unknown zone 'utc+2' in '2024-04-08T18:17(utc+2)'"},
      {"2024-04-08T18:17_Mars/Olympus", "unknown zone 'Mars/Olympus' in '2024-04-08T18:17_Mars/Olympus'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    double t = 0;
    char message[128];
    EXPECT_EQ(SUNDISK_TIME_UNKNOWN_ZONE,
              sundisk_parse_time_reason(c.text, &t, message, sizeof message));
    EXPECT_STREQ(c.message, message);
    // 18:17 UTC for every case. Even 'utc+2' in parentheses shifts nothing; taken as an offset it
    // would have given 7200 s less, as the numeric _+02 does in the first test.
    EXPECT_EQ(1491675457.0, t);
    EXPECT_EQ(1491675457.0, sscan_time(c.text));
  }
}

TEST(time_iso_test, record_after_a_reading) {
  // Reading a Julian date first leaves another notation's values in the record, so the checks
  // after the second reading also show that nothing of the first remains.
  sscan_time("MJD_51544.5");
  sscan_time("2016-366T23:59:60.5+00:00");
  // A reference on purpose of the later checks: the readings further down update the same record
  // and are seen through r. A copy would stay at the 2016 reading and fail them.
  const auto &r = dattim();
  EXPECT_EQ(2016, r.year);
  // The record holds calendar fields even for an ordinal date: day 366 of the leap year 2016
  // becomes 12-31.
  EXPECT_EQ(12, r.month);
  EXPECT_EQ(31, r.day);
  EXPECT_EQ(23, r.hour);
  EXPECT_EQ(59, r.minute);
  // Inside an inserted second the record keeps 60.5 and does not roll over to 00:00:00.5 of the
  // next day; in_leap_second marks the case.
  EXPECT_EQ(60.5, r.second);
  EXPECT_EQ(0.0, r.julian_day);
  // A numeric offset is kept as written, even one of zero, and is not renamed to UTC.
  EXPECT_STREQ("+00:00", r.zone);
  EXPECT_EQ(1, r.civil);
  EXPECT_EQ(1, r.in_leap_second);

  sscan_time("2024-04-08t18:17:05(tai)");
  // Scale names are stored in capitals whatever the text used. TAI is a uniform scale, so civil
  // drops to 0, and the leap-second mark of the previous reading must be cleared.
  EXPECT_STREQ("TAI", r.zone);
  EXPECT_EQ(0, r.civil);
  EXPECT_EQ(0, r.in_leap_second);
  EXPECT_EQ(5.0, r.second);
  // With only a date given, the record shows the defaults that were applied, UTC and 00:00, in
  // place of the previous reading's zone and hour.
  sscan_time("2024-04-08");
  EXPECT_STREQ("UTC", r.zone);
  EXPECT_EQ(0, r.hour);
}

}  // namespace
