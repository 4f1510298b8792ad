// The command line read into the settings of one run.
#ifndef SUNDISK_DRIVER_OPTIONS_H
#define SUNDISK_DRIVER_OPTIONS_H

#include <sundisk/solar.h>

#include <string>

namespace sundisk {

// Capacity of the table path, terminating NUL included.
inline constexpr int table_path_size = 256;

struct run_options {
  double t = 0;       // the instant, epoch time
  sundisk_site site;  // degrees and metres
  std::string table;  // empty: the default table
};

// Reads the command line into the instant, the site (degrees, metres) and
// the table path (empty: the built-in default table).  Writes the defaults
// first.  Returns 0 when a date was accepted, -1 otherwise (also for a -f
// value that does not fit the path buffer).
int parse_args(int argc, char **argv, double *t, double *lon, double *lat, double *alt,
               char *table_path);

// The same, into one value; false where parse_args gives -1.
bool read_options(int argc, char **argv, run_options &options);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_OPTIONS_H
