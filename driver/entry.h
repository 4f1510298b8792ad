// The command line and the run of the sundisk program.
#ifndef SUNDISK_DRIVER_ENTRY_H
#define SUNDISK_DRIVER_ENTRY_H

#include <cstdio>

namespace sundisk {

// Exit statuses of a run.
inline constexpr int exit_ok = 0;
inline constexpr int exit_ephemeris_failed = 1;
inline constexpr int exit_usage = 2;

// Capacity of the table path, terminating NUL included.
inline constexpr int table_path_size = 256;

// Reads the command line into the instant, the site (degrees, metres) and
// the table path (empty: the built-in default table).  Writes the defaults
// first.  Returns 0 when a date was accepted, -1 otherwise (also for a -f
// value that does not fit the path buffer).
int parse_args(int argc, char **argv, double *t, double *lon, double *lat, double *alt,
               char *table_path);

// The whole program: report on out, usage and reader messages on err.
int run(int argc, char **argv, std::FILE *out, std::FILE *err);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_ENTRY_H
