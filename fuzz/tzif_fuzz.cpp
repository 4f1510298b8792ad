// Any bytes as a TZif file: read_tzif ends with a zone or a reason, never
// both; a zone's transitions ascend, each offset lies within RFC 8536's
// range, and its offset at any instant, from the transitions or the rule,
// is one of the offsets the file or its rule names; a reading of its own
// clock takes one of them too.  The same bytes as a POSIX TZ rule: read or
// refused with a reason, and a rule read gives its standard or its summer
// offset at every instant.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "time/calendar.h"
#include "time/region.h"

namespace {

using namespace sundisk::time_detail;

void check(bool holds) {
  if (!holds) __builtin_trap();
}

bool in_range(std::int32_t offset_s) { return offset_s >= -89999 && offset_s <= 93599; }

// Instants across the range: the input's own numbers, the transitions and
// their neighbours, and the far past and future.
std::vector<std::int64_t> instants(const std::uint8_t *data, std::size_t size,
                                   const region_zone *zone) {
  std::vector<std::int64_t> at = {0,
                                  -2208988800,
                                  2145916800,
                                  4102444800,
                                  -1000000000000,
                                  1000000000000,
                                  INT64_C(-4000000000000)};
  for (std::size_t i = 0; i + 8 <= size && at.size() < 24; i += 8) {
    std::int64_t v = 0;
    std::memcpy(&v, data + i, sizeof v);
    at.push_back(v % INT64_C(30000000000000));
  }
  if (zone)
    for (std::size_t k = 0; k < zone->transitions.size() && k < 16; ++k)
      for (std::int64_t d : {-1, 0, 1}) at.push_back(zone->transitions[k] + d);
  return at;
}

void check_rule(const tz_rule &rule, const std::vector<std::int64_t> &at) {
  check(in_range(rule.standard_s) && in_range(rule.summer_s));
  for (std::int64_t s : at) {
    const std::int32_t offset = tz_rule_offset(rule, s);
    check(offset == rule.standard_s || (rule.has_summer && offset == rule.summer_s));
  }
}

void check_zone(const region_zone &z, const std::vector<std::int64_t> &at) {
  check(z.transitions.size() == z.offsets.size());
  check(std::adjacent_find(z.transitions.begin(), z.transitions.end(),
                           [](std::int64_t a, std::int64_t b) { return a >= b; }) ==
        z.transitions.end());
  check(in_range(z.before_first));
  for (std::int32_t o : z.offsets) check(in_range(o));
  if (z.rule) check_rule(*z.rule, at);
  const auto named = [&](double offset) {
    const auto o = static_cast<std::int32_t>(offset);
    if (o != offset) return false;
    if (o == z.before_first) return true;
    if (std::find(z.offsets.begin(), z.offsets.end(), o) != z.offsets.end()) return true;
    return z.rule && (o == z.rule->standard_s || (z.rule->has_summer && o == z.rule->summer_s));
  };
  for (std::int64_t s : at) {
    // In doubles: a transition near the 64-bit ends would overflow the
    // difference (found by the fuzzer).
    const double clock_s = static_cast<double>(s) - static_cast<double>(unix_to_epoch_s);
    check(named(region_offset_at_utc(z, clock_s)));
    check(named(region_offset_at_local(z, clock_s)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const tzif_reading r = read_tzif(data, size);
  check(r.zone.has_value() == (r.why[0] == '\0'));
  check(std::memchr(r.why, '\0', sizeof r.why) != nullptr);
  const std::vector<std::int64_t> at = instants(data, size, r.zone ? &*r.zone : nullptr);
  if (r.zone) check_zone(*r.zone, at);

  char why[96];
  std::memset(why, 'x', sizeof why);
  const std::string_view text(reinterpret_cast<const char *>(data),
                              std::min<std::size_t>(size, 64));
  const auto rule = read_tz_rule(text, why, sizeof why);
  check(std::memchr(why, '\0', sizeof why) != nullptr);
  check(rule.has_value() == (why[0] == '\0'));
  if (rule) check_rule(*rule, at);
  return 0;
}
