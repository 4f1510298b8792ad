// Writing an epoch time as ISO 8601 from integer fields: the seconds are
// rounded to the digits first, the carry runs through the minute, the day
// and the proleptic Gregorian date in integers, and the text is written
// from those fields last.
#include <charconv>
#include <cmath>
#include <cstdint>

#include "time/calendar.h"
#include "time/format.h"
#include "time/numeric.h"
#include "time/text.h"

namespace sundisk::time_detail {

namespace {

constexpr std::int64_t powers_of_ten[] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};

// Seconds of a minute (0 <= s < 61) in units of 10^-digits, correctly
// rounded, an exact half to even: the decimal conversion of the double is
// the one exact rounding at hand, read back as an integer at once.
std::int64_t rounded_units(double second, int digits) noexcept {
  char text[32];
  const auto end =
      std::to_chars(text, text + sizeof text, second, std::chars_format::fixed, digits).ptr;
  std::int64_t units = 0;
  for (const char *p = text; p < end; ++p)
    if (is_digit(*p)) units = units * 10 + (*p - '0');
  return units;
}

// Writes into out[0 .. size - 1), keeping the last byte for the NUL.
class writer {
 public:
  writer(char *out, std::size_t size) noexcept : p_(out), end_(out + size - 1) {}

  void put(char c) noexcept {
    if (p_ < end_)
      *p_++ = c;
    else
      fits_ = false;
  }

  // v >= 0, zero-filled to `width` digits.
  void put_digits(std::int64_t v, int width) noexcept {
    char digits[20];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    for (int fill = width - n; fill > 0; --fill) put('0');
    while (n) put(digits[--n]);
  }

  bool fits() const noexcept { return fits_; }
  char *end() const noexcept { return p_; }

 private:
  char *p_;
  char *end_;
  bool fits_ = true;
};

// Whether the zone is UTC itself, written as the letter Z.
bool names_utc(std::string_view zone) noexcept {
  if (zone.size() > 3) return false;
  char name[4] = {};
  for (std::size_t i = 0; i < zone.size(); ++i) name[i] = upper(zone[i]);
  const std::string_view n(name, zone.size());
  return n == "UTC" || n == "UT" || n == "Z";
}

}  // namespace

outcome<std::size_t> format_iso(char *out, std::size_t size, double t, std::string_view zone,
                                const zone_rule &rule, int digits, time_reading mode) noexcept {
  if (size > 0) out[0] = '\0';
  if (!std::isfinite(t)) return {SUNDISK_BAD_TIME, 0};
  const clock_reading a = clock_at(rule, t, mode);
  const double clock_s = a.clock_s;
  if (!usable_clock(clock_s)) return {SUNDISK_BAD_TIME, 0};

  clock_fields c = split_for_print(clock_s, a.in_leap_second);
  const std::int64_t unit = powers_of_ten[digits];
  std::int64_t units = rounded_units(c.second, digits);
  // Rounded up to the minute's end (60, or 61 where a second is inserted):
  // 00 of the next minute.
  const bool at_end =
      mode == time_reading::modern
          ? units >= 60 * unit &&
                static_cast<double>(units) >=
                    minute_length_at(rule, a.offset_s,
                                     static_cast<double>(c.day * seconds_per_day_int) +
                                         (c.minute_of_day + 1) * 60.0,
                                     mode) *
                        static_cast<double>(unit)
          : units >= 60 * unit && units >= minute_length(rule, a.offset_s, c) * unit;
  if (at_end) {
    c = next_minute(c);
    units = 0;
  }
  const civil_date date = gregorian_from_days(c.day);
  if (date.year < min_year || date.year > max_year) return {SUNDISK_BAD_TIME, 0};
  if (size == 0) return {SUNDISK_BUFFER_TOO_SMALL, 0};

  writer w(out, size);
  // Four digits, or ISO 8601's expanded form with its sign outside them.
  if (date.year < 0)
    w.put('-');
  else if (date.year > 9999)
    w.put('+');
  w.put_digits(date.year < 0 ? -static_cast<std::int64_t>(date.year) : date.year, 4);
  w.put('-');
  w.put_digits(date.month, 2);
  w.put('-');
  w.put_digits(date.day, 2);
  w.put('T');
  w.put_digits(c.minute_of_day / 60, 2);
  w.put(':');
  w.put_digits(c.minute_of_day % 60, 2);
  w.put(':');
  w.put_digits(units / unit, 2);
  if (digits > 0) {
    w.put('.');
    w.put_digits(units % unit, digits);
  }
  if (names_utc(zone)) {
    w.put('Z');
  } else if (rule.civil()) {
    const auto offset = static_cast<std::int64_t>(a.offset_s);
    const std::int64_t magnitude = offset < 0 ? -offset : offset;
    w.put(offset < 0 ? '-' : '+');
    w.put_digits(magnitude / 3600, 2);
    w.put(':');
    w.put_digits(magnitude / 60 % 60, 2);
    // A local mean time of the tz database has seconds, which Python's
    // isoformat writes too; ISO 8601 itself has none.
    if (magnitude % 60 != 0) {
      w.put(':');
      w.put_digits(magnitude % 60, 2);
    }
  }
  if (!w.fits()) {
    out[0] = '\0';
    return {SUNDISK_BUFFER_TOO_SMALL, 0};
  }
  *w.end() = '\0';
  return {SUNDISK_OK, static_cast<std::size_t>(w.end() - out)};
}

}  // namespace sundisk::time_detail
