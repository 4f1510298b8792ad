#include "time/scales.h"

#include <cstdint>
#include <iterator>

#include "time/text.h"

namespace sundisk::time_detail {

namespace {

// A name of up to four characters as one number, 0 for longer names, so
// that the tables compare by integers.
constexpr std::uint32_t short_name(std::string_view name, bool fold) noexcept {
  if (name.size() > 4) return 0;
  std::uint32_t key = 0;
  for (char c : name) key = key << 8 | static_cast<unsigned char>(fold ? upper(c) : c);
  return key;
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
    table[i] = {short_name(zone_names[i].name, false), zone_names[i].offset_s};
  return table;
}();

constexpr double hour_s = 3600.0;

// The offset of a civil zone, the name's letters folded to upper case or
// compared as given.
double offset_of(std::string_view name, bool fold) noexcept {
  // A number: hours and minutes as one integer, at most five characters
  // read, the sign among them.
  std::size_t start = 0;
  while (start < name.size() && is_space(name[start])) ++start;
  const bool sign = start < name.size() && (name[start] == '+' || name[start] == '-');
  const std::size_t digits = start + (sign ? 1 : 0);
  if (digits < name.size() && is_digit(name[digits])) {
    int v = 0;
    for (std::size_t q = digits; q < start + 5 && q < name.size() && is_digit(name[q]); ++q)
      v = v * 10 + (name[q] - '0');
    if (name[start] == '-') v = -v;
    const int hours = v / 100;
    const int minutes = v - hours * 100;  // carries the sign of v; not limited to 59
    return (minutes + hours * 60) * 60.0;
  }
  if (name.size() == 1) {
    // Military letters: A..I east 1..9 h, J repeats I, K..M 10..12 h, N..Y
    // west 1..12 h, Z Greenwich.  Other characters follow the same rule.
    const int c = static_cast<signed char>(fold ? upper(name[0]) : name[0]);
    if (c <= 'I') return (c - 64) * hour_s;
    if (c <= 'M') return (c - 65) * hour_s;
    if (c == 'Z') return 0.0;
    return (77 - c) * hour_s;
  }
  if (const std::uint32_t key = short_name(name, fold))
    for (const zone_key &z : zone_table)
      if (key == z.key) return z.offset_s;
  return 0.0;
}

}  // namespace

zone_rule zone_rule_of(std::string_view name) noexcept {
  switch (short_name(name, true)) {
    case short_name("TAI", false):
      return {scale::tai, 0.0};
    case short_name("TDT", false):
    case short_name("TT", false):
      return {scale::tt, sundisk::tt_minus_tai_s};
    case short_name("GPS", false):
      return {scale::gps, gps_minus_tai_s};
    default:
      return {scale::civil, offset_of(name, true)};
  }
}

double zone_offset_s(std::string_view name) noexcept { return offset_of(name, false); }

clock_adjustment utc_adjustment_for(const zone_rule &zone, double t) noexcept {
  if (!zone.civil()) return {zone.offset_s, false};
  // The steps reached at t: those whose inserted second has begun.  (For a
  // NaN, none.)
  const auto reached = std::partition_point(ut_leap_time.begin(), ut_leap_time.end(),
                                            [t](double step) { return step - 1.0 <= t; });
  const auto n = reached - ut_leap_time.begin();
  // Between T - 1 and T lies the second inserted before step T.
  const bool inside = n >= 1 && t < ut_leap_time[static_cast<std::size_t>(n - 1)];
  return {zone.offset_s - static_cast<double>(n), inside};
}

double tai_adjustment_for(const zone_rule &zone, double clock_s, bool in_leap_second) noexcept {
  if (!zone.civil()) return zone.offset_s;
  const double utc = clock_s - zone.offset_s;
  auto n = std::partition_point(leap_step_clock_s.begin(), leap_step_clock_s.end(),
                                [utc](double step) { return step <= utc; }) -
           leap_step_clock_s.begin();
  // A reading of 60 seconds or more names the inserted second, which lies
  // before the step that its clock value has already reached.
  if (in_leap_second && n >= 1) --n;
  return zone.offset_s - static_cast<double>(n);
}

bool leap_step_at(double utc_clock_s) noexcept {
  return std::binary_search(leap_step_clock_s.begin(), leap_step_clock_s.end(), utc_clock_s);
}

}  // namespace sundisk::time_detail
