#include "solar/site.h"

#include <erfa.h>
#include <erfam.h>
#include <sundisk/time.h>

#include <cmath>
#include <cstdint>

#include "solar/constants.h"

namespace sundisk {

namespace {

constexpr double j2000_jd = 2451545.0;

// The celestial-to-intermediate matrix between nodes of TT 0.5 day apart
// (from J2000), by Lagrange's polynomial through the six nodes around the
// instant.  Its fastest terms of any size (periods of a few days, some
// 1e-9 rad) leave at most 2.4e-12 rad over 1600-2500 (measured at 10^4
// random dates), 16 um at the Earth's radius.  Two nodes a day keep a
// series' cost per instant low; nodes a day apart would need ten points
// for the same error, a quarter day apart four for twice the calls.
constexpr double node_spacing_days = 0.5;
constexpr int node_count = 6;
constexpr int first_offset = -(node_count / 2 - 1);  // nodes k-2 .. k+3 about [k, k+1)

// The nodes' matrices, kept per thread: the slot of node i is i mod 16, so
// a series only ever computes a node once, and the result is a function of
// the instant alone, whatever the cache held before (a series cut among
// threads gives the same numbers).
constexpr int slot_count = 16;
static_assert((slot_count & (slot_count - 1)) == 0 && slot_count >= 2 * node_count);

// Trivial, so that a thread's first use needs no constructor (nor each
// use a check for one).
struct node_cache {
  bool filled[slot_count];
  std::int64_t index[slot_count];
  double r[slot_count][3][3];
};

thread_local node_cache nodes;

const double (&node_matrix(std::int64_t i))[3][3] {
  const auto slot = static_cast<unsigned>(i & (slot_count - 1));
  if (!nodes.filled[slot] || nodes.index[slot] != i) {
    eraC2i06a(j2000_jd, static_cast<double>(i) * node_spacing_days, nodes.r[slot]);
    nodes.index[slot] = i;
    nodes.filled[slot] = true;
  }
  return nodes.r[slot];
}

// The reciprocals of the denominators of Lagrange's weights for the
// offsets first_offset + j.
constexpr auto lagrange_scale = [] {
  struct {
    double d[node_count];
  } out{};
  for (int j = 0; j < node_count; ++j) {
    double p = 1;
    for (int m = 0; m < node_count; ++m)
      if (m != j) p *= j - m;
    out.d[j] = 1 / p;
  }
  return out;
}();

void interpolated_c2i(double tt_days, double r[3][3]) {
  const double x = (tt_days + (epoch_jd - j2000_jd)) / node_spacing_days;
  const double k = std::floor(x);
  const double f = x - k;
  double below[node_count], above[node_count];
  // Products of (f - o_m) below and above j give each weight without a
  // division by a difference that can vanish.
  double p = 1;
  for (int j = 0; j < node_count; ++j) {
    below[j] = p;
    p *= f - (first_offset + j);
  }
  p = 1;
  for (int j = node_count - 1; j >= 0; --j) {
    above[j] = p;
    p *= f - (first_offset + j);
  }
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) r[a][b] = 0;
  const auto base = static_cast<std::int64_t>(k) + first_offset;
  for (int j = 0; j < node_count; ++j) {
    const double w = below[j] * above[j] * lagrange_scale.d[j];
    const double(&n)[3][3] = node_matrix(base + j);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) r[a][b] += w * n[a][b];
  }
}

// Universal time (UT1 taken as UTC) at epoch time t, days from the epoch.
double ut_days(double t) {
  double tai_minus_utc_s = 0;
  sundisk_tai_minus_utc(t, &tai_minus_utc_s);
  return (t - tai_minus_utc_s) / seconds_per_day;
}

// Earth rotation rate, radians per second of UT1 (as eraPvtob has it).
constexpr double earth_rad_per_s = 1.00273781191135448 * two_pi / seconds_per_day;

// eraEra00 (IAU 2000) at ut_days from the epoch, less its reduction to
// [0, 2pi): the same sums, with floor for the fractions of days where
// eraEra00's fmod of a Julian date is the dearer half of its cost.
double earth_rotation_angle(double ut_days) {
  constexpr double epoch_fraction = epoch_jd - 2443144.0;  // of the epoch's Julian date
  const double f = epoch_fraction + (ut_days - std::floor(ut_days));
  const double t = ut_days + (epoch_jd - j2000_jd);
  return two_pi * (f + 0.7790572732640 + 0.00273781191135448 * t);
}
static_assert(epoch_jd - 2443144.0 == 0.5);

// The site's Earth-fixed position, kept for the last site a thread asked
// for: a series asks for one site again and again.
struct last_site {
  bool filled;
  double lon_deg, lat_deg, alt_m;
  double xyz[3];
};
thread_local last_site last;

void cached_itrs(const sundisk_site &site, double xyz[3]) {
  if (!(last.filled && last.lon_deg == site.lon_deg && last.lat_deg == site.lat_deg &&
        last.alt_m == site.alt_m)) {
    site_itrs(site, last.xyz);
    last.lon_deg = site.lon_deg;
    last.lat_deg = site.lat_deg;
    last.alt_m = site.alt_m;
    last.filled = true;
  }
  for (int k = 0; k < 3; ++k) xyz[k] = last.xyz[k];
}

// r's transpose times v.
void turned_back(const double r[3][3], const double v[3], double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = r[0][k] * v[0] + r[1][k] * v[1] + r[2][k] * v[2];
}

}  // namespace

site_vectors rigid_earth_site(double t, double lat_rad, double lon_rad, double alt_m,
                              double fixed[3]) {
  const double s = std::sin(lat_rad), c = std::cos(lat_rad);
  // The radius is multiplied by the square root, not divided by it: the
  // model's own form, kept for its published results.
  const double radius =
      earth_equatorial_radius_m * std::sqrt(1.0 + -earth_eccentricity_squared * s * s);
  const double h = alt_m + radius;
  const double rho = c * h;
  const double speed = two_pi * rho / sidereal_day_s;
  const double since = std::fmod(t - zero_meridian_epoch_s, sidereal_day_s);
  const double theta = two_pi * since / sidereal_day_s + lon_rad;
  const double st = std::sin(theta), ct = std::cos(theta);
  if (fixed) {
    fixed[0] = rho * std::cos(lon_rad);
    fixed[1] = rho * std::sin(lon_rad);
    fixed[2] = h * s;
  }
  return {{rho * ct, rho * st, h * s}, {-speed * st, speed * ct, 0.0}};
}

site_vectors wgs84_site(double t, const sundisk_site &site, double fixed[3]) {
  double itrs[3];
  cached_itrs(site, itrs);
  if (fixed)
    for (int k = 0; k < 3; ++k) fixed[k] = itrs[k];
  const double tt_days = (t + tt_minus_tai_s) / seconds_per_day;
  // eraPvtob without polar motion, on the position already at hand: the
  // TIO locator s' turns the site about the pole with the Earth rotation
  // angle, so one rotation does both.
  const double angle = earth_rotation_angle(ut_days(t)) + eraSp00(epoch_jd, tt_days);
  const double sn = std::sin(angle), cs = std::cos(angle);
  const double pos[3] = {cs * itrs[0] - sn * itrs[1], sn * itrs[0] + cs * itrs[1], itrs[2]};
  const double vel[3] = {-earth_rad_per_s * pos[1], earth_rad_per_s * pos[0], 0.0};
  double rc2i[3][3];
  interpolated_c2i(tt_days, rc2i);
  site_vectors s;
  turned_back(rc2i, pos, s.pos);
  turned_back(rc2i, vel, s.vel);
  return s;
}

site_vectors wgs84_site_direct(double t, const sundisk_site &site, double fixed[3]) {
  if (fixed) site_itrs(site, fixed);
  const double tt_days = (t + tt_minus_tai_s) / seconds_per_day;
  double pv[2][3];
  eraPvtob(site.lon_deg * rad_per_deg, site.lat_deg * rad_per_deg, site.alt_m, 0, 0,
           eraSp00(epoch_jd, tt_days), eraEra00(epoch_jd, ut_days(t)), pv);
  double rc2i[3][3];
  eraC2i06a(epoch_jd, tt_days, rc2i);
  site_vectors s;
  eraTrxp(rc2i, pv[0], s.pos);
  eraTrxp(rc2i, pv[1], s.vel);
  return s;
}

void site_itrs(const sundisk_site &site, double xyz[3]) {
  if (eraGd2gc(ERFA_WGS84, site.lon_deg * rad_per_deg, site.lat_deg * rad_per_deg, site.alt_m,
               xyz) != 0)
    xyz[0] = xyz[1] = xyz[2] = 0;
}

}  // namespace sundisk
