// A picture of the disk as SVG 1.1: the writer of -o svg.  It places what
// the core computed (solar/points.h's drawing, the points' hpc values) on
// a square page; it computes nothing of the Sun.
#ifndef SUNDISK_DRIVER_SVG_H
#define SUNDISK_DRIVER_SVG_H

#include <string>
#include <vector>

#include "solar/points.h"

namespace sundisk {

struct svg_point {
  double x_arcsec, y_arcsec;  // hpc in the drawing's orientation
  bool on_disk;               // drawn filled; hollow when behind the limb
  std::string label;          // "" for none
};

struct svg_page {
  int size_px = 1000;   // the square's side; the disk's radius is 0.4 of it
  std::string instant;  // the caption's lines, as the program prints them
  std::string viewer;
  std::string model;
};

// The page's scale and centre, as the writer draws them (the tests locate
// the disk's marks in a rendering by these).
struct svg_layout {
  double centre_px, px_per_arcsec;
};
svg_layout svg_layout_of(const disk_drawing &d, const svg_page &page);

// The whole SVG document.  Its marks are of colours used for nothing else:
// the limb #ff8000, the north pole #ff0000 (filled when seen, a ring when
// behind the disk), the south pole #8000ff, the disk centre #00b000, the
// grid's centre (the equator on the central meridian) #a000a0, points
// #0000ff.
std::string disk_svg(const disk_drawing &d, const std::vector<svg_point> &points,
                     const svg_page &page);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_SVG_H
