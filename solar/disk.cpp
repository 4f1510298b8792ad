#include "solar/disk.h"

#include <erfa.h>
#include <sundisk/time.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "solar/constants.h"

namespace sundisk {

namespace {

// eraDtdb costs some 13 us, a third of an iau observation; its terms of a
// month and more are all that matter at the geocentre, so its values at
// each 0h TT, interpolated linearly, stay within 0.1 us of it.  The nodes
// are filled when first needed; racing threads store the same bits.
constexpr double first_node_jd = 2086302.5;  // 1000-01-01 0h
constexpr long node_count = 730486;          // to 3000-01-01 0h
std::atomic<std::uint64_t> dtdb_nodes[node_count];

double node(long k) {
  std::uint64_t bits = dtdb_nodes[k].load(std::memory_order_relaxed);
  double v;
  // 0 is "not yet": a node whose value is exactly zero is merely computed
  // again each time.
  if (bits == 0) {
    v = eraDtdb(first_node_jd + static_cast<double>(k), 0.0, 0.0, 0.0, 0.0, 0.0);
    std::memcpy(&bits, &v, sizeof bits);
    dtdb_nodes[k].store(bits, std::memory_order_relaxed);
    return v;
  }
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The rate of the IAU meridian, 14.1844 deg/day, as a part with 24
// significant bits, whose product with a whole number of days below 2^29
// is exact, and the rest.
constexpr double meridian_rate_high = 14873421.0 / 1048576.0;
constexpr double meridian_rate_low = prime_meridian_deg_per_day - meridian_rate_high;
// The IAU 2015 prime meridian of the Sun at J2000 (Archinal et al. 2018).
constexpr double iau_prime_meridian_deg = 84.176;

}  // namespace

double tdb_minus_tt_s(const julian_date &tt) {
  // The day's place needs no fine resolution: TDB - TT changes by 30 ns
  // per second at most.
  const double x = (tt.whole - first_node_jd) + tt.fraction;
  const double k = std::floor(x);
  if (!(k >= 0 && k < node_count - 1))
    return eraDtdb(tt.whole, tt.fraction, 0.0, 0.0, 0.0, 0.0);
  const long n = static_cast<long>(k);
  const double a = node(n), b = node(n + 1);
  return a + (b - a) * (x - k);
}

julian_date tdb_of(const julian_date &tt) {
  return {tt.whole, tt.fraction + tdb_minus_tt_s(tt) / seconds_per_day};
}

double iau_meridian_rad(double whole, double days) {
  const double turns = std::fmod(whole * meridian_rate_high, 360.0);
  return (turns + (whole * meridian_rate_low + days * prime_meridian_deg_per_day) +
          iau_prime_meridian_deg) *
         rad_per_deg;
}

report_times times_of(double t) {
  report_times q;
  q.tt_s = t + tt_minus_tai_s;
  q.jd_tt = q.tt_s / seconds_per_day + epoch_jd;
  q.carr0 = q.tt_s * carrington_per_s + carrington_at_epoch;
  q.meridian = ((q.jd_tt - prime_meridian_jd) * prime_meridian_deg_per_day + prime_meridian_deg) *
               rad_per_deg;
  // Whole days and the exact rest (both sides are multiples of t's own
  // step), so that TT keeps every digit t has.
  const double days = std::floor(t / seconds_per_day);
  const double rest = t - days * seconds_per_day;
  q.tt = {epoch_jd + days, (rest + tt_minus_tai_s) / seconds_per_day};
  return q;
}

sundisk_view sun_disk_centre(const double *r, const double *v, double carr0, double meridian,
                             double *longitude) {
  const double d = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double b = std::asin(dot(solar_e3, r) / d);
  const double lambda = std::atan2(dot(solar_e2, r), dot(solar_e1, r));
  if (longitude) *longitude = lambda;

  // Truncating remainder: delta keeps the sign of lambda - W, and the
  // fraction below absorbs either sign.
  const double delta = std::fmod(lambda - meridian, two_pi);
  const double f = delta * 0.5 / -pi + 1.0;
  // floor, not truncation: the two agree for every instant after
  // Carrington rotation 1, and floor keeps L0 in (0, 360] before it.
  const double n = std::floor(carr0 - f + 0.5);
  const double carr = n + f;
  const double whole = std::floor(1.0 + carr);
  const double l0 = (whole - carr) * 360.0;

  const double a1 = dot(solar_e1, v);
  const double a2 = dot(solar_e2, v);
  const double a3 = dot(solar_e3, v);
  const double sb = std::sin(b), cb = std::cos(b);
  const double sl = std::sin(lambda), cl = std::cos(lambda);

  sundisk_view view{};
  view.dist_au = d / metres_per_au;
  view.l0_deg = l0;
  view.b0_deg = b * deg_per_rad;
  view.vr_m_s = cb * cl * a1 + cb * sl * a2 + sb * a3;
  view.vn_m_s = -sb * cl * a1 - sb * sl * a2 + cb * a3;
  view.vw_m_s = cl * a2 - sl * a1;
  view.carrington = whole + l0 / -360.0;
  return view;
}

}  // namespace sundisk
