// Constants of the solar geometry and the site model, each once.
#ifndef SUNDISK_SOLAR_CONSTANTS_H
#define SUNDISK_SOLAR_CONSTANTS_H

namespace sundisk {

inline constexpr double metres_per_au = 149597870691.0;
// metres_per_au / 86400: (m/s) per (au/day).
inline constexpr double mps_per_au_per_day = 1731456.836701389;
inline constexpr double rad_per_deg = 0.017453292519943295;
inline constexpr double deg_per_rad = 57.29577951308232;
inline constexpr double pi = 3.141592653589793;
inline constexpr double two_pi = 6.283185307179586;

// Rigidly rotating Earth of the site model.
inline constexpr double earth_equatorial_radius_m = 6378137.0;
// Not the WGS 84 value (0.00669438): the model's own.
inline constexpr double earth_eccentricity_squared = 0.00669354;
inline constexpr double sidereal_day_s = 86164.09890369732;
// The instant at which the zero meridian lies on the frame's x axis, as a
// text and as the epoch time the parser reads from it (a test pins the two
// together); the site model needs no parsing.
inline constexpr const char *zero_meridian_instant = "1999.12.31_17:21:13.2386_UT";
inline constexpr double zero_meridian_epoch_s = 725736105.23860002;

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

// The default observing site.
inline constexpr double default_lon_deg = -118.0577;
inline constexpr double default_lat_deg = 34.2241;
inline constexpr double default_alt_m = 1742.0;

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_CONSTANTS_H
