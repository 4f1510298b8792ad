// Body pairs: which series a pair needs, the bodies the table does not
// hold (the Earth, the barycentric Moon, the solar-system barycentre) and
// the difference of target and centre.
#include "ephemeris/bodies.h"

#include <sundisk/common.h>
#include <sundisk/ephemeris.h>

#include <array>
#include <cmath>

#include "ephemeris/message.h"

namespace sundisk::ephemeris {

namespace {

constexpr int first_body = SUNDISK_MERCURY;
constexpr int last_number = SUNDISK_LIBRATIONS;

// Planets have their series in the order of their numbers.
static_assert(index(series::mercury) == SUNDISK_MERCURY - 1 &&
              index(series::venus) == SUNDISK_VENUS - 1 &&
              index(series::mars) == SUNDISK_MARS - 1 && index(series::pluto) == SUNDISK_PLUTO - 1);

bool angles(int target) { return target == SUNDISK_NUTATIONS || target == SUNDISK_LIBRATIONS; }

// The series a body's barycentric state is made of, by body number.  The
// Sun is in every evaluation, the solar-system barycentre is the origin,
// and the angles come from an evaluation of their own.
constexpr std::array<series_set, last_number + 1> needs = [] {
  std::array<series_set, last_number + 1> n{};
  n[SUNDISK_MERCURY] = {series::mercury};
  n[SUNDISK_VENUS] = {series::venus};
  n[SUNDISK_EARTH] = {series::earth_moon_barycentre, series::geocentric_moon};
  n[SUNDISK_MARS] = {series::mars};
  n[SUNDISK_JUPITER] = {series::jupiter};
  n[SUNDISK_SATURN] = {series::saturn};
  n[SUNDISK_URANUS] = {series::uranus};
  n[SUNDISK_NEPTUNE] = {series::neptune};
  n[SUNDISK_PLUTO] = {series::pluto};
  n[SUNDISK_MOON] = {series::earth_moon_barycentre, series::geocentric_moon};
  n[SUNDISK_EARTH_MOON_BARYCENTRE] = {series::earth_moon_barycentre};
  return n;
}();

const state_vector &row(const series_states &s, series which) { return s[index(which)]; }

constexpr state_vector origin{};

// The barycentric state of a body; the Earth and the Moon derived already.
const state_vector &barycentric(int body, const series_states &s, const state_vector &earth,
                                const state_vector &moon) {
  switch (body) {
    case SUNDISK_EARTH:
      return earth;
    case SUNDISK_MOON:
      return moon;
    case SUNDISK_SUN:
      return row(s, series::sun);
    case SUNDISK_SOLAR_SYSTEM_BARYCENTRE:
      return origin;
    case SUNDISK_EARTH_MOON_BARYCENTRE:
      return row(s, series::earth_moon_barycentre);
    default:  // a planet: its series, in the order of the body numbers
      return s[body - first_body];
  }
}

// The Earth relative to the barycentre, split from the Earth-Moon
// barycentre by the table's mass ratio.
state_vector barycentric_earth(const table &t, const series_states &s) {
  const state_vector &emb = row(s, series::earth_moon_barycentre);
  const state_vector &geocentric = row(s, series::geocentric_moon);
  const double divisor = t.header().earth_moon_mass_ratio + 1;
  state_vector earth;
  for (int k = 0; k < 6; ++k) earth[k] = emb[k] - geocentric[k] / divisor;
  return earth;
}

}  // namespace

int valid_pair(int target, int centre, std::string &message) {
  if (target < first_body || target > last_number) {
    message = printed("** Error: Body number %d not within 1 to 15", target);
    return SUNDISK_UNKNOWN_BODY;
  }
  if (angles(target)) return SUNDISK_OK;
  if (centre < first_body || centre > last_number) {
    message = printed("** Error: Body number %d not within 1 to 15", centre);
    return SUNDISK_UNKNOWN_BODY;
  }
  if (angles(centre)) {
    message = printed("** Error: Centre %d is not a body (target %d)", centre, target);
    return SUNDISK_UNKNOWN_BODY;
  }
  return SUNDISK_OK;
}

int pair_state(table &t, int target, int centre, bool km, double jed0, double jed1, double out[6],
               std::string &message) {
  series_set wanted = needs[target];
  wanted.add(series::sun);
  // A centre asked with the angles is evaluated all the same, as it always
  // has been: its series take part in choosing the record.
  if (centre >= first_body && centre < SUNDISK_NUTATIONS) wanted.add(needs[centre]);
  series_states s;
  if (const int status = t.evaluate(jed0, jed1, wanted, km, s, message)) return status;

  if (angles(target)) {
    const bool nut = target == SUNDISK_NUTATIONS;
    const series which = nut ? series::nutations : series::librations;
    if (!t.holds(which)) {
      message = nut ? "***** no nutations on the ephemeris file  ******"
                    : "***** no librations on the ephemeris file  ******";
      return SUNDISK_NOT_IN_TABLE;
    }
    if (const int status = t.evaluate(jed0, jed1, {which}, km, s, message)) return status;
    // Two nutation angles and their rates, then two zeros.
    const int n = 2 * components(which);
    for (int k = 0; k < 6; ++k) out[k] = k < n ? row(s, which)[k] : 0;
    return SUNDISK_OK;
  }

  if ((target == SUNDISK_EARTH && centre == SUNDISK_MOON) ||
      (target == SUNDISK_MOON && centre == SUNDISK_EARTH)) {
    // The Earth is the origin; the Moon stays geocentric as read.
    const state_vector &moon = row(s, series::geocentric_moon);
    for (int k = 0; k < 6; ++k) out[k] = target == SUNDISK_MOON ? moon[k] - 0.0 : 0.0 - moon[k];
    return SUNDISK_OK;
  }
  state_vector earth, moon;
  if (wanted.has(series::geocentric_moon)) {
    earth = barycentric_earth(t, s);
    const state_vector &geocentric = row(s, series::geocentric_moon);
    for (int k = 0; k < 6; ++k) moon[k] = geocentric[k] + earth[k];
  }
  const state_vector &a = barycentric(target, s, earth, moon);
  const state_vector &b = barycentric(centre, s, earth, moon);
  for (int k = 0; k < 6; ++k) out[k] = a[k] - b[k];
  return SUNDISK_OK;
}

int table::state(int target, int centre, bool km, double jd, double out[6], std::string &message) {
  for (int k = 0; k < 6; ++k) out[k] = 0;
  if (const int status = valid_pair(target, centre, message)) return status;
  if (target == centre) return SUNDISK_OK;
  const date_parts d = parts_of(jd);
  if (const int status = pair_state(*this, target, centre, km, d.whole, d.fraction, out, message)) {
    for (int k = 0; k < 6; ++k) out[k] = 0;
    return status;
  }
  return SUNDISK_OK;
}

int table::solar_states_at(double jd, solar_states &out, std::string &message) {
  const date_parts d = parts_of(jd);
  return solar_states_at(d.whole, d.fraction, out, message);
}

int table::solar_states_at(double jd0, double jd1, solar_states &out, std::string &message) {
  out = solar_states{};
  series_set wanted = needs[SUNDISK_EARTH];
  wanted.add(series::sun);
  const bool nutations = holds(series::nutations);
  if (nutations) wanted.add(series::nutations);
  series_states s;
  if (const int status = evaluate(jd0, jd1, wanted, false, s, message)) return status;
  out.have_nutations = nutations;
  const state_vector earth = barycentric_earth(*this, s);
  const state_vector &sun = row(s, series::sun);
  for (int k = 0; k < 6; ++k) {
    out.earth_from_sun[k] = earth[k] - sun[k];
    out.sun_from_barycentre[k] = sun[k];
  }
  if (out.have_nutations) {
    out.dpsi = row(s, series::nutations)[0];
    out.deps = row(s, series::nutations)[1];
  }
  return SUNDISK_OK;
}

}  // namespace sundisk::ephemeris
