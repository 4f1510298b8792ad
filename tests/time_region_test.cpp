// Regions of the system's tz database: their offsets across summer-time
// changes, read and written in every notation.  The offsets are the
// regions' rules (Paris: CET +1, CEST +2 from 01:00 UTC on the last Sunday
// of March to 01:00 UTC on the last Sunday of October; Los Angeles: PST -8,
// PDT -7), the instants ISO 8601 readings in UTC.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <sundisk/time.h>
#include "time/util_internal.h"

namespace {

using sundisk::time_detail::dattim;

// Expected instants come from UTC texts, so they do not depend on the region rules under test. A
// bad text is reported by name and the test goes on.
double utc(const char *iso) {
  double t = 0;
  EXPECT_EQ(SUNDISK_TIME_OK, sundisk_parse_time(iso, &t)) << iso;
  return t;
}

// A status other than 0 is reported with the zone, but the buffer is returned all the same, so the
// caller's comparison still runs.
std::string format(const char *zone, int precision, double t) {
  char out[128];
  EXPECT_EQ(0, sundisk_format_time(out, sizeof out, zone, precision, t)) << zone;
  return out;
}

struct reading_case {
  const char *text;
  const char *instant;  // ISO 8601, UTC
  const char *note;
};

TEST(time_region_test, readings_across_summer_time) {
  // An instant is the local clock less the region's offset: 12:00 PDT at -7 h is 19:00Z. Julian
  // days follow the same rule: 2460409.5 is 2024.04.09_00:00 on the Paris clock, at +2 h, hence
  // 22:00Z on the 8th. An inserted second falls at the same instant everywhere, so Paris in winter
  // shows it as 00:59:60.
  const reading_case cases[] = {
      {"2024.03.31_01:59:59_Europe/Paris", "2024-03-31T00:59:59Z", "last second of CET"},
      {"2024.03.31_03:00_Europe/Paris", "2024-03-31T01:00:00Z", "first of CEST"},
      {"2024.03.31_05:00_Europe/Paris", "2024-03-31T03:00:00Z", "CEST"},
      {"2024.03.31_02:30_Europe/Paris", "2024-03-31T01:30:00Z",
       "skipped: the offset before the change, 03:30 CEST"},
      {"2024.10.27_02:30_Europe/Paris", "2024-10-27T00:30:00Z", "twice: the first, CEST"},
      {"2024.10.27_03:30_Europe/Paris", "2024-10-27T02:30:00Z", "CET again"},
      {"2024.01.15_12:00_America/Los_Angeles", "2024-01-15T20:00:00Z", "PST"},
      {"2024.07.15_12:00_America/Los_Angeles", "2024-07-15T19:00:00Z", "PDT"},
      // Past the files' last transitions the regions' rules go on.
      {"2100.07.01_12:00_Europe/Paris", "2100-07-01T10:00:00Z", "CEST in 2100"},
      {"2100.01.01_12:00_Europe/Paris", "2100-01-01T11:00:00Z", "CET in 2100"},
      {"2024-07-15T12:00_america/los_angeles", "2024-07-15T19:00:00Z", "ISO 8601, any case"},
      {"2024-07-15T12:00(AMERICA/LOS_ANGELES)", "2024-07-15T19:00:00Z", "FITS style"},
      {"2024.04.08_20:17_Europe/Paris", "2024-04-08T18:17:00Z", "field notation"},
      {"2024-04-08T20:17_Europe/Paris", "2024-04-08T18:17:00Z", "ISO 8601"},
      {"2024.04.08.5_Europe/Paris", "2024-04-08T10:00:00Z", "day fraction"},
      {"JD_2460409.5_Europe/Paris", "2024-04-08T22:00:00Z", "Julian day of the local clock"},
      {"2024.04.08_12:00_America/Argentina/Buenos_Aires", "2024-04-08T15:00:00Z",
       "a long name with '_'"},
      {"2024.04.08__12:00__Asia/Kolkata__", "2024-04-08T06:30:00Z", "runs of separators"},
      // The inserted second on regions' clocks.
      {"2016.12.31_23:59:60.5_Europe/London", "2016-12-31T23:59:60.5Z", "London in winter"},
      {"2017.01.01_00:59:60.5_Europe/Paris", "2016-12-31T23:59:60.5Z", "an hour east"},
      {"1972.07.01_00:59:60.5_Europe/London", "1972-06-30T23:59:60.5Z", "British summer time"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.text) + ": " + c.note);
    double t = 0;
    EXPECT_EQ(SUNDISK_TIME_OK, sundisk_parse_time(c.text, &t));
    // Compared exactly: a region's offset is whole seconds, so the local and UTC texts must give
    // the same double. The next line holds sscan_time to the same value.
    EXPECT_EQ(utc(c.instant), t);
    EXPECT_EQ(utc(c.instant), sscan_time(c.text));
  }
  // The record keeps the region's name in upper case, and a region counts as civil time, unlike
  // TAI or GPS.
  sscan_time("2024.04.08_20:17_Europe/Paris");
  EXPECT_STREQ("EUROPE/PARIS", dattim().zone);
  EXPECT_EQ(1, dattim().civil);
}

struct format_case {
  const char *instant;  // ISO 8601, UTC
  const char *zone;
  int precision;
  const char *expected;
};

TEST(time_region_test, formats_local_time) {
  // The two October rows lie an hour apart but give the same text, as 02:30 occurs twice that
  // night. The last two rows show rounding at a leap second: with one decimal 60.5 stays inside
  // it, while 60.6 s rounded to the minute gives 01:00.
  const format_case cases[] = {
      {"2024-03-31T00:59:59Z", "Europe/Paris", 0, "2024.03.31_01:59:59_EUROPE/PARIS"},
      {"2024-03-31T01:00:00Z", "Europe/Paris", 0, "2024.03.31_03:00:00_EUROPE/PARIS"},
      {"2024-03-31T03:00:00Z", "europe/paris", 0, "2024.03.31_05:00:00_EUROPE/PARIS"},
      {"2024-10-27T00:30:00Z", "Europe/Paris", -1, "2024.10.27_02:30_EUROPE/PARIS"},
      {"2024-10-27T01:30:00Z", "Europe/Paris", -1, "2024.10.27_02:30_EUROPE/PARIS"},
      {"2024-01-15T20:00:00Z", "America/Los_Angeles", -1, "2024.01.15_12:00_AMERICA/LOS_ANGELES"},
      {"2024-07-15T19:00:00Z", "America/Los_Angeles", -1, "2024.07.15_12:00_AMERICA/LOS_ANGELES"},
      {"2016-12-31T23:59:60.5Z", "Europe/Paris", 1, "2017.01.01_00:59:60.5_EUROPE/PARIS"},
      {"2016-12-31T23:59:60.6Z", "Europe/Paris", -1, "2017.01.01_01:00_EUROPE/PARIS"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.instant) + " in " + c.zone);
    const double t = utc(c.instant);
    EXPECT_EQ(c.expected, format(c.zone, c.precision, t));
    // sprint_time is handed a writable copy because the table's names are constants.
    char zone[64];
    std::strcpy(zone, c.zone);
    char out[128];
    sprint_time(out, zone, c.precision, t);
    EXPECT_STREQ(c.expected, out);
  }
}

TEST(time_region_test, adjustments) {
  char paris[] = "Europe/Paris";
  const double summer = utc("2024-07-01T12:00:00Z");
  // The adjustment is the local clock minus TAI: +7200 s for CEST less 37 leap seconds, 7163 s.
  EXPECT_EQ(7200.0 - 37, utc_adjustment(paris, summer));
  // The name is put in upper case in the caller's own array. The tai_adjustment call below reuses
  // that array, so the upper-case form must be found as well.
  EXPECT_STREQ("EUROPE/PARIS", paris);
  EXPECT_EQ(1, dattim().civil);
  // The argument here is the local clock, not TAI, so the summer offset has to be chosen from
  // local time.
  EXPECT_EQ(7200.0 - 37, tai_adjustment(paris, summer + 7200.0 - 37));
  char la[] = "America/Los_Angeles";
  EXPECT_EQ(-28800.0 - 37, utc_adjustment(la, utc("2024-01-15T20:00:00Z")));
  // No fixed offset: zone_adjustment knows none.
  EXPECT_EQ(0.0, zone_adjustment("Europe/Paris"));
}

TEST(time_region_test, unknown_regions_read_as_utc) {
  // An unknown region still gives a time, read as UTC, along with its own status. The message
  // quotes the zone as typed. A city alone is not looked up, and a trailing '/' is not dropped.
  const struct {
    const char *text;
    const char *message;
  } cases[] = {
      {"2024.04.08_12:00_Europe/Atlantis", "unknown zone 'Europe/Atlantis' in '2024.04.08_12:00_Europe/Atlantis'"},
      {"2024.04.08_12:00_Paris", "unknown zone 'Paris' in '2024.04.08_12:00_Paris'"},
      {"2024.04.08_12:00_Europe/Paris/", "unknown zone 'Europe/Paris/' in '2024.04.08_12:00_Europe/Paris/'"},
  };
  const double noon = utc("2024-04-08T12:00Z");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    double t = 0;
    char message[128];
    EXPECT_EQ(SUNDISK_TIME_UNKNOWN_ZONE,
              sundisk_parse_time_reason(c.text, &t, message, sizeof message));
    EXPECT_STREQ(c.message, message);
    EXPECT_EQ(noon, t);
    EXPECT_EQ(noon, sscan_time(c.text));
  }
  // Names without a '/' are no regions, so CET keeps its fixed offset.
  EXPECT_EQ(utc("2024-07-01T11:00Z"), sscan_time("2024.07.01_12:00_CET"));
}

// Written and read back over a year; the hour that occurs twice reads as
// its first, which prints the same text.
TEST(time_region_test, texts_read_back_over_a_year) {
  const double from = utc("2024-01-01T00:00:00Z");
  int repeated = 0;
  for (const char *zone : {"Europe/Paris", "America/Los_Angeles", "Australia/Sydney"}) {
    SCOPED_TRACE(zone);
    int failures = 0;
    // 366 days cover the leap year 2024. A step of 1234.5 s is about a third of an hour, so the
    // repeated hour is hit at least twice in each zone. Five failures end a zone's sweep.
    for (double t = from; t < from + 366 * 86400.0 && failures < 5; t += 1234.5) {
      const std::string text = format(zone, 1, t);
      double back = 0;
      ASSERT_EQ(SUNDISK_TIME_OK, sundisk_parse_time(text.c_str(), &back)) << text;
      // One decimal puts the text at most 0.05 s off. A larger difference is accepted only if the
      // lines below explain it as a repeated hour.
      if (std::fabs(back - t) <= 0.05) continue;
      ++repeated;
      // A repeated hour must read as an earlier instant that prints the same text. For example,
      // 01:30Z on 27 October writes 02:30 in Paris and reads back as 00:30Z.
      if (format(zone, 1, back) != text || back >= t) {
        ADD_FAILURE() << t << " wrote " << text << ", read " << back;
        ++failures;
      }
    }
  }
  // Without this check the test could pass while the repeated hour was never reached.
  EXPECT_GT(repeated, 0) << "the sweep crosses the ends of summer time";
}

}  // namespace
