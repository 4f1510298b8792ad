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
//
// The numbers, for the instant read and for the input's first bytes taken
// as doubles: every function ends with a status of its list and its
// documented failure values; sundisk_format_iso's text reads back to the
// instant within its digits and, in UTC at 3 digits from 1582-10-15 on,
// is sundisk_format_time's text in ISO 8601's punctuation; the fields of
// sundisk_time_civil, POSIX time and every scale's Julian date come back
// to the instant (POSIX time folding an inserted second onto the one
// before it).
//
// Each input checks every zone, each at one precision (and one digit count
// for ISO 8601) that a hash of the input chooses, and one of its raw
// doubles in full: every pair of a zone and a precision is reached
// over the inputs, at some ten times the rate of checking them all on
// each.  TDB, whose series costs more than all the rest, is checked for
// the text's instant and for one input's raw doubles in four.
#include <strings.h>
#include <sundisk/time.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "time/leaps.h"
#include "time/scales.h"
#include "time/util_internal.h"

namespace {

// The input's choice of precisions and digit counts, so that the pairs of
// zones and precisions vary from input to input.
std::uint32_t pick = 0;

std::uint32_t hash(const std::uint8_t *data, std::size_t size) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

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

// ---- Numbers ------------------------------------------------------------------

const char *const iso_zones[] = {"UTC",   "z",   "Europe/Paris", "america/los_angeles",
                                 "+0530", "-11", "PST",          "TAI",
                                 "tt",    "GPS", "ABCDEFG",      "Europe/Pari"};

bool is_scale(const sundisk::time_detail::zone_rule &rule) { return !rule.civil(); }

double last_bit(double x) {
  const double a = std::fabs(x);
  return std::nextafter(a, INFINITY) - a;
}

// sundisk_format_time's text in UTC at precision 3, in ISO 8601's
// punctuation (the writers' former conversion).
std::string punctuated(const char *text) {
  const std::string s = text;
  const auto date_end = s.find('_');
  const auto zone = s.rfind('_');
  const auto year_end = s.find('.', 1);
  std::string year = s.substr(0, year_end);
  const bool negative = year[0] == '-';
  if (negative) year.erase(0, 1);
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  std::string iso = negative ? "-" + year : year.size() > 4 ? "+" + year : year;
  for (std::size_t i = year_end; i < date_end; ++i) iso += s[i] == '.' ? '-' : s[i];
  iso += 'T';
  iso.append(s, date_end + 1, zone - date_end - 1);
  iso += 'Z';
  return iso;
}

void check_iso(double t) {
  std::size_t k = 0;
  for (const char *name : iso_zones) {
    const sundisk::time_detail::zone_rule rule = sundisk::time_detail::zone_rule_of(name);
    // One of -1 .. 10 for each zone, the input's; for the first (UTC) 3,
    // the writers', every other input.
    const int chosen = -1 + static_cast<int>((pick + 5 * k++) % 12);
    for (const int digits : {k == 1 && (pick >> 4) % 2 == 0 ? 3 : chosen}) {
      char text[64];
      std::memset(text, 'x', sizeof text);
      const int status = sundisk_format_iso(t, name, digits, text, sizeof text);
      const std::size_t length = strnlen(text, sizeof text);
      check(length < 48);
      if (status != SUNDISK_OK) {
        check(text[0] == '\0');
        check(digits < 0 || digits > 9 ? status == SUNDISK_BAD_OPTION
              : !rule.known            ? status == SUNDISK_UNKNOWN_ZONE
                                       : status == SUNDISK_BAD_TIME);
        continue;
      }
      check(rule.known && digits >= 0 && digits <= 9);
      // Exactly the room it needs.
      char cut[64];
      check(sundisk_format_iso(t, name, digits, cut, length + 1) == SUNDISK_OK &&
            std::strcmp(cut, text) == 0);
      check(sundisk_format_iso(t, name, digits, cut, length) == SUNDISK_BUFFER_TOO_SMALL &&
            cut[0] == '\0');
      if (digits == 3 && name[0] == 'U' && t >= -12440217600.0 + 40) {
        char old[128];
        check(sundisk_format_time(old, sizeof old, "UTC", 3, t) == SUNDISK_OK);
        check(punctuated(old) == text);
      }
      // A local mean time's offset has seconds, which no reading takes;
      // near the ends of the range the reading's own clock may leave it.
      if (std::strchr(text, 'T') && std::count(std::strchr(text, 'T'), text + length, ':') > 3)
        continue;
      if (!(std::fabs(t) < 3.1e13)) continue;
      std::string again = text;
      if (is_scale(rule)) again += std::string("_") + name;
      double back = 0;
      check(sundisk_parse_time(again.c_str(), &back) == SUNDISK_TIME_OK);
      // The digits round the clock reading, a double (sprint_time's Note
      // 2): t + offset may round to a half first (16.374999999999996 s on
      // a clock an hour east is 3600.375, written .38 at 2 digits).
      const double rounding =
          0.5 * std::pow(10.0, -digits) + last_bit(t) + last_bit(std::fabs(t) + 4e5);
      if (!(std::fabs(back - t) <= rounding)) {
        // A region's repeated hour reads as its first pass, which prints
        // the same text.
        check(rule.region != nullptr);
        char reprinted[64];
        check(sundisk_format_iso(back, name, digits, reprinted, sizeof reprinted) == SUNDISK_OK);
        check(std::strcmp(reprinted, text) == 0);
      }
    }
  }
}

// with_tdb: the Julian dates of TDB too, whose series (eraDtdb, read
// again and again to invert it) costs more than all the rest.
void check_numbers(double t, bool with_tdb) {
  // POSIX time, folding an inserted second onto the one before it.
  double unix_s = 1, back = 1;
  const int to_unix = sundisk_time_to_unix(t, &unix_s);
  check(to_unix == SUNDISK_OK || (to_unix == SUNDISK_BAD_TIME && unix_s == 0.0));
  if (to_unix == SUNDISK_OK) {
    check(sundisk_time_from_unix(unix_s, &back) == SUNDISK_OK);
    char zone[] = "UTC";
    utc_adjustment(zone, t);
    const double folded = dattim().in_leap_second ? t - 1.0 : t;
    check(std::fabs(back - folded) <= 2 * last_bit(t) + 2 * last_bit(unix_s));
  }
  // The modern reading: its ISO 8601 text reads back within the digits
  // and a few steps of t's double.
  char modern[48];
  const int written = sundisk_format_iso_with(t, "UTC", 9, SUNDISK_READ_MODERN, modern, sizeof modern);
  check(written == SUNDISK_OK || (written == SUNDISK_BAD_TIME && modern[0] == '\0'));
  if (written == SUNDISK_OK) {
    double again = 0;
    check(sundisk_parse_time_with(modern, std::strlen(modern), SUNDISK_READ_MODERN, &again,
                                  nullptr, 0) == SUNDISK_OK);
    check(std::fabs(again - t) <= 1e-9 + 8 * last_bit(t));
  }
  double tai_utc = 1;
  const int leap = sundisk_tai_minus_utc(t, &tai_utc);
  check(leap == SUNDISK_OK ? tai_utc >= 0 && tai_utc <= sundisk::time_detail::max_leap_steps
                           : leap == SUNDISK_BAD_TIME && tai_utc == 0.0);

  // Julian dates of every scale, and an unknown one.
  for (int scale = -1; scale <= SUNDISK_GPS + 1; ++scale) {
    if (scale == SUNDISK_TDB && !with_tdb) continue;
    double jd1 = 1, jd2 = 1, from = 1;
    const int to = sundisk_time_to_jd(t, scale, &jd1, &jd2);
    if (scale < 0 || scale > SUNDISK_GPS) {
      check(to == SUNDISK_BAD_OPTION && jd1 == 0.0 && jd2 == 0.0);
      check(sundisk_time_from_jd(2451545.0, 0.0, scale, &from) == SUNDISK_BAD_OPTION &&
            from == sundisk::time_detail::sentinel_s);
      continue;
    }
    if (to != SUNDISK_OK) {
      check(to == SUNDISK_BAD_TIME && jd1 == 0.0 && jd2 == 0.0);
      continue;
    }
    check(jd2 >= 0.0 && jd2 < 1.0 && jd1 - std::floor(jd1) == 0.5);
    const int status = sundisk_time_from_jd(jd1, jd2, scale, &from);
    // Near the ends of the range a scale's clock may leave it.
    if (status != SUNDISK_OK) {
      check(status == SUNDISK_BAD_TIME && from == sundisk::time_detail::sentinel_s);
      continue;
    }
    check(std::fabs(from - t) <= 2 * last_bit(t) + 1e-9);
  }

  // A zone's fields come back to the instant: to the same bits where the
  // clock reading holds every bit of t, else within the clock's last bit.
  for (const char *name : iso_zones) {
    sundisk_civil c{};
    const int status = sundisk_time_civil(t, name, &c);
    if (status != SUNDISK_OK) {
      check((status == SUNDISK_UNKNOWN_ZONE || status == SUNDISK_BAD_TIME) && c.year == 0 &&
            c.month == 0 && c.second == 0.0);
      continue;
    }
    check(c.month >= 1 && c.month <= 12 && c.hour >= 0 && c.hour <= 23 && c.minute >= 0 &&
          c.minute <= 59 && c.second >= 0.0 && c.second < 61.0);
    double from = 0;
    check(sundisk_time_from_civil(&c, name, &from) == SUNDISK_OK);
    // A clock lies within 4e5 s of t (zones of up to 99 h, the steps, TT).
    check(std::fabs(from - t) <= last_bit(t) + last_bit(std::fabs(t) + 4e5));
  }
  check_iso(t);
}

// Doubles of the input, whatever they hold, through the functions that
// take numbers.
void check_raw_numbers(const std::uint8_t *data, std::size_t size) {
  double x[3] = {};
  std::memcpy(x, data, std::min(size, sizeof x));
  for (std::size_t i = 0; i < 3; ++i) {
    double t = 1;
    const int unix = sundisk_time_from_unix(x[i], &t);
    check(unix == SUNDISK_OK ? std::isfinite(t)
                             : unix == SUNDISK_BAD_TIME && t == sundisk::time_detail::sentinel_s);
    // One of the three in full, the input's choice, as POSIX time or as
    // an epoch time; TDB for one input in four.
    if (i != pick % 3) continue;
    const bool with_tdb = (pick >> 8) % 4 == 0;
    if (unix == SUNDISK_OK && (pick >> 12) % 2 == 0)
      check_numbers(t, with_tdb);
    else
      check_numbers(x[i], with_tdb);
  }
  for (int scale = SUNDISK_UTC; scale <= SUNDISK_GPS; ++scale) {
    double t = 1;
    const int status = sundisk_time_from_jd(x[0], x[1], scale, &t);
    check(status == SUNDISK_OK
              ? std::isfinite(t)
              : status == SUNDISK_BAD_TIME && t == sundisk::time_detail::sentinel_s);
  }
  long long day = 0;
  std::memcpy(&day, &x[2], sizeof day);
  double t = 1;
  const int status = sundisk_time_from_utc_day(day % 1000000000, x[0], &t);
  check(status == SUNDISK_OK ? std::isfinite(t)
                             : status == SUNDISK_BAD_TIME && t == sundisk::time_detail::sentinel_s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  pick = hash(data, size);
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

  // Each zone at one precision of -1 .. 9, the input's; UTC at 3 always.
  std::size_t k = 0;
  for (const char *name : zones)
    check_format(t, name, -1 + static_cast<int>((pick + 7 * k++) % 11));
  check_format(t, "UTC", 3);

  check_numbers(t, true);
  check_raw_numbers(data, size);
  return 0;
}
