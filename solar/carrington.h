// When a Carrington longitude crosses the disk centre seen from the
// Earth's centre.
#ifndef SUNDISK_SOLAR_CARRINGTON_H
#define SUNDISK_SOLAR_CARRINGTON_H

#include <sundisk/solar.h>

#include <string>

#include "ephemeris/handle.h"
#include "ephemeris/source.h"

namespace sundisk {

// The epoch time at which the Earth's centre's Carrington number reaches
// `rotation` in the given model; a sundisk_status, with the message when
// the table cannot answer there.
int carrington_time(ephemeris::source &table, double rotation, const sundisk_options &options,
                    double &t, std::string &message);

// The same on the source a handle holds, for the program.
inline int carrington_time(sundisk_table &table, double rotation, const sundisk_options &options,
                           double &t, std::string &message) {
  return carrington_time(ephemeris::core_of(table), rotation, options, t, message);
}

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_CARRINGTON_H
