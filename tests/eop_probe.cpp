// Prints the iau site's GCRS position (m) and velocity (m/s) with UT1 and
// polar motion from an IERS file, for each "EPOCH_TIME LON LAT ALT" line of
// standard input; a line "error MESSAGE" where the file has no answer.
// Usage: eop_probe EOP_FILE
#include <cstdio>
#include <string>

#include "solar/eop.h"
#include "solar/site.h"

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  sundisk::eop::series eop;
  std::string message;
  if (sundisk::eop::read(argv[1], eop, message) != SUNDISK_OK) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  double t;
  sundisk_site site;
  while (std::scanf("%lf %lf %lf %lf", &t, &site.lon_deg, &site.lat_deg, &site.alt_m) == 4) {
    sundisk::earth_orientation eo;
    if (sundisk::eop::orientation_at(eop, t, eo, message) != SUNDISK_OK) {
      std::printf("error %s\n", message.c_str());
      continue;
    }
    const sundisk::site_vectors s = sundisk::wgs84_site(t, site, nullptr, &eo);
    std::printf("%.17g %.17g %.17g %.17g %.17g %.17g\n", s.pos[0], s.pos[1], s.pos[2], s.vel[0],
                s.vel[1], s.vel[2]);
  }
  return 0;
}
