#include "time/calendar.h"

#include <cmath>

namespace sundisk::time_detail {

namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

clock_split split_clock(double clock_s) noexcept {
  constexpr double day_s = sundisk::seconds_per_day;
  // The quotient may round to the next whole day; the remainder mends it.
  double day = std::floor(clock_s / day_s);
  // Exact: both terms are multiples of the clock's last digit (but see the
  // header for clocks just before the epoch).
  double second = clock_s - day * day_s;
  if (second < 0) {
    day -= 1;
    second += day_s;
  }
  if (second >= day_s) {  // also when a tiny negative remainder rounded up to a day
    day += 1;
    second -= day_s;
  }
  return {static_cast<std::int64_t>(day), second};
}

civil_fields fields_from_clock(double clock_s) noexcept {
  if (!usable_clock(clock_s)) clock_s = sentinel_s;
  const clock_split split = split_clock(clock_s);
  const civil_date date = civil_from_days(split.day);
  const int whole = static_cast<int>(split.second_of_day);  // 0..86399
  const int hour = whole / 3600;
  const int minute = whole % 3600 / 60;
  const double second = split.second_of_day - (hour * 3600 + minute * 60);  // exact
  return {date.year, date.month, date.day, hour, minute, second};
}

fields_clock clock_from_fields(const civil_fields &f) noexcept {
  constexpr double day_s = sundisk::seconds_per_day;
  fields_clock result{false, f, 0.0};
  // Summed as the fields come, in double: they add up whatever their range.
  const double within_month_s =
      (f.minute + f.hour * 60.0) * 60.0 + f.second + (f.day - 1.0) * day_s;

  std::int64_t year = f.year;
  std::int64_t month = f.month;  // any int: the arithmetic must not overflow
  if (month <= 0 || month > 12) {
    const std::int64_t years = floor_div(month - 1, 12);
    year += years;
    month -= 12 * years;
  }
  if (year < min_year || year > max_year) return result;
  result.fields.year = static_cast<int>(year);
  result.fields.month = static_cast<int>(month);

  // The Julian calendar runs 10 days behind the Gregorian in 1582.
  constexpr double julian_lag_s = static_cast<double>(
      (days_from_julian(1582, 10, 1) - days_from_gregorian(1582, 10, 1)) * seconds_per_day_int);
  const int m = result.fields.month;
  double c;
  if (year == 1582 && m == 10) {
    constexpr double first_gregorian_s =
        static_cast<double>(days_from_gregorian(1582, 10, 1) * seconds_per_day_int);
    constexpr double reform_s = static_cast<double>(reform_day * seconds_per_day_int);
    c = within_month_s + first_gregorian_s;
    if (c < reform_s) c += julian_lag_s;
  } else if (year < 1582 || (year == 1582 && m < 10)) {
    // Summed as the historical parser summed it, 10 days short and then the
    // 10 days: one sum would differ in the last bit near powers of two.
    const double short_first_s =
        static_cast<double>(days_from_julian(year, m, 1) * seconds_per_day_int) - julian_lag_s;
    c = within_month_s + short_first_s;
    c += julian_lag_s;
  } else {
    c = within_month_s + static_cast<double>(days_from_gregorian(year, m, 1) * seconds_per_day_int);
  }
  if (!usable_clock(c)) return result;
  result.usable = true;
  result.clock_s = c;
  return result;
}

}  // namespace sundisk::time_detail
