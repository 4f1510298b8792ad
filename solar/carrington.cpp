#include "solar/carrington.h"

#include <sundisk/time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "solar/constants.h"
#include "solar/observe.h"

namespace sundisk {

namespace {

// The crossing is found to a tenth of a millisecond: a handful of steps
// reach it from the mean rotation, each shrinking the error some thirty
// times, and a Julian date held in one double resolves 40 microseconds.
constexpr double tolerance_s = 1e-4;
constexpr int max_steps = 30;
// Less than the step of a Julian date held in one double (40 us), so that
// each nudge below moves the instant.
constexpr double nudge_s = 2e-5;

std::string rotation_text(double rotation) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", rotation);
  return text;
}

// A Julian date of the table's scale as YYYY-MM-DD (proleptic Gregorian).
std::string calendar_date(double jd_tt) {
  double t = 0;
  sundisk_civil c{};
  if (sundisk_time_from_jd(jd_tt, 0.0, SUNDISK_TT, &t) != SUNDISK_OK ||
      sundisk_time_civil(t, "TT", &c) != SUNDISK_OK)
    return "?";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
  return text;
}

// From an instant within the tolerance of the crossing, the first at which
// the number is reached: a rotation's start then says rotation N, never
// N - 1 with a longitude of 360 less a hair.
int first_reaching(ephemeris::source &table, double rotation, const sundisk_options &options,
                   double guess, double &t, std::string &message) {
  sundisk_view earth;
  for (int step = 0; step < max_steps; ++step) {
    if (const int status = observe_earth(table, guess, options, earth, message)) return status;
    if (earth.carrington >= rotation) {
      t = guess;
      return SUNDISK_OK;
    }
    guess += std::max(nudge_s, (rotation - earth.carrington) / carrington_per_s);
  }
  message = "no instant found for Carrington rotation " + std::to_string(rotation);
  return SUNDISK_INTERNAL;
}

}  // namespace

int carrington_time(ephemeris::source &table, double rotation, const sundisk_options &options,
                    double &t, std::string &message) {
  t = 0;
  if (!std::isfinite(rotation)) {
    message = "Carrington rotation " + std::to_string(rotation) + " is not a number";
    return SUNDISK_BAD_OPTION;
  }
  // The mean rotation: the rough number of the classic model, inverted.
  double guess = (rotation - carrington_at_epoch) / carrington_per_s - tt_minus_tai_s;
  sundisk_view earth;
  for (int step = 0; step < max_steps; ++step) {
    if (const int status = observe_earth(table, guess, options, earth, message)) {
      if (status != SUNDISK_OUTSIDE_TABLE) return status;
      // Named in calendar dates: the reader's own words give a Julian date
      // of the guess, which no user asked for.
      message = "Carrington rotation " + rotation_text(rotation) + " lies outside the table " +
                table.path() + " (" + calendar_date(table.first_jd()) + " to " +
                calendar_date(table.last_jd()) + ")";
      return status;
    }
    // The number grows by one per mean rotation; its rate as seen from the
    // Earth differs from that by a few per cent over the year.
    const double dt = (rotation - earth.carrington) / carrington_per_s;
    guess += dt;
    if (std::fabs(dt) < tolerance_s)
      return first_reaching(table, rotation, options, guess, t, message);
  }
  message = "no instant found for Carrington rotation " + std::to_string(rotation);
  return SUNDISK_INTERNAL;
}

}  // namespace sundisk
