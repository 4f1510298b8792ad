// Points on the disk for one viewer at one instant, and their turning
// with the Sun's differential rotation (sundisk/points.h defines the
// frames); the lines of a drawing of the disk.
#ifndef SUNDISK_SOLAR_POINTS_H
#define SUNDISK_SOLAR_POINTS_H

#include <sundisk/points.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ephemeris/source.h"
#include "solar/observe.h"

namespace sundisk {

bool point_frame_from_name(std::string_view name, int &frame);
const char *point_frame_name(int frame);
bool rate_from_name(std::string_view name, int &rate);
const char *rate_name(int rate);

// The sidereal turn of the surface at a latitude over a duration, deg;
// NaN for an unknown rate.
double rotation_deg(int rate, double lat_deg, double duration_s);

// The set-up of one instant and viewer: a sundisk_status, the viewer all
// zeros on failure.
int points_viewer(ephemeris::source &table, double t, const vantage &observer,
                  const sundisk_options &options, sundisk_points_viewer &viewer,
                  std::string &message);

// How a batch is worked: four points at a time where the processor has
// the lanes for it (AVX2), or each point alone.  Both give the same bits;
// tests hold them to it.
enum class point_path { best, single };

// n points of from_frame in every frame; a sundisk_status (the first
// refused point named), every point written whatever it is.
int convert_points(const sundisk_points_viewer &viewer, int from_frame, std::size_t n,
                   const double *a, const double *b, const double *c, int flags, sundisk_point *out,
                   std::string &message, point_path path = point_path::best);

// The same points turned from one viewer's instant to another's and seen
// by the second.
int rotate_points(const sundisk_points_viewer &from, const sundisk_points_viewer &to, int rate,
                  int from_frame, std::size_t n, const double *a, const double *b, const double *c,
                  int flags, sundisk_point *out, std::string &message);

// What a picture of the disk shows, in hpc arcsec as the chosen north
// has them (x west, y north): the writer scales and places, nothing more.
struct disk_drawing {
  struct line {
    std::vector<double> x, y;  // one visible run of a grid line
    double value_deg;          // its longitude or latitude
    bool meridian;             // a line of longitude
  };
  double radius_arcsec = 0;            // the limb
  double p_deg = 0, b0_deg = 0;        // the view's
  double l0_deg = 0;                   // the central meridian's Carrington longitude
  double centre_lon_deg = 0;           // the grid's longitude at the disk centre
  bool carrington = false;             // the grid's longitudes are Carrington ones
  bool celestial_north = true;         // celestial north up (else solar north)
  double pole[2] = {}, south[2] = {};  // the poles' places
  bool pole_visible = false, south_visible = false;
  double axis_end[2][2] = {};  // the rotation axis drawn past the limb
  double grid_centre[2] = {};  // the equator on the central meridian (NaN behind)
  std::vector<line> grid;
  std::vector<double> meridian_x, meridian_y;  // the central meridian's visible run
};

// The drawing of a viewer's disk with a grid every step_deg.
disk_drawing draw_disk(const sundisk_points_viewer &viewer, bool carrington, bool celestial_north,
                       double step_deg);

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_POINTS_H
