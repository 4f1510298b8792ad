// When a Carrington longitude crosses the disk centre seen from the
// Earth's centre.
#ifndef SUNDISK_SOLAR_CARRINGTON_H
#define SUNDISK_SOLAR_CARRINGTON_H

#include <sundisk/solar.h>

#include <string>

namespace sundisk {

// The epoch time at which the Earth's centre's Carrington number reaches
// `rotation` in the given model; a sundisk_status, with the message when
// the table cannot answer there.
int carrington_time(sundisk_table &table, double rotation, const sundisk_options &options,
                     double &t, std::string &message);

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_CARRINGTON_H
