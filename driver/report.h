/* Observer position and velocity, and the Earth's heliocentric state, in
 * the equatorial frame of the ephemeris table. */
#ifndef SUNDISK_DRIVER_REPORT_H
#define SUNDISK_DRIVER_REPORT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Geocentric position and velocity of an observing site on a rotating
 * Earth (equatorial radius 6378137 m, one turn per 86164.09890369732 s; the
 * zero meridian lies on the x axis at 1999.12.31_17:21:13.2386 UT).
 *
 * Given:   t    epoch time (TAI seconds since 1977.01.01_00:00:00 TAI)
 *          lat  geodetic latitude, radians, north positive
 *          lon  longitude, radians, east positive
 *          alt  altitude, metres, added to the model radius
 * Returned: pos  site position x, y, z, metres
 *           vel  site velocity due to the Earth's rotation, m/s
 * Notes:   the radius is 6378137 × sqrt(1 − 0.00669354 sin² lat). */
void gc_observer_ephem(double *pos, double *vel, double t, double lat, double lon, double alt);

/* State of the Earth relative to the Sun, metres and m/s.
 *
 * Given:   table_path  ephemeris table; "" selects the built-in default
 *          jd          Julian date on the table's time scale
 * Returned: state  position x, y, z (m) then velocity (m/s); six zeros
 *                  when the table cannot be read or the date lies outside
 *                  it (the reader's message is on standard error). */
void hc_earth_ephem(double *state, const char *table_path, double jd);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SUNDISK_DRIVER_REPORT_H */
