#include "ephemeris/builtin.h"

#include <erfa.h>
#include <sundisk/common.h>
#include <sundisk/ephemeris.h>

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

// eraEpv00 at jd0 + jd1, within the dates it answers; a sundisk_status.
int evaluate(double jd0, double jd1, double pvh[2][3], double pvb[2][3], std::string &message) {
  const double jd = jd0 + jd1;
  if (!(jd >= builtin_first_jd && jd <= builtin_last_jd)) {
    message = printed("Requested JED not within ephemeris limits:\n%f < %f || > %f", jd,
                      builtin_first_jd, builtin_last_jd);
    return SUNDISK_OUTSIDE_TABLE;
  }
  // Split at J2000 for the best resolution eraEpv00 offers.
  eraEpv00(2451545.0, (jd0 - 2451545.0) + jd1, pvh, pvb);
  return SUNDISK_OK;
}

}  // namespace

int analytic_earth::state(int target, int centre, bool km, double jd, double out[6],
                          std::string &message) {
  for (int k = 0; k < 6; ++k) out[k] = 0;
  if (const int status = valid_pair(target, centre, message)) return status;
  if (target == centre) return SUNDISK_OK;
  double pvh[2][3], pvb[2][3];
  if (const int status = evaluate(jd, 0.0, pvh, pvb, message)) return status;
  double a[6], b[6];
  if (!barycentric(target, pvh, pvb, a) || !barycentric(centre, pvh, pvb, b)) {
    message = printed(
        "** Error: The builtin ephemeris holds the Earth (3), the Sun (11) and the "
        "solar-system barycentre (12) only, not %d",
        barycentric(target, pvh, pvb, a) ? centre : target);
    return SUNDISK_NOT_IN_TABLE;
  }
  for (int k = 0; k < 6; ++k) {
    const double unit = km ? (k < 3 ? km_per_au : km_per_au / 86400.0) : 1.0;
    out[k] = (a[k] - b[k]) * unit;
  }
  return SUNDISK_OK;
}

int analytic_earth::solar_states_at(double jd, solar_states &out, std::string &message) {
  return solar_states_at(jd, 0.0, out, message);
}

int analytic_earth::solar_states_at(double jd0, double jd1, solar_states &out,
                                    std::string &message) {
  out = solar_states{};
  double pvh[2][3], pvb[2][3];
  if (const int status = evaluate(jd0, jd1, pvh, pvb, message)) return status;
  double earth[6], sun[6];
  barycentric(SUNDISK_EARTH, pvh, pvb, earth);
  barycentric(SUNDISK_SUN, pvh, pvb, sun);
  for (int k = 0; k < 6; ++k) {
    out.earth_from_sun[k] = earth[k] - sun[k];
    out.sun_from_barycentre[k] = sun[k];
  }
  return SUNDISK_OK;
}

int analytic_earth::duplicate(std::unique_ptr<source> &out, std::string &) const {
  out = std::make_unique<analytic_earth>();
  return SUNDISK_OK;
}

}  // namespace sundisk::ephemeris
