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

// A Julian date as whole + fraction (any split): one double steps by
// 40 us near 2000 and 2.5 us in 1600; two resolve what the instant does.
struct julian_date {
  double whole, fraction;
};

// Time quantities of one instant.  The classic model reads the first four
// (its historical report: TT as the table's argument, one double); the
// others read `tt` and, from it, tdb_of.
struct report_times {
  double tt_s;      // terrestrial-time seconds since the epoch
  double jd_tt;     // Julian date on the TT scale
  double carr0;     // rough Carrington number
  double meridian;  // prime-meridian angle W of the classic model, radians
  julian_date tt;   // TT: whole a 0h (n + 0.5), fraction of that day
};
report_times times_of(double t);

// TDB - TT at the geocentre, seconds: ERFA's series (eraDtdb), through
// its values at each 0h TT between the years 1000 and 3000, linearly
// interpolated (within 0.1 us of eraDtdb itself), and eraDtdb beyond.
double tdb_minus_tt_s(const julian_date &tt);
// TDB at the geocentre: tt plus tdb_minus_tt_s, in the fraction.
julian_date tdb_of(const julian_date &tt);

// The IAU prime meridian W of the Sun, radians, at `days` TDB days plus
// `whole` whole days since J2000 (whole kept apart: its product with the
// rate is then exact).
double iau_meridian_rad(double whole, double days);

// The view from a viewpoint at r (m) moving with v (m/s), both relative to
// the Sun, in the ephemeris frame; `longitude`, when not null, receives
// r's longitude about the Sun's axis from e1, radians.
sundisk_view sun_disk_centre(const double *r, const double *v, double carr0, double meridian,
                             double *longitude = nullptr);

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_DISK_H
