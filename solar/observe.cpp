#include "solar/observe.h"

#include <cmath>
#include <cstdio>

#include "ephemeris/handle.h"
#include "solar/constants.h"
#include "solar/disk.h"
#include "solar/site.h"

namespace sundisk {

namespace {

bool finite(const sundisk_view &v) {
  for (const double x : {v.dist_au, v.l0_deg, v.b0_deg, v.vr_ms, v.vn_ms, v.vw_ms, v.carrington})
    if (!std::isfinite(x)) return false;
  return true;
}

}  // namespace

bool earth_state(sundisk_table &table, double jd, double state[6], std::string &message) {
  if (!table.state(SUNDISK_EARTH, SUNDISK_SUN, false, jd, state, message)) {
    // The reader's texts end with a line break; a message here does not.
    if (!message.empty() && message.back() == '\n') message.pop_back();
    return false;
  }
  for (int k = 0; k < 3; ++k) {
    state[k] *= metres_per_au;
    state[k + 3] *= mps_per_au_per_day;
  }
  return true;
}

bool observe(sundisk_table &table, double t, const sundisk_site &site, observation &out,
             std::string &message) {
  out = observation{};
  const report_times q = times_of(t);
  const site_vectors s =
      rigid_earth_site(t, site.lat_deg * rad_per_deg, site.lon_deg * rad_per_deg, site.alt_m);
  double centre[6];
  if (!earth_state(table, q.jd_tt, centre, message)) return false;
  double at_site[6];
  for (int k = 0; k < 3; ++k) {
    at_site[k] = centre[k] + s.pos[k];
    at_site[k + 3] = centre[k + 3] + s.vel[k];
  }
  const observation o{sun_disk_centre(centre, centre + 3, q.carr0, q.meridian),
                      sun_disk_centre(at_site, at_site + 3, q.carr0, q.meridian)};
  if (!finite(o.earth) || !finite(o.site)) {
    char text[160];
    std::snprintf(text, sizeof text, "** Error: No finite report for lon %g lat %g alt %g",
                  site.lon_deg, site.lat_deg, site.alt_m);
    message = text;
    return false;
  }
  out = o;
  return true;
}

}  // namespace sundisk
