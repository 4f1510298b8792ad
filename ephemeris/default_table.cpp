// Where the default table is: named by the environment, beside the running
// program, or where the library was configured to be installed.  Settled
// once, so every caller of one process sees the same table.
#include <sundisk/ephemeris.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#ifndef SUNDISK_TABLE_FROM_BINDIR
#error "SUNDISK_TABLE_FROM_BINDIR must name the default table relative to the bin directory"
#endif
#ifndef SUNDISK_CONFIGURED_TABLE
#error "SUNDISK_CONFIGURED_TABLE must name the default table under the configured prefix"
#endif

namespace {

bool readable(const std::string &path) { return ::access(path.c_str(), R_OK) == 0; }

// An installation moved to another prefix, and the build tree, keep the
// table at the same place relative to the program.
std::string beside_program() {
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  std::string dir(exe, static_cast<std::size_t>(n));
  const auto slash = dir.rfind('/');
  if (slash == std::string::npos) return {};
  dir.resize(slash + 1);
  const std::string path = dir + SUNDISK_TABLE_FROM_BINDIR;
  if (!readable(path)) return {};
  // Messages then name the table without the detour through bin/.
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string find_default_table() {
  if (const char *named = std::getenv("SUNDISK_TABLE"); named && *named) return named;
  if (std::string path = beside_program(); !path.empty()) return path;
  return SUNDISK_CONFIGURED_TABLE;
}

}  // namespace

extern "C" const char *pleph_default_table(void) noexcept {
  // A static local: initialised once even when threads race to it.
  static const std::string path = [] {
    try {
      return find_default_table();
    } catch (...) {
      return std::string(SUNDISK_CONFIGURED_TABLE);
    }
  }();
  return path.c_str();
}
