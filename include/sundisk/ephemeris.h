/* Planetary ephemeris reader: JPL export-layout tables (DE200, DE403, DE404,
 * DE405, DE406) in either byte order, evaluated by Chebyshev interpolation,
 * or, under the path "builtin", ERFA's analytic Earth (eraEpv00: the Earth,
 * the Sun and the solar-system barycentre, Julian dates 2305447.5 to
 * 2634166.5, i.e. the years 1600 to 2500).
 *
 * Body numbers: 1 Mercury, 2 Venus, 3 Earth, 4 Mars, 5 Jupiter, 6 Saturn,
 * 7 Uranus, 8 Neptune, 9 Pluto, 10 Moon, 11 Sun, 12 solar-system
 * barycentre, 13 Earth-Moon barycentre, 14 nutations, 15 librations.
 * The historical functions (pleph_ext, pleph) keep one table open and one
 * record cached between calls; they are not reentrant.  A sundisk_table
 * handle owns its file, record cache and interpolation workspace: separate
 * handles may be used in separate threads at once, one handle by one
 * thread at a time.
 */
#ifndef SUNDISK_EPHEMERIS_H
#define SUNDISK_EPHEMERIS_H

#include <stddef.h>

#include <sundisk/common.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Body numbers of the state functions. */
enum sundisk_body {
  SUNDISK_MERCURY = 1,
  SUNDISK_VENUS = 2,
  SUNDISK_EARTH = 3,
  SUNDISK_MARS = 4,
  SUNDISK_JUPITER = 5,
  SUNDISK_SATURN = 6,
  SUNDISK_URANUS = 7,
  SUNDISK_NEPTUNE = 8,
  SUNDISK_PLUTO = 9,
  SUNDISK_MOON = 10,
  SUNDISK_SUN = 11,
  SUNDISK_SOLAR_SYSTEM_BARYCENTRE = 12,
  SUNDISK_EARTH_MOON_BARYCENTRE = 13,
  SUNDISK_NUTATIONS = 14,
  SUNDISK_LIBRATIONS = 15
};

/* ---- Evaluation ------------------------------------------------------- */

/* pleph_ext: state of one body relative to another, or the nutations or
 * the lunar librations, from a named table.
 *
 * Given:
 *   target      int     body number 1 to 15 (see above)
 *   centre      int     body number 1 to 13; with target 14 or 15 it is
 *                       not used (any value, JPL's test points give 0)
 *   km          int     0: au and au/day; nonzero: km and km/s
 *   table_path  char*   the table, or "builtin"; kept open until another
 *                       path is named
 *   jd          double  Julian date on the table's time scale (TDB)
 *
 * Returned:
 *   out         double[6]  target 1 to 13: position x, y, z and velocity of
 *                          the target minus those of the centre, in the
 *                          table's equatorial frame;
 *                          14: nutation in longitude and obliquity (rad),
 *                          their rates (per day, or per second with km),
 *                          then two zeros;
 *                          15: the three libration angles (rad), then
 *                          their rates;
 *                          six zeros on any failure and when target equals
 *                          centre.
 *
 * Notes:
 *   1. Failures write one message to standard error: a table that cannot
 *      be opened or whose header is unreadable or inconsistent, a date
 *      outside the table, a truncated table, a table without nutations
 *      (target 14) or librations (target 15), body numbers out of range,
 *      a body "builtin" does not hold.  pleph_ext_status tells the caller.
 *   2. |jd| < 1 only opens the table; out stays zero. Equal target and
 *      centre give zeros without touching the table.
 *   3. The Earth and the barycentric Moon are derived from the Earth-Moon
 *      barycentre and the geocentric Moon with the table's Earth/Moon mass
 *      ratio; body 12 is the origin of the table.
 *   4. One data record is cached: calls whose dates fall in the same record
 *      read nothing from the file.
 */
void pleph_ext(int target, int centre, int km, double *out, const char *table_path,
               double jd) SUNDISK_NOEXCEPT;

/* pleph: pleph_ext with km = 0 and the built-in default table.
 *
 * Given:
 *   target, centre, jd   as for pleph_ext
 *
 * Returned:
 *   out         double[6]  as for pleph_ext, in au and au/day
 *
 * Notes:
 *   1. The default table is pleph_default_table(), a DE405 table.
 */
void pleph(int target, int centre, double *out, double jd) SUNDISK_NOEXCEPT;

/* pleph_ext_status, pleph_status: pleph_ext and pleph that tell whether
 * out holds a result.
 *
 * Given and Returned: as for pleph_ext and pleph.
 *
 * Returned (function value):
 *   int   0: out holds the result (six zeros when target equals centre);
 *         1: it does not, and out is six zeros: the opening or the
 *         evaluation failed (message on standard error), the table has no
 *         nutations or librations for target 14 or 15 (message), the body
 *         numbers are invalid (message), or |jd| < 1 (no message).
 */
int pleph_ext_status(int target, int centre, int km, double *out, const char *table_path,
                     double jd) SUNDISK_NOEXCEPT;
int pleph_status(int target, int centre, double *out, double jd) SUNDISK_NOEXCEPT;

/* pleph_default_table: path of the built-in default table.
 *
 * Returned (function value):
 *   const char*   a static text, settled on the first call: the first of
 *                 1. the value of the environment variable SUNDISK_TABLE,
 *                    when it is set and not empty;
 *                 2. share/sundisk/unxp2000.405 of the installation that
 *                    holds the shared library libsundisk.so in use (from
 *                    its lib directory), when that file exists;
 *                 3. that file beside the running program's directory
 *                    (../share/sundisk from its bin), when it exists;
 *                 4. that file under the prefix the library was
 *                    configured for.
 *
 * Notes:
 *   1. 2 and 3 follow an installation moved to another prefix, and hold in
 *      the build tree, which is laid out as one.  A program linked with
 *      the static library, installed elsewhere, names its table or sets
 *      SUNDISK_TABLE.
 *   2. pkg-config --variable=tabledir sundisk, and sundisk_TABLEDIR of
 *      find_package(sundisk), name the installed table's folder.
 */
const char *pleph_default_table(void) SUNDISK_NOEXCEPT;

/* ---- Reentrant tables -------------------------------------------------- */

/* An open table file or the analytic Earth, with its own record cache. */
typedef struct sundisk_table sundisk_table;

/* sundisk_table_open_status: open and check a table.
 *
 * Given:
 *   path     the table file, or "builtin" for ERFA's analytic Earth; NULL
 *            or "" for the default table (pleph_default_table()).
 *   size     bytes of message, NUL included (0: no message wanted).
 *
 * Returned:
 *   table    the handle, or NULL on failure.  Close it with
 *            sundisk_table_close.
 *   message  "" on success; otherwise the text pleph_ext prints for the
 *            same table, without its final newline, cut to size - 1
 *            bytes; always NUL-terminated when size > 0.  May be NULL.
 *
 * Returned (function value):
 *   int      an enum sundisk_status:
 *            SUNDISK_OK                the table is open;
 *            SUNDISK_TABLE_UNREADABLE  the file cannot be opened ("Unable
 *                                      to open file"), or is not a plain
 *                                      file (a directory, a pipe);
 *            SUNDISK_TABLE_DAMAGED     it is not a table or not one of the
 *                                      series above, is cut short in its
 *                                      header or constants record, or its
 *                                      header is inconsistent (dates in
 *                                      neither byte order, span, step,
 *                                      series layout, astronomical unit,
 *                                      Earth/Moon mass ratio);
 *            SUNDISK_NO_MEMORY         the record cache cannot be had;
 *            SUNDISK_NULL_ARGUMENT     table is NULL ("** Error: Null
 *                                      table output").
 *
 * Notes:
 *   1. "builtin" always opens; its span is that of eraEpv00 given above.
 */
int sundisk_table_open_status(const char *path, sundisk_table **table, char *message,
                              size_t size) SUNDISK_NOEXCEPT;

/* sundisk_table_open: sundisk_table_open_status returning the handle.
 *
 * Given and Returned: path, message and size as for
 *   sundisk_table_open_status.
 *
 * Returned (function value):
 *            the handle, or NULL on failure.
 */
sundisk_table *sundisk_table_open(const char *path, char *message, size_t size) SUNDISK_NOEXCEPT;

/* sundisk_table_duplicate: a second handle on what an open handle reads.
 *
 * Given:
 *   table    an open handle
 *   size     bytes of message, NUL included (0: no message wanted)
 *
 * Returned:
 *   out      the new handle, or NULL on failure (set before anything is
 *            checked).  Close it with sundisk_table_close.
 *   message  "" on success; otherwise why, cut to size - 1 bytes; always
 *            NUL-terminated when size > 0.  May be NULL.
 *
 * Returned (function value):
 *   int      an enum sundisk_status:
 *            SUNDISK_OK                out is open;
 *            SUNDISK_TABLE_UNREADABLE  the descriptor cannot be duplicated
 *                                      ("** Error: Unable to duplicate the
 *                                      open table (Too many open files) in
 *                                      file\n  PATH", the system's reason);
 *            SUNDISK_NO_MEMORY         the record cache cannot be had;
 *            SUNDISK_NULL_ARGUMENT     table or out is NULL ("** Error:
 *                                      Null table handle", "** Error: Null
 *                                      table output").
 *
 * Notes:
 *   1. The new handle reads the same open file as table, through a
 *      duplicated descriptor (close-on-exec): a path since renamed,
 *      replaced or removed changes nothing, and nothing is read from the
 *      path again.  Its span, series and header are those table read when
 *      it was opened; its record cache and interpolation workspace are its
 *      own, so the two handles may be used in two threads at once.
 *   2. A duplicate of "builtin" is another analytic Earth.
 *   3. table is only read; either handle may be closed first.
 */
int sundisk_table_duplicate(const sundisk_table *table, sundisk_table **out, char *message,
                            size_t size) SUNDISK_NOEXCEPT;

/* sundisk_table_close: close a handle and release all it holds; NULL is
 * ignored. */
void sundisk_table_close(sundisk_table *table) SUNDISK_NOEXCEPT;

/* sundisk_table_span: the dates a table covers and its series.
 *
 * Given:
 *   table      an open handle
 *
 * Returned (each may be NULL):
 *   first_jd   first Julian date covered (TDB)
 *   last_jd    last Julian date covered
 *   series     the series number (200, 403, 404, 405, 406); 0 for
 *              "builtin"
 *
 * Returned (function value):
 *   int        SUNDISK_OK, or SUNDISK_NULL_ARGUMENT when table is NULL
 *              (outputs 0).
 */
int sundisk_table_span(const sundisk_table *table, double *first_jd, double *last_jd,
                       int *series) SUNDISK_NOEXCEPT;

/* sundisk_table_state: state of one body relative to another, or the
 * nutations or librations, from an open handle.
 *
 * Given:
 *   table    an open handle
 *   target   body number 1 to 15 (enum sundisk_body)
 *   centre   body number 1 to 13; not used with target 14 or 15
 *   km       0: au and au/day; nonzero: km and km/s
 *   jd       Julian date on the table's scale (TDB)
 *   size     bytes of message, NUL included
 *
 * Returned:
 *   out      double[6], as for pleph_ext; six zeros on failure
 *   message  "" on success; otherwise the text pleph_ext prints for the
 *            same request, without its final newline, cut to size - 1
 *            bytes; always NUL-terminated when size > 0.  May be NULL.
 *
 * Returned (function value):
 *   int      an enum sundisk_status (0 on success, so that a test for
 *            nonzero tells every failure):
 *            SUNDISK_OK                out holds the state (six zeros
 *                                      when target equals centre);
 *            SUNDISK_OUTSIDE_TABLE     jd lies outside the span, or is not
 *                                      a number ("Requested JED not within
 *                                      ephemeris limits");
 *            SUNDISK_TABLE_DAMAGED     the data record for jd is cut short
 *                                      or holds other dates, or no record
 *                                      covers a date inside the span;
 *            SUNDISK_TABLE_UNREADABLE  the record cannot be reached;
 *            SUNDISK_UNKNOWN_BODY      a body number outside 1 to 15, or
 *                                      the nutations or librations as a
 *                                      centre;
 *            SUNDISK_NOT_IN_TABLE      the table has no nutations (target
 *                                      14) or librations (15), or
 *                                      "builtin" is asked for a body other
 *                                      than 3, 11 and 12;
 *            SUNDISK_NULL_ARGUMENT     table or out is NULL;
 *            SUNDISK_NO_MEMORY, SUNDISK_INTERNAL  an allocation or a
 *                                      fault the reader did not foresee.
 *
 * Notes:
 *   1. Unlike pleph_ext, a date with |jd| < 1 is not an opening request:
 *      it lies outside every table and fails with the range message.
 *   2. A NULL table fails with "** Error: Null table handle", a NULL out
 *      with "** Error: Null output array".
 *   3. Nothing is printed.  A handle's record cache serves its own calls
 *      only; the table open for pleph_ext is not touched.
 *   4. The body numbers are checked before the date: a bad pair fails
 *      with SUNDISK_UNKNOWN_BODY at any date, an equal pair succeeds.
 */
int sundisk_table_state(sundisk_table *table, int target, int centre, int km, double jd,
                        double out[6], char *message, size_t size) SUNDISK_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SUNDISK_EPHEMERIS_H */
