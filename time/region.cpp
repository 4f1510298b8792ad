#include "time/region.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "time/calendar.h"
#include "time/tz_shim.h"

#ifndef SUNDISK_TZ_FROM_BINDIR
#error "SUNDISK_TZ_FROM_BINDIR must name the tz module relative to the bin directory"
#endif
#ifndef SUNDISK_CONFIGURED_TZ
#error "SUNDISK_CONFIGURED_TZ must name the tz module under the configured prefix"
#endif

namespace sundisk::time_detail {

namespace {

// The functions of the tz module; null when it cannot be loaded, and then
// no name is a region.
struct tz_module {
  decltype(&sundisk_tz_find) find = nullptr;
  decltype(&sundisk_tz_offset_at_utc) offset_at_utc = nullptr;
  decltype(&sundisk_tz_offset_at_local) offset_at_local = nullptr;
};

bool load_from(const std::string &path, tz_module &m) {
  void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  m.find = reinterpret_cast<decltype(m.find)>(::dlsym(handle, "sundisk_tz_find"));
  m.offset_at_utc =
      reinterpret_cast<decltype(m.offset_at_utc)>(::dlsym(handle, "sundisk_tz_offset_at_utc"));
  m.offset_at_local =
      reinterpret_cast<decltype(m.offset_at_local)>(::dlsym(handle, "sundisk_tz_offset_at_local"));
  if (m.find && m.offset_at_utc && m.offset_at_local) return true;
  m = {};
  ::dlclose(handle);
  return false;
}

std::string directory_of(const char *path) {
  const std::string p(path);
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// Beside the running program (so an installation moved to another prefix,
// and the build tree, find it), beside the object that holds this code (a
// shared library of someone else's), where it was configured to be
// installed, then on the system's library path.
tz_module load() noexcept {
  tz_module m;
  try {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
      exe[n] = '\0';
      if (load_from(directory_of(exe) + SUNDISK_TZ_FROM_BINDIR, m)) return m;
    }
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void *>(&find_region), &self) && self.dli_fname &&
        load_from(directory_of(self.dli_fname) + SUNDISK_TZ_FROM_BINDIR, m))
      return m;
    if (load_from(SUNDISK_CONFIGURED_TZ, m)) return m;
    load_from("libsundisk_tz.so", m);
  } catch (...) {
    m = {};
  }
  return m;
}

const tz_module &module() {
  static const tz_module m = load();
  return m;
}

// Clock values beyond a million years either way are held there: the
// conversion to whole seconds must not overflow, and no offset changes so
// far out.
constexpr double far_s = 4e13;

long long unix_seconds(double clock_s) noexcept {
  if (!(clock_s > -far_s)) clock_s = -far_s;  // NaN too
  if (clock_s > far_s) clock_s = far_s;
  return static_cast<long long>(std::floor(clock_s)) + unix_to_epoch_s;
}

}  // namespace

const region_zone *find_region(std::string_view name) noexcept {
  if (name.find('/') == std::string_view::npos) return nullptr;
  const tz_module &m = module();
  if (!m.find) return nullptr;
  return static_cast<const region_zone *>(m.find(name.data(), name.size()));
}

// A region found has its module loaded.
double region_offset_at_utc(const region_zone &region, double utc_clock_s) noexcept {
  long long offset = 0;
  module().offset_at_utc(&region, unix_seconds(utc_clock_s), &offset);
  return static_cast<double>(offset);
}

double region_offset_at_local(const region_zone &region, double local_clock_s) noexcept {
  long long offset = 0;
  module().offset_at_local(&region, unix_seconds(local_clock_s), &offset);
  return static_cast<double>(offset);
}

}  // namespace sundisk::time_detail
