// A picture of the disk as SVG 1.1: the writer of -o svg.  It places what
// the core computed (solar/points.h's drawing, the points' hpc values) on
// a square page; it computes nothing of the Sun.
#ifndef SUNDISK_DRIVER_SVG_H
#define SUNDISK_DRIVER_SVG_H

#include <cstdio>
#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/writers.h"
#include "ephemeris/source.h"
#include "solar/observe.h"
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

// What -o svg draws for one instant: the viewer made by the core, the
// points (from_frame values a, b) converted by it, the drawing made by it,
// and the page written here.  A sundisk_status, with the message; the
// text empty on failure.
struct picture_request {
  double t = 0;
  vantage observer;
  sundisk_options options{SUNDISK_MODEL_CLASSIC, 695700.0};
  bool carrington = false;      // the grid's longitudes
  bool celestial_north = true;  // else solar north up
  int from_frame = SUNDISK_POINTS_HPC;
  std::vector<double> a, b;  // the points
  svg_page page;
};
int disk_picture(ephemeris::source &table, const picture_request &request, std::string &svg,
                 std::string &message);

// The run of -point, -points - and -o svg: the points of one instant (or
// each line's own) in -to-frame, turned by -rotate-to or -rotate-by, as
// text, CSV or JSON records, or the picture; an exit status of
// driver/entry.h.
int run_points(const run_options &options, const run_context &context, std::FILE *in,
               std::FILE *out, std::FILE *err);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_SVG_H
