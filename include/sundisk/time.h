/* Time conversion: date-time texts, zones, time scales and leap seconds.
 *
 * Every instant crosses this interface as an epoch time: a double holding
 * seconds on the TAI scale since 1977.01.01_00:00:00 TAI (Julian date
 * 2443144.5).  The historical functions (sscan_time, sprint_time,
 * utc_adjustment, tai_adjustment) are not reentrant: they share one
 * broken-down record inside the library.  zone_adjustment and the sundisk_*
 * functions share nothing and may be called from any thread.
 *
 * Calendar: Julian before 1582.10.15, Gregorian from then on; years are
 * numbered astronomically (year 0 precedes year 1) and run from -999999 to
 * 999999.  Civil zones follow UTC with the leap seconds of 1960.01.01 to
 * 2017.01.01; "TAI", "TDT"/"TT" (TAI + 32.184 s) and "GPS" (TAI - 19 s) are
 * uniform scales.
 */
#ifndef SUNDISK_TIME_H
#define SUNDISK_TIME_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Parsing ---------------------------------------------------------- */

/* sscan_time: read a date-time text into an epoch time.
 *
 * Given:
 *   text   NUL-terminated, at most 255 characters, any case; not changed.
 *          Notations (the zone is optional in each):
 *            compact   Y.M.D with D a decimal day, no '_'  '2010.01.01.5'
 *                      (zone UTC)
 *            field     Y.M.D_h:m[:s][_ZONE]  "1999.12.31_17:21:13.2386_UT"
 *                      Y.M.D.F[_ZONE], F the digits of the day's fraction
 *                      (zone UTC when none is given)
 *            JD        JD_J[_ZONE]           'JD_2451545.0'   (zone TDT)
 *            MJD       MJD_J[_ZONE]          'MJD_51544.5_UT' (zone TDT)
 *          M may be a number, a month name (first three letters count) or
 *          a Roman numeral I..XII; a field-notation year of exactly two
 *          characters is 1910..2009; ZONE is at most 7 characters.
 *
 * Returned (function value):
 *          the epoch time, seconds.  A text that cannot be read gives the
 *          sentinel -211087684800 (Julian date 0 on the TAI scale).  An
 *          unreadable field of the field notation gives the instant
 *          -4712.01.01_12:00:00 on the named zone's clock, which is the
 *          sentinel for zones of offset 0.  Every failure dates from year
 *          -4712.
 *
 * Notes:
 *   1) Fields are not limited to their ranges: a month outside 1..12 moves
 *      the year, and days, hours, minutes and seconds add up, counted from
 *      the first day of the month named, in its calendar (Julian before
 *      October 1582, Gregorian after it; in October 1582 a reading before
 *      the 15th is a Julian date, from the 15th on a Gregorian one).
 *   2) Seconds of 60 or more name the inserted second before a leap step.
 *   3) Texts over 255 characters, zones over 7 characters, readings that
 *      are not finite and readings outside the years -999999 .. 999999 are
 *      failures (the sentinel).
 *   4) Names no rule knows are civil zones of offset 0 (UTC).
 */
double sscan_time(const char *text);

/* ---- Formatting ------------------------------------------------------- */

/* sprint_time: write an epoch time as a date-time text on a zone's clock.
 *
 * Given:
 *   zone       writable NUL-terminated zone or scale name; upper-cased in
 *              place, and printed so.
 *   precision  > 0: seconds with that many decimals, zero-filled to
 *              precision + 3 characters ('05.250' for 3);
 *              0: whole seconds (exact halves to even: 00.5 s prints as
 *              00, 01.5 s as 02, 59.5 s as 00 of the next minute);
 *              < 0: no seconds, rounded to the nearest minute (30 s and
 *              more round up).
 *   t          epoch time, seconds.
 *
 * Returned:
 *   out        'YYYY.MM.DD_hh:mm:ss.sss_ZONE' (no ':ss' when precision < 0),
 *              NUL-terminated; the year has at least four places, a minus
 *              sign included.  The longest text, NUL included, is
 *              25 + precision + the zone's length bytes for precision > 0,
 *              24 + the zone's length for 0 and 21 + it below 0: 41 bytes
 *              for precision 9 and a 7-character zone.
 *
 * Notes:
 *   1) The time is rounded to the precision first and split into fields
 *      second, so the carry reaches the minute, the day and the year and
 *      every text names a time that exists: 23:59:59.7 prints at
 *      precision 0 as 00:00:00 of the next day, and a rounding past
 *      1582.10.04_23:59 gives 1582.10.15_00:00.  Seconds of 60 appear only
 *      inside an inserted leap second (60 up to 61, to its end); a time in
 *      it that rounds to its end prints as 00 of the next minute.
 *   2) The seconds are the correctly rounded seconds of the clock reading
 *      t + utc_adjustment(zone, t), a double.
 *   3) An epoch time whose date on that clock lies outside the years
 *      -999999 .. 999999 (after the rounding), or is not finite, is written
 *      as -4712.01.01_12:00:00, so that callers reject it as they reject
 *      the sentinel.
 *   4) The library's record keeps the clock's date and time unrounded
 *      (for precision < 0: the rounded date and minute, with the seconds
 *      the rounding left, negative when it rounded up).
 */
void sprint_time(char *out, char *zone, int precision, double t);

/* ---- Zones and time scales -------------------------------------------- */

/* zone_adjustment: offset of a civil zone from UTC.
 *
 * Given:
 *   zone   NUL-terminated name, compared as passed (upper-case it first).
 *
 * Returned (function value):
 *          seconds to add to a UTC reading to get the zone's, east positive:
 *          numeric names as hhmm ('+0530' 19800, '5' 300, at most five
 *          characters read, sign included); one letter as the military
 *          zones (A..I +1..+9 h, J +9 h, K..M +10..+12 h, N..Y -1..-12 h,
 *          Z 0); the names PST, YDT, MST, PDT, CST, MDT, EST, CDT, AST,
 *          EDT, ADT, GMT, WET, CET, BST, EET, SST, WST, JST, JDT, NZST,
 *          HST, BDT, YST, HDT, NZDT; 0 for every other name.
 */
double zone_adjustment(const char *zone);

/* utc_adjustment: from an epoch time to the clock of a zone or scale.
 *
 * Given:
 *   zone   writable NUL-terminated name; upper-cased in place.
 *   t      epoch time, seconds.
 *
 * Returned (function value):
 *          seconds to add to t to get the clock seconds of that zone or
 *          scale (every day 86400 s): 0 for TAI, 32.184 for TDT and TT,
 *          -19 for GPS, otherwise the zone's offset less the leap steps
 *          reached at t.
 *
 * Notes:
 *   1) Inside an inserted second the clock repeats the second before it;
 *      the library's record then marks the leap second, which sprint_time
 *      shows as 60.
 */
double utc_adjustment(char *zone, double t);

/* tai_adjustment: from the clock of a zone or scale back to an epoch time.
 *
 * Given:
 *   zone           writable NUL-terminated name; upper-cased in place.
 *   clock_seconds  seconds since 1977.01.01_00:00:00 on that clock.
 *
 * Returned (function value):
 *          seconds to subtract from clock_seconds to get the epoch time:
 *          0 for TAI, 32.184 for TDT and TT, -19 for GPS, otherwise the
 *          zone's offset less the leap steps the UTC reading has reached.
 *
 * Notes:
 *   1) A civil reading marked as inside a leap second (by the last
 *      sscan_time with seconds of 60 or more, or utc_adjustment) counts
 *      one step fewer, so it names the inserted second.
 */
double tai_adjustment(char *zone, double clock_seconds);

/* ---- Reentrant functions ---------------------------------------------- */

/* What sundisk_parse_time and sundisk_parse_time_reason return. */
enum sundisk_time_status {
  SUNDISK_TIME_OK = 0,           /* a date, its zone known */
  SUNDISK_TIME_NOT_A_DATE = 1,   /* no notation reads the text, or a field is out of range */
  SUNDISK_TIME_NULL = 2,         /* text or t is null */
  SUNDISK_TIME_UNKNOWN_ZONE = 3  /* a date whose zone no rule knows: read as UTC */
};

/* sundisk_parse_time: read a date-time text into an epoch time; shares
 * nothing between calls.
 *
 * Given:
 *   text   NUL-terminated; any notation sscan_time reads; not changed.
 *
 * Returned:
 *   t      the epoch time, seconds; the sentinel -211087684800 when the
 *          text is not a date or text is null.
 *
 * Returned (function value):
 *          0: t holds the instant the text names, the value sscan_time
 *          returns; 1: the text is not a date (every reading on which
 *          sscan_time fails and returns a value of year -4712: the
 *          sentinel, or for a failed field the sentinel's date in the
 *          named zone); 2: text or t is null.
 *
 * Notes:
 *   1) Reads exactly as sscan_time does, but writes no shared record and
 *      is thread-safe.  A good reading of a date in year -4712 (such as
 *      'JD_0_TAI') is a date: it returns 0.
 */
enum sundisk_time_status sundisk_parse_time(const char *text, double *t);

/* sundisk_parse_time_reason: sundisk_parse_time that says why a text is
 * not a date.
 *
 * Given:
 *   text     as for sundisk_parse_time
 *   size     bytes of message, NUL included
 *
 * Returned:
 *   t        as for sundisk_parse_time
 *   message  "" for a date; otherwise the reason, naming the text:
 *            "cannot read '...' as a date", "unknown zone 'Z' in '...'"
 *            (cut to fit)
 *
 * Returned (function value):
 *            as for sundisk_parse_time.
 */
enum sundisk_time_status sundisk_parse_time_reason(const char *text, double *t, char *message,
                                                   size_t size);

/* sundisk_format_time: write an epoch time as a date-time text on a
 * zone's clock; shares nothing between calls.
 *
 * Given:
 *   size       bytes of out, NUL included.
 *   zone       NUL-terminated zone or scale name, any case; not written
 *              (the text carries it in upper case).
 *   precision  as for sprint_time.
 *   t          epoch time, seconds.
 *
 * Returned:
 *   out        the text sprint_time writes; "" when it does not fit.
 *
 * Returned (function value):
 *          0: written; 1: t is not finite or its date lies outside the
 *          years -999999 .. 999999 (out holds -4712.01.01_12:00..., as
 *          sprint_time writes it); 2: size is too small for the text, or
 *          out or zone is null (out, if any room, holds "").
 *
 * Notes:
 *   1) Writes exactly what sprint_time writes for the zone, but writes no
 *      shared record and is thread-safe.  A size of sprint_time's longest
 *      text always suffices.
 */
int sundisk_format_time(char *out, size_t size, const char *zone, int precision, double t);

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

#endif /* SUNDISK_TIME_H */
