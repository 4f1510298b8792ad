/* The least a sundisk run must do: open the table, read its header, its
 * constants record and one data record, print five lines.  The yardstick
 * for bench/run_bench.sh. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  enum { header_bytes = 2856, recsize = 8144, coeffs = 1018 };
  static char header[header_bytes];
  static double constants[400], record[coeffs];
  if (argc < 2) return 2;
  FILE *f = fopen(argv[1], "rb");
  if (!f) return 1;
  if (fread(header, 1, header_bytes, f) != header_bytes) return 1;
  if (fseek(f, recsize, SEEK_SET) != 0 || fread(constants, 8, 400, f) != 400) return 1;
  /* the record of 1999.12.31 in a DE405 table starting 1959.12.10 */
  if (fseek(f, (2L + 457) * recsize, SEEK_SET) != 0 || fread(record, 8, coeffs, f) != coeffs)
    return 1;
  fclose(f);
  printf("Local ephemeris for lon %.2f lat %.2f alt %.0f at %s\n", -118.0577, 34.2241, 1742.0,
         "1999.12.31_17:21:13_UT");
  for (int i = 0; i < 2; ++i) {
    printf("%s\n", "EARTH_D (au)  L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot");
    printf("%.10f  %8.3f %9.4f %8.2f %8.2f %7.1f %.6f\n", record[2], record[3], record[4],
           record[5], record[6], record[7], record[8]);
  }
  return 0;
}
