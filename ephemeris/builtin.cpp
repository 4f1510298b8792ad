/*
 * Answers states of the Earth, the Sun and the solar-system barycentre from ERFA's analytic Earth,
 * read through Chebyshev series fitted one interval at a time. Both public queries go through
 * evaluate, which checks the date, takes the interval's series from fitted and sums them with
 * interp; the callers then form differences and units. The slots and polynomial workspaces are
 * rewritten during evaluation without a lock, so one object serves one call at a time.
 */
#include "ephemeris/builtin.h"

#include <erfa.h>
#include <sundisk/common.h>
#include <sundisk/ephemeris.h>

#include <cmath>

#include "ephemeris/bodies.h"
#include "ephemeris/message.h"

namespace sundisk::ephemeris {

namespace {

constexpr double km_per_au = 149597870.7;  // the au of eraEpv00 (IAU 2012)

// Position and velocity of a body relative to the barycentre, au and
// au/day; false for a body the analytic Earth does not give.
bool barycentric(int body, const double pvh[2][3], const double pvb[2][3], double pv[6]) {
  for (int k = 0; k < 3; ++k) {
    switch (body) {
      case SUNDISK_EARTH:
        pv[k] = pvb[0][k];
        pv[k + 3] = pvb[1][k];
        break;
      case SUNDISK_SUN:
        // Earth from barycentre less Earth from Sun leaves the Sun from the barycentre.
        pv[k] = pvb[0][k] - pvh[0][k];
        pv[k + 3] = pvb[1][k] - pvh[1][k];
        break;
      case SUNDISK_SOLAR_SYSTEM_BARYCENTRE:
        pv[k] = pv[k + 3] = 0;
        break;
      default:
        return false;
    }
  }
  return true;
}

// Chebyshev coefficients (T_0 not halved, as the tables hold them) of the
// values f at the n nodes cos(pi (j + 1/2) / n), j = 0 .. n-1, of [-1, 1].
void coefficients(const double *f, int n, double *c) {
  // The cosines are orthogonal over these nodes, so each sum isolates one coefficient. For f(x) =
  // x and n = 2 the values are 0.7071 and -0.7071: c[0] = 0 and c[1] = (0.5 + 0.5) * 2 / 2 = 1.
  for (int k = 0; k < n; ++k) {
    double sum = 0;
    for (int j = 0; j < n; ++j) sum += f[j] * std::cos(M_PI * k * (j + 0.5) / n);
    c[k] = sum * (k == 0 ? 1.0 : 2.0) / n;
  }
}

// Where in [0, 1] the node j of n falls on its interval.
double node_fraction(int j, int n) { return (1 - std::cos(M_PI * (j + 0.5) / n)) / 2; }

}  // namespace

const analytic_earth::interval &analytic_earth::fitted(std::int64_t index) {
  // The mask equals a remainder only while slot_count is a power of two. Interval 5 lands in slot
  // 1 and displaces interval 1, so a returned reference holds only until its slot is refitted.
  interval &s = slots_[static_cast<unsigned>(index & (slot_count - 1))];
  // An unused slot also has index 0, so without the filled flag interval 0 would be taken as
  // fitted.
  if (s.filled && s.index == index) return s;
  // The interval's start is exact; the offset into it keeps the nodes'
  // dates to the bit eraEpv00 can tell apart.
  const double start = builtin_first_jd + static_cast<double>(index) * builtin_interval_days;
  constexpr int n = builtin_state_coefficients;
  double values[2][6][n];
  for (int j = 0; j < n; ++j) {
    double pvh[2][3], pvb[2][3];
    // The node order is reversed because coefficients expects its first value near +1, the
    // interval's end, while node_fraction grows from the start. For j = 0 of 17 the fraction is
    // about 0.998, some 15.97 days in.
    eraEpv00(start, builtin_interval_days * node_fraction(n - 1 - j, n), pvh, pvb);
    for (int v = 0; v < 2; ++v)
      for (int k = 0; k < 3; ++k) {
        values[v][k][j] = pvh[v][k];
        values[v][k + 3][j] = pvb[v][k] - pvh[v][k];
      }
  }
  // Velocities get their own fit instead of being differentiated from the position series.
  for (int v = 0; v < 2; ++v)
    for (int k = 0; k < 6; ++k) coefficients(values[v][k], n, s.state[v][k]);
  constexpr int m = builtin_nutation_coefficients;
  constexpr double part_days = builtin_interval_days / builtin_nutation_parts;
  // Part p covers days 8p to 8p + 8 of the interval, with its nodes reversed as above.
  for (int p = 0; p < builtin_nutation_parts; ++p) {
    double nut[2][m];
    for (int j = 0; j < m; ++j)
      eraNut00b(start, part_days * (p + node_fraction(m - 1 - j, m)), &nut[0][j], &nut[1][j]);
    for (int k = 0; k < 2; ++k) coefficients(nut[k], m, s.nutation[p][k]);
  }
  s.index = index;
  s.filled = true;
  return s;
}

int analytic_earth::evaluate(double jd, double pvh[2][3], double pvb[2][3], double nutation[2],
                             std::string &message) {
  // Written as a negation so that a NaN date is refused too.
  if (!(jd >= builtin_first_jd && jd <= builtin_last_jd)) {
    message = printed("Requested JED not within ephemeris limits:\n%f < %f || > %f", jd,
                      builtin_first_jd, builtin_last_jd);
    return SUNDISK_OUTSIDE_TABLE;
  }
  const double since = jd - builtin_first_jd;
  // The last date is the end of an interval begun before it, not the
  // start of one past the span.
  std::int64_t index = static_cast<std::int64_t>(since / builtin_interval_days);
  if (index > 0 && static_cast<double>(index) * builtin_interval_days == since &&
      jd == builtin_last_jd)
    --index;
  const interval &s = fitted(index);
  // Fraction of the interval in [0, 1]: 40 days after the first date gives index 2 and t = (40 -
  // 32) / 16 = 0.5.
  const double t = (since - static_cast<double>(index) * builtin_interval_days) /
                   builtin_interval_days;
  constexpr int n = builtin_state_coefficients;
  // interp writes rates after the positions, hence twice the component count; those rates are not
  // used here.
  double pos[12], vel[12], nut[4];
  interp(state_workspace_, &s.state[0][0][0], n, 6, 1, pos, t, builtin_interval_days);
  interp(state_workspace_, &s.state[1][0][0], n, 6, 1, vel, t, builtin_interval_days);
  // A workspace of its own, since halves give another normalised time: t = 0.75 is 0.5 for the
  // states but 0 in the second half, and sharing would discard the cached polynomials.
  interp(nutation_workspace_, &s.nutation[0][0][0], builtin_nutation_coefficients, 2,
         builtin_nutation_parts, nut, t, builtin_interval_days);
  for (int k = 0; k < 3; ++k) {
    pvh[0][k] = pos[k];
    pvh[1][k] = vel[k];
    // Undoes the subtraction made in fitted.
    pvb[0][k] = pos[k] + pos[k + 3];
    pvb[1][k] = vel[k] + vel[k + 3];
  }
  nutation[0] = nut[0];
  nutation[1] = nut[1];
  return SUNDISK_OK;
}

int analytic_earth::state(int target, int centre, bool km, double jd, double out[6],
                          std::string &message) {
  for (int k = 0; k < 6; ++k) out[k] = 0;
  if (const int status = valid_pair(target, centre, message)) return status;
  // Equal bodies give zeros whatever the date, even for a body this source does not hold.
  if (target == centre) return SUNDISK_OK;
  double pvh[2][3], pvb[2][3], nutation[2];
  if (const int status = evaluate(jd, pvh, pvb, nutation, message)) return status;
  double a[6], b[6];
  if (!barycentric(target, pvh, pvb, a) || !barycentric(centre, pvh, pvb, b)) {
    // Asking for the target again tells which body to name: if it is held, the centre was the one
    // refused.
    message = printed(
        "** Error: The builtin ephemeris holds the Earth (3), the Sun (11) and the "
        "solar-system barycentre (12) only, not %d",
        barycentric(target, pvh, pvb, a) ? centre : target);
    return SUNDISK_NOT_IN_TABLE;
  }
  for (int k = 0; k < 6; ++k) {
    // Velocities go from au/day to km/s: 0.0172 au/day * 149597870.7 / 86400 is about 29.8 km/s.
    const double unit = km ? (k < 3 ? km_per_au : km_per_au / 86400.0) : 1.0;
    out[k] = (a[k] - b[k]) * unit;
  }
  return SUNDISK_OK;
}

int analytic_earth::solar_states_at(double jd, solar_states &out, std::string &message) {
  out = solar_states{};
  double pvh[2][3], pvb[2][3], nutation[2];
  if (const int status = evaluate(jd, pvh, pvb, nutation, message)) return status;
  double earth[6], sun[6];
  // The results need no check, as both bodies are among those barycentric handles.
  barycentric(SUNDISK_EARTH, pvh, pvb, earth);
  barycentric(SUNDISK_SUN, pvh, pvb, sun);
  for (int k = 0; k < 6; ++k) {
    out.earth_from_sun[k] = earth[k] - sun[k];
    out.sun_from_barycentre[k] = sun[k];
  }
  out.have_nutations = true;
  out.dpsi = nutation[0];
  out.deps = nutation[1];
  return SUNDISK_OK;
}

// No fitted interval is copied; the new object refits on demand. A failed allocation leaves as an
// exception, which the C interface turns into a status.
int analytic_earth::duplicate(std::unique_ptr<source> &out, std::string &) const {
  out = std::make_unique<analytic_earth>();
  return SUNDISK_OK;
}

}  // namespace sundisk::ephemeris
