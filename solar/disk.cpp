#include "solar/disk.h"

#include <sundisk/time.h>

#include <cmath>

#include "solar/constants.h"

namespace sundisk {

report_times times_of(double t) {
  report_times q;
  q.tt_s = t + tt_minus_tai_s;
  q.jd_tt = q.tt_s / seconds_per_day + epoch_jd;
  q.carr0 = q.tt_s * carrington_per_s + carrington_at_epoch;
  q.meridian = ((q.jd_tt - prime_meridian_jd) * prime_meridian_deg_per_day + prime_meridian_deg) *
               rad_per_deg;
  return q;
}

sundisk_view sun_disk_centre(const double *r, const double *v, double carr0, double meridian,
                             double *longitude) {
  const double d = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double b = std::asin(dot(solar_e3, r) / d);
  const double lambda = std::atan2(dot(solar_e2, r), dot(solar_e1, r));
  if (longitude) *longitude = lambda;

  // Truncating remainder: delta keeps the sign of lambda - W, and the
  // fraction below absorbs either sign.
  const double delta = std::fmod(lambda - meridian, two_pi);
  const double f = delta * 0.5 / -pi + 1.0;
  // floor, not truncation: the two agree for every instant after
  // Carrington rotation 1, and floor keeps L0 in (0, 360] before it.
  const double n = std::floor(carr0 - f + 0.5);
  const double carr = n + f;
  const double whole = std::floor(1.0 + carr);
  const double l0 = (whole - carr) * 360.0;

  const double a1 = dot(solar_e1, v);
  const double a2 = dot(solar_e2, v);
  const double a3 = dot(solar_e3, v);
  const double sb = std::sin(b), cb = std::cos(b);
  const double sl = std::sin(lambda), cl = std::cos(lambda);

  sundisk_view view{};
  view.dist_au = d / metres_per_au;
  view.l0_deg = l0;
  view.b0_deg = b * deg_per_rad;
  view.vr_m_s = cb * cl * a1 + cb * sl * a2 + sb * a3;
  view.vn_m_s = -sb * cl * a1 - sb * sl * a2 + cb * a3;
  view.vw_m_s = cl * a2 - sl * a1;
  view.carrington = whole + l0 / -360.0;
  return view;
}

}  // namespace sundisk
