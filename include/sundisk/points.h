/* Points on the solar disk for one viewer at one instant: helioprojective
 * image coordinates, heliographic Stonyhurst and Carrington longitude and
 * latitude, heliocentric Cartesian, as W. T. Thompson 2006 (A&A 449, 791)
 * defines them and sunpy 4.1 implements them (Helioprojective,
 * HeliographicStonyhurst, HeliographicCarrington(observer=the viewer),
 * Heliocentric(observer=the viewer)); and the same points carried to
 * another instant and viewer by the Sun's differential rotation.
 *
 * The frames of a point (enum sundisk_point_frame):
 *   hpc  helioprojective: theta_x (west positive) and theta_y (solar north
 *        positive), arcsec, from the viewer's direction to the Sun's
 *        centre; the third value the distance from the viewer, km.  With
 *        SUNDISK_POINTS_CELESTIAL_NORTH both are turned by P: theta_y
 *        toward the north of the true equator of date, theta_x to the west
 *        of it.
 *   hgs  Stonyhurst longitude and latitude, deg (sundisk/frames.h); the
 *        third value the distance from the Sun's centre, km.
 *   hgc  Carrington longitude and latitude as the viewer sees the Sun: the
 *        light leaving the nearest point of the surface (r - Rsun)/c
 *        before the instant, r the viewer's distance (the iau and almanac
 *        models; classic: no light time), km for the third value.
 *   hcc  heliocentric Cartesian: x to solar west, y to solar north, z
 *        toward the viewer, origin the Sun's centre, km.
 * A third value that is NaN (or a NULL array of them) puts the point on
 * the sphere of radius Rsun: for hpc where the line of sight first meets
 * it, for hcc on the hemisphere that faces the viewer.  A line of sight
 * that misses the sphere gives NaN for every heliographic and heliocentric
 * value and sets `missed`: never a point the viewer did not point at.
 */
#ifndef SUNDISK_POINTS_H
#define SUNDISK_POINTS_H

#include <stddef.h>
#include <sundisk/common.h>
#include <sundisk/ephemeris.h>
#include <sundisk/solar.h>

#ifdef __cplusplus
extern "C" {
#endif

enum sundisk_point_frame {
  SUNDISK_POINTS_HPC = 0,
  SUNDISK_POINTS_HGS = 1,
  SUNDISK_POINTS_HGC = 2,
  SUNDISK_POINTS_HCC = 3
};
#define SUNDISK_POINT_FRAME_COUNT 4

/* Flags of sundisk_points_convert and sundisk_points_rotate. */
#define SUNDISK_POINTS_CELESTIAL_NORTH 1 /* hpc in and out turned by P */
/* limb_arcsec and pa_deg left NaN: the two values that cost arctangents of
 * their own, a third of the time of a point. */
#define SUNDISK_POINTS_COORDINATES_ONLY 2

/* The rates of the Sun's differential rotation, A + B sin^2(lat) + C
 * sin^4(lat), sidereal, as sunpy's diff_rot has them. */
enum sundisk_rotation_rate {
  SUNDISK_RATE_HOWARD = 0,    /* Howard et al. 1990: 2.894, -0.428, -0.370 urad/s */
  SUNDISK_RATE_SNODGRASS = 1, /* Snodgrass & Ulrich 1990: 2.851, -0.343, -0.474 urad/s */
  SUNDISK_RATE_ALLEN = 2      /* Allen 1973: 14.44, -3.0, 0 deg/day */
};

/* Everything a conversion at one instant for one viewer needs, made once
 * by sundisk_points_viewer_at. */
struct sundisk_points_viewer {
  double t;                  /* epoch time */
  int model;                 /* enum sundisk_model */
  double rsun_km;            /* the sphere of the surface */
  struct sundisk_view view;  /* the viewer's view of the disk centre */
  double observer_hgs[3];    /* the viewer: Stonyhurst lon, lat (deg), km */
  double hgc_minus_hgs_deg;  /* Carrington less Stonyhurst longitude */
  double heeq_to_icrf[3][3]; /* the Stonyhurst axes in the ICRF (rows: ICRF) */
};

/* One point, every frame at once.  sundisk_point_fields lists the members
 * with names, units and meanings. */
struct sundisk_point {
  double hpc_x_arcsec;    /* theta_x, west positive */
  double hpc_y_arcsec;    /* theta_y, north positive */
  double hpc_distance_km; /* from the viewer */
  double hgs_lon_deg;     /* Stonyhurst longitude, [-180, 180) */
  double hgs_lat_deg;     /* heliographic latitude */
  double hgc_lon_deg;     /* Carrington longitude, [0, 360) */
  double hgc_lat_deg;     /* the same latitude */
  double radius_km;       /* from the Sun's centre */
  double hcc_x_km;        /* heliocentric Cartesian */
  double hcc_y_km;
  double hcc_z_km;
  double mu;          /* cos of the angle between the line of sight
                         and the local vertical */
  double limb_arcsec; /* apparent radius less the angle from the
                         disk centre: positive inside the limb */
  double pa_deg;      /* position angle from the disk centre, east
                         of solar north (celestial north with
                         SUNDISK_POINTS_CELESTIAL_NORTH), [0, 360) */
  double on_disk;     /* 1: on the visible disk, in front of the
                         Sun; 0 otherwise */
  double missed;      /* 1: the line of sight misses the sphere asked
                         for, the heliographic values NaN; else 0 */
};

/* sundisk_point_fields: the members of struct sundisk_point, in order (the
 * offsets are into struct sundisk_point).
 *
 * Returned: fields  (may be NULL) the first entry of a static array
 * Returned (function value): the number of entries. */
size_t sundisk_point_fields(const struct sundisk_field **fields) SUNDISK_NOEXCEPT;

/* sundisk_point_frame_name: "hpc", "hgs", "hgc", "hcc"; NULL otherwise. */
const char *sundisk_point_frame_name(int frame) SUNDISK_NOEXCEPT;

/* sundisk_point_frame_from_name: the frame a name names, any case.
 * Returned (function value): SUNDISK_OK; SUNDISK_NULL_ARGUMENT;
 * SUNDISK_BAD_OPTION (frame unchanged). */
int sundisk_point_frame_from_name(const char *name, int *frame) SUNDISK_NOEXCEPT;

/* sundisk_rate_name / sundisk_rate_from_name: "howard", "snodgrass",
 * "allen" and back, as the two functions above. */
const char *sundisk_rate_name(int rate) SUNDISK_NOEXCEPT;
int sundisk_rate_from_name(const char *name, int *rate) SUNDISK_NOEXCEPT;

/* sundisk_differential_rotation: how far the surface turns.
 *
 * Given:    rate        enum sundisk_rotation_rate
 *           lat_deg     heliographic latitude
 *           duration_s  seconds (negative: backward)
 * Returned: deg         the sidereal turn in longitude, deg, unwrapped;
 *                       NaN on failure
 * Returned (function value): SUNDISK_OK; SUNDISK_NULL_ARGUMENT;
 *           SUNDISK_BAD_OPTION (an unknown rate). */
int sundisk_differential_rotation(int rate, double lat_deg, double duration_s,
                                  double *deg) SUNDISK_NOEXCEPT;

/* sundisk_points_viewer_at: the set-up of one instant and one viewer.
 *
 * Given:
 *   table     an open handle
 *   t         epoch time
 *   observer  who views (NULL: the Earth's centre), as sundisk_observe_from
 *   options   the model and the solar radius (NULL: classic, 695700 km)
 *   size      bytes of message, NUL included
 * Returned:
 *   viewer    filled; all zeros on failure
 *   message   "" or why (cut to fit; may be NULL)
 * Returned (function value):
 *   the statuses of sundisk_observe_from.
 * Notes:
 *   1. The viewer's place is the one sundisk_observe_from views from;
 *      view.b0_deg is then the model's B0, observer_hgs[1] the geometric
 *      one that the frames use (as sunpy's observer), which differ by the
 *      light time and aberration of the iau and almanac models.
 *   2. Reentrant: one handle per thread; the viewer is a plain value that
 *      any number of threads may read. */
int sundisk_points_viewer_at(sundisk_table *table, double t,
                             const struct sundisk_observer *observer,
                             const struct sundisk_options *options,
                             struct sundisk_points_viewer *viewer, char *message,
                             size_t size) SUNDISK_NOEXCEPT;

/* sundisk_points_convert: n points of one frame in every frame.
 *
 * Given:
 *   viewer      from sundisk_points_viewer_at
 *   from_frame  enum sundisk_point_frame of a, b, c
 *   n           the number of points
 *   a, b        the first two values of each point (hpc: arcsec; hgs, hgc:
 *               deg; hcc: km)
 *   c           the third values (km), or NULL: all NaN (the surface)
 *   flags       0, or SUNDISK_POINTS_CELESTIAL_NORTH and
 *               SUNDISK_POINTS_COORDINATES_ONLY or'd
 *   size        bytes of message
 * Returned:
 *   out         n points; a point whose a or b is NaN is all NaN (on_disk
 *               and missed 0); one refused is all NaN too
 *   message     "" or why the first refused point was refused
 * Returned (function value):
 *   SUNDISK_OK; SUNDISK_NULL_ARGUMENT (viewer, a, b or out with n > 0);
 *   SUNDISK_BAD_OPTION (a frame or flag unknown); SUNDISK_BAD_SITE (a value
 *   infinite, a latitude beyond +-90 deg, a negative distance: every other
 *   point is converted all the same).
 * Notes:
 *   1. No allocation; the per-point work is a few arctangents (the
 *      benchmark bench/points_bench.cpp measures it), four points at a
 *      time where the processor has AVX2, with the same results.
 *   2. Off the hpc sphere limb_arcsec and pa_deg still hold. */
int sundisk_points_convert(const struct sundisk_points_viewer *viewer, int from_frame, size_t n,
                           const double *a, const double *b, const double *c, int flags,
                           struct sundisk_point *out, char *message, size_t size) SUNDISK_NOEXCEPT;

/* sundisk_points_rotate: n points seen by one viewer, carried by the
 * differential rotation to another viewer's instant and seen by it.
 *
 * Given:
 *   from, to    viewers (their instants may be in either order)
 *   rate        enum sundisk_rotation_rate
 *   from_frame, n, a, b, c, flags, size   as for sundisk_points_convert,
 *               the points as `from` sees them
 * Returned:
 *   out         the points as `to` sees them, in every frame; a point
 *               turned behind the limb (on_disk 0) has its hpc values,
 *               limb_arcsec and pa_deg NaN, its heliographic ones kept
 *   message     as for sundisk_points_convert
 * Returned (function value): as for sundisk_points_convert, with
 *   SUNDISK_BAD_OPTION for an unknown rate.
 * Notes:
 *   1. As sunpy's solar_rotate_coordinate: the Stonyhurst longitude at
 *      from's instant is turned by the sidereal rate over the interval,
 *      the point carried through the Sun-centred ICRF (the Sun's own
 *      motion left out) to the Stonyhurst axes of to's instant. */
int sundisk_points_rotate(const struct sundisk_points_viewer *from,
                          const struct sundisk_points_viewer *to, int rate, int from_frame,
                          size_t n, const double *a, const double *b, const double *c, int flags,
                          struct sundisk_point *out, char *message, size_t size) SUNDISK_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SUNDISK_POINTS_H */
