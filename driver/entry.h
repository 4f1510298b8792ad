// The run of the sundisk program.
#ifndef SUNDISK_DRIVER_ENTRY_H
#define SUNDISK_DRIVER_ENTRY_H

#include <cstdio>

#include "driver/options.h"

namespace sundisk {

// Exit statuses of a run.
inline constexpr int exit_ok = 0;
inline constexpr int exit_ephemeris_failed = 1;
inline constexpr int exit_usage = 2;

// The whole program: records on out, refusals and messages on err, a list
// of instants read from in.
int run(int argc, char **argv, std::FILE *in, std::FILE *out, std::FILE *err);
// The same, a list read from standard input.
int run(int argc, char **argv, std::FILE *out, std::FILE *err);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_ENTRY_H
