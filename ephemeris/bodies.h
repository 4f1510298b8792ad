// Bodies from series: the state of a target relative to a centre, the
// Earth and the barycentric Moon split from the Earth-Moon barycentre.
// Only the reader and its tests include this.
#ifndef SUNDISK_EPHEMERIS_BODIES_H
#define SUNDISK_EPHEMERIS_BODIES_H

#include <string>

#include "ephemeris/table.h"

namespace sundisk::ephemeris {

// Whether target and centre (numbers of enum sundisk_body) can be asked
// for; the message otherwise.  The centre of the angles is not used.
bool valid_pair(int target, int centre, std::string &message);

// The state of a valid pair of unequal numbers at the date jed0 + jed1,
// written to `out` on success only; false with the message on failure.
bool pair_state(table &t, int target, int centre, bool km, double jed0, double jed1, double out[6],
                std::string &message);

}  // namespace sundisk::ephemeris

#endif  // SUNDISK_EPHEMERIS_BODIES_H
