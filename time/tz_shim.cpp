#include "time/tz_shim.h"

#include <date/tz.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

struct entry {
  std::string upper_name;
  const date::time_zone *zone;
};

// -1, 0 or 1 as a stored upper-case name sorts before, with or after a name
// in any case.
int compare_folded(const std::string &stored, std::string_view name) {
  const std::size_t n = std::min(stored.size(), name.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(stored[i]);
    const auto b = static_cast<unsigned char>(upper(name[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return stored.size() < name.size() ? -1 : stored.size() > name.size() ? 1 : 0;
}

// The names of the database with a '/', in upper case, sorted; built once.
// Empty when the database cannot be read.
class region_index {
 public:
  region_index() noexcept {
    try {
      for (const date::time_zone &zone : date::get_tzdb().zones) {
        std::string name = zone.name();
        if (name.find('/') == std::string::npos) continue;
        for (char &c : name) c = upper(c);
        entries_.push_back({std::move(name), &zone});
      }
      std::sort(entries_.begin(), entries_.end(),
                [](const entry &a, const entry &b) { return a.upper_name < b.upper_name; });
    } catch (...) {
      entries_.clear();
    }
  }

  const date::time_zone *find(std::string_view name) const {
    const auto it = std::lower_bound(
        entries_.begin(), entries_.end(), name,
        [](const entry &e, std::string_view n) { return compare_folded(e.upper_name, n) < 0; });
    if (it == entries_.end() || compare_folded(it->upper_name, name) != 0) return nullptr;
    return it->zone;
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

}  // namespace

extern "C" const void *sundisk_tz_find(const char *name, size_t length) {
  try {
    return index().find(std::string_view(name, length));
  } catch (...) {
    return nullptr;
  }
}

extern "C" int sundisk_tz_offset_at_utc(const void *region, long long unix_s,
                                        long long *offset_s) {
  try {
    const auto *zone = static_cast<const date::time_zone *>(region);
    *offset_s = zone->get_info(date::sys_seconds{std::chrono::seconds{unix_s}}).offset.count();
    return 0;
  } catch (...) {
    return 1;  // a zone file that cannot be read
  }
}

extern "C" int sundisk_tz_offset_at_local(const void *region, long long local_s,
                                          long long *offset_s) {
  try {
    const auto *zone = static_cast<const date::time_zone *>(region);
    // Skipped or repeated, `first` holds the offset before the change.
    *offset_s =
        zone->get_info(date::local_seconds{std::chrono::seconds{local_s}}).first.offset.count();
    return 0;
  } catch (...) {
    return 1;
  }
}
