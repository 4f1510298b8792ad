// Where the default table is: named by the environment, beside the shared
// library, beside the running program, or where the library was configured
// to be installed.  Settled once, so every caller of one process sees the
// same table.
#include <dlfcn.h>
#include <sundisk/ephemeris.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#ifndef SUNDISK_TABLE_FROM_BINDIR
#error "SUNDISK_TABLE_FROM_BINDIR must name the default table relative to the bin directory"
#endif
#ifndef SUNDISK_TABLE_FROM_LIBDIR
#error "SUNDISK_TABLE_FROM_LIBDIR must name the default table relative to the library directory"
#endif
#ifndef SUNDISK_CONFIGURED_TABLE
#error "SUNDISK_CONFIGURED_TABLE must name the default table under the configured prefix"
#endif

namespace {

bool readable(const std::string &path) { return ::access(path.c_str(), R_OK) == 0; }

// The table at `relative` from the folder of `file`, when it is readable.
std::string beside(const std::string &file, const char *relative) {
  const auto slash = file.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string path = file.substr(0, slash + 1) + relative;
  if (!readable(path)) return {};
  // Messages then name the table without the detour through bin/ or lib/.
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string program_file() {
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  return n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string();
}

// The shared library holding this code, or "" when it is linked into the
// program itself (the static library): a program that links the shared
// library of a moved installation, from anywhere, still finds that
// installation's table.  An internal function's address, since a public
// one's may be the program's PLT entry.
std::string library_file(const std::string &program) {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void *>(&readable), &info) == 0 ||
      !info.dli_fname || info.dli_fname[0] != '/')
    return {};
  struct stat lib{}, exe{};
  if (::stat(info.dli_fname, &lib) != 0) return {};
  if (!program.empty() && ::stat(program.c_str(), &exe) == 0 && lib.st_dev == exe.st_dev &&
      lib.st_ino == exe.st_ino)
    return {};
  return info.dli_fname;
}

std::string find_default_table() {
  if (const char *named = std::getenv("SUNDISK_TABLE"); named && *named) return named;
  const std::string program = program_file();
  if (const std::string library = library_file(program); !library.empty())
    if (std::string path = beside(library, SUNDISK_TABLE_FROM_LIBDIR); !path.empty()) return path;
  if (!program.empty())
    if (std::string path = beside(program, SUNDISK_TABLE_FROM_BINDIR); !path.empty()) return path;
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
