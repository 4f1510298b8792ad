// The analytic Earth of ERFA (eraEpv00) in place of a table: the Earth,
// the Sun and the solar-system barycentre, for dates no table covers.
#ifndef SUNDISK_EPHEMERIS_BUILTIN_H
#define SUNDISK_EPHEMERIS_BUILTIN_H

#include <string>

namespace sundisk::ephemeris {

// The path that names it.
inline constexpr const char *builtin_path = "builtin";
// Julian dates it answers: 1600.01.01 to 2500.01.01.  eraEpv00 is fitted to
// 1900-2100 (4.6 km rms); beyond, its error grows slowly, and beyond these
// years a table of a real ephemeris is the only sound source.
inline constexpr double builtin_first_jd = 2305447.5;
inline constexpr double builtin_last_jd = 2634166.5;

// State of target relative to centre (bodies 3, 11, 12 only) at Julian
// date jd (TDB), as a table's state gives it; false with the message.
bool builtin_state(int target, int centre, bool km, double jd, double out[6], std::string &message);

// The Earth relative to the Sun and the Sun relative to the barycentre (au,
// au/day) at Julian date jd, from one evaluation; false with the message.
bool builtin_solar_states(double jd, double earth_from_sun[6], double sun_from_barycentre[6],
                          std::string &message);

}  // namespace sundisk::ephemeris

#endif  // SUNDISK_EPHEMERIS_BUILTIN_H
