// The solar disk centre seen from one viewpoint.
#ifndef SUNDISK_SOLAR_DISK_H
#define SUNDISK_SOLAR_DISK_H

#include <sundisk/solar.h>

#include <cmath>

namespace sundisk {

inline double dot(const double *a, const double *b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline double norm(const double *a) { return std::sqrt(dot(a, a)); }

// Time quantities of one instant.
struct report_times {
  double tt_s;      // terrestrial-time seconds since the epoch
  double jd_tt;     // Julian date on the TT scale
  double carr0;     // rough Carrington number
  double meridian;  // prime-meridian angle W, radians
};
report_times times_of(double t);

// The view from a viewpoint at r (m) moving with v (m/s), both relative to
// the Sun, in the ephemeris frame; `longitude`, when not null, receives
// r's longitude about the Sun's axis from e1, radians.
sundisk_view sun_disk_centre(const double *r, const double *v, double carr0, double meridian,
                             double *longitude = nullptr);

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_DISK_H
