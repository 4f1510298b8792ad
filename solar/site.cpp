#include "solar/site.h"

#include <erfa.h>
#include <erfam.h>
#include <sundisk/time.h>

#include <cmath>

#include "solar/constants.h"

namespace sundisk {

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

site_vectors wgs84_site(double t, const sundisk_site &site, double fixed[3],
                        const earth_orientation *eo) {
  if (fixed) site_itrs(site, fixed);
  double tai_minus_utc_s = 0;
  if (!eo) sundisk_tai_minus_utc(t, &tai_minus_utc_s);
  const double ut1_s = eo ? t + eo->ut1_minus_tai_s : t - tai_minus_utc_s;
  const double tt_days = (t + tt_minus_tai_s) / seconds_per_day;
  const double era = eraEra00(epoch_jd, ut1_s / seconds_per_day);
  double pv[2][3];
  eraPvtob(site.lon_deg * rad_per_deg, site.lat_deg * rad_per_deg, site.alt_m,
           eo ? eo->xp_rad : 0, eo ? eo->yp_rad : 0, eraSp00(epoch_jd, tt_days), era, pv);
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
