#include "time/scales.h"

#include <cstdint>
#include <iterator>

#include "time/leaps.h"
#include "time/region.h"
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

// The historical names first, with their offsets as they were (some, such
// as SST and BDT, mean other zones today); then the summer times and other
// names that name one zone only.  Left out as ambiguous: IST (India,
// Ireland, Israel), GST, CLT, PHT and the like.
constexpr named_zone zone_names[] = {
    {"PST", -28800},  {"YDT", -28800},  {"MST", -25200},  {"PDT", -25200},  {"CST", -21600},
    {"MDT", -21600},  {"EST", -18000},  {"CDT", -18000},  {"AST", -14400},  {"EDT", -14400},
    {"ADT", -10800},  {"GMT", 0},       {"WET", 0},       {"CET", 3600},    {"BST", 3600},
    {"EET", 7200},    {"SST", 28800},   {"WST", 28800},   {"JST", 32400},   {"JDT", 36000},
    {"NZST", 43200},  {"HST", -36000},  {"BDT", -36000},  {"YST", -32400},  {"HDT", -32400},
    {"NZDT", 46800},
    {"UT", 0},        {"UTC", 0},       {"WEST", 3600},   {"CEST", 7200},   {"EEST", 10800},
    {"MSK", 10800},   {"AKST", -32400}, {"AKDT", -28800}, {"NST", -12600},  {"NDT", -9000},
    {"AWST", 28800},  {"ACST", 34200},  {"ACDT", 37800},  {"AEST", 36000},  {"AEDT", 39600},
    {"WAT", 3600},    {"CAT", 7200},    {"SAST", 7200},   {"EAT", 10800},   {"PKT", 18000},
    {"WIB", 25200},   {"WITA", 28800},  {"WIT", 32400},   {"SGT", 28800},   {"HKT", 28800},
    {"KST", 32400},
};

struct zone_key {
  std::uint32_t key;
  int offset_s;
};

// Sorted by key, for a binary search.
constexpr auto zone_table = [] {
  std::array<zone_key, std::size(zone_names)> table{};
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = {short_name(zone_names[i].name, false), zone_names[i].offset_s};
  std::sort(table.begin(), table.end(),
            [](const zone_key &a, const zone_key &b) { return a.key < b.key; });
  return table;
}();
static_assert(std::all_of(zone_table.begin(), zone_table.end(),
                          [](const zone_key &z) { return z.key != 0; }),
              "zone names have one to four characters");
static_assert(std::adjacent_find(zone_table.begin(), zone_table.end(),
                                 [](const zone_key &a, const zone_key &b) {
                                   return a.key == b.key;
                                 }) == zone_table.end(),
              "each zone name once");

constexpr double hour_s = 3600.0;

// A numeric zone: [sign] h, hh, hmm, hhmm or h:mm, hh:mm, minutes 0..59,
// after white space; nothing may follow.
bool numeric_offset(std::string_view name, double &offset_s) noexcept {
  std::size_t p = 0;
  while (p < name.size() && is_space(name[p])) ++p;
  const bool negative = p < name.size() && name[p] == '-';
  if (p < name.size() && (name[p] == '+' || name[p] == '-')) ++p;
  const std::size_t first = p;
  int v = 0;
  while (p < name.size() && is_digit(name[p]) && p - first < 5) v = v * 10 + (name[p++] - '0');
  const std::size_t digits = p - first;
  int hours = 0, minutes = 0;
  if (p < name.size() && name[p] == ':') {
    if (digits < 1 || digits > 2 || name.size() != p + 3 || !is_digit(name[p + 1]) ||
        !is_digit(name[p + 2]))
      return false;
    hours = v;
    minutes = (name[p + 1] - '0') * 10 + (name[p + 2] - '0');
  } else if (p == name.size() && digits >= 1 && digits <= 2) {
    hours = v;
  } else if (p == name.size() && digits >= 3 && digits <= 4) {
    hours = v / 100;
    minutes = v % 100;
  } else {
    return false;
  }
  if (minutes > 59) return false;
  const double s = (hours * 60 + minutes) * 60.0;
  offset_s = negative ? -s : s;
  return true;
}

bool has_slash(std::string_view name) noexcept {
  return name.find('/') != std::string_view::npos;
}

}  // namespace

zone_offset fixed_zone_offset(std::string_view name, bool fold) noexcept {
  double numeric = 0.0;
  if (numeric_offset(name, numeric)) return {true, numeric};
  if (name.size() == 1) {
    // Military letters: A..I east 1..9 h, J repeats I, K..M 10..12 h, N..Y
    // west 1..12 h, Z Greenwich.  No other character is a zone.
    const char c = fold ? upper(name[0]) : name[0];
    if (c < 'A' || c > 'Z') return {false, 0.0};
    if (c <= 'I') return {true, (c - 64) * hour_s};
    if (c <= 'M') return {true, (c - 65) * hour_s};
    if (c == 'Z') return {true, 0.0};
    return {true, (77 - c) * hour_s};
  }
  if (const std::uint32_t key = short_name(name, fold)) {
    const auto z = std::lower_bound(zone_table.begin(), zone_table.end(), key,
                                    [](const zone_key &e, std::uint32_t k) { return e.key < k; });
    if (z != zone_table.end() && z->key == key) return {true, static_cast<double>(z->offset_s)};
  }
  return {false, 0.0};
}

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
      break;
  }
  const zone_offset fixed = fixed_zone_offset(name, true);
  if (!fixed.known && has_slash(name))
    if (const region_zone *region = find_region(name)) return {scale::civil, 0.0, region, true};
  return {scale::civil, fixed.offset_s, nullptr, fixed.known};
}

double zone_offset_s(std::string_view name) noexcept {
  return fixed_zone_offset(name, false).offset_s;
}

double offset_at_utc(const zone_rule &zone, double utc_clock_s) noexcept {
  return zone.region ? region_offset_at_utc(*zone.region, utc_clock_s) : zone.offset_s;
}

double offset_at_local(const zone_rule &zone, double clock_s) noexcept {
  return zone.region ? region_offset_at_local(*zone.region, clock_s) : zone.offset_s;
}

clock_adjustment utc_adjustment_for(const zone_rule &zone, double t) noexcept {
  if (!zone.civil()) return {zone.offset_s, false, 0.0};
  // The steps reached at t: those whose inserted second has begun.  (For a
  // NaN, none.)
  const std::span<const double> steps = leap_table_at(t).epochs();
  const auto reached = std::partition_point(steps.begin(), steps.end(),
                                            [t](double step) { return step - 1.0 <= t; });
  const auto n = reached - steps.begin();
  // Between T - 1 and T lies the second inserted before step T.
  const bool inside = n >= 1 && t < steps[static_cast<std::size_t>(n - 1)];
  const double offset = offset_at_utc(zone, t - static_cast<double>(n));
  return {offset - static_cast<double>(n), inside, offset};
}

double tai_adjustment_for(const zone_rule &zone, double clock_s, bool in_leap_second) noexcept {
  if (!zone.civil()) return zone.offset_s;
  const double offset = offset_at_local(zone, clock_s);
  const double utc = clock_s - offset;
  const std::span<const double> steps = leap_table_at(utc).clocks();
  auto n = std::partition_point(steps.begin(), steps.end(),
                                [utc](double step) { return step <= utc; }) -
           steps.begin();
  // A reading of 60 seconds or more names the inserted second, which lies
  // before the step that its clock value has already reached.
  if (in_leap_second && n >= 1) --n;
  return offset - static_cast<double>(n);
}

bool leap_step_at(double utc_clock_s) noexcept {
  const std::span<const double> steps = leap_table_at(utc_clock_s).clocks();
  return std::binary_search(steps.begin(), steps.end(), utc_clock_s);
}

}  // namespace sundisk::time_detail
