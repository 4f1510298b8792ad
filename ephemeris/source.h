// An ephemeris as the rest of the library sees it: a span of dates, and
// the states of bodies at a date, each answer a sundisk_status with its
// message.  Two implementations: a JPL export table (ephemeris/table.h)
// and ERFA's analytic Earth (ephemeris/builtin.h); open() picks one by
// the path.  Nothing here prints, and messages end without a newline.
// Only the library's parts and their tests include this.
#ifndef SUNDISK_EPHEMERIS_SOURCE_H
#define SUNDISK_EPHEMERIS_SOURCE_H

#include <array>
#include <memory>
#include <string>

namespace sundisk::ephemeris {

// Position x, y, z then velocity; angles then their rates.
using state_vector = std::array<double, 6>;

// What the solar geometry needs of one date, from one evaluation: the
// Earth relative to the Sun and the Sun relative to the barycentre (au,
// au/day), and the nutations in longitude and obliquity (rad) when the
// source holds them.
struct solar_states {
  state_vector earth_from_sun;
  state_vector sun_from_barycentre;
  bool have_nutations;
  double dpsi, deps;
};

class source {
 public:
  virtual ~source() = default;

  // The path it was opened with ("builtin" for the analytic Earth).
  virtual const std::string &path() const = 0;
  // The Julian dates (TDB) it answers, both ends included.
  virtual double first_jd() const = 0;
  virtual double last_jd() const = 0;
  // The DE number of a table; 0 for the analytic Earth.
  virtual int series_number() const = 0;

  // State of body `target` relative to body `centre`, or the nutations
  // (14) or librations (15), at Julian date jd (numbers of enum
  // sundisk_body); km: kilometres and seconds, else au and days.  Six
  // zeros when target equals centre.  A sundisk_status; on failure `out`
  // is six zeros and `message` says why.
  virtual int state(int target, int centre, bool km, double jd, double out[6],
                    std::string &message) = 0;

  // The solar states at Julian date jd; the Earth is the same, to the
  // bit, as state(Earth, Sun) gives it.  A sundisk_status with the
  // message; `out` zero on failure.
  virtual int solar_states_at(double jd, solar_states &out, std::string &message) = 0;
  // The same at the Julian date jd0 + jd1 (any split): one double steps by
  // 40 us near 2000, two carry the date to the table's own resolution.
  virtual int solar_states_at(double jd0, double jd1, solar_states &out,
                              std::string &message) = 0;

  // A second source on what this one reads, with a cache of its own: a
  // table's copy reads the same open file (its descriptor duplicated), so
  // a path renamed, replaced or removed since the opening changes nothing.
  // A sundisk_status; on failure `out` is empty and `message` says why.
  virtual int duplicate(std::unique_ptr<source> &out, std::string &message) const = 0;
};

// Opens what `path` names: "builtin" the analytic Earth, anything else a
// table file (null: a path that cannot be opened).  A sundisk_status; on
// failure `out` is empty and `message` says why.
int open(const char *path, std::unique_ptr<source> &out, std::string &message);

}  // namespace sundisk::ephemeris

#endif  // SUNDISK_EPHEMERIS_SOURCE_H
