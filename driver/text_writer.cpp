/*
 * Prints an observation as plain text straight to a stream. write_header echoes the site and
 * instant, and write_views prints a heading and a row for the Earth, then for the site, both
 * through write_row.
 */
#include "driver/text_writer.h"

#include <sundisk/time.h>

namespace sundisk {

namespace {

// Both rows share one format, so their columns line up under headings that differ only in the
// first label.
void write_row(std::FILE *out, const char *heading, const sundisk_view &v) {
  std::fprintf(out, "%s\n", heading);
  std::fprintf(out, "%.10f  %8.3f %9.4f %8.2f %8.2f %7.1f %.6f\n", v.dist_au, v.l0_deg, v.b0_deg,
               v.vr_ms, v.vn_ms, v.vw_ms, v.carrington);
}

}  // namespace

void write_header(std::FILE *out, const sundisk_site &site, double t) {
  char when[64];
  sundisk_format_time(when, sizeof when, "UT", 0, t);
  std::fprintf(out, "Local ephemeris for lon %.2f lat %.2f alt %.0f at %s\n", site.lon_deg,
               site.lat_deg, site.alt_m, when);
}

void write_views(std::FILE *out, const observation &o) {
  write_row(out, "EARTH_D (au)  L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot", o.earth);
  write_row(out, "OBS_DIST (au) L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot", o.site);
}

}  // namespace sundisk
