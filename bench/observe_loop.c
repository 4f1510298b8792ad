/* The floor of a series: sundisk_observe in a bare C loop, the instants a
 * minute apart from 2000.01.01, as `sundisk 2000.01.01 -n N -step 1m`
 * computes them.  Usage: observe_loop [N] */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <sundisk/sundisk.h>

int main(int argc, char **argv) {
  const long n = argc > 1 ? atol(argv[1]) : 1000000;
  char message[512];
  double t0;
  if (sundisk_parse_time("2000.01.01", &t0) != 0) return 2;
  sundisk_table *table = sundisk_table_open(NULL, message, sizeof message);
  if (!table) return fprintf(stderr, "%s\n", message), 1;
  const struct sundisk_site site = {-118.0577, 34.2241, 1742};
  struct sundisk_view earth, at_site;
  double sum = 0;
  struct timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  for (long k = 0; k < n; ++k) {
    if (sundisk_observe(table, t0 + 60.0 * k, &site, &earth, &at_site, NULL, 0) != 0) return 1;
    sum += earth.l0_deg + at_site.vr_m_s;
  }
  clock_gettime(CLOCK_MONOTONIC, &b);
  const double s = (double)(b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) * 1e-9;
  printf("sundisk_observe in a C loop: %ld instants in %.3f s, %.0f ns each, %.2f M/s (checksum %.6g)\n",
         n, s, s / n * 1e9, n / s / 1e6, sum);
  sundisk_table_close(table);
  return 0;
}
