// The reentrant pair: the same readings and texts as sscan_time and
// sprint_time, statuses instead of a record, nothing shared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <sundisk/time.h>
#include "time/util_internal.h"

namespace {

using sundisk::time_detail::dattim;
constexpr double sentinel = -211087684800.0;

bool same_record(const sundisk::time_detail::civil_time_record &a,
                 const sundisk::time_detail::civil_time_record &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Leaves a record that a reentrant call must not touch.
void mark_record() { sscan_time("2008.12.31_23:59:60.5_PST"); }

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

const char *const failed_texts[] = {
    "",          "garbage",           "JD_X",        "___",
    "2010.1",    "2010.FOO.01_00:00", "X_12:00_PST", "X_12:00_GPS",
    "JD_INF",    "1000000.01.01_00:00", "2010.01.01_12:00_ABCDEFGH",
    "2010.01.01.X_12:00_UT",
};

TEST(time_reentrant_test, parse_reads_as_sscan_time) {
  for (const char *text : good_texts) {
    SCOPED_TRACE(text);
    const double expected = sscan_time(text);
    mark_record();
    const auto before = dattim();
    double t = 0;
    EXPECT_EQ(0, sundisk_parse_time(text, &t));
    EXPECT_EQ(0, std::memcmp(&expected, &t, sizeof t)) << t << " vs " << expected;
    EXPECT_TRUE(same_record(before, dattim())) << "the record is not touched";
  }
}

// A failure is reported, with the sentinel, also where sscan_time reads
// the sentinel's date in the zone named.
TEST(time_reentrant_test, parse_reports_what_is_not_a_date) {
  for (const char *text : failed_texts) {
    SCOPED_TRACE(text);
    sscan_time(text);
    EXPECT_EQ(-4712, dattim().year) << "sscan_time dates it from year -4712";
    mark_record();
    const auto before = dattim();
    double t = 0;
    EXPECT_EQ(1, sundisk_parse_time(text, &t));
    EXPECT_EQ(sentinel, t);
    EXPECT_TRUE(same_record(before, dattim()));
  }
  double t = 0;
  EXPECT_EQ(2, sundisk_parse_time(nullptr, &t));
  EXPECT_EQ(sentinel, t);
  EXPECT_EQ(2, sundisk_parse_time("2010.01.01", nullptr));
}

std::vector<double> sample_times() {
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
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> near(-6e8, 1.6e9), far(-3e13, 3e13);
  for (int i = 0; i < 300; ++i) times.push_back(near(rng));
  for (int i = 0; i < 100; ++i) times.push_back(far(rng));
  return times;
}

const char *const zones[] = {"UT", "utc", "pst", "NZDT", "z", "J", "+0530", "-9999",
                             "TAI", "tt", "Gps", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};

TEST(time_reentrant_test, format_writes_as_sprint_time) {
  for (double t : sample_times()) {
    for (const char *name : zones) {
      for (int precision = -1; precision <= 9; ++precision) {
        char zone[64];
        std::strcpy(zone, name);
        char expected[128];
        sprint_time(expected, zone, precision, t);
        mark_record();
        const auto before = dattim();
        char out[128];
        const int status = sundisk_format_time(out, sizeof out, name, precision, t);
        const bool usable = std::strncmp(expected, "-4712.01.01_12:00", 17) != 0 || t == sentinel;
        if (std::strcmp(expected, out) != 0 || status != (usable ? SUNDISK_OK : SUNDISK_BAD_TIME) ||
            !same_record(before, dattim())) {
          ADD_FAILURE() << t << " " << name << " " << precision << ": " << out << " status "
                        << status << ", sprint_time wrote " << expected;
          return;
        }
      }
    }
  }
}

TEST(time_reentrant_test, format_statuses) {
  char out[64];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(SUNDISK_OK, sundisk_format_time(out, sizeof out, "ut", 3, 725736105.2386));
  EXPECT_STREQ("1999.12.31_17:21:13.239_UT", out);

  const double nan = std::nan("");
  EXPECT_EQ(SUNDISK_BAD_TIME, sundisk_format_time(out, sizeof out, "PST", -1, nan));
  EXPECT_STREQ("-4712.01.01_12:00_PST", out);
  // Rounded up out of the years: as unusable as the year 1000000 itself.
  EXPECT_EQ(SUNDISK_BAD_TIME, sundisk_format_time(out, sizeof out, "TAI", 0,
                                                  sundisk::time_detail::end_clock_s - 0.2));
  EXPECT_STREQ("-4712.01.01_12:00:00_TAI", out);

  // The exact size fits; one byte less does not, and leaves "".
  const std::size_t needed = std::strlen("1999.12.31_17:21:13.239_UT") + 1;
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(SUNDISK_OK, sundisk_format_time(out, needed, "UT", 3, 725736105.2386));
  EXPECT_STREQ("1999.12.31_17:21:13.239_UT", out);
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(SUNDISK_BUFFER_TOO_SMALL, sundisk_format_time(out, needed - 1, "UT", 3, 725736105.2386));
  EXPECT_STREQ("", out);
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(SUNDISK_BUFFER_TOO_SMALL, sundisk_format_time(out, 1, "UT", 3, 725736105.2386));
  EXPECT_EQ('\0', out[0]);
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(SUNDISK_BUFFER_TOO_SMALL, sundisk_format_time(out, 0, "UT", 3, 725736105.2386));
  EXPECT_EQ('x', out[0]) << "no room: nothing written";

  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_format_time(nullptr, 64, "UT", 3, 0.0));
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_format_time(nullptr, 0, "UT", 3, 0.0));
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_format_time(out, sizeof out, nullptr, 3, 0.0));
  EXPECT_STREQ("", out);

  // Long precisions are written in full, zero-filled as the short ones.
  char wide[96];
  EXPECT_EQ(SUNDISK_OK, sundisk_format_time(wide, sizeof wide, "TAI", 30, 5.25));
  EXPECT_STREQ("1977.01.01_00:00:05.250000000000000000000000000000_TAI", wide);
  EXPECT_EQ(SUNDISK_BUFFER_TOO_SMALL, sundisk_format_time(wide, sizeof wide, "TAI", 100, 5.25));
}

TEST(time_reentrant_test, texts_read_back) {
  for (double t : sample_times()) {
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
