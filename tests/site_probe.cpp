// Prints the site's GCRS position (m) and velocity (m/s) in the iau model,
// for the tests that hold it against astropy.
// Usage: site_probe EPOCH_TIME LON_DEG LAT_DEG ALT_M
#include <cstdio>
#include <cstdlib>

#include "solar/site.h"

int main(int argc, char **argv) {
  if (argc != 5) return 2;
  const sundisk_site site{std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4])};
  const sundisk::site_vectors s = sundisk::wgs84_site(std::atof(argv[1]), site);
  std::printf("%.17g %.17g %.17g %.17g %.17g %.17g\n", s.pos[0], s.pos[1], s.pos[2], s.vel[0],
              s.vel[1], s.vel[2]);
  return 0;
}
