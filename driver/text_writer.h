// The report as people read it: a header line, then two headings and two
// rows.
#ifndef SUNDISK_DRIVER_TEXT_WRITER_H
#define SUNDISK_DRIVER_TEXT_WRITER_H

#include <cstdio>

#include "solar/observe.h"

namespace sundisk {

// The line that echoes the site and the instant (UT, whole seconds).
void write_header(std::FILE *out, const sundisk_site &site, double t);

// The headings and rows of both viewpoints.
void write_views(std::FILE *out, const observation &o);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_TEXT_WRITER_H
