#include "driver/entry.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "solar/observer.h"
#include <sundisk/time.h>

namespace sundisk {

namespace {

constexpr double default_lon_deg = -118.0577;
constexpr double default_lat_deg = 34.2241;
constexpr double default_alt_m = 1742.0;

constexpr const char *usage = "Usage: %s DATE_TIME [-f TABLE] [-lat LAT] [-lon LON] [-alt ALT]\n";

// A date counts when it formats into a year above 0: every failed reading
// dates from year -4712.
bool accept_date(const char *text, double *t) {
  const double parsed = sscan_time(text);
  char zone[] = "UT";
  char formatted[64];
  sprint_time(formatted, zone, -1, parsed);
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

int run(int argc, char **argv, std::FILE *out, std::FILE *err) {
  double t = 0, lon, lat, alt;
  char table_path[table_path_size];
  if (parse_args(argc, argv, &t, &lon, &lat, &alt, table_path) != 0) {
    std::fprintf(err, usage, argc > 0 && argv[0] ? argv[0] : "sundisk");
    return exit_usage;
  }
  char when[64];
  char zone[] = "UT";
  sprint_time(when, zone, 0, t);
  std::fprintf(out, "Local ephemeris for lon %.2f lat %.2f alt %.0f at %s\n", lon, lat, alt, when);
  if (solar_report(t, lon, lat, alt, table_path, out, err) != 0) return exit_ephemeris_failed;
  return exit_ok;
}

}  // namespace sundisk
