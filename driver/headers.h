// Runs whose instants and observers come from FITS headers (-header), and
// the check of each header against itself and against sundisk (-check).
#ifndef SUNDISK_DRIVER_HEADERS_H
#define SUNDISK_DRIVER_HEADERS_H

#include <cstdio>

#include "driver/options.h"
#include "driver/writers.h"

namespace sundisk {

// One record per header, or its check; the exit status: 0 when every
// header was read (and, with -check, agrees within the tolerances), 1
// otherwise.
int run_headers(const run_options &options, const run_context &context, std::FILE *in,
                std::FILE *out, std::FILE *err);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_HEADERS_H
