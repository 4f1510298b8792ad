// The observing site on a rigidly rotating Earth.
#ifndef SUNDISK_SOLAR_SITE_H
#define SUNDISK_SOLAR_SITE_H

#include <sundisk/solar.h>

namespace sundisk {

// Geocentric position (m) and velocity (m/s) in the ephemeris frame.
struct site_vectors {
  double pos[3];
  double vel[3];
};

// The site at epoch time t (s); latitude and longitude in radians, the
// altitude in metres above the model radius.  `fixed`, when not null,
// receives the same site in the frame that turns with the Earth, metres.
site_vectors rigid_earth_site(double t, double lat_rad, double lon_rad, double alt_m,
                              double fixed[3] = nullptr);

// The site at epoch time t from its WGS84 longitude, latitude and height,
// in the GCRS: IAU 2006/2000A precession-nutation and the Earth rotation
// angle, UT1 taken as UTC, no polar motion; `fixed` as for the rigid Earth.
// The precession-nutation is interpolated between nodes of TT half a day
// apart, each computed once per thread (a cache of its own in each
// thread, so reentrant): within 2.5e-12 rad of eraC2i06a at the instant
// over 1600-2500, 16 um at the Earth's radius (0.25 mm for a site 1e8 m
// up).  The numbers depend on the instant alone, not on what was computed
// before.  An instant far from the last costs six eraC2i06a calls, a
// series two a day of its span.
site_vectors wgs84_site(double t, const sundisk_site &site, double fixed[3] = nullptr);

// The same with eraC2i06a at the instant itself: what the former is held
// to by the tests.
site_vectors wgs84_site_direct(double t, const sundisk_site &site, double fixed[3] = nullptr);

// The site's Earth-fixed (ITRS) position, metres, from its WGS84 geodetic
// longitude, latitude and height.  Zeros where WGS84 cannot place it.
void site_itrs(const sundisk_site &site, double xyz[3]);

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_SITE_H
