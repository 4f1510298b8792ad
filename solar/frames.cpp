#include "solar/frames.h"

#include <erfa.h>
#include <sundisk/time.h>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "solar/constants.h"
#include "solar/names.h"
#include "solar/observe.h"

namespace sundisk {

namespace {

constexpr double light_km_s = 299792.458;
constexpr double j2000_jd = 2451545.0;
// The IAU 2015 prime meridian of the Sun at J2000 (Archinal et al. 2018),
// as the iau model's L0 has it.
constexpr double iau_prime_meridian_deg = 84.176;
constexpr double meridian_rad_per_s = prime_meridian_deg_per_day * rad_per_deg / seconds_per_day;
// The Earth rotation angle per second of UT1 (IERS Conventions 2010, 5.15).
constexpr double era_rad_per_s = two_pi * 1.00273781191135448 / seconds_per_day;
// Half the steps of the central differences that give the rates of the
// precession and precession-nutation matrices.  Precession is smooth over
// a day; the fastest nutation term (5.6 days) moves by 1e-2 of its phase
// in 0.01 day, so its rate is good to 1e-5 of a rate below 1e-10 rad/s.
// Longer steps round less.
constexpr double precession_step_days = 1.0;
constexpr double nutation_step_days = 0.01;

constexpr std::pair<const char *, int> names[] = {
    {"icrf", SUNDISK_FRAME_ICRF}, {"hgs", SUNDISK_FRAME_HGS}, {"hgc", SUNDISK_FRAME_HGC},
    {"heeq", SUNDISK_FRAME_HEEQ}, {"hci", SUNDISK_FRAME_HCI}, {"hae", SUNDISK_FRAME_HAE},
    {"hee", SUNDISK_FRAME_HEE},   {"gei", SUNDISK_FRAME_GEI}, {"gcrs", SUNDISK_FRAME_GCRS},
    {"itrs", SUNDISK_FRAME_ITRS}};
static_assert(std::size(names) == SUNDISK_FRAME_COUNT);

// A rotation from the ICRF axes to a frame's, and its rate (per second).
struct turning {
  double r[3][3];
  double dr[3][3];
};

turning fixed(const double r[3][3]) {
  turning t{};
  std::memcpy(t.r, r, sizeof t.r);
  return t;
}

// outer after inner, by the product rule.
turning compose(const turning &outer, const turning &inner) {
  turning t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) {
        t.r[i][j] += outer.r[i][k] * inner.r[k][j];
        t.dr[i][j] += outer.dr[i][k] * inner.r[k][j] + outer.r[i][k] * inner.dr[k][j];
      }
  return t;
}

// The axes turned by angle about z (ERFA's eraRz), turning at rate.
turning about_z(double angle, double rate) {
  const double s = std::sin(angle), c = std::cos(angle);
  return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}},
          {{-s * rate, c * rate, 0}, {-c * rate, -s * rate, 0}, {0, 0, 0}}};
}

// The same about y (ERFA's eraRy).
turning about_y(double angle, double rate) {
  const double s = std::sin(angle), c = std::cos(angle);
  return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}},
          {{-s * rate, 0, -c * rate}, {0, 0, 0}, {c * rate, 0, -s * rate}}};
}

// A matrix of ERFA's that moves slowly with the TT date (two-part Julian
// date), with its rate from a central difference when wanted.
template <class Matrix>
turning slow(Matrix matrix, double tt_days, double step_days, bool rates) {
  turning t{};
  matrix(epoch_jd, tt_days, t.r);
  if (rates) {
    double ahead[3][3], behind[3][3];
    matrix(epoch_jd, tt_days + step_days, ahead);
    matrix(epoch_jd, tt_days - step_days, behind);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        t.dr[i][j] = (ahead[i][j] - behind[i][j]) / (2 * step_days * seconds_per_day);
  }
  return t;
}

// A vector and its rate, both seen in the axes of t.
void seen(const turning &t, const double x[3], const double dx[3], double u[3], double du[3]) {
  for (int i = 0; i < 3; ++i) {
    u[i] = t.r[i][0] * x[0] + t.r[i][1] * x[1] + t.r[i][2] * x[2];
    du[i] = t.r[i][0] * dx[0] + t.r[i][1] * dx[1] + t.r[i][2] * dx[2] + t.dr[i][0] * x[0] +
            t.dr[i][1] * x[1] + t.dr[i][2] * x[2];
  }
}

// The angle of (a, b) from the a axis toward b, and its rate.
std::pair<double, double> angle_and_rate(double a, double b, double da, double db) {
  return {std::atan2(b, a), (a * db - b * da) / (a * a + b * b)};
}

// The solar equatorial axes: x the ascending node of the Sun's equator on
// the ICRF equator, z the pole.  hgs and hgc turn these about z.
turning solar_axes() {
  const double r[3][3] = {{solar_e1[0], solar_e1[1], solar_e1[2]},
                          {solar_e2[0], solar_e2[1], solar_e2[2]},
                          {solar_e3[0], solar_e3[1], solar_e3[2]}};
  return fixed(r);
}

// The ICRS axes to the mean ecliptic and equinox of J2000, as astropy's
// HeliocentricMeanEcliptic has them; the same at every instant, so made
// once.
turning ecliptic_j2000() {
  static const turning axes = [] {
    double r[3][3];
    eraEcm06(j2000_jd, 0.0, r);
    return fixed(r);
  }();
  return axes;
}

// What the frames of one instant share.
struct instant {
  double tt_days;           // TT days since the epoch's Julian date
  double days_since_j2000;  // TT days since JD 2451545 TT
  double earth_km[3];       // the Earth relative to the Sun, ICRF
  double earth_km_s[3];
  int model;
  double rsun_km;
  double hgc_observer_km;
};

// A frame placed in the ICRF: its axes with their rate and its origin
// relative to the Sun's centre (km, km/s).
struct placement {
  turning axes;
  double origin[3];
  double origin_v[3];
};

// The Stonyhurst axes: the solar axes turned to the Earth's longitude.
turning stonyhurst(const instant &q) {
  const turning s = solar_axes();
  double u[3], du[3];
  seen(s, q.earth_km, q.earth_km_s, u, du);
  const auto [lon, rate] = angle_and_rate(u[0], u[1], du[0], du[1]);
  return compose(about_z(lon, rate), s);
}

// The Carrington axes for a point distance_km from the Sun moving away
// from it at radial_km_s.
turning carrington(const instant &q, double distance_km, double radial_km_s) {
  double days = q.days_since_j2000;
  double w0 = prime_meridian_deg, rate = meridian_rad_per_s;
  if (q.model != SUNDISK_MODEL_CLASSIC) {
    // sunpy's convention: the meridian the observer sees, the light having
    // left the nearest point of the surface (r - Rsun)/c earlier.
    w0 = iau_prime_meridian_deg;
    const bool self = !(q.hgc_observer_km > 0);
    const double r = self ? distance_km : q.hgc_observer_km;
    days -= (r - q.rsun_km) / light_km_s / seconds_per_day;
    if (self) rate *= 1 - radial_km_s / light_km_s;
  }
  const double w_deg = std::fmod(w0 + prime_meridian_deg_per_day * days, 360.0);
  return compose(about_z(w_deg * rad_per_deg, rate), solar_axes());
}

// The Sun's pole, x its ascending node on the mean ecliptic of J2000.
turning inertial() {
  static const turning axes = [] {
    const turning e = ecliptic_j2000();
    double ecliptic_pole[3], pole[3], x[3], y[3], m;
    std::memcpy(ecliptic_pole, e.r[2], sizeof ecliptic_pole);
    std::memcpy(pole, solar_e3, sizeof pole);
    eraPxp(ecliptic_pole, pole, x);
    eraPn(x, &m, x);
    eraPxp(pole, x, y);
    const double r[3][3] = {
        {x[0], x[1], x[2]}, {y[0], y[1], y[2]}, {solar_e3[0], solar_e3[1], solar_e3[2]}};
    return fixed(r);
  }();
  return axes;
}

// The mean ecliptic of date, turned about its pole to the Earth and then
// tilted so that x is the Earth's direction itself.
turning earth_ecliptic(const instant &q, bool rates) {
  const turning date = slow(eraEcm06, q.tt_days, precession_step_days, rates);
  double u[3], du[3];
  seen(date, q.earth_km, q.earth_km_s, u, du);
  const auto [lon, lon_rate] = angle_and_rate(u[0], u[1], du[0], du[1]);
  const turning in_plane = compose(about_z(lon, lon_rate), date);
  seen(in_plane, q.earth_km, q.earth_km_s, u, du);
  const auto [lat, lat_rate] = angle_and_rate(u[0], u[2], du[0], du[2]);
  return compose(about_y(-lat, -lat_rate), in_plane);
}

// sunpy's GEI: the mean ecliptic of J2000 turned back by the obliquity of
// J2000, that is the mean equator and equinox of J2000.
turning earth_equatorial() {
  static const turning axes = [] {
    turning t = ecliptic_j2000();
    double back[3][3];
    eraIr(back);
    eraRx(-eraObl06(j2000_jd, 0.0), back);
    return compose(fixed(back), t);
  }();
  return axes;
}

int earth_fixed(const instant &q, double t, bool rates, turning &axes, std::string &message) {
  double tai_minus_utc_s = 0;
  if (sundisk_tai_minus_utc(t, &tai_minus_utc_s) != SUNDISK_OK) {
    message = "no count of leap seconds for the instant";
    return SUNDISK_BAD_TIME;
  }
  const turning c2i = slow(eraC2i06a, q.tt_days, nutation_step_days, rates);
  const double era = eraEra00(epoch_jd, (t - tai_minus_utc_s) / seconds_per_day);
  double pom[3][3];
  eraPom00(0, 0, eraSp00(epoch_jd, q.tt_days), pom);
  axes = compose(fixed(pom), compose(about_z(era, era_rad_per_s), c2i));
  return SUNDISK_OK;
}

int place(int frame, const instant &q, double t, double distance_km, double radial_km_s, bool rates,
          placement &p, std::string &message) {
  p = placement{};
  bool geocentric = false;
  switch (frame) {
    case SUNDISK_FRAME_HGS:
    case SUNDISK_FRAME_HEEQ:
      p.axes = stonyhurst(q);
      break;
    case SUNDISK_FRAME_HGC:
      p.axes = carrington(q, distance_km, radial_km_s);
      break;
    case SUNDISK_FRAME_HCI:
      p.axes = inertial();
      break;
    case SUNDISK_FRAME_HAE:
      p.axes = ecliptic_j2000();
      break;
    case SUNDISK_FRAME_HEE:
      p.axes = earth_ecliptic(q, rates);
      break;
    case SUNDISK_FRAME_GEI:
      p.axes = earth_equatorial();
      geocentric = true;
      break;
    case SUNDISK_FRAME_GCRS: {
      double one[3][3];
      eraIr(one);
      p.axes = fixed(one);
      geocentric = true;
      break;
    }
    case SUNDISK_FRAME_ITRS:
      if (const int status = earth_fixed(q, t, rates, p.axes, message)) return status;
      geocentric = true;
      break;
    default: {
      double one[3][3];
      eraIr(one);
      p.axes = fixed(one);
    }
  }
  if (geocentric)
    for (int k = 0; k < 3; ++k) {
      p.origin[k] = q.earth_km[k];
      p.origin_v[k] = q.earth_km_s[k];
    }
  return SUNDISK_OK;
}

void to_cartesian(const double s[3], double c[3]) {
  const double lon = s[0] * rad_per_deg, lat = s[1] * rad_per_deg;
  c[0] = s[2] * std::cos(lat) * std::cos(lon);
  c[1] = s[2] * std::cos(lat) * std::sin(lon);
  c[2] = s[2] * std::sin(lat);
}

// Longitude in [low, low + 360), latitude, distance.
void to_spherical(const double c[3], double low_deg, double s[3]) {
  const double rho = std::hypot(c[0], c[1]);
  double lon = std::atan2(c[1], c[0]) * deg_per_rad;
  if (lon < low_deg) lon += 360;
  // atan2 reaches +180 and a tiny negative plus 360 rounds to 360.
  if (lon >= low_deg + 360) lon -= 360;
  s[0] = lon;
  s[1] = std::atan2(c[2], rho) * deg_per_rad;
  s[2] = std::hypot(rho, c[2]);
}

double length(const double a[3]) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// The distance from the Sun and the speed away from it.
std::pair<double, double> radial(const double p[3], const double v[3], bool has_velocity) {
  const double d = length(p);
  if (!has_velocity || d == 0) return {d, 0.0};
  return {d, (p[0] * v[0] + p[1] * v[1] + p[2] * v[2]) / d};
}

std::string text(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char *format, ...) {
  char buffer[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

int check_epoch(const frame_epoch &e, std::string &message) {
  if (!std::isfinite(e.t)) {
    message = "the instant is not finite";
    return SUNDISK_BAD_TIME;
  }
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(e.earth_m[k]) || !std::isfinite(e.earth_m_s[k])) {
      message = "the Earth's state is not finite";
      return SUNDISK_BAD_OPTION;
    }
  if (length(e.earth_m) == 0) {
    message = "the Earth lies at the Sun's centre";
    return SUNDISK_BAD_OPTION;
  }
  if (!model_name(e.model)) {
    message = text("unknown model %d", e.model);
    return SUNDISK_BAD_OPTION;
  }
  if (!(e.rsun_km > 0 && std::isfinite(e.rsun_km))) {
    message = text("the solar radius %g km is not positive", e.rsun_km);
    return SUNDISK_BAD_OPTION;
  }
  if (!(e.hgc_observer_km >= 0 && std::isfinite(e.hgc_observer_km))) {
    message = text("the hgc observer's distance %g km is not a distance", e.hgc_observer_km);
    return SUNDISK_BAD_OPTION;
  }
  return SUNDISK_OK;
}

}  // namespace

bool frame_from_name(std::string_view name, int &frame) {
  return value_of_name(names, name, frame);
}

const char *frame_name(int frame) {
  for (const auto &[n, f] : names)
    if (f == frame) return n;
  return nullptr;
}

bool frame_is_spherical(int frame) {
  return frame == SUNDISK_FRAME_HGS || frame == SUNDISK_FRAME_HGC;
}

int check_state(int from, int to, const frame_state &in, bool has_velocity, std::string &message) {
  for (const int f : {from, to})
    if (!frame_name(f)) {
      message = text("unknown frame %d", f);
      return SUNDISK_BAD_OPTION;
    }
  const bool spherical = frame_is_spherical(from);
  const char *const parts[] = {spherical ? "longitude" : "x",
                               spherical ? "latitude" : "y",
                               spherical ? "distance" : "z",
                               "vx",
                               "vy",
                               "vz"};
  for (int k = 0; k < (has_velocity ? 6 : 3); ++k) {
    const double x = k < 3 ? in.pos[k] : in.vel[k - 3];
    if (!std::isfinite(x)) {
      message = text("the %s state's %s is not finite", frame_name(from), parts[k]);
      return SUNDISK_BAD_SITE;
    }
  }
  if (spherical && std::fabs(in.pos[1]) > 90) {
    message = text("the %s state's latitude %.17g is outside -90 to 90 degrees", frame_name(from),
                   in.pos[1]);
    return SUNDISK_BAD_SITE;
  }
  if (spherical && in.pos[2] < 0) {
    message = text("the %s state's distance %.17g km is negative", frame_name(from), in.pos[2]);
    return SUNDISK_BAD_SITE;
  }
  return SUNDISK_OK;
}

int convert_state(int from, int to, const frame_state &in, bool has_velocity,
                  const frame_epoch &epoch, frame_state &out, std::string &message) {
  out = frame_state{};
  if (const int status = check_state(from, to, in, has_velocity, message)) return status;
  if (const int status = check_epoch(epoch, message)) return status;
  instant q{};
  q.tt_days = (epoch.t + tt_minus_tai_s) / seconds_per_day;
  // J2000 is a whole number of seconds after the epoch: subtracting it first
  // keeps the meridian's 0.1 us, which TT days since the epoch (some 1e4)
  // would round away.
  q.days_since_j2000 =
      (epoch.t - (j2000_jd - epoch_jd) * seconds_per_day + tt_minus_tai_s) / seconds_per_day;
  for (int k = 0; k < 3; ++k) {
    q.earth_km[k] = epoch.earth_m[k] / 1000;
    q.earth_km_s[k] = epoch.earth_m_s[k] / 1000;
  }
  q.model = epoch.model;
  q.rsun_km = epoch.rsun_km;
  q.hgc_observer_km = epoch.hgc_observer_km;

  double a[3], da[3] = {0, 0, 0};
  if (frame_is_spherical(from))
    to_cartesian(in.pos, a);
  else
    std::memcpy(a, in.pos, sizeof a);
  if (has_velocity) std::memcpy(da, in.vel, sizeof da);

  // Into the ICRF: p - o = R^T a, so v - o' = R^T a' + R'^T a.
  double p[3], v[3];
  placement f;
  const auto [from_distance, from_radial] = radial(a, da, has_velocity);
  if (const int status =
          place(from, q, epoch.t, from_distance, from_radial, has_velocity, f, message))
    return status;
  for (int i = 0; i < 3; ++i) {
    p[i] = f.origin[i];
    v[i] = f.origin_v[i];
    for (int k = 0; k < 3; ++k) {
      p[i] += f.axes.r[k][i] * a[k];
      v[i] += f.axes.r[k][i] * da[k] + f.axes.dr[k][i] * a[k];
    }
  }

  // Out of it: b = R (p - o), b' = R (v - o') + R' (p - o).
  placement g;
  const auto [to_distance, to_radial] = radial(p, v, has_velocity);
  if (const int status = place(to, q, epoch.t, to_distance, to_radial, has_velocity, g, message))
    return status;
  double b[3], db[3];
  const double rel[3] = {p[0] - g.origin[0], p[1] - g.origin[1], p[2] - g.origin[2]};
  const double rel_v[3] = {v[0] - g.origin_v[0], v[1] - g.origin_v[1], v[2] - g.origin_v[2]};
  seen(g.axes, rel, rel_v, b, db);

  if (frame_is_spherical(to))
    to_spherical(b, to == SUNDISK_FRAME_HGS ? -180.0 : 0.0, out.pos);
  else
    std::memcpy(out.pos, b, sizeof b);
  for (int k = 0; k < 3; ++k)
    out.vel[k] = has_velocity ? db[k] : std::numeric_limits<double>::quiet_NaN();
  return SUNDISK_OK;
}

}  // namespace sundisk

// ---- The C face ---------------------------------------------------------

namespace {

void put_message(char *message, std::size_t size, const std::string &text) noexcept {
  if (message == nullptr || size == 0) return;
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(message, text.data(), n);
  message[n] = '\0';
}

// The shared part of both conversions once the Earth is known.
int convert_with(double t, const double earth[6], int from_frame, const double in[6],
                 int has_velocity, int to_frame, const sundisk_options *options, double out[6],
                 std::string &message) {
  const sundisk_options o = sundisk::resolved(options);
  sundisk::frame_epoch e{};
  e.t = t;
  for (int k = 0; k < 3; ++k) {
    e.earth_m[k] = earth[k];
    e.earth_m_s[k] = earth[k + 3];
  }
  e.model = o.model;
  e.rsun_km = o.rsun_km;
  sundisk::frame_state s{}, r{};
  std::memcpy(s.pos, in, sizeof s.pos);
  if (has_velocity) std::memcpy(s.vel, in + 3, sizeof s.vel);
  const int status =
      sundisk::convert_state(from_frame, to_frame, s, has_velocity != 0, e, r, message);
  std::memcpy(out, r.pos, sizeof r.pos);
  std::memcpy(out + 3, r.vel, sizeof r.vel);
  return status;
}

// The request is checked before the table is read, so that a bad frame or
// state is named as such at any instant.
int read_earth_and_convert(sundisk_table &table, double t, int from_frame, const double in[6],
                           int has_velocity, int to_frame, const sundisk_options *options,
                           double out[6], std::string &message) {
  sundisk::frame_state s{};
  std::memcpy(s.pos, in, sizeof s.pos);
  if (has_velocity) std::memcpy(s.vel, in + 3, sizeof s.vel);
  if (const int status = sundisk::check_state(from_frame, to_frame, s, has_velocity != 0, message))
    return status;
  if (!std::isfinite(t)) {
    message = "the instant is not finite";
    return SUNDISK_BAD_TIME;
  }
  // As the observation reads it: TT taken as the table's scale.
  const double jd = sundisk::epoch_jd + (t + sundisk::tt_minus_tai_s) / sundisk::seconds_per_day;
  double earth[6];
  char reader[512];
  if (sundisk_table_state(&table, SUNDISK_EARTH, SUNDISK_SUN, 1, jd, earth, reader,
                          sizeof reader) != 0) {
    double first = 0, last = 0;
    sundisk_table_span(&table, &first, &last, nullptr);
    message = reader;
    if (!message.empty() && message.back() == '\n') message.pop_back();
    return jd < first || jd > last ? SUNDISK_OUTSIDE_TABLE : SUNDISK_TABLE_DAMAGED;
  }
  for (double &x : earth) x *= 1000;
  return convert_with(t, earth, from_frame, in, has_velocity, to_frame, options, out, message);
}

}  // namespace

extern "C" const char *sundisk_frame_name(int frame) noexcept { return sundisk::frame_name(frame); }

extern "C" int sundisk_frame_from_name(const char *name, int *frame) noexcept {
  if (name == nullptr || frame == nullptr) return SUNDISK_NULL_ARGUMENT;
  return sundisk::frame_from_name(name, *frame) ? SUNDISK_OK : SUNDISK_BAD_OPTION;
}

extern "C" int sundisk_frame_convert_earth(double t, const double earth[6], int from_frame,
                                           const double in[6], int has_velocity, int to_frame,
                                           const sundisk_options *options, double out[6],
                                           char *message, std::size_t size) noexcept {
  double result[6] = {0, 0, 0, 0, 0, 0};
  int status = SUNDISK_INTERNAL;
  try {
    std::string why;
    if (earth == nullptr || in == nullptr || out == nullptr) {
      why = earth == nullptr ? "no Earth state"
            : in == nullptr  ? "no input state"
                             : "no output state";
      status = SUNDISK_NULL_ARGUMENT;
    } else {
      status = convert_with(t, earth, from_frame, in, has_velocity, to_frame, options, result, why);
    }
    put_message(message, size, status == SUNDISK_OK ? std::string() : why);
  } catch (...) {
    status = SUNDISK_NO_MEMORY;
    put_message(message, size, "out of memory");
  }
  if (status != SUNDISK_OK) std::memset(result, 0, sizeof result);
  if (out) std::memcpy(out, result, sizeof result);
  return status;
}

extern "C" int sundisk_frame_convert(sundisk_table *table, double t, int from_frame,
                                     const double in[6], int has_velocity, int to_frame,
                                     const sundisk_options *options, double out[6], char *message,
                                     std::size_t size) noexcept {
  double result[6] = {0, 0, 0, 0, 0, 0};
  int status = SUNDISK_INTERNAL;
  try {
    std::string why;
    if (table == nullptr || in == nullptr || out == nullptr) {
      why = table == nullptr ? "no ephemeris table"
            : in == nullptr  ? "no input state"
                             : "no output state";
      status = SUNDISK_NULL_ARGUMENT;
    } else {
      status = read_earth_and_convert(*table, t, from_frame, in, has_velocity, to_frame, options,
                                      result, why);
    }
    put_message(message, size, status == SUNDISK_OK ? std::string() : why);
  } catch (...) {
    status = SUNDISK_NO_MEMORY;
    put_message(message, size, "out of memory");
  }
  if (status != SUNDISK_OK) std::memset(result, 0, sizeof result);
  if (out) std::memcpy(out, result, sizeof result);
  return status;
}
