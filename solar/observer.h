// The solar report: time quantities, the solar frame and one report row.
// Only the driver and its tests include this.
#ifndef SUNDISK_SOLAR_OBSERVER_H
#define SUNDISK_SOLAR_OBSERVER_H

#include <cstdio>

#include <sundisk/solar.h>

namespace sundisk {

inline constexpr double metres_per_au = 149597870691.0;
// metres_per_au / 86400: (m/s) per (au/day).
inline constexpr double mps_per_au_per_day = 1731456.836701389;
inline constexpr double rad_per_deg = 0.017453292519943295;
inline constexpr double deg_per_rad = 57.29577951308232;
inline constexpr double pi = 3.141592653589793;
inline constexpr double two_pi = 6.283185307179586;

// Rotating-Earth model of the site.
inline constexpr double earth_equatorial_radius_m = 6378137.0;
// Not the WGS 84 value (0.00669438): the model's own.
inline constexpr double earth_eccentricity_squared = 0.00669354;
inline constexpr double sidereal_day_s = 86164.09890369732;
// The instant at which the zero meridian lies on the frame's x axis.
inline constexpr const char *zero_meridian_instant = "1999.12.31_17:21:13.2386_UT";

// Carrington rotations: one per 27.2753 days, number 1650 at the epoch.
inline constexpr double carrington_per_s = 4.2434255e-7;
inline constexpr double carrington_at_epoch = 1650.0;
// Prime meridian of the Sun: 84.1 deg at JD 2451545, 14.1844 deg per day.
inline constexpr double prime_meridian_jd = 2451545.0;
inline constexpr double prime_meridian_deg = 84.1;
inline constexpr double prime_meridian_deg_per_day = 14.1844;

// Solar equatorial frame in the ephemeris frame: e3 is the Sun's north
// rotation pole (RA 286.13 deg, Dec 63.87 deg), e1 lies on the Sun's
// equator at RA 16.13 deg, e2 = e3 x e1.
inline constexpr double solar_e1[3] = {0.9606338208497771, 0.2778176780544363, 0.0};
inline constexpr double solar_e2[3] = {-0.24942390598071282, 0.8624542595398803,
                                       0.4404093156676427};
inline constexpr double solar_e3[3] = {0.12235349347232777, -0.4230720836476432,
                                       0.8977971010607901};

// Time quantities of one instant.
struct report_times {
  double tt_s;      // terrestrial-time seconds since the epoch
  double jd_tt;     // Julian date on the TT scale
  double carr0;     // rough Carrington number
  double meridian;  // prime-meridian angle W, radians
};
report_times times_of(double t);

// One report row: distance (au), L0 (deg), B0 (deg), VR, VN, VW (m/s),
// Carrington number.
enum report_column { col_dist, col_l0, col_b0, col_vr, col_vn, col_vw, col_carr, row_size };

// The row for a viewpoint at r (m) moving with v (m/s), both relative to
// the Sun.
void sun_disk_centre(const double *r, const double *v, double carr0, double meridian, double *row);

// Earth relative to the Sun in metres and m/s; table_path "" is the
// built-in table.  Returns 0, or 1 when the reader failed (state zeros).
int earth_state(double *state, const char *table_path, double jd);

// Computes both rows and prints the two headings and rows on out.  Returns
// 0, or 1 when the ephemeris lookup failed or a row is not finite (nothing
// printed; the message of the latter on err).
int solar_report(double t, double lon_deg, double lat_deg, double alt_m, const char *table_path,
                 std::FILE *out, std::FILE *err);

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_OBSERVER_H
