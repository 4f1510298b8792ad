// The fast paths of the precise models held to ERFA called at the instant
// itself, at scale: the site's precession-nutation interpolated between
// half-day nodes against eraC2i06a, vector by vector and field by field
// of the views, over 1960-2060 on the default table and 1600-2500 on the
// analytic Earth; and the same numbers whatever was computed before and
// in whichever thread.
#include <gtest/gtest.h>
#include <sundisk/sundisk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ephemeris/source.h"
#include "solar/constants.h"
#include "solar/observe.h"
#include "solar/site.h"

namespace {

using namespace sundisk;

constexpr double arcsec_per_deg = 3600.0;
constexpr double light_m_s = 299792458.0;
// What "unchanged" means for every number of a view.
constexpr double angle_bound_arcsec = 1e-6;
constexpr double distance_bound_m = 1e-3;
constexpr double velocity_bound_m_s = 1e-6;
// The interpolation's own bound (solar/site.h), as an angle: 2.4e-12 rad
// measured, held here with a margin for sites and dates not drawn.
constexpr double turning_bound_rad = 3e-12;

// Epoch time (TAI s from 1977) of a Julian date of TT.
double epoch_time(double jd_tt) { return (jd_tt - epoch_jd) * seconds_per_day - tt_minus_tai_s; }

struct span {
  const char *note;
  const char *source;  // nullptr: the default table
  double first_jd, last_jd;
};

const span spans[] = {
    {"1960-2060, the default table", nullptr, 2436934.5, 2473459.5},
    {"1600-2500, the analytic Earth", "builtin", 2305447.5, 2634166.5},
};

// Sites all over the ranges a site may take: most on the ground, some a
// good way up (the turning's error grows with the distance from the
// centre), a few at the poles and on the far meridians.
std::vector<sundisk_site> sites(std::mt19937_64 &random, int n) {
  std::uniform_real_distribution<double> lon(-360, 360), z(-1, 1), ground(-12000, 9000),
      up(0, SUNDISK_SITE_ALT_MAX_M);
  std::vector<sundisk_site> out = {{0, 90, 0}, {0, -90, 0}, {360, 0, 0}, {-360, 45, -12000},
                                   {180, 0, SUNDISK_SITE_ALT_MAX_M}};
  while (static_cast<int>(out.size()) < n) {
    const double alt = out.size() % 10 == 0 ? up(random) : ground(random);
    out.push_back({lon(random), std::asin(z(random)) * deg_per_rad, alt});
  }
  return out;
}

double length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

TEST(solar_speed_precision_test, the_site_vectors_against_eraC2i06a) {
  std::mt19937_64 random(1729);
  const std::vector<sundisk_site> all = sites(random, 1000);
  for (const span &s : spans) {
    SCOPED_TRACE(s.note);
    std::uniform_real_distribution<double> date(s.first_jd, s.last_jd);
    std::uniform_int_distribution<std::size_t> pick(0, all.size() - 1);
    double worst_rad = 0, worst_m = 0, worst_m_s = 0;
    for (int i = 0; i < 10000; ++i) {
      const double t = epoch_time(date(random));
      const sundisk_site &site = all[i < 1000 ? i : pick(random)];
      double fast_fixed[3], direct_fixed[3];
      const site_vectors fast = wgs84_site(t, site, fast_fixed);
      const site_vectors direct = wgs84_site_direct(t, site, direct_fixed);
      ASSERT_EQ(std::memcmp(fast_fixed, direct_fixed, sizeof fast_fixed), 0);
      const double dp[3] = {fast.pos[0] - direct.pos[0], fast.pos[1] - direct.pos[1],
                            fast.pos[2] - direct.pos[2]};
      const double dv[3] = {fast.vel[0] - direct.vel[0], fast.vel[1] - direct.vel[1],
                            fast.vel[2] - direct.vel[2]};
      worst_m = std::max(worst_m, length(dp));
      worst_m_s = std::max(worst_m_s, length(dv));
      if (length(direct.pos) > 1e6) worst_rad = std::max(worst_rad, length(dp) / length(direct.pos));
    }
    std::printf("%s: worst %.3g rad, %.3g m, %.3g m/s\n", s.note, worst_rad, worst_m, worst_m_s);
    EXPECT_LT(worst_rad, turning_bound_rad);
    EXPECT_LT(worst_m, distance_bound_m);
    EXPECT_LT(worst_m_s, velocity_bound_m_s);
  }
}

// How far two numbers of one field may lie apart, from its unit.
double field_bound(const sundisk_field &f, double value) {
  const std::string unit = f.unit;
  if (unit == "deg") return angle_bound_arcsec / arcsec_per_deg;
  if (unit == "arcsec") return angle_bound_arcsec;
  if (unit == "au") return distance_bound_m / metres_per_au;
  if (unit == "m") return distance_bound_m;
  if (unit == "m/s") return velocity_bound_m_s;
  if (unit == "s") return distance_bound_m / light_m_s;
  // The Carrington number carries L0 as a fraction of a turn; above 2048
  // its last bit is already 0.6 of the bound.
  return std::max(angle_bound_arcsec / (360 * arcsec_per_deg), 2 * std::abs(value) * 0x1p-52);
}

// Every field of the site's view in the iau and almanac models, as
// observe gives it, against the view from the same place computed with
// eraC2i06a at the instant (a state in the ICRF of that place; the
// Earth-fixed position, which such a state has not, against the site's).
TEST(solar_speed_precision_test, every_field_against_eraC2i06a) {
  const sundisk_field *fields = nullptr;
  const std::size_t field_count = sundisk_view_fields(&fields);
  std::mt19937_64 random(314159);
  const std::vector<sundisk_site> all = sites(random, 1000);
  for (const span &s : spans) {
    SCOPED_TRACE(s.note);
    std::unique_ptr<ephemeris::source> table;
    std::string message;
    ASSERT_EQ(ephemeris::open(s.source ? s.source : pleph_default_table(), table, message),
              SUNDISK_OK)
        << message;
    std::uniform_real_distribution<double> date(s.first_jd, s.last_jd);
    std::uniform_int_distribution<std::size_t> pick(0, all.size() - 1);
    std::vector<double> worst(field_count, 0.0);
    for (int i = 0; i < 10000 && !HasFatalFailure(); ++i) {
      const double t = epoch_time(date(random));
      const sundisk_site &site = all[i < 1000 ? i : pick(random)];
      double fixed[3];
      const site_vectors direct = wgs84_site_direct(t, site, fixed);
      for (const int model : {SUNDISK_MODEL_IAU, SUNDISK_MODEL_ALMANAC}) {
        const sundisk_options options{model, nominal_rsun_km};
        observation o;
        observer_where where;
        ASSERT_EQ(observe(*table, t, site, options, o, message, &where), SUNDISK_OK) << message;
        vantage at;
        at.what = vantage::kind::state;
        for (int k = 0; k < 3; ++k) {
          at.state[k] = (where.earth[k] + direct.pos[k]) / 1000.0;
          at.state[k + 3] = (where.earth[k + 3] + direct.vel[k]) / 1000.0;
        }
        sundisk_view v;
        ASSERT_EQ(observe_from(*table, t, at, options, v, message), SUNDISK_OK) << message;
        v.itrs_x_m = fixed[0];
        v.itrs_y_m = fixed[1];
        v.itrs_z_m = fixed[2];
        for (std::size_t k = 0; k < field_count; ++k) {
          double a, b;
          std::memcpy(&a, reinterpret_cast<const char *>(&o.site) + fields[k].offset, sizeof a);
          std::memcpy(&b, reinterpret_cast<const char *>(&v) + fields[k].offset, sizeof b);
          double d = std::abs(a - b);
          // L0 and the Stonyhurst longitude near their turn.
          if (std::string(fields[k].unit) == "deg") d = std::min(d, std::abs(d - 360));
          ASSERT_LE(d, field_bound(fields[k], b))
              << fields[k].name << " at t " << t << " site " << site.lon_deg << " "
              << site.lat_deg << " " << site.alt_m << " model " << model;
          worst[k] = std::max(worst[k], d / field_bound(fields[k], b));
        }
      }
    }
    std::printf("%s, worst of each field as a fraction of its bound:\n", s.note);
    for (std::size_t k = 0; k < field_count; ++k)
      std::printf("  %-14s %.3g\n", fields[k].name, worst[k]);
  }
}

// A series cut among threads, or read in another order, gives the same
// numbers to the bit: an instant's nodes do not depend on what the
// thread's cache held.
TEST(solar_speed_precision_test, the_same_numbers_in_any_order_and_thread) {
  const sundisk_site site{-118.0577, 34.2241, 1742};
  std::vector<double> times;
  for (int i = 0; i < 400; ++i) times.push_back(725736105.2386 + 3600.0 * 7.3 * i);
  auto run = [&](bool backwards, std::vector<site_vectors> &out) {
    out.assign(times.size(), site_vectors{});
    for (std::size_t k = 0; k < times.size(); ++k) {
      const std::size_t i = backwards ? times.size() - 1 - k : k;
      out[i] = wgs84_site(times[i], site);
    }
  };
  std::vector<site_vectors> forwards, backwards, other_thread, after_far;
  run(false, forwards);
  run(true, backwards);
  std::thread([&] { run(true, other_thread); }).join();
  for (int i = 0; i < 64; ++i) wgs84_site(-5e9 + 86400.0 * 3.7 * i, site);
  run(false, after_far);
  for (std::size_t i = 0; i < times.size(); ++i) {
    SCOPED_TRACE(times[i]);
    for (const auto *other : {&backwards, &other_thread, &after_far}) {
      EXPECT_EQ(std::memcmp(&forwards[i], &(*other)[i], sizeof forwards[i]), 0);
    }
  }
}

}  // namespace
