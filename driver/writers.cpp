#include "driver/writers.h"

#include <sundisk/time.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "solar/constants.h"

namespace sundisk {

namespace {

// ---- Text: the report as people read it ------------------------------------

void append_printf_row(std::string &out, const sundisk_view &v, bool extended) {
  char line[256];
  int n = std::snprintf(line, sizeof line, "%.10f  %8.3f %9.4f %8.2f %8.2f %7.1f %.6f", v.dist_au,
                        v.l0_deg, v.b0_deg, v.vr_m_s, v.vn_m_s, v.vw_m_s, v.carrington);
  out.append(line, static_cast<std::size_t>(n));
  if (extended) {
    n = std::snprintf(line, sizeof line, " %9.4f %10.3f", v.p_deg, v.radius_arcsec);
    out.append(line, static_cast<std::size_t>(n));
  }
  out += '\n';
}

void append_text(const run_context &run, double t, const observation &o, std::string &out) {
  const char *more = run.extended ? "   P (deg) R (arcsec)\n" : "\n";
  out += header_line(run.site, t);
  out += "EARTH_D (au)  L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot";
  out += more;
  append_printf_row(out, o.earth, run.extended);
  out += "OBS_DIST (au) L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot";
  out += more;
  append_printf_row(out, o.site, run.extended);
}

// ---- CSV -------------------------------------------------------------------

constexpr const char *csv_columns =
    "time_utc,viewpoint,dist_au,l0_deg,b0_deg,vr_m_s,vn_m_s,vw_m_s,carrington,p_deg,"
    "radius_arcsec,light_time_s\n";

void append_csv_row(std::string &out, const std::string &when, const char *viewpoint,
                    const sundisk_view &v) {
  out += when;
  out += ',';
  out += viewpoint;
  for (const double x : {v.dist_au, v.l0_deg, v.b0_deg, v.vr_m_s, v.vn_m_s, v.vw_m_s, v.carrington,
                         v.p_deg, v.radius_arcsec, v.light_time_s}) {
    out += ',';
    append_number(out, x);
  }
  out += '\n';
}

// ---- JSON Lines ------------------------------------------------------------

void append_json_view(std::string &out, const sundisk_view &v) {
  const std::pair<const char *, double> fields[] = {{"dist_au", v.dist_au},
                                                    {"l0_deg", v.l0_deg},
                                                    {"b0_deg", v.b0_deg},
                                                    {"vr_m_s", v.vr_m_s},
                                                    {"vn_m_s", v.vn_m_s},
                                                    {"vw_m_s", v.vw_m_s},
                                                    {"carrington", v.carrington},
                                                    {"p_deg", v.p_deg},
                                                    {"radius_arcsec", v.radius_arcsec},
                                                    {"light_time_s", v.light_time_s}};
  char sep = '{';
  for (const auto &[name, x] : fields) {
    out += sep;
    out += '"';
    out += name;
    out += "\":";
    append_number(out, x);
    sep = ',';
  }
  out += '}';
}

void append_json(const run_context &run, double t, const observation &o, std::string &out) {
  out += "{\"time_utc\":\"";
  out += iso_utc(t);
  out += "\",\"tai_s\":";
  append_number(out, t);
  out += ",\"observer\":{\"lon_deg\":";
  append_number(out, run.site.lon_deg);
  out += ",\"lat_deg\":";
  append_number(out, run.site.lat_deg);
  out += ",\"alt_m\":";
  append_number(out, run.site.alt_m);
  out += "},\"table\":";
  append_json_string(out, run.table);
  out += ",\"model\":";
  append_json_string(out, model_name(run.options.model));
  out += ",\"rsun_km\":";
  append_number(out, run.options.rsun_km);
  out += ",\"earth\":";
  append_json_view(out, o.earth);
  out += ",\"site\":";
  append_json_view(out, o.site);
  out += "}\n";
}

// ---- FITS header cards -------------------------------------------------------

constexpr std::size_t card_width = 80;

// One card: the keyword in columns 1-8, "= " and the value from column 11
// (numbers right-justified to column 30, as the fixed format has them),
// then the comment, the whole padded or cut to 80 columns.
void append_card(std::string &out, const char *key, const std::string &value, bool numeric,
                 const char *comment) {
  std::string card = key;
  card.resize(8, ' ');
  card += "= ";
  if (numeric && value.size() < 20) card.append(20 - value.size(), ' ');
  card += value;
  card += " / ";
  card += comment;
  card.resize(card_width, ' ');
  out += card;
  out += '\n';
}

std::string fits_number(double x) {
  std::string s;
  append_number(s, x);
  // A FITS real needs a decimal point or an exponent, and writes E.
  bool real = false;
  for (char &c : s) {
    if (c == 'e') c = 'E';
    if (c == '.' || c == 'E') real = true;
  }
  if (!real) s += ".0";
  return s;
}

void append_fits_view(const run_context &run, const std::string &date_obs, const char *viewpoint,
                      const sundisk_view &v, bool site, std::string &out) {
  std::string comment = "COMMENT sundisk: " + date_obs + " UTC seen from " + viewpoint;
  comment.resize(card_width, ' ');
  out += comment;
  out += '\n';
  std::string quoted = "'" + date_obs + "'";
  append_card(out, "DATE-OBS", quoted, false, "[UTC] instant of the observation");
  append_card(out, "DSUN_OBS", fits_number(v.dist_au * metres_per_au), true,
              "[m] distance from the Sun's centre");
  append_card(out, "HGLN_OBS", fits_number(v.hgln_deg), true, "[deg] Stonyhurst longitude");
  append_card(out, "HGLT_OBS", fits_number(v.b0_deg), true, "[deg] Stonyhurst latitude");
  append_card(out, "CRLN_OBS", fits_number(v.l0_deg), true, "[deg] Carrington longitude");
  append_card(out, "CRLT_OBS", fits_number(v.b0_deg), true, "[deg] Carrington latitude");
  char rotation[32];
  std::snprintf(rotation, sizeof rotation, "%.0f", std::floor(v.carrington));
  append_card(out, "CAR_ROT", rotation, true, "Carrington rotation number");
  append_card(out, "OBS_VR", fits_number(v.vr_m_s), true, "[m/s] velocity away from the Sun");
  append_card(out, "OBS_VW", fits_number(v.vw_m_s), true, "[m/s] velocity toward solar west");
  append_card(out, "OBS_VN", fits_number(v.vn_m_s), true, "[m/s] velocity toward solar north");
  append_card(out, "SOLAR_P0", fits_number(v.p_deg), true, "[deg] position angle of solar north");
  append_card(out, "RSUN_REF", fits_number(run.options.rsun_km * 1000.0), true,
              "[m] radius of the Sun");
  append_card(out, "RSUN_OBS", fits_number(v.radius_arcsec), true, "[arcsec] apparent radius");
  if (site) {
    append_card(out, "OBSGEO-X", fits_number(v.itrs_x_m), true, "[m] site, ITRS");
    append_card(out, "OBSGEO-Y", fits_number(v.itrs_y_m), true, "[m] site, ITRS");
    append_card(out, "OBSGEO-Z", fits_number(v.itrs_z_m), true, "[m] site, ITRS");
  }
}

void append_fits(const run_context &run, double t, const observation &o, std::string &out) {
  std::string date_obs = iso_utc(t);
  date_obs.pop_back();  // FITS dates carry no zone letter: UTC is their default
  append_fits_view(run, date_obs, "the Earth's centre", o.earth, false, out);
  append_fits_view(run, date_obs, "the site", o.site, true, out);
}

}  // namespace

std::string header_line(const sundisk_site &site, double t) {
  char when[64];
  sundisk_format_time(when, sizeof when, "UT", 0, t);
  char line[512];
  const int n =
      std::snprintf(line, sizeof line, "Local ephemeris for lon %.2f lat %.2f alt %.0f at %s\n",
                    site.lon_deg, site.lat_deg, site.alt_m, when);
  return std::string(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
}

bool format_from_name(std::string_view name, output_format &format) {
  constexpr std::pair<std::string_view, output_format> names[] = {{"text", output_format::text},
                                                                  {"csv", output_format::csv},
                                                                  {"json", output_format::json},
                                                                  {"fits", output_format::fits}};
  for (const auto &[n, f] : names)
    if (n == name) {
      format = f;
      return true;
    }
  return false;
}

std::string preamble(const run_context &run) {
  return run.format == output_format::csv ? csv_columns : "";
}

void append_record(const run_context &run, double t, const observation &o, std::string &out) {
  switch (run.format) {
    case output_format::text:
      append_text(run, t, o, out);
      break;
    case output_format::csv: {
      const std::string when = iso_utc(t);
      append_csv_row(out, when, "earth", o.earth);
      append_csv_row(out, when, "site", o.site);
      break;
    }
    case output_format::json:
      append_json(run, t, o, out);
      break;
    case output_format::fits:
      append_fits(run, t, o, out);
      break;
  }
}

void append_failed(const run_context &run, double t, std::string &out) {
  if (run.format == output_format::text) out += header_line(run.site, t);
}

std::string iso_utc(double t) {
  char text[64];
  sundisk_format_time(text, sizeof text, "UTC", 3, t);
  // 2024.04.08_18:17:00.000_UTC -> 2024-04-08T18:17:00.000Z; a year outside
  // 0000..9999 in ISO 8601's expanded form, with its sign and four digits.
  const std::string s = text;
  const auto date_end = s.find('_');
  const auto zone = s.rfind('_');
  if (date_end == std::string::npos || zone == date_end) return s;
  const auto year_end = s.find('.', 1);
  std::string year = s.substr(0, year_end);
  const bool negative = year[0] == '-';
  if (negative) year.erase(0, 1);
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  std::string iso = negative ? "-" + year : year.size() > 4 ? "+" + year : year;
  for (std::size_t i = year_end; i < date_end; ++i) iso += s[i] == '.' ? '-' : s[i];
  iso += 'T';
  iso.append(s, date_end + 1, zone - date_end - 1);
  iso += 'Z';
  return iso;
}

void append_number(std::string &out, double x) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, x).ptr;
  out.append(text, end);
}

void append_json_string(std::string &out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // A whole, shortest UTF-8 sequence passes; anything else is U+FFFD.
      const int n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      bool whole = n > 0 && i + n <= s.size();
      for (int k = 1; whole && k < n; ++k)
        whole = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
      if (whole && n == 3) {
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        whole = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);  // overlong, surrogate
      }
      if (whole && n == 4) {
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        whole = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
      }
      if (whole) {
        out.append(s.substr(i, static_cast<std::size_t>(n)));
        i += static_cast<std::size_t>(n);
      } else {
        out += "\\ufffd";
        ++i;
      }
    }
  }
  out += '"';
}

}  // namespace sundisk
