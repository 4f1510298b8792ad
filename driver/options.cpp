#include "driver/options.h"

#include <sundisk/time.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "solar/constants.h"
#include "solar/observe.h"

namespace sundisk {

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A decimal number and nothing else: digits with an optional sign, point
// and exponent; no blanks, no hexadecimal, no nan or inf.
bool whole_number(std::string_view text, double &value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size() || !(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
    return false;
  double v = 0;
  const char *first = text.data() + i, *last = text.data() + text.size();
  const auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec != std::errc{} || r.ptr != last || !std::isfinite(v)) return false;
  value = negative ? -v : v;
  return true;
}

bool whole_integer(std::string_view text, std::int64_t &value) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc{} && r.ptr == text.data() + text.size();
}

// Degrees as decimals or as D:M[:S], with an optional sign.
bool unsigned_angle(std::string_view text, double &deg) {
  if (text.find(':') == std::string_view::npos) return whole_number(text, deg);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  double part[3] = {0, 0, 0};
  int parts = 0;
  while (parts < 3) {
    const auto colon = text.find(':');
    const std::string_view field = text.substr(0, colon);
    // Only the last field may have decimals; none has a sign.
    if (field.empty() || field[0] == '+' || field[0] == '-' || !whole_number(field, part[parts]))
      return false;
    ++parts;
    if (colon == std::string_view::npos) break;
    if (field.find_first_of(".eE") != std::string_view::npos) return false;
    text.remove_prefix(colon + 1);
    if (parts == 3) return false;
  }
  if (parts < 2 || part[1] >= 60 || part[2] >= 60) return false;
  const double v = part[0] + part[1] / 60 + part[2] / 3600;
  deg = negative ? -v : v;
  return true;
}

bool read_number(std::string_view what, std::string_view text, double low, double high,
                 const char *kind, double &value, std::string &reason) {
  double v;
  if (!whole_number(text, v)) {
    reason = std::string(what) + ": " + quoted(text) + " is not " + kind;
    return false;
  }
  if (!(v >= low && v <= high)) {
    char range[96];
    std::snprintf(range, sizeof range, " is outside %g to %g", low, high);
    reason = std::string(what) + ": " + quoted(text) + range;
    return false;
  }
  value = v;
  return true;
}

}  // namespace

bool read_angle(std::string_view what, std::string_view text, bool latitude, double &deg,
                std::string &reason) {
  const char plus = latitude ? 'N' : 'E', minus = latitude ? 'S' : 'W';
  std::string_view body = text;
  int sign = 0;
  auto hemisphere = [&](char c) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u == plus ? 1 : u == minus ? -1 : 0;
  };
  if (!body.empty() && (sign = hemisphere(body.back())) != 0) {
    body.remove_suffix(1);
  } else if (!body.empty() && (sign = hemisphere(body.front())) != 0) {
    body.remove_prefix(1);
  }
  double v = 0;
  // A hemisphere letter is the sign: a second one would contradict it.
  const bool signed_body = !body.empty() && (body[0] == '+' || body[0] == '-');
  if (!unsigned_angle(body, v) || (sign != 0 && signed_body)) {
    reason = std::string(what) + ": " + quoted(text) + " is not an angle";
    return false;
  }
  if (sign < 0) v = -v;
  const double limit = latitude ? 90 : 360;
  if (!(std::fabs(v) <= limit)) {
    char range[64];
    std::snprintf(range, sizeof range, " is outside -%g to %g degrees", limit, limit);
    reason = std::string(what) + ": " + quoted(text) + range;
    return false;
  }
  deg = v;
  return true;
}

bool read_altitude(std::string_view what, std::string_view text, double &m, std::string &reason) {
  // From below the deepest mine to beyond the Moon.
  return read_number(what, text, -12000, 1e8, "an altitude in metres", m, reason);
}

bool read_duration(std::string_view what, std::string_view text, double &s, std::string &reason) {
  double unit = 1;
  std::string_view number = text;
  if (!number.empty()) {
    switch (number.back()) {
      case 's':
        unit = 1;
        break;
      case 'm':
        unit = 60;
        break;
      case 'h':
        unit = 3600;
        break;
      case 'd':
        unit = seconds_per_day;
        break;
      default:
        unit = 0;
    }
    if (unit != 0)
      number.remove_suffix(1);
    else
      unit = 1;
  }
  double v;
  if (!whole_number(number, v) || !(v * unit > 0) || !std::isfinite(v * unit)) {
    reason = std::string(what) + ": " + quoted(text) +
             " is not a duration above 0 (seconds, or with s, m, h or d)";
    return false;
  }
  s = v * unit;
  return true;
}

bool read_instant(const char *text, double &t, std::string &reason) {
  double parsed = 0;
  char why[512];
  if (sundisk_parse_time_reason(text, &parsed, why, sizeof why) != SUNDISK_TIME_OK) {
    reason = why;
    return false;
  }
  // Every failed reading dates from year -4712; year 0 is no instant either.
  char formatted[64];
  sundisk_format_time(formatted, sizeof formatted, "UT", -1, parsed);
  int year = 0;
  if (std::sscanf(formatted, "%d", &year) != 1 || year <= 0) {
    reason = quoted(text) + " lies before the year 1";
    return false;
  }
  t = parsed;
  return true;
}

namespace {

// A bare argument, or an option's value named by `what`.
bool read_date(std::string_view what, const char *text, double &t, std::string &reason) {
  if (read_instant(text, t, reason)) return true;
  // A bare argument no notation reads could have been a misspelt option.
  if (what.empty() && reason.rfind("cannot read ", 0) == 0) reason += " or an option";
  if (!what.empty()) reason = std::string(what) + ": " + reason;
  return false;
}

bool read_site(const char *text, sundisk_site &site, std::string &reason) {
  std::vector<std::string_view> fields;
  std::string_view s = text;
  while (!s.empty()) {
    const auto start = s.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    s.remove_prefix(start);
    const auto end = s.find_first_of(" \t");
    fields.push_back(s.substr(0, end));
    s.remove_prefix(end == std::string_view::npos ? s.size() : end);
  }
  constexpr std::string_view what = "SUNDISK_SITE";
  if (fields.size() != 3) {
    reason = std::string(what) + ": " + quoted(text) + " is not 'LON LAT ALT'";
    return false;
  }
  sundisk_site read{};
  if (!read_angle(what, fields[0], false, read.lon_deg, reason) ||
      !read_angle(what, fields[1], true, read.lat_deg, reason) ||
      !read_altitude(what, fields[2], read.alt_m, reason))
    return false;
  site = read;
  return true;
}

// N, or N:LON for the instant at which Carrington longitude LON crosses
// the centre during rotation N (its start, LON 0 or 360, reads N).
bool read_rotation(std::string_view text, double &rotation, std::string &reason) {
  const auto colon = text.find(':');
  const std::string_view number = text.substr(0, colon);
  double n = 0, lon = 0;
  bool ok = whole_number(number, n);
  if (ok && colon != std::string_view::npos) {
    ok = n == std::floor(n) && whole_number(text.substr(colon + 1), lon) && lon >= 0 && lon <= 360;
    if (ok && lon > 0 && lon < 360) n += 1 - lon / 360;
  }
  if (!ok || std::fabs(n) > 1e6) {
    reason = "-carr: " + quoted(text) +
             " is not a rotation (N, or N:LON with N whole and LON in 0..360 degrees)";
    return false;
  }
  rotation = n;
  return true;
}

}  // namespace

bool read_options(int argc, char **argv, const char *site_env, run_options &options,
                  std::string &reason) {
  options = run_options{};
  options.site = {default_lon_deg, default_lat_deg, default_alt_m};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      options.kind = run_kind::help;
      return true;
    }
    if (arg == "--version") {
      options.kind = run_kind::version;
      return true;
    }
  }
  if (site_env && *site_env && !read_site(site_env, options.site, reason)) return false;

  bool have_end = false, have_count = false, have_step = false;
  double end_t = 0;
  std::string end_text;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-") {
      options.list = true;
      continue;
    }
    if (arg == "-x") {
      options.extended = true;
      continue;
    }
    constexpr std::string_view valued[] = {"-f", "-lon", "-lat", "-alt",   "-to",   "-step",
                                           "-n", "-o",   "-j",   "-model", "-rsun", "-carr"};
    bool is_option = false;
    for (const auto name : valued) is_option = is_option || arg == name;
    if (!is_option) {
      if (!read_date("", argv[i], options.t, reason)) return false;
      options.have_date = true;
      continue;
    }
    if (arg == "-carr") options.carrington = true;
    if (i + 1 >= argc) {
      reason = std::string(arg) + " needs a value";
      return false;
    }
    const char *value = argv[++i];
    bool ok = true;
    if (arg == "-f") {
      const std::size_t length = std::strlen(value);
      // Refused rather than cut short: a shortened path names another file.
      if (length >= static_cast<std::size_t>(table_path_size)) {
        reason = "-f: the path is longer than 255 characters";
        return false;
      }
      options.table = value;
    } else if (arg == "-lon") {
      ok = read_angle(arg, value, false, options.site.lon_deg, reason);
    } else if (arg == "-lat") {
      ok = read_angle(arg, value, true, options.site.lat_deg, reason);
    } else if (arg == "-alt") {
      ok = read_altitude(arg, value, options.site.alt_m, reason);
    } else if (arg == "-to") {
      ok = read_date(arg, value, end_t, reason);
      end_text = value;
      have_end = true;
    } else if (arg == "-step") {
      ok = read_duration(arg, value, options.step_s, reason);
      have_step = true;
    } else if (arg == "-n") {
      std::int64_t n = 0;
      ok = whole_integer(value, n) && n >= 1;
      if (!ok) reason = "-n: " + quoted(value) + " is not a count of 1 or more";
      options.count = n;
      have_count = true;
    } else if (arg == "-o") {
      ok = format_from_name(value, options.format);
      if (!ok) reason = "-o: " + quoted(value) + " is not a format (text, csv, json, fits)";
    } else if (arg == "-model") {
      ok = model_from_name(value, options.model.model);
      if (!ok) reason = "-model: " + quoted(value) + " is not a model (classic, iau, almanac)";
    } else if (arg == "-rsun") {
      ok = read_number(arg, value, 1, 1e7, "a radius in km", options.model.rsun_km, reason);
    } else if (arg == "-carr") {
      ok = read_rotation(value, options.rotation, reason);
    } else if (arg == "-j") {
      std::int64_t n = -1;
      ok = whole_integer(value, n) && n <= 1024;
      if (!ok) reason = "-j: " + quoted(value) + " is not a thread count (0 to 1024)";
      options.threads = static_cast<int>(n);
    }
    if (!ok) return false;
  }

  if (options.carrington) {
    if (options.have_date || options.list || have_end || have_count || have_step) {
      reason = "-carr names the instant: no date, list or series may be given too";
      return false;
    }
    return true;
  }
  if (options.list) {
    if (options.have_date) {
      reason = "'-' reads the instants from standard input: no date may be given too";
      return false;
    }
    if (have_end || have_count || have_step) {
      reason = "-to, -n and -step make a series; '-' reads a list";
      return false;
    }
    return true;
  }
  if (!options.have_date) {
    reason = argc > 1 ? "no date given" : "";
    return false;
  }
  if (have_end && have_count) {
    reason = "-to and -n both end the series: give one";
    return false;
  }
  if ((have_end || have_count) != have_step) {
    reason = have_step ? "-step needs -to or -n" : have_end ? "-to needs -step" : "-n needs -step";
    return false;
  }
  if (have_step) {
    options.series = true;
    if (have_end) {
      if (end_t < options.t) {
        reason = "-to " + quoted(end_text) + " lies before the start";
        return false;
      }
      // The end belongs to the series when it falls on the grid.
      const double steps = (end_t - options.t) / options.step_s;
      if (!(steps < 1e15)) {
        reason = "-to " + quoted(end_text) + ": the series would be longer than 1e15 instants";
        return false;
      }
      options.count = static_cast<std::int64_t>(std::floor(steps * (1 + 1e-12) + 1e-9)) + 1;
    }
  }
  return true;
}

}  // namespace sundisk
