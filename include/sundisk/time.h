/* Time conversion: date-time texts, zones, time scales and leap seconds.
 *
 * Every instant crosses this interface as an epoch time: a double holding
 * seconds on the TAI scale since 1977.01.01_00:00:00 TAI (Julian date
 * 2443144.5).  The historical functions (sscan_time, sprint_time,
 * utc_adjustment, tai_adjustment) are not reentrant: they share one
 * broken-down record inside the library.  zone_adjustment and the sundisk_*
 * functions share nothing and may be called from any thread.
 *
 * Calendar: Julian before 1582.10.15, Gregorian from then on (ISO 8601
 * texts excepted, read or written by sundisk_format_iso: their dates are
 * proleptic Gregorian); years are numbered astronomically (year 0 precedes
 * year 1) and run from -999999 to 999999.
 * Civil zones follow UTC with the leap seconds of 1960.01.01 to
 * 2017.01.01 (or of a newer IERS list: "Leap seconds" below), read in the
 * classic way unless a function's mode asks for the modern one ("Reading
 * modes" below); "TAI", "TDT"/"TT" (TAI + 32.184 s) and "GPS" (TAI - 19 s) are
 * uniform scales.  Regions of the system's tz database (Europe/Paris) are
 * read from its files (TZif, RFC 8536) with their POSIX rules; each region
 * is read on the first use of its name and kept.
 */
#ifndef SUNDISK_TIME_H
#define SUNDISK_TIME_H

#include <stddef.h>

#include <sundisk/common.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Parsing ---------------------------------------------------------- */

/* sscan_time: read a date-time text into an epoch time.
 *
 * Given:
 *   text   NUL-terminated, at most 255 characters, any case; not changed
 *          (null reads as the empty text).  Notations (the zone is optional
 *          in each; the zone when none is given in parentheses):
 *            compact   Y.M.D with D a decimal day, no '_'  '2010.01.01.5'
 *                      (UTC)
 *            field     Y.M.D_h:m[:s][_ZONE]  "1999.12.31_17:21:13.2386_UT"
 *                      Y.M.D.F[_ZONE], F the digits of the day's fraction,
 *                      digits only (no sign, no white space) (UTC)
 *            JD        JD_J[_ZONE]           'JD_2451545.0'   (TDT)
 *            MJD       MJD_J[_ZONE]          'MJD_51544.5_UT' (TDT)
 *            ISO 8601  '2024-04-08T18:17:05.25Z', '2024-04-08 18:17',
 *                      '2024-04-08' (00:00), '2024-099T18:17' (ordinal),
 *                      '20240408T181705', '20240408 181705',
 *                      '2024-04-08T18:17+02:00',
 *                      '2024-04-08T18:17_TAI', '2024-04-08T18:17:05(TAI)'
 *                      (UTC); Note 4
 *            now       'now': the system clock's instant, UTC with the
 *                      leap seconds
 *          M may be a number, a month name (at least its first three
 *          letters: 'SEP', 'SEPT', 'SEPTEMBER') or a Roman numeral I..XII;
 *          a field-notation year of exactly two characters is 1910..2009;
 *          ZONE: Note 5.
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
 *   1) In the compact, field, JD and MJD notations fields are not limited
 *      to their ranges: a month outside 1..12 moves the year, and days,
 *      hours, minutes and seconds add up, counted from the first day of
 *      the month named, in its calendar (Julian before October 1582,
 *      Gregorian after it; in October 1582 a reading before the 15th is a
 *      Julian date, from the 15th on a Gregorian one).
 *   2) Seconds of 60 or more name the inserted second only in a minute
 *      that holds one, the last minute (on the reading's clock) of a UTC
 *      day that ends with a leap step: 2016.12.31_23:59:60.5_UTC and
 *      2017.01.01_00:59:60_+01 lie inside it.  Elsewhere they carry like
 *      every other field: 12:00:75 is 12:01:15, 2010.12.31_23:59:60 is
 *      2011.01.01_00:00:00.
 *   3) The whole text must be read.  Characters after a number or a name
 *      ('2024.04.08xyz', '2024.04.08_6:17pm'), a time after a compact date
 *      ('2024.04.08T18:17:00Z', '2024.04.08.18:17'), a '_' field after
 *      the zone or after a day fraction's zone, a fifth date part and a
 *      fourth clock part make a failure.  White space before a number and
 *      runs of separators ('2010.01.01__12:00', '2010..01.01') still read.
 *   4) ISO 8601: a year of four digits, or more after a sign
 *      (+10000-01-01); the time after 'T' (any case) or one space, in the
 *      form of the date (extended 18:17:05 with '-' and ':', basic 181705
 *      without); seconds' fractions of any length after '.' or ','.  The
 *      calendar is the proleptic Gregorian one, before 1582 too
 *      ('1582-10-10' is the Julian 1582.09.30).  Every field lies in its
 *      range: month 1..12, day within its month, ordinal day within its
 *      year, hour 0..23 or 24:00:00 (the end of the day), minute 0..59,
 *      second 0..59, or 60 inside an inserted leap second (Note 2).  A
 *      zone designator (Z, +hh, +hhmm, +hh:mm, or with '-') follows the
 *      time directly; or a zone ends the text as _ZONE or (ZONE); not
 *      both.
 *   5) Zones: "TAI", "TDT" or "TT" and "GPS" are scales.  Every other name
 *      is a civil zone: a numeric zone, a military letter or a named zone
 *      as zone_adjustment reads them, with letters in any case; or a
 *      region of the system's tz database, a name with a '/' in any case
 *      ('Europe/Paris', 'america/los_angeles'), whose offset at that date
 *      includes its summer time.  Region names may be as long as the text;
 *      other zone names have at most 7 characters.  In a region, a local
 *      time skipped when summer time begins reads with the offset before
 *      the change (2024.03.31_02:30_Europe/Paris is 03:30 CEST), one that
 *      occurs twice when it ends as the first, summer-time one.  Regions
 *      are read from the database's files ($TZDIR, else
 *      /usr/share/zoneinfo); after a file's last transition its rule
 *      (summer time included) holds, before its first its local mean
 *      time.  A file that is no regular file (a folder, a FIFO), is larger
 *      than 1 MiB, or is not TZif data of version 2 or later as RFC 8536
 *      has it (offsets of -89999 .. 93599 s, counts that fit the file,
 *      transitions ascending, a footer that is a POSIX TZ rule, RFC 8536's
 *      transition times of -167 .. 167 h included) or counts leap seconds
 *      (the right/ files) names no region; sundisk_parse_time_reason says
 *      why.  Files are opened without waiting and read once.
 *   6) Names no rule knows are civil zones of offset 0 (UTC);
 *      sundisk_parse_time reports them with a status of their own.  A
 *      one-character zone is a military letter or unknown: '~' and '1a'
 *      are no zones.
 *   7) Texts over 255 characters, zones over 7 characters (regions
 *      excepted), readings that are not finite and readings outside the
 *      years -999999 .. 999999 are failures (the sentinel).
 */
double sscan_time(const char *text) SUNDISK_NOEXCEPT;

/* ---- Formatting ------------------------------------------------------- */

/* sprint_time: write an epoch time as a date-time text on a zone's clock.
 *
 * Given:
 *   zone       writable NUL-terminated zone or scale name, as sscan_time
 *              reads it (a region's name prints the region's local time,
 *              summer time included); upper-cased in place, and printed
 *              so.  Null is the empty name: UTC's clock, the text ending
 *              in '_' (the shortest text).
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
void sprint_time(char *out, char *zone, int precision, double t) SUNDISK_NOEXCEPT;

/* ---- Zones and time scales -------------------------------------------- */

/* zone_adjustment: offset of a civil zone from UTC.
 *
 * Given:
 *   zone   NUL-terminated name, compared as passed (upper-case it first);
 *          null gives 0.
 *
 * Returned (function value):
 *          seconds to add to a UTC reading to get the zone's, east positive.
 *          The first rule that applies:
 *          numeric, after white space: a sign (optional), then one or two
 *            digits of hours ('+2' 7200, '-08' -28800), three or four
 *            digits as hhmm ('+0530' 19800, '-0800') or hh:mm ('+05:30'),
 *            minutes 0..59, nothing after them;
 *          one letter A..Z, upper case: the military zones (A..I
 *            +1..+9 h, J +9 h, K..M +10..+12 h, N..Y -1..-12 h, Z 0);
 *            any other one character ('a', '~') is unknown, 0;
 *          a name, in hours: PST -8, YDT -8, MST -7, PDT -7, CST -6,
 *            MDT -6, EST -5, CDT -5, AST -4, EDT -4, ADT -3, GMT 0, WET 0,
 *            CET +1, BST +1, EET +2, SST +8, WST +8, JST +9, JDT +10,
 *            NZST +12, HST -10, BDT -10, YST -9, HDT -9, NZDT +13 (the
 *            historical list, offsets as they were); UT 0, UTC 0,
 *            WEST +1, CEST +2, EEST +3, MSK +3, AKST -9, AKDT -8,
 *            NST -3:30, NDT -2:30, AWST +8, ACST +9:30, ACDT +10:30,
 *            AEST +10, AEDT +11, WAT +1, CAT +2, SAST +2, EAT +3, PKT +5,
 *            WIB +7, WITA +8, WIT +9, SGT +8, HKT +8, KST +9;
 *          0 for every other name: unknown ones, numbers in no form above
 *            ('0099', '123456', '+1200X'), and regions (Europe/Paris),
 *            whose offset depends on the date.
 *
 * Notes:
 *   1) Abbreviations that name several zones, such as IST (India, Ireland,
 *      Israel), GST or PHT, are left out; use a numeric zone or a region.
 */
double zone_adjustment(const char *zone) SUNDISK_NOEXCEPT;

/* utc_adjustment: from an epoch time to the clock of a zone or scale.
 *
 * Given:
 *   zone   writable NUL-terminated name; upper-cased in place; null is the
 *          empty name (UTC's clock).
 *   t      epoch time, seconds.
 *
 * Returned (function value):
 *          seconds to add to t to get the clock seconds of that zone or
 *          scale (every day 86400 s): 0 for TAI, 32.184 for TDT and TT,
 *          -19 for GPS, otherwise the zone's offset at t (a region's with
 *          its summer time) less the leap steps reached at t.
 *
 * Notes:
 *   1) Inside an inserted second the clock repeats the second before it;
 *      the library's record then marks the leap second, which sprint_time
 *      shows as 60.
 */
double utc_adjustment(char *zone, double t) SUNDISK_NOEXCEPT;

/* tai_adjustment: from the clock of a zone or scale back to an epoch time.
 *
 * Given:
 *   zone           writable NUL-terminated name; upper-cased in place;
 *                  null is the empty name (UTC's clock).
 *   clock_seconds  seconds since 1977.01.01_00:00:00 on that clock.
 *
 * Returned (function value):
 *          seconds to subtract from clock_seconds to get the epoch time:
 *          0 for TAI, 32.184 for TDT and TT, -19 for GPS, otherwise the
 *          zone's offset (a region's for that local time, sscan_time's
 *          Note 5) less the leap steps the UTC reading has reached.
 *
 * Notes:
 *   1) A civil reading marked as inside a leap second (by the last
 *      sscan_time with seconds of 60 or more, or utc_adjustment) counts
 *      one step fewer, so it names the inserted second.
 */
double tai_adjustment(char *zone, double clock_seconds) SUNDISK_NOEXCEPT;

/* ---- Reentrant functions ---------------------------------------------- */

/* What sundisk_parse_time and sundisk_parse_time_reason return: the first
 * four values of enum sundisk_status under the names these functions have
 * always had (SUNDISK_TIME_OK is SUNDISK_OK, SUNDISK_TIME_NOT_A_DATE
 * SUNDISK_NOT_A_DATE, SUNDISK_TIME_NULL SUNDISK_NULL_ARGUMENT,
 * SUNDISK_TIME_UNKNOWN_ZONE SUNDISK_UNKNOWN_ZONE, of equal values), so a
 * caller may keep one int status for every function. */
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
 *   t      the epoch time, seconds: for SUNDISK_TIME_OK and
 *          SUNDISK_TIME_UNKNOWN_ZONE the value sscan_time returns; the
 *          sentinel -211087684800 otherwise.
 *
 * Returned (function value):
 *          SUNDISK_TIME_OK: t holds the instant the text names;
 *          SUNDISK_TIME_NOT_A_DATE: the text is not a date (every reading
 *            on which sscan_time fails and returns a value of year -4712:
 *            the sentinel, or for a failed field the sentinel's date in
 *            the named zone);
 *          SUNDISK_TIME_NULL: text or t is null;
 *          SUNDISK_TIME_UNKNOWN_ZONE: a date whose zone no rule knows
 *            ('IST', 'UTC+2', 'Mars/Olympus'); t holds it read as UTC, as
 *            sscan_time reads it.
 *
 * Notes:
 *   1) Reads exactly as sscan_time does, but writes no shared record and
 *      is thread-safe (region names included).  A good reading of a date
 *      in year -4712 (such as 'JD_0_TAI') is a date.
 */
int sundisk_parse_time(const char *text, double *t) SUNDISK_NOEXCEPT;

/* sundisk_parse_time_reason: sundisk_parse_time that says why a text is
 * not a date.
 *
 * Given:
 *   text     as for sundisk_parse_time
 *   size     bytes of message, NUL included
 *
 * Returned:
 *   t        as for sundisk_parse_time
 *   message  "" for SUNDISK_TIME_OK; otherwise the reason, naming the text
 *            as given, cut to fit:
 *              cannot read '<text>' as a date
 *                  (no notation reads the whole text)
 *              '<text>' is not a date: <why>
 *                  (a notation reads it, but a value is out of range);
 *                  <why> is one of: longer than 255 characters;
 *                  zone '<ZONE>' is longer than 7 characters;
 *                  a number in it is not finite;
 *                  it lies outside the years -999999 to 999999;
 *                  there is no month <M>; <Month> <year> has <N> days;
 *                  <year> has <N> days; there is no hour <H>;
 *                  there is no minute <M>; there is no second <S>;
 *                  hour 24 is only 24:00:00, the end of the day;
 *                  a zone offset has no minute <M>;
 *                  no leap second ends <YYYY-MM-DD> (the UTC day);
 *                  the leap second of <YYYY-MM-DD> is 23:59:60 UTC;
 *                  <SCALE> has no leap seconds
 *              unknown zone '<ZONE>' in '<text>'
 *                  (SUNDISK_TIME_UNKNOWN_ZONE; the zone as typed);
 *                  for a region whose file is there but refused
 *                  (sscan_time's Note 5) the path and why follow in
 *                  parentheses: (<path>: is not a regular file)
 *              the text is null / the result pointer is null
 *                  (SUNDISK_TIME_NULL)
 *
 * Returned (function value):
 *            as for sundisk_parse_time.
 */
int sundisk_parse_time_reason(const char *text, double *t, char *message,
                               size_t size) SUNDISK_NOEXCEPT;

/* sundisk_parse_time_n: sundisk_parse_time_reason for a text of a given
 * length, which need not end with a NUL and may hold one; for callers whose
 * texts carry their lengths (lines of a list, Python's str).
 *
 * Given:
 *   text     length bytes (null when length is 0)
 *   length   bytes of text
 *   size     bytes of message, NUL included; message may be null when 0
 *
 * Returned:
 *   t        as for sundisk_parse_time
 *   message  as for sundisk_parse_time_reason, and for a text holding a
 *            NUL byte: '<text>' is not a date: it holds a NUL byte
 *            (byte <N>), the NUL shown as \0, N counted from 1
 *
 * Returned (function value):
 *          as for sundisk_parse_time; SUNDISK_TIME_NOT_A_DATE for a text
 *          holding a NUL (no reader stops there and reads what precedes
 *          it: '2024-04-08\0T18:17Z' is no date, not 00:00 of that day).
 *
 * Notes:
 *   1) A text without NUL reads exactly as sundisk_parse_time reads it.
 *      No notation holds a control byte or a byte above 0x7e, but in a
 *      zone name that is then unknown (SUNDISK_TIME_UNKNOWN_ZONE).
 */
int sundisk_parse_time_n(const char *text, size_t length, double *t, char *message,
                         size_t size) SUNDISK_NOEXCEPT;

/* sundisk_format_time: write an epoch time as a date-time text on a
 * zone's clock; shares nothing between calls.
 *
 * Given:
 *   size       bytes of out, NUL included.
 *   zone       NUL-terminated zone or scale name, any case, a region's
 *              name too; not written (the text carries it in upper case).
 *   precision  as for sprint_time.
 *   t          epoch time, seconds.
 *
 * Returned:
 *   out        the text sprint_time writes; "" when it does not fit.
 *
 * Returned (function value, enum sundisk_status):
 *          SUNDISK_OK: written;
 *          SUNDISK_BAD_TIME: t is not finite or its date lies outside the
 *            years -999999 .. 999999 (out holds -4712.01.01_12:00..., as
 *            sprint_time writes it);
 *          SUNDISK_BUFFER_TOO_SMALL: size is too small for the text (out,
 *            if any room, holds "");
 *          SUNDISK_NULL_ARGUMENT: out or zone is null (out, if any room,
 *            holds "").
 *
 * Notes:
 *   1) Writes exactly what sprint_time writes for the zone, but writes no
 *      shared record and is thread-safe (region names included).  A size
 *      of sprint_time's longest text always suffices.
 *   2) A text in a region's local time names its instant, but for the
 *      hour that occurs twice when summer time ends: sundisk_parse_time
 *      reads it as the first.
 */
int sundisk_format_time(char *out, size_t size, const char *zone, int precision, double t) SUNDISK_NOEXCEPT;

/* sundisk_format_time_n: sundisk_format_time for a zone name of a given
 * length, which need not end with a NUL.
 *
 * Given:    zone, zone_length  the name's bytes (zone may be null when
 *                              zone_length is 0: the empty name)
 *           out, size, precision, t  as for sundisk_format_time
 * Returned: out  as for sundisk_format_time; "" on failure
 * Returned (function value):
 *           as for sundisk_format_time, and SUNDISK_UNKNOWN_ZONE for a
 *           name holding a NUL byte ('UTC\0junk' is no zone: not UTC). */
int sundisk_format_time_n(char *out, size_t size, const char *zone, size_t zone_length,
                          int precision, double t) SUNDISK_NOEXCEPT;

/* ---- Numbers: instants without text ------------------------------------ */

/* These functions take and give an instant as numbers, so that no caller
 * has to write a text to pass a time on or read one to learn a field.
 * Every one returns a value of enum sundisk_status and sets each
 * out-parameter (to the documented failure value) before it checks
 * anything.  UTC here is this library's UTC: the leap table of sscan_time
 * (whole-second steps from 1960.01.01, 37 s from 2017.01.01), which agrees
 * with ERFA and astropy from 1972 on.  Before 1972 real UTC had fractional
 * steps and a rate of its own (ERFA's eraDat), which the table does not
 * follow: for 1960..1971 the two differ by up to 1.21 s (TAI - UTC on
 * 1970.01.01: 8 s here, 8.000082 s in ERFA), and before 1960 this UTC is
 * TAI. */

/* The time scales of sundisk_time_from_jd and sundisk_time_to_jd. */
enum sundisk_scale {
  SUNDISK_UTC = 0, /* UTC with its leap seconds (Note 1 of sundisk_time_from_jd) */
  SUNDISK_TAI = 1,
  SUNDISK_TT = 2,  /* TAI + 32.184 s */
  SUNDISK_TDB = 3, /* TT + the periodic terms of eraDtdb at the geocentre */
  SUNDISK_GPS = 4  /* TAI - 19 s */
};

/* sundisk_time_from_unix: the epoch time of a POSIX time.
 *
 * Given:    unix_s  seconds since 1970-01-01T00:00:00 UTC, every day
 *                   86400 s (POSIX's count, which has no leap seconds)
 * Returned: t       the epoch time; the sentinel -211087684800 on failure
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_BAD_TIME when
 *           unix_s is not finite or lies beyond the years -999999..999999.
 * Notes:
 *   1. POSIX time repeats the second before an inserted one:
 *      1483228799.5 is 2016-12-31T23:59:59.5Z, never 23:59:60.5, which no
 *      POSIX time names.
 *   2. t is the value sundisk_parse_time gives a UTC text naming the same
 *      instant, bit for bit: 1712600225.0 and '2024-04-08T18:17:05Z', or
 *      1712600225.25 and '...:05.25Z'.  A decimal fraction that a double
 *      holds only approximately (.1) may differ from the text's reading
 *      in the last bit, as the two doubles may. */
int sundisk_time_from_unix(double unix_s, double *t) SUNDISK_NOEXCEPT;

/* sundisk_time_to_unix: the POSIX time of an epoch time.
 *
 * Given:    t       epoch time
 * Returned: unix_s  POSIX seconds; inside an inserted second, those of the
 *                   second before it (23:59:60.5 gives 23:59:59.5); 0 on
 *                   failure
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_BAD_TIME. */
int sundisk_time_to_unix(double t, double *unix_s) SUNDISK_NOEXCEPT;

/* sundisk_time_from_utc_day: the epoch time of a UTC day and second.
 *
 * Given:    unix_day  days since 1970-01-01 (UTC), any sign
 *           second    seconds since that day's 00:00:00 UTC, 0 up to the
 *                     day's length (excluded): 86400, or 86401 on a day
 *                     that ends with an inserted second, whose last second
 *                     (86400 up to 86401) reads 23:59:60
 * Returned: t         the epoch time; the sentinel on failure
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_BAD_TIME (second
 *           outside the day, not finite, or a year beyond the range).
 * Notes:
 *   1. The two parts keep a nanosecond's resolution that one double of
 *      POSIX seconds loses: numpy's datetime64 reads through it.
 *   2. As sundisk_time_from_unix's Note 2: t is what sundisk_parse_time
 *      gives the text of that day with seconds of the same value. */
int sundisk_time_from_utc_day(long long unix_day, double second, double *t) SUNDISK_NOEXCEPT;

/* sundisk_time_from_jd: the epoch time of a two-part Julian date.
 *
 * Given:    jd1, jd2  the Julian date jd1 + jd2 on the scale, split in any
 *                     way (ERFA's habit: jd1 a whole or half day, jd2 the
 *                     rest); each finite
 *           scale     enum sundisk_scale
 * Returned: t         the epoch time; the sentinel on failure
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_BAD_OPTION for an
 *           unknown scale; SUNDISK_BAD_TIME (not finite, or beyond the
 *           range).
 * Notes:
 *   1. A UTC Julian date is ERFA's quasi Julian date: its day begins at
 *      0h UTC, and on a day that ends with an inserted second the fraction
 *      counts 86401 s, so that the inserted second has a date too (as
 *      eraUtctai and astropy read it): on 2016-12-31, 12:00:00 UTC is
 *      2457753.5 + 43200/86401 and 23:59:60.5 is 2457753.5 + 86400.5/86401.
 *      Before 1972 see the head of this section.
 *   2. TDB is read through TT with eraDtdb's periodic terms at the
 *      geocentre (amplitude 1.7 ms), inverted by iteration to well below a
 *      nanosecond.
 *   3. The whole days of jd1 and jd2 are taken apart from their fractions,
 *      so that the fraction keeps its resolution (about 10 ps for a jd2
 *      below 1). */
int sundisk_time_from_jd(double jd1, double jd2, int scale, double *t) SUNDISK_NOEXCEPT;

/* sundisk_time_to_jd: the two-part Julian date of an epoch time.
 *
 * Given:    t          epoch time
 *           scale      enum sundisk_scale
 * Returned: jd1, jd2   the date on that scale: jd1 the day's start (a half
 *                      day: x.5), jd2 the fraction, 0 <= jd2 < 1 (a UTC
 *                      date as in Note 1 above); 0, 0 on failure
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_BAD_OPTION;
 *           SUNDISK_BAD_TIME. */
int sundisk_time_to_jd(double t, int scale, double *jd1, double *jd2) SUNDISK_NOEXCEPT;

/* A reading of a zone's clock. */
struct sundisk_civil {
  int year, month, day; /* astronomical year, -999999..999999; the calendar
                           sprint_time writes (Julian before 1582.10.15) */
  int hour, minute;
  double second;        /* 0 <= second < 60; 60.x inside an inserted second */
  int offset_s;         /* the zone's offset from UTC at that instant, east
                           positive (summer time included); 0 for a scale */
};

/* sundisk_time_civil: the reading of a zone's clock at an epoch time.
 *
 * Given:    t      epoch time
 *           zone   a zone, scale or region name as sscan_time reads it,
 *                  any case
 * Returned: out    the fields, unrounded (the seconds as sprint_time's
 *                  Note 2 has them); all zero on failure
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_UNKNOWN_ZONE (out
 *           then zero: no clock is guessed); SUNDISK_BAD_TIME.
 * Notes:    the date is that of sprint_time and the field notation, not
 *           ISO 8601's: before 1582.10.15 a Julian date (1582.10.04 is
 *           ISO's 1582-10-14). */
int sundisk_time_civil(double t, const char *zone, struct sundisk_civil *out) SUNDISK_NOEXCEPT;

/* sundisk_time_from_civil: the epoch time of a reading of a zone's clock;
 * the inverse of sundisk_time_civil.
 *
 * Given:    fields  year .. second as sundisk_time_civil gives them, each
 *                   in its range (month 1..12, day within its month of
 *                   that calendar, no day that 1582 left out, hour 0..23,
 *                   minute 0..59, 0 <= second < 60, or < 61 in a minute
 *                   that holds an inserted second); offset_s: Note 1
 *           zone    a zone, scale or region name, any case
 * Returned: t       the epoch time; the sentinel on failure
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_UNKNOWN_ZONE;
 *           SUNDISK_NOT_A_DATE (a field out of its range, seconds of 60 in
 *           a minute without an inserted second); SUNDISK_BAD_TIME (year
 *           beyond the range, seconds not finite).
 * Notes:
 *   1. The zone's rule gives the offset, as sscan_time's Note 5 has it;
 *      offset_s is read only in a region, and only when the region has
 *      that offset at the instant it would name: so the winter-time pass
 *      of an hour that occurs twice is told from the summer-time one, and
 *      every reading sundisk_time_civil gives comes back to its instant.
 *   2. t is what sundisk_parse_time gives an ISO 8601 text of the same
 *      fields and zone (a date from 1582-10-15 on, where the calendars
 *      agree), bit for bit. */
int sundisk_time_from_civil(const struct sundisk_civil *fields, const char *zone,
                            double *t) SUNDISK_NOEXCEPT;

/* sundisk_format_iso: an epoch time as ISO 8601 on a zone's clock.
 *
 * Given:    t       epoch time
 *           zone    as for sundisk_time_civil; "UTC" (or "Z", "UT", any
 *                   case) writes the letter Z, a scale ("TAI", "TT",
 *                   "GPS") no designator, every other civil zone its
 *                   offset at t (+02:00; Note 3)
 *           digits  decimals of the seconds, 0 to 9 (0: no point)
 *           size    bytes of out, NUL included
 * Returned: out     '2024-04-08T18:17:05.250Z'; "" on failure (when it
 *                   has room)
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_UNKNOWN_ZONE;
 *           SUNDISK_BAD_TIME (not finite, or its date beyond the years
 *           -999999..999999 after the rounding); SUNDISK_BAD_OPTION
 *           (digits outside 0..9); SUNDISK_BUFFER_TOO_SMALL (48 bytes
 *           always suffice).
 * Notes:
 *   1. The time is rounded to the digits first (an exact half to even,
 *      as sprint_time rounds) and split into fields second, with the
 *      carry through the minute, the day, the month and the year, so
 *      every text names a time that exists; an inserted second reads
 *      23:59:60 (on a zone's clock the minute that holds it, 00:59:60+01:00).
 *   2. The calendar is the proleptic Gregorian one at every date, as ISO
 *      8601 has it (sprint_time's dates before 1582.10.15 are Julian).
 *      Years outside 0..9999 take the expanded form: a sign and at least
 *      four digits (+10000, -0001).  For "UTC" at 3 digits the text is,
 *      from 1582-10-15 on, sprint_time's text at precision 3 in ISO 8601's
 *      punctuation.
 *   3. A region's local mean time (before its first transition) has an
 *      offset with seconds, written +hh:mm:ss as Python's isoformat
 *      writes it; ISO 8601 and sscan_time have no such offset.
 *   4. sundisk_parse_time reads every other text back (a scale's with its
 *      name appended: '..._TAI') to the instant rounded to the digits. */
int sundisk_format_iso(double t, const char *zone, int digits, char *out, size_t size) SUNDISK_NOEXCEPT;

/* sundisk_tai_minus_utc: TAI - UTC at an epoch time.
 *
 * Given:    t        epoch time
 * Returned: seconds  the whole seconds of the leap table reached at t (10
 *                    from 1972, 37 from 2017; 1 to 9 from 1960, Note
 *                    above); inside an inserted second the count before
 *                    it; 0 on failure
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_BAD_TIME. */
int sundisk_tai_minus_utc(double t, double *seconds) SUNDISK_NOEXCEPT;

/* ---- Reading modes ----------------------------------------------------- */

/* How UTC and UT are read, for the functions whose names end in _with.
 *
 *   SUNDISK_READ_CLASSIC  this library's historical reading, what every
 *       function without _with does, bit for bit: UTC with whole-second
 *       steps from 1960.01.01 (1.21 s off real UTC at worst before 1972),
 *       and before 1960 UT read as TAI.
 *   SUNDISK_READ_MODERN   as ERFA and astropy read UTC, and beyond them:
 *       from 1972.01.01 on, the leap table (the classic reading's);
 *       from 1960.01.01 to 1972.01.01, UTC with the offsets and rates of
 *       its time, as ERFA's eraDat tabulates them (1960 included, as in
 *       ERFA), its seconds the "rubber" seconds eraUtctai reads: TAI - UTC
 *       = offset + (MJD - MJD0) x rate, by the rule of the reading's UTC
 *       day; where the offset jumped at midnight by +d, the day's last
 *       minute holds 60 + d seconds (23:59:60 up to 60 + d), where by -d
 *       the readings past 23:59:(60 - d) lie after the next midnight;
 *       before 1960.01.01, UT (and every civil zone) is UT1 through the
 *       Delta T model of Espenak & Meeus (2006): TT = UT1 + Delta T,
 *       TAI = TT - 32.184 s (sundisk_delta_t: the model and its
 *       uncertainty).  Where the model meets eraDat, at 1960.01.01, and
 *       where its polynomials meet (at the start of the years 1600, 1700,
 *       1800, 1860, 1900, 1920, 1941) the jump is read as before 1972.
 *
 * Notes:
 *   1) The modern reading of a text, a number or civil fields names one
 *      instant; sundisk_format_iso_with and sundisk_time_civil_with write
 *      it back, so that each round trip holds (within the digits written;
 *      a double's resolution in the epoch time, some 0.1 us in 1961, 0.1
 *      ms in year -2000, bounds the rest).  TAI, TT, TDB and GPS are the
 *      same in both modes.
 *   2) sundisk_format_time, sprint_time and sscan_time read and write the
 *      classic way only. */
enum sundisk_reading {
  SUNDISK_READ_CLASSIC = 0,
  SUNDISK_READ_MODERN = 1
};

/* The _with functions: their namesakes without _with (whose Given,
 * Returned and Notes hold) in a reading mode.  Each sets its
 * out-parameters as its namesake does on failure first, and returns
 * SUNDISK_BAD_OPTION for a mode that is neither of the above.
 *
 *   sundisk_parse_time_with   sundisk_parse_time_n in that mode (message
 *                             'unknown reading mode <N>' for a bad mode)
 *   sundisk_format_iso_with   the ISO 8601 text of that reading; an
 *                             inserted interval before 1972 reads
 *                             23:59:60.xxx, up to its length
 *   sundisk_time_civil_with, sundisk_time_from_civil_with
 *                             the fields of that reading (from_civil
 *                             takes seconds of 60 only inside an
 *                             inserted interval, shorter than its length)
 *   sundisk_time_from_unix_with, sundisk_time_to_unix_with,
 *   sundisk_time_from_utc_day_with
 *                             POSIX days of 86400 s read as UTC (UT1
 *                             before 1960); inside an inserted interval
 *                             to_unix gives the second before it as the
 *                             classic reading does; from_utc_day takes
 *                             seconds up to 86400 + d on a day with a jump
 *                             of +d
 *   sundisk_time_from_jd_with, sundisk_time_to_jd_with
 *                             the scale SUNDISK_UTC in that mode (other
 *                             scales as without _with): before 1972 the
 *                             day of ERFA's quasi Julian date has
 *                             86400 + d seconds, a negative d included,
 *                             as eraUtctai and eraTaiutc take it
 *   sundisk_tai_minus_utc_with
 *                             TAI - UTC of the reading: fractional before
 *                             1972 (1.422818 s at 1961.01.01), TAI - UT1
 *                             (Delta T - 32.184 s) before 1960 */
int sundisk_parse_time_with(const char *text, size_t length, int mode, double *t, char *message,
                            size_t size) SUNDISK_NOEXCEPT;
int sundisk_format_iso_with(double t, const char *zone, int digits, int mode, char *out,
                            size_t size) SUNDISK_NOEXCEPT;
int sundisk_time_civil_with(double t, const char *zone, int mode,
                            struct sundisk_civil *out) SUNDISK_NOEXCEPT;
int sundisk_time_from_civil_with(const struct sundisk_civil *fields, const char *zone, int mode,
                                 double *t) SUNDISK_NOEXCEPT;
int sundisk_time_from_unix_with(double unix_s, int mode, double *t) SUNDISK_NOEXCEPT;
int sundisk_time_to_unix_with(double t, int mode, double *unix_s) SUNDISK_NOEXCEPT;
int sundisk_time_from_utc_day_with(long long unix_day, double second, int mode,
                                   double *t) SUNDISK_NOEXCEPT;
int sundisk_time_from_jd_with(double jd1, double jd2, int scale, int mode,
                              double *t) SUNDISK_NOEXCEPT;
int sundisk_time_to_jd_with(double t, int scale, int mode, double *jd1,
                            double *jd2) SUNDISK_NOEXCEPT;
int sundisk_tai_minus_utc_with(double t, int mode, double *seconds) SUNDISK_NOEXCEPT;

/* sundisk_delta_t: TT - UT1 in the model the modern reading takes before
 * 1960.
 *
 * Given:    t              epoch time
 * Returned: seconds        Delta T, seconds: Espenak & Meeus (2006),
 *                          "Polynomial expressions for Delta T" (NASA,
 *                          Five Millennium Canon), no lunar-acceleration
 *                          correction applied; 0 on failure
 *           uncertainty_s  the standard error stated with the model:
 *                          0.8 u^2 s (u centuries from 1820) to 1300,
 *                          20 s for 1300..1600, then 20 -> 5 s (1700) ->
 *                          1 s (1800) -> 0.1 s (1900), linearly between,
 *                          0.1 s up to 2005; NaN after 2005, where the
 *                          model extrapolates; 0 on failure
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_BAD_TIME;
 *           SUNDISK_OUTSIDE_TABLE outside the model's years -1999 ..
 *           3000 (seconds then the model's parabola, extrapolated).
 * Notes:
 *   1) The argument is the decimal year of the instant's UT1 date (its
 *      TT date from 1960),
 *      proleptic Gregorian (the model's months, y = year + (month -
 *      0.5)/12, differ by under half a month; its years before 1582
 *      are Julian: some ten days, 0.3 s of Delta T at year 0).  Each
 *      polynomial holds from the start of its first year, so the model
 *      jumps where two meet (0.09 s at 1900).
 *   2) From 1960 the modern reading takes UTC, not this model. */
int sundisk_delta_t(double t, double *seconds, double *uncertainty_s) SUNDISK_NOEXCEPT;

/* ---- Leap seconds ------------------------------------------------------ */

/* The leap table: built in, with the expiry of the IERS list whose data it
 * holds (2026-06-28), or the IERS list itself (leap-seconds.list, as tzdata
 * ships it) when it is valid and newer.  The list is looked for once per
 * run, on the first use of any function that needs the table: the file
 * SUNDISK_LEAPS names when that variable is set (set and empty: no file,
 * the built-in table), else $TZDIR/leap-seconds.list when that exists,
 * else /usr/share/zoneinfo/leap-seconds.list (silently none when missing).
 *
 * A list is valid when it is a regular file of at most 1 MiB whose lines
 * are comments ('#'), '#$' (last update), '#@' (expiry) and '#h' (SHA-1)
 * lines, each of the last three once, and data lines 'NTP-seconds
 * TAI-UTC [# comment]'; the '#h' hash matches the SHA-1 of the digits of
 * the '#$' and '#@' values and of each data line's two numbers, in the
 * order of the file (as the list's own notes define it); the data begin
 * with 1972-01-01 at 10 s, go on at 00:00 UTC of the first of a month, one
 * second more each (a negative leap second is refused: no clock here has
 * one), agree with the built-in steps, and end before the expiry.  It is
 * newer when it holds more steps, or as many and a later expiry.  A list
 * refused keeps the built-in table, and says why in the message below.
 *
 * An instant past the expiry of the table in use is converted as if no
 * step followed the last one; sundisk_past_leap_expiry tells such
 * instants. */
struct sundisk_leap_info {
  int from_file;          /* 1: the table in use is the list `source`; 0: built in */
  char source[512];       /* "built-in", or the path of the list in use */
  int step_count;         /* steps in the table from 1960.01.01 (37 in 2017) */
  int tai_minus_utc_s;    /* TAI - UTC after the last step, seconds (37) */
  char last_step[11];     /* the date of the last step, "2017-01-01" */
  double last_step_t;     /* its epoch time, 00:00:00 UTC */
  char expiry[11];        /* the table's expiry date, "2026-06-28" */
  double expiry_t;        /* its epoch time, 00:00:00 UTC */
  long long expiry_unix;  /* its POSIX time */
  char file[512];         /* the list looked at; "" when none was there */
  int file_status;        /* SUNDISK_OK: valid (in use, or not newer);
                             SUNDISK_TABLE_UNREADABLE: cannot be read;
                             SUNDISK_TABLE_DAMAGED: refused */
  char message[512];      /* why that list is not in use ("" when it is, or
                             none was there):
                               '<path>': line <N>: <why>; the built-in
                                 table is used
                               '<path>': the '#h' hash does not match the
                                 data (their SHA-1 is ...): the file is
                                 altered or damaged; the built-in table is
                                 used
                               cannot open '<path>': <system's reason>; ...
                               '<path>' is not newer than the built-in
                                 table (expires <date>) */
};

/* sundisk_leap_table: the leap table in use and what became of the list.
 *
 * Returned: info  as above; all zero on failure
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT.
 * Notes:    the first call of the run may read the list; thread-safe. */
int sundisk_leap_table(struct sundisk_leap_info *info) SUNDISK_NOEXCEPT;

/* sundisk_leap_table_from: what sundisk_leap_table would give with the
 * list at `path` (null or "": none), read now; the table in use does not
 * change.  For a program's --version and for checking a list before
 * pointing SUNDISK_LEAPS at it.
 *
 * Returned: info  as above ("cannot open" for a path that does not exist)
 * Returned (function value): SUNDISK_OK; SUNDISK_NULL_ARGUMENT. */
int sundisk_leap_table_from(const char *path, struct sundisk_leap_info *info) SUNDISK_NOEXCEPT;

/* sundisk_past_leap_expiry: whether an instant lies at or after the expiry
 * of the table in use (a step unknown to it may precede it).
 *
 * Given:    t  epoch time
 * Returned (function value):
 *           1 when t >= expiry_t of sundisk_leap_table, else 0 (a NaN
 *           too). */
int sundisk_past_leap_expiry(double t) SUNDISK_NOEXCEPT;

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
