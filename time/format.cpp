#include "time/format.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "time/scales.h"
#include "time/text.h"

namespace sundisk::time_detail {

namespace {

constexpr int minutes_per_day = 1440;
// The first day outside the range of dates, 1000000.01.01.
constexpr std::int64_t end_day = days_from_gregorian(max_year + 1, 1, 1);

// Rounding the seconds to this many decimals or more never carries: no
// double below 61 is within half a unit of the 15th decimal of a whole
// number.  Up to it the rounded digits are looked at before printing.
constexpr int max_carry_precision = 24;

// Writes into out[0 .. size - 1), keeping the last byte for the NUL.
class text_writer {
 public:
  text_writer(char *out, std::size_t size) noexcept
      : start_(out), p_(out), end_(size ? out + size - 1 : out), room_(size > 0), fits_(true) {}

  void put(char c) noexcept {
    if (p_ < end_)
      *p_++ = c;
    else
      fits_ = false;
  }

  // v zero-filled to at least `width` characters, the sign inside them.
  void put_int(long long v, int width) noexcept {
    char digits[24];
    int n = 0;
    const bool negative = v < 0;
    unsigned long long u =
        negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    if (negative) put('-');
    for (int fill = width - n - (negative ? 1 : 0); fill > 0; --fill) put('0');
    while (n) put(digits[--n]);
  }

  // The fixed-point text of seconds, its integer part zero-filled to two
  // digits (the width decimals + 3, or 2 for whole seconds).
  void put_seconds_text(const char *text, std::size_t length) noexcept {
    if (length == 1 || (length > 1 && text[1] == '.')) put('0');
    for (std::size_t i = 0; i < length; ++i) put(text[i]);
  }

  // The same, converted in place: for precisions too long to look at first.
  void put_seconds(double seconds, int decimals) noexcept {
    if (!fits_) return;
    const auto r = std::to_chars(p_, end_, seconds, std::chars_format::fixed, decimals);
    if (r.ec != std::errc{}) {
      fits_ = false;
      return;
    }
    char *last = r.ptr;
    if (last - p_ > 1 && p_[1] == '.') {  // one integer digit: fill before it
      if (last >= end_) {
        fits_ = false;
        return;
      }
      std::memmove(p_ + 1, p_, static_cast<std::size_t>(last - p_));
      *p_ = '0';
      ++last;
    }
    p_ = last;
  }

  // The seconds 00, with `decimals` zeros after the point.
  void put_zero_seconds(int decimals) noexcept {
    put('0');
    put('0');
    if (decimals > 0) put('.');
    for (int i = 0; i < decimals && fits_; ++i) put('0');
  }

  // The zone's name in upper case.
  void put_zone(std::string_view zone) noexcept {
    for (char c : zone) put(upper(c));
  }

  bool fits() const noexcept { return room_ && fits_; }

  // NUL-terminates, or leaves "" when the text did not fit; returns the
  // length written.
  std::size_t finish() noexcept {
    if (!room_) return 0;
    if (!fits_) p_ = start_;
    *p_ = '\0';
    return static_cast<std::size_t>(p_ - start_);
  }

 private:
  char *start_;
  char *p_;
  char *end_;
  bool room_;  // room for the NUL at least
  bool fits_;
};

// The whole seconds of a fixed-point text ("60.000" is 60).
int whole_seconds(const char *text, const char *end) noexcept {
  int v = 0;
  for (; text < end && is_digit(*text); ++text) v = v * 10 + (*text - '0');
  return v;
}

struct rounded_clock {
  clock_fields shown;  // the day and minute printed
  bool carried;        // the seconds rounded up into the next minute
  // The seconds as rounded (precision 0 .. max_carry_precision); empty
  // when carried (then 00) and for longer precisions.
  char seconds[max_carry_precision + 8];
  std::size_t seconds_length;
};

// Rounds a clock reading to the precision.  The carry into the minute, the
// day, the month and the year happens here, once, in integers.
rounded_clock round_clock(const zone_rule &zone, double offset_s, const clock_fields &c,
                          int precision) noexcept {
  rounded_clock r{};
  r.shown = c;
  if (precision < 0) {
    // To the nearest minute, 30 s rounding up (also in a minute that holds
    // an inserted second).
    r.carried = c.second >= 30.0;
  } else if (precision <= max_carry_precision) {
    const auto res = std::to_chars(r.seconds, r.seconds + sizeof r.seconds, c.second,
                                   std::chars_format::fixed, precision);
    r.seconds_length = static_cast<std::size_t>(res.ptr - r.seconds);
    // A reading carries when it rounds up to the minute's end: 60, or 61 in
    // the minute that holds an inserted second.
    const int whole = whole_seconds(r.seconds, res.ptr);
    r.carried = whole >= 60 && whole >= minute_length(zone, offset_s, c);
    if (r.carried) r.seconds_length = 0;
  }
  if (r.carried) r.shown = next_minute(c);
  return r;
}

}  // namespace

clock_fields split_for_print(double clock_s, bool in_leap_second) noexcept {
  const clock_split split = split_clock(clock_s);
  const int minute = static_cast<int>(split.second_of_day) / 60;
  double second = split.second_of_day - minute * 60;  // exact
  // The clock repeats the second before an inserted one; shown as 60.
  if (in_leap_second) second += 1.0;
  return {split.day, minute, second};
}

clock_fields next_minute(clock_fields c) noexcept {
  if (++c.minute_of_day == minutes_per_day) {
    c.minute_of_day = 0;
    ++c.day;
  }
  return c;
}

int minute_length(const zone_rule &zone, double offset_s, const clock_fields &c) noexcept {
  if (!zone.civil()) return 60;
  const double end_s =
      static_cast<double>(c.day * seconds_per_day_int) + (c.minute_of_day + 1) * 60.0;
  return leap_step_at(end_s - offset_s) ? 61 : 60;
}

civil_fields to_fields(const clock_fields &c, double second) noexcept {
  const civil_date date = civil_from_days(c.day);
  return {date.year, date.month, date.day, c.minute_of_day / 60, c.minute_of_day % 60, second};
}

std::size_t longest_text(int precision, std::size_t zone_length) noexcept {
  // "-999999.12.31_23:59" is 19 characters; ':' and the seconds, '_', the
  // zone and the NUL may follow.
  const std::size_t seconds = precision > 0    ? 1 + static_cast<std::size_t>(precision) + 3
                              : precision == 0 ? 1 + 2
                                               : 0;
  return 19 + seconds + 1 + zone_length + 1;
}

formatted format_time(char *out, std::size_t size, std::string_view zone, int precision,
                      double t) noexcept {
  formatted f{};
  const zone_rule rule = zone_rule_of(zone);
  const clock_adjustment adjustment = utc_adjustment_for(rule, t);
  f.civil = rule.civil();
  f.in_leap_second = adjustment.in_leap_second;

  const double clock_s = t + adjustment.seconds;
  bool usable = usable_clock(clock_s);
  clock_fields clock = split_for_print(usable ? clock_s : sentinel_s, adjustment.in_leap_second);
  rounded_clock rounded = round_clock(rule, adjustment.offset_s, clock, precision);
  if (usable && rounded.shown.day >= end_day) {
    // Rounded up into the year 1000000: outside the range as well.
    usable = false;
    clock = split_for_print(sentinel_s, false);
    rounded = round_clock(rule, adjustment.offset_s, clock, precision);
  }
  f.status = usable ? format_status::ok : format_status::unusable_time;

  // The record holds the clock as it is; the minute form holds it rounded,
  // with what the rounding left of the seconds.
  if (precision < 0)
    f.fields = to_fields(rounded.shown, rounded.carried ? clock.second - 60.0 : clock.second);
  else
    f.fields = to_fields(clock, clock.second);
  const civil_fields shown =
      precision >= 0 && rounded.carried ? to_fields(rounded.shown, 0.0) : f.fields;

  text_writer w(out, size);
  w.put_int(shown.year, 4);
  w.put('.');
  w.put_int(shown.month, 2);
  w.put('.');
  w.put_int(shown.day, 2);
  w.put('_');
  w.put_int(shown.hour, 2);
  w.put(':');
  w.put_int(shown.minute, 2);
  if (precision >= 0) {
    w.put(':');
    if (rounded.carried)
      w.put_zero_seconds(precision);
    else if (precision <= max_carry_precision)
      w.put_seconds_text(rounded.seconds, rounded.seconds_length);
    else
      w.put_seconds(clock.second, precision);
  }
  w.put('_');
  w.put_zone(zone);
  if (!w.fits()) f.status = format_status::too_small;
  f.length = w.finish();
  return f;
}

}  // namespace sundisk::time_detail
