// The picture of the disk for the rendering tests, as -o svg draws it:
// svg_probe T MODEL NORTH GRID [X,Y ...] writes the SVG of the Earth's
// centre's view at epoch time T (NORTH celestial or solar, GRID hgs or
// hgc; points in hpc arcsec as NORTH has them) to standard output.
#include <sundisk/sundisk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/svg.h"
#include "ephemeris/handle.h"

int main(int argc, char **argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: svg_probe T MODEL NORTH GRID [X,Y ...]\n");
    return 2;
  }
  sundisk::picture_request request;
  request.t = std::strtod(argv[1], nullptr);
  if (sundisk_model_from_name(argv[2], &request.options.model) != SUNDISK_OK) return 2;
  request.celestial_north = std::strcmp(argv[3], "celestial") == 0;
  request.carrington = std::strcmp(argv[4], "hgc") == 0;
  for (int k = 5; k < argc; ++k) {
    double a = 0, b = 0;
    if (std::sscanf(argv[k], "%lf,%lf", &a, &b) != 2) return 2;
    request.a.push_back(a);
    request.b.push_back(b);
  }
  request.page = {1000, argv[1], "the Earth's centre", argv[2]};
  char message[512];
  sundisk_table *table = sundisk_table_open(nullptr, message, sizeof message);
  if (!table) {
    std::fprintf(stderr, "%s\n", message);
    return 1;
  }
  std::string svg, why;
  const int status =
      sundisk::disk_picture(sundisk::ephemeris::core_of(*table), request, svg, why);
  sundisk_table_close(table);
  if (status != SUNDISK_OK) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  std::fwrite(svg.data(), 1, svg.size(), stdout);
  return 0;
}
