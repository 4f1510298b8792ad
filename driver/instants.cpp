#include "driver/instants.h"

#include <sundisk/time.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace sundisk {

namespace {

constexpr double day_s = 86400.0;

// Days from 1977.01.01 (the epoch's date) to a proleptic Gregorian date
// (Hinnant's days_from_civil, shifted).
std::int64_t days_from_civil(std::int64_t y, int m, int d) noexcept {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;                                    // [0, 399]
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // [0, 146096]
  return era * 146097 + doe - 719468 - 2557;  // from 1970-01-01, then from 1977-01-01
}

struct date {
  std::int64_t year;
  int month, day;
};

// The inverse (Hinnant's civil_from_days).
date civil_from_days(std::int64_t days) noexcept {
  const std::int64_t z = days + 2557 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;                                       // [0, 146096]
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
  const std::int64_t mp = (5 * doy + 2) / 153;                                     // [0, 11]
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

__extension__ typedef unsigned __int128 uint128;

constexpr std::uint64_t powers_of_ten[] = {1,      10,      100,      1000,      10000,
                                           100000, 1000000, 10000000, 100000000, 1000000000};

// 0 <= second < 61 in units of 10^-digits, rounded exactly, an exact half
// to even (as std::to_chars's fixed form, by which the library rounds).
std::uint64_t rounded_units(double second, int digits) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(second);
  const int biased = static_cast<int>(bits >> 52 & 0x7ff);
  if (biased == 0) return 0;  // zero, or subnormal: far under a half unit
  const std::uint64_t m = (bits & ((1ULL << 52) - 1)) | 1ULL << 52;
  const int b = biased - 1075;  // second = m 2^b, b <= -47
  if (b < -120) return 0;       // m 10^9 < 2^83: under a half
  const uint128 product = static_cast<uint128>(m) * powers_of_ten[digits];
  const int k = -b;
  const uint128 q = product >> k;
  const uint128 rest = product - (q << k);
  const uint128 half = static_cast<uint128>(1) << (k - 1);
  return static_cast<std::uint64_t>(q) + (rest > half || (rest == half && (q & 1) != 0));
}

void put2(char *p, int v) noexcept {
  p[0] = static_cast<char>('0' + v / 10);
  p[1] = static_cast<char>('0' + v % 10);
}

// A clock reading's fields as the library splits and rounds them.
struct fields {
  date d;
  int hour, minute;
  std::uint64_t units;  // of the seconds, 10^-digits
};

// False where the seconds carry into the next minute, or the year is not
// of 1600..9999 (one calendar for both texts, four digits): left to the
// library.
bool split(double clock_s, int digits, fields &f, last_date &cache) noexcept {
  // As the library's split_clock: the quotient may round to the next day,
  // the remainder mends it.
  double day = std::floor(clock_s / day_s);
  double second = clock_s - day * day_s;
  if (second < 0) {
    day -= 1;
    second += day_s;
  }
  if (second >= day_s) {
    day += 1;
    second -= day_s;
  }
  const int minute_of_day = static_cast<int>(second) / 60;
  second -= minute_of_day * 60;  // exact
  f.units = rounded_units(second, digits);
  if (f.units >= 60 * powers_of_ten[digits]) return false;
  const auto whole_day = static_cast<std::int64_t>(day);
  if (whole_day != cache.day) {
    const date d = civil_from_days(whole_day);
    cache = {whole_day, d.year, d.month, d.day};
  }
  f.d = {cache.year, cache.month, cache.day_of_month};
  f.hour = minute_of_day / 60;
  f.minute = minute_of_day % 60;
  return f.d.year >= 1600 && f.d.year <= 9999;
}

void put_date(char *p, const date &d, char separator) noexcept {
  const int year = static_cast<int>(d.year);
  put2(p, year / 100);
  put2(p + 2, year % 100);
  p[4] = separator;
  put2(p + 5, d.month);
  p[7] = separator;
  put2(p + 8, d.day);
}

void put_time(char *p, const fields &f) noexcept {
  put2(p, f.hour);
  p[2] = ':';
  put2(p + 3, f.minute);
  p[5] = ':';
}

}  // namespace

bool instant_text::calibrate(double t, double span_s) {
  // The offset is the leap steps reached, which only grow with t: the same
  // offset at both ends of a span holds through it, and an instant that is
  // not inside an inserted second has none after it in that span.
  double adjust[2];
  const double at[2] = {t, t + span_s};
  for (int k = 0; k < 2; ++k) {
    sundisk_civil c{};
    if (sundisk_time_civil(at[k], "UTC", &c) != SUNDISK_OK || c.second >= 60 || c.year < 1600 ||
        c.year > 9999)
      return false;
    const double clock_s = static_cast<double>(days_from_civil(c.year, c.month, c.day)) * day_s +
                           (c.hour * 60 + c.minute) * 60.0 + c.second;
    adjust[k] = std::round(clock_s - at[k]);
    if (!(std::fabs(clock_s - at[k] - adjust[k]) < 1e-3)) return false;
  }
  if (adjust[0] != adjust[1]) return false;
  first_ = at[0];
  last_ = at[1];
  adjust_s_ = adjust[0];
  return true;
}

bool instant_text::clock_at(double t, double &clock_s) {
  if (!(t >= first_ && t <= last_) && !calibrate(t, 32 * day_s) && !calibrate(t, day_s) &&
      !calibrate(t, 0))
    return false;
  clock_s = t + adjust_s_;  // as the library adds it
  return true;
}

char *instant_text::iso_utc(char *p, double t, int digits) {
  if (std::string modern; modern_iso_utc(t, digits, reading_, modern)) {
    std::memcpy(p, modern.data(), modern.size());
    return p + modern.size();
  }
  double clock_s;
  fields f;
  if (digits < 0 || digits > 9 || !clock_at(t, clock_s) || !split(clock_s, digits, f, last_date_)) {
    if (sundisk_format_iso(t, "UTC", digits, p, instant_size) != SUNDISK_OK) return p;
    return p + std::strlen(p);
  }
  put_date(p, f.d, '-');
  p[10] = 'T';
  put_time(p + 11, f);
  const std::uint64_t unit = powers_of_ten[digits];
  put2(p + 17, static_cast<int>(f.units / unit));
  p += 19;
  if (digits > 0) {
    *p++ = '.';
    std::uint64_t fraction = f.units % unit;
    for (int k = digits - 1; k >= 0; --k) {
      p[k] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    p += digits;
  }
  *p++ = 'Z';
  return p;
}

char *instant_text::report_ut(char *p, double t) {
  if (std::string modern; modern_report_ut(t, reading_, modern)) {
    std::memcpy(p, modern.data(), modern.size());
    return p + modern.size();
  }
  double clock_s;
  fields f;
  if (!clock_at(t, clock_s) || !split(clock_s, 0, f, last_date_)) {
    char text[instant_size];
    sundisk_format_time(text, sizeof text, "UT", 0, t);
    const std::size_t n = std::strlen(text);
    std::memcpy(p, text, n);
    return p + n;
  }
  put_date(p, f.d, '.');
  p[10] = '_';
  put_time(p + 11, f);
  put2(p + 17, static_cast<int>(f.units));
  std::memcpy(p + 19, "_UT", 3);
  return p + 22;
}

namespace {

// From 1972.01.01 on both readings are the leap table's.
bool reads_apart(double t, int reading) {
  static const double t_1972 = [] {
    double t0 = 0;
    sundisk_parse_time("1972-01-01T00:00:00Z", &t0);
    return t0;
  }();
  return reading == SUNDISK_READ_MODERN && t < t_1972;
}

}  // namespace

bool modern_iso_utc(double t, int digits, int reading, std::string &text) {
  if (!reads_apart(t, reading)) return false;
  char out[instant_size];
  text = sundisk_format_iso_with(t, "UTC", digits, reading, out, sizeof out) == SUNDISK_OK ? out : "";
  return true;
}

bool modern_report_ut(double t, int reading, std::string &text) {
  if (!reads_apart(t, reading)) return false;
  // The classic text of the instant whose classic reading is the modern
  // reading of t: the same notation and calendar (Julian before
  // 1582.10.15), to the second.
  double modern = 0, classic = 0;
  if (sundisk_tai_minus_utc_with(t, reading, &modern) != SUNDISK_OK) return false;
  double same = t;
  for (int k = 0; k < 3; ++k) {
    if (sundisk_tai_minus_utc(same, &classic) != SUNDISK_OK) return false;
    same = t - modern + classic;
  }
  char out[instant_size];
  if (sundisk_format_time(out, sizeof out, "UT", 0, same) != SUNDISK_OK) return false;
  text = out;
  return true;
}

}  // namespace sundisk
