/* Planetary ephemeris reader: JPL export-layout tables (DE200, DE403, DE404,
 * DE405, DE406) in either byte order, evaluated by Chebyshev interpolation.
 *
 * Body numbers: 1 Mercury, 2 Venus, 3 Earth, 4 Mars, 5 Jupiter, 6 Saturn,
 * 7 Uranus, 8 Neptune, 9 Pluto, 10 Moon, 11 Sun, 12 solar-system
 * barycentre, 13 Earth-Moon barycentre, 14 nutations, 15 librations.
 * The reader keeps one table open and one record cached between calls; it
 * is not reentrant.
 */
#ifndef SUNDISK_EPHEMERIS_READER_H
#define SUNDISK_EPHEMERIS_READER_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Evaluation ------------------------------------------------------- */

/* TODO(reader): document. */
void pleph_ext(int target, int centre, int km, double *out, const char *table_path, double jd);
void pleph(int target, int centre, double *out, double jd);

/* As pleph_ext and pleph, but return 0 when the evaluation succeeded and 1
 * when it failed (message already on standard error; out is six zeros). */
int pleph_ext_status(int target, int centre, int km, double *out, const char *table_path, double jd);
int pleph_status(int target, int centre, double *out, double jd);

/* Path of the built-in default table (file name unxp2000.405). */
const char *pleph_default_table(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SUNDISK_EPHEMERIS_READER_H */
