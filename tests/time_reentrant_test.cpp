// The reentrant pair: the same readings and texts as sscan_time and
// sprint_time, statuses instead of a record, nothing shared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <sundisk/solar.h>
#include <sundisk/time.h>
#include "time/util_internal.h"

namespace {

using sundisk::time_detail::dattim;
// Times here count seconds from 1977.01.01_00:00 TAI. Julian day 0 lies 2443144.5 days before
// that, and 2443144.5 * 86400 = 211087684800, so the sentinel is also a real instant,
// -4712.01.01_12:00 TAI. A value alone therefore cannot tell a failure from a good reading; the
// status has to.
constexpr double sentinel = -211087684800.0;

// Compares raw bytes, so a change in any field counts, even 0.0 turned into -0.0, and a field
// added to the record later is covered without an edit here.
bool same_record(const sundisk::time_detail::civil_time_record &a,
                 const sundisk::time_detail::civil_time_record &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Leaves a record that a reentrant call must not touch.
void mark_record() { sscan_time("2008.12.31_23:59:60.5_PST"); }

// Each must read with status 0. Odd dates belong here as long as they are readings: month 13, a
// day dropped by the 1582 calendar reform, seconds 60 at a leap second, and a year of six digits.
const char *const good_texts[] = {
    "1999.12.31_17:21:13.2386_UT",
    "2010.01.01",
    "2010.01.01.5",
    "2010.01.01.75_UT",
    "2010.JAN.01_00:00_pst",
    "2008.12.31_23:59:60.5_UTC",
    "2016.12.31_23:59:60.999999_UTC",
    "1582.10.10_00:00",
    "JD_2451545.0",
    "mjd_51544.5_ut",
    "JD_0_TAI",  // a good reading of the sentinel's instant is a date
    "-4712.01.01_12:00_TAI",
    "2010.13.01_00:00",
    "-999999.1.1_0:0_TAI",
};

// Each must give status 1. The year 1000000 is one past the last readable year, and ABCDEFGH has
// eight letters where a zone name without a '/' may have seven.
const char *const failed_texts[] = {
    "",          "garbage",           "JD_X",        "___",
    "2010.1",    "2010.FOO.01_00:00", "X_12:00_PST", "X_12:00_GPS",
    "JD_INF",    "1000000.01.01_00:00", "2010.01.01_12:00_ABCDEFGH",
    "2010.01.01.X_12:00_UT",
};

TEST(time_reentrant_test, parse_reads_as_sscan_time) {
  for (const char *text : good_texts) {
    SCOPED_TRACE(text);
    // The historical reading goes first because it writes the shared record; mark_record then
    // overwrites what it left, so a stray write by the reentrant call would show.
    const double expected = sscan_time(text);
    mark_record();
    // Plain auto makes a copy, so a later change to the shared record cannot change the value it
    // is compared with.
    const auto before = dattim();
    double t = 0;
    EXPECT_EQ(0, sundisk_parse_time(text, &t));
    // Bits are compared, not values: the two readers must agree to the last bit, with no rounding
    // allowance.
    EXPECT_EQ(0, std::memcmp(&expected, &t, sizeof t)) << t << " vs " << expected;
    EXPECT_TRUE(same_record(before, dattim())) << "the record is not touched";
  }
}

// A failure is reported, with the sentinel, also where sscan_time reads
// the sentinel's date in the zone named.
TEST(time_reentrant_test, parse_reports_what_is_not_a_date) {
  for (const char *text : failed_texts) {
    SCOPED_TRACE(text);
    // Called for the record it leaves, not for its result, which depends on the zone in the text.
    // Marking the record afterwards replaces year -4712, so a reentrant call that wrote the same
    // failure there would be noticed.
    sscan_time(text);
    EXPECT_EQ(-4712, dattim().year) << "sscan_time dates it from year -4712";
    mark_record();
    const auto before = dattim();
    // Starts at 0, a valid time, so finding the sentinel afterwards proves that the failing call
    // wrote it.
    double t = 0;
    EXPECT_EQ(1, sundisk_parse_time(text, &t));
    EXPECT_EQ(sentinel, t);
    EXPECT_TRUE(same_record(before, dattim()));
  }
  double t = 0;
  // A null text still sets the result to the sentinel; with a null result there is nowhere to
  // write, and the status is all the caller gets.
  EXPECT_EQ(2, sundisk_parse_time(nullptr, &t));
  EXPECT_EQ(sentinel, t);
  EXPECT_EQ(2, sundisk_parse_time("2010.01.01", nullptr));
}

std::vector<double> sample_times() {
  // The fixed values sit on edges. 1262304036.5 and -142127989.25 lie inside inserted seconds;
  // 1262304036.9999996 rounds up out of one at six decimals or fewer; -12440217600.3 is 0.3 s
  // before 1582.10.15_00:00 TAI, where the calendar jumps; end_clock_s - 0.2 rounds past the last
  // year at precision 0.
  std::vector<double> times = {0.0,
                               725736105.2386,
                               1262304036.5,
                               1262304036.9999996,
                               -142127989.25,
                               -12440217600.3,
                               sentinel,
                               std::nan(""),
                               std::numeric_limits<double>::infinity(),
                               sundisk::time_detail::end_clock_s - 0.2,
                               sundisk::time_detail::earliest_clock_s};
  // The constant seed repeats the same times on each run, so a reported failure can be reproduced.
  std::mt19937_64 rng(9);
  // The near range runs from about 1958 to 2027 and spans the leap second steps; the far one
  // reaches about 950000 years either way, still within six-digit years.
  std::uniform_real_distribution<double> near(-6e8, 1.6e9), far(-3e13, 3e13);
  for (int i = 0; i < 300; ++i) times.push_back(near(rng));
  for (int i = 0; i < 100; ++i) times.push_back(far(rng));
  return times;
}

// Mixes cases, offsets, letters, scales, the empty name and names no rule knows. The longest has
// 26 letters and must fit the 64-byte copy made from it below.
const char *const zones[] = {"UT", "utc", "pst", "NZDT", "z", "J", "+0530", "-9999",
                             "TAI", "tt", "Gps", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};

TEST(time_reentrant_test, format_writes_as_sprint_time) {
  for (double t : sample_times()) {
    for (const char *name : zones) {
      for (int precision = -1; precision <= 9; ++precision) {
        // sprint_time gets a writable copy, made afresh each round so that a change to it cannot
        // carry over. The reentrant call gets the constant name itself.
        char zone[64];
        std::strcpy(zone, name);
        char expected[128];
        sprint_time(expected, zone, precision, t);
        mark_record();
        const auto before = dattim();
        char out[128];
        const int status = sundisk_format_time(out, sizeof out, name, precision, t);
        // sprint_time returns no status, so an unusable time is recognised by its text. The first
        // 17 characters are the sentinel's date and minute; stopping there ignores seconds and
        // zone, so "-4712.01.01_12:00_PST" for a NaN counts too. The sentinel itself prints the
        // same way but is a usable time.
        const bool usable = std::strncmp(expected, "-4712.01.01_12:00", 17) != 0 || t == sentinel;
        if (std::strcmp(expected, out) != 0 || status != (usable ? SUNDISK_OK : SUNDISK_BAD_TIME) ||
            !same_record(before, dattim())) {
          ADD_FAILURE() << t << " " << name << " " << precision << ": " << out << " status "
                        << status << ", sprint_time wrote " << expected;
          // Ends at the first mismatch: 411 times, 13 zones and 11 precisions make 58773 rounds,
          // and one fault could otherwise fill the log.
          return;
        }
      }
    }
  }
}

TEST(time_reentrant_test, format_statuses) {
  char out[64];
  // The filling leaves no NUL in the buffer, so the string comparison holds only if the call ends
  // its text itself.
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(SUNDISK_OK, sundisk_format_time(out, sizeof out, "ut", 3, 725736105.2386));
  EXPECT_STREQ("1999.12.31_17:21:13.239_UT", out);

  const double nan = std::nan("");
  // An unusable time keeps the zone's name, but its clock is not shifted: 12:00 stands beside PST
  // as it does beside TAI.
  EXPECT_EQ(SUNDISK_BAD_TIME, sundisk_format_time(out, sizeof out, "PST", -1, nan));
  EXPECT_STREQ("-4712.01.01_12:00_PST", out);
  // Rounded up out of the years: as unusable as the year 1000000 itself.
  EXPECT_EQ(SUNDISK_BAD_TIME, sundisk_format_time(out, sizeof out, "TAI", 0,
                                                  sundisk::time_detail::end_clock_s - 0.2));
  EXPECT_STREQ("-4712.01.01_12:00:00_TAI", out);

  // The exact size fits; one byte less does not, and leaves "".
  const std::size_t needed = std::strlen("1999.12.31_17:21:13.239_UT") + 1;
  // The text has 26 characters, so needed is 27 with the NUL. The buffer is filled again before
  // each call, or the text of the previous one could pass for a new result.
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(SUNDISK_OK, sundisk_format_time(out, needed, "UT", 3, 725736105.2386));
  EXPECT_STREQ("1999.12.31_17:21:13.239_UT", out);
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(SUNDISK_BUFFER_TOO_SMALL, sundisk_format_time(out, needed - 1, "UT", 3, 725736105.2386));
  EXPECT_STREQ("", out);
  std::memset(out, 'x', sizeof out);
  // One byte has room for the NUL alone, and that much is still written.
  EXPECT_EQ(SUNDISK_BUFFER_TOO_SMALL, sundisk_format_time(out, 1, "UT", 3, 725736105.2386));
  EXPECT_EQ('\0', out[0]);
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(SUNDISK_BUFFER_TOO_SMALL, sundisk_format_time(out, 0, "UT", 3, 725736105.2386));
  EXPECT_EQ('x', out[0]) << "no room: nothing written";

  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_format_time(nullptr, 64, "UT", 3, 0.0));
  // A null buffer is reported as such even with size 0; the null check outranks the size check.
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_format_time(nullptr, 0, "UT", 3, 0.0));
  std::memset(out, 'x', sizeof out);
  // A null zone is an error here, unlike in sprint_time, yet the buffer is still emptied so that
  // no stale text remains.
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_format_time(out, sizeof out, nullptr, 3, 0.0));
  EXPECT_STREQ("", out);

  // Long precisions are written in full, zero-filled as the short ones.
  char wide[96];
  // 5.25 is exact in binary, so all decimals after .25 are zeros. With 30 decimals the text takes
  // 54 characters and fits 96 bytes; with 100 it would take 124.
  EXPECT_EQ(SUNDISK_OK, sundisk_format_time(wide, sizeof wide, "TAI", 30, 5.25));
  EXPECT_STREQ("1977.01.01_00:00:05.250000000000000000000000000000_TAI", wide);
  EXPECT_EQ(SUNDISK_BUFFER_TOO_SMALL, sundisk_format_time(wide, sizeof wide, "TAI", 100, 5.25));
}

TEST(time_reentrant_test, texts_read_back) {
  for (double t : sample_times()) {
    // Written as a negated comparison so that NaN is skipped along with infinity and the far
    // times.
    if (!(std::fabs(t) < 1e13)) continue;
    for (const char *zone : zones) {
      if (std::strlen(zone) > 7) continue;  // no reading takes so long a zone
      for (int precision = -1; precision <= 6; ++precision) {
        char text[64];
        const int status = sundisk_format_time(text, sizeof text, zone, precision, t);
        double back = 0;
        const int read = sundisk_parse_time(text, &back);
        if (t == sentinel) continue;  // a date, but one readers reject by its year
        // Minutes past 59 are no numeric zone: a name no rule knows, UTC.
        const int expected_read =
            std::strcmp(zone, "-9999") == 0 ? SUNDISK_TIME_UNKNOWN_ZONE : SUNDISK_TIME_OK;
        // The largest error the text may cause: half a minute without seconds, otherwise half of
        // the last decimal, 0.005 s at precision 2. The last term allows for the limited
        // resolution of a double, about 1e-6 s at t = 1e9.
        const double rounding =
            precision < 0 ? 30.0 : 0.5 * std::pow(10.0, -precision) + std::fabs(t) * 1e-15;
        if (status != SUNDISK_OK || read != expected_read || !(std::fabs(back - t) <= rounding)) {
          ADD_FAILURE() << t << " in " << zone << " wrote " << text << ", read " << back;
          return;
        }
      }
    }
  }
}

}  // namespace

namespace {

// Texts with their lengths: a NUL inside is refused, never read as the
// shorter text before it ('2024-04-08\0T18:17:00Z' used to be 00:00 of that
// day, status 0, through every face that passed it on).
TEST(time_reentrant_test, texts_of_a_length) {
  using namespace std::string_literals;
  // The s suffix matters: a std::string made from a plain literal would end at the first NUL.
  // Messages count bytes from 1, so the NUL after the ten bytes of '2024-04-08' is byte 11.
  const struct {
    std::string text;
    int status;
    const char *instant;  // ISO 8601, UTC; null for the sentinel
    std::string message;
  } cases[] = {
      {"2024-04-08T18:17:00Z", SUNDISK_TIME_OK, "2024-04-08T18:17Z", ""},
      {"2024-04-08\0T18:17:00Z"s, SUNDISK_TIME_NOT_A_DATE, nullptr,
       "'2024-04-08\\0T18:17:00Z' is not a date: it holds a NUL byte (byte 11)"},
      {"2024-04-08T18:17:00Z\0"s, SUNDISK_TIME_NOT_A_DATE, nullptr,
       "'2024-04-08T18:17:00Z\\0' is not a date: it holds a NUL byte (byte 21)"},
      {"\0"s, SUNDISK_TIME_NOT_A_DATE, nullptr, "'\\0' is not a date: it holds a NUL byte (byte 1)"},
      {"2024.04.08_12:00_UTC\0junk"s, SUNDISK_TIME_NOT_A_DATE, nullptr,
       "'2024.04.08_12:00_UTC\\0junk' is not a date: it holds a NUL byte (byte 21)"},
      {"", SUNDISK_TIME_NOT_A_DATE, nullptr, "cannot read '' as a date"},
      {"2024.04.08_12:00_Mars/Olympus", SUNDISK_TIME_UNKNOWN_ZONE, "2024-04-08T12:00Z",
       "unknown zone 'Mars/Olympus' in '2024.04.08_12:00_Mars/Olympus'"},
      {std::string(256, '1'), SUNDISK_TIME_NOT_A_DATE, nullptr,
       "'" + std::string(256, '1') + "' is not a date: longer than 255 characters"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    double t = 0, expected = sentinel;
    if (c.instant) {
      // Asserted, since a wrong expected value would make the comparisons below meaningless. Rows
      // without an instant keep the sentinel.
      ASSERT_EQ(SUNDISK_TIME_OK, sundisk_parse_time(c.instant, &expected));
    }
    // Not NUL-terminated: the bytes after the text are not read.
    std::vector<char> bytes(c.text.begin(), c.text.end());
    // A reader that ran past the length would take in the 9 and change the result. It also gives
    // the empty text a pointer that is not null.
    bytes.push_back('9');
    char message[600];
    std::memset(message, 'x', sizeof message);
    EXPECT_EQ(c.status,
              sundisk_parse_time_n(bytes.data(), c.text.size(), &t, message, sizeof message));
    EXPECT_EQ(c.message, message);
    EXPECT_EQ(expected, t);
    EXPECT_EQ(c.status, sundisk_parse_time_n(bytes.data(), c.text.size(), &t, nullptr, 0));
  }
  double t = 1;
  char message[64];
  // Null with a length of 3 is a null argument, but null with length 0, tested last, is simply the
  // empty text and so not a date.
  EXPECT_EQ(SUNDISK_TIME_NULL, sundisk_parse_time_n(nullptr, 3, &t, message, sizeof message));
  EXPECT_STREQ("the text is null", message);
  EXPECT_EQ(sentinel, t);
  EXPECT_EQ(SUNDISK_TIME_NULL, sundisk_parse_time_n("now", 3, nullptr, message, sizeof message));
  EXPECT_STREQ("the result pointer is null", message);
  EXPECT_EQ(SUNDISK_TIME_NOT_A_DATE, sundisk_parse_time_n(nullptr, 0, &t, message, sizeof message));
}

TEST(time_reentrant_test, zones_of_a_length) {
  using namespace std::string_literals;
  double t = 0;
  ASSERT_EQ(SUNDISK_TIME_OK, sundisk_parse_time("2024-04-08T18:17:05Z", &t));
  // A zone holding a NUL is refused instead of being cut to 'UTC', and the output is left empty.
  // The empty zone is valid: it shows UTC's clock and ends in a bare '_'.
  const struct {
    std::string zone;
    int status;
    const char *text;
  } cases[] = {
      {"UTC", SUNDISK_OK, "2024.04.08_18:17:05_UTC"},
      {"europe/paris", SUNDISK_OK, "2024.04.08_20:17:05_EUROPE/PARIS"},
      {"UTC\0junk"s, SUNDISK_UNKNOWN_ZONE, ""},
      {"\0"s, SUNDISK_UNKNOWN_ZONE, ""},
      {"", SUNDISK_OK, "2024.04.08_18:17:05_"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const std::string padded = c.zone + "EXTRA";  // not read
    char out[64] = "x";
    EXPECT_EQ(c.status, sundisk_format_time_n(out, sizeof out, padded.data(), c.zone.size(), 0, t));
    EXPECT_STREQ(c.text, out);
  }
  char out[64] = "x";
  // Length 0 makes a null zone the empty name; length 3 makes it an error that clears the output.
  EXPECT_EQ(SUNDISK_OK, sundisk_format_time_n(out, sizeof out, nullptr, 0, 0, t));
  EXPECT_STREQ("2024.04.08_18:17:05_", out);
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_format_time_n(out, sizeof out, nullptr, 3, 0, t));
  EXPECT_STREQ("", out);
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_format_time_n(nullptr, 64, "UTC", 3, 0, t));
}

// The historical functions take a null zone as the empty name (UTC's
// clock, the shortest text) instead of reading through it.
TEST(time_reentrant_test, historical_functions_take_a_null_zone) {
  double t = 0;
  ASSERT_EQ(SUNDISK_TIME_OK, sundisk_parse_time("2024-04-08T18:17:05Z", &t));
  char out[64];
  std::memset(out, 'x', sizeof out);
  sprint_time(out, nullptr, 0, t);
  EXPECT_STREQ("2024.04.08_18:17:05_", out);
  char empty[] = "";
  char same[64];
  sprint_time(same, empty, 0, t);
  EXPECT_STREQ(same, out);
  EXPECT_EQ(0.0, zone_adjustment(nullptr));
  // By 2024 the table has 37 leap steps, so UTC's clock is 37 s behind TAI. The next call gets
  // that clock reading, t - 37, and must find the same difference.
  EXPECT_EQ(-37.0, utc_adjustment(nullptr, t));
  EXPECT_EQ(-37.0, tai_adjustment(nullptr, t - 37.0));
  EXPECT_EQ(sentinel, sscan_time(nullptr));

  // The Earth's state takes a null table path as "", the default table.
  double by_null[6] = {1, 1, 1, 1, 1, 1}, by_empty[6] = {};
  // The arrays start with different values, so they cannot agree merely because neither call
  // wrote. The check for a nonzero value below rules out that both were just zeroed.
  hc_earth_ephem(by_null, nullptr, 2451545.0);
  hc_earth_ephem(by_empty, "", 2451545.0);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(by_empty[k], by_null[k]) << k;
  EXPECT_NE(0.0, by_null[0]);
  hc_earth_ephem(nullptr, nullptr, 2451545.0);  // nowhere to write: nothing
}

}  // namespace
