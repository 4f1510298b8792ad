#include "solar/points.h"

#include <sundisk/time.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "solar/constants.h"
#include "solar/frames.h"
#include "solar/names.h"

namespace sundisk {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double arcsec_per_rad = 206264.80624709636;
// A point this close to the near surface (of Rsun) counts as on it: the
// rounding of a Stonyhurst point taken to hpc and back is some 1e-16.
constexpr double surface_tolerance = 1e-9;

constexpr std::pair<const char *, int> frame_names[] = {{"hpc", SUNDISK_POINTS_HPC},
                                                        {"hgs", SUNDISK_POINTS_HGS},
                                                        {"hgc", SUNDISK_POINTS_HGC},
                                                        {"hcc", SUNDISK_POINTS_HCC}};
static_assert(std::size(frame_names) == SUNDISK_POINT_FRAME_COUNT);
constexpr std::pair<const char *, int> rate_names[] = {{"howard", SUNDISK_RATE_HOWARD},
                                                       {"snodgrass", SUNDISK_RATE_SNODGRASS},
                                                       {"allen", SUNDISK_RATE_ALLEN}};

// A + B sin^2 + C sin^4, rad/s, as sunpy's diff_rot has them.
struct rate_terms {
  double a, b, c;
};
constexpr double urad = 1e-6;
constexpr double deg_per_day = rad_per_deg / seconds_per_day;
constexpr rate_terms rates[] = {{2.894 * urad, -0.428 * urad, -0.370 * urad},
                                {2.851 * urad, -0.343 * urad, -0.474 * urad},
                                {14.44 * deg_per_day, -3.0 * deg_per_day, 0}};

template <std::size_t N>
bool find(const std::pair<const char *, int> (&names)[N], std::string_view name, int &value) {
  return value_of_name(names, name, value);
}

template <std::size_t N>
const char *name_of(const std::pair<const char *, int> (&names)[N], int value) {
  for (const auto &[n, v] : names)
    if (v == value) return n;
  return nullptr;
}

// atan2 within a few units of the last place, some four times faster
// than glibc's: it takes half the time of a point otherwise.  The ratio
// is taken to the nearest eighth, atan of that from a table, and the rest
// (|t| <= 1/16) from the series to t^15, whose next term is below 1e-22.
constexpr double atan_eighths[9] = {0.0,
                                    0.12435499454676144,
                                    0.24497866312686414,
                                    0.35877067027057225,
                                    0.4636476090008061,
                                    0.5585993153435624,
                                    0.6435011087932844,
                                    0.7188299996216245,
                                    0.7853981633974483};
// The series' coefficients, one set for the one-point and four-lane paths,
// whose bits must agree.
namespace atan_series {
constexpr double c3 = -1.0 / 3, c5 = 1.0 / 5, c7 = -1.0 / 7, c9 = 1.0 / 9, c11 = -1.0 / 11,
                 c13 = 1.0 / 13, c15 = -1.0 / 15;
}  // namespace atan_series

[[gnu::always_inline]] inline double arctan2(double y, double x) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  const bool steep = ay > ax;
  const double num = steep ? ax : ay, den = steep ? ay : ax;
  // Zeros, infinities and NaN as the library has them.
  if (!(den > 0 && den < std::numeric_limits<double>::infinity())) return std::atan2(y, x);
  const double q = num / den;
  const int k = static_cast<int>(q * 8 + 0.5);
  const double c = k * 0.125;
  // (q - c) / (1 + q c) without q's rounding.
  const double t = (num - c * den) / (den + c * num), t2 = t * t;
  // Estrin's scheme, the terms in pairs: a shorter chain than Horner's.
  using namespace atan_series;
  const double t4 = t2 * t2, t8 = t4 * t4;
  const double series =
      t * ((1 + c3 * t2) + t4 * (c5 + c7 * t2) + t8 * ((c9 + c11 * t2) + t4 * (c13 + c15 * t2)));
  // The octant by arithmetic on exact 0s and 1s, not branches, which
  // random points would mispredict.
  const double s = steep, w = std::signbit(x);
  double angle = atan_eighths[k] + series;
  angle = s * (pi / 2) + (1 - 2 * s) * angle;
  angle = w * pi + (1 - 2 * w) * angle;
  return std::copysign(angle, y);
}

// What every point of one viewer shares.
struct context {
  double m[3][3];  // hcc to the Stonyhurst Cartesian axes (sunpy's matrix)
  double d_km;     // the viewer's distance
  double r_km;     // the sphere of the surface
  double limb_rad;
  double hgc_deg;
  double cos_p, sin_p;  // the turn of hpc to the celestial north; 1, 0 without it
  bool celestial;
  bool sky_angles;  // limb_arcsec and pa_deg wanted
};

context context_of(const sundisk_points_viewer &v, int flags) {
  context c{};
  // sunpy's _rotation_matrix_hcc_to_hgs: the axes permuted (x the
  // viewer's direction), tilted up by its latitude, turned to its
  // longitude.
  const double lon = v.observer_hgs[0] * rad_per_deg, lat = v.observer_hgs[1] * rad_per_deg;
  const double cl = std::cos(lon), sl = std::sin(lon), cb = std::cos(lat), sb = std::sin(lat);
  const double m[3][3] = {{-sl, -cl * sb, cl * cb}, {cl, -sl * sb, sl * cb}, {0, cb, sb}};
  std::memcpy(c.m, m, sizeof m);
  c.d_km = v.observer_hgs[2];
  c.r_km = v.rsun_km;
  c.limb_rad = std::asin(v.rsun_km / c.d_km);
  c.hgc_deg = v.hgc_minus_hgs_deg;
  c.celestial = (flags & SUNDISK_POINTS_CELESTIAL_NORTH) != 0;
  c.sky_angles = (flags & SUNDISK_POINTS_COORDINATES_ONLY) == 0;
  const double p = c.celestial ? v.view.p_deg * rad_per_deg : 0.0;
  c.cos_p = std::cos(p);
  c.sin_p = std::sin(p);
  return c;
}

void all_nan(sundisk_point &o) {
  double *x = &o.hpc_x_arcsec;
  for (std::size_t k = 0; k < sizeof o / sizeof(double); ++k) x[k] = nan;
  o.on_disk = o.missed = 0;
}

// Longitude in [low, low + 360) from an arctangent's (-180, 180].
double wrap(double lon_deg, double low_deg) {
  if (lon_deg < low_deg) lon_deg += 360;
  if (lon_deg >= low_deg + 360) lon_deg -= 360;
  return lon_deg;
}

// What a point was given in, which its outputs then repeat instead of
// working out again (two arctangents saved, and the input kept exactly).
struct given {
  int frame = -1;  // enum sundisk_point_frame; -1 for nothing
  double a = 0, b = 0;
};

// The hpc angles of a line of sight (w toward the Sun's centre, x west,
// y north), turned to the chosen north, with the position angle and the
// distance from the limb.
void sky(const context &c, double w, double x, double y, const given &g, sundisk_point &o) {
  const double xs = x * c.cos_p - y * c.sin_p, ys = x * c.sin_p + y * c.cos_p;
  const double across = std::sqrt(x * x + y * y);
  if (g.frame == SUNDISK_POINTS_HPC) {
    o.hpc_x_arcsec = g.a;
    o.hpc_y_arcsec = g.b;
  } else {
    o.hpc_x_arcsec = arctan2(xs, w) * arcsec_per_rad;
    o.hpc_y_arcsec = arctan2(ys, std::sqrt(xs * xs + w * w)) * arcsec_per_rad;
  }
  if (!c.sky_angles) {
    o.limb_arcsec = o.pa_deg = nan;
    return;
  }
  o.limb_arcsec = (c.limb_rad - arctan2(across, w)) * arcsec_per_rad;
  double pa = arctan2(-xs, ys) * deg_per_rad;
  if (pa < 0) pa += 360;
  // A tiny negative plus 360 rounds to 360; -0 (the centre) is 0.
  o.pa_deg = pa >= 360 || pa == 0 ? 0 : pa;
}

// Longitude in [low, low + 360) from any.
double wrap_any(double lon_deg, double low_deg) {
  // fmod is exact at any size; 360 times a whole number of turns is not
  // once the turns pass 2^53 / 360 (found by the fuzzer: 3e305 deg).
  if (lon_deg < low_deg - 360 || lon_deg >= low_deg + 720) lon_deg = std::fmod(lon_deg, 360.0);
  return wrap(lon_deg, low_deg);
}

// A heliographic longitude of any size as the same angle within a turn or
// two: sines of a huge number of degrees (3e305) are not the angle's.
double given_longitude(int from, double a) {
  const bool heliographic = from == SUNDISK_POINTS_HGS || from == SUNDISK_POINTS_HGC;
  return heliographic && std::fabs(a) >= 720 ? std::fmod(a, 360.0) : a;
}

// Every value of a point from its hcc place.
void fill(const context &c, double x, double y, double z, const given &g, sundisk_point &o) {
  const double gx = c.m[0][0] * x + c.m[0][1] * y + c.m[0][2] * z;
  const double gy = c.m[1][0] * x + c.m[1][1] * y + c.m[1][2] * z;
  const double gz = c.m[2][0] * x + c.m[2][1] * y + c.m[2][2] * z;
  const double rho = std::sqrt(gx * gx + gy * gy);
  const double r = std::sqrt(rho * rho + gz * gz);
  if (g.frame == SUNDISK_POINTS_HGS || g.frame == SUNDISK_POINTS_HGC) {
    const double hgs = g.frame == SUNDISK_POINTS_HGS ? g.a : g.a - c.hgc_deg;
    o.hgs_lon_deg = wrap_any(hgs, -180);
    o.hgc_lon_deg = wrap_any(g.frame == SUNDISK_POINTS_HGC ? g.a : g.a + c.hgc_deg, 0);
    o.hgs_lat_deg = g.b;
  } else {
    double lon = arctan2(gy, gx) * deg_per_rad;
    lon = lon >= 180 ? lon - 360 : lon;
    o.hgs_lon_deg = lon;
    o.hgs_lat_deg = arctan2(gz, rho) * deg_per_rad;
    o.hgc_lon_deg = wrap(lon + c.hgc_deg, 0);
  }
  o.hgc_lat_deg = o.hgs_lat_deg;
  o.radius_km = r;
  o.hcc_x_km = x;
  o.hcc_y_km = y;
  o.hcc_z_km = z;
  const double w = c.d_km - z;
  const double across2 = x * x + y * y;
  const double dist = std::sqrt(across2 + w * w);
  o.hpc_distance_km = dist;
  sky(c, w, x, y, g, o);
  const double per_dist = 1 / dist;
  // No vertical at the centre itself, nor past the doubles' range; a
  // cosine rounded past 1 is 1.
  const double mu = (z * w - across2) * per_dist / r;
  o.mu = r > 0 && std::isfinite(mu) ? std::min(std::max(mu, -1.0), 1.0) : nan;
  // In front of the Sun: within the limb and no farther than where the
  // line of sight first meets the sphere.
  const double disc = c.r_km * c.r_km - c.d_km * c.d_km * across2 * per_dist * per_dist;
  const double near = c.d_km * w * per_dist - std::sqrt(disc);
  o.on_disk = disc >= 0 && dist <= near + surface_tolerance * c.r_km ? 1 : 0;
  o.missed = 0;
}

// The hcc place of one input point: 0 when found, 1 when the line of sight
// misses the sphere (o then holds what can be said), -1 when refused (the
// reason in why, o all NaN), 2 for a NaN input (o all NaN).
int place(const context &c, int from, double a, double b, double third, double h[3],
          sundisk_point &o, const char *&why) {
  if (std::isnan(a) || std::isnan(b)) {
    all_nan(o);
    return 2;
  }
  if (std::isinf(a) || std::isinf(b) || std::isinf(third)) {
    all_nan(o);
    why = "is not finite";
    return -1;
  }
  const bool surface = std::isnan(third);
  if (!surface && third < 0 && from != SUNDISK_POINTS_HCC) {
    all_nan(o);
    why = "has a negative distance";
    return -1;
  }
  switch (from) {
    case SUNDISK_POINTS_HPC: {
      const double tx = a / arcsec_per_rad, ty = b / arcsec_per_rad;
      const double cy = std::cos(ty);
      const double w = cy * std::cos(tx), xs = cy * std::sin(tx), ys = std::sin(ty);
      // Back from the chosen north to the Sun's.
      const double x = xs * c.cos_p + ys * c.sin_p, y = -xs * c.sin_p + ys * c.cos_p;
      double d = third;
      if (surface) {
        // sunpy's make_3d: the near root of the law of cosines.
        const double disc = c.r_km * c.r_km - c.d_km * c.d_km * (x * x + y * y);
        if (!(disc >= 0)) {
          all_nan(o);
          sky(c, w, x, y, given{}, o);
          o.hpc_x_arcsec = a;
          o.hpc_y_arcsec = b;
          o.missed = 1;
          return 1;
        }
        d = c.d_km * w - std::sqrt(disc);
      }
      h[0] = d * x;
      h[1] = d * y;
      h[2] = c.d_km - d * w;
      return 0;
    }
    case SUNDISK_POINTS_HGS:
    case SUNDISK_POINTS_HGC: {
      if (!(std::fabs(b) <= 90)) {
        all_nan(o);
        why = "has a latitude outside -90 to 90 degrees";
        return -1;
      }
      const double lon = (from == SUNDISK_POINTS_HGC ? a - c.hgc_deg : a) * rad_per_deg;
      const double lat = b * rad_per_deg;
      const double r = surface ? c.r_km : third;
      const double g[3] = {r * std::cos(lat) * std::cos(lon), r * std::cos(lat) * std::sin(lon),
                           r * std::sin(lat)};
      for (int i = 0; i < 3; ++i) h[i] = c.m[0][i] * g[0] + c.m[1][i] * g[1] + c.m[2][i] * g[2];
      return 0;
    }
    default: {
      h[0] = a;
      h[1] = b;
      if (surface) {
        const double z2 = c.r_km * c.r_km - a * a - b * b;
        if (!(z2 >= 0)) {
          all_nan(o);
          o.hcc_x_km = a;
          o.hcc_y_km = b;
          o.missed = 1;
          return 1;
        }
        h[2] = std::sqrt(z2);
      } else {
        h[2] = third;
      }
      return 0;
    }
  }
}

std::string refusal(int from, std::size_t k, double a, double b, double third, const char *why) {
  char text[240];
  std::snprintf(text, sizeof text, "point %zu (%s %.17g, %.17g, %.17g) %s", k,
                point_frame_name(from), a, b, third, why);
  return text;
}

int check_call(int from, int flags, std::string &message) {
  if (!point_frame_name(from)) {
    message = "unknown point frame " + std::to_string(from);
    return SUNDISK_BAD_OPTION;
  }
  if (flags & ~(SUNDISK_POINTS_CELESTIAL_NORTH | SUNDISK_POINTS_COORDINATES_ONLY)) {
    message = "unknown flags " + std::to_string(flags);
    return SUNDISK_BAD_OPTION;
  }
  return SUNDISK_OK;
}

#if defined(__x86_64__)
// The four-lane path: place, fill, sky and arctan2 above, operation for
// operation in the same order and without fused multiply-adds, so that a
// point comes out bit for bit as the single-point path gives it (sines and
// cosines still the library's, one lane at a time).  Only AVX2 is asked of
// the processor, checked when the batch starts; the rest of the build stays
// plain x86-64.
#define SUNDISK_LANES __attribute__((target("avx2")))
using v4 = __m256d;

// The values a point repeats from its input (see given) instead of the
// four lanes' arithmetic.
void put_given(const context &c, int from, double a, double b, sundisk_point &o) {
  if (from == SUNDISK_POINTS_HPC) {
    o.hpc_x_arcsec = a;
    o.hpc_y_arcsec = b;
  } else if (from == SUNDISK_POINTS_HGS || from == SUNDISK_POINTS_HGC) {
    const double hgs = from == SUNDISK_POINTS_HGS ? a : a - c.hgc_deg;
    o.hgs_lon_deg = wrap_any(hgs, -180);
    o.hgc_lon_deg = wrap_any(from == SUNDISK_POINTS_HGC ? a : a + c.hgc_deg, 0);
    o.hgs_lat_deg = o.hgc_lat_deg = b;
  }
}

SUNDISK_LANES inline v4 where(v4 mask, v4 yes, v4 no) { return _mm256_blendv_pd(no, yes, mask); }
SUNDISK_LANES inline v4 ones_of(v4 mask) { return _mm256_and_pd(mask, _mm256_set1_pd(1.0)); }
SUNDISK_LANES inline v4 splat(double x) { return _mm256_set1_pd(x); }
SUNDISK_LANES inline v4 less(v4 a, v4 b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
SUNDISK_LANES inline v4 at_least(v4 a, v4 b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }

SUNDISK_LANES v4 arctan2_lanes(v4 y, v4 x) {
  const v4 sign = splat(-0.0);
  const v4 ax = _mm256_andnot_pd(sign, x), ay = _mm256_andnot_pd(sign, y);
  const v4 steep = _mm256_cmp_pd(ay, ax, _CMP_GT_OQ);
  const v4 num = where(steep, ax, ay), den = where(steep, ay, ax);
  const v4 usual = _mm256_and_pd(_mm256_cmp_pd(den, _mm256_setzero_pd(), _CMP_GT_OQ),
                                 less(den, splat(std::numeric_limits<double>::infinity())));
  // The other lanes' quotients zeroed: their table index must stay in it.
  const v4 q = _mm256_and_pd(num / den, usual);
  const __m128i k = _mm256_cvttpd_epi32(q * 8.0 + 0.5);
  const v4 c = _mm256_cvtepi32_pd(k) * 0.125;
  const v4 t = (num - c * den) / (den + c * num), t2 = t * t;
  using namespace atan_series;
  const v4 t4 = t2 * t2, t8 = t4 * t4;
  const v4 series =
      t * ((1.0 + c3 * t2) + t4 * (c5 + c7 * t2) + t8 * ((c9 + c11 * t2) + t4 * (c13 + c15 * t2)));
  const v4 s = ones_of(steep);
  const v4 w = ones_of(
      _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_setzero_si256(), _mm256_castpd_si256(x))));
  // (The masked gather: the plain one reads an undefined source, which
  // g++ 12 warns of.)
  const v4 table = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), atan_eighths, k,
                                            _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
  v4 angle = table + series;
  angle = s * (pi / 2) + (1.0 - 2.0 * s) * angle;
  angle = w * pi + (1.0 - 2.0 * w) * angle;
  v4 out = _mm256_or_pd(_mm256_andnot_pd(sign, angle), _mm256_and_pd(sign, y));
  if (const int plain = _mm256_movemask_pd(usual); plain != 15) {
    alignas(32) double r[4], ys[4], xs[4];
    _mm256_store_pd(r, out);
    _mm256_store_pd(ys, y);
    _mm256_store_pd(xs, x);
    for (int j = 0; j < 4; ++j)
      if (!(plain >> j & 1)) r[j] = std::atan2(ys[j], xs[j]);
    out = _mm256_load_pd(r);
  }
  return out;
}

// sky's limb distance and position angle.
SUNDISK_LANES void sky_angles_lanes(const context &c, v4 across, v4 w, v4 xs, v4 ys, v4 &limb,
                                    v4 &pa) {
  limb = (c.limb_rad - arctan2_lanes(across, w)) * arcsec_per_rad;
  pa = arctan2_lanes(-xs, ys) * deg_per_rad;
  pa = where(less(pa, _mm256_setzero_pd()), pa + 360.0, pa);
  const v4 zero = _mm256_or_pd(at_least(pa, splat(360.0)),
                               _mm256_cmp_pd(pa, _mm256_setzero_pd(), _CMP_EQ_OQ));
  pa = where(zero, _mm256_setzero_pd(), pa);
}

// fill of four hcc places into out[at[j]] for the lanes of mask.
SUNDISK_LANES void fill_lanes(const context &c, v4 x, v4 y, v4 z, int from, int mask,
                              const std::size_t at[4], const double *a, const double *b,
                              sundisk_point *out) {
  const v4 gx = c.m[0][0] * x + c.m[0][1] * y + c.m[0][2] * z;
  const v4 gy = c.m[1][0] * x + c.m[1][1] * y + c.m[1][2] * z;
  const v4 gz = c.m[2][0] * x + c.m[2][1] * y + c.m[2][2] * z;
  const v4 rho = _mm256_sqrt_pd(gx * gx + gy * gy);
  const v4 r = _mm256_sqrt_pd(rho * rho + gz * gz);
  const v4 nans = splat(nan);
  const bool heliographic = from == SUNDISK_POINTS_HGS || from == SUNDISK_POINTS_HGC;
  v4 lon = nans, lat = nans, hgc = nans;
  if (!heliographic) {
    lon = arctan2_lanes(gy, gx) * deg_per_rad;
    lon = where(at_least(lon, splat(180.0)), lon - 360.0, lon);
    lat = arctan2_lanes(gz, rho) * deg_per_rad;
    hgc = lon + c.hgc_deg;
    hgc = where(less(hgc, _mm256_setzero_pd()), hgc + 360.0, hgc);
    hgc = where(at_least(hgc, splat(360.0)), hgc - 360.0, hgc);
  }
  const v4 w = c.d_km - z;
  const v4 across2 = x * x + y * y;
  const v4 dist = _mm256_sqrt_pd(across2 + w * w);
  const v4 xs = x * c.cos_p - y * c.sin_p, ys = x * c.sin_p + y * c.cos_p;
  v4 hx = nans, hy = nans, limb = nans, pa = nans;
  if (from != SUNDISK_POINTS_HPC) {
    hx = arctan2_lanes(xs, w) * arcsec_per_rad;
    hy = arctan2_lanes(ys, _mm256_sqrt_pd(xs * xs + w * w)) * arcsec_per_rad;
  }
  if (c.sky_angles) sky_angles_lanes(c, _mm256_sqrt_pd(across2), w, xs, ys, limb, pa);
  const v4 per_dist = 1.0 / dist;
  const v4 raw_mu = (z * w - across2) * per_dist / r;
  const v4 finite_mu = _mm256_cmp_pd(_mm256_andnot_pd(splat(-0.0), raw_mu),
                                     splat(std::numeric_limits<double>::infinity()), _CMP_LT_OQ);
  const v4 mu = where(_mm256_and_pd(_mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_GT_OQ), finite_mu),
                      _mm256_min_pd(_mm256_max_pd(raw_mu, splat(-1.0)), splat(1.0)), nans);
  const v4 disc = c.r_km * c.r_km - c.d_km * c.d_km * across2 * per_dist * per_dist;
  const v4 near = c.d_km * w * per_dist - _mm256_sqrt_pd(disc);
  const v4 on = _mm256_and_pd(at_least(disc, _mm256_setzero_pd()),
                              _mm256_cmp_pd(dist, near + surface_tolerance * c.r_km, _CMP_LE_OQ));
  // The members of the point in order, four at a time turned from lanes
  // of a field to lanes of a point.
  const v4 fields[16] = {hx, hy, dist, lon, lat,  hgc, lat,         r,
                         x,  y,  z,    mu,  limb, pa,  ones_of(on), _mm256_setzero_pd()};
  static_assert(sizeof(sundisk_point) == sizeof fields / 4);
  for (int f = 0; f < 16; f += 4) {
    const v4 t0 = _mm256_unpacklo_pd(fields[f], fields[f + 1]);
    const v4 t1 = _mm256_unpackhi_pd(fields[f], fields[f + 1]);
    const v4 t2 = _mm256_unpacklo_pd(fields[f + 2], fields[f + 3]);
    const v4 t3 = _mm256_unpackhi_pd(fields[f + 2], fields[f + 3]);
    const v4 point[4] = {_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
                         _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31)};
    for (int j = 0; j < 4; ++j)
      if (mask >> j & 1) _mm256_storeu_pd(&out[at[j]].hpc_x_arcsec + f, point[j]);
  }
  for (int j = 0; j < 4; ++j)
    if (mask >> j & 1) put_given(c, from, given_longitude(from, a[at[j]]), b[at[j]], out[at[j]]);
}

// Points k0 to k0 + count - 1 (count <= 4) as convert_points has them; a
// point that is NaN, refused or in hcc goes through place alone.
SUNDISK_LANES void convert_lanes(const context &q, int from, std::size_t k0, int count,
                                 const double *a, const double *b, const double *c,
                                 sundisk_point *out, int &status, std::string &message) {
  alignas(32) double s1[4] = {}, c1[4] = {1, 1, 1, 1}, s2[4] = {}, c2[4] = {1, 1, 1, 1},
                     t3[4] = {nan, nan, nan, nan}, h[3][4] = {};
  std::size_t at[4];
  int mask = 0;
  const bool heliographic = from == SUNDISK_POINTS_HGS || from == SUNDISK_POINTS_HGC;
  for (int j = 0; j < count; ++j) {
    const std::size_t k = k0 + j;
    at[j] = k;
    const double x = given_longitude(from, a[k]), y = b[k], third = c ? c[k] : nan;
    const bool plain = std::isfinite(x) && std::isfinite(y) &&
                       (std::isnan(third) || (third >= 0 && third < std::numeric_limits<double>::infinity())) &&
                       (!heliographic || std::fabs(y) <= 90) && from != SUNDISK_POINTS_HCC;
    if (!plain) {
      const char *why = nullptr;
      double p[3];
      const int found = place(q, from, x, y, third, p, out[k], why);
      if (found == 0 && from == SUNDISK_POINTS_HCC) {
        for (int i = 0; i < 3; ++i) h[i][j] = p[i];
        mask |= 1 << j;
      } else if (found == 0) {
        fill(q, p[0], p[1], p[2], given{from, x, y}, out[k]);
      } else if (found < 0 && status == SUNDISK_OK) {
        message = refusal(from, k, a[k], y, third, why);  // as given
        status = SUNDISK_BAD_SITE;
      }
      continue;
    }
    const double u = heliographic ? (from == SUNDISK_POINTS_HGC ? x - q.hgc_deg : x) * rad_per_deg
                                  : x / arcsec_per_rad;
    const double v = heliographic ? y * rad_per_deg : y / arcsec_per_rad;
    s1[j] = std::sin(u);
    c1[j] = std::cos(u);
    s2[j] = std::sin(v);
    c2[j] = std::cos(v);
    t3[j] = third;
    mask |= 1 << j;
  }
  for (int j = count; j < 4; ++j) at[j] = k0;
  if (mask == 0) return;
  if (from == SUNDISK_POINTS_HCC) {
    fill_lanes(q, _mm256_load_pd(h[0]), _mm256_load_pd(h[1]), _mm256_load_pd(h[2]), from, mask,
               at, a, b, out);
    return;
  }
  const v4 sin1 = _mm256_load_pd(s1), cos1 = _mm256_load_pd(c1), sin2 = _mm256_load_pd(s2),
           cos2 = _mm256_load_pd(c2), third = _mm256_load_pd(t3);
  const v4 surface = _mm256_cmp_pd(third, third, _CMP_UNORD_Q);
  if (heliographic) {
    const v4 r = where(surface, splat(q.r_km), third);
    const v4 g0 = r * cos2 * cos1, g1 = r * cos2 * sin1, g2 = r * sin2;
    const v4 x = q.m[0][0] * g0 + q.m[1][0] * g1 + q.m[2][0] * g2;
    const v4 y = q.m[0][1] * g0 + q.m[1][1] * g1 + q.m[2][1] * g2;
    const v4 z = q.m[0][2] * g0 + q.m[1][2] * g1 + q.m[2][2] * g2;
    fill_lanes(q, x, y, z, from, mask, at, a, b, out);
    return;
  }
  const v4 w = cos2 * cos1, xs = cos2 * sin1, ys = sin2;
  const v4 x = xs * q.cos_p + ys * q.sin_p, y = -xs * q.sin_p + ys * q.cos_p;
  const v4 disc = q.r_km * q.r_km - q.d_km * q.d_km * (x * x + y * y);
  const v4 missed = _mm256_andnot_pd(at_least(disc, _mm256_setzero_pd()), surface);
  const v4 d = where(surface, q.d_km * w - _mm256_sqrt_pd(disc), third);
  const int misses = _mm256_movemask_pd(missed) & mask;
  fill_lanes(q, d * x, d * y, q.d_km - d * w, from, mask & ~misses, at, a, b, out);
  if (misses == 0) return;
  // What can be said of a line of sight that misses: where it points.
  alignas(32) double limb[4], pa[4];
  if (q.sky_angles) {
    v4 l, p;
    sky_angles_lanes(q, _mm256_sqrt_pd(x * x + y * y), w, x * q.cos_p - y * q.sin_p,
                     x * q.sin_p + y * q.cos_p, l, p);
    _mm256_store_pd(limb, l);
    _mm256_store_pd(pa, p);
  }
  for (int j = 0; j < 4; ++j) {
    if (!(misses >> j & 1)) continue;
    sundisk_point &o = out[at[j]];
    all_nan(o);
    o.hpc_x_arcsec = a[at[j]];
    o.hpc_y_arcsec = b[at[j]];
    o.limb_arcsec = q.sky_angles ? limb[j] : nan;
    o.pa_deg = q.sky_angles ? pa[j] : nan;
    o.missed = 1;
  }
}

bool have_lanes() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#else
bool have_lanes() { return false; }
void convert_lanes(const context &, int, std::size_t, int, const double *, const double *,
                   const double *, sundisk_point *, int &, std::string &) {}
#endif

}  // namespace

bool point_frame_from_name(std::string_view name, int &frame) {
  return find(frame_names, name, frame);
}
const char *point_frame_name(int frame) { return name_of(frame_names, frame); }
bool rate_from_name(std::string_view name, int &rate) { return find(rate_names, name, rate); }
const char *rate_name(int rate) { return name_of(rate_names, rate); }

double rotation_deg(int rate, double lat_deg, double duration_s) {
  if (!rate_name(rate)) return nan;
  const rate_terms &k = rates[rate];
  const double s2 = std::sin(lat_deg * rad_per_deg) * std::sin(lat_deg * rad_per_deg);
  return (k.a + k.b * s2 + k.c * s2 * s2) * duration_s * deg_per_rad;
}

int points_viewer(ephemeris::source &table, double t, const vantage &observer,
                  const sundisk_options &options, sundisk_points_viewer &viewer,
                  std::string &message) {
  viewer = sundisk_points_viewer{};
  sundisk_points_viewer v{};
  observer_where where;
  if (const int status = observe_from(table, t, observer, options, v.view, &where, message))
    return status;
  v.t = t;
  v.model = options.model;
  v.rsun_km = options.rsun_km;
  frame_epoch e{t,
                {where.earth[0], where.earth[1], where.earth[2]},
                {where.earth[3], where.earth[4], where.earth[5]},
                options.model,
                options.rsun_km,
                0};
  frame_state in{}, out{};
  for (int k = 0; k < 3; ++k) in.pos[k] = where.at[k] / 1000;
  if (const int status =
          convert_state(SUNDISK_FRAME_ICRF, SUNDISK_FRAME_HGS, in, false, e, out, message))
    return status;
  std::memcpy(v.observer_hgs, out.pos, sizeof v.observer_hgs);
  // Carrington as this viewer sees it: the light time of its distance.
  e.hgc_observer_km = out.pos[2];
  in = frame_state{{0, 0, options.rsun_km}, {}};
  if (const int status =
          convert_state(SUNDISK_FRAME_HGS, SUNDISK_FRAME_HGC, in, false, e, out, message))
    return status;
  v.hgc_minus_hgs_deg = out.pos[0];
  for (int k = 0; k < 3; ++k) {
    in = frame_state{};
    in.pos[k] = 1;
    if (const int status =
            convert_state(SUNDISK_FRAME_HEEQ, SUNDISK_FRAME_ICRF, in, false, e, out, message))
      return status;
    for (int i = 0; i < 3; ++i) v.heeq_to_icrf[i][k] = out.pos[i];
  }
  viewer = v;
  return SUNDISK_OK;
}

int convert_points(const sundisk_points_viewer &viewer, int from_frame, std::size_t n,
                   const double *a, const double *b, const double *c, int flags, sundisk_point *out,
                   std::string &message, point_path path) {
  if (const int status = check_call(from_frame, flags, message)) {
    for (std::size_t k = 0; k < n; ++k) all_nan(out[k]);
    return status;
  }
  const context q = context_of(viewer, flags);
  int status = SUNDISK_OK;
  if (path == point_path::best && have_lanes()) {
    for (std::size_t k = 0; k < n; k += 4)
      convert_lanes(q, from_frame, k, static_cast<int>(n - k < 4 ? n - k : 4), a, b, c, out,
                    status, message);
    return status;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const double third = c ? c[k] : nan;
    double h[3];
    const char *why = nullptr;
    const double x = given_longitude(from_frame, a[k]);
    const int found = place(q, from_frame, x, b[k], third, h, out[k], why);
    if (found == 0) {
      fill(q, h[0], h[1], h[2], given{from_frame, x, b[k]}, out[k]);
    } else if (found < 0 && status == SUNDISK_OK) {
      message = refusal(from_frame, k, a[k], b[k], third, why);
      status = SUNDISK_BAD_SITE;
    }
  }
  return status;
}

int rotate_points(const sundisk_points_viewer &from, const sundisk_points_viewer &to, int rate,
                  int from_frame, std::size_t n, const double *a, const double *b, const double *c,
                  int flags, sundisk_point *out, std::string &message) {
  int status = check_call(from_frame, flags, message);
  if (status == SUNDISK_OK && !rate_name(rate)) {
    message = "unknown rotation rate " + std::to_string(rate);
    status = SUNDISK_BAD_OPTION;
  }
  if (status != SUNDISK_OK) {
    for (std::size_t k = 0; k < n; ++k) all_nan(out[k]);
    return status;
  }
  const context q1 = context_of(from, flags), q2 = context_of(to, flags);
  // From the first Stonyhurst axes through the ICRF to the second's, the
  // Sun's own motion left out (sunpy's transform_with_sun_center).
  double carry[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      carry[i][j] = 0;
      for (int k = 0; k < 3; ++k) carry[i][j] += to.heeq_to_icrf[k][i] * from.heeq_to_icrf[k][j];
    }
  const double dt = to.t - from.t;
  const rate_terms &terms = rates[rate];
  for (std::size_t k = 0; k < n; ++k) {
    const double third = c ? c[k] : nan;
    double h[3];
    const char *why = nullptr;
    sundisk_point &o = out[k];
    const int found = place(q1, from_frame, given_longitude(from_frame, a[k]), b[k], third, h, o, why);
    if (found != 0) {
      if (found < 0 && status == SUNDISK_OK) {
        message = refusal(from_frame, k, a[k], b[k], third, why);
        status = SUNDISK_BAD_SITE;
      }
      if (found == 1) {
        // Nothing to turn: the first viewer saw no surface there.
        all_nan(o);
        o.missed = 1;
      }
      continue;
    }
    double g[3];
    for (int i = 0; i < 3; ++i) g[i] = q1.m[i][0] * h[0] + q1.m[i][1] * h[1] + q1.m[i][2] * h[2];
    const double r = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    const double s2 = r > 0 ? g[2] * g[2] / (r * r) : 0;
    const double turn = (terms.a + terms.b * s2 + terms.c * s2 * s2) * dt;
    const double ct = std::cos(turn), st = std::sin(turn);
    const double turned[3] = {g[0] * ct - g[1] * st, g[0] * st + g[1] * ct, g[2]};
    double g2[3];
    for (int i = 0; i < 3; ++i)
      g2[i] = carry[i][0] * turned[0] + carry[i][1] * turned[1] + carry[i][2] * turned[2];
    for (int i = 0; i < 3; ++i) h[i] = q2.m[0][i] * g2[0] + q2.m[1][i] * g2[1] + q2.m[2][i] * g2[2];
    fill(q2, h[0], h[1], h[2], given{}, o);
    if (o.on_disk == 0)
      o.hpc_x_arcsec = o.hpc_y_arcsec = o.hpc_distance_km = o.limb_arcsec = o.pa_deg = nan;
  }
  return status;
}

disk_drawing draw_disk(const sundisk_points_viewer &viewer, bool carrington, bool celestial_north,
                       double step_deg) {
  disk_drawing d;
  d.radius_arcsec = std::asin(viewer.rsun_km / viewer.observer_hgs[2]) * arcsec_per_rad;
  d.p_deg = viewer.view.p_deg;
  d.b0_deg = viewer.view.b0_deg;
  d.l0_deg = viewer.view.l0_deg;
  d.carrington = carrington;
  d.celestial_north = celestial_north;
  const double offset = carrington ? viewer.hgc_minus_hgs_deg : 0.0;
  d.centre_lon_deg = wrap(viewer.observer_hgs[0] + offset, carrington ? 0 : -180);
  const int flags = celestial_north ? SUNDISK_POINTS_CELESTIAL_NORTH : 0;
  const int frame = carrington ? SUNDISK_POINTS_HGC : SUNDISK_POINTS_HGS;
  std::string unused;

  // A line sampled every degree, cut into the runs the viewer sees.
  const auto trace = [&](bool meridian, double value, std::vector<disk_drawing::line> &runs) {
    constexpr int samples = 361;
    std::vector<double> a(samples), b(samples);
    for (int k = 0; k < samples; ++k) {
      const double s = meridian ? -90.0 + 180.0 * k / (samples - 1) : 360.0 * k / (samples - 1);
      a[k] = meridian ? value : s;
      b[k] = meridian ? s : value;
    }
    std::vector<sundisk_point> p(samples);
    convert_points(viewer, frame, samples, a.data(), b.data(), nullptr, flags, p.data(), unused);
    disk_drawing::line run{{}, {}, value, meridian};
    for (const sundisk_point &q : p) {
      if (q.on_disk == 1) {
        run.x.push_back(q.hpc_x_arcsec);
        run.y.push_back(q.hpc_y_arcsec);
      } else if (!run.x.empty()) {
        if (run.x.size() > 1) runs.push_back(run);
        run.x.clear();
        run.y.clear();
      }
    }
    if (run.x.size() > 1) runs.push_back(run);
  };
  for (double lon = 0; lon < 360 - 1e-9; lon += step_deg) trace(true, lon, d.grid);
  for (double lat = -90 + step_deg; lat < 90 - 1e-9; lat += step_deg) trace(false, lat, d.grid);
  std::vector<disk_drawing::line> centre;
  trace(true, d.centre_lon_deg, centre);
  for (const auto &run : centre) {
    d.meridian_x.insert(d.meridian_x.end(), run.x.begin(), run.x.end());
    d.meridian_y.insert(d.meridian_y.end(), run.y.begin(), run.y.end());
  }

  sundisk_point crossing;
  const double equator = 0;
  convert_points(viewer, frame, 1, &d.centre_lon_deg, &equator, nullptr, flags, &crossing, unused);
  d.grid_centre[0] = crossing.on_disk == 1 ? crossing.hpc_x_arcsec : nan;
  d.grid_centre[1] = crossing.on_disk == 1 ? crossing.hpc_y_arcsec : nan;

  const double lats[2] = {90, -90}, lons[2] = {0, 0};
  sundisk_point poles[2];
  convert_points(viewer, SUNDISK_POINTS_HGS, 2, lons, lats, nullptr, flags, poles, unused);
  d.pole[0] = poles[0].hpc_x_arcsec;
  d.pole[1] = poles[0].hpc_y_arcsec;
  d.south[0] = poles[1].hpc_x_arcsec;
  d.south[1] = poles[1].hpc_y_arcsec;
  d.pole_visible = poles[0].on_disk == 1;
  d.south_visible = poles[1].on_disk == 1;
  // The axis through both poles, drawn a little past the limb (clear of
  // the captions in the corners of the picture).
  double ux = d.pole[0] - d.south[0], uy = d.pole[1] - d.south[1];
  const double length = std::hypot(ux, uy);
  if (length > 1e-6 * d.radius_arcsec) {
    ux /= length;
    uy /= length;
  } else {  // seen along the axis: its direction is P's
    const double p = celestial_north ? d.p_deg * rad_per_deg : 0.0;
    ux = -std::sin(p);
    uy = std::cos(p);
  }
  const double reach = 1.08 * d.radius_arcsec;
  d.axis_end[0][0] = reach * ux;
  d.axis_end[0][1] = reach * uy;
  d.axis_end[1][0] = -reach * ux;
  d.axis_end[1][1] = -reach * uy;
  return d;
}

}  // namespace sundisk

// ---- The C face ---------------------------------------------------------

namespace {

#define SUNDISK_FIELD(member, unit, meaning) \
  { #member, unit, meaning, offsetof(sundisk_point, member) }

constexpr sundisk_field point_fields[] = {
    SUNDISK_FIELD(hpc_x_arcsec, "arcsec", "helioprojective theta_x, west positive"),
    SUNDISK_FIELD(hpc_y_arcsec, "arcsec", "helioprojective theta_y, north positive"),
    SUNDISK_FIELD(hpc_distance_km, "km", "distance from the viewer"),
    SUNDISK_FIELD(hgs_lon_deg, "deg", "Stonyhurst longitude"),
    SUNDISK_FIELD(hgs_lat_deg, "deg", "Stonyhurst latitude"),
    SUNDISK_FIELD(hgc_lon_deg, "deg", "Carrington longitude as the viewer sees it"),
    SUNDISK_FIELD(hgc_lat_deg, "deg", "Carrington latitude"),
    SUNDISK_FIELD(radius_km, "km", "distance from the Sun's centre"),
    SUNDISK_FIELD(hcc_x_km, "km", "heliocentric x, toward solar west"),
    SUNDISK_FIELD(hcc_y_km, "km", "heliocentric y, toward solar north"),
    SUNDISK_FIELD(hcc_z_km, "km", "heliocentric z, toward the viewer"),
    SUNDISK_FIELD(mu, "", "cosine of the angle between the line of sight and the vertical"),
    SUNDISK_FIELD(limb_arcsec, "arcsec", "distance inside the limb (negative outside)"),
    SUNDISK_FIELD(pa_deg, "deg", "position angle from the disk centre, east of north"),
    SUNDISK_FIELD(on_disk, "", "1 on the visible disk, 0 otherwise"),
    SUNDISK_FIELD(missed, "", "1 when the line of sight misses the surface, 0 otherwise"),
};

#undef SUNDISK_FIELD

constexpr bool covers_the_point() {
  std::size_t next = 0;
  for (const auto &f : point_fields) {
    if (f.offset != next) return false;
    next += sizeof(double);
  }
  return next == sizeof(sundisk_point);
}
static_assert(covers_the_point(), "point_fields must list every member of sundisk_point in order");

void put_message(char *message, std::size_t size, const std::string &text) noexcept {
  if (message == nullptr || size == 0) return;
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(message, text.data(), n);
  message[n] = '\0';
}

void nan_points(sundisk_point *out, std::size_t n) {
  if (out == nullptr) return;
  for (std::size_t k = 0; k < n; ++k) sundisk::all_nan(out[k]);
}

template <class F>
int guarded(char *message, std::size_t size, sundisk_point *out, std::size_t n, F &&f) noexcept {
  put_message(message, size, "");
  try {
    std::string why;
    const int status = f(why);
    if (status != SUNDISK_OK) put_message(message, size, why);
    return status;
  } catch (...) {
    nan_points(out, n);
    put_message(message, size, "out of memory");
    return SUNDISK_NO_MEMORY;
  }
}

}  // namespace

extern "C" std::size_t sundisk_point_fields(const sundisk_field **fields) noexcept {
  if (fields != nullptr) *fields = point_fields;
  return std::size(point_fields);
}

extern "C" const char *sundisk_point_frame_name(int frame) noexcept {
  return sundisk::point_frame_name(frame);
}

extern "C" int sundisk_point_frame_from_name(const char *name, int *frame) noexcept {
  if (name == nullptr || frame == nullptr) return SUNDISK_NULL_ARGUMENT;
  return sundisk::point_frame_from_name(name, *frame) ? SUNDISK_OK : SUNDISK_BAD_OPTION;
}

extern "C" const char *sundisk_rate_name(int rate) noexcept { return sundisk::rate_name(rate); }

extern "C" int sundisk_rate_from_name(const char *name, int *rate) noexcept {
  if (name == nullptr || rate == nullptr) return SUNDISK_NULL_ARGUMENT;
  return sundisk::rate_from_name(name, *rate) ? SUNDISK_OK : SUNDISK_BAD_OPTION;
}

extern "C" int sundisk_differential_rotation(int rate, double lat_deg, double duration_s,
                                             double *deg) noexcept {
  if (deg == nullptr) return SUNDISK_NULL_ARGUMENT;
  *deg = sundisk::rotation_deg(rate, lat_deg, duration_s);
  return sundisk::rate_name(rate) ? SUNDISK_OK : SUNDISK_BAD_OPTION;
}

extern "C" int sundisk_points_viewer_at(sundisk_table *table, double t,
                                        const sundisk_observer *observer,
                                        const sundisk_options *options,
                                        sundisk_points_viewer *viewer, char *message,
                                        std::size_t size) noexcept {
  if (viewer) *viewer = sundisk_points_viewer{};
  return guarded(message, size, nullptr, 0, [&](std::string &why) {
    if (table == nullptr || viewer == nullptr) {
      why = table == nullptr ? "no ephemeris table" : "no viewer";
      return int{SUNDISK_NULL_ARGUMENT};
    }
    sundisk::vantage from;
    if (observer != nullptr) {
      if (observer->kind < SUNDISK_OBSERVER_EARTH || observer->kind > SUNDISK_OBSERVER_STATE) {
        why = "unknown kind of observer " + std::to_string(observer->kind);
        return int{SUNDISK_BAD_OPTION};
      }
      from = sundisk::vantage_of(*observer);
    }
    return sundisk::points_viewer(sundisk::ephemeris::core_of(*table), t, from,
                                  sundisk::resolved(options), *viewer, why);
  });
}

extern "C" int sundisk_points_convert(const sundisk_points_viewer *viewer, int from_frame,
                                      std::size_t n, const double *a, const double *b,
                                      const double *c, int flags, sundisk_point *out, char *message,
                                      std::size_t size) noexcept {
  // Every point is written on every path (convert_points writes each one
  // whatever it is, guarded all of them on an exception): filling them
  // first as well would cost a tenth of the batch.
  return guarded(message, size, out, n, [&](std::string &why) {
    if (viewer == nullptr || (n > 0 && (a == nullptr || b == nullptr || out == nullptr))) {
      nan_points(out, n);
      why = viewer == nullptr ? "no viewer" : "no points";
      return int{SUNDISK_NULL_ARGUMENT};
    }
    return sundisk::convert_points(*viewer, from_frame, n, a, b, c, flags, out, why);
  });
}

extern "C" int sundisk_points_rotate(const sundisk_points_viewer *from,
                                     const sundisk_points_viewer *to, int rate, int from_frame,
                                     std::size_t n, const double *a, const double *b,
                                     const double *c, int flags, sundisk_point *out, char *message,
                                     std::size_t size) noexcept {
  nan_points(out, n);
  return guarded(message, size, out, n, [&](std::string &why) {
    if (from == nullptr || to == nullptr ||
        (n > 0 && (a == nullptr || b == nullptr || out == nullptr))) {
      why = from == nullptr || to == nullptr ? "no viewer" : "no points";
      return int{SUNDISK_NULL_ARGUMENT};
    }
    return sundisk::rotate_points(*from, *to, rate, from_frame, n, a, b, c, flags, out, why);
  });
}
