// The analytic Earth read through its fitted series: against eraEpv00 and
// eraNut00b called at the date itself over the whole span 1600-2500, at
// the joins of its intervals, and the same numbers whatever was read
// before or by another source.
#include <erfa.h>
#include <gtest/gtest.h>
#include <sundisk/common.h>
#include <sundisk/ephemeris.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ephemeris/builtin.h"

namespace {

using namespace sundisk::ephemeris;

constexpr double metres_per_au = 149597870700.0;
constexpr double mps_per_au_per_day = metres_per_au / 86400.0;
// The bounds the fit is held to (ephemeris/builtin.h).
constexpr double position_bound_m = 1.0;
constexpr double velocity_bound_m_s = 1e-6;
constexpr double nutation_bound_rad = 1e-12;

struct worst {
  double position_m = 0, velocity_m_s = 0, nutation_rad = 0;
};

// The fitted states of one date against ERFA's, the worst of each kind
// folded into w.
void compare(analytic_earth &earth, double jd, worst &w) {
  std::string message;
  solar_states s;
  ASSERT_EQ(earth.solar_states_at(jd, s, message), SUNDISK_OK) << message;
  double pvh[2][3], pvb[2][3], dpsi, deps;
  eraEpv00(2451545.0, jd - 2451545.0, pvh, pvb);
  eraNut00b(2451545.0, jd - 2451545.0, &dpsi, &deps);
  for (int k = 0; k < 3; ++k) {
    const double sun[2] = {pvb[0][k] - pvh[0][k], pvb[1][k] - pvh[1][k]};
    const double earth_from_sun[2] = {pvb[0][k] - sun[0], pvb[1][k] - sun[1]};
    w.position_m = std::max({w.position_m,
                             std::abs(s.earth_from_sun[k] - earth_from_sun[0]) * metres_per_au,
                             std::abs(s.sun_from_barycentre[k] - sun[0]) * metres_per_au});
    w.velocity_m_s =
        std::max({w.velocity_m_s,
                  std::abs(s.earth_from_sun[k + 3] - earth_from_sun[1]) * mps_per_au_per_day,
                  std::abs(s.sun_from_barycentre[k + 3] - sun[1]) * mps_per_au_per_day});
  }
  ASSERT_TRUE(s.have_nutations);
  w.nutation_rad = std::max({w.nutation_rad, std::abs(s.dpsi - dpsi), std::abs(s.deps - deps)});
}

void expect_within_bounds(const worst &w, const char *what) {
  std::printf("%s: worst %.3g m, %.3g m/s, %.3g rad\n", what, w.position_m, w.velocity_m_s,
              w.nutation_rad);
  EXPECT_LT(w.position_m, position_bound_m) << what;
  EXPECT_LT(w.velocity_m_s, velocity_bound_m_s) << what;
  EXPECT_LT(w.nutation_rad, nutation_bound_rad) << what;
}

TEST(reader_builtin_fit_test, random_dates_over_the_whole_span) {
  analytic_earth earth;
  std::mt19937_64 random(20240521);
  std::uniform_real_distribution<double> date(builtin_first_jd, builtin_last_jd);
  worst w;
  for (int i = 0; i < 10000 && !HasFatalFailure(); ++i) compare(earth, date(random), w);
  expect_within_bounds(w, "10000 random dates 1600-2500");
}

// Where two intervals meet, and where a series of one day's step meets
// them: the ends of the nodes' range, where a fit errs most.
TEST(reader_builtin_fit_test, the_joins_of_intervals_and_the_span_ends) {
  analytic_earth earth;
  std::mt19937_64 random(7);
  const auto intervals = static_cast<int>((builtin_last_jd - builtin_first_jd) / 16.0);
  std::uniform_int_distribution<int> pick(1, intervals);
  worst w;
  const double offsets[] = {-1e-3, -1e-9, 0.0, 1e-9, 1e-3, 0.5};
  for (int i = 0; i < 500 && !HasFatalFailure(); ++i) {
    const double join = builtin_first_jd + 16.0 * pick(random);
    for (const double d : offsets) compare(earth, join + d, w);
  }
  for (const double jd : {builtin_first_jd, builtin_first_jd + 1e-6, builtin_last_jd - 1e-6,
                          builtin_last_jd, builtin_last_jd - 16.0})
    compare(earth, jd, w);
  expect_within_bounds(w, "3000 dates at joins, 5 at the ends");
}

// A date's numbers depend on the date alone: first read, read again after
// the slots have moved on, read by a second source and by a duplicate.
TEST(reader_builtin_fit_test, the_same_numbers_whatever_was_read_before) {
  const double dates[] = {2451545.0, 2451545.0 + 16.0 * 4, 2305447.5 + 3.3, 2634166.5,
                          2451560.123456789};
  analytic_earth first, second;
  std::unique_ptr<source> copy;
  std::string message;
  ASSERT_EQ(first.duplicate(copy, message), SUNDISK_OK);
  std::vector<solar_states> before;
  for (const double jd : dates) {
    solar_states s;
    ASSERT_EQ(first.solar_states_at(jd, s, message), SUNDISK_OK);
    before.push_back(s);
  }
  // Fill every slot with other intervals, in both directions.
  for (int i = 0; i < 40; ++i) {
    solar_states s;
    ASSERT_EQ(first.solar_states_at(2400000.5 + 16.0 * i, s, message), SUNDISK_OK);
  }
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t k = 0; k < std::size(dates); ++k) {
      const std::size_t i = pass ? std::size(dates) - 1 - k : k;
      source *sources[] = {&first, &second, copy.get()};
      for (source *src : sources) {
        solar_states s;
        ASSERT_EQ(src->solar_states_at(dates[i], s, message), SUNDISK_OK);
        EXPECT_EQ(std::memcmp(&s.earth_from_sun, &before[i].earth_from_sun,
                              sizeof s.earth_from_sun),
                  0)
            << "jd " << dates[i];
        EXPECT_EQ(std::memcmp(&s.sun_from_barycentre, &before[i].sun_from_barycentre,
                              sizeof s.sun_from_barycentre),
                  0)
            << "jd " << dates[i];
        EXPECT_EQ(s.dpsi, before[i].dpsi);
        EXPECT_EQ(s.deps, before[i].deps);
        // The Earth from the Sun by state() is the solar states' to the bit.
        double out[6];
        ASSERT_EQ(src->state(3, 11, false, dates[i], out, message), SUNDISK_OK);
        EXPECT_EQ(std::memcmp(out, s.earth_from_sun.data(), sizeof out), 0) << "jd " << dates[i];
      }
    }
}

// The span and its messages are those of eraEpv00 called directly.
TEST(reader_builtin_fit_test, outside_the_span) {
  const struct {
    double jd;
    int status;
    const char *message;
  } cases[] = {
      {builtin_first_jd, SUNDISK_OK, ""},
      {builtin_last_jd, SUNDISK_OK, ""},
      {builtin_first_jd - 1e-6, SUNDISK_OUTSIDE_TABLE,
       "Requested JED not within ephemeris limits:\n2305447.499999 < 2305447.500000 || > "
       "2634166.500000"},
      {builtin_last_jd + 16.0, SUNDISK_OUTSIDE_TABLE,
       "Requested JED not within ephemeris limits:\n2634182.500000 < 2305447.500000 || > "
       "2634166.500000"},
      {std::nan(""), SUNDISK_OUTSIDE_TABLE,
       "Requested JED not within ephemeris limits:\nnan < 2305447.500000 || > 2634166.500000"},
  };
  analytic_earth earth;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.jd);
    std::string message;
    solar_states s;
    s.dpsi = 1;
    EXPECT_EQ(earth.solar_states_at(c.jd, s, message), c.status);
    EXPECT_EQ(message, c.message);
    if (c.status != SUNDISK_OK) {
      EXPECT_EQ(s.dpsi, 0);
      EXPECT_FALSE(s.have_nutations);
      EXPECT_EQ(s.earth_from_sun[0], 0);
    }
  }
}

}  // namespace
