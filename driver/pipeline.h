// A run's instants, from the command line, a series or a list, computed on
// one or more threads and written in their order.
#ifndef SUNDISK_DRIVER_PIPELINE_H
#define SUNDISK_DRIVER_PIPELINE_H

#include <cstdio>

#include "driver/options.h"
#include "driver/writers.h"

namespace sundisk {

// Computes and writes every instant the options name; `in` is read for a
// list.  Returns the exit status: 0 when every instant was written, 1 when
// one failed (its message on err) or the output could not be written.
int run_instants(const run_options &options, const run_context &context, std::FILE *in,
                 std::FILE *out, std::FILE *err);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_PIPELINE_H
