/* FITS headers in: the instant and the observer a header names, and the
 * header doctor, which holds a header against itself and against sundisk.
 *
 * Input: the bytes of a FITS file (2880-byte blocks; the primary header,
 * or the first header of the file that holds an instant or an observer
 * card, such as a compressed image's extension), or a text of 80-character
 * cards, one a line (shorter lines are padded; a final END is optional), as
 * a file or standard input gives them.  Values are read as the FITS
 * standard 4.0 writes them (section 4.2): strings in quotes with '' for a
 * quote, T or F, integers, reals with an E or D exponent, a comment after
 * '/'; CONTINUE, HIERARCH and commentary cards are kept but not read.
 *
 * The instant, the first that applies (FITS 4.0 section 9; Thompson 2006,
 * A&A 449, 791, for the solar keywords):
 *   DATE-AVG; T_OBS; DATE-OBS (a date alone with TIME-OBS); DATE_OBS (a
 *   date alone with TIME_OBS or TIME-OBS); MJD-OBS (days).  The scale is
 *   TIMESYS (UTC when absent; UTC, UT, TAI, TT, TDT, ET, TDB, GPS, read to
 *   its first blank or parenthesis, so 'UTC (TBR)' is UTC), unless the
 *   text names its own ('...Z', '..._TAI', '...(TAI)'), which then wins
 *   (as sunpy reads SDO's T_OBS).
 *
 * The observer sets (positions in metres, velocities in m/s in the header;
 * km and km/s in struct sundisk_observer):
 *   hgs   HGLN_OBS, HGLT_OBS (deg), DSUN_OBS
 *   hgc   CRLN_OBS, CRLT_OBS (deg), DSUN_OBS: the Carrington frame of the
 *         observer itself (sunpy's observer="self"), to be converted in the
 *         iau model, as sunpy reads it
 *   heeq  HEQX_OBS, HEQY_OBS, HEQZ_OBS
 *   hee   HEEX_OBS, HEEY_OBS, HEEZ_OBS
 *   hci   HCIX_OBS, HCIY_OBS, HCIZ_OBS
 *   hae   HAEX_OBS, HAEY_OBS, HAEZ_OBS (the mean ecliptic and equinox of
 *         J2000, as sunpy reads SDO's); without them SOHO's HEC_X, HEC_Y,
 *         HEC_Z, in km (as sunpy's EITMap and LASCOMap read them)
 *   itrs  OBSGEO-X, OBSGEO-Y, OBSGEO-Z
 * A Cartesian heliocentric set has a velocity when the header holds all
 * three of its <prefix>X_VOB, Y_VOB, Z_VOB (as Solar Orbiter writes
 * HCIX_VOB...); no other set has one.  OBS_VR, OBS_VW and OBS_VN are not a
 * Cartesian velocity and only enter the check.
 *
 * The observer, the first present of (sunpy 4.1's choices, map by map):
 *   1. a pipeline's own set, where sunpy's map sources prefer it because
 *      the pipeline writes the others approximately: INSTRUME starting
 *      "AIA" (SDO/AIA: HGLN_OBS is 0 and HGLT_OBS the Carrington
 *      latitude) hae; INSTRUME starting "GOES-R Series Solar Ultraviolet
 *      Imager" (SUVI: DSUN_OBS and HGLT_OBS are the Earth's centre's)
 *      itrs; OBSRVTRY holding "Solar Orbiter" (any case) hci;
 *   2. hgs, hgc, heeq, hee, hci, hae, itrs (sunpy's generic map reads the
 *      first two, in this order; the Cartesian sets follow from the most
 *      closely to the least closely tied to the Earth's direction).
 * A header without any set names the Earth's centre.
 */
#ifndef SUNDISK_HEADER_H
#define SUNDISK_HEADER_H

#include <stddef.h>

#include <sundisk/common.h>
#include <sundisk/ephemeris.h>
#include <sundisk/solar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The observer sets, in the default order of preference. */
enum sundisk_header_set {
  SUNDISK_HEADER_HGS = 0,
  SUNDISK_HEADER_HGC = 1,
  SUNDISK_HEADER_HEEQ = 2,
  SUNDISK_HEADER_HEE = 3,
  SUNDISK_HEADER_HCI = 4,
  SUNDISK_HEADER_HAE = 5,
  SUNDISK_HEADER_ITRS = 6
};
#define SUNDISK_HEADER_SET_COUNT 7
/* A choice of sundisk_header_read: the order of preference above. */
#define SUNDISK_HEADER_PREFERRED (-1)
/* sundisk_header_info.chosen when no set is present: the Earth's centre. */
#define SUNDISK_HEADER_EARTH (-1)

/* sundisk_header_set_name: a set's name, the name of its frame ("hgs",
 * "hgc", "heeq", "hee", "hci", "hae", "itrs"); NULL for a value no set
 * has.  sundisk_header_set_from_name: the set a name names, any case;
 * SUNDISK_OK, SUNDISK_NULL_ARGUMENT or SUNDISK_BAD_OPTION (set unchanged). */
const char *sundisk_header_set_name(int set) SUNDISK_NOEXCEPT;
int sundisk_header_set_from_name(const char *name, int *set) SUNDISK_NOEXCEPT;

/* One observer set as the header holds it. */
struct sundisk_header_set_info {
  int present;                     /* 0: the header lacks a card of it */
  struct sundisk_observer observer; /* SUNDISK_OBSERVER_STATE in the set's
                                      frame, km and km/s (has_velocity 0
                                      but for the _VOB cards) */
  char cards[64];                  /* the keywords read: "HGLN_OBS HGLT_OBS DSUN_OBS" */
};

/* What a header names. */
struct sundisk_header_info {
  double t;                 /* the instant, epoch time (TAI s since 1977) */
  int scale;                /* enum sundisk_scale the instant was read on */
  char time_cards[24];      /* "DATE-AVG", "T_OBS", "DATE-OBS",
                               "DATE-OBS+TIME-OBS", "DATE_OBS",
                               "DATE_OBS+TIME_OBS", "MJD-OBS" */
  char time_text[72];       /* the value read, as written (cut to fit) */
  int hdu;                  /* the header read: 0 primary, 1 the first
                               extension, ...; 0 for cards as text */
  int card_count;           /* cards of that header, END excluded */
  double rsun_ref_km;       /* RSUN_REF, km; 0 when absent */
  struct sundisk_header_set_info sets[SUNDISK_HEADER_SET_COUNT]; /* by enum
                               sundisk_header_set */
  int chosen;               /* the set of observer; SUNDISK_HEADER_EARTH */
  struct sundisk_observer observer; /* the chosen set's, or the Earth's centre */
  char why[96];             /* why that observer: "hae: preferred for
                               SDO/AIA", "hgs: the first present", "the
                               set asked for", "no observer cards: the
                               Earth's centre" */
};

/* sundisk_header_read: the instant and the observer of a FITS header.
 *
 * Given:
 *   bytes    the header: a FITS file or a text of cards (see the head of
 *            this file); need not be NUL-terminated
 *   length   bytes of it
 *   choice   a set (enum sundisk_header_set) to take as the observer, or
 *            SUNDISK_HEADER_PREFERRED
 *   size     bytes of message, NUL included
 *
 * Returned:
 *   info     as above; all zero (chosen SUNDISK_HEADER_EARTH, the Earth's
 *            centre) on failure
 *   message  "" on success, otherwise why, naming the card by its number
 *            in its header and its keyword: "card 7 (DSUN_OBS): cannot
 *            read the value '1.5e'" (cut to fit; may be NULL)
 *
 * Returned (function value):
 *   SUNDISK_OK; SUNDISK_NULL_ARGUMENT (bytes with a nonzero length, or
 *   info); SUNDISK_TABLE_DAMAGED (the bytes are no header: a card longer
 *   than 80 characters or not printable ASCII, a value FITS does not
 *   write, a FITS file without END or cut short before the header sought);
 *   SUNDISK_NOT_A_DATE (no instant card, or one that does not read);
 *   SUNDISK_BAD_OPTION (an unknown TIMESYS; a choice that is no set, or
 *   a set the header lacks); SUNDISK_BAD_SITE (a card of a set that is not
 *   a number or not finite); SUNDISK_NO_MEMORY.
 *
 * Notes:
 *   1. Pure: reads nothing but the bytes; memory in proportion to the
 *      longest header read.
 *   2. Duplicate keywords: the first card counts (as astropy reads them).
 *   3. A set with a card missing is not present; the check says nothing of
 *      it.  Keywords are compared in upper case.
 */
int sundisk_header_read(const char *bytes, size_t length, int choice,
                        struct sundisk_header_info *info, char *message,
                        size_t size) SUNDISK_NOEXCEPT;

/* The tolerances of the check; a member 0 or less takes its default. */
struct sundisk_header_tolerances {
  double position_km;  /* between sets, DSUN_OBS: 1 km */
  double angle_arcsec; /* between sets seen from the Sun, CRLN_OBS, CRLT_OBS,
                          SOLAR_B0, SOLAR_P0, RSUN_OBS: 0.05 arcsec */
  double velocity_m_s; /* OBS_VR, OBS_VW, OBS_VN: 0.1 m/s */
  double rotations;    /* a CAR_ROT with a fraction: 1e-5 rotation (13
                          arcsec of L0); a whole CAR_ROT must equal the
                          whole part of the number */
};
#define SUNDISK_HEADER_POSITION_KM 1.0
#define SUNDISK_HEADER_ANGLE_ARCSEC 0.05
#define SUNDISK_HEADER_VELOCITY_M_S 0.1
#define SUNDISK_HEADER_ROTATIONS 1e-5

/* The models of a row's columns: classic, iau, almanac (enum sundisk_model). */
#define SUNDISK_HEADER_MODELS 3

/* One row of the check. */
struct sundisk_header_row {
  char item[32];           /* "hgs-hae distance", "hgs-hae angle", "CRLN_OBS" */
  char unit[8];            /* of header and value: "deg", "km", "m/s", "";
                              "" for a row between sets */
  char difference_unit[8]; /* "km", "arcsec", "m/s", "rot" */
  double header;           /* the header's value; NaN between sets */
  double value[SUNDISK_HEADER_MODELS];      /* sundisk's, by model; NaN where
                                               not computed (or between sets) */
  double difference[SUNDISK_HEADER_MODELS]; /* header less sundisk (a
                                               longitude within +-180 deg), or
                                               the separation of two sets */
  int judged[SUNDISK_HEADER_MODELS];        /* 0: not held to a tolerance */
  int within[SUNDISK_HEADER_MODELS];        /* 1 when judged and within */
  double tolerance;        /* in difference_unit */
  char note[80];           /* why a column is not judged, or "" */
};
#define SUNDISK_HEADER_MAX_ROWS 64

/* sundisk_header_check: the header doctor.
 *
 * Given:
 *   table       an open handle
 *   bytes, length, choice   as for sundisk_header_read
 *   options     the solar radius when the header has no RSUN_REF (NULL or
 *               0: 695700 km); its model is not read: every row is
 *               computed in all three models
 *   tolerances  NULL: every default
 *   capacity    rows has room for this many (SUNDISK_HEADER_MAX_ROWS
 *               always suffices)
 *   size        bytes of message, NUL included
 *
 * Returned:
 *   info     as sundisk_header_read gives it (may be NULL)
 *   rows     the rows: first each pair of sets present, distance (km) and
 *            angle seen from the Sun (arcsec), each set converted to icrf
 *            at the instant in each model; then each of CRLN_OBS,
 *            CRLT_OBS, SOLAR_B0, SOLAR_P0, RSUN_OBS (else RSUN_ARC),
 *            DSUN_OBS, CAR_ROT, OBS_VR, OBS_VW, OBS_VN that the header
 *            holds, against sundisk_observe_from for the chosen observer
 *   count    the rows written (or needed, for SUNDISK_BUFFER_TOO_SMALL)
 *   passed   (SUNDISK_HEADER_MODELS ints, may be NULL) by model: 1 when
 *            every judged column of that model is within its tolerance
 *   message  "" or why
 *
 * Returned (function value):
 *   the statuses of sundisk_header_read; SUNDISK_BUFFER_TOO_SMALL; the
 *   table's (SUNDISK_OUTSIDE_TABLE, ...); on failure count 0 (but for
 *   SUNDISK_BUFFER_TOO_SMALL), passed zeros, rows untouched.
 *
 * Notes:
 *   1. The solar radius is RSUN_REF where the header holds it, since the
 *      pipeline computed RSUN_OBS and the light time with it.
 *   2. Where the observer has no velocity, OBS_V* are not judged, and the
 *      almanac column (which needs the velocity) is NaN, not judged.
 *   3. CRLN_OBS and CRLT_OBS are the observer's geometric Carrington
 *      coordinates with the light time, as sunpy defines them: the iau
 *      model's L0 and B0; the almanac column's aberrated L0 and B0 are
 *      shown but not judged.  The classic model's meridian (84.1 deg at
 *      J2000, no light time) lies 0.076 deg behind the IAU's, which the
 *      light time (some 0.081 deg at 1 au) turns back: its column
 *      differs by some 17 arcsec.  Every set is read in the iau model
 *      (hgc's meridian) whatever the column's model.
 *   4. A row between two sets judges the km row by position_km and the
 *      angle row by angle_arcsec.
 */
int sundisk_header_check(sundisk_table *table, const char *bytes, size_t length, int choice,
                         const struct sundisk_options *options,
                         const struct sundisk_header_tolerances *tolerances,
                         struct sundisk_header_info *info, struct sundisk_header_row *rows,
                         size_t capacity, size_t *count, int *passed, char *message,
                         size_t size) SUNDISK_NOEXCEPT;

/* sundisk_header_format_check: the rows as the program prints them, one
 * line a row under a line of column names, aligned, each line ended by a
 * newline, then a verdict line per model ("classic: pass", "iau: FAIL
 * (2 rows)").
 *
 * Given:    rows, count  as sundisk_header_check gives them
 *           size         bytes of out, NUL included
 * Returned: out          the text; "" when it does not fit
 * Returned (function value):
 *           SUNDISK_OK; SUNDISK_NULL_ARGUMENT; SUNDISK_BUFFER_TOO_SMALL
 *           (256 bytes a row and 600 more always suffice). */
int sundisk_header_format_check(const struct sundisk_header_row *rows, size_t count, char *out,
                                size_t size) SUNDISK_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SUNDISK_HEADER_H */
