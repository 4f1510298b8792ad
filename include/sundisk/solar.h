/* The observing site, the Earth's heliocentric state and the solar disk
 * centre seen from the Earth's centre and from the site.
 *
 * Frames: the equatorial frame of the ephemeris table.  The Sun's north
 * rotation pole lies at right ascension 286.13 deg, declination 63.87 deg;
 * its prime meridian at 84.1 deg at JD 2451545 TT, turning 14.1844 deg per
 * day.  The site turns with a rigid Earth (equatorial radius 6378137 m,
 * one turn per 86164.09890369732 s; the zero meridian on the x axis at
 * 1999.12.31_17:21:13.2386 UT).
 */
#ifndef SUNDISK_SOLAR_H
#define SUNDISK_SOLAR_H

#include <stddef.h>

#include <sundisk/common.h>
#include <sundisk/ephemeris.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Historical functions ---------------------------------------------- */

/* gc_observer_ephem: geocentric position and velocity of a site.
 *
 * Given:   t    epoch time (TAI seconds since 1977.01.01_00:00:00 TAI)
 *          lat  geodetic latitude, radians, north positive
 *          lon  longitude, radians, east positive
 *          alt  altitude, metres, added to the model radius
 * Returned: pos  site position x, y, z, metres
 *           vel  site velocity due to the Earth's rotation, m/s
 * Notes:   the radius is 6378137 x sqrt(1 - 0.00669354 sin^2 lat).  Shares
 *          nothing with the time library's record. */
void gc_observer_ephem(double *pos, double *vel, double t, double lat, double lon, double alt) SUNDISK_NOEXCEPT;

/* hc_earth_ephem: state of the Earth relative to the Sun, metres and m/s.
 *
 * Given:   table_path  ephemeris table; "" selects the built-in default
 *          jd          Julian date on the table's time scale
 * Returned: state  position x, y, z (m) then velocity (m/s); six zeros
 *                  when the table cannot be read or the date lies outside
 *                  it (the reader's message is on standard error). */
void hc_earth_ephem(double *state, const char *table_path, double jd) SUNDISK_NOEXCEPT;

/* ---- Reentrant observation ----------------------------------------------- */

/* An observing site: longitude east positive and geodetic latitude north
 * positive, degrees; altitude above the model radius, metres. */
struct sundisk_site {
  double lon_deg, lat_deg, alt_m;
};

/* The solar disk centre as one viewer sees it. */
struct sundisk_view {
  double dist_au;    /* Sun-viewer distance, au */
  double l0_deg;     /* heliographic longitude of the disk centre, (0, 360] */
  double b0_deg;     /* heliographic latitude of the disk centre */
  double vr_ms;      /* viewer's velocity away from the Sun, m/s */
  double vn_ms;      /* toward solar north (increasing B0), m/s */
  double vw_ms;      /* toward increasing solar longitude (west), m/s */
  double carrington; /* Carrington rotation number; fraction 1 - L0/360 */
};

/* sundisk_observe: the disk centre from the Earth's centre and from a site
 * at one instant, the numbers the program's report prints, unrounded.
 *
 * Given:
 *   table    an open handle (sundisk_table_open)
 *   t        epoch time (TAI seconds since 1977.01.01_00:00:00 TAI)
 *   site     the site; NULL for the default site (lon -118.0577, lat
 *            34.2241, alt 1742)
 *   size     bytes of message, NUL included
 *
 * Returned (earth and at_site may be NULL when not wanted):
 *   earth    the view from the Earth's centre
 *   at_site  the view from the site
 *   message  "" on success; otherwise the reader's message, or
 *            "** Error: No finite report for lon %g lat %g alt %g" when a
 *            site overflows (cut to fit)
 *
 * Returned (function value):
 *   int      0 on success; 1 on failure, with both views all zeros.
 *
 * Notes:
 *   1. The Earth's state is read at the terrestrial time TAI + 32.184 s
 *      taken as the table's scale.
 *   2. Reentrant: one handle per thread.
 */
int sundisk_observe(sundisk_table *table, double t, const struct sundisk_site *site,
                    struct sundisk_view *earth, struct sundisk_view *at_site, char *message,
                    size_t size) SUNDISK_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SUNDISK_SOLAR_H */
