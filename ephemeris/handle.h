// What a sundisk_table handle is: a table of the core, so that C++ callers
// can use its methods (state, first_jd, last_jd, series_number) directly.
// Only the library's parts and their tests include this.
#ifndef SUNDISK_EPHEMERIS_HANDLE_H
#define SUNDISK_EPHEMERIS_HANDLE_H

#include <sundisk/ephemeris.h>

#include <utility>

#include "ephemeris/table.h"

struct sundisk_table : sundisk::ephemeris::table {
  explicit sundisk_table(sundisk::ephemeris::table &&t) : table(std::move(t)) {}
};

#endif  // SUNDISK_EPHEMERIS_HANDLE_H
