// The frames: names, round trips through icrf, the Earth and a site where
// each frame's definition places them, and the failures of the C face.
// tests/python/test_frames_sunpy.py holds each frame against sunpy.
#include <erfa.h>
#include <gtest/gtest.h>
#include <sundisk/sundisk.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "solar/constants.h"
#include "solar/frames.h"
#include "solar/observe.h"
#include "solar/site.h"
#include "tests/table_handle.h"

namespace {

using namespace sundisk;

constexpr double light_km_s = 299792.458;
// 2019-09-09T18:40:00 UTC and 2003-11-20T12:00:00 UTC as epoch times.
constexpr double instants[] = {1347129637.0, 848404832.0};

double jd_tt(double t) { return epoch_jd + (t + tt_minus_tai_s) / seconds_per_day; }
// The table's argument in the iau and almanac models, by ERFA's own series.
double jd_tdb(double t) { return jd_tt(t) + eraDtdb(jd_tt(t), 0, 0, 0, 0, 0) / seconds_per_day; }

// A body relative to another from the table, km and km/s, at TT (or TDB).
void state_of(sundisk_table *table, int target, int centre, double t, double out[6],
              bool tdb = false) {
  char message[256];
  ASSERT_EQ(sundisk_table_state(table, target, centre, 1, tdb ? jd_tdb(t) : jd_tt(t), out, message,
                                sizeof message),
            0)
      << message;
}

frame_epoch epoch_at(sundisk_table *table, double t, int model, bool tdb = false) {
  double e[6];
  state_of(table, SUNDISK_EARTH, SUNDISK_SUN, t, e, tdb);
  frame_epoch epoch{};
  epoch.t = t;
  for (int k = 0; k < 3; ++k) {
    epoch.earth_m[k] = e[k] * 1000;
    epoch.earth_m_s[k] = e[k + 3] * 1000;
  }
  epoch.model = model;
  epoch.rsun_km = SUNDISK_NOMINAL_RSUN_KM;
  return epoch;
}

double distance(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}
double size_of(const double a[3]) {
  const double zero[3] = {0, 0, 0};
  return distance(a, zero);
}

frame_state convert_ok(int from, int to, const frame_state &in, const frame_epoch &epoch,
                       bool has_velocity = true) {
  frame_state out{};
  std::string message;
  EXPECT_EQ(convert_state(from, to, in, has_velocity, epoch, out, message), SUNDISK_OK) << message;
  return out;
}

double angle_diff_deg(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

TEST(frames_test, names_in_any_case_and_back) {
  const struct {
    const char *name;
    int status, frame;
  } cases[] = {
      {"icrf", SUNDISK_OK, SUNDISK_FRAME_ICRF},
      {"HGS", SUNDISK_OK, SUNDISK_FRAME_HGS},
      {"Hgc", SUNDISK_OK, SUNDISK_FRAME_HGC},
      {"heeq", SUNDISK_OK, SUNDISK_FRAME_HEEQ},
      {"hci", SUNDISK_OK, SUNDISK_FRAME_HCI},
      {"HAE", SUNDISK_OK, SUNDISK_FRAME_HAE},
      {"hee", SUNDISK_OK, SUNDISK_FRAME_HEE},
      {"gei", SUNDISK_OK, SUNDISK_FRAME_GEI},
      {"gcrs", SUNDISK_OK, SUNDISK_FRAME_GCRS},
      {"ITRS", SUNDISK_OK, SUNDISK_FRAME_ITRS},
      {"", SUNDISK_BAD_OPTION, -7},
      {"hg", SUNDISK_BAD_OPTION, -7},
      {"hgs ", SUNDISK_BAD_OPTION, -7},
      {"hcrs", SUNDISK_BAD_OPTION, -7},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int frame = -7;
    EXPECT_EQ(sundisk_frame_from_name(c.name, &frame), c.status);
    EXPECT_EQ(frame, c.frame);
  }
  for (int f = 0; f < SUNDISK_FRAME_COUNT; ++f) {
    int back = -1;
    ASSERT_NE(sundisk_frame_name(f), nullptr);
    EXPECT_EQ(sundisk_frame_from_name(sundisk_frame_name(f), &back), SUNDISK_OK);
    EXPECT_EQ(back, f);
  }
  EXPECT_EQ(sundisk_frame_name(-1), nullptr);
  EXPECT_EQ(sundisk_frame_name(SUNDISK_FRAME_COUNT), nullptr);
  int frame = 3;
  EXPECT_EQ(sundisk_frame_from_name(nullptr, &frame), SUNDISK_NULL_ARGUMENT);
  EXPECT_EQ(sundisk_frame_from_name("hgs", nullptr), SUNDISK_NULL_ARGUMENT);
  EXPECT_EQ(frame, 3);
}

// icrf to every frame and back, and every frame to icrf and back, for
// random states about the Sun (0.1 to 5 au) and about the Earth (LEO to
// beyond GEO), in every model.
TEST(frames_test, round_trips_through_icrf) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  table_handle table;
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> unit(-1, 1);
  double worst_pos = 0, worst_vel = 0;
  for (const double t : instants)
    for (const int model : {SUNDISK_MODEL_CLASSIC, SUNDISK_MODEL_IAU, SUNDISK_MODEL_ALMANAC}) {
      const frame_epoch epoch = epoch_at(table.t, t, model);
      for (int f = 0; f < SUNDISK_FRAME_COUNT; ++f)
        for (int n = 0; n < 200; ++n) {
          const bool about_earth = n % 2;
          const double r = about_earth ? 6578 + 40000 * (unit(rng) + 1) / 2
                                       : (0.1 + 4.9 * (unit(rng) + 1) / 2) * 1.495978707e8;
          const double speed = about_earth ? 10 : 100;
          frame_state s{};
          double u[3] = {unit(rng), unit(rng), unit(rng)};
          const double m = size_of(u);
          for (int k = 0; k < 3; ++k) {
            s.pos[k] = r * u[k] / m + (about_earth ? epoch.earth_m[k] / 1000 : 0);
            s.vel[k] = speed * unit(rng);
          }
          SCOPED_TRACE(std::string(frame_name(f)) + " " + model_name(model));
          const frame_state there = convert_ok(SUNDISK_FRAME_ICRF, f, s, epoch);
          const frame_state back = convert_ok(f, SUNDISK_FRAME_ICRF, there, epoch);
          const double dp = distance(back.pos, s.pos) / size_of(s.pos);
          const double dv = distance(back.vel, s.vel) / size_of(s.vel);
          worst_pos = std::max(worst_pos, dp);
          worst_vel = std::max(worst_vel, dv);
          EXPECT_LT(dp, 1e-9);
          EXPECT_LT(dv, 1e-9);
          // And from the frame: the state there is a state of the frame.
          const frame_state again = convert_ok(SUNDISK_FRAME_ICRF, f, back, epoch);
          if (frame_is_spherical(f)) {
            EXPECT_LT(angle_diff_deg(again.pos[0], there.pos[0]), 1e-9);
            EXPECT_NEAR(again.pos[1], there.pos[1], 1e-9);
            EXPECT_NEAR(again.pos[2], there.pos[2], 1e-9 * there.pos[2]);
          } else {
            EXPECT_LT(distance(again.pos, there.pos), 1e-9 * size_of(there.pos));
          }
          EXPECT_LT(distance(again.vel, there.vel), 1e-9 * size_of(there.vel));
        }
    }
  std::printf("worst round trip: position %.3g, velocity %.3g (relative)\n", worst_pos, worst_vel);
}

// The Earth where each frame's definition puts it, with the frame's
// turning in the velocity: the frames that follow the Earth see it move
// only along their x (hee) or their xz plane (hgs, heeq).
TEST(frames_test, the_earth_where_each_frame_puts_it) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  table_handle table;
  for (const double t : instants) {
    const frame_epoch epoch = epoch_at(table.t, t, SUNDISK_MODEL_CLASSIC);
    frame_state earth{};
    for (int k = 0; k < 3; ++k) {
      earth.pos[k] = epoch.earth_m[k] / 1000;
      earth.vel[k] = epoch.earth_m_s[k] / 1000;
    }
    const double d = size_of(earth.pos);
    const double radial =
        (earth.pos[0] * earth.vel[0] + earth.pos[1] * earth.vel[1] + earth.pos[2] * earth.vel[2]) /
        d;
    sundisk_view view{};
    char message[256];
    const sundisk_options classic{SUNDISK_MODEL_CLASSIC, 0};
    ASSERT_EQ(sundisk_observe_with(table.t, t, nullptr, &classic, &view, nullptr, message,
                                   sizeof message),
              0)
        << message;

    const frame_state heeq = convert_ok(SUNDISK_FRAME_ICRF, SUNDISK_FRAME_HEEQ, earth, epoch);
    EXPECT_GT(heeq.pos[0], 0);
    EXPECT_NEAR(heeq.pos[1], 0, 1e-6);
    EXPECT_NEAR(heeq.pos[2], d * std::sin(view.b0_deg * rad_per_deg), 1e-6);
    EXPECT_NEAR(heeq.vel[1], 0, 1e-9);
    const frame_state hgs = convert_ok(SUNDISK_FRAME_ICRF, SUNDISK_FRAME_HGS, earth, epoch);
    EXPECT_NEAR(hgs.pos[0], 0, 1e-12);
    EXPECT_NEAR(hgs.pos[1], view.b0_deg, 1e-12);
    EXPECT_NEAR(hgs.pos[2], view.dist_au * metres_per_au / 1000, 1e-6);
    EXPECT_NEAR(hgs.vel[1], 0, 1e-9);
    EXPECT_NEAR((heeq.pos[0] * hgs.vel[0] + heeq.pos[2] * hgs.vel[2]) / d, radial, 1e-12);
    EXPECT_NEAR(radial * 1000, view.vr_m_s, 1e-6);

    const frame_state hee = convert_ok(SUNDISK_FRAME_ICRF, SUNDISK_FRAME_HEE, earth, epoch);
    EXPECT_NEAR(hee.pos[0], d, 1e-6);
    EXPECT_NEAR(hee.pos[1], 0, 1e-6);
    EXPECT_NEAR(hee.pos[2], 0, 1e-6);
    EXPECT_NEAR(hee.vel[0], radial, 1e-9);
    EXPECT_NEAR(hee.vel[1], 0, 1e-9);
    EXPECT_NEAR(hee.vel[2], 0, 1e-9);

    for (const int f : {SUNDISK_FRAME_GEI, SUNDISK_FRAME_GCRS, SUNDISK_FRAME_ITRS}) {
      SCOPED_TRACE(frame_name(f));
      const frame_state geo = convert_ok(SUNDISK_FRAME_ICRF, f, earth, epoch);
      const double zero[3] = {0, 0, 0};
      EXPECT_LT(distance(geo.pos, zero), 1e-9);
      EXPECT_LT(distance(geo.vel, zero), 1e-12);
    }

    // The classic Carrington frame is the classic L0's: geometric, 84.1 deg.
    // The view reckons its meridian from a Julian date, good to 5e-10 day.
    const frame_state hgc = convert_ok(SUNDISK_FRAME_ICRF, SUNDISK_FRAME_HGC, earth, epoch);
    EXPECT_LT(angle_diff_deg(hgc.pos[0], view.l0_deg), 1e-8);
    EXPECT_NEAR(hgc.pos[1], view.b0_deg, 1e-12);
  }
}

// The iau Carrington frame is sunpy's: the meridian seen across the light
// time from the nearest surface point.  The iau L0 also takes the Sun's
// centre where the light left it; the point so displaced has the L0 in
// hgc, and the Earth itself differs from it by that displacement.
TEST(frames_test, the_iau_carrington_longitude_of_the_earth_is_l0) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  table_handle table;
  for (const int model : {SUNDISK_MODEL_IAU, SUNDISK_MODEL_ALMANAC})
    for (const double t : instants) {
      SCOPED_TRACE(model_name(model));
      frame_epoch epoch = epoch_at(table.t, t, model, true);
      double sun[6];
      state_of(table.t, SUNDISK_SUN, SUNDISK_SOLAR_SYSTEM_BARYCENTRE, t, sun, true);
      sundisk_view view{};
      char message[256];
      const sundisk_options iau{SUNDISK_MODEL_IAU, 0};
      ASSERT_EQ(
          sundisk_observe_with(table.t, t, nullptr, &iau, &view, nullptr, message, sizeof message),
          0)
          << message;
      frame_state earth{}, retarded{};
      for (int k = 0; k < 3; ++k) earth.pos[k] = epoch.earth_m[k] / 1000;
      const double d = size_of(earth.pos);
      const double light_s = (d - SUNDISK_NOMINAL_RSUN_KM) / light_km_s;
      EXPECT_NEAR(light_s, view.light_time_s, 1e-9);
      for (int k = 0; k < 3; ++k) retarded.pos[k] = earth.pos[k] + sun[k + 3] * light_s;

      const frame_state own =
          convert_ok(SUNDISK_FRAME_ICRF, SUNDISK_FRAME_HGC, earth, epoch, false);
      const double bound_deg = size_of(sun + 3) * light_s / d * deg_per_rad;
      EXPECT_LT(angle_diff_deg(own.pos[0], view.l0_deg), bound_deg + 1e-8);
      EXPECT_GT(bound_deg, 1e-6);  // why the displaced point is the one that matches
      epoch.hgc_observer_km = d;   // the Earth's light time for the displaced point
      const frame_state seen =
          convert_ok(SUNDISK_FRAME_ICRF, SUNDISK_FRAME_HGC, retarded, epoch, false);
      // The frame turns with TT days, as sunpy's does; L0 with TDB days,
      // as the IAU defines W: they differ by the meridian's turn in TDB - TT.
      const double tdb_turn_deg =
          std::fabs(jd_tdb(t) - jd_tt(t)) * 14.1844;
      EXPECT_NEAR(angle_diff_deg(seen.pos[0], view.l0_deg), tdb_turn_deg, 1e-8);
      EXPECT_GT(tdb_turn_deg, 1e-7);
      EXPECT_NEAR(seen.pos[1], view.b0_deg, 1e-9);
      EXPECT_TRUE(std::isnan(seen.vel[0]) && std::isnan(seen.vel[1]) && std::isnan(seen.vel[2]));
    }
}

// A site placed by the iau model (WGS84, ERA with UT1 = UTC) stands still
// at its WGS84 position in itrs.
TEST(frames_test, a_site_stands_still_in_itrs) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  table_handle table;
  const sundisk_site sites[] = {
      {-118.0577, 34.2241, 1742}, {104.1, -25.5, 0}, {0, 89.9, 5000}, {-75.0, 0.0, 35786e3}};
  for (const double t : instants)
    for (const auto &site : sites) {
      SCOPED_TRACE(site.lat_deg);
      const frame_epoch epoch = epoch_at(table.t, t, SUNDISK_MODEL_IAU);
      const site_vectors v = wgs84_site(t, site);
      frame_state s{};
      for (int k = 0; k < 3; ++k) {
        s.pos[k] = (epoch.earth_m[k] + v.pos[k]) / 1000;
        s.vel[k] = (epoch.earth_m_s[k] + v.vel[k]) / 1000;
      }
      const frame_state itrs = convert_ok(SUNDISK_FRAME_ICRF, SUNDISK_FRAME_ITRS, s, epoch);
      double fixed_m[3];
      site_itrs(site, fixed_m);
      const double fixed_km[3] = {fixed_m[0] / 1000, fixed_m[1] / 1000, fixed_m[2] / 1000};
      EXPECT_LT(distance(itrs.pos, fixed_km), 1e-6);  // 1 mm
      // wgs84_site leaves out the turning of precession and nutation, some
      // 1e-11 rad/s: 0.4 mm/s at the geostationary orbit.
      const double still[3] = {0, 0, 0};
      EXPECT_LT(distance(itrs.vel, still), 1e-6);
      const frame_state gcrs = convert_ok(SUNDISK_FRAME_ICRF, SUNDISK_FRAME_GCRS, s, epoch);
      const double site_km[3] = {v.pos[0] / 1000, v.pos[1] / 1000, v.pos[2] / 1000};
      EXPECT_LT(distance(gcrs.pos, site_km), 1e-6);
    }
}

// The axes of hci and hae, from their definitions: the ecliptic pole of
// J2000 (z of hae) lies in hci's yz plane toward +y; the Sun's pole is
// hci's z and hgs's.
TEST(frames_test, the_poles_where_the_definitions_put_them) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  table_handle table;
  const frame_epoch epoch = epoch_at(table.t, instants[0], SUNDISK_MODEL_IAU);
  const frame_state ecliptic_pole{{0, 0, 1e8}, {0, 0, 0}};
  const frame_state in_hci = convert_ok(SUNDISK_FRAME_HAE, SUNDISK_FRAME_HCI, ecliptic_pole, epoch);
  EXPECT_NEAR(in_hci.pos[0], 0, 1e-7);
  EXPECT_GT(in_hci.pos[1], 0);
  // The Sun's equator is tilted 7.25 deg to the ecliptic.
  EXPECT_NEAR(std::acos(in_hci.pos[2] / 1e8) * deg_per_rad, 7.25, 0.01);
  const frame_state solar_pole{{solar_e3[0] * 1e8, solar_e3[1] * 1e8, solar_e3[2] * 1e8},
                               {0, 0, 0}};
  for (const int f : {SUNDISK_FRAME_HCI, SUNDISK_FRAME_HEEQ}) {
    const frame_state p = convert_ok(SUNDISK_FRAME_ICRF, f, solar_pole, epoch);
    EXPECT_NEAR(p.pos[0], 0, 1e-7);
    EXPECT_NEAR(p.pos[1], 0, 1e-7);
  }
  // gei differs from the ICRS axes (gcrs) by the frame bias, 23 mas.
  const frame_state x{
      {epoch.earth_m[0] / 1000 + 1e5, epoch.earth_m[1] / 1000, epoch.earth_m[2] / 1000}, {0, 0, 0}};
  const frame_state gei = convert_ok(SUNDISK_FRAME_ICRF, SUNDISK_FRAME_GEI, x, epoch);
  const double bias_mas = std::hypot(gei.pos[1], gei.pos[2]) / 1e5 * deg_per_rad * 3.6e6;
  EXPECT_NEAR(bias_mas, 22.1, 0.1);  // hypot(d alpha0, xi0)
}

TEST(frames_test, without_a_velocity_the_velocity_is_nan) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  table_handle table;
  const double in[6] = {10, 20, 1.5e8, NAN, NAN, NAN};
  double out[6], with[6];
  const double in_with_velocity[6] = {10, 20, 1.5e8, 1, 2, 3};
  char message[64];
  const sundisk_options iau{SUNDISK_MODEL_IAU, 0};
  ASSERT_EQ(sundisk_frame_convert(table.t, instants[0], SUNDISK_FRAME_HGC, in, 0, SUNDISK_FRAME_HEE,
                                  &iau, out, message, sizeof message),
            SUNDISK_OK);
  ASSERT_EQ(sundisk_frame_convert(table.t, instants[0], SUNDISK_FRAME_HGC, in_with_velocity, 1,
                                  SUNDISK_FRAME_HEE, &iau, with, message, sizeof message),
            SUNDISK_OK);
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(out[k], with[k]);
    EXPECT_TRUE(std::isnan(out[k + 3]));
    EXPECT_TRUE(std::isfinite(with[k + 3]));
  }
  EXPECT_STREQ(message, "");
  // The output may be the input.
  double same[6] = {10, 20, 1.5e8, 1, 2, 3};
  ASSERT_EQ(sundisk_frame_convert(table.t, instants[0], SUNDISK_FRAME_HGC, same, 1,
                                  SUNDISK_FRAME_HEE, &iau, same, message, sizeof message),
            SUNDISK_OK);
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(same[k], with[k]);
  // The table's Earth and the Earth given give the same.
  double earth[6], given[6];
  hc_earth_ephem(earth, pleph_default_table(), jd_tt(instants[0]));
  ASSERT_EQ(sundisk_frame_convert_earth(instants[0], earth, SUNDISK_FRAME_HGC, in_with_velocity, 1,
                                        SUNDISK_FRAME_HEE, &iau, given, message, sizeof message),
            SUNDISK_OK);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(given[k], with[k], 1e-9 * (k < 3 ? 1.5e8 : 1));
}

TEST(frames_test, failures_give_the_message_and_zeros) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  table_handle table;
  const double far_t = 1e12;  // some 31,700 years on: outside every table
  char reader[256];
  double scratch[6];
  ASSERT_NE(sundisk_table_state(table.t, SUNDISK_EARTH, SUNDISK_SUN, 1, jd_tt(far_t), scratch,
                                reader, sizeof reader),
            0);
  const sundisk_options bad_model{7, 0};
  const double ok[6] = {1e8, 2e7, 3e7, 1, 2, 3};
  const double nan_x[6] = {NAN, 2e7, 3e7, 1, 2, 3};
  const double nan_v[6] = {1e8, 2e7, 3e7, 1, INFINITY, 3};
  const double high[6] = {10, 95, 1e8, 0, 0, 0};
  const double below[6] = {10, 5, -1, 0, 0, 0};
  const struct {
    const char *note;
    bool table;
    double t;
    int from;
    const double *in;
    int has_velocity, to;
    const sundisk_options *options;
    bool out;
    int status;
    std::string message;
  } cases[] = {
      {"no table", false, instants[0], 0, ok, 1, 1, nullptr, true, SUNDISK_NULL_ARGUMENT,
       "no ephemeris table"},
      {"no input", true, instants[0], 0, nullptr, 1, 1, nullptr, true, SUNDISK_NULL_ARGUMENT,
       "no input state"},
      {"no output", true, instants[0], 0, ok, 1, 1, nullptr, false, SUNDISK_NULL_ARGUMENT,
       "no output state"},
      {"unknown from", true, instants[0], -1, ok, 1, 1, nullptr, true, SUNDISK_BAD_OPTION,
       "unknown frame -1"},
      {"unknown to", true, instants[0], 0, ok, 1, SUNDISK_FRAME_COUNT, nullptr, true,
       SUNDISK_BAD_OPTION, "unknown frame 10"},
      {"unknown frame at any instant", true, far_t, 0, ok, 1, 42, nullptr, true, SUNDISK_BAD_OPTION,
       "unknown frame 42"},
      {"unknown model", true, instants[0], 0, ok, 1, 1, &bad_model, true, SUNDISK_BAD_OPTION,
       "unknown model 7"},
      {"position not finite", true, instants[0], SUNDISK_FRAME_HAE, nan_x, 1, 1, nullptr, true,
       SUNDISK_BAD_SITE, "the hae state's x is not finite"},
      {"velocity not finite", true, instants[0], SUNDISK_FRAME_HEE, nan_v, 1, 1, nullptr, true,
       SUNDISK_BAD_SITE, "the hee state's vy is not finite"},
      {"velocity not read", true, instants[0], SUNDISK_FRAME_HEE, nan_v, 0, 1, nullptr, true,
       SUNDISK_OK, ""},
      {"latitude", true, instants[0], SUNDISK_FRAME_HGS, high, 1, 0, nullptr, true,
       SUNDISK_BAD_SITE, "the hgs state's latitude 95 is outside -90 to 90 degrees"},
      {"distance", true, instants[0], SUNDISK_FRAME_HGC, below, 1, 0, nullptr, true,
       SUNDISK_BAD_SITE, "the hgc state's distance -1 km is negative"},
      {"instant not finite", true, NAN, 0, ok, 1, 1, nullptr, true, SUNDISK_BAD_TIME,
       "the instant is not finite"},
      {"outside the table", true, far_t, 0, ok, 1, 1, nullptr, true, SUNDISK_OUTSIDE_TABLE, reader},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    double out[6] = {9, 9, 9, 9, 9, 9};
    char message[128];
    std::memset(message, 'x', sizeof message);
    EXPECT_EQ(
        sundisk_frame_convert(c.table ? table.t : nullptr, c.t, c.from, c.in, c.has_velocity, c.to,
                              c.options, c.out ? out : nullptr, message, sizeof message),
        c.status);
    EXPECT_EQ(message, c.message.substr(0, sizeof message - 1));
    if (c.status != SUNDISK_OK) {
      for (const double x : out) EXPECT_EQ(x, c.out ? 0 : 9);
    }
  }
  // A short buffer holds the start of the message.
  double out[6];
  char small[8];
  EXPECT_EQ(
      sundisk_frame_convert(table.t, instants[0], 42, ok, 1, 0, nullptr, out, small, sizeof small),
      SUNDISK_BAD_OPTION);
  EXPECT_STREQ(small, "unknown");
  // With the Earth given.
  const double at_sun[6] = {0, 0, 0, 0, 0, 0};
  char message[128];
  EXPECT_EQ(sundisk_frame_convert_earth(instants[0], nullptr, 0, ok, 1, 1, nullptr, out, message,
                                        sizeof message),
            SUNDISK_NULL_ARGUMENT);
  EXPECT_STREQ(message, "no Earth state");
  EXPECT_EQ(sundisk_frame_convert_earth(instants[0], at_sun, 0, ok, 1, 1, nullptr, out, message,
                                        sizeof message),
            SUNDISK_BAD_OPTION);
  EXPECT_STREQ(message, "the Earth lies at the Sun's centre");
  for (const double x : out) EXPECT_EQ(x, 0);
}

}  // namespace
