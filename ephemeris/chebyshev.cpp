// Chebyshev interpolation: the sub-interval and normalised time of an
// instant, the polynomials at that time (cached), positions and rates.
#include "ephemeris/chebyshev.h"

#include <cmath>

namespace sundisk::ephemeris {

void interp(chebyshev_workspace &c, const double *coef, int ncf, int ncm, int na, double *out,
            double t, double intv) {
  // t = 1 exactly is the end of the last sub-interval (tc = +1), not the
  // start of one past the block.
  double w;
  std::modf(t, &w);
  const double u = static_cast<double>(na) * t;
  const int k = static_cast<int>(u - w);
  double whole_u;
  const double f = std::modf(u, &whole_u);
  const double tc = (f + w) * 2 - 1;

  if (!(tc == c.pc[1])) {
    c.np = 2;
    c.nv = 3;
    c.pc[1] = tc;
    c.twot = tc + tc;
  }

  // The recurrences carry their last two terms in locals: through the
  // arrays every step would wait on the store before it.
  const double twot = c.twot;
  if (ncf > c.np) {
    double before = c.pc[c.np - 2], last = c.pc[c.np - 1];
    for (int i = c.np; i < ncf; ++i) {
      const double next = twot * last - before;
      c.pc[i] = next;
      before = last;
      last = next;
    }
    c.np = ncf;
  }
  const double s = na;
  const double vfac = (s + s) / intv;
  c.vc[2] = twot + twot;
  if (ncf > c.nv) {
    double before = c.vc[c.nv - 2], last = c.vc[c.nv - 1];
    for (int i = c.nv; i < ncf; ++i) {
      const double next = ((twot * last + c.pc[i - 1]) + c.pc[i - 1]) - before;
      c.vc[i] = next;
      before = last;
      last = next;
    }
    c.nv = ncf;
  }

  // Position and rate of a component summed side by side, each still from
  // the highest order down: two independent chains run at once.
  const double *block = coef + k * ncm * ncf;
  for (int i = 0; i < ncm; ++i) {
    const double *cf = block + i * ncf;
    double pos = 0, rate = 0;
    for (int j = ncf - 1; j >= 1; --j) {
      pos += c.pc[j] * cf[j];
      rate += c.vc[j] * cf[j];
    }
    if (ncf >= 1) pos += c.pc[0] * cf[0];
    out[i] = pos;
    out[ncm + i] = rate * vfac;
  }
}

}  // namespace sundisk::ephemeris
