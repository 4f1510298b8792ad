// Compiled twice: once with the build tree's table path, once with the
// installed one, so that each binary finds its own table without -f.
#include "ephemeris/reader.h"

#ifndef SUNDISK_DEFAULT_TABLE
#error "SUNDISK_DEFAULT_TABLE must name the default table's path"
#endif

extern "C" const char *pleph_default_table(void) { return SUNDISK_DEFAULT_TABLE; }
