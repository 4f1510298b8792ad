// Regions of the system's tz database, read from its compiled files (TZif,
// RFC 8536: the transitions and offsets the tzdata package ships), with
// Hinnant's header-only POSIX rules (date/ptz.h) beyond the last
// transition.  The program is linked statically, and Debian's date-tz
// exists only as a shared library that pulls in the shared C++ runtime,
// which would double the time of every run.
#include "time/region.h"

#include <date/ptz.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "time/calendar.h"
#include "time/text.h"

namespace sundisk::time_detail {

struct region_zone {
  std::vector<std::int64_t> transitions;  // Unix seconds, ascending
  std::vector<std::int32_t> offsets;      // in force from each transition on
  std::int32_t before_first = 0;          // before the first (local mean time)
  std::optional<Posix::time_zone> rule;   // after the last
};

namespace {

// Clock values beyond a million years either way are held there: the
// conversion to whole seconds must not overflow, and no offset changes so
// far out.
constexpr double far_s = 4e13;
constexpr std::size_t max_file_bytes = 1 << 20;

const char *zone_directory() {
  const char *dir = std::getenv("TZDIR");
  return dir && *dir ? dir : "/usr/share/zoneinfo";
}

// A name of the database: letters, digits, '_', '-', '+' and '/' between
// them, nothing that leaves the directory.
bool plain_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '+' || c == '/';
    if (!ok || (c == '/' && name[i + 1] == '/')) return false;
  }
  return true;
}

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// The file's path, each part of the name matched in any case (the name as
// written first: most are).
std::string path_of(std::string_view name) {
  std::string exact = std::string(zone_directory()) + '/' + std::string(name);
  if (::access(exact.c_str(), R_OK) == 0) return exact;
  std::string path = zone_directory();
  while (!name.empty()) {
    const auto slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    name.remove_prefix(slash == std::string_view::npos ? name.size() : slash + 1);
    std::string found;
    if (DIR *d = ::opendir(path.c_str())) {
      while (const dirent *e = ::readdir(d)) {
        if (same_folded(e->d_name, part)) {
          found = e->d_name;
          if (found == part) break;  // the exact case wins
        }
      }
      ::closedir(d);
    }
    if (found.empty()) return {};
    path += '/';
    path += found;
  }
  return path;
}

std::int64_t big_endian(const unsigned char *p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  if (bytes == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return static_cast<std::int64_t>(v);
}

// The zone of a TZif file of version 2 or later (64-bit times, a POSIX
// rule at its end); nothing for any other file.
std::optional<region_zone> read_tzif(const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  // Sized to the file: zeroing the largest size allowed would cost more
  // than the reading.
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      static_cast<std::size_t>(st.st_size) > max_file_bytes) {
    std::fclose(f);
    return std::nullopt;
  }
  std::vector<unsigned char> data(static_cast<std::size_t>(st.st_size));
  const std::size_t size = std::fread(data.data(), 1, data.size(), f);
  std::fclose(f);
  data.resize(size);

  struct counts {
    std::int64_t isut, isstd, leap, time, type, chars;
  };
  auto header = [&](std::size_t at, counts &c) {
    if (at + 44 > data.size() || std::memcmp(&data[at], "TZif", 4) != 0) return false;
    std::int64_t *fields[] = {&c.isut, &c.isstd, &c.leap, &c.time, &c.type, &c.chars};
    for (int i = 0; i < 6; ++i) *fields[i] = big_endian(&data[at + 20 + 4 * i], 4);
    return c.type >= 1 && c.time >= 0 && c.leap >= 0 && c.chars >= 0 && c.isut >= 0 && c.isstd >= 0;
  };
  auto block_bytes = [](const counts &c, int time_bytes) {
    return c.time * time_bytes + c.time + c.type * 6 + c.chars + c.leap * (time_bytes + 4) +
           c.isstd + c.isut;
  };
  counts v1{}, v2{};
  if (!header(0, v1) || data[4] < '2') return std::nullopt;
  const std::size_t second = 44 + static_cast<std::size_t>(block_bytes(v1, 4));
  if (!header(second, v2)) return std::nullopt;
  std::size_t at = second + 44;
  if (at + static_cast<std::size_t>(block_bytes(v2, 8)) > data.size()) return std::nullopt;

  region_zone z;
  const std::size_t times = at, indices = at + 8 * v2.time, types = indices + v2.time;
  std::vector<std::int32_t> type_offsets(static_cast<std::size_t>(v2.type));
  std::vector<bool> type_dst(type_offsets.size());
  for (std::size_t k = 0; k < type_offsets.size(); ++k) {
    type_offsets[k] = static_cast<std::int32_t>(big_endian(&data[types + 6 * k], 4));
    type_dst[k] = data[types + 6 * k + 4] != 0;
  }
  for (std::int64_t k = 0; k < v2.time; ++k) {
    const std::size_t type = data[indices + k];
    if (type >= type_offsets.size()) return std::nullopt;
    z.transitions.push_back(big_endian(&data[times + 8 * k], 8));
    z.offsets.push_back(type_offsets[type]);
  }
  if (!std::is_sorted(z.transitions.begin(), z.transitions.end())) return std::nullopt;
  // Before the first transition: the first type that is not summer time.
  const auto standard = std::find(type_dst.begin(), type_dst.end(), false);
  z.before_first = type_offsets[standard == type_dst.end() ? 0 : standard - type_dst.begin()];

  // The footer: "\n<POSIX rule>\n".
  at += static_cast<std::size_t>(block_bytes(v2, 8));
  if (at < data.size() && data[at] == '\n') {
    const auto end =
        std::find(data.begin() + static_cast<std::ptrdiff_t>(at) + 1, data.end(), '\n');
    const std::string rule(data.begin() + static_cast<std::ptrdiff_t>(at) + 1, end);
    if (!rule.empty()) {
      try {
        z.rule.emplace(rule);
      } catch (...) {
        // A rule ptz cannot read: the last offset holds.
      }
    }
  }
  return z;
}

// The zones read so far, by upper-case name; read once, kept for the life
// of the process (a reading during its exit still finds them).
class region_cache {
 public:
  const region_zone *find(std::string_view name) {
    // A thread reading one region over and over takes neither the lock nor
    // an allocation.
    thread_local std::string last_key;
    thread_local const region_zone *last = nullptr;
    if (!last_key.empty() && same_folded(last_key, name)) return last;
    const region_zone *found = find_shared(name);
    last_key.assign(name);
    last = found;
    return found;
  }

 private:
  const region_zone *find_shared(std::string_view name) {
    std::string key(name);
    for (char &c : key) c = upper(c);
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto it = zones_.find(key);
    if (it != zones_.end()) return it->second.get();
    std::unique_ptr<region_zone> zone;
    const std::string path = path_of(name);
    if (!path.empty())
      if (std::optional<region_zone> z = read_tzif(path)) zone = std::make_unique<region_zone>(*z);
    const region_zone *found = zone.get();
    // Unknown names are kept too, so that they cost one search only; but
    // not without bound, or a stream of junk names would grow without end.
    if (found || unknown_ < max_unknown) {
      if (!found) ++unknown_;
      zones_.emplace(std::move(key), std::move(zone));
    }
    return found;
  }

  static constexpr std::size_t max_unknown = 1024;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<region_zone>, std::less<>> zones_;
  std::size_t unknown_ = 0;
};

region_cache &cache() {
  static region_cache *const c = new region_cache;
  return *c;
}

std::int64_t unix_seconds(double clock_s) noexcept {
  if (!(clock_s > -far_s)) clock_s = -far_s;  // NaN too
  if (clock_s > far_s) clock_s = far_s;
  return static_cast<std::int64_t>(std::floor(clock_s + static_cast<double>(unix_to_epoch_s)));
}

std::int32_t offset_at(const region_zone &z, std::int64_t unix_s) {
  if (z.transitions.empty() || unix_s < z.transitions.front())
    return z.transitions.empty() && z.rule
               ? static_cast<std::int32_t>(
                     z.rule->get_info(date::sys_seconds{std::chrono::seconds{unix_s}})
                         .offset.count())
               : z.before_first;
  if (unix_s >= z.transitions.back() && z.rule)
    return static_cast<std::int32_t>(
        z.rule->get_info(date::sys_seconds{std::chrono::seconds{unix_s}}).offset.count());
  const auto it = std::upper_bound(z.transitions.begin(), z.transitions.end(), unix_s);
  return z.offsets[static_cast<std::size_t>(it - z.transitions.begin()) - 1];
}

}  // namespace

const region_zone *find_region(std::string_view name) noexcept {
  if (name.find('/') == std::string_view::npos || !plain_name(name)) return nullptr;
  // The "right/" files count leap seconds into their times: not UTC.
  if (same_folded(name.substr(0, 6), "right/")) return nullptr;
  try {
    return cache().find(name);
  } catch (...) {
    return nullptr;
  }
}

double region_offset_at_utc(const region_zone &region, double utc_clock_s) noexcept {
  try {
    return offset_at(region, unix_seconds(utc_clock_s));
  } catch (...) {
    return 0.0;
  }
}

double region_offset_at_local(const region_zone &region, double local_clock_s) noexcept {
  try {
    const std::int64_t local = unix_seconds(local_clock_s);
    // Offsets change at least days apart: the change near a local time, if
    // any, lies within two days of it, whatever the offset.
    constexpr std::int64_t window = 2 * 86400;
    const std::int32_t before = offset_at(region, local - window);
    const std::int32_t after = offset_at(region, local + window);
    if (before == after) return before;
    // The instant of the change, to the second.
    std::int64_t lo = local - window, hi = local + window;
    while (hi - lo > 1) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      (offset_at(region, mid) == before ? lo : hi) = mid;
    }
    // Skipped or repeated, a reading takes the offset before the change.
    return local < hi + std::max(before, after) ? before : after;
  } catch (...) {
    return 0.0;
  }
}

}  // namespace sundisk::time_detail
