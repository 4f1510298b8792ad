// The reference run that the driver tests share: the zero-meridian instant
// on the default DE405 table, with the five lines it must print; and how
// they read what an in-process run wrote.
#ifndef SUNDISK_TESTS_DRIVER_REFERENCE_H
#define SUNDISK_TESTS_DRIVER_REFERENCE_H

#include <cstdio>
#include <string>

inline constexpr const char *reference = "1999.12.31_17:21:13.2386_UT";
inline constexpr const char *reference_report =
    "Local ephemeris for lon -118.06 lat 34.22 alt 1742 at 1999.12.31_17:21:13_UT\n"
    "EARTH_D (au)  L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot\n"
    "0.9833347323    11.662   -2.9225   -18.77 -3502.33 30086.9 1957.967607\n"
    "OBS_DIST (au) L0 (deg)  B0 (deg) VR (m/s) VN (m/s) VW (m/s) Carr Rot\n"
    "0.9833187683    11.663   -2.9206  -238.16 -3395.41 29790.6 1957.967603\n";

// All that was written to a temporary file, which is then closed.
inline std::string slurp(std::FILE *f) {
  std::rewind(f);
  std::string s;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  std::fclose(f);
  return s;
}

// Standard error without the warning that an instant lies past the
// leap-second table's expiry: whether it comes depends on the machine's
// tzdata (a newer list moves the expiry), not on what a test checks.
inline std::string without_leap_warning(std::string err) {
  const std::string start = "sundisk: warning: the leap-second table";
  for (std::size_t at; (at = err.find(start)) != std::string::npos;) {
    const std::size_t end = err.find('\n', at);
    err.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
  }
  return err;
}

#endif  // SUNDISK_TESTS_DRIVER_REFERENCE_H
