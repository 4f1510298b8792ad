#include "solar/observe.h"

#include <erfa.h>
#include <sundisk/time.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "solar/constants.h"
#include "solar/disk.h"
#include "solar/eop.h"
#include "solar/frames.h"
#include "solar/names.h"
#include "solar/site.h"

namespace sundisk {

namespace {

constexpr double speed_of_light_m_s = 299792458.0;
constexpr double arcsec_per_rad = 206264.80624709636;
constexpr double j2000_jd = 2451545.0;

// Every member of a view is a double (solar/fields.cpp checks the table
// against the struct).
constexpr std::size_t view_members = sizeof(sundisk_view) / sizeof(double);
static_assert(view_members * sizeof(double) == sizeof(sundisk_view));

bool finite(const sundisk_view &v) {
  double x[view_members];
  std::memcpy(x, &v, sizeof x);
  // x * 0 is 0 for every finite x and NaN otherwise: one test for all.
  double zero = 0;
  for (const double m : x) zero += m * 0.0;
  return zero == 0;
}

// The celestial intermediate pole (the north of the true equator of date)
// as a unit vector of the GCRS: IAU 2006 precession with the table's
// nutations, or IAU 2000B nutation for a table without them.
// `days` is TT days since J2000.
void pole_of_date(double days, const ephemeris::solar_states &states, double pole[3]) {
  double dpsi = states.dpsi, deps = states.deps;
  if (!states.have_nutations) eraNut00b(j2000_jd, days, &dpsi, &deps);
  double gamb, phib, psib, epsa, x, y;
  eraPfw06(j2000_jd, days, &gamb, &phib, &psib, &epsa);
  eraFw2xy(gamb, phib, psib + dpsi, epsa + deps, &x, &y);
  pole[0] = x;
  pole[1] = y;
  pole[2] = std::sqrt(1 - x * x - y * y);
}

// The apparent direction (unit vector) of a point `to` metres from the
// viewer, who moves at v_bary m/s relative to the barycentre, dist_au from
// the Sun: annual aberration applied.
void apparent(const double to[3], const double v_bary[3], double dist_au, double out[3]) {
  const double n = norm(to);
  double natural[3] = {to[0] / n, to[1] / n, to[2] / n};
  double v[3] = {v_bary[0] / speed_of_light_m_s, v_bary[1] / speed_of_light_m_s,
                 v_bary[2] / speed_of_light_m_s};
  const double bm1 = std::sqrt(1 - (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  eraAb(natural, v, dist_au, bm1, out);
}

// Position angle of the Sun's north pole point from its centre, as seen
// from r (the viewer relative to the Sun as the light left it), east of
// the north of the true equator of date (the pole n); degrees.
double position_angle_deg(const double r[3], const double v_bary[3], double rsun_m,
                          const double n[3]) {
  const double dist_au = norm(r) / metres_per_au;
  const double centre[3] = {-r[0], -r[1], -r[2]};
  const double pole[3] = {-r[0] + rsun_m * solar_e3[0], -r[1] + rsun_m * solar_e3[1],
                          -r[2] + rsun_m * solar_e3[2]};
  double a[3], b[3];
  apparent(centre, v_bary, dist_au, a);
  apparent(pole, v_bary, dist_au, b);
  // At a, north is n less its part along a, and east is n x a: the bearing
  // of b needs only the pole, not the equinox.
  const double axb[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                         a[0] * b[1] - a[1] * b[0]};
  return std::atan2(dot(n, axb), dot(n, b) - dot(n, a) * dot(a, b)) * deg_per_rad;
}

struct instant_frame {
  report_times q;
  julian_date tdb;       // the table's argument: TT in the classic model
  double pole[3];        // the celestial pole of date, GCRS
  double sun_bary_r[3];  // the Sun from the barycentre, m
  double sun_bary_v[3];  // m/s
  sundisk_options options;
};

// One viewpoint at r (m) moving at v (m/s), both relative to the Sun.  A
// viewer whose motion is not known (`moving` false) gets no aberration and
// no velocities (NaN); the almanac model, which needs the aberration, is
// refused before this.
sundisk_view view_from(const instant_frame &f, const double r[3], const double v[3],
                       bool moving = true, double *longitude = nullptr) {
  const double rsun_m = f.options.rsun_km * 1000.0;
  const double d = norm(r);
  const double light_s = (d - rsun_m) / speed_of_light_m_s;
  // The Sun's centre as the light left it: the viewer relative to it.
  const double retarded[3] = {r[0] + f.sun_bary_v[0] * light_s, r[1] + f.sun_bary_v[1] * light_s,
                              r[2] + f.sun_bary_v[2] * light_s};
  double v_bary[3] = {0, 0, 0};
  if (moving)
    for (int k = 0; k < 3; ++k) v_bary[k] = v[k] + f.sun_bary_v[k];

  sundisk_view view{};
  if (f.options.model == SUNDISK_MODEL_CLASSIC) {
    view = sun_disk_centre(r, v, f.q.carr0, f.q.meridian, longitude);
  } else {
    // TDB days since J2000, less the light time: whole days kept apart.
    const double meridian =
        iau_meridian_rad(f.tdb.whole - j2000_jd, f.tdb.fraction - light_s / seconds_per_day);
    view = sun_disk_centre(retarded, v, f.q.carr0, meridian);
    if (f.options.model == SUNDISK_MODEL_ALMANAC) {
      // The disk centre is where the aberrated direction to the Sun meets
      // it; the velocities stay resolved along the light's path.
      const double n = norm(retarded);
      const double to_sun[3] = {-retarded[0], -retarded[1], -retarded[2]};
      double u[3];
      apparent(to_sun, v_bary, n / metres_per_au, u);
      const double seen[3] = {-u[0] * n, -u[1] * n, -u[2] * n};
      const sundisk_view aberrated = sun_disk_centre(seen, v, f.q.carr0, meridian);
      view.l0_deg = aberrated.l0_deg;
      view.b0_deg = aberrated.b0_deg;
      view.carrington = aberrated.carrington;
    }
    // The distance is the Sun's now, as in the classic model.
    view.dist_au = d / metres_per_au;
  }
  view.p_deg = position_angle_deg(retarded, v_bary, rsun_m, f.pole);
  view.radius_arcsec = std::asin(rsun_m / d) * arcsec_per_rad;
  view.light_time_s = light_s;
  if (!moving) view.vr_m_s = view.vn_m_s = view.vw_m_s = std::nan("");
  return view;
}

}  // namespace

sundisk_options resolved(const sundisk_options *options) {
  sundisk_options o{SUNDISK_MODEL_CLASSIC, nominal_rsun_km};
  if (options) {
    o.model = options->model;
    if (options->rsun_km > 0) o.rsun_km = options->rsun_km;
    o.eop = options->eop;
  }
  return o;
}

bool model_from_name(std::string_view name, int &model) {
  constexpr std::pair<std::string_view, int> names[] = {{"classic", SUNDISK_MODEL_CLASSIC},
                                                        {"iau", SUNDISK_MODEL_IAU},
                                                        {"almanac", SUNDISK_MODEL_ALMANAC}};
  return value_of_name(names, name, model);
}

const char *model_name(int model) {
  switch (model) {
    case SUNDISK_MODEL_CLASSIC:
      return "classic";
    case SUNDISK_MODEL_IAU:
      return "iau";
    case SUNDISK_MODEL_ALMANAC:
      return "almanac";
    default:
      return nullptr;
  }
}

bool check_site(const sundisk_site &site, std::string &reason) {
  const struct {
    const char *name;
    double value, low, high;
    const char *unit;
  } checks[] = {
      {"longitude", site.lon_deg, -SUNDISK_SITE_LON_MAX_DEG, SUNDISK_SITE_LON_MAX_DEG, " degrees"},
      {"latitude", site.lat_deg, -SUNDISK_SITE_LAT_MAX_DEG, SUNDISK_SITE_LAT_MAX_DEG, " degrees"},
      {"altitude", site.alt_m, SUNDISK_SITE_ALT_MIN_M, SUNDISK_SITE_ALT_MAX_M, " m"},
  };
  for (const auto &c : checks) {
    if (c.value >= c.low && c.value <= c.high) continue;
    char text[160];
    if (std::isfinite(c.value))
      std::snprintf(text, sizeof text, "%s %.17g is outside %g to %g%s", c.name, c.value, c.low,
                    c.high, c.unit);
    else
      std::snprintf(text, sizeof text, "%s %g is not a number", c.name, c.value);
    reason = text;
    return false;
  }
  return true;
}

namespace {

// What both viewpoints share at epoch time t, and the Earth's centre
// relative to the Sun (m, m/s).
int frame_at(ephemeris::source &table, double t, const sundisk_options &options, instant_frame &f,
             double centre[6], std::string &message) {
  if (!model_name(options.model)) {
    message = "unknown model " + std::to_string(options.model);
    return SUNDISK_BAD_OPTION;
  }
  if (!(options.rsun_km > 0 && std::isfinite(options.rsun_km))) {
    char text[96];
    std::snprintf(text, sizeof text, "the solar radius %g km is not positive", options.rsun_km);
    message = text;
    return SUNDISK_BAD_OPTION;
  }
  if (!std::isfinite(t)) {
    message = "the instant is not finite";
    return SUNDISK_BAD_TIME;
  }
  f.q = times_of(t);
  f.options = options;
  ephemeris::solar_states states;
  if (options.model == SUNDISK_MODEL_CLASSIC) {
    // The historical argument: TT as one double, read as the table's TDB.
    f.tdb = {f.q.jd_tt, 0.0};
    if (const int status = table.solar_states_at(f.q.jd_tt, states, message)) return status;
  } else {
    f.tdb = tdb_of(f.q.tt);
    if (const int status = table.solar_states_at(f.tdb.whole, f.tdb.fraction, states, message))
      return status;
  }
  for (int k = 0; k < 3; ++k) {
    centre[k] = states.earth_from_sun[k] * metres_per_au;
    centre[k + 3] = states.earth_from_sun[k + 3] * mps_per_au_per_day;
    f.sun_bary_r[k] = states.sun_from_barycentre[k] * metres_per_au;
    f.sun_bary_v[k] = states.sun_from_barycentre[k + 3] * mps_per_au_per_day;
  }
  pole_of_date(options.model == SUNDISK_MODEL_CLASSIC ? f.q.jd_tt - j2000_jd
                                                      : (f.q.tt.whole - j2000_jd) + f.q.tt.fraction,
               states, f.pole);
  return SUNDISK_OK;
}

// The viewer's Stonyhurst longitude: the angle about the Sun's axis from
// the Earth's centre (at c) to the viewer (at r), both now, in
// (-180, 180] degrees.
double stonyhurst_deg(const double r[3], const double c[3]) {
  // One arctangent of the angle between the two projections on the Sun's
  // equator.
  const double ax = dot(solar_e1, r), ay = dot(solar_e2, r);
  const double bx = dot(solar_e1, c), by = dot(solar_e2, c);
  const double h = std::atan2(bx * ay - by * ax, ax * bx + ay * by) * deg_per_rad;
  return h <= -180 ? h + 360 : h;
}

}  // namespace

int observe_earth(ephemeris::source &table, double t, const sundisk_options &options,
                  sundisk_view &earth, std::string &message) {
  earth = sundisk_view{};
  instant_frame f;
  double centre[6];
  if (const int status = frame_at(table, t, options, f, centre, message)) return status;
  earth = view_from(f, centre, centre + 3);
  return SUNDISK_OK;
}

int observe(ephemeris::source &table, double t, const sundisk_site &site,
            const sundisk_options &options, observation &out, std::string &message,
            observer_where *where) {
  out = observation{};
  if (!check_site(site, message)) return SUNDISK_BAD_SITE;
  instant_frame f;
  double centre[6];
  if (const int status = frame_at(table, t, options, f, centre, message)) return status;

  double itrs[3];
  // The rigid Earth of the classic model has no pole to move.
  earth_orientation eo;
  const bool oriented = options.eop && options.model != SUNDISK_MODEL_CLASSIC;
  if (oriented)
    if (const int status = eop::orientation_at(*options.eop, t, eo, message)) return status;
  const site_vectors s = options.model == SUNDISK_MODEL_CLASSIC
                             ? rigid_earth_site(t, site.lat_deg * rad_per_deg,
                                                site.lon_deg * rad_per_deg, site.alt_m, itrs)
                             : wgs84_site(t, site, itrs, oriented ? &eo : nullptr);
  double at_site[6];
  for (int k = 0; k < 3; ++k) {
    at_site[k] = centre[k] + s.pos[k];
    at_site[k + 3] = centre[k + 3] + s.vel[k];
  }
  // The classic model's views are geometric: their longitudes about the
  // Sun's axis give the Stonyhurst longitude without another arctangent.
  double earth_lambda = 0, site_lambda = 0;
  double *lambda = options.model == SUNDISK_MODEL_CLASSIC ? &earth_lambda : nullptr;
  observation o{view_from(f, centre, centre + 3, true, lambda),
                view_from(f, at_site, at_site + 3, true, lambda ? &site_lambda : nullptr)};
  if (lambda) {
    double h = (site_lambda - earth_lambda) * deg_per_rad;
    if (h > 180) h -= 360;
    if (h <= -180) h += 360;
    o.site.hgln_deg = h;
  } else {
    o.site.hgln_deg = stonyhurst_deg(at_site, centre);
  }
  if (where) {
    for (int k = 0; k < 6; ++k) {
      where->at[k] = at_site[k];
      where->earth[k] = centre[k];
    }
    where->moving = true;
  }
  o.site.itrs_x_m = itrs[0];
  o.site.itrs_y_m = itrs[1];
  o.site.itrs_z_m = itrs[2];
  if (!finite(o.earth) || !finite(o.site)) {
    char text[160];
    std::snprintf(text, sizeof text, "no finite view from lon %g lat %g alt %g", site.lon_deg,
                  site.lat_deg, site.alt_m);
    message = text;
    return SUNDISK_BAD_SITE;
  }
  out = o;
  return SUNDISK_OK;
}

int observe_from(ephemeris::source &table, double t, const vantage &observer,
                 const sundisk_options &options, sundisk_view &out, std::string &message) {
  return observe_from(table, t, observer, options, out, nullptr, message);
}

int observe_from(ephemeris::source &table, double t, const vantage &observer,
                 const sundisk_options &options, sundisk_view &out, observer_where *where,
                 std::string &message, sundisk_view *earth) {
  out = sundisk_view{};
  if (where) *where = observer_where{};
  if (earth) *earth = sundisk_view{};
  if (observer.what == vantage::kind::site) {
    observation both;
    const int status = observe(table, t, observer.site, options, both, message, where);
    if (status == SUNDISK_OK) {
      out = both.site;
      if (earth) *earth = both.earth;
    }
    return status;
  }
  const bool moving = observer.what != vantage::kind::state || observer.has_velocity;
  if (!moving && options.model == SUNDISK_MODEL_ALMANAC) {
    message = "the almanac model aberrates by the viewer's velocity, which is not given";
    return SUNDISK_BAD_OPTION;
  }
  instant_frame f;
  double centre[6];
  if (const int status = frame_at(table, t, options, f, centre, message)) return status;
  double at[6] = {centre[0], centre[1], centre[2], centre[3], centre[4], centre[5]};
  switch (observer.what) {
    case vantage::kind::earth_centre:
    case vantage::kind::site:
      break;
    case vantage::kind::body: {
      if (observer.body < SUNDISK_MERCURY || observer.body > SUNDISK_EARTH_MOON_BARYCENTRE ||
          observer.body == SUNDISK_SUN) {
        message = "body " + std::to_string(observer.body) +
                  " is no observer (1 to 10, 12 or 13 of enum sundisk_body)";
        return SUNDISK_UNKNOWN_BODY;
      }
      // The Earth's centre as the solar states have it, to the bit.
      if (observer.body == SUNDISK_EARTH) break;
      double au[6];
      // One double: a body's state moves by at most a metre in its step.
      if (const int status = table.state(observer.body, SUNDISK_SUN, false,
                                         f.tdb.whole + f.tdb.fraction, au, message))
        return status;
      for (int k = 0; k < 3; ++k) {
        at[k] = au[k] * metres_per_au;
        at[k + 3] = au[k + 3] * mps_per_au_per_day;
      }
      break;
    }
    case vantage::kind::state: {
      if (observer.barycentric && observer.frame != SUNDISK_FRAME_ICRF) {
        message = "only an icrf state may be given from the barycentre";
        return SUNDISK_BAD_OPTION;
      }
      frame_state in, icrf;
      for (int k = 0; k < 3; ++k) {
        in.pos[k] = observer.state[k];
        in.vel[k] = observer.state[k + 3];
      }
      if (observer.frame == SUNDISK_FRAME_ICRF) {
        if (const int status = check_state(observer.frame, observer.frame, in, moving, message))
          return status;
        icrf = in;
      } else {
        frame_epoch epoch{t,
                          {centre[0], centre[1], centre[2]},
                          {centre[3], centre[4], centre[5]},
                          options.model,
                          options.rsun_km,
                          0};
        if (const int status =
                convert_state(observer.frame, SUNDISK_FRAME_ICRF, in, moving, epoch, icrf, message))
          return status;
      }
      for (int k = 0; k < 3; ++k) {
        at[k] = icrf.pos[k] * 1000.0;
        at[k + 3] = moving ? icrf.vel[k] * 1000.0 : 0.0;
      }
      if (observer.barycentric)
        for (int k = 0; k < 3; ++k) {
          at[k] -= f.sun_bary_r[k];
          at[k + 3] -= f.sun_bary_v[k];
        }
      break;
    }
  }
  // Inside the Sun no view means anything.
  if (!(norm(at) > f.options.rsun_km * 1000.0)) {
    char text[128];
    std::snprintf(text, sizeof text, "the viewer is %g km from the Sun's centre, inside the Sun",
                  norm(at) / 1000.0);
    message = text;
    return SUNDISK_BAD_SITE;
  }
  if (where) {
    for (int k = 0; k < 6; ++k) {
      where->at[k] = at[k];
      where->earth[k] = centre[k];
    }
    if (!moving) where->at[3] = where->at[4] = where->at[5] = std::nan("");
    where->moving = moving;
  }
  sundisk_view v = view_from(f, at, at + 3, moving);
  v.hgln_deg = observer.what == vantage::kind::earth_centre ? 0 : stonyhurst_deg(at, centre);
  // No Earth-fixed position off the Earth.
  const bool on_earth = observer.what == vantage::kind::earth_centre ||
                        (observer.what == vantage::kind::body && observer.body == SUNDISK_EARTH);
  if (!on_earth) v.itrs_x_m = v.itrs_y_m = v.itrs_z_m = std::nan("");
  sundisk_view check = v;
  if (!moving) check.vr_m_s = check.vn_m_s = check.vw_m_s = 0;
  if (!on_earth) check.itrs_x_m = check.itrs_y_m = check.itrs_z_m = 0;
  if (!finite(check)) {
    message = "no finite view from the viewer's state";
    if (where) *where = observer_where{};
    return SUNDISK_BAD_SITE;
  }
  out = v;
  if (earth) *earth = view_from(f, centre, centre + 3);
  return SUNDISK_OK;
}

}  // namespace sundisk
