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
// for: SUNDISK_OK, else SUNDISK_UNKNOWN_BODY with the message.  The centre
// of the angles is not used.
int valid_pair(int target, int centre, std::string &message);

// A Julian date as whole days and fraction, both with its sign: the split
// handed to the evaluation.  A whole part of 0 is what the historical
// functions take for an opening request.
struct date_parts {
  double whole, fraction;
};
inline date_parts parts_of(double jd) { return {std::trunc(jd), std::fmod(jd, 1.0)}; }

// The state of a valid pair of unequal numbers at the date jed0 + jed1,
// written to `out` on success only; a sundisk_status with the message.
int pair_state(table &t, int target, int centre, bool km, double jed0, double jed1, double out[6],
               std::string &message);

}  // namespace sundisk::ephemeris

#endif  // SUNDISK_EPHEMERIS_BODIES_H
