// The solar disk centre seen from one viewpoint.
#ifndef SUNDISK_SOLAR_DISK_H
#define SUNDISK_SOLAR_DISK_H

#include <sundisk/solar.h>

namespace sundisk {

// Time quantities of one instant.
struct report_times {
  double tt_s;      // terrestrial-time seconds since the epoch
  double jd_tt;     // Julian date on the TT scale
  double carr0;     // rough Carrington number
  double meridian;  // prime-meridian angle W, radians
};
report_times times_of(double t);

// The view from a viewpoint at r (m) moving with v (m/s), both relative to
// the Sun, in the ephemeris frame.
sundisk_view sun_disk_centre(const double *r, const double *v, double carr0, double meridian);

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_DISK_H
