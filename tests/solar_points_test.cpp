// Points on the disk: what the definitions fix (the centre, the poles,
// the limb), round trips between every pair of frames, the rotation's
// rates, and the failures of the C face.  tests/python/test_points_sunpy.py
// holds the conversions and the rotation against sunpy.
#include <gtest/gtest.h>
#include <sundisk/sundisk.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "solar/points.h"
#include "tests/table_handle.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// 2024-04-08T18:17:00 UTC and 2011-02-01T06:00:00 UTC as epoch times.
constexpr double instants[] = {1491675457.0, 1075615234.0};

// The viewers of the cases: the Earth's centre, Mars, a spacecraft at
// 0.3 au far off the Earth's line.
sundisk_observer observer_of(int which) {
  sundisk_observer o{};
  if (which == 1) {
    o.kind = SUNDISK_OBSERVER_BODY;
    o.body = SUNDISK_MARS;
  } else if (which == 2) {
    o.kind = SUNDISK_OBSERVER_STATE;
    o.frame = SUNDISK_FRAME_HGS;
    o.state[0] = 62;
    o.state[1] = 6.5;
    o.state[2] = 0.3 * 149597870.691;
  }
  return o;
}

sundisk_points_viewer viewer_at(sundisk_table *table, double t, int which, int model) {
  const sundisk_observer o = observer_of(which);
  const sundisk_options options{model, 0};
  sundisk_points_viewer v;
  char message[256];
  EXPECT_EQ(sundisk_points_viewer_at(table, t, &o, &options, &v, message, sizeof message),
            SUNDISK_OK)
      << message;
  return v;
}

sundisk_point one(const sundisk_points_viewer &v, int frame, double a, double b, double c = nan,
                  int flags = 0) {
  sundisk_point p;
  char message[256];
  EXPECT_EQ(sundisk_points_convert(&v, frame, 1, &a, &b, &c, flags, &p, message, sizeof message),
            SUNDISK_OK)
      << message;
  return p;
}

double angle_off(double a, double b) { return std::remainder(a - b, 360.0); }

class points_test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_default_table()) GTEST_SKIP() << "default table absent";
  }
};

TEST_F(points_test, the_disk_centre_the_poles_and_the_limb_are_where_the_view_puts_them) {
  table_handle table;
  for (const double t : instants)
    for (int which = 0; which < 3; ++which) {
      SCOPED_TRACE(std::to_string(t) + " viewer " + std::to_string(which));
      const sundisk_points_viewer v = viewer_at(table.t, t, which, SUNDISK_MODEL_CLASSIC);
      // The centre: the viewer's own longitude and latitude, mu 1, and a
      // whole radius inside the limb; in the classic model the latitude is
      // the view's B0 and the Carrington longitude its L0.
      const sundisk_point c = one(v, SUNDISK_POINTS_HPC, 0, 0);
      EXPECT_NEAR(angle_off(c.hgs_lon_deg, v.observer_hgs[0]), 0, 1e-9);
      EXPECT_NEAR(c.hgs_lat_deg, v.view.b0_deg, 1e-9);
      // (the view's L0 counts its days from another origin: 1e-8 deg.)
      EXPECT_NEAR(angle_off(c.hgc_lon_deg, v.view.l0_deg), 0, 1e-8);
      EXPECT_NEAR(c.mu, 1, 1e-15);
      EXPECT_NEAR(c.limb_arcsec, v.view.radius_arcsec, 1e-9);
      EXPECT_NEAR(c.hpc_distance_km, v.observer_hgs[2] - v.rsun_km, 1e-3);
      EXPECT_EQ(c.on_disk, 1);
      // The north pole straight up the solar-north image, at P east of
      // celestial north; seen when B0 > 0.
      const sundisk_point n = one(v, SUNDISK_POINTS_HGS, 17, 90);
      EXPECT_NEAR(n.hpc_x_arcsec, 0, 1e-9);
      EXPECT_NEAR(n.pa_deg, 0, 1e-9);
      EXPECT_EQ(n.on_disk, v.observer_hgs[1] > 0 ? 1 : 0);
      const sundisk_point nc = one(v, SUNDISK_POINTS_HGS, 17, 90, nan, 1);
      EXPECT_NEAR(angle_off(nc.pa_deg, v.view.p_deg), 0, 1e-9);
      // Turned about the line to the centre: as far from it (theta_x and
      // theta_y are no plane, so their hypot is not kept).
      EXPECT_NEAR(nc.limb_arcsec, n.limb_arcsec, 1e-9);
      // Just inside the limb mu is near 0; just outside the sight misses.
      const sundisk_point e = one(v, SUNDISK_POINTS_HPC, v.view.radius_arcsec - 1e-6, 0);
      EXPECT_EQ(e.missed, 0);
      EXPECT_NEAR(e.mu, 0, 1e-3);
      EXPECT_GT(e.mu, 0);
      const sundisk_point out = one(v, SUNDISK_POINTS_HPC, v.view.radius_arcsec + 1e-6, 0);
      EXPECT_EQ(out.missed, 1);
      EXPECT_EQ(out.on_disk, 0);
      EXPECT_TRUE(std::isnan(out.hgs_lon_deg) && std::isnan(out.hgc_lat_deg) &&
                  std::isnan(out.hcc_z_km) && std::isnan(out.mu));
      EXPECT_NEAR(out.limb_arcsec, -1e-6, 1e-7);
      EXPECT_NEAR(out.pa_deg, 270, 1e-9);  // west
    }
}

TEST_F(points_test, every_frame_returns_to_itself_through_every_other) {
  table_handle table;
  std::mt19937_64 rng(22);
  std::uniform_real_distribution<double> u(-1, 1);
  const char *names[] = {"hpc", "hgs", "hgc", "hcc"};
  for (const int model : {SUNDISK_MODEL_CLASSIC, SUNDISK_MODEL_IAU})
    for (int which = 0; which < 3; ++which)
      for (const int flags : {0, SUNDISK_POINTS_CELESTIAL_NORTH}) {
        const sundisk_points_viewer v = viewer_at(table.t, instants[0], which, model);
        constexpr std::size_t n = 500;
        std::vector<double> x(n), y(n);
        for (std::size_t k = 0; k < n; ++k) {
          const double r = 0.999 * v.view.radius_arcsec * std::sqrt(std::fabs(u(rng)));
          const double a = 3.141592653589793 * u(rng);
          x[k] = r * std::cos(a);
          y[k] = r * std::sin(a);
        }
        std::vector<sundisk_point> p(n), q(n);
        char message[256];
        ASSERT_EQ(sundisk_points_convert(&v, SUNDISK_POINTS_HPC, n, x.data(), y.data(), nullptr,
                                         flags, p.data(), message, sizeof message),
                  SUNDISK_OK);
        for (int to = 0; to < SUNDISK_POINT_FRAME_COUNT; ++to) {
          SCOPED_TRACE(std::string("model ") + std::to_string(model) + " viewer " +
                       std::to_string(which) + " flags " + std::to_string(flags) + " through " +
                       names[to]);
          std::vector<double> a(n), b(n), c(n);
          for (std::size_t k = 0; k < n; ++k) {
            const double *m = &p[k].hpc_x_arcsec;
            const int first[] = {0, 3, 5, 8};
            a[k] = m[first[to]];
            b[k] = m[first[to] + 1];
            c[k] = to == 3 ? p[k].hcc_z_km : nan;  // the surface otherwise
          }
          ASSERT_EQ(sundisk_points_convert(&v, to, n, a.data(), b.data(), c.data(), flags, q.data(),
                                           message, sizeof message),
                    SUNDISK_OK)
              << message;
          for (std::size_t k = 0; k < n; ++k) {
            EXPECT_NEAR(q[k].hpc_x_arcsec, x[k], 1e-7);
            EXPECT_NEAR(q[k].hpc_y_arcsec, y[k], 1e-7);
            EXPECT_NEAR(angle_off(q[k].hgc_lon_deg, p[k].hgc_lon_deg), 0, 1e-9);
            EXPECT_NEAR(q[k].radius_km, v.rsun_km, 1e-6);
            EXPECT_EQ(q[k].on_disk, 1);
          }
        }
      }
}

TEST(points_rates, the_rates_are_sunpys_table) {
  // sunpy's diff_rot examples (its docstring) and the rates at the equator.
  const struct {
    int rate;
    double lat_deg, days, expected_deg, tolerance;
    const char *note;
  } cases[] = {
      {SUNDISK_RATE_HOWARD, 30, 2, 27.36432679, 1e-8, "howard, 2 days at 30 deg"},
      {SUNDISK_RATE_HOWARD, -70, 2, 22.05449682, 1e-8, "howard, 2 days at -70 deg"},
      {SUNDISK_RATE_ALLEN, 70, 2, 23.58186667, 1e-8, "allen, 2 days at 70 deg"},
      {SUNDISK_RATE_ALLEN, 0, 1, 14.44, 1e-12, "allen at the equator"},
      {SUNDISK_RATE_SNODGRASS, 0, 1, 2.851e-6 * 86400 * 57.29577951308232, 1e-9,
       "snodgrass at the equator"},
      {SUNDISK_RATE_SNODGRASS, 90, -1, -(2.851 - 0.343 - 0.474) * 1e-6 * 86400 * 57.29577951308232,
       1e-9, "snodgrass at the pole, backward"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    double deg = 0;
    EXPECT_EQ(sundisk_differential_rotation(c.rate, c.lat_deg, c.days * 86400, &deg), SUNDISK_OK);
    EXPECT_NEAR(deg, c.expected_deg, c.tolerance);
  }
  double deg = 0;
  EXPECT_EQ(sundisk_differential_rotation(3, 0, 1, &deg), SUNDISK_BAD_OPTION);
  EXPECT_TRUE(std::isnan(deg));
  EXPECT_EQ(sundisk_differential_rotation(0, 0, 1, nullptr), SUNDISK_NULL_ARGUMENT);
}

TEST(points_names, frames_and_rates_by_name) {
  const struct {
    const char *name;
    int status, frame, rate;
  } cases[] = {{"hpc", SUNDISK_OK, 0, -1},       {"HGC", SUNDISK_OK, 2, -1},
               {"hcc", SUNDISK_OK, 3, -1},       {"icrf", SUNDISK_BAD_OPTION, -9, -1},
               {"", SUNDISK_BAD_OPTION, -9, -1}, {"Snodgrass", SUNDISK_OK, -1, 1},
               {"allen", SUNDISK_OK, -1, 2},     {"rigid", SUNDISK_BAD_OPTION, -1, -9}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int value = -9;
    if (c.frame != -1) {
      EXPECT_EQ(sundisk_point_frame_from_name(c.name, &value), c.status);
      EXPECT_EQ(value, c.frame);
      if (c.status == SUNDISK_OK) {
        EXPECT_STRCASEEQ(sundisk_point_frame_name(value), c.name);
      }
    } else {
      EXPECT_EQ(sundisk_rate_from_name(c.name, &value), c.status);
      EXPECT_EQ(value, c.rate);
    }
  }
  EXPECT_EQ(sundisk_point_frame_name(4), nullptr);
  EXPECT_EQ(sundisk_rate_name(-1), nullptr);
  const sundisk_field *f = nullptr;
  ASSERT_EQ(sundisk_point_fields(&f), sizeof(sundisk_point) / sizeof(double));
  EXPECT_STREQ(f[0].name, "hpc_x_arcsec");
  EXPECT_STREQ(f[15].name, "missed");
}

TEST_F(points_test, refused_points_are_named_and_the_rest_converted) {
  table_handle table;
  const sundisk_points_viewer v = viewer_at(table.t, instants[0], 0, SUNDISK_MODEL_IAU);
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    int frame;
    double a, b, c;
    int status;
    const char *message;
  } cases[] = {
      {SUNDISK_POINTS_HGS, 10, 95, nan, SUNDISK_BAD_SITE,
       "point 1 (hgs 10, 95, nan) has a latitude outside -90 to 90 degrees"},
      {SUNDISK_POINTS_HGC, 10, 20, -1, SUNDISK_BAD_SITE,
       "point 1 (hgc 10, 20, -1) has a negative distance"},
      {SUNDISK_POINTS_HPC, inf, 0, nan, SUNDISK_BAD_SITE,
       "point 1 (hpc inf, 0, nan) is not finite"},
      {SUNDISK_POINTS_HCC, 1000, 2000, -650000, SUNDISK_OK, ""},  // z < 0: the far side
      {SUNDISK_POINTS_HGS, nan, 10, nan, SUNDISK_OK, ""},         // NaN in, NaN out
      {7, 0, 0, nan, SUNDISK_BAD_OPTION, "unknown point frame 7"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    const double a[3] = {0, c.a, 0}, b[3] = {0, c.b, 0}, third[3] = {nan, c.c, nan};
    sundisk_point p[3];
    char message[256] = "junk";
    EXPECT_EQ(sundisk_points_convert(&v, c.frame, 3, a, b, third, 0, p, message, sizeof message),
              c.status);
    EXPECT_STREQ(message, c.message);
    if (c.status == SUNDISK_BAD_OPTION) {
      EXPECT_TRUE(std::isnan(p[0].hgs_lon_deg) && std::isnan(p[2].mu));
      continue;
    }
    EXPECT_EQ(p[0].on_disk, 1);  // the good points all the same
    EXPECT_EQ(p[2].on_disk, 1);
    if (c.frame == SUNDISK_POINTS_HCC) {
      EXPECT_EQ(p[1].on_disk, 0);
      EXPECT_LT(p[1].mu, 0);
    } else {
      EXPECT_TRUE(std::isnan(p[1].hpc_x_arcsec) && std::isnan(p[1].hgs_lat_deg));
      EXPECT_EQ(p[1].on_disk, 0);
      EXPECT_EQ(p[1].missed, 0);
    }
  }
  // Unknown flags, null pointers; a short buffer is cut and terminated.
  sundisk_point p;
  const double x = 0;
  char small[8];
  EXPECT_EQ(sundisk_points_convert(&v, 0, 1, &x, &x, nullptr, 4, &p, small, sizeof small),
            SUNDISK_BAD_OPTION);
  EXPECT_STREQ(small, "unknown");
  EXPECT_TRUE(std::isnan(p.hpc_x_arcsec));
  // Coordinates only: the same coordinates, no limb distance or angle.
  const double hx = 300, hy = -200;
  sundisk_point all, some;
  ASSERT_EQ(sundisk_points_convert(&v, 0, 1, &hx, &hy, nullptr, 0, &all, nullptr, 0), SUNDISK_OK);
  ASSERT_EQ(sundisk_points_convert(&v, 0, 1, &hx, &hy, nullptr, SUNDISK_POINTS_COORDINATES_ONLY,
                                   &some, nullptr, 0),
            SUNDISK_OK);
  EXPECT_EQ(some.hgc_lon_deg, all.hgc_lon_deg);
  EXPECT_EQ(some.mu, all.mu);
  EXPECT_TRUE(std::isnan(some.limb_arcsec) && std::isnan(some.pa_deg));
  EXPECT_EQ(sundisk_points_convert(nullptr, 0, 1, &x, &x, nullptr, 0, &p, nullptr, 0),
            SUNDISK_NULL_ARGUMENT);
  EXPECT_TRUE(std::isnan(p.hpc_x_arcsec));
  EXPECT_EQ(sundisk_points_convert(&v, 0, 1, nullptr, &x, nullptr, 0, &p, nullptr, 0),
            SUNDISK_NULL_ARGUMENT);
  EXPECT_EQ(sundisk_points_convert(&v, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0),
            SUNDISK_OK);
  EXPECT_EQ(sundisk_points_rotate(&v, &v, 9, 0, 1, &x, &x, nullptr, 0, &p, nullptr, 0),
            SUNDISK_BAD_OPTION);
  EXPECT_TRUE(std::isnan(p.hgs_lat_deg));
}

TEST_F(points_test, a_longitude_of_any_size_is_the_angle_it_names) {
  // 3.089802219682316e305 deg is 352 deg and a whole number of turns
  // (fmod is exact); 360 times the turns in floating point is not, and
  // gave -3.9e289 deg (found by the fuzzer).
  table_handle table;
  for (const int model : {SUNDISK_MODEL_CLASSIC, SUNDISK_MODEL_IAU}) {
    const sundisk_points_viewer v = viewer_at(table.t, instants[0], 0, model);
    const struct {
      int frame;
      double huge, same;
    } cases[] = {
        {SUNDISK_POINTS_HGS, 3.089802219682316e305, 352},
        {SUNDISK_POINTS_HGC, -3.089802219682316e305, -352},
        {SUNDISK_POINTS_HGS, 1e20, std::fmod(1e20, 360.0)},
        {SUNDISK_POINTS_HGC, 7200.5, 0.5},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.huge);
      const sundisk_point huge = one(v, c.frame, c.huge, 12.5), same = one(v, c.frame, c.same, 12.5);
      EXPECT_EQ(0, std::memcmp(&huge, &same, sizeof huge));
      EXPECT_GE(huge.hgs_lon_deg, -180);
      EXPECT_LT(huge.hgs_lon_deg, 180);
    }
  }
}

TEST_F(points_test, mu_is_a_cosine_or_not_a_number) {
  // The Sun's centre has no vertical; values past the doubles' range none
  // that can be computed; a cosine rounded past 1 is 1 (found by the
  // fuzzer: inf at a denormal's distance, 1.00000016 at 1e-159 km).
  table_handle table;
  const sundisk_points_viewer v = viewer_at(table.t, instants[0], 2, SUNDISK_MODEL_IAU);
  const struct {
    double x, y, z;
    bool nan_mu;
  } cases[] = {
      {0, 0, 0, true},
      {0, 2.2250738585072014e-308, 5.4309829775e-312, true},
      {3.14621e-319, 0, 2.27877e-159, false},
      {2.68491e-08, 2.56726e+151, 2.56737e+151, false},
      {-2.86171e-133, -1.82744e+273, 2.56737e+151, true},
      {0, 0, 695700, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.z);
    const sundisk_point p = one(v, SUNDISK_POINTS_HCC, c.x, c.y, c.z);
    if (c.nan_mu) {
      EXPECT_TRUE(std::isnan(p.mu)) << p.mu;
    } else {
      EXPECT_GE(p.mu, -1);
      EXPECT_LE(p.mu, 1);
    }
  }
}

TEST_F(points_test, a_viewer_that_cannot_be_made_is_zeros_and_a_reason) {
  table_handle table;
  const struct {
    sundisk_table *table;
    double t;
    sundisk_observer observer;
    int status;
    const char *message;
  } cases[] = {
      {nullptr, instants[0], observer_of(0), SUNDISK_NULL_ARGUMENT, "no ephemeris table"},
      {table.t, 1e13, observer_of(0), SUNDISK_OUTSIDE_TABLE, nullptr},
      {table.t, instants[0], sundisk_observer{9, {}, 0, 0, {}, 0, 0}, SUNDISK_BAD_OPTION,
       "unknown kind of observer 9"},
  };
  for (const auto &c : cases) {
    sundisk_points_viewer v;
    std::memset(&v, 0x55, sizeof v);
    char message[256];
    EXPECT_EQ(
        sundisk_points_viewer_at(c.table, c.t, &c.observer, nullptr, &v, message, sizeof message),
        c.status);
    if (c.message) {
      EXPECT_STREQ(message, c.message);
    }
    EXPECT_EQ(v.t, 0);
    EXPECT_EQ(v.observer_hgs[2], 0);
    EXPECT_EQ(v.view.p_deg, 0);
  }
}

TEST_F(points_test, rotation_keeps_the_latitude_and_turns_by_the_rate) {
  table_handle table;
  const sundisk_points_viewer a = viewer_at(table.t, instants[0], 0, SUNDISK_MODEL_IAU);
  const sundisk_points_viewer b = viewer_at(table.t, instants[0] + 86400, 0, SUNDISK_MODEL_IAU);
  // Points at the central meridian of the first view, every 10 deg.
  std::vector<double> lon, lat;
  for (double l = -60; l <= 60; l += 10) {
    lon.push_back(a.observer_hgs[0]);
    lat.push_back(l);
  }
  const std::size_t n = lon.size();
  std::vector<sundisk_point> p(n), same(n);
  char message[256];
  ASSERT_EQ(sundisk_points_rotate(&a, &b, SUNDISK_RATE_HOWARD, SUNDISK_POINTS_HGS, n, lon.data(),
                                  lat.data(), nullptr, 0, p.data(), message, sizeof message),
            SUNDISK_OK);
  ASSERT_EQ(sundisk_points_rotate(&a, &a, SUNDISK_RATE_HOWARD, SUNDISK_POINTS_HGS, n, lon.data(),
                                  lat.data(), nullptr, 0, same.data(), message, sizeof message),
            SUNDISK_OK);
  for (std::size_t k = 0; k < n; ++k) {
    SCOPED_TRACE(lat[k]);
    double turn = 0;
    sundisk_differential_rotation(SUNDISK_RATE_HOWARD, lat[k], 86400, &turn);
    // In a day the Stonyhurst axes follow the Earth by about 0.9856 deg
    // and the solar pole moves little: the latitude is held to 1e-3 deg.
    EXPECT_NEAR(p[k].hgs_lat_deg, lat[k], 1e-3);
    EXPECT_NEAR(angle_off(p[k].hgs_lon_deg, lon[k] + turn), -0.99, 0.03);
    EXPECT_EQ(p[k].on_disk, 1);
    EXPECT_NEAR(angle_off(same[k].hgs_lon_deg, lon[k]), 0, 1e-12);
  }
}

TEST_F(points_test, the_drawing_places_the_pole_and_the_grid_as_the_points_do) {
  table_handle table;
  const sundisk_points_viewer v = viewer_at(table.t, instants[0], 0, SUNDISK_MODEL_IAU);
  for (const bool celestial : {true, false})
    for (const bool carrington : {true, false}) {
      const sundisk::disk_drawing d = sundisk::draw_disk(v, carrington, celestial, 15);
      const sundisk_point pole = one(v, SUNDISK_POINTS_HGS, 0, 90, nan, celestial ? 1 : 0);
      EXPECT_DOUBLE_EQ(d.pole[0], pole.hpc_x_arcsec);
      EXPECT_DOUBLE_EQ(d.pole[1], pole.hpc_y_arcsec);
      EXPECT_EQ(d.pole_visible, v.observer_hgs[1] > 0);
      EXPECT_EQ(d.south_visible, v.observer_hgs[1] < 0);
      EXPECT_NEAR(d.radius_arcsec, v.view.radius_arcsec, 1e-9);
      // 24 meridians and 11 parallels, each seen in at least one run, all
      // inside the limb (theta_x and theta_y taken as a plane, as the
      // picture takes them, reach 1e-6 of the radius past it).
      std::size_t meridians = 0, parallels = 0;
      for (const auto &line : d.grid) {
        (line.meridian ? meridians : parallels) += 1;
        for (std::size_t k = 0; k < line.x.size(); ++k)
          EXPECT_LE(std::hypot(line.x[k], line.y[k]), d.radius_arcsec * (1 + 1e-5));
      }
      EXPECT_GE(meridians, 24u);
      EXPECT_GE(parallels, 11u);
      EXPECT_FALSE(d.meridian_x.empty());
    }
}

// ---- The batch at scale against the conversion written plainly ---------

// The conversion written out with the library's arctangents, sines and
// square roots, as the batch did before it had an arctangent and lanes of
// its own: what both of its paths are held to.
struct plain_viewer {
  double m[3][3], d, r, limb, hgc, cp, sp;
  bool sky;
};

constexpr double rad = 0.017453292519943295, deg = 57.29577951308232;
constexpr double arcsec = 206264.80624709636;

plain_viewer plain_of(const sundisk_points_viewer &v, int flags) {
  const double lon = v.observer_hgs[0] * rad, lat = v.observer_hgs[1] * rad;
  const double cl = std::cos(lon), sl = std::sin(lon), cb = std::cos(lat), sb = std::sin(lat);
  const double p = flags & SUNDISK_POINTS_CELESTIAL_NORTH ? v.view.p_deg * rad : 0.0;
  return {{{-sl, -cl * sb, cl * cb}, {cl, -sl * sb, sl * cb}, {0, cb, sb}},
          v.observer_hgs[2],
          v.rsun_km,
          std::asin(v.rsun_km / v.observer_hgs[2]),
          v.hgc_minus_hgs_deg,
          std::cos(p),
          std::sin(p),
          (flags & SUNDISK_POINTS_COORDINATES_ONLY) == 0};
}

double lon_in(double lon, double low) { return lon - 360 * std::floor((lon - low) / 360); }

void plain_sky(const plain_viewer &q, double w, double x, double y, sundisk_point &o) {
  const double xs = x * q.cp - y * q.sp, ys = x * q.sp + y * q.cp;
  o.hpc_x_arcsec = std::atan2(xs, w) * arcsec;
  o.hpc_y_arcsec = std::atan2(ys, std::hypot(xs, w)) * arcsec;
  if (!q.sky) return;
  o.limb_arcsec = (q.limb - std::atan2(std::hypot(x, y), w)) * arcsec;
  const double pa = std::atan2(-xs, ys) * deg;
  o.pa_deg = pa < 0 ? (pa + 360 >= 360 ? 0 : pa + 360) : (pa == 0 ? 0 : pa);
}

sundisk_point plain_point(const plain_viewer &q, int from, double a, double b, double third) {
  sundisk_point o;
  double *f = &o.hpc_x_arcsec;
  for (int k = 0; k < 16; ++k) f[k] = nan;
  o.on_disk = o.missed = 0;
  const bool surface = std::isnan(third);
  const bool hg = from == SUNDISK_POINTS_HGS || from == SUNDISK_POINTS_HGC;
  if (!std::isfinite(a) || !std::isfinite(b) || std::isinf(third) ||
      (!surface && third < 0 && from != SUNDISK_POINTS_HCC) || (hg && !(std::fabs(b) <= 90)))
    return o;
  double h[3];
  if (from == SUNDISK_POINTS_HPC) {
    const double tx = a / arcsec, ty = b / arcsec;
    const double w = std::cos(ty) * std::cos(tx), xs = std::cos(ty) * std::sin(tx),
                 ys = std::sin(ty);
    const double x = xs * q.cp + ys * q.sp, y = -xs * q.sp + ys * q.cp;
    double d = third;
    if (surface) {
      const double disc = q.r * q.r - q.d * q.d * (x * x + y * y);
      if (!(disc >= 0)) {
        plain_sky(q, w, x, y, o);
        o.hpc_x_arcsec = a;
        o.hpc_y_arcsec = b;
        o.missed = 1;
        return o;
      }
      d = q.d * w - std::sqrt(disc);
    }
    h[0] = d * x;
    h[1] = d * y;
    h[2] = q.d - d * w;
  } else if (hg) {
    const double lon = (from == SUNDISK_POINTS_HGC ? a - q.hgc : a) * rad, lat = b * rad;
    const double r = surface ? q.r : third;
    const double g[3] = {r * std::cos(lat) * std::cos(lon), r * std::cos(lat) * std::sin(lon),
                         r * std::sin(lat)};
    for (int i = 0; i < 3; ++i) h[i] = q.m[0][i] * g[0] + q.m[1][i] * g[1] + q.m[2][i] * g[2];
  } else {
    h[0] = a;
    h[1] = b;
    h[2] = third;
    if (surface) {
      const double z2 = q.r * q.r - a * a - b * b;
      if (!(z2 >= 0)) {
        o.hcc_x_km = a;
        o.hcc_y_km = b;
        o.missed = 1;
        return o;
      }
      h[2] = std::sqrt(z2);
    }
  }
  const double x = h[0], y = h[1], z = h[2];
  double g[3];
  for (int i = 0; i < 3; ++i) g[i] = q.m[i][0] * x + q.m[i][1] * y + q.m[i][2] * z;
  const double rho = std::sqrt(g[0] * g[0] + g[1] * g[1]);
  o.radius_km = std::sqrt(rho * rho + g[2] * g[2]);
  if (hg) {
    o.hgs_lon_deg = lon_in(from == SUNDISK_POINTS_HGS ? a : a - q.hgc, -180);
    o.hgc_lon_deg = lon_in(from == SUNDISK_POINTS_HGC ? a : a + q.hgc, 0);
    o.hgs_lat_deg = b;
  } else {
    o.hgs_lon_deg = lon_in(std::atan2(g[1], g[0]) * deg, -180);
    o.hgc_lon_deg = lon_in(o.hgs_lon_deg + q.hgc, 0);
    o.hgs_lat_deg = std::atan2(g[2], rho) * deg;
  }
  o.hgc_lat_deg = o.hgs_lat_deg;
  o.hcc_x_km = x;
  o.hcc_y_km = y;
  o.hcc_z_km = z;
  const double w = q.d - z, across2 = x * x + y * y;
  o.hpc_distance_km = std::sqrt(across2 + w * w);
  plain_sky(q, w, x, y, o);
  if (from == SUNDISK_POINTS_HPC) {
    o.hpc_x_arcsec = a;
    o.hpc_y_arcsec = b;
  }
  const double per = 1 / o.hpc_distance_km;
  o.mu = (z * w - across2) * per / o.radius_km;
  const double disc = q.r * q.r - q.d * q.d * across2 * per * per;
  const double near = q.d * w * per - std::sqrt(disc);
  o.on_disk = disc >= 0 && o.hpc_distance_km <= near + 1e-9 * q.r ? 1 : 0;
  return o;
}

// Where the batch's points are drawn from: the whole disk and past it,
// the limb within 1e-12 of its radius either way, the poles within 1e-12
// deg, exact zeros of either sign, distances given, and inputs refused or
// NaN among them (so that blocks of four mix every kind of point).
struct point_maker {
  const plain_viewer *plain = nullptr;  // the batch's, for the surface's distance
  std::mt19937_64 rng{2006};
  std::uniform_real_distribution<double> u{0, 1};
  double any(double lo, double hi) { return lo + (hi - lo) * u(rng); }
  double tiny() { return std::pow(10.0, any(-12, -1)); }
  double sign() { return u(rng) < 0.5 ? -1 : 1; }

  void make(const sundisk_points_viewer &v, int from, double &a, double &b, double &c) {
    const double limb = std::asin(v.rsun_km / v.observer_hgs[2]) * arcsec, R = v.rsun_km;
    const double kind = u(rng), turn = any(-3.141592653589793, 3.141592653589793);
    c = nan;
    if (kind < 0.01) {  // refused or NaN
      const double odd[] = {nan, HUGE_VAL, -HUGE_VAL};
      a = any(-10, 10);
      b = any(-10, 10);
      const int which = static_cast<int>(any(0, 4.999));
      if (which < 3) (u(rng) < 0.5 ? a : b) = odd[which];
      if (which == 3) c = -1;
      if (which == 4) b = sign() * 90.5;
      return;
    }
    if (kind < 0.02) {  // the centre and the axes, zeros of either sign
      a = u(rng) < 0.5 ? sign() * 0.0 : sign() * any(0, 100);
      b = u(rng) < 0.5 ? sign() * 0.0 : sign() * any(0, 100);
      if (from == SUNDISK_POINTS_HCC) a *= R / 100, b *= R / 100;
      return;
    }
    if (from == SUNDISK_POINTS_HPC) {
      double rr = limb * std::sqrt(any(0, 1.3));
      if (kind < 0.3) rr = limb * (1 + sign() * tiny());
      a = rr * std::cos(turn);
      b = rr * std::sin(turn);
      if (kind > 0.9) c = v.observer_hgs[2] + any(-2, 2) * R;
      // Just before or behind where the line of sight meets the surface:
      // on the disk by the tolerance of the test for it, or not.
      if (kind > 0.85 && kind <= 0.9 && rr < limb) {
        const double surface = plain_point(*plain, from, a, b, nan).hpc_distance_km;
        c = surface + sign() * std::pow(10.0, any(-12, -5)) * R;
      }
    } else if (from == SUNDISK_POINTS_HCC) {
      double rr = R * std::sqrt(any(0, 1.2));
      if (kind < 0.3) rr = R * (1 + sign() * tiny());
      a = rr * std::cos(turn);
      b = rr * std::sin(turn);
      if (kind > 0.9) c = any(-2, 2) * R;
    } else {
      a = any(-400, 400);
      b = std::asin(any(-1, 1)) * deg;
      if (kind < 0.2) b = sign() * (90 - (u(rng) < 0.1 ? 0.0 : tiny()));
      // The limb: 90 deg from the viewer's place, either side of it.
      if (kind > 0.2 && kind < 0.35) {
        a = v.observer_hgs[0] + sign() * (90 + sign() * tiny()) +
            (from == SUNDISK_POINTS_HGC ? v.hgc_minus_hgs_deg : 0);
        b = any(-5, 5) * tiny();
      }
      if (kind > 0.9) c = any(0.5, 3) * R;
    }
  }
};

TEST_F(points_test, a_million_points_of_every_kind_are_the_plain_conversion_in_both_paths) {
  table_handle table;
  // The Earth's centre (classic and iau), Mars, a spacecraft at 0.3 au, and
  // one 3 Rsun from the Sun over the south pole (a limb 19.5 deg out).
  struct viewer_case {
    int which, model;
    double hgs[3];
    const char *note;
  } viewers[] = {{0, SUNDISK_MODEL_CLASSIC, {}, "the Earth, classic"},
                 {0, SUNDISK_MODEL_IAU, {}, "the Earth, iau"},
                 {1, SUNDISK_MODEL_IAU, {}, "Mars"},
                 {2, SUNDISK_MODEL_CLASSIC, {}, "0.3 au"},
                 {3, SUNDISK_MODEL_CLASSIC, {-40, -80, 3 * 695700.0}, "3 Rsun over the south pole"}};
  // Angles: hpc within 1e-9 arcsec, heliographic and position angles within
  // 1e-12 deg; distances, hcc and mu within 1e-13 of themselves (they take
  // no arctangent, so in fact the same bits).
  enum { hpc_angle, hg_angle, relative, flag };
  const int kind_of[16] = {hpc_angle, hpc_angle, relative, hg_angle, hg_angle, hg_angle,
                           hg_angle,  relative,  relative, relative, relative, relative,
                           hpc_angle, hg_angle,  flag,     flag};
  const double tolerance[] = {1e-9, 1e-12, 1e-13, 0};
  const sundisk_field *fields = nullptr;
  sundisk_point_fields(&fields);
  point_maker make;
  std::size_t total = 0;
  for (const auto &vc : viewers) {
    sundisk_points_viewer v;
    if (vc.which == 3) {
      sundisk_observer o{};
      o.kind = SUNDISK_OBSERVER_STATE;
      o.frame = SUNDISK_FRAME_HGS;
      std::memcpy(o.state, vc.hgs, sizeof vc.hgs);
      const sundisk_options options{vc.model, 0};
      ASSERT_EQ(sundisk_points_viewer_at(table.t, instants[1], &o, &options, &v, nullptr, 0),
                SUNDISK_OK);
    } else {
      v = viewer_at(table.t, instants[0], vc.which, vc.model);
    }
    for (int from = 0; from < SUNDISK_POINT_FRAME_COUNT; ++from)
      for (const int flags : {0, SUNDISK_POINTS_CELESTIAL_NORTH,
                              SUNDISK_POINTS_CELESTIAL_NORTH | SUNDISK_POINTS_COORDINATES_ONLY}) {
        SCOPED_TRACE(std::string(vc.note) + " from " + sundisk_point_frame_name(from) + " flags " +
                     std::to_string(flags));
        constexpr std::size_t n = 20003;  // not a multiple of four
        std::vector<double> a(n), b(n), c(n);
        const plain_viewer q = plain_of(v, flags);
        make.plain = &q;
        for (std::size_t k = 0; k < n; ++k) make.make(v, from, a[k], b[k], c[k]);
        std::vector<sundisk_point> best(n), single(n);
        std::string m1, m2;
        const int s1 = sundisk::convert_points(v, from, n, a.data(), b.data(), c.data(), flags,
                                               best.data(), m1, sundisk::point_path::best);
        const int s2 = sundisk::convert_points(v, from, n, a.data(), b.data(), c.data(), flags,
                                               single.data(), m2, sundisk::point_path::single);
        EXPECT_EQ(s1, SUNDISK_BAD_SITE);
        EXPECT_EQ(s2, s1);
        EXPECT_EQ(m2, m1);
        std::size_t faults = 0;
        for (std::size_t k = 0; k < n && faults < 5; ++k) {
          const sundisk_point want = plain_point(q, from, a[k], b[k], c[k]);
          // The two paths: the same bits, NaN for NaN.
          EXPECT_EQ(std::memcmp(&best[k], &single[k], sizeof best[k]), 0) << "point " << k;
          for (int f = 0; f < 16; ++f) {
            const double got = (&best[k].hpc_x_arcsec)[f], ref = (&want.hpc_x_arcsec)[f];
            double off = got - ref;
            if (kind_of[f] == hg_angle) off = std::remainder(off, 360.0);
            const double limit =
                tolerance[kind_of[f]] * (kind_of[f] == relative ? std::fabs(ref) : 1.0);
            const bool fine = std::isnan(ref) ? std::isnan(got) : std::fabs(off) <= limit;
            if (!fine) {
              ++faults;
              ADD_FAILURE() << "point " << k << " (" << a[k] << ", " << b[k] << ", " << c[k]
                            << ") " << fields[f].name << " " << got << " against " << ref;
            }
          }
          // The ranges the header promises.
          if (best[k].missed == 0 && !std::isnan(best[k].hgs_lon_deg)) {
            EXPECT_TRUE(best[k].hgs_lon_deg >= -180 && best[k].hgs_lon_deg < 180) << k;
            EXPECT_TRUE(best[k].hgc_lon_deg >= 0 && best[k].hgc_lon_deg < 360) << k;
          }
          if (!std::isnan(best[k].pa_deg)) {
            EXPECT_TRUE(best[k].pa_deg >= 0 && best[k].pa_deg < 360) << k;
          }
        }
        total += n;
      }
  }
  EXPECT_GE(total, std::size_t{1000000});
}

}  // namespace
