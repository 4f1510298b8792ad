// The command line read into the settings of one run.  Every argument is
// either read as what it says or refused with a reason.
#ifndef SUNDISK_DRIVER_OPTIONS_H
#define SUNDISK_DRIVER_OPTIONS_H

#include <sundisk/solar.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/writers.h"

namespace sundisk {

// Capacity of the table path, terminating NUL included.
inline constexpr int table_path_size = 256;

enum class run_kind { report, help, version };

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
  std::int64_t count = 1;
  output_format format = output_format::text;
  int threads = 1;  // 0: every core
  sundisk_options model{SUNDISK_MODEL_CLASSIC, 695700.0};
  bool extended = false;  // -x: P and the radius in the text report
  // -carr: the instant is when this Carrington number is reached.
  bool carrington = false;
  double rotation = 0;
};

// Reads the command line; false with the reason when it is refused.  The
// default site comes from `site_env` (the text of SUNDISK_SITE) when it is
// not null.
bool read_options(int argc, char **argv, const char *site_env, run_options &options,
                  std::string &reason);

// An instant of the program: a date that reads and lies in the year 1 or
// later; false with the reason.
bool read_instant(const char *text, double &t, std::string &reason);

// The readers of single values, for their tests.  Each gives false with a
// reason naming `what` (the option) and the text.
bool read_angle(std::string_view what, std::string_view text, bool latitude, double &deg,
                std::string &reason);
bool read_altitude(std::string_view what, std::string_view text, double &m, std::string &reason);
bool read_duration(std::string_view what, std::string_view text, double &s, std::string &reason);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_OPTIONS_H
