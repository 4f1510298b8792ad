// Hooks of the tests, fuzz targets and benchmarks into the reader: what
// the shared source holds and has done, and the byte reversal the tests
// build tables with.  Built into sundisk_ephemeris_hooks, which only they
// link; the library has none of it.
#ifndef SUNDISK_EPHEMERIS_HOOKS_H
#define SUNDISK_EPHEMERIS_HOOKS_H

#include <sundisk/ephemeris.h>

#include <string>

#include "ephemeris/historical.h"
#include "ephemeris/table.h"

namespace sundisk::ephemeris {

// Reverses the bytes of each of `count` items of `size` bytes, in place.
void bytereorder(void *items, int size, int count);

// Data records a handle's table has read; 0 for the analytic Earth.
long record_reads_of(const sundisk_table &handle);

}  // namespace sundisk::ephemeris

namespace sundisk::ephemeris::historical {

// The shared source for `path` when it is a table file; null with the
// message when the opening fails, and null for the analytic Earth.
table *table_for(const char *path, std::string &message);
// The header of the shared table; null while none is open.
const table_header *open_header();
// Record number held in its cache; 0 when none.
int held_record();
// Runs of the opening (successful or not) and data-record reads so far,
// over every table the shared source has held.
long openings();
long record_reads();

}  // namespace sundisk::ephemeris::historical

#endif  // SUNDISK_EPHEMERIS_HOOKS_H
