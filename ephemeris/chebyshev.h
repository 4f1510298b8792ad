// Chebyshev interpolation of one series of an ephemeris record.  Only the
// reader and its tests include this.
#ifndef SUNDISK_EPHEMERIS_CHEBYSHEV_H
#define SUNDISK_EPHEMERIS_CHEBYSHEV_H

namespace sundisk::ephemeris {

// Coefficients per component that the workspace holds; the opening refuses
// tables that need more.
inline constexpr int max_coefficients = 18;

// The polynomials T_j and their derivatives at the last normalised time,
// so that the series of one evaluation, which share that time, compute
// them once.  One per table: nothing is shared between tables.
struct chebyshev_workspace {
  int np = 2;       // entries of pc valid for the time pc[1]
  int nv = 3;       // entries of vc valid for it
  double twot = 0;  // twice that time
  // Valid for the time 0 from the start: T_0 = 1, T_1 = 0, T_1' = 1.
  double pc[max_coefficients] = {1, 0};
  double vc[max_coefficients] = {0, 1};
};

// Positions then rates of `ncm` components of a block of `na` sub-intervals
// with `ncf` coefficients per component; t in [0, 1] over the whole block
// of length `intv` (the time unit of the rates).  The caller keeps
// 1 <= ncf <= max_coefficients, na >= 1 and `out` 2 * ncm long.
void interp(chebyshev_workspace &w, const double *coef, int ncf, int ncm, int na, double *out,
            double t, double intv);

}  // namespace sundisk::ephemeris

#endif  // SUNDISK_EPHEMERIS_CHEBYSHEV_H
