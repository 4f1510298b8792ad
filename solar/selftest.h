// The program's self-test: reference cases as data, each checked against
// the library as installed, in a few milliseconds.
#ifndef SUNDISK_SOLAR_SELFTEST_H
#define SUNDISK_SOLAR_SELFTEST_H

#include <string>
#include <vector>

#include "ephemeris/source.h"

namespace sundisk {

// One case: what it expects, what the library gave, and whether they
// agree within the tolerance; `detail` names the failure (a status, a text).
struct selftest_row {
  std::string name;
  double expected, got, tolerance;
  bool pass;
  std::string detail;
};

// Every case on `table` (the JPL points need a DE405 table spanning them).
std::vector<selftest_row> selftest(ephemeris::source &table);

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_SELFTEST_H
