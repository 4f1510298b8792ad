/* A spacecraft's trajectory: states read from a file and interpolated at
 * any instant of its span, as the observer of sundisk_observe_from.
 *
 * Formats (told apart by content: a file whose first line that is not
 * blank begins with the keyword CCSDS_OEM_VERS is an OEM, every other a
 * CSV table):
 *
 *   CSV  Lines of comma-separated fields, a field in double quotes when it
 *        holds a comma ("" for a quote inside).  Blank lines and lines
 *        beginning with '#' are skipped; before the header row two such
 *        lines are read:
 *            # frame: NAME     a frame of sundisk/frames.h but hgs and hgc
 *                              (heeq is hgs in Cartesian form)
 *            # units: UNITS    "km" or "km, km/s"; "m, m/s"; "au, au/day"
 *                              (or "m", "au": each with its own velocity)
 *        (key and value in any case).  The header row names the columns
 *        time, x, y, z and, all three or none, vx, vy, vz, in any order and
 *        any case; other columns are ignored; no name twice.  A time is
 *        any text sundisk_parse_time reads, without an unknown zone: ISO
 *        8601 with Z or an offset, a scale suffix (_TAI, _TT), JD_/MJD_
 *        (TT); a time without zone is UTC.  A value is a finite decimal
 *        number.  The au is 149597870.7 km (IAU 2012), the day 86400 s.
 *        No frame from the file or the caller is a refusal; no units, km.
 *        The caller's frame or units refuse a file that says another.
 *   OEM  CCSDS 502.0-B-2/-3 Orbit Ephemeris Message, KVN form, versions
 *        1.0 to 3.0: a header (CCSDS_OEM_VERS, CREATION_DATE, ORIGINATOR,
 *        MESSAGE_ID), then segments: META_START, OBJECT_NAME, OBJECT_ID,
 *        CENTER_NAME, REF_FRAME, [REF_FRAME_EPOCH], TIME_SYSTEM,
 *        START_TIME, [USEABLE_START_TIME, USEABLE_STOP_TIME], STOP_TIME,
 *        [INTERPOLATION, INTERPOLATION_DEGREE], META_STOP, data lines
 *        "epoch x y z vx vy vz [ax ay az]" (km, km/s; accelerations not
 *        used), COVARIANCE_START..COVARIANCE_STOP skipped; COMMENT lines
 *        and blank lines anywhere.  Keywords in capitals, each at most once
 *        a block; an unknown keyword is refused.  Epochs
 *        YYYY-MM-DDThh:mm:ss[.f][Z] or YYYY-DDDThh:mm:ss[.f][Z] on the
 *        segment's TIME_SYSTEM: UTC (23:59:60 inside a leap second), TAI,
 *        TT, TDB, GPS; any other is refused.  CENTER_NAME and REF_FRAME
 *        (values in any case) make the frame:
 *            SUN   + ICRF                      icrf
 *            SUN   + EME2000 or ECLIPJ2000     icrf, turned (Note 1)
 *            SOLAR SYSTEM BARYCENTER (or SSB) + any of the three
 *                                              icrf from the barycentre
 *            EARTH + ICRF or GCRF              gcrs
 *            EARTH + EME2000                   gei (its own definition)
 *            EARTH + ITRF, ITRF-93, ITRF-97, ITRF2000 .. ITRF2020
 *                                              itrs (no polar motion)
 *        every other pair is refused, naming both.  All segments must
 *        come to one frame, in time order.  A segment serves from its
 *        USEABLE_START_TIME (else START_TIME) to its USEABLE_STOP_TIME
 *        (else STOP_TIME), within its first and last epochs; an instant at
 *        the end of one segment and the start of the next is the earlier
 *        one's; a later segment may not begin before an earlier one ends.
 *
 * Interpolation: within one segment only, never across its ends, never
 * beyond its span.  With velocities: the Hermite polynomial through the
 * positions and velocities of the 4 samples nearest the instant (degree
 * 7; the window kept inside the segment), the velocity its derivative;
 * an OEM's INTERPOLATION_DEGREE d (whatever its INTERPOLATION) sets
 * (d + 1) / 2 samples, rounded up, 2 to 8.  Positions only (CSV without
 * vx, vy, vz): Lagrange through the 8 nearest samples (degree 7); the
 * velocity is not known (NaN, has_velocity 0) unless derive_velocity asks
 * for the derivative of that polynomial.  At a sample's own epoch the
 * sample is given as read, to the bit.  Errors measured on Keplerian
 * orbits sampled at a cadence (tests/solar_trajectory_test.cpp: the worst
 * of 7 instants in each interval against the exact states; 3e-8 km is
 * the rounding of a double at 1 au):
 *
 *   orbit, span                cadence  Hermite (4 samples)  Lagrange (8)
 *                                       position  velocity   position
 *   Parker Solar Probe-like,   1 min    4e-8 km   2e-9 km/s     -
 *   perihelion 0.046 au,       10 min   4e-8 km   2e-10 km/s  5e-8 km
 *   20 days around it          1 h      8e-5 km   7e-8 km/s   1.1e-2 km
 *                              6 h      70 km     1e-2 km/s     -
 *                              1 day    1.1e5 km  4.4 km/s    6e5 km
 *   1-au circle, 60 days       1 day    4e-8 km   4e-12 km/s  6e-8 km
 *   geosynchronous (SDO-like)  10 min   1e-10 km  3e-13 km/s    -
 *                              1 h      2.4e-5 km 3e-8 km/s     -
 *   low Earth orbit, 500 km    1 min    2e-10 km  5e-12 km/s  4.5e-8 km
 *                              5 min    2.8e-5 km 4e-7 km/s     -
 *
 * So an hourly file is good to a decimetre even at Parker Solar Probe's
 * perihelion, a daily one only away from it (at the pericentre the probe
 * turns 137 degrees a day about the Sun): near perihelion use 1 h or
 * finer.  A derived velocity (Lagrange) errs by 9e-6 km/s at 1 h there
 * and 3e-9 km/s for the low orbit at 1 min.  Speed: 60 ns an instant in
 * a series (the cursor), some 200 ns for instants in no order.
 *
 * Notes:
 *   1. EME2000 is the mean equator and equinox of J2000, the ICRS turned by
 *      the frame bias (some 23 mas; ERFA's eraBp06), which is applied: 16 km
 *      at 1 au.  Files written through SPICE label its J2000 frame, which is
 *      the ICRF itself, EME2000: eme2000_as_icrf takes them so.
 *      ECLIPJ2000 is EME2000 turned about x by the IAU 1976 obliquity of
 *      J2000, 84381.448 arcsec (as SPICE defines it).
 *   2. A trajectory's instants are epoch times (TAI seconds since
 *      1977.01.01_00:00:00 TAI); the interpolation runs in them.
 *   3. struct sundisk_observer has no member for a state from the
 *      barycentre: sundisk_trajectory_observer refuses such a trajectory,
 *      and sundisk_trajectory_state gives its states.
 */
#ifndef SUNDISK_TRAJECTORY_H
#define SUNDISK_TRAJECTORY_H

#include <stddef.h>

#include <sundisk/common.h>
#include <sundisk/frames.h>
#include <sundisk/solar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An open trajectory: the samples and a cursor for series.  Opaque. */
typedef struct sundisk_trajectory sundisk_trajectory;

/* What the caller says of a file.  A zeroed struct asks for nothing. */
struct sundisk_trajectory_options {
  const char *frame;   /* CSV: a frame's name (sundisk_frame_from_name), or
                          NULL or "": the file's "# frame:" line */
  const char *units;   /* CSV: "km", "km, km/s", "m, m/s", "au, au/day", or
                          NULL or "": the file's "# units:" line, else km */
  int eme2000_as_icrf; /* OEM: nonzero takes EME2000 as the ICRF axes
                          (Note 1 above) */
  int derive_velocity; /* positions only: nonzero gives the derivative of
                          the interpolating polynomial as the velocity */
};

/* What a trajectory holds. */
struct sundisk_trajectory_info {
  int frame;            /* enum sundisk_frame of its states */
  int barycentric;      /* nonzero: icrf states from the barycentre */
  int has_velocity;     /* nonzero: the states have velocities (read, or
                           derived on request) */
  int velocity_derived; /* nonzero: derived from the positions */
  int oem;              /* nonzero: read as a CCSDS OEM */
  size_t segments;      /* segments (1 for CSV) */
  size_t samples;       /* samples of all segments */
};

/* sundisk_trajectory_open: read a trajectory file.
 *
 * Given:
 *   path     the file (CSV or OEM, above), at most 1 GiB
 *   options  NULL, or what the caller says of the file
 *   size     bytes of message, NUL included
 *
 * Returned:
 *   out      the handle, to close with sundisk_trajectory_close; NULL on
 *            failure
 *   message  "" on success, otherwise why: the path, the line number and
 *            the offending text (control bytes as \xHH), cut to fit
 *
 * Returned (function value):
 *   SUNDISK_OK; SUNDISK_NULL_ARGUMENT (path or out); SUNDISK_BAD_OPTION (an
 *   unknown frame or units name, hgs or hgc); SUNDISK_TABLE_UNREADABLE (the
 *   file cannot be read, or is over 1 GiB); SUNDISK_TABLE_DAMAGED (what
 *   the file says cannot be read: a line over 4096 bytes, a NUL byte, a
 *   field that is not a number or a time, times that do not increase, a
 *   frame, centre or time system not supported, a missing keyword or
 *   column, no sample); SUNDISK_NO_MEMORY.
 *
 * Notes:
 *   1. Interpolation errors, worst over a revolution, against the exact
 *      Keplerian states (tests/solar_trajectory_test.cpp):
 *        (measured figures in the report of that test)
 */
int sundisk_trajectory_open(const char *path, const struct sundisk_trajectory_options *options,
                            sundisk_trajectory **out, char *message, size_t size) SUNDISK_NOEXCEPT;

/* sundisk_trajectory_read: sundisk_trajectory_open on bytes in memory.
 *
 * Given:    bytes, length  the file's content (may hold any byte)
 *           name           names the content in messages (NULL: "trajectory")
 *           options, size  as for sundisk_trajectory_open
 * Returned: out, message   as for sundisk_trajectory_open
 * Returned (function value):
 *           as for sundisk_trajectory_open, without
 *           SUNDISK_TABLE_UNREADABLE. */
int sundisk_trajectory_read(const char *bytes, size_t length, const char *name,
                            const struct sundisk_trajectory_options *options,
                            sundisk_trajectory **out, char *message, size_t size) SUNDISK_NOEXCEPT;

/* sundisk_trajectory_close: free a handle (NULL is allowed). */
void sundisk_trajectory_close(sundisk_trajectory *trajectory) SUNDISK_NOEXCEPT;

/* sundisk_trajectory_span: the first and last instants served.
 *
 * Returned: first_t, last_t  epoch times; 0 on failure
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT.
 * Notes:    between segments there may be gaps, refused per instant. */
int sundisk_trajectory_span(const sundisk_trajectory *trajectory, double *first_t,
                            double *last_t) SUNDISK_NOEXCEPT;

/* sundisk_trajectory_describe: what a trajectory holds.
 *
 * Returned: info  as the struct says; zeros on failure
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT. */
int sundisk_trajectory_describe(const sundisk_trajectory *trajectory,
                            struct sundisk_trajectory_info *info) SUNDISK_NOEXCEPT;

/* sundisk_trajectory_state: the interpolated state at an instant.
 *
 * Given:
 *   trajectory  an open handle
 *   t           epoch time
 *   size        bytes of message, NUL included
 *
 * Returned:
 *   state         position (km), velocity (km/s) in the trajectory's
 *                 frame (sundisk_trajectory_describe); the velocity NaN when
 *                 none is known; six zeros on failure
 *   has_velocity  (may be NULL) 1 when the velocity is given, else 0
 *   message       "" on success, otherwise why, cut to fit:
 *                   "2024-04-09T00:00:00.000Z is outside the trajectory's
 *                   span, 2024-04-01T00:00:00.000Z to ...Z"
 *                   "2024-04-03T12:00:00.000Z falls between segments:
 *                   ... to ...Z and ... to ...Z"
 *
 * Returned (function value):
 *   SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_BAD_TIME (t not finite);
 *   SUNDISK_OUTSIDE_TABLE (an instant no segment serves).
 *
 * Notes:
 *   1. Never extrapolates.  A series in time order costs a step of the
 *      cursor the handle keeps, any other instant a binary search.
 *   2. Reentrant per handle: one handle per thread (the cursor). */
int sundisk_trajectory_state(sundisk_trajectory *trajectory, double t, double state[6],
                             int *has_velocity, char *message, size_t size) SUNDISK_NOEXCEPT;

/* sundisk_trajectory_observer: the observer of sundisk_observe_from at an
 * instant.
 *
 * Given:    trajectory, t, size  as for sundisk_trajectory_state
 * Returned: observer  a SUNDISK_OBSERVER_STATE observer in the
 *                     trajectory's frame, has_velocity as the state's,
 *                     barycentric set for a trajectory from the
 *                     barycentre; all zeros (kind SUNDISK_OBSERVER_EARTH)
 *                     on failure
 *           message   as for sundisk_trajectory_state
 * Returned (function value):
 *   as for sundisk_trajectory_state.
 */
int sundisk_trajectory_observer(sundisk_trajectory *trajectory, double t,
                                struct sundisk_observer *observer, char *message,
                                size_t size) SUNDISK_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SUNDISK_TRAJECTORY_H */
