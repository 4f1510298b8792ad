/* The floor of a series: sundisk_observe_with in a bare C loop, the instants
 * a minute apart from 2000.01.01, as `sundisk 2000.01.01 -n N -step 1m
 * -model MODEL` computes them.  Usage: observe_loop [N] [MODEL] [REPEATS]
 * (the best of REPEATS runs, 5 by default). */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <sundisk/sundisk.h>

static double seconds_between(const struct timespec *a, const struct timespec *b) {
  return (double)(b->tv_sec - a->tv_sec) + (double)(b->tv_nsec - a->tv_nsec) * 1e-9;
}

int main(int argc, char **argv) {
  const long n = argc > 1 ? atol(argv[1]) : 1000000;
  const char *name = argc > 2 ? argv[2] : "classic";
  const int repeats = argc > 3 ? atoi(argv[3]) : 5;
  struct sundisk_options options = {0};
  if (n <= 0 || repeats <= 0 || sundisk_model_from_name(name, &options.model) != SUNDISK_OK)
    return fprintf(stderr, "usage: observe_loop [N] [classic|iau|almanac] [REPEATS]\n"), 2;
  options.rsun_km = SUNDISK_NOMINAL_RSUN_KM;
  char message[512];
  double t0;
  if (sundisk_parse_time("2000.01.01", &t0) != 0) return 2;
  sundisk_table *table = sundisk_table_open(NULL, message, sizeof message);
  if (!table) return fprintf(stderr, "%s\n", message), 1;
  const struct sundisk_site site = {-118.0577, 34.2241, 1742};
  struct sundisk_view earth, at_site;
  double sum = 0, best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    for (long k = 0; k < n; ++k) {
      if (sundisk_observe_with(table, t0 + 60.0 * k, &site, &options, &earth, &at_site, message,
                               sizeof message) != 0)
        return fprintf(stderr, "%s\n", message), 1;
      sum += earth.l0_deg + at_site.vr_m_s;
    }
    clock_gettime(CLOCK_MONOTONIC, &b);
    const double s = seconds_between(&a, &b);
    if (s < best) best = s;
  }
  printf("sundisk_observe_with (%s) in a C loop: %ld instants in %.4f s (best of %d), %.0f ns "
         "each, %.2f M/s (checksum %.6g)\n",
         name, n, best, repeats, best / n * 1e9, n / best / 1e6, sum);
  sundisk_table_close(table);
  return 0;
}
