// IERS Earth orientation files: the rows of an EOP C04 or finals2000A
// file, and UT1 and the pole at an instant between them.
#ifndef SUNDISK_SOLAR_EOP_H
#define SUNDISK_SOLAR_EOP_H

#include <sundisk/solar.h>

#include <string>
#include <string_view>
#include <vector>

#include "solar/site.h"

namespace sundisk::eop {

// One row, at its instant.
struct row {
  double mjd;              // MJD UTC of the row, as the file gives it
  double t;                // the same instant, epoch time (TAI seconds)
  double ut1_minus_tai_s;  // the file's UT1 - UTC less TAI - UTC (eraDat)
  double xp_arcsec, yp_arcsec;
};

enum class format { c04, finals2000a };

struct series {
  std::string path;
  format kind = format::c04;
  std::vector<row> rows;  // strictly increasing in t
};

// Reads the text of an EOP file; `path` names it in messages.  A
// sundisk_status (SUNDISK_TABLE_DAMAGED) with the message on failure, `out`
// then empty.
int parse(std::string_view text, const std::string &path, series &out, std::string &message);

// Reads the file at `path`: parse, or SUNDISK_TABLE_UNREADABLE.
int read(const char *path, series &out, std::string &message);

// The orientation at epoch time t, linear between rows: a sundisk_status
// (SUNDISK_BAD_TIME, SUNDISK_OUTSIDE_TABLE) with the message; `out` zero
// on failure.
int orientation_at(const series &s, double t, earth_orientation &out, std::string &message);

}  // namespace sundisk::eop

// The handle of the C functions: read-only once made.
struct sundisk_eop {
  sundisk::eop::series series;
};

namespace sundisk::eop {
inline int orientation_at(const sundisk_eop &e, double t, earth_orientation &out,
                          std::string &message) {
  return orientation_at(e.series, t, out, message);
}
}  // namespace sundisk::eop

#endif  // SUNDISK_SOLAR_EOP_H
