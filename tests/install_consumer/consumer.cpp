// Found through find_package(sundisk): the historical and the reentrant API
// from C++, and the default table in the folder the package names.
#include <sundisk/sundisk.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

int main() {
  std::error_code error;
  // This compares the files themselves, not the spelling of their paths, so a link or a different
  // route to the folder is accepted. With the error code given, a missing file yields false
  // instead of an exception.
  if (!std::filesystem::equivalent(pleph_default_table(), SUNDISK_TABLEDIR "/unxp2000.405", error)) {
    std::fprintf(stderr, "consumer: default table %s, not the one in %s\n", pleph_default_table(),
                 SUNDISK_TABLEDIR);
    return 1;
  }
  const double t = sscan_time("2024.04.08_18:17:05.25");
  char message[256];
  sundisk_table *table = sundisk_table_open(nullptr, message, sizeof message);
  if (!table) {
    std::fprintf(stderr, "consumer: %s\n", message);
    return 1;
  }
  sundisk_view earth{}, site{};
  const sundisk_site where{104.1, -25.5, 0};
  const int status = sundisk_observe(table, t, &where, &earth, &site, message, sizeof message);
  // Closed before the results are judged, so the exits below need not do it.
  sundisk_table_close(table);
  double pv[6];
  pleph(SUNDISK_EARTH, SUNDISK_SUN, pv, 2451545.0);
  // The longitude must agree with 6.265 to half a unit of its third decimal. The first component
  // from pleph serves as a sign of life, since that call returns no status.
  if (status != 0 || std::fabs(earth.l0_deg - 6.265) > 5e-4 || !(pv[0] != 0)) {
    std::fprintf(stderr, "consumer: status %d, L0 %.6f: %s\n", status, earth.l0_deg, message);
    return 1;
  }
  std::printf("consumer: L0 %.3f B0 %.4f\n", earth.l0_deg, earth.b0_deg);
  return 0;
}
