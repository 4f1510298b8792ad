/* sundisk: the whole public interface (C and C++).
 *
 *   sundisk/time.h        date-time texts, zones, time scales, leap seconds
 *   sundisk/ephemeris.h   JPL planetary ephemeris tables
 *   sundisk/solar.h       the site, the Earth's state and the solar disk centre
 *   sundisk/frames.h      the coordinate frames of solar physics, conversions
 *   sundisk/header.h      FITS headers: their instant, observer and check
 *   sundisk/trajectory.h  spacecraft trajectories (CSV, CCSDS OEM) interpolated
 *   sundisk/points.h      points on the disk: image and heliographic coordinates, rotation
 *
 * Two faces over one core: the historical functions (sscan_time, pleph,
 * gc_observer_ephem, ...) share one record and one open table and print
 * their complaints; the sundisk_* functions are reentrant, return a status
 * and a message the caller owns, and print nothing.
 */
#ifndef SUNDISK_SUNDISK_H
#define SUNDISK_SUNDISK_H

#include <sundisk/time.h>
#include <sundisk/ephemeris.h>
#include <sundisk/solar.h>
#include <sundisk/frames.h>
#include <sundisk/header.h>
#include <sundisk/trajectory.h>
#include <sundisk/points.h>

#endif /* SUNDISK_SUNDISK_H */
