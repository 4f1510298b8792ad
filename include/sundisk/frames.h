/* The coordinate frames of solar physics (W. T. Thompson 2006, A&A 449,
 * 791; as sunpy 4.1 implements them under the same names) and the
 * conversion of a state between any two of them at one instant.
 *
 * Units: Cartesian positions in km; the spherical hgs and hgc as longitude
 * (deg), latitude (deg), distance (km); velocities always Cartesian, km/s,
 * along the frame's own axes (for hgs and hgc too: the axes of that
 * frame's Cartesian form), as seen in that frame: a frame whose axes turn
 * adds the turning (omega x r) to the velocity.
 *
 * The Sun's north rotation pole is RA 286.13 deg, Dec 63.87 deg (ICRS) in
 * every model.  "The Earth" is the Earth's centre from the table, relative
 * to the Sun's centre, at the same instant (no light time).
 *
 *   icrf  origin the Sun's centre, the axes of the ICRF (the table's own
 *         equatorial frame): the library's working frame, astropy's HCRS.
 *   hgs   Heliographic Stonyhurst: origin the Sun's centre; z the Sun's
 *         pole; x the Earth's direction projected on the Sun's equator
 *         (longitude 0 is the Earth's central meridian).  Spherical.
 *   heeq  Heliocentric Earth Equatorial: hgs in Cartesian form.
 *   hgc   Heliographic Carrington: hgs turned about the pole to the
 *         Carrington prime meridian W = W0 + 14.1844 deg/day x (TT days
 *         since J2000 less a light time).  classic: W0 = 84.1 deg, no
 *         light time.  iau and almanac: W0 = 84.176 deg, and the light
 *         time from the nearest point of the solar surface to the point
 *         itself, (r - Rsun)/c, r its distance from the Sun's centre: the
 *         Carrington frame as that point sees it (sunpy's observer="self");
 *         the meridian then turns at 14.1844 deg/day x (1 - rdot/c).
 *         Spherical.  The Earth's centre in hgc has the longitude L0 of
 *         sundisk_observe_with less the turning of the Sun's centre about
 *         the barycentre during the light time (< 3e-6 deg).
 *   hci   Heliocentric Inertial: origin the Sun's centre; z the Sun's
 *         pole; x the Sun's ascending node on the mean ecliptic of J2000.
 *   hae   Heliocentric Aries Ecliptic: origin the Sun's centre, the mean
 *         ecliptic and equinox of J2000 (ERFA's eraEcm06 at J2000: IAU 2006
 *         obliquity and the frame bias; astropy's HeliocentricMeanEcliptic).
 *   hee   Heliocentric Earth Ecliptic: origin the Sun's centre; x toward
 *         the Earth; z the part of the pole of the mean ecliptic of date
 *         (eraEcm06 at the instant) square to x.
 *   gei   Geocentric Earth Equatorial: origin the Earth's centre; the mean
 *         equator and equinox of J2000 (sunpy's GeocentricEarthEquatorial:
 *         eraEcm06 at J2000 less the J2000 obliquity, i.e. the ICRS axes
 *         turned by the frame bias, some 23 mas).
 *   gcrs  origin the Earth's centre, the ICRS axes (as astropy's GCRS for
 *         a position at a distance, without aberration).
 *   itrs  Earth-fixed, origin the Earth's centre, as FITS OBSGEO-X/Y/Z (in
 *         km here): IAU 2006/2000A precession-nutation (CIO based), the
 *         Earth rotation angle with UT1 taken as UTC, no polar motion.
 */
#ifndef SUNDISK_FRAMES_H
#define SUNDISK_FRAMES_H

#include <stddef.h>

#include <sundisk/common.h>
#include <sundisk/ephemeris.h>
#include <sundisk/solar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The frames (see above). */
enum sundisk_frame {
  SUNDISK_FRAME_ICRF = 0,
  SUNDISK_FRAME_HGS = 1,
  SUNDISK_FRAME_HGC = 2,
  SUNDISK_FRAME_HEEQ = 3,
  SUNDISK_FRAME_HCI = 4,
  SUNDISK_FRAME_HAE = 5,
  SUNDISK_FRAME_HEE = 6,
  SUNDISK_FRAME_GEI = 7,
  SUNDISK_FRAME_GCRS = 8,
  SUNDISK_FRAME_ITRS = 9
};
#define SUNDISK_FRAME_COUNT 10

/* sundisk_frame_name: a frame's name ("icrf", "hgs", "hgc", "heeq", "hci",
 * "hae", "hee", "gei", "gcrs", "itrs"); NULL for a value no frame has. */
const char *sundisk_frame_name(int frame) SUNDISK_NOEXCEPT;

/* sundisk_frame_from_name: the frame a name names, letters in any case.
 *
 * Returned: frame  the enum sundisk_frame value; unchanged on failure
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_BAD_OPTION. */
int sundisk_frame_from_name(const char *name, int *frame) SUNDISK_NOEXCEPT;

/* sundisk_frame_convert: a state from one frame to another at an instant,
 * with the Earth from the table.
 *
 * Given:
 *   table         an open handle (sundisk_table_open)
 *   t             epoch time (TAI seconds since 1977.01.01_00:00:00 TAI)
 *   from_frame    enum sundisk_frame of in
 *   in            position, then velocity, in the units of from_frame; the
 *                 velocity is not read when has_velocity is 0
 *   has_velocity  nonzero when in holds a velocity
 *   to_frame      enum sundisk_frame of out
 *   options       the model (the Carrington meridian) and the solar radius
 *                 (where the hgc light time starts); NULL: classic, 695700
 *                 km; other members are not read
 *   size          bytes of message, NUL included
 *
 * Returned:
 *   out      the state in to_frame's units; the velocity NaN when none
 *            was given; six zeros on failure.  May be in.
 *   message  "" on success, otherwise why (cut to fit, always
 *            NUL-terminated when size > 0; may be NULL)
 *
 * Returned (function value):
 *   SUNDISK_OK; SUNDISK_NULL_ARGUMENT (table, in or out); SUNDISK_BAD_OPTION
 *   (an unknown frame or model, a radius not positive); SUNDISK_BAD_TIME
 *   (t not finite, or no leap-second count for itrs); SUNDISK_BAD_SITE (a
 *   value of in not finite, an hgs or hgc latitude beyond +-90 deg or a
 *   negative distance); SUNDISK_OUTSIDE_TABLE, SUNDISK_TABLE_DAMAGED (the
 *   reader's message); SUNDISK_NO_MEMORY.
 *
 * Notes:
 *   1. The Earth is read as sundisk_observe reads it: at the terrestrial
 *      time TAI + 32.184 s taken as the table's scale.
 *   2. The output longitude of hgs lies in [-180, 180), of hgc in [0, 360);
 *      the point at the origin has longitude and latitude 0.
 *   3. Every conversion passes through icrf; icrf to a frame and back
 *      returns the state to 1e-9 of its size.
 *   4. Reentrant: one handle per thread.
 */
int sundisk_frame_convert(sundisk_table *table, double t, int from_frame, const double in[6],
                          int has_velocity, int to_frame, const struct sundisk_options *options,
                          double out[6], char *message, size_t size) SUNDISK_NOEXCEPT;

/* sundisk_frame_convert_earth: sundisk_frame_convert with the Earth given.
 *
 * Given:
 *   earth    the Earth's centre relative to the Sun's centre in the ICRF
 *            at t: position (m) then velocity (m/s), as hc_earth_ephem
 *            gives it; the velocity sets how fast hgs, heeq and hee turn
 *            to follow the Earth, so zeros there leave that turning out
 *   t, from_frame, in, has_velocity, to_frame, options, size
 *            as for sundisk_frame_convert
 *
 * Returned: out, message as for sundisk_frame_convert
 *
 * Returned (function value):
 *   as for sundisk_frame_convert, with SUNDISK_NULL_ARGUMENT for a NULL
 *   earth and SUNDISK_BAD_OPTION for an Earth not finite or at the Sun's
 *   centre, and without the table's statuses. */
int sundisk_frame_convert_earth(double t, const double earth[6], int from_frame, const double in[6],
                                int has_velocity, int to_frame,
                                const struct sundisk_options *options, double out[6], char *message,
                                size_t size) SUNDISK_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SUNDISK_FRAMES_H */
