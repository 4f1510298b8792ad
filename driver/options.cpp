#include "driver/options.h"

#include <sundisk/time.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "solar/constants.h"

namespace sundisk {

namespace {

// A date counts when it formats into a year above 0: every failed reading
// dates from year -4712.
bool accept_date(const char *text, double *t) {
  double parsed = 0;
  sundisk_parse_time(text, &parsed);
  char formatted[64];
  sundisk_format_time(formatted, sizeof formatted, "UT", -1, parsed);
  int year = 0;
  if (std::sscanf(formatted, "%d", &year) != 1 || year <= 0) return false;
  *t = parsed;
  return true;
}

}  // namespace

int parse_args(int argc, char **argv, double *t, double *lon, double *lat, double *alt,
               char *table_path) {
  *lon = default_lon_deg;
  *lat = default_lat_deg;
  *alt = default_alt_m;
  table_path[0] = '\0';
  int result = -1;
  if (argc < 2) return result;

  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    double *number = nullptr;
    if (std::strcmp(arg, "-lon") == 0) {
      number = lon;
    } else if (std::strcmp(arg, "-lat") == 0) {
      number = lat;
    } else if (std::strcmp(arg, "-alt") == 0) {
      number = alt;
    } else if (std::strcmp(arg, "-f") != 0) {
      if (accept_date(arg, t)) result = 0;
      continue;
    }
    // An option's value is the next argument, whatever it looks like.
    if (i + 1 >= argc) break;
    const char *value = argv[++i];
    if (number != nullptr) {
      double read;
      // "%lf" also reads nan and inf, which name no site: like a text
      // without a number, they leave the setting as it was.
      if (std::sscanf(value, "%lf", &read) == 1 && std::isfinite(read)) *number = read;
    } else {
      const std::size_t length = std::strlen(value);
      // Refused rather than cut short: a shortened path names another file.
      if (length >= static_cast<std::size_t>(table_path_size)) return -1;
      std::memcpy(table_path, value, length + 1);
    }
  }
  return result;
}

bool read_options(int argc, char **argv, run_options &options) {
  char path[table_path_size];
  sundisk_site &s = options.site;
  if (parse_args(argc, argv, &options.t, &s.lon_deg, &s.lat_deg, &s.alt_m, path) != 0) return false;
  options.table = path;
  return true;
}

}  // namespace sundisk
