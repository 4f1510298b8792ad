// Any text: sscan_time ends, leaves the text as it was and gives a finite
// value, and sundisk_parse_time reads the same (or reports a failure that
// sscan_time dates from year -4712, or an unknown zone, read as UTC);
// sundisk_parse_time_reason gives the same status with a reason exactly
// when it is not 0; sprint_time writes that value in every precision and
// in zones of every kind (regions too) within the length it promises,
// sundisk_format_time writes the same text with its status, and no
// reentrant function touches the record.  What is written in a zone the
// parser accepts reads back within the rounding it was written with (in a
// region's repeated hour, as the instant that prints the same text), and
// seconds of 60 name an instant inside an inserted second.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include <sundisk/time.h>
#include "time/scales.h"
#include "time/util_internal.h"

namespace {

using sundisk::time_detail::civil_time_record;
using sundisk::time_detail::dattim;

const char *const zones[] = {"UT", "utc", "PST", "nzdt", "Z", "j", "+0530", "-9999", "+2", "CEST",
                             "TAI", "tt", "GPS", "ABCDEFG", "Europe/Paris", "america/los_angeles",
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
  check(status == SUNDISK_OK ||
        (status == SUNDISK_BAD_TIME && std::strncmp(printed, "-4712.01.01_12:00", 17) == 0));
  check(sundisk_format_time(again, length, name, precision, t) == SUNDISK_BUFFER_TOO_SMALL &&
        again[0] == '\0');
  check(record_is(before));

  const int seconds = printed_seconds(printed);
  check(seconds < 61);
  const sundisk::time_detail::zone_rule rule = sundisk::time_detail::zone_rule_of(name);
  // No reading takes so long a zone, but for a region's name.
  if (zone_length > 7 && !rule.region) return;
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
  check(status == SUNDISK_OK);
  const double back = sscan_time(printed);
  double back_again = 0;
  const int read = sundisk_parse_time(printed, &back_again);
  check(read == (rule.known ? SUNDISK_TIME_OK : SUNDISK_TIME_UNKNOWN_ZONE));
  check(same_bits(back, back_again));
  // Half a unit of the last digit; a minute that holds an inserted second
  // has 61 s, so rounding it to the minute may move 31 s.
  const double rounding = precision < 0 ? 31.0 : 0.5 * std::pow(10.0, -precision);
  if (!(std::fabs(back - t) <= rounding + std::fabs(t) * 1e-14)) {
    // A region's local time that occurs twice reads as the first.
    check(rule.region != nullptr);
    char reprinted[128];
    check(sundisk_format_time(reprinted, sizeof reprinted, name, precision, back) == SUNDISK_OK);
    check(std::strcmp(printed, reprinted) == 0);
  }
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
  // 'now' is read twice a moment apart.
  const bool now = strcasecmp(text.data(), "now") == 0;
  if (status == SUNDISK_TIME_OK || status == SUNDISK_TIME_UNKNOWN_ZONE) {
    check(now ? std::fabs(t - reentrant) < 5 : same_bits(t, reentrant));
  } else {
    check(status == SUNDISK_TIME_NOT_A_DATE && reentrant == sundisk::time_detail::sentinel_s);
    check(read.year == -4712 && read.julian_day == 0.0);
  }

  // The reason: the same status, a message exactly when it is not 0, cut
  // to the room given.
  char message[600];
  double with_reason = 0;
  const int reason_status =
      sundisk_parse_time_reason(text.data(), &with_reason, message, sizeof message);
  check(reason_status == status && record_is(read));
  check(now ? std::fabs(with_reason - reentrant) < 5 : same_bits(with_reason, reentrant));
  check((message[0] == '\0') == (status == SUNDISK_TIME_OK));
  char cut[8];
  std::memset(cut, 'x', sizeof cut);
  check(sundisk_parse_time_reason(text.data(), &with_reason, cut, sizeof cut) == status);
  const std::size_t cut_length = strnlen(cut, sizeof cut);
  check(cut_length == std::min(std::strlen(message), sizeof cut - 1));
  check(std::strncmp(cut, message, cut_length) == 0);

  for (const char *name : zones)
    for (int precision = -1; precision <= 9; ++precision) check_format(t, name, precision);
  return 0;
}
