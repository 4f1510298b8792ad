#include "solar/selftest.h"

#include <sundisk/solar.h>
#include <sundisk/time.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ephemeris/handle.h"
#include "solar/observe.h"

namespace sundisk {

namespace {

// JPL's own test points for DE405 (tests/data/testpo.405): the Earth from
// the Sun, the Moon from the Earth, the Sun from Saturn, the Earth from the
// barycentre, a nutation; au, au/day and radians.  JPL asks for 1e-13.
struct jpl_point {
  const char *date;
  double jd;
  int target, centre, coordinate;
  double value;
};
constexpr jpl_point jpl_points[] = {
    {"1988.01.01", 2447161.5, 3, 11, 1, -0.1698618292212},
    {"1975.04.01", 2442503.5, 10, 3, 2, -0.0022349905904},
    {"2004.01.01", 2453005.5, 11, 6, 5, 0.0009776712155},
    {"2001.02.01", 2451941.5, 3, 12, 5, -0.0106661346129},
    {"2003.02.01", 2452671.5, 14, 0, 1, -0.0000669416537},
};
constexpr double jpl_tolerance = 1e-13;

// 2024-04-08 18:17 UTC from the Earth's centre against sunpy 4.1 (astropy
// 5.2, its own ephemeris and IERS data), with the agreement docs/agreement.md
// measures over 50,000 instants as the tolerance, arcsec.
constexpr double eclipse_t = 1491675457.0;
struct view_case {
  const char *name;
  int model;
  double sundisk_view::*member;
  double expected_deg, tolerance_arcsec;
};
const view_case view_cases[] = {
    // sunpy.coordinates.sun.L0(t): the Sun's rotation retarded, no aberration.
    {"iau L0 2024-04-08T18:17Z (sunpy)", SUNDISK_MODEL_IAU, &sundisk_view::l0_deg,
     6.271258794663822, 0.03},
    {"iau B0 2024-04-08T18:17Z (sunpy)", SUNDISK_MODEL_IAU, &sundisk_view::b0_deg,
     -6.0547885503690475, 0.01},
    // sunpy's P is taken from the terrestrial pole: astropy's polar motion.
    {"iau P 2024-04-08T18:17Z (sunpy)", SUNDISK_MODEL_IAU, &sundisk_view::p_deg,
     -26.240355326580893, 0.7},
    // sun.L0(t, aberration_correction=True): the almanac's apparent L0.
    {"almanac L0 2024-04-08T18:17Z (sunpy)", SUNDISK_MODEL_ALMANAC, &sundisk_view::l0_deg,
     6.265574028125798, 0.25},
};

// The almanac's method as published: J. Meeus, Astronomical Algorithms
// (2nd ed. 1998), example 29.a, 1992 October 13 at 0h TT, printed to 0.01
// degree; half of that is the tolerance.
constexpr double meeus_t = 498009567.816;
const view_case printed_cases[] = {
    {"almanac P 1992-10-13T00:00 TT (Meeus 29.a)", SUNDISK_MODEL_ALMANAC, &sundisk_view::p_deg,
     26.27, 18.0},
    {"almanac B0 1992-10-13T00:00 TT (Meeus 29.a)", SUNDISK_MODEL_ALMANAC, &sundisk_view::b0_deg,
     5.99, 18.0},
    {"almanac L0 1992-10-13T00:00 TT (Meeus 29.a)", SUNDISK_MODEL_ALMANAC, &sundisk_view::l0_deg,
     238.63, 18.0},
};

// TT - UT1 of the modern reading against the table Espenak & Meeus (2006)
// fitted, within the uncertainty they state there, s.
struct delta_t_case {
  const char *year;
  double t;  // epoch time, TAI
  double published_s, uncertainty_s;
};
constexpr delta_t_case delta_t_cases[] = {
    {"1600", -11897020800.0, 120.0, 20.0},
    {"1700", -8741260800.0, 9.0, 5.0},
    {"1800", -5585587200.0, 13.7, 1.0},
    {"1950", -852076800.0, 29.1, 0.1},
    {"1955", -694310400.0, 31.1, 0.1},
};

// Leap seconds: the inserted second reads and is written back, and is one
// second before the next day.
struct leap_case {
  const char *text;
  double t;  // epoch time
};
constexpr leap_case leap_cases[] = {
    {"2016-12-31T23:59:60Z", (57754.0 - 43144.0) * 86400.0 + 36.0},
    {"2017-01-01T00:00:00Z", (57754.0 - 43144.0) * 86400.0 + 37.0},
    {"1972-06-30T23:59:60Z", (41499.0 - 43144.0) * 86400.0 + 10.0},
};

std::string status_text(int status, const std::string &message) {
  return std::string(sundisk_status_text(status)) + (message.empty() ? "" : ": " + message);
}

}  // namespace

std::vector<selftest_row> selftest(ephemeris::source &table) {
  std::vector<selftest_row> rows;
  for (const jpl_point &p : jpl_points) {
    char name[80];
    std::snprintf(name, sizeof name, "JPL %s %d from %d, coordinate %d", p.date, p.target,
                  p.centre, p.coordinate);
    double out[6];
    std::string message;
    const int status = table.state(p.target, p.centre, false, p.jd, out, message);
    const double got = status == SUNDISK_OK ? out[p.coordinate - 1] : std::nan("");
    rows.push_back({name, p.value, got, jpl_tolerance,
                    status == SUNDISK_OK && std::fabs(got - p.value) <= jpl_tolerance,
                    status == SUNDISK_OK ? "" : status_text(status, message)});
  }
  const auto check_view = [&](const view_case &c, double t) {
    sundisk_options options{c.model, nominal_rsun_km};
    sundisk_view earth;
    std::string message;
    const int status = observe_earth(table, t, options, earth, message);
    const double got = status == SUNDISK_OK ? earth.*c.member : std::nan("");
    const double tolerance = c.tolerance_arcsec / 3600.0;
    rows.push_back({c.name, c.expected_deg, got, tolerance,
                    status == SUNDISK_OK && std::fabs(got - c.expected_deg) <= tolerance,
                    status == SUNDISK_OK ? "" : status_text(status, message)});
  };
  for (const view_case &c : view_cases) check_view(c, eclipse_t);
  for (const view_case &c : printed_cases) check_view(c, meeus_t);
  for (const delta_t_case &c : delta_t_cases) {
    double dt = std::nan(""), sigma = 0;
    const int status = sundisk_delta_t(c.t, &dt, &sigma);
    rows.push_back({std::string("delta T ") + c.year + " (Espenak & Meeus 2006)", c.published_s,
                    dt, c.uncertainty_s,
                    status == SUNDISK_OK && std::fabs(dt - c.published_s) <= c.uncertainty_s,
                    status == SUNDISK_OK ? "" : status_text(status, "")});
  }
  for (const leap_case &c : leap_cases) {
    double t = std::nan("");
    const int read = sundisk_parse_time(c.text, &t);
    char back[64] = "";
    sundisk_format_iso(t, "UTC", 0, back, sizeof back);
    const bool same = std::strcmp(back, c.text) == 0;
    rows.push_back({std::string("reads and writes ") + c.text, c.t, t, 0.0,
                    read == SUNDISK_OK && t == c.t && same,
                    same ? "" : std::string("written back as '") + back + "'"});
  }
  return rows;
}

}  // namespace sundisk

extern "C" int sundisk_selftest(sundisk_table *table, int *failures, char *report,
                                size_t size) noexcept {
  if (failures) *failures = 0;
  if (report && size) report[0] = '\0';
  if (table == nullptr || failures == nullptr) return SUNDISK_NULL_ARGUMENT;
  try {
    std::string text;
    for (const auto &r : sundisk::selftest(sundisk::ephemeris::core_of(*table))) {
      char line[256];
      std::snprintf(line, sizeof line, "%s  %s: expected %.17g, got %.17g, tolerance %.3g%s%s\n",
                    r.pass ? "pass" : "FAIL", r.name.c_str(), r.expected, r.got, r.tolerance,
                    r.detail.empty() ? "" : "; ", r.detail.c_str());
      text += line;
      if (!r.pass) ++*failures;
    }
    if (report && size) {
      const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
      std::memcpy(report, text.data(), n);
      report[n] = '\0';
    }
    return report && size && text.size() >= size ? SUNDISK_BUFFER_TOO_SMALL : SUNDISK_OK;
  } catch (...) {
    return SUNDISK_NO_MEMORY;
  }
}
