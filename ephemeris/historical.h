// The historical functions' one shared table (pleph_ext, pleph and their
// _status forms), and hooks into it for the tests.  Only the reader and
// its tests include this.
#ifndef SUNDISK_EPHEMERIS_HISTORICAL_H
#define SUNDISK_EPHEMERIS_HISTORICAL_H

#include <string>

#include "ephemeris/table.h"

namespace sundisk::ephemeris::historical {

// The shared table for `path`: the open one when it was opened with that
// path, else the open one closed and `path` opened.  Null with the
// message when that opening fails; no table is open then.
table *table_for(const char *path, std::string &message);

// ---- Test hooks -----------------------------------------------------------

// The header of the shared table; null while none is open.
const table_header *open_header();
// Record number held in its cache; 0 when none.
int held_record();
// Runs of the opening (successful or not) and data-record reads so far,
// over every table the shared handle has held.
long openings();
long record_reads();
// Closes the shared table, if any, so that the next call opens afresh.
void close_table();

}  // namespace sundisk::ephemeris::historical

#endif  // SUNDISK_EPHEMERIS_HISTORICAL_H
