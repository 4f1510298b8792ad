// The analytic Earth of ERFA (eraEpv00) in place of a table: the Earth,
// the Sun and the solar-system barycentre, for dates no table covers.
#ifndef SUNDISK_EPHEMERIS_BUILTIN_H
#define SUNDISK_EPHEMERIS_BUILTIN_H

#include <cstdint>
#include <memory>
#include <string>

#include "ephemeris/chebyshev.h"
#include "ephemeris/source.h"

namespace sundisk::ephemeris {

// The path that names it.
inline constexpr const char *builtin_path = "builtin";
// Julian dates it answers: 1600.01.01 to 2500.01.01.  eraEpv00 is fitted to
// 1900-2100 (4.6 km rms); beyond, its error grows slowly, and beyond these
// years a table of a real ephemeris is the only sound source.
inline constexpr double builtin_first_jd = 2305447.5;
inline constexpr double builtin_last_jd = 2634166.5;

// eraEpv00 and eraNut00b are read through Chebyshev series fitted to them
// on the first use of each interval of 16 days from builtin_first_jd, as a
// table's records are read: degree 16 at Chebyshev nodes for the Earth
// relative to the Sun and the Sun relative to the barycentre (positions
// and velocities, each their own series), degree 12 in halves of 8 days
// for the nutations.  Within 1 m and 1e-6 m/s of eraEpv00 called at the
// date itself, and 1e-12 rad of eraNut00b, over the whole span (eraEpv00
// is good to some 5 km, and itself rounds its date to 0.2 m of the
// Earth's path at the ends of the span).
inline constexpr double builtin_interval_days = 16.0;
inline constexpr int builtin_state_coefficients = 17;
inline constexpr int builtin_nutation_coefficients = 13;
inline constexpr int builtin_nutation_parts = 2;

class analytic_earth final : public source {
 public:
  const std::string &path() const override { return path_; }
  double first_jd() const override { return builtin_first_jd; }
  double last_jd() const override { return builtin_last_jd; }
  int series_number() const override { return 0; }

  // Bodies 3, 11 and 12 only: any other valid body is not in it
  // (SUNDISK_NOT_IN_TABLE).
  int state(int target, int centre, bool km, double jd, double out[6],
            std::string &message) override;
  // With IAU 2000B's nutations (eraNut00b), which the solar core would
  // otherwise compute itself.
  int solar_states_at(double jd, solar_states &out, std::string &message) override;
  // Another analytic Earth: its fitted intervals are its own.
  int duplicate(std::unique_ptr<source> &out, std::string &message) const override;

 private:
  // The series of one interval: positions (au) then velocities (au/day)
  // of the Earth from the Sun and of the Sun from the barycentre, and the
  // nutations (rad), laid out as a table's record is.
  struct interval {
    bool filled = false;
    std::int64_t index = 0;
    double state[2][6][builtin_state_coefficients];
    double nutation[builtin_nutation_parts][2][builtin_nutation_coefficients];
  };
  // A few intervals, the slot of interval i being i mod 4: a series that
  // steps back over a boundary keeps both.
  static constexpr int slot_count = 4;

  // The fitted values at jd: Earth heliocentric and barycentric as
  // eraEpv00 returns them, the nutations; a sundisk_status.
  int evaluate(double jd, double pvh[2][3], double pvb[2][3], double nutation[2],
               std::string &message);
  const interval &fitted(std::int64_t index);

  std::string path_ = builtin_path;
  std::unique_ptr<interval[]> slots_ = std::make_unique<interval[]>(slot_count);
  chebyshev_workspace state_workspace_, nutation_workspace_;
};

}  // namespace sundisk::ephemeris

#endif  // SUNDISK_EPHEMERIS_BUILTIN_H
