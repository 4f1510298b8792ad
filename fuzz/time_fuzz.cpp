// Any bytes: sscan_time ends, gives a finite value, and what sprint_time
// writes of it fits 64 bytes and reads back to about the same instant.
//
// Input: byte 0 picks the precision (0..9), byte 1 the zone (below 0x80 one
// of a list; from 0x80 on, the next 0..7 bytes), the rest is the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "time/util.h"
#include "time/util_internal.h"

namespace {

const char *const zones[] = {"UT",    "UTC",   "PST", "nzdt", "Z",   "J",
                             "+0530", "-9999", "TAI", "TT",   "GPS", "ABCDEFG"};

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// The year a text starts with.
long leading_year(const char *text) { return std::strtol(text, nullptr, 10); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) return 0;
  const int precision = data[0] % 10;
  char zone[8] = {};
  std::size_t used = 2;
  if (data[1] < 0x80) {
    std::strcpy(zone, zones[data[1] % (sizeof zones / sizeof zones[0])]);
  } else {
    // Any bytes but the field separator and NUL.
    std::size_t n = 0;
    for (std::size_t want = data[1] & 7u; n < want && used < size; ++used)
      if (data[used] != '_' && data[used] != '\0') zone[n++] = static_cast<char>(data[used]);
  }
  std::vector<char> text(data + used, data + size);
  text.push_back('\0');
  const std::vector<char> original = text;

  const double t = sscan_time(text.data());
  check(std::isfinite(t));
  check(text == original);

  char printed[128];
  std::memset(printed, 'x', sizeof printed);
  char print_zone[8];
  std::memcpy(print_zone, zone, sizeof zone);
  sprint_time(printed, print_zone, precision, t);
  const std::size_t length = strnlen(printed, sizeof printed);
  check(length < 64);

  if (t == sundisk::time_detail::sentinel_s) {
    check(leading_year(printed) < 1);
    return 0;
  }
  // Away from the ends of the range, where the zone's clock may leave it,
  // the text reads back within the rounding of its seconds.
  char clock_zone[8];
  std::memcpy(clock_zone, zone, sizeof zone);
  const double clock = t + utc_adjustment(clock_zone, t);
  const double margin = 100 * sundisk::seconds_per_day;
  if (clock < sundisk::time_detail::earliest_clock_s + margin ||
      clock >= sundisk::time_detail::end_clock_s - margin)
    return 0;
  const double back = sscan_time(printed);
  // A second shown as 60 marks an inserted one: up to a second more.
  check(std::fabs(back - t) <= 1.01 + std::fabs(t) * 1e-14);
  return 0;
}
