#include "time/region.h"

#include <date/tz.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "time/calendar.h"
#include "time/text.h"

namespace sundisk::time_detail {

struct region_zone {
  const date::time_zone *zone;
};

namespace {

// Clock values beyond a million years either way are held there: the
// conversion to whole seconds must not overflow, and no offset changes so
// far out.
constexpr double far_s = 4e13;

struct entry {
  std::string upper_name;
  region_zone region;
};

// -1, 0 or 1 as a stored upper-case name sorts before, with or after a name
// in any case.
int compare_folded(const std::string &stored, std::string_view name) noexcept {
  const std::size_t n = std::min(stored.size(), name.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(stored[i]);
    const auto b = static_cast<unsigned char>(upper(name[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return stored.size() < name.size() ? -1 : stored.size() > name.size() ? 1 : 0;
}

// The names of the database in upper case, sorted; built once.  Empty when
// the database cannot be read.
class region_index {
 public:
  region_index() noexcept {
    try {
      for (const date::time_zone &zone : date::get_tzdb().zones) {
        std::string name = zone.name();
        if (name.find('/') == std::string::npos) continue;
        for (char &c : name) c = upper(c);
        entries_.push_back({std::move(name), {&zone}});
      }
      std::sort(entries_.begin(), entries_.end(),
                [](const entry &a, const entry &b) { return a.upper_name < b.upper_name; });
    } catch (...) {
      entries_.clear();
    }
  }

  const region_zone *find(std::string_view name) const noexcept {
    const auto it = std::lower_bound(
        entries_.begin(), entries_.end(), name,
        [](const entry &e, std::string_view n) { return compare_folded(e.upper_name, n) < 0; });
    if (it == entries_.end() || compare_folded(it->upper_name, name) != 0) return nullptr;
    return &it->region;
  }

 private:
  std::vector<entry> entries_;
};

const region_index &index() {
  // Never destroyed, so that a reading during the program's exit still
  // finds it.
  static const region_index *const i = new region_index;
  return *i;
}

std::chrono::seconds whole_seconds(double clock_s) noexcept {
  if (!(clock_s > -far_s)) clock_s = -far_s;  // NaN too
  if (clock_s > far_s) clock_s = far_s;
  return std::chrono::seconds(static_cast<std::int64_t>(std::floor(clock_s + static_cast<double>(unix_to_epoch_s))));
}

}  // namespace

const region_zone *find_region(std::string_view name) noexcept {
  if (name.find('/') == std::string_view::npos) return nullptr;
  return index().find(name);
}

double region_offset_at_utc(const region_zone &region, double utc_clock_s) noexcept {
  try {
    const date::sys_seconds at{whole_seconds(utc_clock_s)};
    return static_cast<double>(region.zone->get_info(at).offset.count());
  } catch (...) {
    return 0.0;  // a zone file that cannot be read: its clock is UTC
  }
}

double region_offset_at_local(const region_zone &region, double local_clock_s) noexcept {
  try {
    const date::local_seconds at{whole_seconds(local_clock_s)};
    // Skipped or repeated, `first` is the offset before the change.
    return static_cast<double>(region.zone->get_info(at).first.offset.count());
  } catch (...) {
    return 0.0;
  }
}

}  // namespace sundisk::time_detail
