/* Time conversion: date-time texts, zones, time scales and leap seconds.
 *
 * Every instant crosses this interface as an epoch time: a double holding
 * seconds on the TAI scale since 1977.01.01_00:00:00 TAI (Julian date
 * 2443144.5).  None of these functions is reentrant: they share one
 * broken-down record inside the library.
 */
#ifndef SUNDISK_TIME_UTIL_H
#define SUNDISK_TIME_UTIL_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Parsing ---------------------------------------------------------- */

/* TODO(time): document notations and the sentinel. */
double sscan_time(const char *text);

/* ---- Formatting ------------------------------------------------------- */

/* TODO(time): document precisions and the longest text written. */
void sprint_time(char *out, char *zone, int precision, double t);

/* ---- Zones and time scales -------------------------------------------- */

double zone_adjustment(const char *zone);
double utc_adjustment(char *zone, double t);
double tai_adjustment(char *zone, double clock_seconds);

#ifdef __cplusplus
} /* extern "C" */

namespace sundisk {
// Julian date of the epoch 1977.01.01_00:00:00 TAI.
inline constexpr double epoch_jd = 2443144.5;
// TT − TAI, seconds (IAU definition of terrestrial time).
inline constexpr double tt_minus_tai_s = 32.184;
inline constexpr double seconds_per_day = 86400.0;
}  // namespace sundisk
#endif

#endif /* SUNDISK_TIME_UTIL_H */
