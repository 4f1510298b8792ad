// Time conversion: calendar arithmetic, date-time texts, zones, time scales
// and leap seconds.  Everything works through one broken-down record.
#include <sundisk/time.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "time/util_internal.h"

namespace sundisk::time_detail {

namespace {

struct time_state {
  civil_time_record dattim{};
  // February (index 2) reads 29 only while a calendar function works on a
  // leap year; everyone else finds 28 there.
  std::array<int, 13> molen{31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
};

time_state &state() {
  static time_state s;
  return s;
}

// +--------------------------------------------------------------------------+
// | Leap seconds.  Entry k is the epoch time at which UTC reads 00:00:00 on  |
// | the date of the k-th step; from then on UTC is k + 1 s behind TAI.       |
// | Each value is the clock seconds of that date plus k + 1.                 |
// |                                                                          |
// | When IERS Bulletin C announces a step, append one entry: the clock       |
// | seconds of the new date's 00:00:00 plus (its index + 1), and raise       |
// | leap_step_count in util_internal.h.  Nothing else changes.               |
// |                                                                          |
// | Last checked: 2026; no step has been announced after 2017.01.01.         |
// +--------------------------------------------------------------------------+
constexpr std::array<double, leap_step_count> ut_leap_time{
    -536543999.0,  // 1960.01.01
    -457747198.0,  // 1962.07.01
    -394588797.0,  // 1964.07.01
    -363052796.0,  // 1965.07.01
    -331516795.0,  // 1966.07.01
    -284083194.0,  // 1968.01.01
    -252460793.0,  // 1969.01.01
    -220924792.0,  // 1970.01.01
    -189388791.0,  // 1971.01.01
    -157852790.0,  // 1972.01.01
    -142127989.0,  // 1972.07.01
    -126230388.0,  // 1973.01.01
    -94694387.0,   // 1974.01.01
    -63158386.0,   // 1975.01.01
    -31622385.0,   // 1976.01.01
    16.0,          // 1977.01.01
    31536017.0,    // 1978.01.01
    63072018.0,    // 1979.01.01
    94608019.0,    // 1980.01.01
    141868820.0,   // 1981.07.01
    173404821.0,   // 1982.07.01
    204940822.0,   // 1983.07.01
    268099223.0,   // 1985.07.01
    347068824.0,   // 1988.01.01
    410227225.0,   // 1990.01.01
    441763226.0,   // 1991.01.01
    489024027.0,   // 1992.07.01
    520560028.0,   // 1993.07.01
    552096029.0,   // 1994.07.01
    599529630.0,   // 1996.01.01
    646790431.0,   // 1997.07.01
    694224032.0,   // 1999.01.01
    915148833.0,   // 2006.01.01
    1009843234.0,  // 2009.01.01
    1120176035.0,  // 2012.07.01
    1214784036.0,  // 2015.07.01
    1262304037.0,  // 2017.01.01
};

// The UTC clock seconds of each step date, for reading a clock back.
constexpr std::array<double, leap_step_count> leap_step_clock_s = [] {
  std::array<double, leap_step_count> clock{};
  for (int k = 0; k < leap_step_count; ++k) clock[k] = ut_leap_time[k] - (k + 1);
  return clock;
}();

constexpr double day_s = seconds_per_day;
constexpr double hour_s = 3600.0;
constexpr double four_years_s = 1461 * day_s;
constexpr double tt_minus_tai = tt_minus_tai_s;
constexpr double gps_minus_tai_s = -19.0;
// Clock seconds of 1582.10.15_00:00:00, the first day of the Gregorian calendar.
constexpr double gregorian_start_clock_s = -12440217600.0;
// Clock seconds of 1600.01.01 (Gregorian), 1585.01.01 (Julian), 1601.01.01.
constexpr double gregorian_1600_clock_s = -11897020800.0;
constexpr double julian_1585_clock_s = -12369456000.0;
constexpr double gregorian_1601_clock_s = -11865398400.0;
// Readings before the reform are Julian dates; the arithmetic counts them
// on the Gregorian labels, which run 10 days ahead.
constexpr double reform_gap_s = 10 * day_s;
constexpr int min_year = -999999;
constexpr int max_year = 999999;
// The longest text kept (a NUL follows) and the longest zone name.
constexpr std::size_t max_text = 255;
constexpr std::size_t max_zone = sizeof(civil_time_record::zone) - 1;

bool gregorian_leap(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Julian rule up to and including 1600, Gregorian after.
bool calendar_leap(std::int64_t year) {
  return year <= 1600 ? year % 4 == 0 : gregorian_leap(year);
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool same(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

void upper_case(char *s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 32);
}

// White space as formatted input skips it.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void set_zone(const char *name) {
  char *zone = state().dattim.zone;
  std::size_t i = 0;
  for (; i < max_zone && name[i]; ++i) zone[i] = name[i];
  zone[i] = '\0';
}

// Fills day, hour, minute and second from a day number with a fraction.
void _fracday_2_clock(double days) {
  auto &r = state().dattim;
  r.day = static_cast<int>(days);
  double f = (days - r.day) * day_s;
  r.hour = static_cast<int>(f / hour_s);
  f -= r.hour * hour_s;
  r.minute = static_cast<int>(f / 60.0);
  r.second = f - r.minute * 60.0;
  r.in_leap_second = 0;
}

// Fills the record with the sentinel's date in the TAI scale.
int _parse_error() {
  auto &r = state().dattim;
  set_zone("TAI");
  r.julian_day = 0.0;
  date_from_epoch_time(sentinel_s);
  return -1;
}

// ---- Reading numbers -------------------------------------------------------

enum class read_status { unreadable, ok, too_large };

// An integer as "%d" reads it: white space, a sign, digits.  Values beyond an
// int are reported, not wrapped.
read_status read_int(const char *&p, int &value) {
  const char *s = p;
  while (is_space(*s)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (!is_digit(*s)) return read_status::unreadable;
  std::int64_t v = 0;
  bool large = false;
  for (; is_digit(*s); ++s) {
    if (v <= 2147483648LL) v = v * 10 + (*s - '0');
    if (v > 2147483648LL) large = true;
  }
  p = s;
  if (negative) v = -v;
  if (large || v > 2147483647LL) return read_status::too_large;
  value = static_cast<int>(v);
  return read_status::ok;
}

// A floating-point number as "%lf" reads it: white space, a sign, then a
// decimal or hexadecimal number, an infinity or a not-a-number.
bool read_double(const char *&p, double &value) {
  const char *s = p;
  while (is_space(*s)) ++s;
  const char *start = s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (*s == '+' || *s == '-') return false;
  const char *end = s + std::strlen(s);
  std::from_chars_result r{};
  double v = 0.0;
  if (s[0] == '0' && (s[1] == 'X' || s[1] == 'x') && (is_hex_digit(s[2]) || s[2] == '.')) {
    r = std::from_chars(s + 2, end, v, std::chars_format::hex);
    if (r.ec == std::errc::invalid_argument) r = {s + 1, std::errc{}}, v = 0.0;  // "0" alone
  } else {
    r = std::from_chars(s, end, v);
  }
  if (r.ec == std::errc::invalid_argument) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow is infinite and underflow tiny, as strtod has it.
    char *stop = nullptr;
    value = std::strtod(start, &stop);
    p = stop;
    return true;
  }
  value = negative ? -v : v;
  p = r.ptr;
  return true;
}

// Splits s at runs of sep, NUL-terminating the first `max` fields; returns
// how many were found and sets the missing ones to null.  Runs of
// separators count as one, and separators at either end are ignored.
int split(char *s, char sep, char **field, int max) {
  int n = 0;
  while (n < max) {
    while (*s == sep) ++s;
    if (!*s) break;
    field[n++] = s;
    while (*s && *s != sep) ++s;
    if (!*s) break;
    *s++ = '\0';
  }
  for (int i = n; i < max; ++i) field[i] = nullptr;
  return n;
}

// ---- Zones and scales --------------------------------------------------------

// A name of up to four characters as one number, 0 for longer names, so
// that the tables compare by integers.
constexpr std::uint32_t short_name(const char *name) {
  std::uint32_t key = 0;
  for (int i = 0; i < 5; ++i) {
    if (!name[i]) return key;
    if (i == 4) break;
    key = key << 8 | static_cast<unsigned char>(name[i]);
  }
  return 0;
}

struct named_zone {
  const char *name;
  int offset_s;
};

constexpr named_zone zone_names[] = {
    {"PST", -28800}, {"YDT", -28800}, {"MST", -25200}, {"PDT", -25200}, {"CST", -21600},
    {"MDT", -21600}, {"EST", -18000}, {"CDT", -18000}, {"AST", -14400}, {"EDT", -14400},
    {"ADT", -10800}, {"GMT", 0},      {"WET", 0},      {"CET", 3600},   {"BST", 3600},
    {"EET", 7200},   {"SST", 28800},  {"WST", 28800},  {"JST", 32400},  {"JDT", 36000},
    {"NZST", 43200}, {"HST", -36000}, {"BDT", -36000}, {"YST", -32400}, {"HDT", -32400},
    {"NZDT", 46800},
};

struct zone_key {
  std::uint32_t key;
  int offset_s;
};

constexpr auto zone_table = [] {
  std::array<zone_key, std::size(zone_names)> table{};
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = {short_name(zone_names[i].name), zone_names[i].offset_s};
  return table;
}();

enum class scale { tai, tt, gps, civil };

scale scale_of(const char *name) {
  switch (short_name(name)) {
    case short_name("TAI"):
      return scale::tai;
    case short_name("TDT"):
    case short_name("TT"):
      return scale::tt;
    case short_name("GPS"):
      return scale::gps;
    default:
      return scale::civil;
  }
}

// Seconds to subtract from a uniform scale's clock to get TAI.
double scale_offset_s(scale s) {
  switch (s) {
    case scale::tt:
      return tt_minus_tai;
    case scale::gps:
      return gps_minus_tai_s;
    default:
      return 0.0;
  }
}

// The clock-to-TAI step of a civil zone: its offset less the steps that the
// UTC reading has reached, one fewer inside an inserted second.
double civil_tai_adjustment(const char *zone, double clock_s) {
  const double z = zone_adjustment(zone);
  const double utc = clock_s - z;
  int n = 0;
  while (n < leap_step_count && leap_step_clock_s[n] <= utc) ++n;
  if (state().dattim.in_leap_second && n >= 1) --n;
  return z - n;
}

// From the record's clock seconds on its zone's clock to the epoch time.
// Upper-cases the name and sets `civil`; for TAI, TT/TDT and GPS gives the
// scale's offset and returns true.
bool uniform_scale(char *zone, double &offset_s) {
  upper_case(zone);
  const scale s = scale_of(zone);
  state().dattim.civil = s == scale::civil;
  offset_s = scale_offset_s(s);
  return s != scale::civil;
}

double end_conversion(double clock_s) {
  char *zone = state().dattim.zone;
  double uniform_s;
  if (uniform_scale(zone, uniform_s)) return clock_s - uniform_s;
  return clock_s - civil_tai_adjustment(zone, clock_s);
}

// ---- Parsing -----------------------------------------------------------------

// From the record's fields to clock seconds; false when the year leaves the
// range.  Month and year are brought into range and stored back.
bool epoch_computation(double &clock_s) {
  auto &r = state().dattim;
  double c = (r.minute + r.hour * 60.0) * 60.0 + r.second + (r.day - 1.0) * day_s;

  std::int64_t year = r.year;
  std::int64_t month = r.month;
  if (month <= 0 || month > 12) {
    const std::int64_t years = floor_div(month - 1, 12);
    year += years;
    month -= 12 * years;
  }
  if (year < min_year || year > max_year) return false;
  r.year = static_cast<int>(year);
  r.month = static_cast<int>(month);

  // Whole days from 1601.01.01 to the first of the month.  From 1601 on the
  // 400- and 100-year blocks are Gregorian; before, Julian blocks counted
  // back from the same day.
  std::int64_t n = year - 1601;
  std::int64_t days = 0;
  bool leap;
  if (n >= 0) {
    leap = gregorian_leap(year);
    days += n / 400 * 146097;
    n %= 400;
    days += n / 100 * 36524;
    n %= 100;
  } else {
    leap = year % 4 == 0;
    const std::int64_t blocks = -n / 400 + 1;  // leaves n in 1..400
    n += 400 * blocks;
    days -= blocks * 146100;
    days += n / 100 * 36525;
    n %= 100;
  }
  auto &m = state().molen;
  m[2] = leap ? 29 : 28;
  for (std::int64_t i = 1; i < month; ++i) days += m[i];
  m[2] = 28;
  days += n / 4 * 1461 + n % 4 * 365;

  c += static_cast<double>(days) * day_s + gregorian_1601_clock_s;
  if (c < gregorian_start_clock_s) c += reform_gap_s;
  if (!(c >= earliest_clock_s && c < end_clock_s)) return false;
  clock_s = c;
  return true;
}

double whole_text_error() {
  _parse_error();
  state().dattim.in_leap_second = 0;
  return end_conversion(sentinel_s);
}

// Ends a reading whose fields and zone are in the record.
double finish_reading() {
  double c = 0.0;
  if (!epoch_computation(c)) return whole_text_error();
  const double t = end_conversion(c);
  return std::isfinite(t) ? t : whole_text_error();
}

// A failed field of the field notation: the sentinel's date read in the
// given zone, so the result still dates from year -4712.
double field_error(const char *zone) {
  if (std::strlen(zone) > max_zone) return whole_text_error();
  _parse_error();
  state().dattim.in_leap_second = 0;
  set_zone(zone);
  return finish_reading();
}

bool whole_int(const char *&p, int &value, bool &too_large) {
  const read_status s = read_int(p, value);
  too_large = s == read_status::too_large;
  return s == read_status::ok;
}

// A day number whose whole part fits the record.
bool fits_day(double days) { return std::isfinite(days) && std::fabs(days) < 2147483648.0; }

double read_compact(const char *text) {
  auto &r = state().dattim;
  const char *p = text;
  int year = 0, month = 0;
  double days = 0.0;
  bool large = false;
  if (!whole_int(p, year, large) || *p++ != '.') return whole_text_error();
  if (!whole_int(p, month, large) || *p++ != '.') return whole_text_error();
  if (!read_double(p, days) || !fits_day(days)) return whole_text_error();
  r.year = year;
  r.month = month;
  _fracday_2_clock(days);
  set_zone("UTC");
  return finish_reading();
}

double read_julian_day(const char *day, const char *zone, bool modified) {
  auto &r = state().dattim;
  double jd = 0.0;
  const char *p = day;
  if (!day || !read_double(p, jd)) return whole_text_error();
  if (!zone) zone = "TDT";
  if (std::strlen(zone) > max_zone) return whole_text_error();
  if (modified) jd += 2400000.5;
  r.julian_day = jd;
  set_zone(zone);
  r.in_leap_second = 0;
  const double c = (jd - epoch_jd) * day_s;
  if (!(c >= earliest_clock_s && c < end_clock_s)) return whole_text_error();
  const double t = end_conversion(c);
  return std::isfinite(t) ? t : whole_text_error();
}

constexpr const char *month_names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char *roman_months[] = {"I",   "II",   "III", "IV", "V",  "VI",
                                        "VII", "VIII", "IX",  "X",  "XI", "XII"};

// A month part that is no number: a name (first three letters) or a numeral.
int month_from_name(const char *part) {
  for (int i = 0; i < 12; ++i)
    if (std::strncmp(part, month_names[i], 3) == 0) return i + 1;
  for (int i = 0; i < 12; ++i)
    if (same(part, roman_months[i])) return i + 1;
  return 0;
}

double read_fields(char *f1, char *f2, char *f3) {
  auto &r = state().dattim;
  r.julian_day = 0.0;
  const char *error_zone = f3 ? f3 : "UTC";
  char *part[4];
  const int parts = split(f1, '.', part, 4);
  bool large = false;

  const char *p = part[0];
  int year = 0;
  if (parts < 1 || !whole_int(p, year, large))
    return large ? whole_text_error() : field_error(error_zone);
  if (std::strlen(part[0]) == 2) {
    // Two digits name a year of 1910 .. 2009.
    if (year <= 9) year += 100;
    year += 1900;
  }
  r.year = year;

  if (parts < 2) return field_error(error_zone);
  p = part[1];
  int month = 0;
  if (!whole_int(p, month, large)) {
    if (large) return whole_text_error();
    month = month_from_name(part[1]);
    if (month == 0) return field_error(error_zone);
  }
  r.month = month;

  p = part[2];
  int day = 0;
  if (parts < 3 || !whole_int(p, day, large))
    return large ? whole_text_error() : field_error(error_zone);
  r.day = day;

  if (parts == 4) {
    // The fourth part holds the digits of the day's fraction, as written.
    const char *q = part[3];
    while (is_space(*q)) ++q;
    const bool negative = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    if (!is_digit(*q)) return field_error(error_zone);
    const char *digits = q;
    while (is_digit(*q)) ++q;
    char number[max_text + 16];
    char *out = std::to_chars(number, number + 16, day).ptr;
    *out++ = '.';
    if (!negative) {
      std::memcpy(out, digits, static_cast<std::size_t>(q - digits));
      out += q - digits;
    }
    double days = 0.0;
    std::from_chars(number, out, days);
    if (!fits_day(days)) return whole_text_error();
    const char *zone = f2 ? f2 : "UTC";
    if (std::strlen(zone) > max_zone) return whole_text_error();
    _fracday_2_clock(days);
    set_zone(zone);
    return finish_reading();
  }

  if (!f2) return field_error(error_zone);
  char *clock[3];
  const int clock_parts = split(f2, ':', clock, 3);
  int hour = 0, minute = 0;
  p = clock[0];
  if (clock_parts < 1 || !whole_int(p, hour, large))
    return large ? whole_text_error() : field_error(error_zone);
  p = clock[1];
  if (clock_parts < 2 || !whole_int(p, minute, large))
    return large ? whole_text_error() : field_error(error_zone);
  double second = 0.0;
  if (clock_parts == 3) {
    p = clock[2];
    if (!read_double(p, second)) return field_error(error_zone);
  }
  if (std::strlen(error_zone) > max_zone) return whole_text_error();
  r.hour = hour;
  r.minute = minute;
  r.second = second;
  r.in_leap_second = second >= 60.0;
  set_zone(error_zone);
  return finish_reading();
}

// ---- Formatting --------------------------------------------------------------

// Writes v zero-filled to at least `width` characters, the sign inside them.
char *put_int(char *p, long long v, int width) {
  char digits[24];
  int n = 0;
  const bool negative = v < 0;
  unsigned long long u =
      negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (negative) *p++ = '-';
  for (int fill = width - n - (negative ? 1 : 0); fill > 0; --fill) *p++ = '0';
  while (n) *p++ = digits[--n];
  return p;
}

// Writes seconds with `decimals` decimals, zero-filled to `width`.  `room`
// is what the caller's buffer holds from p on.
char *put_seconds(char *p, double seconds, int decimals, int width, std::size_t room) {
  char *end = std::to_chars(p, p + room, seconds, std::chars_format::fixed, decimals).ptr;
  const int written = static_cast<int>(end - p);
  if (written < width) {
    const int fill = width - written;
    char *digits = p + (*p == '-' ? 1 : 0);
    std::memmove(digits + fill, digits, static_cast<std::size_t>(end - digits));
    std::memset(digits, '0', static_cast<std::size_t>(fill));
    end += fill;
  }
  return end;
}

char *put_date_minute(char *p, const civil_time_record &r) {
  p = put_int(p, r.year, 4);
  *p++ = '.';
  p = put_int(p, r.month, 2);
  *p++ = '.';
  p = put_int(p, r.day, 2);
  *p++ = '_';
  p = put_int(p, r.hour, 2);
  *p++ = ':';
  return put_int(p, r.minute, 2);
}

void round_to_minute(civil_time_record &r) {
  while (r.second >= 30.0) {
    ++r.minute;
    r.second -= 60.0;
    if (r.minute >= 60) {
      r.minute = 0;
      ++r.hour;
    }
    if (r.hour >= 24) {
      r.hour = 0;
      ++r.day;
    }
    const int length = (r.month == 2 && calendar_leap(r.year)) ? 29 : state().molen[r.month % 13];
    if (r.day > length) {
      r.day = 1;
      ++r.month;
    }
    if (r.month >= 13) {
      r.month = 1;
      ++r.year;
    }
  }
}

}  // namespace

const civil_time_record &dattim() { return state().dattim; }

const std::array<int, 13> &molen() { return state().molen; }

void date_from_epoch_time(double x) {
  auto &r = state().dattim;
  if (!(x >= earliest_clock_s && x < end_clock_s)) x = sentinel_s;
  std::int64_t year;
  if (x >= gregorian_start_clock_s) {
    x -= gregorian_1600_clock_s;  // seconds since 1600.01.01
    year = 1600;
    if (x < 0) {
      // 1582.10.15 .. 1599: a handful of steps; both calendars agree here.
      while (x < -four_years_s) {
        x += four_years_s;
        year -= 4;
      }
      while (x < 0) {
        --year;
        x += (year % 4 == 0 ? 366 : 365) * day_s;
      }
    } else {
      // Whole days, exact: x - d * 86400 has no rounding in this range.
      std::int64_t d = static_cast<std::int64_t>(x / day_s);
      if (x - static_cast<double>(d) * day_s < 0)
        --d;
      else if (x - static_cast<double>(d) * day_s >= day_s)
        ++d;
      // 400-year cycles from 1600; its first century has the leap day of 1600.
      std::int64_t start = d / 146097 * 146097;
      year += d / 146097 * 400;
      std::int64_t rest = d - start;
      if (rest >= 36525) {
        const std::int64_t centuries = 1 + (rest - 36525) / 36524;  // 1..3
        const std::int64_t skip = 36525 + (centuries - 1) * 36524;
        year += 100 * centuries;
        start += skip;
        rest -= skip;
      }
      // A century that is no leap year makes its first 4-year block a day short.
      const std::int64_t first_block = (year % 100 == 0 && year % 400 != 0) ? 1460 : 1461;
      if (rest >= first_block) {
        const std::int64_t blocks = 1 + (rest - first_block) / 1461;
        const std::int64_t skip = first_block + (blocks - 1) * 1461;
        year += 4 * blocks;
        start += skip;
        rest -= skip;
      }
      const std::int64_t first_year = gregorian_leap(year) ? 366 : 365;
      if (rest >= first_year) {
        const std::int64_t years = 1 + (rest - first_year) / 365;  // 1..3
        year += years;
        start += first_year + (years - 1) * 365;
      }
      x -= static_cast<double>(start) * day_s;
    }
  } else {
    x -= julian_1585_clock_s;  // seconds since 1585.01.01 of the Julian calendar
    year = 1585;
    // Whole 4-year cycles back until less than one remains; each addition is
    // exact, as a step-by-step count would be.
    std::int64_t k = static_cast<std::int64_t>(-x / four_years_s) - 1;
    if (k < 0) k = 0;
    while (k > 0 && x + static_cast<double>(k - 1) * four_years_s >= -four_years_s) --k;
    while (x + static_cast<double>(k) * four_years_s < -four_years_s) ++k;
    x += static_cast<double>(k) * four_years_s;
    year -= 4 * k;
    // The first year reached is divisible by 4, so it has 366 days.
    for (int length = 366; x < 0; length = 365) {
      --year;
      x += length * day_s;
    }
  }

  auto &m = state().molen;
  m[2] = calendar_leap(year) ? 29 : 28;
  double d = std::trunc(x / day_s);
  int month = 1;
  while (month < 12 && d >= m[month]) {
    d -= m[month];
    x -= m[month] * day_s;
    ++month;
  }
  m[2] = 28;

  r.year = static_cast<int>(year);
  r.month = month;
  r.day = static_cast<int>(x / day_s) + 1;
  x -= (r.day - 1) * day_s;
  r.hour = static_cast<int>(x / hour_s);
  x -= r.hour * hour_s;
  r.minute = static_cast<int>(x / 60.0);
  r.second = x - r.minute * 60.0;
}

}  // namespace sundisk::time_detail

using namespace sundisk;
using namespace sundisk::time_detail;

extern "C" double sscan_time(const char *text) {
  // One byte past the longest text kept tells a text that is too long.
  char copy[max_text + 2];
  std::size_t length = 0;
  while (length <= max_text && text[length]) {
    copy[length] = text[length];
    ++length;
  }
  if (length > max_text || length == 0) return whole_text_error();
  copy[length] = '\0';
  upper_case(copy);

  if (!std::memchr(copy, '_', length)) return read_compact(copy);

  char *field[3];
  const int fields = split(copy, '_', field, 3);
  if (fields == 0) return whole_text_error();
  if (same(field[0], "JD")) return read_julian_day(field[1], field[2], false);
  if (same(field[0], "MJD")) return read_julian_day(field[1], field[2], true);
  return read_fields(field[0], field[1], field[2]);
}

extern "C" void sprint_time(char *out, char *zone, int precision, double t) {
  auto &r = state().dattim;
  const double offset = utc_adjustment(zone, t);
  date_from_epoch_time(t + offset);
  if (r.in_leap_second) r.second += 1.0;

  char *p;
  if (precision < 0) {
    round_to_minute(r);
    p = put_date_minute(out, r);
  } else {
    p = put_date_minute(out, r);
    *p++ = ':';
    const int width = precision > 0 ? precision + 3 : 2;
    // The seconds, the underscore, the zone and the NUL follow in the buffer.
    const std::size_t room = static_cast<std::size_t>(width) + 2;
    p = put_seconds(p, r.second, precision, width, room);
  }
  *p++ = '_';
  const std::size_t zone_length = std::strlen(zone);
  std::memcpy(p, zone, zone_length + 1);
}

extern "C" double zone_adjustment(const char *zone) {
  // A number: hours and minutes as one integer, at most five characters.
  const char *p = zone;
  while (is_space(*p)) ++p;
  const char *digits = p + ((*p == '+' || *p == '-') ? 1 : 0);
  if (is_digit(*digits)) {
    int v = 0;
    for (const char *q = digits; q < p + 5 && is_digit(*q); ++q) v = v * 10 + (*q - '0');
    if (*p == '-') v = -v;
    const int hours = v / 100;
    const int minutes = v - hours * 100;
    return (minutes + hours * 60) * 60.0;
  }
  if (zone[0] && !zone[1]) {
    // Military letters: A..I east 1..9 h, J repeats I, K..M 10..12 h, N..Y
    // west 1..12 h, Z Greenwich.
    const int c = static_cast<signed char>(zone[0]);
    if (c <= 'I') return (c - 64) * hour_s;
    if (c <= 'M') return (c - 65) * hour_s;
    if (c == 'Z') return 0.0;
    return (77 - c) * hour_s;
  }
  if (const std::uint32_t key = short_name(zone))
    for (const zone_key &z : zone_table)
      if (key == z.key) return z.offset_s;
  return 0.0;
}

extern "C" double utc_adjustment(char *zone, double t) {
  auto &r = state().dattim;
  r.in_leap_second = 0;
  double uniform_s;
  if (uniform_scale(zone, uniform_s)) return uniform_s;
  int n = 0;
  while (n < leap_step_count && ut_leap_time[n] - 1.0 <= t) ++n;
  // Between T - 1 and T lies the second inserted before step T.
  if (n >= 1 && t < ut_leap_time[n - 1]) r.in_leap_second = 1;
  return zone_adjustment(zone) - n;
}

extern "C" double tai_adjustment(char *zone, double clock_seconds) {
  double uniform_s;
  if (uniform_scale(zone, uniform_s)) return uniform_s;
  return civil_tai_adjustment(zone, clock_seconds);
}
