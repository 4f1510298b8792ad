/* The observing site, the Earth's heliocentric state and the solar disk
 * centre seen from the Earth's centre and from the site.
 *
 * Frames: the equatorial frame of the ephemeris table (ICRF).  The Sun's
 * north rotation pole lies at right ascension 286.13 deg, declination
 * 63.87 deg; its prime meridian turns 14.1844 deg per day.  In the classic
 * model the meridian stands at 84.1 deg at JD 2451545 TT and the site
 * turns with a rigid Earth (equatorial radius 6378137 m, one turn per
 * 86164.09890369732 s; the zero meridian on the x axis at
 * 1999.12.31_17:21:13.2386 UT); enum sundisk_model names the others.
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
 * positive, degrees; altitude above the model's surface, metres.  Every
 * sundisk_observe* refuses a site that is not finite or lies outside
 * these ranges (SUNDISK_BAD_SITE). */
struct sundisk_site {
  double lon_deg, lat_deg, alt_m;
};
#define SUNDISK_SITE_LON_MAX_DEG 360.0 /* |lon_deg| at most */
#define SUNDISK_SITE_LAT_MAX_DEG 90.0  /* |lat_deg| at most */
#define SUNDISK_SITE_ALT_MIN_M (-12000.0) /* below the deepest mine */
#define SUNDISK_SITE_ALT_MAX_M 1e8        /* beyond the Moon */
/* The default site (sundisk_observe with a NULL site). */
#define SUNDISK_DEFAULT_LON_DEG (-118.0577)
#define SUNDISK_DEFAULT_LAT_DEG 34.2241
#define SUNDISK_DEFAULT_ALT_M 1742.0

/* The solar disk centre as one viewer sees it.  sundisk_view_fields lists
 * these members with their names, units and meanings: every face (CSV
 * columns, JSON keys, FITS comments, Python's View) takes them from there. */
struct sundisk_view {
  double dist_au;       /* Sun-viewer distance, au */
  double l0_deg;        /* heliographic longitude of the disk centre, (0, 360] */
  double b0_deg;        /* heliographic latitude of the disk centre */
  double vr_m_s;        /* viewer's velocity away from the Sun, m/s */
  double vn_m_s;        /* toward solar north (increasing B0), m/s */
  double vw_m_s;        /* toward increasing solar longitude (west), m/s */
  double carrington;    /* Carrington rotation number; fraction 1 - L0/360 */
  double p_deg;         /* position angle of the Sun's north pole, east of
                           the north of the true equator of date, deg */
  double radius_arcsec; /* apparent angular radius, arcsec */
  double light_time_s;  /* light time from the nearest point of the solar
                           surface to the viewer, s */
  double hgln_deg;      /* the viewer's Stonyhurst longitude: L0 less the
                           Earth's centre's L0, in (-180, 180] */
  double itrs_x_m;      /* the viewer's Earth-fixed (ITRS) position, m: */
  double itrs_y_m;      /*   the site as the model places it; 0, 0, 0 */
  double itrs_z_m;      /*   for the Earth's centre */
};

/* One quantity of struct sundisk_view. */
struct sundisk_field {
  const char *name;    /* the member's name, the unit in it: "vr_m_s" */
  const char *unit;    /* "m/s"; "" for a pure number */
  const char *meaning; /* one line, no final full stop */
  size_t offset;       /* offsetof(struct sundisk_view, member) */
};

/* sundisk_view_fields: the members of struct sundisk_view, in order.
 *
 * Returned: fields  (may be NULL) the first of the table's entries, a
 *                   static array
 * Returned (function value):
 *           the number of entries. */
size_t sundisk_view_fields(const struct sundisk_field **fields) SUNDISK_NOEXCEPT;

/* The conventions of L0, B0, the Carrington number and the site. */
enum sundisk_model {
  /* Prime meridian 84.1 deg at J2000, geometric directions, the site on
   * a rigidly rotating Earth: the numbers of the historical report. */
  SUNDISK_MODEL_CLASSIC = 0,
  /* IAU 2015: prime meridian 84.176 deg, the Sun's rotation retarded by
   * the light time from its nearest surface point, no aberration; the site
   * from WGS84 geodetic coordinates with IAU 2006/2000A precession-
   * nutation and the Earth rotation angle (UT1 taken as UTC unless
   * options carry an EOP file).  The table is read at TDB and the meridian
   * turns with TDB days. */
  SUNDISK_MODEL_IAU = 1,
  /* SUNDISK_MODEL_IAU plus the aberration of the viewer's whole velocity
   * relative to the barycentre (annual, and diurnal at a site), as the
   * Astronomical Almanac prints L0 and B0 for the Earth's centre. */
  SUNDISK_MODEL_ALMANAC = 2
};

/* sundisk_model_name: a model's name ("classic", "iau", "almanac"); NULL
 * for a value no model has. */
const char *sundisk_model_name(int model) SUNDISK_NOEXCEPT;

/* sundisk_model_from_name: the model a name names, letters in any case.
 *
 * Returned: model  the enum sundisk_model value; unchanged on failure
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_BAD_OPTION. */
int sundisk_model_from_name(const char *name, int *model) SUNDISK_NOEXCEPT;

/* The time scale of each step, by model:
 *
 *   step                          classic           iau, almanac
 *   ephemeris argument            TT, one double    TDB (TT + eraDtdb at the
 *                                                   geocentre), two parts
 *   Sun's prime meridian W        TT days           TDB days, less the light
 *                                                   time from the surface
 *   Carrington rough number       TT                TT (picks the rotation only)
 *   precession-nutation, s'       -                 TT, two parts
 *   Earth rotation (site)         rigid, TAI        ERA(UT1): UT1 = UTC, or
 *                                                   from the EOP file
 *   polar motion                  -                 none, or from the EOP file
 *
 * Inside the core the iau and almanac models carry each instant as a
 * two-part Julian date, to the resolution of the instant itself. */

/* An IERS Earth orientation file, open (sundisk_eop_open). */
typedef struct sundisk_eop sundisk_eop;

/* What an observation is computed with. */
struct sundisk_options {
  int model;      /* enum sundisk_model */
  double rsun_km; /* the Sun's radius; 0: 695700 (IAU 2015) */
  /* UT1 - UTC and polar motion for the site of the iau and almanac models;
   * NULL: UT1 taken as UTC, no polar motion.  The classic model ignores it. */
  const sundisk_eop *eop
#ifdef __cplusplus
      = nullptr
#endif
      ;
};
#define SUNDISK_NOMINAL_RSUN_KM 695700.0

/* sundisk_eop_open: reads an IERS Earth orientation file.
 *
 * Given:    path     EOP 20 C04 or 14 C04 (eopc04*, one row a day:
 *                    year month day [hour] MJD x y UT1-UTC ...), or
 *                    finals2000A (.all, .data, .daily; the Bulletin B
 *                    values where a row has them, else Bulletin A's,
 *                    predictions included)
 *           size     bytes of message, NUL included
 * Returned: eop      the open file; NULL on failure
 *           message  "" or why, naming the path and the line
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_TABLE_UNREADABLE
 *           (cannot be opened or read); SUNDISK_TABLE_DAMAGED (no rows,
 *           a row out of order or out of range); SUNDISK_NO_MEMORY.
 * Notes:    read-only once open: any number of threads may share it. */
int sundisk_eop_open(const char *path, sundisk_eop **eop, char *message,
                     size_t size) SUNDISK_NOEXCEPT;

/* sundisk_eop_close: frees what sundisk_eop_open returned (NULL: nothing). */
void sundisk_eop_close(sundisk_eop *eop) SUNDISK_NOEXCEPT;

/* sundisk_eop_at: the Earth's orientation at an instant.
 *
 * Given:    eop        an open file
 *           t          epoch time (TAI seconds since 1977.01.01_00:00:00 TAI)
 *           size       bytes of message, NUL included
 * Returned: ut1_utc_s  the file's UT1 - UTC at t, seconds
 *           xp_arcsec, yp_arcsec   the pole's coordinates, arcsec
 *           (each may be NULL; all 0 on failure)
 *           message    "" or why
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_BAD_TIME (not
 *           finite); SUNDISK_OUTSIDE_TABLE (outside the file's rows).
 * Notes:    linear between the file's rows (not across a gap of more
 *           than 5 days), as the IERS advises: UT1 - TAI, which has no leap
 *           seconds, is interpolated.  Before 1972, as ERFA's eraUtcut1 and
 *           astropy do, UT1 = TAI + (UT1 - UTC) - (TAI - UTC at the UTC
 *           day's 0h). */
int sundisk_eop_at(const sundisk_eop *eop, double t, double *ut1_utc_s, double *xp_arcsec,
                   double *yp_arcsec, char *message, size_t size) SUNDISK_NOEXCEPT;

/* sundisk_check_site: whether sundisk_observe* accepts a site.
 *
 * Given:    site     the site
 *           size     bytes of message, NUL included
 * Returned: message  "" or the reason, naming the value and its range:
 *                    "latitude 95 is outside -90 to 90 degrees"
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_BAD_SITE. */
int sundisk_check_site(const struct sundisk_site *site, char *message,
                       size_t size) SUNDISK_NOEXCEPT;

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
 *      taken as the table's scale (the classic model; the others read the
 *      table at TDB).
 *   2. Reentrant: one handle per thread.
 *   3. The classic model with a radius of 695700 km: sundisk_observe_with
 *      with NULL options.
 */
int sundisk_observe(sundisk_table *table, double t, const struct sundisk_site *site,
                    struct sundisk_view *earth, struct sundisk_view *at_site, char *message,
                    size_t size) SUNDISK_NOEXCEPT;

/* sundisk_observe_with: sundisk_observe in a chosen model.
 *
 * Given:
 *   table, t, site, size   as for sundisk_observe
 *   options                the model and the solar radius; NULL: classic,
 *                          695700 km
 *
 * Returned:
 *   earth, at_site, message   as for sundisk_observe
 *
 * Returned (function value):
 *   int      0 on success; 1 on failure (also for an unknown model), with
 *            both views all zeros.
 *
 * Notes:
 *   1. P and the radius are the same quantities in every model: the
 *      apparent sky.  The celestial pole of date comes from IAU 2006
 *      precession with the table's own nutations, or IAU 2000B nutation
 *      where the table has none.
 *   2. VR, VN and VW are the viewer's velocity relative to the Sun in
 *      every model, resolved along the viewing direction of the model.
 *   3. With options->eop, an instant outside the file's rows fails with
 *      SUNDISK_OUTSIDE_TABLE in the iau and almanac models.
 */
int sundisk_observe_with(sundisk_table *table, double t, const struct sundisk_site *site,
                         const struct sundisk_options *options, struct sundisk_view *earth,
                         struct sundisk_view *at_site, char *message, size_t size) SUNDISK_NOEXCEPT;

/* Who views, for sundisk_observe_from. */
enum sundisk_observer_kind {
  SUNDISK_OBSERVER_EARTH = 0, /* the Earth's centre */
  SUNDISK_OBSERVER_SITE = 1,  /* a site on the Earth (site) */
  SUNDISK_OBSERVER_BODY = 2,  /* a body of the table (body: enum sundisk_body, 1 to 13 but 11) */
  SUNDISK_OBSERVER_STATE = 3  /* a state in a frame (frame, state, has_velocity) */
};
struct sundisk_observer {
  int kind;                 /* enum sundisk_observer_kind */
  struct sundisk_site site; /* SITE */
  int body;                 /* BODY */
  int frame;                /* STATE: enum sundisk_frame (sundisk/frames.h) */
  double state[6];          /* STATE: position in the frame's units (km; or
                               longitude deg, latitude deg, distance km for
                               hgs and hgc), then velocity, km/s, along the
                               frame's Cartesian axes */
  int has_velocity;         /* STATE: 0 when the velocity is not known */
  int barycentric;          /* STATE in icrf: relative to the solar-system
                               barycentre, not the Sun */
};

/* sundisk_observe_from: the disk centre seen by one observer.
 *
 * Given:
 *   table     an open handle
 *   t         epoch time
 *   observer  who views (NULL: the Earth's centre)
 *   options   the model and the solar radius (NULL: classic, 695700 km)
 *   size      bytes of message, NUL included
 *
 * Returned:
 *   view      the view; all zeros on failure
 *   message   "" on success, otherwise why (cut to fit)
 *
 * Returned (function value):
 *   SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_BAD_SITE (a site outside its
 *   ranges, a state that is not finite or lies inside the Sun);
 *   SUNDISK_BAD_OPTION (an unknown model, kind or frame; the almanac model
 *   for a state without velocity); SUNDISK_NOT_IN_TABLE (a body the table
 *   lacks, as the analytic Earth lacks every planet); SUNDISK_UNKNOWN_BODY;
 *   the table's statuses (SUNDISK_OUTSIDE_TABLE, ...).
 *
 * Notes:
 *   1. The Earth's centre and a site give, to the bit, the views
 *      sundisk_observe_with gives.
 *   2. A state without velocity gives NaN for vr_m_s, vn_m_s and vw_m_s,
 *      and P without aberration (the viewer's motion is not known).
 *   3. Off the Earth, itrs_x_m, itrs_y_m and itrs_z_m are NaN.
 *   4. hgln_deg is the geometric angle about the Sun's axis from the
 *      Earth's centre to the viewer, at t.
 */
int sundisk_observe_from(sundisk_table *table, double t, const struct sundisk_observer *observer,
                         const struct sundisk_options *options, struct sundisk_view *view,
                         char *message, size_t size) SUNDISK_NOEXCEPT;

/* sundisk_carrington_time: when a Carrington longitude crosses the disk
 * centre seen from the Earth's centre.
 *
 * Given:
 *   table       an open handle
 *   rotation    the Carrington rotation number, fractions allowed: the
 *               instant at which the Earth's centre's Carrington number
 *               (its fraction 1 - L0/360) reaches it; N.0 is the start of
 *               rotation N, when longitude 0 (360) crosses the centre
 *   options     the model (NULL: classic)
 *   size        bytes of message, NUL included
 *
 * Returned:
 *   t           epoch time of the crossing, to better than a millisecond;
 *               0 on failure
 *   message     "" on success, otherwise why (the table's span is named
 *               when the rotation lies outside it)
 *
 * Returned (function value):
 *   int         0 on success, 1 on failure.
 */
int sundisk_carrington_time(sundisk_table *table, double rotation,
                            const struct sundisk_options *options, double *t, char *message,
                            size_t size) SUNDISK_NOEXCEPT;

/* sundisk_selftest: the reference cases the program checks itself with.
 *
 * Given:    table     an open handle on a DE405 table spanning 1975-2004
 *                     (the default table)
 *           size      bytes of report, NUL included (0: no report)
 * Returned: failures  the number of cases that failed
 *           report    one line a case: "pass" or "FAIL", its name, the
 *                     expected value, the value got, the tolerance and,
 *                     on failure, why (cut to fit)
 * Returned (function value):
 *           SUNDISK_OK (the cases ran, whatever they found);
 *           SUNDISK_NULL_ARGUMENT; SUNDISK_BUFFER_TOO_SMALL (report cut);
 *           SUNDISK_NO_MEMORY.
 * Notes:    JPL's DE405 test points (1e-13 au), the iau and almanac P, B0
 *           and L0 of 2024-04-08T18:17Z against sunpy within the measured
 *           agreement, and leap seconds read and written back. */
int sundisk_selftest(sundisk_table *table, int *failures, char *report,
                     size_t size) SUNDISK_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SUNDISK_SOLAR_H */
