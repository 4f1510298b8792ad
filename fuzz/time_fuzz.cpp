// Any text: sscan_time ends, leaves the text as it was and gives a finite
// value; sprint_time writes that value in every precision and in zones of
// every kind within the length it promises, and what it writes in a zone
// the parser accepts reads back to about the same instant.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sundisk/time.h>
#include "time/util_internal.h"

namespace {

const char *const zones[] = {"UT", "utc", "PST", "nzdt", "Z", "j", "+0530", "-9999", "TAI", "tt",
                             "GPS", "ABCDEFG",
                             // Too long for a reading: printed all the same.
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx"};

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// The longest text sprint_time writes, NUL included.
std::size_t longest(int precision, std::size_t zone_length) {
  if (precision > 0) return 25 + static_cast<std::size_t>(precision) + zone_length;
  return (precision == 0 ? 24 : 21) + zone_length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  const std::vector<char> original = text;

  const double t = sscan_time(text.data());
  check(std::isfinite(t));
  check(text == original);

  for (const char *name : zones) {
    const std::size_t zone_length = std::strlen(name);
    for (int precision = -1; precision <= 9; ++precision) {
      char zone[64];
      std::strcpy(zone, name);
      char printed[128];
      std::memset(printed, 'x', sizeof printed);
      sprint_time(printed, zone, precision, t);
      const std::size_t length = strnlen(printed, sizeof printed);
      check(length + 1 <= longest(precision, zone_length));
      check(std::strlen(zone) == zone_length);

      if (zone_length > 7) continue;  // no reading takes so long a zone
      if (t == sundisk::time_detail::sentinel_s) {
        check(std::strtol(printed, nullptr, 10) < 1);
        continue;
      }
      // Away from the ends of the range, where the zone's clock may leave
      // it, the text reads back within the rounding it was written with.
      char clock_zone[64];
      std::strcpy(clock_zone, name);
      const double clock = t + utc_adjustment(clock_zone, t);
      const double margin = 100 * sundisk::seconds_per_day;
      if (clock < sundisk::time_detail::earliest_clock_s + margin ||
          clock >= sundisk::time_detail::end_clock_s - margin)
        continue;
      const double back = sscan_time(printed);
      // Up to half a minute rounded away, and a second shown as 60 marks an
      // inserted one: up to a second more.
      const double rounding = precision < 0    ? 30.0
                              : precision == 0 ? 0.5
                                               : 0.5 * std::pow(10.0, -precision);
      check(std::fabs(back - t) <= rounding + 1.0 + std::fabs(t) * 1e-14);
    }
  }
  return 0;
}
