/*
 * Works out how the Sun's disk appears from the Earth's centre and from a site on the rotating
 * Earth, and prints a row for each. solar_report derives the time quantities, fetches the Earth's
 * Sun-centred state, adds the site's offset to it, and passes both viewpoints through the same
 * projection onto the solar frame. Nothing goes to out until both rows have proved finite.
 */
#include <cmath>
#include <cstdio>

#include "solar/observer.h"
#include <sundisk/ephemeris.h>
#include <sundisk/time.h>

namespace sundisk {

namespace {

double dot(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

constexpr int earth = 3;
constexpr int sun = 11;

}  // namespace

report_times times_of(double t) {
  report_times q;
  q.tt_s = t + tt_minus_tai_s;
  q.jd_tt = q.tt_s / seconds_per_day + epoch_jd;
  // A linear estimate: sun_disk_centre takes only the rotation count from it and the fraction from
  // the geometry, so it must stay within half a rotation of the truth.
  q.carr0 = q.tt_s * carrington_per_s + carrington_at_epoch;
  q.meridian =
      ((q.jd_tt - prime_meridian_jd) * prime_meridian_deg_per_day + prime_meridian_deg) *
      rad_per_deg;
  return q;
}

void sun_disk_centre(const double *r, const double *v, double carr0, double meridian,
                     double *row) {
  // r must not be zero: 0/0 makes b NaN, which solar_report refuses later.
  const double d = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double b = std::asin(dot(solar_e3, r) / d);
  const double lambda = std::atan2(dot(solar_e2, r), dot(solar_e1, r));

  // Truncating remainder: delta keeps the sign of lambda - W, and the
  // fraction below absorbs either sign.
  const double delta = std::fmod(lambda - meridian, two_pi);
  const double f = delta * 0.5 / -pi + 1.0;
  // floor, not truncation: the two agree for every instant after
  // Carrington rotation 1, and floor keeps L0 in (0, 360] before it.
  const double n = std::floor(carr0 - f + 0.5);
  // The number nearest carr0 that has f's fraction. With carr0 2000.3 and delta -pi/2, f is 1.25,
  // n is 1999 and carr is 2000.25; whole is then 2001 and l0 270.
  const double carr = n + f;
  const double whole = std::floor(1.0 + carr);
  const double l0 = (whole - carr) * 360.0;

  const double a1 = dot(solar_e1, v);
  const double a2 = dot(solar_e2, v);
  const double a3 = dot(solar_e3, v);
  const double sb = std::sin(b), cb = std::cos(b);
  const double sl = std::sin(lambda), cl = std::cos(lambda);

  row[col_dist] = d / metres_per_au;
  row[col_l0] = l0;
  row[col_b0] = b * deg_per_rad;
  row[col_vr] = cb * cl * a1 + cb * sl * a2 + sb * a3;
  row[col_vn] = -sb * cl * a1 - sb * sl * a2 + cb * a3;
  // No latitude term: the west direction lies in the solar equator's plane.
  row[col_vw] = cl * a2 - sl * a1;
  row[col_carr] = whole + l0 / -360.0;
}

int earth_state(double *state, const char *table_path, double jd) {
  const int status = table_path[0] != '\0'
                         ? pleph_ext_status(earth, sun, 0, state, table_path, jd)
                         : pleph_status(earth, sun, state, jd);
  // The reader works in au and au/day, so positions and velocities need different factors.
  for (int k = 0; k < 3; ++k) {
    state[k] *= metres_per_au;
    state[k + 3] *= mps_per_au_per_day;
  }
  return status;
}

int solar_report(double t, double lon_deg, double lat_deg, double alt_m, const char *table_path,
                 std::FILE *out, std::FILE *err) {
  const report_times q = times_of(t);
  double site_r[3], site_v[3];
  // Latitude goes before longitude here, the reverse of this function's own parameters, and both
  // in radians.
  gc_observer_ephem(site_r, site_v, t, lat_deg * rad_per_deg, lon_deg * rad_per_deg, alt_m);

  double centre[6];
  if (earth_state(centre, table_path, q.jd_tt) != 0) return 1;
  double site[6];
  for (int k = 0; k < 3; ++k) {
    site[k] = centre[k] + site_r[k];
    site[k + 3] = centre[k + 3] + site_v[k];
  }

  double rows[2][row_size];
  // Both rows share one instant's carr0 and meridian, so they differ only by the site's place and
  // motion.
  sun_disk_centre(centre, centre + 3, q.carr0, q.meridian, rows[0]);
  sun_disk_centre(site, site + 3, q.carr0, q.meridian, rows[1]);
  // A site far beyond any observer (an altitude of 1e308 m) overflows: no
  // row of inf and nan passes for a report.
  for (const auto &row : rows) {
    for (const double v : row) {
      if (!std::isfinite(v)) {
        std::fprintf(err, "** Error: No finite report for lon %g lat %g alt %g\n", lon_deg,
                     lat_deg, alt_m);
        return 1;
      }
    }
  }

  static const char *const headings[2] = {
      "EARTH_D (au)  L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot",
      "OBS_DIST (au) L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot",
  };
  for (int i = 0; i < 2; ++i) {
    const double *row = rows[i];
    std::fprintf(out, "%s\n", headings[i]);
    std::fprintf(out, "%.10f  %8.3f %9.4f %8.2f %8.2f %7.1f %.6f\n", row[col_dist], row[col_l0],
                 row[col_b0], row[col_vr], row[col_vn], row[col_vw], row[col_carr]);
  }
  return 0;
}

}  // namespace sundisk

extern "C" void gc_observer_ephem(double *pos, double *vel, double t, double lat, double lon,
                                  double alt) {
  using namespace sundisk;
  const double s = std::sin(lat), c = std::cos(lat);
  // The radius is multiplied by the square root, not divided by it: the
  // model's own form, kept for its published results.
  const double radius = earth_equatorial_radius_m * std::sqrt(1.0 + -earth_eccentricity_squared * s * s);
  const double h = alt + radius;
  const double rho = c * h;
  // One circle of radius rho per sidereal day: about 465.1 m/s at the equator with alt 0.
  const double speed = two_pi * rho / sidereal_day_s;
  const double t0 = sscan_time(zero_meridian_instant);
  // Whole turns are dropped before scaling to keep the angle small. A t before t0 leaves a
  // negative remainder, which sine and cosine take as well.
  const double since = std::fmod(t - t0, sidereal_day_s);
  const double theta = two_pi * since / sidereal_day_s + lon;
  const double st = std::sin(theta), ct = std::cos(theta);
  pos[0] = rho * ct;
  pos[1] = rho * st;
  pos[2] = h * s;
  // The derivative of the position under a steady turn about z, hence no z component.
  vel[0] = -speed * st;
  vel[1] = speed * ct;
  vel[2] = 0.0;
}

extern "C" void hc_earth_ephem(double *state, const char *table_path, double jd) {
  sundisk::earth_state(state, table_path, jd);
}
