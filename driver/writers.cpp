#include "driver/writers.h"

#include <sundisk/ephemeris.h>
#include <sundisk/time.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "driver/help_text.h"
#include "solar/constants.h"

namespace sundisk {

namespace {

// The longest shortest-round-trip text of a double: -2.2250738585072014e-308.
constexpr std::size_t max_number_size = 32;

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
  out += header_line(run, t);
  out += "EARTH_D (au)  L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot";
  out += more;
  append_printf_row(out, o.earth, run.extended);
  out += "OBS_DIST (au) L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot";
  out += more;
  append_printf_row(out, o.site, run.extended);
}

// ---- CSV -------------------------------------------------------------------

std::string csv_columns() {
  std::string header = "time_utc,viewpoint";
  for (const sundisk_field &f : view_fields()) {
    header += ',';
    header += f.name;
  }
  header += '\n';
  return header;
}

// The shortest text that reads back as x, at p; the end of it.
char *write_number(char *p, double x) {
  // A zero, which an Earth's-centre view holds in every Earth-fixed field,
  // needs no search for its digits.
  if (x == 0) {
    if (std::signbit(x)) *p++ = '-';
    *p++ = '0';
    return p;
  }
  return std::to_chars(p, p + max_number_size, x).ptr;
}

// A row built in one buffer and appended to the output at once: a row is
// mostly numbers, and appending each to a string costs as much again.
class row_buffer {
 public:
  explicit row_buffer(std::string &out) : out_(out) {}
  row_buffer(const row_buffer &) = delete;
  row_buffer &operator=(const row_buffer &) = delete;
  ~row_buffer() { flush(); }

  void add(char c) {
    room(1);
    *end_++ = c;
  }
  void add(std::string_view s) {
    if (s.empty()) return;
    if (s.size() > sizeof text_) {
      flush();
      out_.append(s);
      return;
    }
    room(s.size());
    std::memcpy(end_, s.data(), s.size());
    end_ += s.size();
  }
  // A number, or `absent` for a quantity the view does not have (NaN:
  // the velocity of a viewer whose motion is not known).
  void add_number(double x, std::string_view absent = {}) {
    if (std::isnan(x)) return add(absent);
    room(max_number_size);
    end_ = write_number(end_, x);
  }

 private:
  void room(std::size_t n) {
    if (static_cast<std::size_t>(text_ + sizeof text_ - end_) < n) flush();
  }
  void flush() {
    out_.append(text_, end_);
    end_ = text_;
  }

  std::string &out_;
  char text_[1024];
  char *end_ = text_;
};

void append_csv_row(std::string &out, const std::string &when, const char *viewpoint,
                    const sundisk_view &v) {
  row_buffer row(out);
  row.add(when);
  row.add(',');
  row.add(viewpoint);
  for (const sundisk_field &f : view_fields()) {
    row.add(',');
    row.add_number(field_value(v, f));  // empty when absent
  }
  row.add('\n');
}

// ---- JSON Lines ------------------------------------------------------------

void append_json_view(std::string &out, const sundisk_view &v) {
  row_buffer row(out);
  char sep = '{';
  for (const sundisk_field &f : view_fields()) {
    row.add(sep);
    row.add('"');
    row.add(f.name);
    row.add("\":");
    row.add_number(field_value(v, f), "null");
    sep = ',';
  }
  row.add('}');
}

void append_json(const run_context &run, double t, const observation &o, std::string &out) {
  out += "{\"time_utc\":\"";
  out += iso_utc(t);
  out += "\",\"epoch_s\":";
  append_number(out, t);
  if (run.observer.empty()) {
    out += ",\"site_location\":{\"lon_deg\":";
    append_number(out, run.site.lon_deg);
    out += ",\"lat_deg\":";
    append_number(out, run.site.lat_deg);
    out += ",\"alt_m\":";
    append_number(out, run.site.alt_m);
    out += '}';
  } else {
    out += ",\"observer_name\":";
    append_json_string(out, run.observer);
  }
  out += ",\"table\":";
  append_json_string(out, run.table);
  out += ",\"model\":";
  append_json_string(out, model_name(run.options.model));
  out += ",\"rsun_km\":";
  append_number(out, run.options.rsun_km);
  out += ",\"earth\":";
  append_json_view(out, o.earth);
  out += run.observer.empty() ? ",\"site\":" : ",\"observer\":";
  append_json_view(out, o.site);
  out += "}\n";
}

// ---- FITS header cards -------------------------------------------------------

constexpr std::size_t card_width = 80;

// One card: the keyword in columns 1-8, "= " and the value from column 11
// (numbers right-justified to column 30, as the fixed format has them),
// then the comment, the whole padded or cut to 80 columns.
void append_card(std::string &out, std::string_view key, std::string_view value, bool numeric,
                 std::string_view comment) {
  const std::size_t start = out.size();
  out += key;
  out.resize(start + 8, ' ');
  out += "= ";
  if (numeric && value.size() < 20) out.append(20 - value.size(), ' ');
  out += value;
  out += " / ";
  const std::size_t used = out.size() - start;
  const std::size_t room = card_width > used ? card_width - used : 0;
  if (comment.size() <= room)
    out += comment;
  else
    out += fitted_comment(comment, room);
  out.resize(start + card_width, ' ');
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

// A card that carries a quantity of the view: its comment is the
// quantity's unit and meaning.
struct view_card {
  const char *key;
  const char *field;
  double scale = 1;            // the keyword's unit per the field's
  const char *unit = nullptr;  // null: the field's
  bool whole = false;          // the integer part, its meaning's first clause
  bool site_only = false;      // the Earth's centre has no Earth-fixed place
};

// The SolarSoft and FITS WCS keywords of an observer, in the order
// SolarSoft writes them; RSUN_REF, which no view holds, goes before
// RSUN_OBS.
constexpr view_card view_cards[] = {
    {"DSUN_OBS", "dist_au", metres_per_au, "m"},
    {"HGLN_OBS", "hgln_deg"},
    {"HGLT_OBS", "b0_deg"},
    {"CRLN_OBS", "l0_deg"},
    {"CRLT_OBS", "b0_deg"},
    {"CAR_ROT", "carrington", 1, nullptr, true},
    {"OBS_VR", "vr_m_s"},
    {"OBS_VW", "vw_m_s"},
    {"OBS_VN", "vn_m_s"},
    {"SOLAR_P0", "p_deg"},
    {"RSUN_OBS", "radius_arcsec"},
    {"OBSGEO-X", "itrs_x_m", 1, nullptr, false, true},
    {"OBSGEO-Y", "itrs_y_m", 1, nullptr, false, true},
    {"OBSGEO-Z", "itrs_z_m", 1, nullptr, false, true},
};

// A card of view_cards with its quantity found and its comment made.
struct resolved_card {
  const view_card *card;
  std::size_t offset;
  std::string comment;
};

// Resolved once: the cards' quantities and comments are the same for
// every record.
const std::vector<resolved_card> &resolved_cards() {
  static const std::vector<resolved_card> cards = [] {
    std::vector<resolved_card> resolved;
    for (const view_card &card : view_cards) {
      const sundisk_field *field = nullptr;
      for (const sundisk_field &f : view_fields())
        if (std::string_view(card.field) == f.name) field = &f;
      if (!field) throw std::logic_error(std::string("no quantity ") + card.field + " in a view");
      const std::string_view unit = card.unit ? card.unit : field->unit;
      std::string_view meaning = field->meaning;
      if (card.whole) meaning = meaning.substr(0, meaning.find(','));
      std::string comment = unit.empty() ? "" : "[" + std::string(unit) + "] ";
      resolved.push_back({&card, field->offset, comment.append(meaning)});
    }
    return resolved;
  }();
  return cards;
}

void append_view_card(std::string &out, const resolved_card &c, const sundisk_view &v) {
  double x;
  std::memcpy(&x, reinterpret_cast<const unsigned char *>(&v) + c.offset, sizeof x);
  // No card for what the view does not have: a header reader takes a
  // missing card as unknown, never a made-up one.
  if (std::isnan(x)) return;
  x *= c.card->scale;
  if (c.card->whole) {
    char number[32];
    std::snprintf(number, sizeof number, "%.0f", std::floor(x));
    append_card(out, c.card->key, number, true, c.comment);
  } else {
    append_card(out, c.card->key, fits_number(x), true, c.comment);
  }
}

void append_fits_view(const run_context &run, const std::string &date_obs, const char *viewpoint,
                      const sundisk_view &v, bool site, std::string &out) {
  std::string comment = "COMMENT sundisk: " + date_obs + " UTC seen from " + viewpoint;
  comment.resize(card_width, ' ');
  out += comment;
  out += '\n';
  std::string quoted = "'" + date_obs + "'";
  append_card(out, "DATE-OBS", quoted, false, "[UTC] instant of the observation");
  for (const resolved_card &c : resolved_cards()) {
    if (c.card->site_only && !site) continue;
    if (std::string_view(c.card->key) == "RSUN_OBS")
      append_card(out, "RSUN_REF", fits_number(run.options.rsun_km * 1000.0), true,
                  "[m] radius of the Sun");
    append_view_card(out, c, v);
  }
}

void append_fits(const run_context &run, double t, const observation &o, std::string &out) {
  std::string date_obs = iso_utc(t);
  date_obs.pop_back();  // FITS dates carry no zone letter: UTC is their default
  append_fits_view(run, date_obs, "the Earth's centre", o.earth, false, out);
  const std::string second =
      run.observer.empty() ? "the site" : "the observer (" + run.observer + ")";
  append_fits_view(run, date_obs, second.c_str(), o.site, true, out);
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

std::span<const sundisk_field> view_fields() {
  const sundisk_field *fields = nullptr;
  const std::size_t n = sundisk_view_fields(&fields);
  return {fields, n};
}

double field_value(const sundisk_view &view, const sundisk_field &field) {
  double x;
  std::memcpy(&x, reinterpret_cast<const unsigned char *>(&view) + field.offset, sizeof x);
  return x;
}

std::string preamble(const run_context &run) {
  return run.format == output_format::csv ? csv_columns() : std::string();
}

void append_record(const run_context &run, double t, const observation &o, std::string &out) {
  switch (run.format) {
    case output_format::text:
      append_text(run, t, o, out);
      break;
    case output_format::csv: {
      const std::string when = iso_utc(t);
      append_csv_row(out, when, "earth", o.earth);
      append_csv_row(out, when, run.observer.empty() ? "site" : run.observer.c_str(), o.site);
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
  if (run.format == output_format::text) out += header_line(run, t);
}

std::string header_line(const run_context &run, double t) {
  if (run.observer.empty()) return header_line(run.site, t);
  char when[64];
  sundisk_format_time(when, sizeof when, "UT", 0, t);
  return "Ephemeris from " + run.observer + " at " + when + "\n";
}

std::string rotation_line(const run_context &run, double rotation, double t) {
  if (run.format != output_format::text) return {};
  char when[64], line[160];
  sundisk_format_time(when, sizeof when, "UT", 3, t);
  std::snprintf(line, sizeof line,
                "Carrington rotation %.6f reaches the Earth's disk centre at %s (%s model)\n",
                rotation, when, model_name(run.options.model));
  return line;
}

std::string outside_table_note(const std::string &path, double t, double first_jd, double last_jd) {
  char when[64];
  sundisk_format_time(when, sizeof when, "UT", 0, t);
  return "sundisk: " + std::string(when) + " is outside the table " +
         (path.empty() ? std::string(pleph_default_table()) : path) + " (" + table_date(first_jd) +
         " to " + table_date(last_jd) + ")\n";
}

std::string version_report(const std::string &path, const table_span *span) {
  std::string text = std::string("sundisk ") + version_text + "\ndefault table: " + path;
  if (!span) return text + ": cannot be opened\n";
  return text + ", DE" + std::to_string(span->series) + ", " + table_date(span->first_jd) + " to " +
         table_date(span->last_jd) + "\n";
}

std::string table_date(double jd_tt) {
  double t = 0;
  sundisk_civil c{};
  // The date of the nearest minute: an end a hair before midnight names
  // the midnight, as the tables' own headers do.
  if (sundisk_time_from_jd(jd_tt, 0, SUNDISK_TT, &t) != SUNDISK_OK ||
      sundisk_time_civil(t + 30, "TT", &c) != SUNDISK_OK)
    return "?";
  char text[48];
  std::snprintf(text, sizeof text, "%04d.%02d.%02d", c.year, c.month, c.day);
  return text;
}

std::string iso_utc(double t) {
  char text[48];
  if (sundisk_format_iso(t, "UTC", 3, text, sizeof text) != SUNDISK_OK) return {};
  return text;
}

void append_number(std::string &out, double x) {
  char text[max_number_size];
  out.append(text, write_number(text, x));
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

std::string fitted_comment(std::string_view comment, std::size_t room) {
  if (comment.size() <= room) return std::string(comment);
  // A remark in parentheses can go, then a clause after a comma, which
  // qualifies the quantity: what the card must still say is the quantity.
  std::string plain;
  for (std::size_t i = 0; i < comment.size();) {
    const auto open = comment.find(" (", i);
    const auto close = open == std::string_view::npos ? open : comment.find(')', open);
    if (close == std::string_view::npos) {
      plain.append(comment.substr(i));
      break;
    }
    plain.append(comment.substr(i, open - i));
    i = close + 1;
  }
  if (plain.size() <= room) return plain;
  const auto comma = plain.find(',');
  if (comma != std::string::npos && comma <= room) return plain.substr(0, comma);
  const auto space = plain.substr(0, room + 1).rfind(' ');
  return plain.substr(0, space == std::string::npos ? room : space);
}

}  // namespace sundisk
