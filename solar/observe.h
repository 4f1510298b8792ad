// One instant seen from the Earth's centre and from a site: the one
// computation under every output of the program and the library.
#ifndef SUNDISK_SOLAR_OBSERVE_H
#define SUNDISK_SOLAR_OBSERVE_H

#include <sundisk/solar.h>

#include <string>
#include <string_view>

namespace sundisk {

struct observation {
  sundisk_view earth;
  sundisk_view site;
};

// The IAU 2015 nominal solar radius, km.
inline constexpr double nominal_rsun_km = 695700.0;

// The options with their defaults filled in: the classic model, the
// nominal radius.
sundisk_options resolved(const sundisk_options *options);

// A model's name ("classic", "iau", "almanac") and back; false for a name
// no model has.
bool model_from_name(std::string_view name, int &model);
const char *model_name(int model);

// Both views at epoch time t.  False, with a message and both views zero,
// when the table cannot answer or a view is not finite (a site far beyond
// any observer overflows).
bool observe(sundisk_table &table, double t, const sundisk_site &site,
             const sundisk_options &options, observation &out, std::string &message);

// The view from the Earth's centre alone, as observe gives it.
bool observe_earth(sundisk_table &table, double t, const sundisk_options &options,
                   sundisk_view &earth, std::string &message);

// The classic model with the nominal radius.
bool observe(sundisk_table &table, double t, const sundisk_site &site, observation &out,
             std::string &message);

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_OBSERVE_H
