/* sundisk: the whole public interface (C and C++).
 *
 *   time/util.h          date-time texts, zones, time scales, leap seconds
 *   ephemeris/reader.h   JPL planetary ephemeris tables
 *   driver/report.h      observer position and the Earth's heliocentric state
 */
#ifndef SUNDISK_SUNDISK_H
#define SUNDISK_SUNDISK_H

#include "time/util.h"
#include "ephemeris/reader.h"
#include "driver/report.h"

#endif /* SUNDISK_SUNDISK_H */
