/* A C program built against an installed sundisk: calls every public
 * function through the umbrella header and checks what it gets. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sundisk/sundisk.h>

/* Counts the failed checks; main turns any count above zero into exit status 1. */
static int failures;

/* A failed check is reported and counted but does not end the run, so one run shows each mismatch
   it reaches. */
static void check(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "install probe: %s\n", what);
    ++failures;
  }
}

int main(void) {
  /* A writable array, not a literal, because sprint_time changes the zone's letters in place. */
  char zone[8] = "ut";
  char text[64];
  double t = sscan_time("1999.12.31_17:21:13.2386_UT");
  /* The count is TAI seconds from 1977.01.01: 8399 days make 725673600, the time of day adds
     62473.2386, and the 32 s of TAI-UTC at that date bring it to 725736105.2386. */
  check(fabs(t - 725736105.2386) < 1e-6, "sscan_time of the reference instant");
  sprint_time(text, zone, 0, t);
  check(strcmp(text, "1999.12.31_17:21:13_UT") == 0, "sprint_time in whole seconds");
  check(strcmp(zone, "UT") == 0, "sprint_time upper-cases the zone");
  check(zone_adjustment("+0530") == 19800.0, "zone_adjustment of +0530");
  strcpy(zone, "UTC");
  /* The 2009 step falls at 1009843200 in UTC seconds and at 1009843234 in TAI seconds. This call
     takes the TAI count and the next one the UTC count, hence the different arguments for the same
     offset of -34 s. */
  check(utc_adjustment(zone, 1009843234.0) == -34.0, "utc_adjustment after the 2009 step");
  check(tai_adjustment(zone, 1009843200.5) == -34.0, "tai_adjustment after the 2009 step");

  double pos[3], vel[3];
  /* At this instant the point at longitude 0, latitude 0 lies on the x axis. Its position is then
     the equatorial radius alone, and its velocity, 6378137 m times the Earth's rotation rate,
     points along y. */
  gc_observer_ephem(pos, vel, t, 0.0, 0.0, 0.0);
  check(fabs(pos[0] - 6378137.0) < 1e-6 && fabs(pos[1]) < 1e-6 && fabs(vel[1] - 465.1011) < 1e-3,
        "gc_observer_ephem at the zero-meridian instant");

  /* The table SUNDISK_EXPECTED_TABLE names: the installation's own, which
   * the shared library finds beside itself with no environment variable,
   * even after the prefix moved. */
  const char *expected = getenv("SUNDISK_EXPECTED_TABLE");
  printf("install probe: default table %s\n", pleph_default_table());
  /* A missing environment variable fails the check here, before strcmp could be given a null
     pointer. */
  check(expected && strcmp(pleph_default_table(), expected) == 0,
        "pleph_default_table names the installation's table");

  const double jd = 2451545.0;
  double a[6], b[6], c[6], d[6], e[6];
  pleph(3, 11, a, jd);
  pleph_ext(3, 11, 0, b, pleph_default_table(), jd);
  check(pleph_status(3, 11, c, jd) == 0, "pleph_status finds the installed default table");
  check(pleph_ext_status(3, 11, 1, d, pleph_default_table(), jd) == 0, "pleph_ext_status in km");
  hc_earth_ephem(e, "", jd);
  double r = sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  check(r > 0.98 && r < 0.99, "Earth-Sun distance at J2000");
  for (int k = 0; k < 6; ++k) {
    check(a[k] == b[k] && a[k] == c[k], "pleph, pleph_ext and pleph_status agree");
    /* The first three numbers go from au to metres. The rest go from au per day to metres per
       second, with the factor 149597870691 / 86400 = 1731456.8367. */
    check(fabs(e[k] - a[k] * (k < 3 ? 149597870691.0 : 1731456.836701389)) <= 1e-9 * fabs(e[k]),
          "hc_earth_ephem scales to metres");
  }
  check(fabs(d[0] / a[0] - 149597870.691) < 1e-3, "km flag scales by the table's au");
  /* The array still holds the kilometre state from above, so the zero shows that a failure
     overwrites the output. */
  check(pleph_ext_status(3, 11, 0, d, "/nonexistent.405", jd) == 1 && d[0] == 0.0,
        "a missing table is a failure with zeros");

  /* The reentrant functions. */
  char message[256];
  double t2 = 0;
  check(sundisk_parse_time("1999.12.31_17:21:13.2386_UT", &t2) == 0 && t2 == t,
        "sundisk_parse_time reads as sscan_time");
  check(sundisk_parse_time("garbage", &t2) != 0, "sundisk_parse_time refuses garbage");
  check(sundisk_format_time(text, sizeof text, "ut", 0, t) == 0 &&
            strcmp(text, "1999.12.31_17:21:13_UT") == 0,
        "sundisk_format_time in whole seconds");
  sundisk_table *table = sundisk_table_open(NULL, message, sizeof message);
  /* The library's own message serves as the text of the check, so a failed opening prints its
     reason. */
  check(table != NULL, message);
  double first = 0, last = 0;
  int series = 0;
  check(sundisk_table_span(table, &first, &last, &series) == 0 && series == 405 &&
            first < jd && jd < last,
        "sundisk_table_span of the default table");
  double f[6];
  /* Compared bit for bit: the handle and the historical call must do the same arithmetic, not
     merely agree closely. */
  check(sundisk_table_state(table, SUNDISK_EARTH, SUNDISK_SUN, 0, jd, f, message,
                            sizeof message) == 0 &&
            memcmp(f, a, sizeof f) == 0,
        "sundisk_table_state gives what pleph gives");
  struct sundisk_site site = {-118.0577, 34.2241, 1742};
  struct sundisk_view earth, at_site;
  /* The tolerances are half a unit in the last decimal of the expected numbers. */
  check(sundisk_observe(table, t, &site, &earth, &at_site, message, sizeof message) == 0 &&
            fabs(at_site.l0_deg - 11.663) < 5e-4 && fabs(earth.carrington - 1957.967607) < 5e-7,
        "sundisk_observe at the reference instant");
  sundisk_table_close(table);
  check(sundisk_table_open("/nonexistent.405", message, sizeof message) == NULL &&
            strcmp(message, "** Error: Unable to open file \"/nonexistent.405\" for read") == 0,
        "sundisk_table_open names the missing table");
  if (failures == 0) printf("install probe: all public functions work\n");
  return failures != 0;
}
