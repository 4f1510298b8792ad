// The picture of the disk for the rendering tests, as -o svg draws it:
// svg_probe T MODEL NORTH GRID [X,Y ...] writes the SVG of the Earth's
// centre's view at epoch time T (NORTH celestial or solar, GRID hgs or
// hgc; points in hpc arcsec as NORTH has them) to standard output.
#include <sundisk/sundisk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/svg.h"
#include "ephemeris/handle.h"
#include "solar/points.h"

int main(int argc, char **argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: svg_probe T MODEL NORTH GRID [X,Y ...]\n");
    return 2;
  }
  const double t = std::strtod(argv[1], nullptr);
  int model = 0;
  if (sundisk_model_from_name(argv[2], &model) != SUNDISK_OK) return 2;
  const bool celestial = std::strcmp(argv[3], "celestial") == 0;
  const bool carrington = std::strcmp(argv[4], "hgc") == 0;
  char message[512];
  sundisk_table *table = sundisk_table_open(nullptr, message, sizeof message);
  if (!table) {
    std::fprintf(stderr, "%s\n", message);
    return 1;
  }
  const sundisk_options options{model, 0};
  sundisk_points_viewer v;
  if (sundisk_points_viewer_at(table, t, nullptr, &options, &v, message, sizeof message)) {
    std::fprintf(stderr, "%s\n", message);
    return 1;
  }
  std::vector<double> x, y;
  for (int k = 5; k < argc; ++k) {
    double a = 0, b = 0;
    if (std::sscanf(argv[k], "%lf,%lf", &a, &b) != 2) return 2;
    x.push_back(a);
    y.push_back(b);
  }
  std::vector<sundisk_point> p(x.size());
  sundisk_points_convert(&v, SUNDISK_POINTS_HPC, x.size(), x.data(), y.data(), nullptr,
                         celestial ? SUNDISK_POINTS_CELESTIAL_NORTH : 0, p.data(), message,
                         sizeof message);
  std::vector<sundisk::svg_point> drawn;
  for (std::size_t k = 0; k < p.size(); ++k)
    drawn.push_back({p[k].hpc_x_arcsec, p[k].hpc_y_arcsec, p[k].on_disk == 1,
                     "spot " + std::to_string(k + 1)});
  const sundisk::disk_drawing d = sundisk::draw_disk(v, carrington, celestial, 15);
  const std::string svg =
      sundisk::disk_svg(d, drawn, {1000, argv[1], "the Earth's centre", argv[2]});
  std::fwrite(svg.data(), 1, svg.size(), stdout);
  sundisk_table_close(table);
  return 0;
}
