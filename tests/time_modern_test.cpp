// The modern reading of UTC and UT: TAI - UTC before 1972 as ERFA has it,
// Delta T before 1960, round trips, and the classic reading unchanged.
//
// Peers, computed once and pasted: TAI - UTC with pyerfa 2.0
// (erfa.dat(y, m, d, fd)); TAI of UTC texts with astropy 5.2
// (Time(text, scale='utc', precision=9).tai.isot).  Delta T: NASA's table
// of Morrison & Stephenson (2004), the values the polynomials of Espenak &
// Meeus were fitted to, with the standard errors stated beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include <erfa.h>

#include <sundisk/time.h>

namespace {

double read(const std::string &text, int mode) {
  double t = 0;
  char message[200];
  EXPECT_EQ(SUNDISK_OK, sundisk_parse_time_with(text.data(), text.size(), mode, &t, message,
                                                sizeof message))
      << text << ": " << message;
  return t;
}

std::string iso(double t, const char *zone, int digits, int mode) {
  char out[64];
  EXPECT_EQ(SUNDISK_OK, sundisk_format_iso_with(t, zone, digits, mode, out, sizeof out)) << t;
  return out;
}

// A double's spacing at t, the resolution every conversion works at.
double ulp(double t) { return std::nextafter(std::fabs(t), INFINITY) - std::fabs(t); }

TEST(time_modern_test, tai_minus_utc_before_1972_as_erfa_dat) {
  const struct {
    const char *utc;
    double dat;  // erfa.dat at that date and fraction of day
  } cases[] = {
      {"1960-01-01T00:00Z", 0.943482},        {"1960-06-01T12:00Z", 1.141122},
      {"1961-01-01T00:00Z", 1.422818},        {"1961-07-31T23:58:33.6Z", 1.6975687040000045},
      {"1961-08-01T00:00Z", 1.64757},         {"1962-01-01T00:00Z", 1.845858},
      {"1963-11-01T00:00Z", 2.6972788},       {"1964-03-31T06:00Z", 2.882758},
      {"1965-09-01T00:00Z", 4.155058},        {"1966-01-01T00:00Z", 4.31317},
      {"1967-12-31T10:46:33.6Z", 6.203901808}, {"1968-02-01T00:00Z", 6.185682},
      {"1970-01-01T00:00Z", 8.000082},        {"1971-12-31T12:00Z", 9.890946},
      {"1972-01-01T00:00Z", 10.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.utc);
    const double t = read(c.utc, SUNDISK_READ_MODERN);
    double dat = 0;
    ASSERT_EQ(SUNDISK_OK, sundisk_tai_minus_utc_with(t, SUNDISK_READ_MODERN, &dat));
    EXPECT_NEAR(c.dat, dat, 2 * ulp(t));
    // The classic reading keeps its whole seconds.
    double classic = 0;
    ASSERT_EQ(SUNDISK_OK, sundisk_tai_minus_utc(read(c.utc, SUNDISK_READ_CLASSIC), &classic));
    EXPECT_EQ(std::floor(classic), classic);
  }
}

TEST(time_modern_test, utc_texts_before_1972_as_astropy) {
  const struct {
    const char *utc;
    const char *tai;  // astropy's
    double tolerance_s;
  } cases[] = {
      {"1967-12-31T10:46:42.995Z", "1967-12-31T10:46:49.198902090", 1e-7},
      // The last readings of a day that ERFA lengthens or shortens.
      {"1961-07-31T23:59:59.90Z", "1961-08-01T00:00:01.597569999", 1e-7},
      {"1965-08-31T23:59:60.05Z", "1965-09-01T00:00:04.105058001", 1e-7},
      {"1963-10-31T23:59:60.09Z", "1963-11-01T00:00:02.687278801", 1e-7},
      {"1972-01-01T00:00:00Z", "1972-01-01T00:00:10.000000000", 0.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.utc);
    const double t = read(c.utc, SUNDISK_READ_MODERN);
    const double tai = read(std::string(c.tai) + "_TAI", SUNDISK_READ_CLASSIC);
    EXPECT_NEAR(tai, t, c.tolerance_s + ulp(t));
  }
  // 1968-02-01 began 0.1 s early: no reading of 60 s ends 1968-01-31.
  double t = 0;
  char message[200];
  const std::string text = "1968-01-31T23:59:60.05Z";
  EXPECT_EQ(SUNDISK_NOT_A_DATE, sundisk_parse_time_with(text.data(), text.size(),
                                                        SUNDISK_READ_MODERN, &t, message,
                                                        sizeof message));
  EXPECT_STREQ("'1968-01-31T23:59:60.05Z' is not a date: no leap second ends 1968-01-31",
               message);
}

TEST(time_modern_test, delta_t_against_the_published_table) {
  const struct {
    const char *ut;
    double published_s;  // Morrison & Stephenson (2004), NASA's table
    double sigma_s;      // the standard error stated there
    const char *note;
  } cases[] = {
      {"1600-01-01T00:00Z", 120.0, 20.0, "1600"},
      {"1700-01-01T00:00Z", 9.0, 5.0, "1700"},
      {"1800-01-01T00:00Z", 13.7, 1.0, "1800"},
      {"1900-01-01T00:00Z", -2.8, 0.1, "1900"},
      {"1950-01-01T00:00Z", 29.1, 0.1, "1950"},
      // A sunspot drawing's date against the later model of Stephenson,
      // Morrison & Hohenkerk (2016, its 2020 table S15: 1600-1650, a0..a3
      // 109.127, -78.697, 10.505, 3.018 of (y - 1600) / 50): 88.8 s, within
      // Espenak & Meeus's own 20 s there.
      {"1613-06-03T12:00Z", 88.8, 20.0, "1613 (SMH 2016)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    const double t = read(c.ut, SUNDISK_READ_MODERN);
    double dt = 0, sigma = 0;
    ASSERT_EQ(SUNDISK_OK, sundisk_delta_t(t, &dt, &sigma));
    EXPECT_NEAR(c.published_s, dt, c.sigma_s);
    EXPECT_NEAR(c.sigma_s, sigma, 0.2 * c.sigma_s);
    // The reading is UT1: TAI = UT1 + Delta T - 32.184 s.
    double tai_minus_ut = 0;
    ASSERT_EQ(SUNDISK_OK, sundisk_tai_minus_utc_with(t, SUNDISK_READ_MODERN, &tai_minus_ut));
    EXPECT_NEAR(dt - 32.184, tai_minus_ut, 1e-6);
    // The classic reading takes UT as TAI.
    EXPECT_NEAR(dt - 32.184, t - read(c.ut, SUNDISK_READ_CLASSIC), 1e-6);
  }
  double dt = 0, sigma = 0;
  EXPECT_EQ(SUNDISK_OUTSIDE_TABLE, sundisk_delta_t(read("-2500-01-01T00:00_TAI", 0), &dt, &sigma));
  EXPECT_GT(dt, 40000.0);
  EXPECT_EQ(SUNDISK_OK, sundisk_delta_t(read("2020-01-01T00:00_TAI", 0), &dt, &sigma));
  EXPECT_TRUE(std::isnan(sigma));
  EXPECT_EQ(SUNDISK_BAD_TIME, sundisk_delta_t(NAN, &dt, &sigma));
  EXPECT_EQ(0.0, dt);
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_delta_t(0.0, nullptr, &sigma));
}

// Instants from year -1500 to 1980 through text, fields, POSIX time and
// quasi Julian dates of the modern reading and back.
TEST(time_modern_test, round_trips) {
  std::mt19937_64 random(20);
  const double from = read("-1500-01-01T00:00_TAI", 0);
  const double to = read("1980-01-01T00:00_TAI", 0);
  std::uniform_real_distribution<double> instant(from, to);
  std::uniform_real_distribution<double> recent(read("1958-01-01T00:00_TAI", 0),
                                                read("1973-01-01T00:00_TAI", 0));
  for (int i = 0; i < 20000; ++i) {
    const double t = i % 2 ? instant(random) : recent(random);
    SCOPED_TRACE(iso(t, "TAI", 9, 0));
    const double tolerance = 4 * ulp(t) + 1e-9;
    const std::string text = iso(t, "UTC", 9, SUNDISK_READ_MODERN);
    EXPECT_NEAR(t, read(text, SUNDISK_READ_MODERN), tolerance + 5e-10) << text;
    const std::string paris = iso(t, "+01:00", 9, SUNDISK_READ_MODERN);
    EXPECT_NEAR(t, read(paris, SUNDISK_READ_MODERN), tolerance + 5e-10) << paris;

    sundisk_civil fields;
    ASSERT_EQ(SUNDISK_OK, sundisk_time_civil_with(t, "UTC", SUNDISK_READ_MODERN, &fields));
    double back = 0;
    ASSERT_EQ(SUNDISK_OK, sundisk_time_from_civil_with(&fields, "UTC", SUNDISK_READ_MODERN, &back))
        << fields.year << "-" << fields.month << "-" << fields.day << " " << fields.second;
    EXPECT_NEAR(t, back, tolerance);

    double jd1 = 0, jd2 = 0;
    ASSERT_EQ(SUNDISK_OK, sundisk_time_to_jd_with(t, SUNDISK_UTC, SUNDISK_READ_MODERN, &jd1, &jd2));
    ASSERT_EQ(SUNDISK_OK, sundisk_time_from_jd_with(jd1, jd2, SUNDISK_UTC, SUNDISK_READ_MODERN, &back));
    EXPECT_NEAR(t, back, tolerance + 2e-10 * 86400);

    if (fields.second < 60.0) {  // POSIX time names no inserted interval
      double unix_s = 0;
      ASSERT_EQ(SUNDISK_OK, sundisk_time_to_unix_with(t, SUNDISK_READ_MODERN, &unix_s));
      ASSERT_EQ(SUNDISK_OK, sundisk_time_from_unix_with(unix_s, SUNDISK_READ_MODERN, &back));
      EXPECT_NEAR(t, back, tolerance + ulp(unix_s));
    }
  }
}

// ERFA's quasi Julian dates of UTC before 1972, whose days last 86400 s
// plus the jump at their end, against eraDtf2d and eraUtctai themselves.
TEST(time_modern_test, quasi_julian_dates_as_erfa) {
  const struct {
    int year, month, day, hour, minute;
    double second;
  } cases[] = {
      {1960, 1, 1, 0, 0, 0.0},     {1961, 7, 31, 23, 59, 59.9},  {1963, 10, 31, 23, 59, 60.09},
      {1965, 8, 31, 23, 59, 60.05}, {1967, 12, 31, 10, 46, 42.995}, {1971, 12, 31, 23, 59, 60.1},
      {1968, 1, 31, 23, 59, 59.85},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day) + " " + std::to_string(c.second));
    double u1 = 0, u2 = 0, a1 = 0, a2 = 0;
    ASSERT_LE(0, eraDtf2d("UTC", c.year, c.month, c.day, c.hour, c.minute, c.second, &u1, &u2));
    ASSERT_LE(0, eraUtctai(u1, u2, &a1, &a2));
    double t = 0;
    ASSERT_EQ(SUNDISK_OK, sundisk_time_from_jd_with(u1, u2, SUNDISK_UTC, SUNDISK_READ_MODERN, &t));
    double tai = 0;
    ASSERT_EQ(SUNDISK_OK, sundisk_time_from_jd(a1, a2, SUNDISK_TAI, &tai));
    EXPECT_NEAR(tai, t, 2e-7);
    // And back: the quasi Julian date eraTaiutc gives.
    double b1 = 0, b2 = 0, jd1 = 0, jd2 = 0;
    ASSERT_LE(0, eraTaiutc(a1, a2, &b1, &b2));
    ASSERT_EQ(SUNDISK_OK, sundisk_time_to_jd_with(t, SUNDISK_UTC, SUNDISK_READ_MODERN, &jd1, &jd2));
    EXPECT_NEAR((b1 - jd1) + b2, jd2, 3e-12);
  }
}

// The classic reading is the functions without _with, bit for bit; the
// modern one agrees with it from 1972 on.
TEST(time_modern_test, the_classic_reading_is_unchanged) {
  const char *texts[] = {"1967-12-31T10:46:42.995Z", "1613-06-03T12:00Z", "1999.12.31_17:21:13.2386_UT",
                         "2016-12-31T23:59:60.5Z", "1955-03-01T12:00+05:30", "JD_2451545.0",
                         "2024-04-08T18:17:05.25Z", "1972-06-30T23:59:60.25Z"};
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    double old = 0;
    ASSERT_EQ(SUNDISK_OK, sundisk_parse_time(text, &old));
    const double classic = read(text, SUNDISK_READ_CLASSIC);
    EXPECT_EQ(0, std::memcmp(&old, &classic, sizeof old));
    const double modern = read(text, SUNDISK_READ_MODERN);
    if (old >= read("1972-01-01T00:00:10_TAI", 0) || std::strncmp(text, "JD", 2) == 0)
      EXPECT_EQ(0, std::memcmp(&old, &modern, sizeof old));
    else
      EXPECT_NE(old, modern);
  }
  double t = 0;
  char message[64];
  EXPECT_EQ(SUNDISK_BAD_OPTION, sundisk_parse_time_with("2024-01-01", 10, 2, &t, message, sizeof message));
  EXPECT_STREQ("unknown reading mode 2", message);
  EXPECT_EQ(-211087684800.0, t);
  char out[48] = "x";
  EXPECT_EQ(SUNDISK_BAD_OPTION, sundisk_format_iso_with(0.0, "UTC", 3, -1, out, sizeof out));
  EXPECT_STREQ("", out);
  EXPECT_EQ(SUNDISK_BAD_OPTION, sundisk_time_from_unix_with(0.0, 7, &t));
  EXPECT_EQ(-211087684800.0, t);
}

}  // namespace
