// Bodies from series: the state of a target relative to a centre, the
// Earth and the barycentric Moon split from the Earth-Moon barycentre.
// Only the reader and its tests include this.
#ifndef SUNDISK_EPHEMERIS_BODIES_H
#define SUNDISK_EPHEMERIS_BODIES_H

#include <cmath>
#include <string>

#include "ephemeris/table.h"

namespace sundisk::ephemeris {

// Whether target and centre (numbers of enum sundisk_body) can be asked
// for; the message otherwise.  The centre of the angles is not used.
bool valid_pair(int target, int centre, std::string &message);

// A Julian date as whole days and fraction, both with its sign: the split
// handed to the evaluation.  A whole part of 0 is what the historical
// functions take for an opening request.
struct date_parts {
  double whole, fraction;
};
inline date_parts parts_of(double jd) { return {std::trunc(jd), std::fmod(jd, 1.0)}; }

// The state of a valid pair of unequal numbers at the date jed0 + jed1,
// written to `out` on success only; false with the message on failure.
bool pair_state(table &t, int target, int centre, bool km, double jed0, double jed1, double out[6],
                std::string &message);

// What the solar geometry needs of one date, from one evaluation: the
// Earth relative to the Sun and the Sun relative to the barycentre (au,
// au/day), and the nutations in longitude and obliquity (rad) when the
// table holds them.
struct solar_states {
  state_vector earth_from_sun;
  state_vector sun_from_barycentre;
  bool have_nutations;
  double dpsi, deps;
};

// The states at Julian date jd; false with the message on failure.  The
// Earth is the same, to the bit, as state(Earth, Sun) gives it.
bool solar_states_at(table &t, double jd, solar_states &out, std::string &message);

}  // namespace sundisk::ephemeris

#endif  // SUNDISK_EPHEMERIS_BODIES_H
