// The analytic Earth of ERFA (eraEpv00) in place of a table: the Earth,
// the Sun and the solar-system barycentre, for dates no table covers.
#ifndef SUNDISK_EPHEMERIS_BUILTIN_H
#define SUNDISK_EPHEMERIS_BUILTIN_H

#include <memory>
#include <string>

#include "ephemeris/source.h"

namespace sundisk::ephemeris {

// The path that names it.
inline constexpr const char *builtin_path = "builtin";
// Julian dates it answers: 1600.01.01 to 2500.01.01.  eraEpv00 is fitted to
// 1900-2100 (4.6 km rms); beyond, its error grows slowly, and beyond these
// years a table of a real ephemeris is the only sound source.
inline constexpr double builtin_first_jd = 2305447.5;
inline constexpr double builtin_last_jd = 2634166.5;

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
  // Without nutations: the solar core then takes IAU 2000B's.
  int solar_states_at(double jd, solar_states &out, std::string &message) override;
  int solar_states_at(double jd0, double jd1, solar_states &out, std::string &message) override;
  // Another analytic Earth: it holds nothing to share.
  int duplicate(std::unique_ptr<source> &out, std::string &message) const override;

 private:
  std::string path_ = builtin_path;
};

}  // namespace sundisk::ephemeris

#endif  // SUNDISK_EPHEMERIS_BUILTIN_H
