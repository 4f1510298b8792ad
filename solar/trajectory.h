// A spacecraft's trajectory: states read from a CSV table or a CCSDS OEM
// (KVN form) and interpolated at any instant inside the file's span.  A
// pure core: read() takes the file's bytes, evaluate() an instant;
// sundisk/trajectory.h documents the formats, the interpolation and its
// error for callers.
#ifndef SUNDISK_SOLAR_TRAJECTORY_H
#define SUNDISK_SOLAR_TRAJECTORY_H

#include <sundisk/trajectory.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "solar/observe.h"

namespace sundisk {

// The longest line either format may hold, end of line excluded: a bound
// on what one line can make the reader hold, far beyond any real file's.
inline constexpr std::size_t trajectory_line_max = 4096;
// The largest file trajectory_read_file reads (1 GiB): a 1-minute
// ephemeris of ten years in CSV is some 500 MB.
inline constexpr std::size_t trajectory_file_max = std::size_t{1} << 30;
// Samples taken per instant: Hermite on positions and velocities at 4
// samples (degree 7); Lagrange on positions alone at 8 (degree 7).
inline constexpr int hermite_points_default = 4;
inline constexpr int lagrange_points_default = 8;
inline constexpr int trajectory_points_max = 16;

// The units of a CSV file's positions and velocities.
enum class trajectory_units { km, m, au };

// A units name as a CSV file or a caller gives it ("km", "km, km/s",
// "m, m/s", "au, au/day", any case, spaces free); false for any other.
bool trajectory_units_from_name(std::string_view name, trajectory_units &units);

// What the caller says of a CSV file and of EME2000 (sundisk/trajectory.h).
struct trajectory_options {
  int frame = -1;          // enum sundisk_frame; -1: the file's "# frame:" line
  bool has_units = false;  // false: the file's "# units:" line, else km
  trajectory_units units = trajectory_units::km;
  bool eme2000_as_icrf = false;
  bool derive_velocity = false;
};

// One run of samples interpolated on its own: an OEM segment, or a whole
// CSV file.
struct trajectory_segment {
  std::vector<double> t;       // epoch times, strictly increasing
  std::vector<double> state;   // 6 a sample: km, km/s in the trajectory's frame
  double first = 0, last = 0;  // the span served, inside [t.front(), t.back()]
  int points = 0;              // samples per instant (at most t.size())
  int line = 0;                // the line that opened it, for messages
};

// Where a series left off: the segment and the interval of the last
// instant, tried first by the next; and what the window of samples of the
// last instant costs to set up, kept for the next instant in it.
struct trajectory_cursor {
  std::size_t segment = 0;
  std::size_t interval = 0;
  std::size_t window_segment = static_cast<std::size_t>(-1);
  std::size_t window = 0;                // the window's first sample
  double t_ref = 0, h = 1;               // u = (t - t_ref) / h
  double u[trajectory_points_max];       // the window's nodes
  double weight[trajectory_points_max];  // 1 / prod (u_k - u_j), j != k
  double c[trajectory_points_max];       // sum 1 / (u_k - u_j), j != k
};

struct trajectory {
  int frame = SUNDISK_FRAME_ICRF;  // enum sundisk_frame of every state
  bool barycentric = false;        // icrf from the solar-system barycentre
  bool has_velocity = false;       // the file gives velocities
  bool derive_velocity = false;    // positions only: velocity from the interpolant
  bool oem = false;
  std::string object;                        // OBJECT_NAME, or "" for CSV
  std::vector<trajectory_segment> segments;  // in time order, spans not overlapping

  double first() const { return segments.front().first; }
  double last() const { return segments.back().last; }
  std::size_t samples() const;
};

// A trajectory from a file's bytes; `name` names the file in messages.  A
// sundisk_status: SUNDISK_OK, SUNDISK_TABLE_DAMAGED (what was wrong, its
// line and text), SUNDISK_BAD_OPTION (the options); out is empty on
// failure.
int trajectory_read(std::string_view bytes, std::string_view name,
                    const trajectory_options &options, trajectory &out, std::string &message);

// The same from a file: SUNDISK_TABLE_UNREADABLE when it cannot be read.
int trajectory_read_file(const std::string &path, const trajectory_options &options,
                         trajectory &out, std::string &message);

// The state at epoch time t (km, km/s in the trajectory's frame): a
// sundisk_status, SUNDISK_OUTSIDE_TABLE with the span in the message for
// an instant no segment serves, SUNDISK_BAD_TIME for t not finite.  The
// velocity is NaN and velocity false when there is none to give.
int trajectory_state(const trajectory &trajectory, double t, trajectory_cursor &cursor,
                     double state[6], bool &velocity, std::string &message);

// The observer at t, a state in the trajectory's frame: what observe_from
// takes.
int trajectory_observer(const trajectory &trajectory, double t, trajectory_cursor &cursor,
                        vantage &observer, std::string &message);

// The span of an instant's refusal, also for callers that say it:
// "2024-04-01T00:00:00.000Z to 2024-04-08T00:00:00.000Z".
std::string trajectory_span_text(const trajectory &trajectory);

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_TRAJECTORY_H
