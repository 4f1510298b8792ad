// The historical functions' one shared source (pleph_ext, pleph and their
// _status forms).  Only the reader and its tests include this; the tests'
// hooks into it are in ephemeris/hooks.h.
#ifndef SUNDISK_EPHEMERIS_HISTORICAL_H
#define SUNDISK_EPHEMERIS_HISTORICAL_H

#include <memory>
#include <string>

#include "ephemeris/source.h"

namespace sundisk::ephemeris::historical {

// All the historical functions keep between calls.
struct shared_state {
  std::unique_ptr<source> open;  // the one open source
  long openings = 0;             // runs of the opening, successful or not
  long reads_before = 0;         // data records read from the tables closed since
};

shared_state &shared();

// The shared source for `path`: the open one when it was opened with that
// path, else the open one closed and `path` opened.  A sundisk_status;
// null with the message when that opening fails, no source open then.
int source_for(const char *path, source *&out, std::string &message);

// Closes the shared source, if any, so that the next call opens afresh.
void close_table();

}  // namespace sundisk::ephemeris::historical

#endif  // SUNDISK_EPHEMERIS_HISTORICAL_H
