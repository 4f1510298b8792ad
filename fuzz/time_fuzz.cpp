// Any text: sscan_time ends, leaves the text as it was and gives a finite
// value, and sundisk_parse_time reads the same (or reports a failure that
// sscan_time dates from year -4712); sprint_time writes that value in every
// precision and in zones of every kind within the length it promises,
// sundisk_format_time writes the same text with its status, and neither
// reentrant function touches the record.  What is written in a zone the
// parser accepts reads back within the rounding it was written with, and
// seconds of 60 name an instant inside an inserted second.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sundisk/time.h>
#include "time/util_internal.h"

namespace {

using sundisk::time_detail::civil_time_record;
using sundisk::time_detail::dattim;

const char *const zones[] = {"UT", "utc", "PST", "nzdt", "Z", "j", "+0530", "-9999", "TAI", "tt",
                             "GPS", "ABCDEFG",
                             // Too long for a reading: printed all the same.
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx"};

void check(bool holds) {
  if (!holds) __builtin_trap();
}

bool record_is(const civil_time_record &before) {
  return std::memcmp(&before, &dattim(), sizeof before) == 0;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The longest text sprint_time writes, NUL included.
std::size_t longest(int precision, std::size_t zone_length) {
  if (precision > 0) return 25 + static_cast<std::size_t>(precision) + zone_length;
  return (precision == 0 ? 24 : 21) + zone_length;
}

// The whole seconds of a text 'Y.M.D_h:m:s_ZONE', -1 without seconds.
int printed_seconds(const char *text) {
  const char *p = std::strchr(text, '_');
  if (p) p = std::strchr(p, ':');
  if (p) p = std::strchr(p + 1, ':');
  if (!p) return -1;
  return std::atoi(p + 1);
}

void check_format(double t, const char *name, int precision) {
  const std::size_t zone_length = std::strlen(name);
  char zone[64];
  std::strcpy(zone, name);
  char printed[128];
  std::memset(printed, 'x', sizeof printed);
  sprint_time(printed, zone, precision, t);
  const std::size_t length = strnlen(printed, sizeof printed);
  check(length + 1 <= longest(precision, zone_length));
  check(std::strlen(zone) == zone_length);

  // The reentrant function writes the same, exactly in the room it needs,
  // and nothing else.
  const civil_time_record before = dattim();
  char again[128];
  const int status = sundisk_format_time(again, length + 1, name, precision, t);
  check(std::strcmp(printed, again) == 0);
  check(status == 0 || (status == 1 && std::strncmp(printed, "-4712.01.01_12:00", 17) == 0));
  check(sundisk_format_time(again, length, name, precision, t) == 2 && again[0] == '\0');
  check(record_is(before));

  const int seconds = printed_seconds(printed);
  check(seconds < 61);
  if (zone_length > 7) return;  // no reading takes so long a zone
  if (t == sundisk::time_detail::sentinel_s) {
    check(std::strtol(printed, nullptr, 10) < 1);
    return;
  }
  // Away from the ends of the range, where the zone's clock may leave it,
  // the text reads back within the rounding it was written with.
  std::strcpy(zone, name);
  const double clock = t + utc_adjustment(zone, t);
  const double margin = 100 * sundisk::seconds_per_day;
  if (clock < sundisk::time_detail::earliest_clock_s + margin ||
      clock >= sundisk::time_detail::end_clock_s - margin)
    return;
  check(status == 0);
  const double back = sscan_time(printed);
  double back_again = 0;
  check(sundisk_parse_time(printed, &back_again) == 0 && same_bits(back, back_again));
  // Half a unit of the last digit; a minute that holds an inserted second
  // has 61 s, so rounding it to the minute may move 31 s.
  const double rounding = precision < 0 ? 31.0 : 0.5 * std::pow(10.0, -precision);
  check(std::fabs(back - t) <= rounding + std::fabs(t) * 1e-14);
  // 60 seconds are shown only for an instant inside an inserted second.
  if (seconds == 60) {
    std::strcpy(zone, name);
    utc_adjustment(zone, back);
    check(dattim().in_leap_second == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  const std::vector<char> original = text;

  const double t = sscan_time(text.data());
  check(std::isfinite(t));
  check(text == original);
  const civil_time_record read = dattim();

  double reentrant = 0;
  const int status = sundisk_parse_time(text.data(), &reentrant);
  check(record_is(read));
  check(text == original);
  if (status == 0) {
    check(same_bits(t, reentrant));
  } else {
    check(status == 1 && reentrant == sundisk::time_detail::sentinel_s);
    check(read.year == -4712 && read.julian_day == 0.0);
  }

  for (const char *name : zones)
    for (int precision = -1; precision <= 9; ++precision) check_format(t, name, precision);
  return 0;
}
