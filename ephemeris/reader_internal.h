// Internals of the ephemeris reader: the byte reversal, the Chebyshev
// evaluator, the state evaluation behind pleph_ext, and hooks for the tests.
// Only the reader and its tests include this.
#ifndef SUNDISK_EPHEMERIS_READER_INTERNAL_H
#define SUNDISK_EPHEMERIS_READER_INTERNAL_H

namespace sundisk::reader {

// Doubles per data record and bytes per record of the series the reader
// knows; 0 for any other series number.
struct series_layout {
  int coeffs;
  int recsize;
};
series_layout layout_of_series(int series);

inline constexpr int header_bytes = 2856;  // the part of record 0 that is read
inline constexpr int constants = 400;      // values of record 1 always taken
inline constexpr int max_coefficients = 18;  // per component: interp's workspaces

// Reverses the bytes of each of `count` items of `size` bytes, in place.
void bytereorder(void *items, int size, int count);

// Positions then rates of `ncm` components of a Chebyshev block of `na`
// sub-intervals with `ncf` coefficients each; t in [0, 1] over the whole
// block of length `intv` (the unit of the rates).
void interp(const double *coef, int ncf, int ncm, int na, double *out, double t, double intv);

// The state of the Sun and of the series flagged in `list` at the date
// jed[0] + jed[1]; opens `table_path` when it is not the open table.
// 0 on success (also when jed[0] is 0: opening only), 1 after a message.
int state(const double jed[2], const int list[12], const char *table_path, int km, double pv[][6],
          double nut[4], double *emrat, double pvsun[6], int *nut_count, int *lib_count);

// Header values of the open table, as the reader uses them.
struct table_header {
  int recsize = 0;
  int coeffs = 0;
  int reorder = 0;
  double tstart = 0;
  double tstop = 0;
  double tstep = 0;
  double au = 0;
  double earth_moon_mass_ratio = 0;
  int ipt[13][3] = {};
  double val[constants] = {};
};

// ---- Test hooks -----------------------------------------------------------

// The header of the open table; null while none is open.
const table_header *open_header();
// Record number held in the cache; 0 when none.
int held_record();
// Runs of the opening (successful or not) and data-record reads so far.
long openings();
long record_reads();
// Closes the open table, if any, so that the next call opens afresh.
void close_table();
// Puts interp's workspaces back in their state at process start.
void reset_interp();

}  // namespace sundisk::reader

#endif  // SUNDISK_EPHEMERIS_READER_INTERNAL_H
