// The command line read into the settings of one run.  Every argument is
// either read as what it says or refused with a reason.
#ifndef SUNDISK_DRIVER_OPTIONS_H
#define SUNDISK_DRIVER_OPTIONS_H

#include <sundisk/solar.h>
#include <sundisk/time.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/output_format.h"
#include "driver/writers.h"
#include "solar/observe.h"

namespace sundisk {

// Capacity of the table path, terminating NUL included.
inline constexpr int table_path_size = 256;

enum class run_kind { report, help, version, selftest };

struct run_options {
  run_kind kind = run_kind::report;
  bool have_date = false;
  double t = 0;       // the instant, or a series' start: epoch time
  sundisk_site site;  // degrees and metres
  std::string table;  // empty: the default table
  bool list = false;  // instants from standard input, one per line
  // A series: count instants t + k * step_s, k = 0 .. count - 1.
  bool series = false;
  double step_s = 0;
  // A step in minutes, hours or days follows the UTC clock (a step over
  // an inserted second lasts a second longer); one in seconds, TAI.
  bool step_on_utc = false;
  std::int64_t count = 1;
  output_format format = output_format::text;
  int threads = 1;  // 0: every core
  sundisk_options model{SUNDISK_MODEL_CLASSIC, 695700.0};
  bool extended = false;              // -x: P and the radius in the text report
  viewpoint view = viewpoint::site;   // -view: whose cards FITS writes
  std::string date_key = "DATE-OBS";  // -datekey: the FITS card of the instant
  int digits = default_time_digits;   // -digits: decimals of time_utc
  // -carr: the instant is when this Carrington number is reached.
  bool carrington = false;
  double rotation = 0;
  // -from, -obs: who views instead of the site (the Earth's centre stays
  // the first viewpoint); its name for the records ("mars", "hgs").
  bool have_observer = false;
  vantage observer;
  std::string observer_name;
  // -trajectory: the observer's states from a file (CSV or CCSDS OEM),
  // with -obs-frame and -obs-units for a CSV file that does not say.
  std::string trajectory;
  std::string trajectory_frame, trajectory_units;
  // -header FILE (repeatable; "-" for cards on standard input): each
  // header's instant and observer; -header-observer chooses the set,
  // -check compares the header with itself and with sundisk.
  std::vector<std::string> headers;
  int header_choice = -1;  // SUNDISK_HEADER_PREFERRED
  bool check = false;
  double tolerance[3] = {0, 0, 0};  // km, arcsec, m/s; 0: the defaults
  bool model_given = false;
  // -eop FILE (else SUNDISK_EOP): IERS Earth orientation for the iau and
  // almanac models' site.
  std::string eop;
  // The date as given, read again in the modern mode for the precise
  // models.
  std::string date_text;
  // -point A,B[,C] (repeatable), -points - (one a line, an instant before
  // it or not): points on the disk instead of the disk centre, in
  // -from-frame (enum sundisk_point_frame), written in -to-frame (-1:
  // every value); -rotate-to or -rotate-by turns them with -rate.  -north
  // and -grid orient the picture of -o svg.
  std::vector<std::vector<double>> points;
  bool points_stdin = false;
  int from_frame = 0, to_frame = -1;
  bool rotate = false, rotate_to = false;
  double rotate_t = 0, rotate_s = 0;
  int rate = 0;
  int north = 0;  // -north: 0 not given, 1 celestial, 2 solar
  bool grid_carrington = false;
  // What the run should tell before it starts (a SUNDISK_SITE field the
  // command line replaced, which did not read); without "sundisk: warning: ".
  std::vector<std::string> warnings;
};

// Reads the command line; false with the reason when it is refused.  The
// default site comes from `site_env` (the text of SUNDISK_SITE) when it is
// not null: a field of it that does not read refuses the command line,
// unless the command line gives that field itself (a warning then).
// Options have a single-dash and a GNU spelling (-lat, --lat), each
// with its value as the next argument or after '=' (-lat=52, --lat=52);
// "--" ends the options.
bool read_options(int argc, char **argv, const char *site_env, run_options &options,
                  std::string &reason);

// The first instant the program reports, as a text and as the epoch time
// the parser reads from it (a test pins the two together).  Earlier
// instants are refused: every failed reading lands in -4712, and year 0 is
// no instant either.
inline constexpr const char *year_one_instant = "0001.01.01_00:00_UT";
inline constexpr double year_one_epoch_s = -62356694400.0;

// An instant of the program: a date that reads and lies in the year 1 or
// later; false with the reason.
// `mode`: SUNDISK_READ_CLASSIC, or SUNDISK_READ_MODERN for the precise
// models (UTC before 1972 with its real offsets, UT before 1960 as UT1).
bool read_instant(const char *text, double &t, std::string &reason,
                  int mode = SUNDISK_READ_CLASSIC);

// The readers of single values, for their tests.  Each gives false with a
// reason naming `what` (the option) and the text.
bool read_angle(std::string_view what, std::string_view text, bool latitude, double &deg,
                std::string &reason);
bool read_altitude(std::string_view what, std::string_view text, double &m, std::string &reason);
bool read_duration(std::string_view what, std::string_view text, double &s, std::string &reason);
// -from's BODY (mercury … pluto, moon, earth, emb; any case) and -obs's
// FRAME:A,B,C[,VA,VB,VC].
bool read_body(std::string_view what, std::string_view text, vantage &observer,
               std::string &reason);
bool read_state(std::string_view what, std::string_view text, vantage &observer,
                std::string &reason);

// The shortest step of a series: the clock's resolution is finer, but
// instants closer than this print alike at the finest -digits.
inline constexpr double shortest_step_s = 1e-6;

// The decimals of a second a date's text gives: the digits after the last
// decimal point that follows a digit ("18:17:05.123456" 6; none 0).
int fraction_digits(std::string_view text);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_OPTIONS_H
