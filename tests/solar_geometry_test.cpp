// Geometry of the disk centre: the solar frame, one view, the site model.
#include <cmath>

#include <gtest/gtest.h>

#include "solar/constants.h"
#include "solar/disk.h"
#include <sundisk/time.h>

namespace {

using namespace sundisk;

// Positions handed to sun_disk_centre are in metres: a unit vector times this gives dist_au = 1.
constexpr double au = metres_per_au;

void scaled(const double *unit, double k, double *out) {
  for (int i = 0; i < 3; ++i) out[i] = unit[i] * k;
}

TEST(report_geometry_test, solar_frame_is_orthonormal_and_right_handed) {
  const double *e[3] = {solar_e1, solar_e2, solar_e3};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double d = e[i][0] * e[j][0] + e[i][1] * e[j][1] + e[i][2] * e[j][2];
      // The nine dot products cover both rules at once: 1 on the diagonal for unit length, 0 off
      // it for right angles. They can't tell a mirrored frame from a proper one, which is why the
      // cross product below is needed.
      EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-15) << i << "," << j;
    }
  // e2 = e3 x e1
  EXPECT_NEAR(solar_e3[1] * solar_e1[2] - solar_e3[2] * solar_e1[1], solar_e2[0], 1e-15);
  EXPECT_NEAR(solar_e3[2] * solar_e1[0] - solar_e3[0] * solar_e1[2], solar_e2[1], 1e-15);
  EXPECT_NEAR(solar_e3[0] * solar_e1[1] - solar_e3[1] * solar_e1[0], solar_e2[2], 1e-15);
}

struct velocity_case {
  const char *note;
  const double *r_dir;  // viewpoint direction from the Sun
  const double *v_dir;  // velocity direction
  double speed;
  double vr, vn, vw;
};

TEST(report_row_test, velocity_resolves_into_radial_north_west) {
  const double minus_e3[3] = {-solar_e3[0], -solar_e3[1], -solar_e3[2]};
  // Both viewpoints lie in the equatorial plane, so b0 is 0 and north is e3. West is e3 x r: that
  // is e2 seen from e1, but -e1 seen from e2, hence -700 in the last case.
  const velocity_case cases[] = {
      {"moving away along r", solar_e1, solar_e1, 30000, 30000, 0, 0},
      {"moving toward the Sun", solar_e2, solar_e2, -20000, -20000, 0, 0},
      {"along e3 in the equatorial plane: all north", solar_e1, solar_e3, 500, 0, 500, 0},
      {"along -e3: all south", solar_e2, minus_e3, 500, 0, -500, 0},
      {"along e2 seen from e1: toward increasing longitude", solar_e1, solar_e2, 700, 0, 0, 700},
      {"along e1 seen from e2: decreasing longitude", solar_e2, solar_e1, 700, 0, 0, -700},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    double r[3], v[3]; sundisk_view row;
    scaled(c.r_dir, au, r);
    scaled(c.v_dir, c.speed, v);
    // The rough rotation number and the meridian bear on the longitude alone, which this test
    // leaves unchecked, so round values do.
    row = sun_disk_centre(r, v, 2000.0, 0.0);
    EXPECT_NEAR(row.dist_au, 1.0, 1e-15);
    EXPECT_NEAR(row.b0_deg, 0.0, 1e-12);
    EXPECT_NEAR(row.vr_m_s, c.vr, 1e-9);
    EXPECT_NEAR(row.vn_m_s, c.vn, 1e-9);
    EXPECT_NEAR(row.vw_m_s, c.vw, 1e-9);
  }
}

TEST(report_row_test, latitude_of_a_viewpoint_above_the_solar_equator) {
  // 30 degrees north of e1 in the e1-e3 plane.
  const double b = 30.0 * rad_per_deg;
  double r[3], v[3] = {0, 0, 0}; sundisk_view row;
  // Since cos² + sin² = 1 the vector is exactly 2 au long, and its e3 part over its length is sin
  // 30°, which gives the expected latitude.
  for (int i = 0; i < 3; ++i) r[i] = 2 * au * (std::cos(b) * solar_e1[i] + std::sin(b) * solar_e3[i]);
  row = sun_disk_centre(r, v, 2000.0, 0.0);
  EXPECT_NEAR(row.dist_au, 2.0, 1e-14);
  EXPECT_NEAR(row.b0_deg, 30.0, 1e-12);
}

struct carrington_case {
  const char *note;
  double carr0;
  double meridian;  // W, chosen so that lambda = pi/2 (viewpoint on e2) gives the fraction
  double carr;
  double l0;
};

TEST(report_row_test, carrington_number_nearest_to_the_rough_one) {
  // lambda = pi/2; W = -pi gives f = 0.25 (delta = 1.5 pi), W = pi gives
  // f = 1.25 (delta = -pi/2).  Both fractions name the same longitude.
  const carrington_case cases[] = {
      {"C0 2000.375, f 0.25", 2000.375, -pi, 2000.25, 270.0},
      {"C0 2000.375, f 1.25", 2000.375, pi, 2000.25, 270.0},
      {"C0 2000.875, f 0.25", 2000.875, -pi, 2001.25, 270.0},
      {"C0 2000.75, f 0.25: a tie goes to the larger", 2000.75, -pi, 2001.25, 270.0},
      {"lambda - W a whole turn: L0 is 360 and the number whole", 2000.1, pi / 2 - 2 * pi, 2000.0,
       360.0},
      {"before rotation 1: floor keeps L0 in (0, 360]", -10.375, -pi, -10.75, 270.0},
      {"near rotation 1", 0.7, pi, 0.25, 270.0},
  };
  // The result is the number with the fraction of f that lies nearest carr0. For C0 2000.875 and f
  // 0.25, 2000.25 is 0.625 away and 2001.25 only 0.375, so the latter wins. For -10.375 the choice
  // is -10.75, whose floor is -11, so its fraction is again 0.25 and L0 270.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    double r[3], v[3] = {0, 0, 0}; sundisk_view row;
    scaled(solar_e2, au, r);
    row = sun_disk_centre(r, v, c.carr0, c.meridian);
    EXPECT_NEAR(row.carrington, c.carr, 1e-12);
    EXPECT_NEAR(row.l0_deg, c.l0, 1e-9);
    // The range is open at 0 and closed at 360: a whole turn must come out as 360, as the 2000.0
    // case demands.
    EXPECT_GT(row.l0_deg, 0.0);
    EXPECT_LE(row.l0_deg, 360.0);
    // The printed fraction is 1 - L0/360.
    const double frac = row.carrington - std::floor(row.carrington);
    EXPECT_NEAR(std::fmod(frac - (1 - row.l0_deg / 360) + 1, 1.0), 0.0, 1e-9);
  }
}

TEST(report_row_test, l0_stays_in_range_for_either_sign_of_lambda_minus_w) {
  double r[3], v[3] = {0, 0, 0}; sundisk_view row;
  // About 95 years to each side of the epoch in steps of some 84.5 days, so that lambda - W takes
  // both signs and many phases of the rotation.
  for (double t = -3e9; t <= 3e9; t += 7.3e6) {
    const report_times q = times_of(t);
    for (const double *dir : {solar_e1, solar_e2, solar_e3}) {
      scaled(dir, au, r);
      // Straight above e3 the projection on the equatorial plane vanishes and no longitude is
      // defined; the shift is applied to all three directions alike.
      r[0] += 0.3 * au;  // off the pole
      row = sun_disk_centre(r, v, q.carr0, q.meridian);
      ASSERT_GT(row.l0_deg, 0.0) << t;
      ASSERT_LE(row.l0_deg, 360.0) << t;
      // The nearest number can be at most half a rotation from the rough one; the 1e-9 allows for
      // rounding close to a tie.
      ASSERT_LT(std::fabs(row.carrington - q.carr0), 0.5 + 1e-9) << t;
    }
  }
}

TEST(report_times_test, quantities_of_the_epoch_and_of_j2000) {
  const report_times epoch = times_of(0.0);
  EXPECT_DOUBLE_EQ(epoch.tt_s, 32.184);
  EXPECT_NEAR(epoch.jd_tt, 2443144.5 + 32.184 / 86400, 1e-9);
  EXPECT_NEAR(epoch.carr0, 1650.0, 1e-4);
  // At JD 2451545 TT the prime meridian stands at 84.1 degrees.
  const double t = (2451545.0 - 2443144.5) * 86400 - 32.184;
  // The 32.184 s taken off t turn TT into the epoch's own count. Without it the Sun, at about
  // 14.18 degrees a day, would be some 9e-5 rad further on, far outside the tolerance.
  EXPECT_NEAR(times_of(t).meridian, 84.1 * rad_per_deg, 1e-9);
}

// dt is in seconds from the reference instant, lat and lon in radians, alt and pos in metres, vel
// in metres per second.
struct site_case {
  const char *note;
  double dt, lat, lon, alt;
  double pos[3], vel[3];
  double tol_pos, tol_vel;
};

TEST(observer_test, site_on_the_rotating_earth) {
  const double t0 = sscan_time(zero_meridian_instant);
  const double v_eq = two_pi * 6378137.0 / sidereal_day_s;  // 465.101...
  const double polar = 6378137.0 * std::sqrt(1 - 0.00669354);
  // The cases with a time offset get looser limits because t0 + dt is rounded: an error of 1e-7 s
  // already moves an equatorial site by 465 * 1e-7 m, about 0.05 mm.
  const site_case cases[] = {
      {"equator, zero meridian, reference instant", 0, 0, 0, 0, {6378137, 0, 0}, {0, v_eq, 0}, 1e-6, 1e-9},
      {"one sidereal day later", sidereal_day_s, 0, 0, 0, {6378137, 0, 0}, {0, v_eq, 0}, 1e-3, 1e-6},
      {"one sidereal day earlier", -sidereal_day_s, 0, 0, 0, {6378137, 0, 0}, {0, v_eq, 0}, 1e-3, 1e-6},
      {"longitude 90 east", 0, 0, pi / 2, 0, {0, 6378137, 0}, {-v_eq, 0, 0}, 1e-6, 1e-9},
      {"a quarter turn later", sidereal_day_s / 4, 0, 0, 0, {0, 6378137, 0}, {-v_eq, 0, 0}, 1e-3, 1e-6},
      {"north pole", 0, pi / 2, 0, 0, {0, 0, polar}, {0, 0, 0}, 1e-6, 1e-9},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    double pos[3], vel[3];
    gc_observer_ephem(pos, vel, t0 + c.dt, c.lat, c.lon, c.alt);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(pos[i], c.pos[i], c.tol_pos) << i;
      EXPECT_NEAR(vel[i], c.vel[i], c.tol_vel) << i;
    }
  }
  EXPECT_NEAR(v_eq, 465.101, 1e-3);
  EXPECT_NEAR(polar, 6356755.00, 0.01);
}

TEST(observer_test, default_site_lies_6373123_m_from_the_centre) {
  double pos[3], vel[3];
  // The instant is arbitrary, as rotation changes neither the distance from the centre nor the
  // right angle between velocity and the axis distance.
  gc_observer_ephem(pos, vel, 1e8, 34.2241 * rad_per_deg, -118.0577 * rad_per_deg, 1742);
  EXPECT_NEAR(std::sqrt(pos[0] * pos[0] + pos[1] * pos[1] + pos[2] * pos[2]), 6373123.0, 0.5);
  EXPECT_NEAR(vel[0] * pos[0] + vel[1] * pos[1], 0.0, 1e-6);  // velocity is along the parallel
  // Exact equality is meant: turning about the z axis leaves z constant, so no rounding can enter.
  EXPECT_EQ(vel[2], 0.0);
}

}  // namespace
