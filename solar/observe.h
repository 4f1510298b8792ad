// One instant seen from the Earth's centre and from a site: the one
// computation under every output of the program and the library.
#ifndef SUNDISK_SOLAR_OBSERVE_H
#define SUNDISK_SOLAR_OBSERVE_H

#include <sundisk/frames.h>
#include <sundisk/solar.h>

#include <string>
#include <string_view>

#include "ephemeris/handle.h"
#include "ephemeris/source.h"

namespace sundisk {

struct observation {
  sundisk_view earth;
  sundisk_view site;
};

inline constexpr double nominal_rsun_km = SUNDISK_NOMINAL_RSUN_KM;

// The options with their defaults filled in: the classic model, the
// nominal radius.
sundisk_options resolved(const sundisk_options *options);

// A model's name ("classic", "iau", "almanac", any case) and back; false
// or null for a name or value no model has.
bool model_from_name(std::string_view name, int &model);
const char *model_name(int model);

// Whether a site is finite and within the documented ranges; the reason
// otherwise ("latitude 95 is outside -90 to 90 degrees").
bool check_site(const sundisk_site &site, std::string &reason);

// Where a viewer stood at the instant, as the core placed it: what a
// writer needs to give its position in another frame (solar/frames.h)
// without computing it again.
struct observer_where {
  double at[6] = {};     // the viewer relative to the Sun, ICRF, m and m/s
                         // (the velocity NaN when not known)
  double earth[6] = {};  // the Earth's centre, the same way
  bool moving = false;   // whether the velocity is known
};

// Both views at epoch time t: a sundisk_status, with the message and both
// views zero on failure; `where`, when not null, receives the site's place.
int observe(ephemeris::source &table, double t, const sundisk_site &site,
            const sundisk_options &options, observation &out, std::string &message,
            observer_where *where = nullptr);

// The same on the source a handle holds, for the program.
inline int observe(sundisk_table &table, double t, const sundisk_site &site,
                   const sundisk_options &options, observation &out, std::string &message) {
  return observe(ephemeris::core_of(table), t, site, options, out, message);
}

// Who views: the Earth's centre, a site, a body of the ephemeris, or a
// state in one of the frames of sundisk/frames.h, in that frame's units
// (km and km/s; degrees and km for hgs and hgc); an icrf state may be
// relative to the solar-system barycentre instead of the Sun.
struct vantage {
  enum class kind { earth_centre, site, body, state };
  kind what = kind::earth_centre;
  sundisk_site site{};             // site
  int body = SUNDISK_EARTH;        // body: enum sundisk_body
  int frame = SUNDISK_FRAME_ICRF;  // state: enum sundisk_frame
  double state[6] = {};            // state: position, velocity
  bool has_velocity = true;        // state: false when the velocity is not known
  bool barycentric = false;        // an icrf state: from the barycentre, not the Sun
};

// The core's observer of a C one whose kind is valid (the C faces check
// it first).
inline vantage vantage_of(const sundisk_observer &observer) {
  using kind = vantage::kind;
  constexpr kind kinds[] = {kind::earth_centre, kind::site, kind::body, kind::state};
  vantage viewer;
  viewer.what = kinds[observer.kind];
  viewer.site = observer.site;
  viewer.body = observer.body;
  viewer.frame = observer.frame;
  for (int k = 0; k < 6; ++k) viewer.state[k] = observer.state[k];
  viewer.has_velocity = observer.has_velocity != 0;
  viewer.barycentric = observer.barycentric != 0;
  return viewer;
}

// The view from one observer at epoch time t: a sundisk_status, with the
// message and the view zero on failure.  Without a velocity the view has
// no aberration and NaN velocities (the almanac model is refused); off the
// Earth the Earth-fixed position is NaN.
int observe_from(ephemeris::source &table, double t, const vantage &observer,
                 const sundisk_options &options, sundisk_view &out, std::string &message);
// The same, with where the viewer stood and, when `earth` is not null, the
// view from the Earth's centre of the same instant (zero on failure).
int observe_from(ephemeris::source &table, double t, const vantage &observer,
                 const sundisk_options &options, sundisk_view &out, observer_where *where,
                 std::string &message, sundisk_view *earth = nullptr);

// The view from the Earth's centre alone, as observe gives it.
int observe_earth(ephemeris::source &table, double t, const sundisk_options &options,
                  sundisk_view &earth, std::string &message);

}  // namespace sundisk

#endif  // SUNDISK_SOLAR_OBSERVE_H
